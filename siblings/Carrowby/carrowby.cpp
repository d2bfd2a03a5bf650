// Carrowby stand-in: the Fellmark well-file importer. import_fellmark(owner, folder)
// records its call and, when told to, the name of the entry it "added".
#include "siblings/common/sibling_calls.h"

#include <cstdint>

extern "C" __attribute__((visibility("default"))) int import_fellmark(uint32_t owner, const char* folder) {
    sibling::note("import_fellmark " + std::to_string(owner) + " " + sibling::text(folder));
    return sibling::add_entry();
}
