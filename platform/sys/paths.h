// Path texts as the library builds them, mapped onto this host. The library
// builds paths with either separator; here every path we hand out uses '/'.
// Names of existing files and folders are found without regard to case,
// because the suite's data was made on file systems that ignore it.
#pragma once
#include <string>
#include <string_view>

namespace plat {

bool is_separator(char c);

// Every '\' turned into '/'.
std::string to_slashes(std::string_view path);

// The path of an existing entry: the exact name when it exists, otherwise
// each component that does not exist as spelled is matched case-blind in
// its folder (the first match in name order when several differ only in
// case). Components that match nothing are kept as given, so the result
// of a path that does not exist at all is just the path with '/'.
std::string resolve_path(std::string_view path);

// The path under which to create an entry: the folders resolved as above,
// the last component exactly as given. When an entry of that name already
// exists in another case, its path is returned instead, so that a write
// replaces it rather than creating a twin.
std::string resolve_for_create(std::string_view path);

// The file a path names once its symbolic links are followed: the path as
// resolve_path gives it when its last component is no link; else the
// target of each link in turn, a relative target taken from the link's own
// folder. A file rewritten by renaming a copy over it is replaced through
// this path, so a link to it stays a link. Where the links go round in a
// loop or one cannot be read, the path as resolved.
std::string link_target(std::string_view path);

// The path from the root of the file system: a relative path taken from the
// working folder as it is now, so that what it names stays put whatever
// folder the program works in later. The path as given where the working
// folder cannot be told (removed, or not readable by this user).
std::string absolute_path(std::string_view path);

} // namespace plat
