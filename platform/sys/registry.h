// The registry: a small store of named string values under keys, kept as
// one INI-style file per hive in the Fenwold home folder ($FENWOLD_HOME,
// by default ~/.fenwold). A key is a section named by its path with '\'
// between the parts; key paths and value names ignore case.
#pragma once
#include <string>
#include <string_view>

namespace plat {

enum class hive { local_machine, current_user };

// $FENWOLD_HOME when set and not empty, else ~/.fenwold.
std::string fenwold_home();

// The file that holds a hive.
std::string hive_file(hive h);

// True and the value when the key holds a string value of that name.
bool reg_get_string(hive h, std::string_view key, std::string_view name, std::string& value);

// Stores a string value, creating the home folder, the hive file and the key
// as needed. False when it cannot be stored (a name with '=' or a line
// break, a value with a line break, a failed write).
bool reg_set_string(hive h, std::string_view key, std::string_view name, std::string_view value);

// Whether a key exists, for callers that must tell a missing key from a key
// without the value they look for.
bool reg_key_exists(hive h, std::string_view key);

} // namespace plat
