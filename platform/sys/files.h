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

// Creates the folder and any missing parents; true when it exists afterwards.
bool make_folders(std::string_view path);

// The whole content of a file; false when it cannot be opened or read.
bool read_file(std::string_view path, std::string& content);

// Replaces a file's content in one step: the new content goes to a
// temporary file in the same folder, is flushed, and is renamed over the
// old one, so a reader sees either the old or the new file, never half of
// one. The file's permissions are kept. False (and the old file untouched)
// on any failure.
bool replace_file(std::string_view path, std::string_view content);

// Appends text to a file in one write, creating it when missing.
bool append_file(std::string_view path, std::string_view text);

// A file opened as a C stream with an fopen mode. Reading and updating
// ("r", "r+") find an existing file case-blind; writing and appending ("w",
// "a") create the file under the name as given, or replace or extend an
// entry of that name in another case. None on failure, errno set.
std::FILE* open_stream(std::string_view path, const char* mode);

} // namespace plat
