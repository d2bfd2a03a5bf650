// The POSIX implementation of the file-handle layer.
#include "platform/sys/file_io.h"

#include "platform/sys/paths.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace plat {
namespace {

// The low two bits pick one access mode, and the value 3 falls back to reading; the other bits add
// up. For example 0x502 (f_readwrite, f_create, f_exclusive) becomes O_RDWR, O_CREAT and O_EXCL.
// f_private and f_exact have no host flag: open acts on them itself.
int host_flags(int flags) {
    int out = 0;
    switch (flags & 0x3) {
    case f_write: out = O_WRONLY; break;
    case f_readwrite: out = O_RDWR; break;
    default: out = O_RDONLY; break;
    }
    if (flags & f_create) out |= O_CREAT;
    if (flags & f_truncate) out |= O_TRUNC;
    if (flags & f_exclusive) out |= O_EXCL;
    if (flags & f_append) out |= O_APPEND;
    // Keeps the handle from passing to a program this process starts with exec.
    return out | O_CLOEXEC;
}

// Runs f again from the start while a signal interrupts it, so f must be repeatable. errno is
// looked at only after a negative result, since success leaves it stale.
template <typename F> auto retry_eintr(F f) {
    decltype(f()) r;
    do {
        r = f();
    } while (r < 0 && errno == EINTR);
    return r;
}

class posix_ops final : public file_ops {
public:
    // Existing files are found case-blind; a new file takes the name as
    // given; with f_exact the whole path is taken as given.
    int open(const char* path, int flags) override {
        // f_exact is tested first, so it also wins over f_create.
        std::string p = (flags & f_exact) ? std::string(path) : (flags & f_create) ? resolve_for_create(path) : resolve_path(path);
        // Matters only when the open creates the file; the umask then takes bits away.
        const mode_t mode = (flags & f_private) ? 0600 : 0666;
        return retry_eintr([&] { return ::open(p.c_str(), host_flags(flags), mode); });
    }
    long read(int fh, void* buffer, size_t size) override {
        return retry_eintr([&] { return static_cast<long>(::read(fh, buffer, size)); });
    }
    long write(int fh, const void* buffer, size_t size) override {
        return retry_eintr([&] { return static_cast<long>(::write(fh, buffer, size)); });
    }
    long read_at(int fh, void* buffer, size_t size, int64_t offset) override {
        return retry_eintr([&] { return static_cast<long>(::pread(fh, buffer, size, offset)); });
    }
    long write_at(int fh, const void* buffer, size_t size, int64_t offset) override {
        return retry_eintr([&] { return static_cast<long>(::pwrite(fh, buffer, size, offset)); });
    }
    long copy_at(int from_fh, int64_t from_offset, int to_fh, int64_t to_offset, size_t size) override {
        // The call advances the offsets it is given, so it gets copies; with both given, the
        // handles' own positions stay put.
        loff_t from = from_offset, to = to_offset;
        long n = retry_eintr([&] { return static_cast<long>(::copy_file_range(from_fh, &from, to_fh, &to, size, 0)); });
        // Systems and file systems without the call, or across file systems.
        if (n < 0 && (errno == ENOSYS || errno == EXDEV || errno == EOPNOTSUPP || errno == EINVAL))
            return file_ops::copy_at(from_fh, from_offset, to_fh, to_offset, size);
        return n;
    }
    int64_t seek(int fh, int64_t offset, seek_origin origin) override {
        int whence = origin == seek_cur ? SEEK_CUR : origin == seek_end ? SEEK_END : SEEK_SET;
        return ::lseek(fh, offset, whence);
    }
    // Not retried after EINTR: Linux has already freed the number by then, and a second close
    // could hit a file another thread has just opened.
    int close(int fh) override { return ::close(fh) == 0 ? 0 : -1; }
    int truncate(int fh, int64_t size) override { return ::ftruncate(fh, size) == 0 ? 0 : -1; }
    int sync(int fh) override { return ::fsync(fh) == 0 ? 0 : -1; }
    int write_back(int fh, int64_t offset, int64_t size) override {
        return ::sync_file_range(fh, offset, size, SYNC_FILE_RANGE_WRITE) == 0 ? 0 : -1;
    }
    int rename(const char* from, const char* to) override {
        return std::rename(resolve_path(from).c_str(), resolve_for_create(to).c_str()) == 0 ? 0 : -1;
    }
    int remove(const char* path) override {
        return ::unlink(resolve_path(path).c_str()) == 0 ? 0 : -1;
    }
};

// Null stands for the host's layer, so nothing needs installing at start-up.
std::atomic<file_ops*> installed{nullptr};

} // namespace

// Two steps that move the handle's position, so threads sharing a handle must not overlap here.
long file_ops::read_at(int fh, void* buffer, size_t size, int64_t offset) {
    return seek(fh, offset, seek_set) == offset ? read(fh, buffer, size) : -1;
}

long file_ops::write_at(int fh, const void* buffer, size_t size, int64_t offset) {
    return seek(fh, offset, seek_set) == offset ? write(fh, buffer, size) : -1;
}

long file_ops::copy_at(int from_fh, int64_t from_offset, int to_fh, int64_t to_offset, size_t size) {
    std::vector<unsigned char> buffer(size);
    long got = read_at(from_fh, buffer.data(), size, from_offset);
    if (got <= 0) return got;
    // Every byte read is written, however many writes that takes: a short
    // copy would read those bytes again.
    long put = 0;
    while (put < got) {
        // With 10 bytes read and 4 taken by the first write, the next one sends 6 from buffer + 4
        // to to_offset + 4.
        const long n = write_at(to_fh, buffer.data() + put, static_cast<size_t>(got - put), to_offset + put);
        // After a part is written the count is returned instead of the error; a caller going on
        // from there meets the error again if it lasts.
        if (n < 0) return put > 0 ? put : -1;
        // A write that moves nothing would keep this loop going for ever, so it ends the copy, as
        // a full disk when nothing was written.
        if (n == 0) {
            if (put > 0) return put;
            errno = ENOSPC;
            return -1;
        }
        put += n;
    }
    return put;
}

int file_ops::write_back(int, int64_t, int64_t) { return 0; }

file_ops& posix_file_ops() {
    static posix_ops ops;
    return ops;
}

file_ops& file_layer() {
    // Pairs with the release store in set_file_layer, so a thread that sees the pointer also sees
    // the layer fully built.
    file_ops* ops = installed.load(std::memory_order_acquire);
    return ops ? *ops : posix_file_ops();
}

// The pointer is kept, not owned: the layer must outlive its installation.
void set_file_layer(file_ops* ops) { installed.store(ops, std::memory_order_release); }

} // namespace plat
