/*
 * Copies a stored fill record into a crvfill_entry, leaving the second-curve pointers and the
 * times at their defaults for the drawing pass to set.
 */
#include "display/curvefills/crvfill_entry.h"

#include <cstring>

crvfill_entry crvfill_entry_of(const crv_fill& f) {
    crvfill_entry e;
    e.kind = f.ints3_4[0];
    e.base = f.float1;
    // The length is bounded by the area, so a name filling it needs no terminating zero.
    e.curve_name.assign(f.unstored_a, strnlen(f.unstored_a, sizeof f.unstored_a));
    e.second_type = f.ints5_6[0];
    e.second_instance = f.ints5_6[1];
    e.depth_unit = f.int7 != 0 ? 1 : 0;
    e.top_depth = f.floats2_3[0];
    e.bottom_depth = f.floats2_3[1];
    e.pattern = f.int8;
    e.whole_curve = f.int9 != 0;
    e.enabled = f.deleted == 0;
    return e;
}
