// Where the link reads and writes its settings.
#include "import/ipc/ipc_internal.h"

#include "store/base/build_variant.h"
#include "store/base/settings.h"
#include "store/base/windows_ini.h"

// Sends the link's settings to the Windows ini in the earlier build and to the system ini
// otherwise; both routines choose alike, so the folder that ipc_get_path stores is found by its
// next read.
int ipc_read_setting(const char* section, const char* key, const char* def, char* buffer, int size) {
    if constexpr (earlier_build) return read_windows_ini_key(section, key, def, buffer, size);
    return read_sys_ini_key(section, key, def, buffer, size);
}

int ipc_write_setting(const char* section, const char* key, const char* value) {
    if constexpr (earlier_build) return write_windows_ini_key(section, key, value);
    return write_sys_ini_key(section, key, value, nullptr);
}
