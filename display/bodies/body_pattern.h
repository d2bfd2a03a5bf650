// The one place where a body's polygon meets a fill pattern: every strip of
// a body with a lithology is filled through body_pattern_fill with the
// pattern whose id is that lithology.
//
// The routine fills with the pattern of the set given (tiles on a device, a
// pattern table in a metafile); without a set, or for an id the set does not
// hold, with a solid brush in a colour of its own for each pattern id,
// through the plot primitives, so that a metafile shows what the screen
// shows. A caller may put its own routine in place.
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
// The solid colour for a pattern id.
plat::colorref body_pattern_colour(int pattern);
// A closed polygon filled in one colour through the plot primitives.
void body_fill_solid(plat::hdc dc, const plat::point* points, int count, plat::colorref colour);
