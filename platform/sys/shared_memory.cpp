// Named shared memory over POSIX shm objects.
//
// POSIX objects outlive their users until unlinked; the suite expects a name
// to vanish with its last holder. So every handle holds a shared flock on its
// object: an object nobody holds a lock on is an orphan (its holders ended
// without closing) and counts as absent. Creating, opening and closing run
// under one machine-wide lock of the user, so the test "does anybody hold
// it?" and the taking of a holder's lock never interleave between processes.
#include "platform/sys/shared_memory.h"

#include "platform/sys/registry.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <mutex>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace plat {

struct shared_object {
    int fd = -1;
    std::string host_name;
};

namespace {

std::string user_prefix() {
    return "fwnamed-" + std::to_string(::geteuid()) + "-";
}

// The Fenwold home as one word, so that names of two homes never meet.
std::string home_scope() {
    std::error_code ec;
    std::string home = std::filesystem::weakly_canonical(fenwold_home(), ec).string();
    if (ec || home.empty()) home = fenwold_home();
    uint32_t h = 2166136261u; // FNV-1a
    for (unsigned char c : home)
        h = (h ^ c) * 16777619u;
    char text[9];
    std::snprintf(text, sizeof text, "%08x", h);
    return text;
}

int retry(int (*call)(int, int), int fd, int op) {
    int r;
    do
        r = call(fd, op);
    while (r < 0 && errno == EINTR);
    return r;
}

// One machine-wide lock of the user for name operations, plus a lock of the
// process: flock does not exclude threads that share one open file.
class name_lock {
  public:
    name_lock() : guard_(process_lock()) {
        fd_ = lock_fd();
        if (fd_ >= 0) retry(::flock, fd_, LOCK_EX);
    }
    ~name_lock() {
        if (fd_ >= 0) ::flock(fd_, LOCK_UN);
    }
    name_lock(const name_lock&) = delete;
    name_lock& operator=(const name_lock&) = delete;

  private:
    static std::mutex& process_lock() {
        static std::mutex m;
        return m;
    }
    static int lock_fd() {
        static int fd = [] {
            std::string name = "/fwnamed-" + std::to_string(::geteuid()) + ".lock";
            return ::shm_open(name.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        }();
        return fd;
    }
    std::lock_guard<std::mutex> guard_;
    int fd_ = -1;
};

// True when no process holds the object open: we can take its lock alone.
bool unheld(int fd) {
    return ::flock(fd, LOCK_EX | LOCK_NB) == 0;
}

bool ours(int fd) {
    struct stat st;
    return ::fstat(fd, &st) == 0 && st.st_uid == ::geteuid() && S_ISREG(st.st_mode);
}

// Orphans of this user's ended processes, whichever home they served, go
// when an object is made, so they do not pile up in memory.
void sweep_orphans() {
    DIR* dir = ::opendir("/dev/shm");
    if (!dir) return;
    std::string prefix = user_prefix();
    while (dirent* e = ::readdir(dir)) {
        std::string name = e->d_name;
        if (name.compare(0, prefix.size(), prefix) != 0) continue;
        std::string host = "/" + name;
        int fd = ::shm_open(host.c_str(), O_RDWR | O_CLOEXEC, 0);
        if (fd < 0) continue;
        if (ours(fd) && unheld(fd)) ::shm_unlink(host.c_str());
        ::close(fd);
    }
    ::closedir(dir);
}

shm_handle make_handle(int fd, std::string host) {
    auto* h = new (std::nothrow) shared_object;
    if (!h) {
        ::close(fd);
        return nullptr;
    }
    h->fd = fd;
    h->host_name = std::move(host);
    return h;
}

} // namespace

std::string shm_host_name(char kind, std::string_view name) {
    std::string out = "/" + user_prefix() + home_scope() + "-" + kind;
    for (char c : name)
        out += (c == '/' || c == '\\') ? '_' : c;
    return out;
}

namespace detail {

shm_handle shm_create_kind(char kind, std::string_view name, size_t size, bool* existed,
                           void (*init)(void* view, size_t size)) {
    if (name.empty() || size == 0) return nullptr;
    std::string host = shm_host_name(kind, name);
    name_lock lock;
    sweep_orphans();
    int fd = ::shm_open(host.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) return nullptr;
    if (!ours(fd)) {
        ::close(fd);
        return nullptr;
    }
    bool fresh = unheld(fd);
    if (fresh) {
        // A new object, or an orphan taken over: start from zeros.
        bool ok = ::ftruncate(fd, 0) == 0 && ::ftruncate(fd, static_cast<off_t>(size)) == 0;
        if (ok && init) {
            void* view = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
            ok = view != MAP_FAILED;
            if (ok) {
                init(view, size);
                ::munmap(view, size);
            }
        }
        if (!ok) {
            ::shm_unlink(host.c_str());
            ::close(fd);
            return nullptr;
        }
    }
    // Becoming one holder among others; nobody else can test meanwhile.
    if (retry(::flock, fd, LOCK_SH) != 0) {
        if (fresh) ::shm_unlink(host.c_str());
        ::close(fd);
        return nullptr;
    }
    if (existed) *existed = !fresh;
    return make_handle(fd, std::move(host));
}

shm_handle shm_open_kind(char kind, std::string_view name) {
    if (name.empty()) return nullptr;
    std::string host = shm_host_name(kind, name);
    name_lock lock;
    int fd = ::shm_open(host.c_str(), O_RDWR | O_CLOEXEC, 0);
    if (fd < 0) return nullptr;
    if (!ours(fd)) {
        ::close(fd);
        return nullptr;
    }
    if (unheld(fd)) {
        // Its holders ended without closing: it is gone.
        ::shm_unlink(host.c_str());
        ::close(fd);
        return nullptr;
    }
    if (retry(::flock, fd, LOCK_SH) != 0) {
        ::close(fd);
        return nullptr;
    }
    return make_handle(fd, std::move(host));
}

} // namespace detail

shm_handle shm_create(std::string_view name, size_t size, bool* existed) {
    return detail::shm_create_kind('m', name, size, existed, nullptr);
}

shm_handle shm_open_existing(std::string_view name) {
    return detail::shm_open_kind('m', name);
}

size_t shm_size(shm_handle h) {
    struct stat st;
    if (!h || ::fstat(h->fd, &st) != 0 || st.st_size < 0) return 0;
    return static_cast<size_t>(st.st_size);
}

void* shm_map(shm_handle h) {
    size_t size = shm_size(h);
    if (size == 0) return nullptr;
    void* view = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, h->fd, 0);
    return view == MAP_FAILED ? nullptr : view;
}

bool shm_unmap(void* view, size_t size) {
    return view && size && ::munmap(view, size) == 0;
}

bool shm_close(shm_handle h) {
    if (!h) return false;
    {
        name_lock lock;
        if (unheld(h->fd)) ::shm_unlink(h->host_name.c_str());
        ::close(h->fd);
    }
    delete h;
    return true;
}

} // namespace plat
