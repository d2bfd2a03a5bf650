// Named mutexes: a robust, process-shared, recursive pthread mutex in a
// named shared object of its own. The creator initialises it while the
// object's name is still locked, so an opener never sees it half made.
#include "platform/sys/named_mutex.h"

#include "platform/sys/shared_memory.h"

#include <atomic>
#include <cerrno>
#include <ctime>
#include <new>
#include <pthread.h>
#include <unistd.h>

namespace plat {

struct named_mutex {
    shm_handle object = nullptr;
    void* view = nullptr;
    size_t size = 0;
    // Who holds it through this handle, and how often: a handle closed by
    // its owner releases first, since the thread's list of robust mutexes
    // must never point into a view that is gone.
    std::atomic<pid_t> owner{0};
    int depth = 0;
    pthread_mutex_t* mutex() const { return static_cast<pthread_mutex_t*>(view); }
};

namespace {

constexpr char mutex_kind = 'x';

void init_mutex(void* view, size_t) {
    pthread_mutexattr_t attr;
    pthread_mutexattr_init(&attr);
    pthread_mutexattr_setpshared(&attr, PTHREAD_PROCESS_SHARED);
    pthread_mutexattr_setrobust(&attr, PTHREAD_MUTEX_ROBUST);
    pthread_mutexattr_settype(&attr, PTHREAD_MUTEX_RECURSIVE);
    pthread_mutex_init(static_cast<pthread_mutex_t*>(view), &attr);
    pthread_mutexattr_destroy(&attr);
}

mutex_handle attach(shm_handle object) {
    if (!object) return nullptr;
    size_t size = shm_size(object);
    void* view = size >= sizeof(pthread_mutex_t) ? shm_map(object) : nullptr;
    auto* m = view ? new (std::nothrow) named_mutex : nullptr;
    if (!m) {
        if (view) shm_unmap(view, size);
        shm_close(object);
        return nullptr;
    }
    m->object = object;
    m->view = view;
    m->size = size;
    return m;
}

wait_result outcome(int rc, named_mutex* m) {
    switch (rc) {
    case 0:
        m->owner = ::gettid();
        ++m->depth;
        return wait_result::acquired;
    case EOWNERDEAD:
        // The owner ended holding it: we own it now; mark it usable again.
        pthread_mutex_consistent(m->mutex());
        m->owner = ::gettid();
        ++m->depth;
        return wait_result::abandoned;
    case ETIMEDOUT:
    case EBUSY:
        return wait_result::timeout;
    default:
        return wait_result::failed;
    }
}

} // namespace

mutex_handle mutex_create(std::string_view name, bool initial_owner, bool* existed) {
    bool was = false;
    mutex_handle m = attach(
        detail::shm_create_kind(mutex_kind, name, sizeof(pthread_mutex_t), &was, init_mutex));
    if (!m) return nullptr;
    if (existed) *existed = was;
    if (initial_owner) {
        wait_result r = mutex_wait(m);
        if (r != wait_result::acquired && r != wait_result::abandoned) {
            mutex_close(m);
            return nullptr;
        }
    }
    return m;
}

mutex_handle mutex_open(std::string_view name) {
    return attach(detail::shm_open_kind(mutex_kind, name));
}

wait_result mutex_wait(mutex_handle m, int timeout_ms) {
    if (!m) return wait_result::failed;
    if (timeout_ms < 0) return outcome(pthread_mutex_lock(m->mutex()), m);
    if (timeout_ms == 0) return outcome(pthread_mutex_trylock(m->mutex()), m);
    timespec until{};
    clock_gettime(CLOCK_REALTIME, &until);
    until.tv_sec += timeout_ms / 1000;
    until.tv_nsec += static_cast<long>(timeout_ms % 1000) * 1000000L;
    if (until.tv_nsec >= 1000000000L) {
        until.tv_sec += 1;
        until.tv_nsec -= 1000000000L;
    }
    return outcome(pthread_mutex_timedlock(m->mutex(), &until), m);
}

bool mutex_release(mutex_handle m) {
    if (!m || m->owner != ::gettid() || pthread_mutex_unlock(m->mutex()) != 0) return false;
    if (--m->depth == 0) m->owner = 0;
    return true;
}

bool mutex_close(mutex_handle m) {
    if (!m) return false;
    while (m->owner == ::gettid() && mutex_release(m)) {
    }
    shm_unmap(m->view, m->size);
    bool ok = shm_close(m->object);
    delete m;
    return ok;
}

} // namespace plat
