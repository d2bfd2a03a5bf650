// A lithology curve as a column of rectangles: each run of samples whose
// codes (the values truncated) are equal is one rectangle filled with the
// fill pattern of that code; a run of null samples stays empty.
#pragma once
#include "display/curves/curve_place.h"
#include "platform/gdi/gdi.h"

// Fills an outline with pattern `pattern` of a loaded fill set at a pattern
// scale. By default the pattern of the set (fill_polygon): a code the set
// does not hold draws nothing, and no set is 1000004 under "fill_polygon".
// A caller may put its own filler in place.
using lithology_filler = void (*)(plat::hdc dc, const plat::point* outline, int count, int pattern,
                                  const void* fill_set, double pattern_scale);
void set_lithology_filler(lithology_filler filler);

void draw_lithology(plat::hdc dc, const curve_window& w, const well_log* curve, const curve_scale& s,
                    const void* fill_set, double pattern_scale);
