// Whole-file locks over open-file-description record locks, which conflict
// between two opens of one file also within one process (classic process
// locks would not), and publishing renames.
#include "platform/sys/file_lock.h"

#include "platform/sys/file_io.h"
#include "platform/sys/paths.h"

#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace plat {
namespace {

int set_lock(int fh, short type) {
    struct flock fl {};
    fl.l_type = type;
    fl.l_whence = SEEK_SET;
    fl.l_start = 0;
    fl.l_len = 0; // to the end, however the file grows
    int r;
    do {
        r = ::fcntl(fh, F_OFD_SETLK, &fl);
    } while (r < 0 && errno == EINTR);
    return r;
}

} // namespace

int try_lock(int fh, lock_kind kind) {
    if (set_lock(fh, kind == lock_kind::exclusive ? F_WRLCK : F_RDLCK) == 0) return 0;
    return (errno == EAGAIN || errno == EACCES) ? 1 : -1;
}

void unlock(int fh) {
    set_lock(fh, F_UNLCK);
}

int try_lock_through_read(int fh) {
    int r;
    do {
        r = ::flock(fh, LOCK_EX | LOCK_NB);
    } while (r < 0 && errno == EINTR);
    if (r == 0) return 0;
    return errno == EWOULDBLOCK ? 1 : -1;
}

bool handle_is_path(int fh, const char* path) {
    struct stat open_st, path_st;
    if (::fstat(fh, &open_st) != 0) return false;
    std::string p = resolve_path(path);
    if (::stat(p.c_str(), &path_st) != 0) return false;
    return open_st.st_dev == path_st.st_dev && open_st.st_ino == path_st.st_ino;
}

void remove_unheld_files(std::string_view folder, const std::function<bool(std::string_view)>& leftover) {
    std::error_code ec;
    for (std::filesystem::directory_iterator it(resolve_path(folder), ec), end; !ec && it != end; it.increment(ec)) {
        if (!leftover(it->path().filename().string())) continue;
        const int fh = file_layer().open(it->path().c_str(), f_readwrite);
        if (fh < 0) continue;
        if (try_lock(fh, lock_kind::exclusive) == 0) file_layer().remove(it->path().c_str());
        file_layer().close(fh);
    }
}

int rename_noreplace(const char* from, const char* to) {
    std::string source = resolve_path(from);
    std::string target = resolve_for_create(to);
    // A hard link fails when the target exists, so two publishers of a new
    // file never overwrite each other's.
    if (::link(source.c_str(), target.c_str()) != 0) return errno == EEXIST ? 1 : -1;
    ::unlink(source.c_str());
    return 0;
}

} // namespace plat
