// Tessvane stand-in: the LAS importer. import_las(owner, count, names,
// folder) records its call and each file it was given, and answers 1 when
// it was given files.
#include "siblings/common/sibling_calls.h"

#include <cstdint>

extern "C" __attribute__((visibility("default"))) int import_las(uint32_t owner, int count, char** names,
                                                                 const char* folder) {
    sibling::note("import_las " + std::to_string(owner) + " " + std::to_string(count) + " " +
                  sibling::text(folder));
    for (int i = 0; names && i < count; ++i)
        sibling::note("las " + sibling::text(names[i]));
    sibling::add_entry();
    return count > 0 ? 1 : 0;
}
