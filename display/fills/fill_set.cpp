/*
 * Releases a pattern set and looks up its patterns by id.
 */
#include "display/fills/fill_set.h"

void fill_free(fill_set* set) {
    if (!set) return;
    for (fill_pattern& p : set->patterns)
        if (p.bitmap) plat::delete_object(p.bitmap);
    delete set;
}

const fill_pattern* fill_find(const fill_set* set, int32_t id, int* index) {
    if (!set) return nullptr;
    for (size_t i = 0; i < set->patterns.size(); ++i) {
        if (set->patterns[i].id != id) continue;
        if (index) *index = static_cast<int>(i);
        // Points into the set's vector, so resizing that vector or calling fill_free ends it.
        return &set->patterns[i];
    }
    return nullptr;
}
