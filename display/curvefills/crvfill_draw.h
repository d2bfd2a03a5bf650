// Fills between a curve and a base value, or between two curves, in one
// log track. crvfill_draw places the samples of the fill's interval on
// device rows (at most two entries a row), orders the two boundaries so that
// the shading lies where B is right of or on A, and hands the rows to
// crvfill_buildbdy, which cuts the shaded area into closed bodies where the
// boundaries cross, where a sample is missing and every few hundred rows;
// crvfill_outbody clips each body to the track, also one track width to
// either side so that a curve running past an edge is shaded wrapped into
// the track, and fills it with a pattern of the set. Everything goes through
// fill_polygon, so a window, a printer page and a metafile get one picture.
//
// What must stay true: nothing is divided by a scale without two distinct
// ends (both positive on a logarithmic scale), no point buffer is written
// past its end, and every walk moves forward.
#pragma once
#include "display/curvefills/crvfill_entry.h"
#include "display/fills/fill_set.h"
#include "graphics/plot/clipping.h"
#include "platform/gdi/gdi.h"

#include <vector>

struct well_log;

// The drawing record of one fill, as the drawing pass hands it over.
struct crvfill_ctx {
    plat::hdc dc = nullptr;
    clip_box clip{};          // device units; narrowed to the track
    plat::rect track{};       // the track in the view's coordinates
    int display_unit = 0;     // 0 feet, 1 metres
    double ref_depth = 0;     // depth (display units) or time (seconds) drawn at the vertical offset
    int view_unit = 0;        // unit of the view interval (depth display)
    double view_top = 0, view_bottom = 0; // depth in view_unit, or seconds
    double vscale = 1;        // device units per display unit, or per second
    const well_log* curve = nullptr;      // the first curve (its time copy for a time display)
    double right_value = 0, left_value = 0;   // the first curve's scale
    double right_value2 = 0, left_value2 = 0; // the second curve's scale
    int x_offset = 0, y_offset = 0;
    crvfill_entry fill;
    float pattern_scale = 1;
    const fill_set* set = nullptr;
};

// Draws one fill; errors go on the error stack under "crvfill_draw".
void crvfill_draw(const crvfill_ctx& ctx);

// Device rows of a fill, 1-based as the walk speaks of them: sample h has
// row y[h] and boundaries a[h] <= b[h] where it is shaded; -9999 marks a
// missing boundary. Element 0 of each array is unused.
struct crvfill_rows {
    std::vector<int> a, b, y;
    int count() const { return static_cast<int>(y.size()) - 1; }
};

// Cuts the rows into bodies and fills each (see above).
void crvfill_buildbdy(plat::hdc dc, const clip_box& clip, const crvfill_entry& fill, const crvfill_rows& rows,
                      int track_left, int track_right, float pattern_scale, const fill_set* set);
// Closes the body (points of B from first on) back along A from sample
// end - 1 to first and fills it three times: in the track and wrapped from
// one track width to the right and to the left.
void crvfill_outbody(plat::hdc dc, const clip_box& clip, const crvfill_rows& rows, int first, int end,
                     std::vector<plat::point> body, int track_left, int track_right, float pattern_scale,
                     int32_t pattern, const fill_set* set);
// Where B (b0 at y0 to b1 at y1) meets A (a0 to a1) on the same two rows:
// {x, y}, or {-1, -1} when the rows are one or the lines run in parallel.
plat::point crvfill_cross(int b0, int y0, int b1, int y1, int a0, int a0y, int a1, int a1y);

// The body length limit: samples a body may span before it is cut, from
// the distance of the first two rows.
int crvfill_body_limit(const crvfill_rows& rows);
