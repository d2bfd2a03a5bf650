// Folder and path handling in the library's conventions: folders end with a
// separator, path buffers hold 1024 bytes (1023 characters). Either
// separator is accepted; every path these routines write uses '/'. Names
// of existing files and folders are found without regard to case.
#pragma once

constexpr int path_max_chars = 1023;

// Turns '\' into '/' in place and appends '/' when missing: 1 when one was
// appended, 0 when the path already ended with one. The buffer has room for
// one more character.
int path_add_slash(char* path);

// Turns '\' into '/' in place; 1 when a trailing '/' was removed, else 0.
int path_strip_slash(char* path);

// 0 when the path is accessible in the mode (0 existence, 2 write, 4 read,
// 6 read and write), -1 otherwise. A trailing separator is ignored, an empty
// path tests the root folder, and a bare drive such as "C:" has nothing to
// test on this host and passes. Works on a copy of its own, so any thread
// may call it.
int path_access(const char* path, int mode);

// Checks that a folder exists; 0 and a new copy ending with '/' in *result
// (the caller frees it), or 1 with 1000004 "Invalid input path" (no folder)
// or 1000509 (the folder tested) under "validate_path". The caller's text
// is left trimmed of blanks and with '/' for '\'.
int validate_path(char** result, char* folder);

// The same, copying the result into the caller's buffer (cut to size - 1
// characters); reports carry the name "validate_path2".
int validate_path2(char* folder, char* buffer, int size);

// Splits a path into drive (at most 2 characters; empty on this host unless
// the path starts with a letter and ':'), folder (at most 1023, keeping its
// trailing '/'), name (at most 255) and extension (at most 255, with its
// leading point). Any output may be none.
void path_split(const char* path, char* drive, char* folder, char* name, char* extension);

// Turns '\' into '/' and lower-cases the whole path in place.
void path_normalise(char* path);
