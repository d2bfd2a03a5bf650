// Bruskel stand-in: the QC/IDC well-file importer. qc_to_r3(owner, folder)
// records its call and, when told to, the name of the entry it "added".
#include "siblings/common/sibling_calls.h"

#include <cstdint>

extern "C" __attribute__((visibility("default"))) int qc_to_r3(uint32_t owner, const char* folder) {
    sibling::note("qc_to_r3 " + std::to_string(owner) + " " + sibling::text(folder));
    return sibling::add_entry();
}
