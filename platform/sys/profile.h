// Profile strings: values kept in INI files, with the answers the suite's
// code expects of them.
//
// - Section and key names are compared without regard to case, after blanks
//   around them are removed. Lines starting with ';' are comments.
// - A value is the text after the first '=' with blanks around it removed,
//   and one pair of enclosing double or single quotes removed.
// - A missing file, a missing section and a missing key give the same
//   answer: the default (its trailing blanks removed), or an empty list.
// - Lists (key names of a section, section names) are NUL-separated names
//   ending in a second NUL.
// - Writes create the file (not its folder), keep every other line as it
//   was, add a new key at the end of its section and a new section at the
//   end of the file. Writes are serialised within the process and replace
//   the file atomically, so no reader ever sees half a file.
// - Existing files are found case-blind; a relative name is taken from the
//   current folder.
#pragma once
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace plat {

// The classic buffer form. With `key` none: the section's key names; with
// `section` none: the file's section names. Returns the characters stored
// without the final NUL: a value that does not fit is cut to size - 1
// characters; a list that does not fit is cut and ends in two NULs, and
// the result is size - 2.
size_t get_profile_string(const char* section, const char* key, const char* def, char* buffer,
                          size_t size, const char* file);

// Writes a value. With `value` none the key is removed, with `key` none the
// whole section. Returns 1 on success, 0 on failure (no section, a name or
// value holding a line break, a folder that does not exist, a failed write).
int write_profile_string(const char* section, const char* key, const char* value,
                         const char* file);

// The same answers in library form.
std::optional<std::string> profile_value(std::string_view file, std::string_view section,
                                         std::string_view key);
std::vector<std::string> profile_keys(std::string_view file, std::string_view section);
std::vector<std::string> profile_sections(std::string_view file);

} // namespace plat
