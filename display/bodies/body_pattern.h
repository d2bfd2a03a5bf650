// The one place where a body's polygon meets a fill pattern: every strip of
// a body with a lithology is filled through body_pattern_fill with the
// pattern whose id is that lithology.
//
// The routine fills with the pattern of the set given (tiles on a device, a
// pattern table in a metafile); an id the set does not hold draws nothing,
// and no set at all is 1000004 under "fill_polygon": a lithology is never
// shown in a colour it does not have. A caller may put its own routine in
// place.
#pragma once
#include "platform/gdi/gdi.h"

struct fill_set;

using body_pattern_fill_fn = void (*)(plat::hdc dc, const plat::point* points, int count, float scale,
                                      int pattern, const fill_set* set);

// Fills a closed polygon with the pattern of that id.
void body_pattern_fill(plat::hdc dc, const plat::point* points, int count, float scale, int pattern,
                       const fill_set* set);
// Replaces the routine (none brings the default back); returns the old one.
body_pattern_fill_fn body_set_pattern_fill(body_pattern_fill_fn fill);
// A closed polygon filled in one colour through the plot primitives.
void body_fill_solid(plat::hdc dc, const plat::point* points, int count, plat::colorref colour);
