// Exclusive and shared access to files that several processes rewrite, and
// the atomic steps that publish a rewritten file.
//
// A lock here is an advisory lock on the whole file, held by one open of it
// (an open file description): it conflicts with a lock taken through any
// other open of the same file, in this process or another, and it goes away
// when that open is closed. Writers that replace a file by renaming a new
// copy over it must check, after locking, that the open still names the file
// the path names (handle_is_path): a writer that waited on the old copy
// would otherwise change a file nobody reads any more.
#pragma once
#include <functional>
#include <string_view>

namespace plat {

enum class lock_kind { shared, exclusive };

// Tries once, without waiting: 0 when the lock was taken, 1 when another
// open holds a conflicting lock, -1 on any other failure (a handle that is
// not a host file).
int try_lock(int fh, lock_kind kind);
void unlock(int fh);

// An exclusive lock taken through a handle that may be open for reading
// only, so a file nobody may write can still be guarded while a new copy
// is made beside it. It belongs to the open, as the locks above do, but is
// a lock of its own kind: it excludes only other locks taken this way.
// 0 taken, 1 held by another open, -1 on any other failure.
int try_lock_through_read(int fh);

// True when the file open under the handle is the one that the path names
// now: it has not been replaced or removed since the handle was opened.
bool handle_is_path(int fh, const char* path);

// Removes the files of a folder that writers killed before publishing left
// behind: those whose names `leftover` accepts (a name without its folder)
// and that no open holds locked, as a running writer holds its own.
void remove_unheld_files(std::string_view folder, const std::function<bool(std::string_view)>& leftover);

// Renames `from` to `to` only when `to` does not exist: 0 done, 1 when `to`
// exists (nothing changed), -1 on any other failure.
int rename_noreplace(const char* from, const char* to);

} // namespace plat
