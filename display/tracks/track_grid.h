// The grid and frame of a curve track: linear or logarithmic vertical
// lines, horizontal lines at the short- and long-tick steps of the scale,
// and the outline. Positions are the view's; the offsets are taken off
// every point. What must stay true: a grid without a usable scale (equal
// or non-positive logarithmic ends, a zero step) draws none of its lines
// instead of dividing by it.
#pragma once
#include "display/lists/track_node.h"
#include "platform/gdi/gdi.h"

// Where depths (or times) of the window fall on the device.
struct track_window {
    int display_unit = 0;   // 0 feet, 1 metres
    double origin = 0;      // depth (display units) or time at y 0 of the view
    int value_unit = 0;     // unit of the scale's steps and the top value
    double top = 0;         // window top in value units
    double vscale = 1;      // device units per display unit, or per second
    int x_offset = 0, y_offset = 0;
};

// One significant digit, rounded up or down.
double nice_log_bound(double x, bool up);

// Grid lines of one curve track (pens 2-5 of track_pens.h); linear selects
// the vertical lines' kind. The pen selected on entry is selected again.
void draw_track_grid(plat::hdc dc, const plat::rect& clip, const plat::rect& track,
                     const track_window& w, const track_grid& grid, bool linear,
                     const scale_style& style);
// Linear grid (grid on) and outline with pen 1 (frame on).
void draw_track_frame_lin(plat::hdc dc, const plat::rect& clip, const plat::rect& track,
                          const track_window& w, const track_grid& grid, const scale_style& style);
// Logarithmic grid and outline.
void draw_track_frame_log(plat::hdc dc, const plat::rect& clip, const plat::rect& track,
                          const track_window& w, const track_grid& grid, const scale_style& style);
// Linear grid and, as frame, two vertical lines the height of the clip at
// its left edge and one unit inside its right edge. No offsets.
void draw_track_frame(plat::hdc dc, const plat::rect& clip, const plat::rect& track,
                      const track_window& w, const track_grid& grid, const scale_style& style);
