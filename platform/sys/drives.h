// Drives. This host has one: the root of the file system, named '/' where a
// drive letter would stand. Each drive keeps a current folder for the
// process, as the suite's folder lists expect; keeping it never moves the
// process's working folder, which starts as the root drive's.
#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace plat {

// The names of the drives, in order.
std::vector<char> drive_names();
// The drive a path lies on ('/' for every path here).
char drive_of(std::string_view path);
// The drive's current folder; empty for a drive that does not exist.
std::string drive_folder(char drive);
// Remembers a folder as its drive's current one; false when no drive holds it.
bool set_drive_folder(std::string_view folder);

} // namespace plat
