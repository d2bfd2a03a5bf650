// Locks over open-file-description record locks, which conflict between two
// opens of one file also within one process (classic process locks would
// not), and publishing renames.
#include "platform/sys/file_lock.h"

#include "platform/sys/file_io.h"
#include "platform/sys/paths.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <ctime>
#include <system_error>
#include <thread>
#include <unistd.h>

namespace plat {
namespace {

// The marks lie past the largest record file (offsets are 32-bit there),
// yet within the range every network lock protocol can name.
constexpr off_t writer_mark_at = 0x7ffffff0;
constexpr off_t keeper_mark_at = 0x7ffffff1;
constexpr off_t reader_mark_at = 0x7ffffff2;

off_t mark_at(lock_part part) {
    switch (part) {
    case lock_part::writer_mark: return writer_mark_at;
    case lock_part::keeper_mark: return keeper_mark_at;
    case lock_part::reader_mark: return reader_mark_at;
    case lock_part::whole_file: break;
    }
    return 0;
}

std::atomic<bool> refuse_hard_links{false};
std::atomic<bool> refuse_noreplace{false};
std::atomic<bool> refuse_record_locks{false};
std::atomic<bool> refuse_locks_through_read{false};
std::atomic<bool> pretend_record_locks{false};

// Whether a lock call's failure is the answer of a file system that keeps
// no such locks, rather than that another open holds one or a fault of the
// call (EBADF: a handle of ours opened the wrong way). Our ranges are
// constants, so EINVAL is a kernel or file system without open-file locks.
bool refused_by_file_system(int error) {
    return error == ENOLCK || error == EOPNOTSUPP || error == ENOTSUP || error == ENOSYS || error == EINVAL;
}

struct flock lock_range(short type, lock_part part) {
    struct flock fl {};
    fl.l_type = type;
    fl.l_whence = SEEK_SET;
    fl.l_start = mark_at(part);
    fl.l_len = part == lock_part::whole_file ? 0 : 1; // 0: to the end, however the file grows
    return fl;
}

// command is F_OFD_SETLK, or F_OFD_GETLK, which leaves in fl what holds a
// conflicting lock (F_UNLCK: nothing).
int lock_call(int fh, int command, struct flock& fl) {
    if (fl.l_type != F_UNLCK && refuse_record_locks.load()) {
        errno = ENOLCK;
        return -1;
    }
    if (pretend_record_locks.load()) {
        if (::fcntl(fh, F_GETFD) < 0) return -1; // a bad handle is still one
        fl.l_type = F_UNLCK;
        return 0;
    }
    int r;
    do {
        r = ::fcntl(fh, command, &fl);
    } while (r < 0 && errno == EINTR);
    return r;
}

int set_lock(int fh, short type, lock_part part) {
    struct flock fl = lock_range(type, part);
    return lock_call(fh, F_OFD_SETLK, fl);
}

int lock_answer(int error) {
    if (error == EAGAIN || error == EACCES || error == EWOULDBLOCK) return lock_busy;
    return refused_by_file_system(error) ? lock_refused : lock_failed;
}

// Whether a link or rename that failed with error was refused as a call the
// file system does not make, rather than failing on these files.
bool call_refused(int error) {
    return error == EPERM || error == EOPNOTSUPP || error == ENOTSUP || error == ENOSYS || error == EINVAL;
}

// Holds an exclusive lock on a folder for a publisher that must look and
// then rename; other publishers into the folder wait a while. Where the
// folder cannot be locked the rename goes on unguarded, as it must.
class folder_lock {
public:
    explicit folder_lock(const std::string& folder) {
        fd_ = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd_ < 0) return;
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (try_lock_through_read(fd_) == lock_busy && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ~folder_lock() {
        if (fd_ >= 0) ::close(fd_);
    }
    folder_lock(const folder_lock&) = delete;
    folder_lock& operator=(const folder_lock&) = delete;

private:
    int fd_ = -1;
};

int rename_if_absent(const std::string& source, const std::string& target) {
    folder_lock guard(std::filesystem::path(target).parent_path().string());
    struct stat st;
    if (::lstat(target.c_str(), &st) == 0) return 1;
    if (errno != ENOENT) return -1;
    return ::rename(source.c_str(), target.c_str()) == 0 ? 0 : -1;
}

int rename_refusing_to_replace(const std::string& source, const std::string& target) {
    int r = -1;
    if (refuse_noreplace.load()) errno = EINVAL;
    else r = ::renameat2(AT_FDCWD, source.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE);
    if (r == 0) return 0;
    if (errno == EEXIST) return 1;
    return call_refused(errno) ? rename_if_absent(source, target) : -1;
}

} // namespace

int try_lock(int fh, lock_kind kind, lock_part part) {
    if (set_lock(fh, kind == lock_kind::exclusive ? F_WRLCK : F_RDLCK, part) == 0) return lock_taken;
    return lock_answer(errno);
}

void unlock(int fh, lock_part part) {
    set_lock(fh, F_UNLCK, part);
}

int test_lock(int fh, lock_kind kind, lock_part part) {
    struct flock fl = lock_range(kind == lock_kind::exclusive ? F_WRLCK : F_RDLCK, part);
    if (lock_call(fh, F_OFD_GETLK, fl) != 0) return lock_answer(errno);
    return fl.l_type == F_UNLCK ? lock_taken : lock_busy;
}

int try_lock_through_read(int fh) {
    if (refuse_locks_through_read.load()) {
        struct stat st;
        const int mode = ::fcntl(fh, F_GETFL);
        if (mode >= 0 && (mode & O_ACCMODE) == O_RDONLY && ::fstat(fh, &st) == 0 && !S_ISDIR(st.st_mode))
            return lock_refused;
    }
    int r;
    do {
        r = ::flock(fh, LOCK_EX | LOCK_NB);
    } while (r < 0 && errno == EINTR);
    if (r == 0) return lock_taken;
    // Over NFS a whole-file lock is a record lock, which a handle open for
    // reading cannot take exclusively: that file system's answer.
    if (errno == EBADF) return lock_refused;
    return errno == EWOULDBLOCK ? lock_busy : lock_answer(errno);
}

bool handle_is_path(int fh, const char* path) {
    struct stat open_st, path_st;
    if (::fstat(fh, &open_st) != 0) return false;
    std::string p = resolve_path(path);
    if (::stat(p.c_str(), &path_st) != 0) return false;
    return open_st.st_dev == path_st.st_dev && open_st.st_ino == path_st.st_ino;
}

bool path_names(const char* path, const file_identity& id) {
    struct stat st;
    const auto same = [&id](const struct stat& s) { return s.st_dev == id.device && s.st_ino == id.inode; };
    if (::stat(path, &st) == 0 && same(st)) return true;
    // Found case-blind where the exact name names nothing.
    const std::string p = resolve_path(path);
    return p != path && ::stat(p.c_str(), &st) == 0 && same(st);
}

bool identify_file(int fh, file_identity& out) {
    struct stat st;
    if (::fstat(fh, &st) != 0) return false;
    out.device = st.st_dev;
    out.inode = st.st_ino;
    return true;
}

bool stamp_folder(std::string_view folder, folder_stamp& out) {
    struct stat st;
    if (::stat(resolve_path(folder).c_str(), &st) != 0) return false;
    out.folder = {static_cast<unsigned long long>(st.st_dev), static_cast<unsigned long long>(st.st_ino)};
    out.seconds = st.st_mtim.tv_sec;
    out.nanoseconds = st.st_mtim.tv_nsec;
    return true;
}

void remove_unheld_files(std::string_view folder, const std::function<bool(std::string_view)>& leftover) {
    std::error_code ec;
    for (std::filesystem::directory_iterator it(resolve_path(folder), ec), end; !ec && it != end; it.increment(ec)) {
        if (!leftover(it->path().filename().string())) continue;
        const int fh = file_layer().open(it->path().c_str(), f_readwrite);
        if (fh < 0) continue;
        if (try_lock(fh, lock_kind::exclusive) == lock_taken) file_layer().remove(it->path().c_str());
        file_layer().close(fh);
    }
}

int rename_noreplace(const char* from, const char* to) {
    std::string source = resolve_path(from);
    std::string target = resolve_for_create(to);
    // A hard link fails when the target exists, so two publishers of a new
    // file never overwrite each other's.
    int r = -1;
    if (refuse_hard_links.load()) errno = EPERM;
    else r = ::link(source.c_str(), target.c_str());
    if (r == 0) {
        ::unlink(source.c_str());
        return 0;
    }
    if (errno == EEXIST) return 1;
    return call_refused(errno) ? rename_refusing_to_replace(source, target) : -1;
}

void set_fs_refusals(const fs_refusals& refused) {
    refuse_hard_links.store(refused.hard_links);
    refuse_noreplace.store(refused.noreplace_renames);
    refuse_record_locks.store(refused.record_locks);
    refuse_locks_through_read.store(refused.locks_through_read);
    pretend_record_locks.store(refused.pretended_locks);
}

} // namespace plat
