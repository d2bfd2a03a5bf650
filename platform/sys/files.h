// Whole-file helpers and tests of files and folders, all over the
// case-blind path resolution. Reads and writes go through the injectable
// file layer, so tests can make them fail.
#pragma once
#include <cstdio>
#include <string>
#include <string_view>

namespace plat {

// Access modes of the classic access test.
enum : int { access_exists = 0, access_write = 2, access_read = 4, access_readwrite = 6 };

// 0 when the entry exists and allows the mode, -1 otherwise.
int access_path(std::string_view path, int mode);
bool path_exists(std::string_view path);
bool is_folder(std::string_view path);

// Whether new files of the given total size can be made in the folder: it
// may be written by this process, lies on a file system mounted for
// writing, and has that many bytes free for an unprivileged writer.
bool folder_has_room(std::string_view folder, unsigned long long bytes);

// Creates the folder and any missing parents; true when it exists afterwards.
bool make_folders(std::string_view path);

// The whole content of a file; false when it cannot be opened or read.
bool read_file(std::string_view path, std::string& content);

// Puts a finished file in place of the target so that the change survives a
// crash: the finished file's bytes are synced to the disk, it is renamed over
// the target, and the target's folder is synced so that the new name is kept
// as well. False when the sync or the rename fails, the finished file then
// left where it is for the caller to remove. A folder the system cannot sync
// does not undo a rename that took place.
bool publish_file(std::string_view finished, std::string_view target);
// The same for a file that must not replace another: the finished file
// takes the target's name only when no file has it (rename_noreplace).
// 0 published, 1 when the target exists (nothing changed), -1 a fault.
int publish_new_file(std::string_view finished, std::string_view target);

// The permission bits and the group of a file, which a copy that replaces
// it by a rename takes over: made with f_private, it is given them before
// anything is written to it, so it is never open to more users than the
// file it replaces.
struct file_access {
    unsigned mode = 0; // the permission bits, with set-id and sticky
    unsigned group = 0;
};
// Those of the file open under the handle; false when it names none.
bool access_of(int fh, file_access& out);
// Gives the file open under the handle the group, where the system lets
// this user (a group the user is not in stays the file's own, with no
// fault), and then the permission bits. False when the bits could not be
// set, as on file systems that keep none for each file.
bool give_access(int fh, const file_access& access);
// The same by path, following its links.
bool access_of(std::string_view path, file_access& out);
bool give_access(std::string_view path, const file_access& access);
// Makes (f_create added to flags) a work file that is to replace a file of
// the given access: readable by its owner alone as it is made, it takes the
// permission bits and group before it holds a byte. Without an access (no
// file to replace, or none known) the flags alone say how it is made
// (f_private keeps it its owner's). The handle, or -1 with errno.
int open_work_file(const char* path, int flags, const file_access* like);

// Replaces a file's content in one step: the new content goes to a
// temporary file in the same folder and is published over the old one
// (publish_file), so a reader sees either the old or the new file, never half of
// one. The file's permission bits and group are kept (file_access), and
// through a symbolic link the file the link names is replaced, the link
// staying. False (and the old file untouched) on any failure.
bool replace_file(std::string_view path, std::string_view content);

// A file written as a stream that is to replace its target only when
// whole: the stream writes a temporary file beside the target
// (temporary_beside names one), and publish_stream flushes it to disk,
// closes it and renames it over the target, keeping the target's
// permissions. On any failure it removes the temporary file, leaves the
// target as it was and answers false; drop_stream closes and removes it.
std::string temporary_beside(std::string_view path);
// Whether a file name (no folder) is one temporary_beside makes for a file
// named target_name, and nothing else.
bool is_temporary_beside(std::string_view name, std::string_view target_name);
bool publish_stream(std::FILE* stream, const std::string& temporary, std::string_view target);
void drop_stream(std::FILE* stream, const std::string& temporary);

// Appends text to a file in one write, creating it when missing.
bool append_file(std::string_view path, std::string_view text);

// A file opened as a C stream with an fopen mode. Reading and updating
// ("r", "r+") find an existing file case-blind; writing and appending ("w",
// "a") create the file under the name as given, or replace or extend an
// entry of that name in another case. None on failure, errno set.
std::FILE* open_stream(std::string_view path, const char* mode);

} // namespace plat
