// What the importer stand-ins share: each writes one line per call to the
// file named by $FENWOLD_SIBLING_LOG (nothing when unset), so tests see the
// calls, and an import that "adds" an entry leaves the name given in
// $FENWOLD_SIBLING_NEW in REFORMAT/NEW_WAENTRY of the settings, as the
// suite's importers do.
#pragma once
#include "store/base/settings.h"

#include <cstdlib>
#include <fstream>
#include <string>

namespace sibling {

inline void note(const std::string& line) {
    const char* path = std::getenv("FENWOLD_SIBLING_LOG");
    if (!path || !*path) return;
    std::ofstream(path, std::ios::app) << line << '\n';
}

// 1 when an entry was "added", else 0.
inline int add_entry() {
    const char* name = std::getenv("FENWOLD_SIBLING_NEW");
    if (!name || !*name) return 0;
    return write_sys_ini_key("REFORMAT", "NEW_WAENTRY", name, nullptr) == 1 ? 1 : 0;
}

inline std::string text(const char* s) {
    return s ? s : "(none)";
}

} // namespace sibling
