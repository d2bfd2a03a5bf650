// The bare "mdl_sys.ini" of the Windows folder.
#include "store/base/windows_ini.h"

#include "platform/sys/profile.h"
#include "platform/sys/windows_folders.h"

#include <cstddef>
#include <string>

namespace {
// Reads and writes single string keys of one ini file, building its path from the Windows folder
// on each call and appending the name without a separator of its own.
std::string windows_ini() { return plat::windows_folder() + "mdl_sys.ini"; }
} // namespace

int read_windows_ini_key(const char* section, const char* key, const char* def, char* buffer,
                         int size) {
    // The size is checked before the cast to size_t, where -1 would turn into a huge length.
    if (!buffer || size <= 0) return 0;
    return static_cast<int>(plat::get_profile_string(section, key, def, buffer,
                                                     static_cast<size_t>(size), windows_ini().c_str()));
}

int write_windows_ini_key(const char* section, const char* key, const char* value) {
    return plat::write_profile_string(section, key, value, windows_ini().c_str());
}
