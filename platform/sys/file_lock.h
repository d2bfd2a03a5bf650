// Exclusive and shared access to files that several processes rewrite, and
// the atomic steps that publish a rewritten file.
//
// A lock here is an advisory lock held by one open of a file (an open file
// description): it conflicts with a lock taken through any other open of
// the same file, in this process or another, and it goes away when that
// open is closed. Writers that replace a file by renaming a new copy over
// it must check, after locking, that the open still names the file the
// path names (handle_is_path): a writer that waited on the old copy would
// otherwise change a file nobody reads any more.
#pragma once
#include <functional>
#include <string_view>

namespace plat {

enum class lock_kind { shared, exclusive };

// What a lock covers. A whole-file lock conflicts with every other lock on
// the file; the marks are single bytes far past any data of their own, so
// a lock on one mark leaves the others free: a file's one writer holds the
// writer mark, while a conversion, or a writer that keeps a new file until
// it is published, holds the keeper mark; readers share the reader mark
// for the length of one read, and a writer holds it alone while it changes
// what they read.
enum class lock_part { whole_file, writer_mark, keeper_mark, reader_mark };

// Answers of the lock calls.
enum : int {
    lock_taken = 0,
    lock_busy = 1,       // another open holds a conflicting lock
    lock_failed = -1,    // any other failure (a bad handle or range): errno says which
    lock_refused = -2,   // the file system keeps no such locks (some network and FUSE mounts)
};

// Tries once, without waiting.
int try_lock(int fh, lock_kind kind, lock_part part = lock_part::whole_file);
// Gives up what the open holds of part (all its locks on the file with the
// whole file).
void unlock(int fh, lock_part part = lock_part::whole_file);
// Whether try_lock would take the lock now, without taking it: lock_taken
// when no other open holds a conflicting one, lock_busy when one does,
// else the refusal or failure try_lock would meet.
int test_lock(int fh, lock_kind kind, lock_part part = lock_part::whole_file);

// An exclusive lock taken through a handle that may be open for reading
// only, so a file nobody may write can still be guarded while a new copy
// is made beside it. It belongs to the open, as the locks above do, but is
// a lock of its own kind: it excludes only other locks taken this way.
int try_lock_through_read(int fh);

// True when the file open under the handle is the one that the path names
// now: it has not been replaced or removed since the handle was opened.
bool handle_is_path(int fh, const char* path);

// The device and file numbers of the file open under the handle, which two
// opens of one file share; false when the handle names no file.
struct file_identity {
    unsigned long long device = 0, inode = 0;
    bool operator==(const file_identity&) const = default;
};
bool identify_file(int fh, file_identity& out);
// Whether the path names the file of that identity now (handle_is_path for
// a file whose identity was taken as it was opened): one look at the path
// where it names the file by its exact name.
bool path_names(const char* path, const file_identity& id);

// A folder as it stands: which one it is and when a name in it last came
// or went (its modification time, to the file system's resolution). Two
// equal stamps say nothing was made, removed or renamed there in between,
// but within one tick of the file system's clock.
struct folder_stamp {
    file_identity folder;
    long long seconds = 0, nanoseconds = 0;
    bool operator==(const folder_stamp&) const = default;
};
bool stamp_folder(std::string_view folder, folder_stamp& out);

// Removes the files of a folder that writers killed before publishing left
// behind: those whose names `leftover` accepts (a name without its folder)
// and that no open holds locked, as a running writer holds its own.
void remove_unheld_files(std::string_view folder, const std::function<bool(std::string_view)>& leftover);

// Renames `from` to `to` only when `to` does not exist: 0 done, 1 when `to`
// exists (nothing changed), -1 on any other failure. A hard link is made
// where the file system allows one; else a rename that refuses to replace;
// else, where the file system has neither, a plain rename made under a lock
// on the folder after finding that no file has the name.
int rename_noreplace(const char* from, const char* to);

// What the file system is made to refuse, so that tests can take the roads
// of file systems the machine has no mount of: hard links (FAT, exFAT, some
// network and FUSE file systems answer EPERM), renames that refuse to
// replace (EINVAL), record locks (ENOLCK) and whole-file locks through a
// handle open for reading (EBADF, as over NFS). With pretended_locks every
// record lock is granted and none keeps anything out, and a test finds
// none held: what two machines see of each other's locks on a network
// mount without a lock manager. Nothing is refused or pretended unless a
// test says so; the setting is the process's and survives a fork.
struct fs_refusals {
    bool hard_links = false;
    bool noreplace_renames = false;
    bool record_locks = false;
    bool locks_through_read = false;
    bool pretended_locks = false;
};
void set_fs_refusals(const fs_refusals& refused);

class scoped_fs_refusals {
public:
    explicit scoped_fs_refusals(const fs_refusals& refused) { set_fs_refusals(refused); }
    ~scoped_fs_refusals() { set_fs_refusals({}); }
    scoped_fs_refusals(const scoped_fs_refusals&) = delete;
    scoped_fs_refusals& operator=(const scoped_fs_refusals&) = delete;
};

} // namespace plat
