// What drawing a track works out before any drawer runs: which scale entry
// and grid block serve the display, the tick lengths of a scale track as
// fractions of its width, and the depth or time at the top of the visible
// area.
#pragma once
#include "display/lists/track_node.h"
#include "display/timedepth/time_depth.h"
#include "store/well/view_coords.h"

// Display modes.
constexpr int TRACK_MODE_DEPTH = 1;
constexpr int TRACK_MODE_TIME = 2;

// Entries of the caller's scale_style table.
enum track_style_entry : int { STYLE_FEET = 0, STYLE_METRES = 1, STYLE_TIME = 2 };

// The entry for the display: time in time mode, else feet or metres by the
// display's depth unit flag.
int track_style_index(int display_unit, int mode);
// The curve track's grid block for the display's depth unit; none for a
// track without curve settings.
const track_grid* track_grid_block(const track_node* track, int display_unit);
// The entry's tick fractions from the scale track's settings: tick length
// over track width, 0 for a track of no width (or no scale settings).
void track_scale_fractions(const track_node* track, scale_style* entry);
// The top of the visible area: device y of the area's top less top_offset,
// over the view's vertical scale, plus the reference depth in display
// units; in time mode that depth turned into two-way seconds through the
// function. 0, or -1 with 1000005 (time mode without a function) or a trace
// "Error drawing in time mode", both under the caller's name.
int track_area_top_value(const coord_vw* view, int area_top_y, int top_offset, int ref_unit, float ref_depth,
                         int display_unit, const td_info* td, int mode, const char* caller, double* out);
