// An ordinary log curve drawn as a polyline inside its track, breaking at
// null samples. The raster variant keeps about one point per device row
// (the sample farthest from the track's centre line) and redraws the parts
// that run past a track edge shifted by one or two track widths in the wrap
// pen; the variant for printers, plotters and metafiles draws every sample
// and folds segments that leave the track back into it piece by piece.
#pragma once
#include "display/curves/curve_place.h"
#include "display/tracks/plot_select.h"
#include "platform/gdi/gdi.h"

struct curve_pens {
    pen_words line, wrap;
    bool no_wrap = false;    // not drawn again past the track edges
};

void draw_curve_line(plat::hdc dc, const curve_window& w, const well_log* curve, const curve_scale& s,
                     const curve_pens& pens);
void draw_curve_line_device(plat::hdc dc, const curve_window& w, const well_log* curve,
                            const curve_scale& s, const curve_pens& pens);

// One segment that leaves the track: cut at the top and bottom, folded by
// whole track widths into the track; the piece that needs no folding takes
// the line pen, folded pieces the wrap pen. box is the clip.
void draw_wrapped_segment(plat::hdc dc, plat::point a, plat::point b, const plat::rect& track,
                          const plat::rect& clip, plat::hpen line_pen, plat::hpen wrap_pen);

// Moves the end (x, y) of the segment to (ox, oy) onto the lower or upper
// limit of y (-1: no such limit) when it lies beyond it; an end within the
// limits stays, except that it becomes (-1, -1) when a limit is none.
// Returns 1 when the end was moved.
int clip_segment_y(int* x, int* y, int ox, int oy, int lower, int upper);
