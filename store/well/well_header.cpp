// Creation and release of well headers.
#include "store/well/well_header.h"

#include <cstdlib>
#include <cstring>

namespace {

// Either both allocations succeed or null comes back with nothing kept. All 16 field slots are
// reserved at once, so a caller can fill them and raise count without reallocating.
loc_list* new_loc_list() {
    auto* list = static_cast<loc_list*>(std::calloc(1, sizeof(loc_list)));
    if (!list) return nullptr;
    list->fields = static_cast<loc_field*>(std::calloc(loc_list_capacity, sizeof(loc_field)));
    if (!list->fields) {
        std::free(list);
        return nullptr;
    }
    // Zeroed memory would leave system 0, which is neither a location system (1 to 14) nor the
    // mark for not set.
    list->system = -1;
    return list;
}

} // namespace

void well_clear_block(well_loc_block* block) {
    std::memset(block, 0, sizeof *block);
    // These follow the memset, which would otherwise wipe them back to zero.
    block->value1 = block->value2 = well_null_value;
    block->value3 = block->value4 = block->value5 = well_null_value;
    for (float& v : block->values)
        v = well_null_value;
}

well_header* well_newheader() {
    auto* header = static_cast<well_header*>(std::calloc(1, sizeof(well_header)));
    if (!header) return nullptr;
    header->ground_elevation = header->td_drilled = header->td_logged = well_null_value;
    header->value_c = well_null_value;
    header->run_count = 1;
    header->loc_blocks = static_cast<well_loc_block*>(std::calloc(1, sizeof(well_loc_block)));
    // The list is tried only once the block exists, so the single test below catches a failure of
    // either allocation; freeing a null loc_blocks does nothing.
    header->loc_list = header->loc_blocks ? new_loc_list() : nullptr;
    if (!header->loc_list) {
        std::free(header->loc_blocks);
        std::free(header);
        return nullptr;
    }
    well_clear_block(header->loc_blocks);
    return header;
}

well_header* well_newheader_list() {
    auto* header = static_cast<well_header*>(std::calloc(1, sizeof(well_header)));
    if (!header) return nullptr;
    header->loc_list = new_loc_list();
    if (!header->loc_list) {
        std::free(header);
        return nullptr;
    }
    // run_count stays 0 to match the null loc_blocks, and numeric fields hold 0 here, not
    // well_null_value.
    return header;
}

void well_freeheader(well_header* header) {
    if (!header) return;
    // The field array goes first, because its pointer is read from the list freed next.
    if (header->loc_list) std::free(header->loc_list->fields);
    std::free(header->loc_list);
    std::free(header->loc_blocks);
    std::free(header);
}
