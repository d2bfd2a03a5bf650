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

} // namespace plat
