// Sorrelton stand-in: the reformat report viewer. view_report(owner, mode,
// folder) records its call.
#include "siblings/common/sibling_calls.h"

#include <cstdint>

extern "C" __attribute__((visibility("default"))) int view_report(uint32_t owner, int mode, const char* folder) {
    sibling::note("view_report " + std::to_string(owner) + " " + std::to_string(mode) + " " +
                  sibling::text(folder));
    return 1;
}
