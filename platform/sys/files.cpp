/*
 * Whole-file reading, appending and replacing, with the access bits and folder checks these need.
 * A replacement is written under a temporary name beside its target, given the target's mode and
 * group, closed, synced and renamed over it, after which the folder is synced too. Someone opening
 * the target therefore finds the old file or the new one, not a half-written one. Streams join the
 * same path once they are closed. Handle work goes through file_layer(), so an installed layer can
 * make these steps fail.
 */
#include "platform/sys/files.h"

#include "platform/sys/file_io.h"
#include "platform/sys/file_lock.h"
#include "platform/sys/paths.h"

#include <atomic>
#include <cerrno>
#include <filesystem>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace plat {
namespace {

// Goes on after short writes. A result of 0 counts as failure, since repeating it might never end;
// empty data succeeds without a write.
bool write_all(int fh, std::string_view data) {
    size_t done = 0;
    while (done < data.size()) {
        long n = file_layer().write(fh, data.data() + done, data.size() - done);
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

} // namespace

// The process number keeps processes apart and the counter keeps calls within one apart: the third
// call in process 812 for "a/b.txt" gives "a/b.txt.~812.3". Staying in the target's folder lets a
// plain rename publish it.
std::string temporary_beside(std::string_view path) {
    static std::atomic<unsigned> counter{0};
    return std::string(path) + ".~" + std::to_string(::getpid()) + "." + std::to_string(++counter);
}

// Accepts just the shape temporary_beside makes. For "b.txt.~812.3" and target "b.txt", 5 + 2
// characters are dropped, leaving "812.3", which splits at the first dot into two runs of digits.
// "812.3.4" is refused, as its second part "3.4" holds a dot.
bool is_temporary_beside(std::string_view name, std::string_view target_name) {
    if (!name.starts_with(target_name) || !name.substr(target_name.size()).starts_with(".~")) return false;
    name.remove_prefix(target_name.size() + 2);
    const size_t dot = name.find('.');
    auto digits = [](std::string_view d) { return !d.empty() && d.find_first_not_of("0123456789") == d.npos; };
    return dot != name.npos && digits(name.substr(0, dot)) && digits(name.substr(dot + 1));
}

namespace {

// Syncs a file, or a folder's entries, through a handle of its own.
bool sync_path(const std::string& path) {
    // Opened for reading because a folder cannot be opened for writing.
    const int fh = file_layer().open(path.c_str(), f_read);
    if (fh < 0) return false;
    const bool ok = file_layer().sync(fh) == 0;
    // Close comes first in the test so that the handle is released even when the sync failed.
    return file_layer().close(fh) == 0 && ok;
}

std::string folder_of(const std::string& path) {
    // "b" gives ".", "/b" gives "/", and "/a/b" gives "/a".
    const size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

} // namespace

// A stream's file is flushed and closed, then published as any finished
// file is: its bytes on the disk before it takes the target's name.
bool publish_stream(std::FILE* stream, const std::string& temporary, std::string_view target) {
    if (!stream) return false;
    const std::string to(target);
    // ferror catches a write that failed earlier, which a successful flush now would not report.
    bool ok = std::fflush(stream) == 0 && !std::ferror(stream);
    struct stat st;
    // A replaced file passes on its mode, without its file type bits; a new one keeps the mode it
    // was made with.
    if (ok && ::stat(to.c_str(), &st) == 0) ::fchmod(::fileno(stream), st.st_mode & 07777);
    // fclose stands on the left so that the stream is closed whatever went before.
    ok = std::fclose(stream) == 0 && ok;
    if (ok && publish_file(temporary, to)) return true;
    ::unlink(temporary.c_str());
    return false;
}

void drop_stream(std::FILE* stream, const std::string& temporary) {
    if (stream) std::fclose(stream);
    ::unlink(temporary.c_str());
}

int access_path(std::string_view path, int mode) {
    int how = F_OK;
    if (mode & access_write) how |= W_OK;
    if (mode & access_read) how |= R_OK;
    std::string p = resolve_path(path);
    if (p.empty()) return -1;
    // access judges by the real user and group, not the effective ones.
    return ::access(p.c_str(), how) == 0 ? 0 : -1;
}

bool path_exists(std::string_view path) { return access_path(path, access_exists) == 0; }

bool is_folder(std::string_view path) {
    std::string p = resolve_path(path);
    struct stat st;
    return !p.empty() && ::stat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool folder_has_room(std::string_view folder, unsigned long long bytes) {
    std::string p = resolve_path(folder);
    struct statvfs fs {};
    if (p.empty() || ::access(p.c_str(), W_OK) != 0 || ::statvfs(p.c_str(), &fs) != 0) return false;
    if (fs.f_flag & ST_RDONLY) return false;
    // f_bavail counts the blocks open to ordinary users, in units of f_frsize: 1000 blocks of 4096
    // bytes make room for 4,096,000. The cast comes before the product so that it is worked out in
    // the wide type.
    return static_cast<unsigned long long>(fs.f_bavail) * fs.f_frsize >= bytes;
}

bool make_folders(std::string_view path) {
    std::string p = resolve_path(path);
    if (p.empty()) return false;
    std::error_code ec;
    std::filesystem::create_directories(p, ec);
    // The outcome is judged by looking, since create_directories also returns false when the
    // folder was already there.
    return is_folder(p);
}

bool read_file(std::string_view path, std::string& content) {
    std::string p(path);
    int fh = file_layer().open(p.c_str(), f_read);
    if (fh < 0) return false;
    // Reached only after a successful open, so a file that cannot be opened leaves the caller's
    // content as it was. A read that fails later leaves the part already read.
    content.clear();
    char buffer[65536];
    long n;
    while ((n = file_layer().read(fh, buffer, sizeof buffer)) > 0) content.append(buffer, n);
    file_layer().close(fh);
    return n == 0;
}

bool access_of(int fh, file_access& out) {
    struct stat st;
    if (::fstat(fh, &st) != 0) return false;
    out.mode = st.st_mode & 07777;
    out.group = st.st_gid;
    return true;
}

bool give_access(int fh, const file_access& access) {
    struct stat st;
    if (::fstat(fh, &st) != 0) return false;
    // Refused (EPERM) to a user outside the group, which is no fault: the
    // file keeps the group it was made with.
    if (st.st_gid != access.group)
        static_cast<void>(::fchown(fh, static_cast<uid_t>(-1), static_cast<gid_t>(access.group)) == 0);
    // After the group, whose change may clear the set-id bits.
    return ::fchmod(fh, static_cast<mode_t>(access.mode)) == 0;
}

bool access_of(std::string_view path, file_access& out) {
    struct stat st;
    if (::stat(resolve_path(path).c_str(), &st) != 0) return false;
    out.mode = st.st_mode & 07777;
    out.group = st.st_gid;
    return true;
}

bool give_access(std::string_view path, const file_access& access) {
    const std::string p = resolve_path(path);
    struct stat st;
    if (::stat(p.c_str(), &st) != 0) return false;
    if (st.st_gid != access.group)
        static_cast<void>(::chown(p.c_str(), static_cast<uid_t>(-1), static_cast<gid_t>(access.group)) == 0);
    return ::chmod(p.c_str(), static_cast<mode_t>(access.mode)) == 0;
}

// With an access to copy, the file starts out private to its owner and is opened up only by
// give_access, so others cannot get in before the right mode is set.
int open_work_file(const char* path, int flags, const file_access* like) {
    const int fh = file_layer().open(path, flags | f_create | (like ? f_private : 0));
    // Where the file system keeps no bits for each file, the work file has
    // those of every file there, as the one it replaces has.
    if (fh >= 0 && like) give_access(fh, *like);
    return fh;
}

bool replace_file(std::string_view path, std::string_view content) {
    const std::string target = link_target(resolve_for_create(path));
    const std::string temp = temporary_beside(target);
    // The new file takes the old one's access before it holds a byte.
    file_access access;
    const bool replacing = access_of(target, access);
    // f_exclusive makes a leftover of the same name fail the open instead of being written into.
    int fh = open_work_file(temp.c_str(), f_write | f_exclusive, replacing ? &access : nullptr);
    if (fh < 0) return false;
    bool ok = write_all(fh, content);
    // The result of close counts, as some file systems report a failed write only then.
    ok = file_layer().close(fh) == 0 && ok;
    if (ok && publish_file(temp, target)) return true;
    // publish_file returns false only when the rename has not happened, so the temporary still has
    // its own name here and the target is untouched.
    file_layer().remove(temp.c_str());
    return false;
}

// The finished file must be closed or flushed by its writer first. Its bytes are synced before the
// rename, or a crash could leave the target's name on missing data. The folder's sync makes the
// new name last, but its failure is not reported: the rename is already done.
bool publish_file(std::string_view finished, std::string_view target) {
    const std::string from(finished), to(target);
    if (!sync_path(from) || file_layer().rename(from.c_str(), to.c_str()) != 0) return false;
    sync_path(folder_of(resolve_for_create(to)));
    return true;
}

// Returns 0, 1 or -1 as rename_noreplace does. On 1 or -1 the finished file is left for the caller
// to deal with.
int publish_new_file(std::string_view finished, std::string_view target) {
    const std::string from(finished), to(target);
    if (!sync_path(from)) return -1;
    const int r = rename_noreplace(from.c_str(), to.c_str());
    if (r == 0) sync_path(folder_of(resolve_for_create(to)));
    return r;
}

bool append_file(std::string_view path, std::string_view text) {
    std::string p(path);
    int fh = file_layer().open(p.c_str(), f_write | f_create | f_append);
    if (fh < 0) return false;
    // A failure part of the way leaves the bytes already appended in the file.
    bool ok = write_all(fh, text);
    return file_layer().close(fh) == 0 && ok;
}

std::FILE* open_stream(std::string_view path, const char* mode) {
    if (!mode || !*mode) {
        errno = EINVAL;
        return nullptr;
    }
    // Modes that start with 'r', "r+" among them, need an existing file; the others may create
    // one.
    const std::string p = mode[0] == 'r' ? resolve_path(path) : resolve_for_create(path);
    return std::fopen(p.c_str(), mode);
}

} // namespace plat
