// The drawing pass of a log display, up to the drawers: the visible depth
// or time window of the display area, the order in which curves and their
// tracks are drawn (lithology under seismic under synthetics under logs),
// and for one curve in one track its x scale, the curve to draw and its
// window.
//
// What must stay true: a curve is handed on only when it can be drawn: it
// has its curve (in time mode its time copy), and its scale has two ends
// it can divide by (distinct, and both positive on a logarithmic scale);
// any other slot is skipped with an x scale of 0, never divided by.
#pragma once
#include "display/lists/track_node.h"
#include "display/timedepth/time_depth.h"
#include "graphics/plot/clipping.h"
#include "store/editing/curve_node.h"
#include "store/well/view_coords.h"

#include <vector>

struct plist;

// Display modes.
constexpr int CURVE_MODE_DEPTH = 1;
constexpr int CURVE_MODE_TIME = 2;

// Passes, in drawing order; 0 is no pass (the curve is not drawn).
enum curve_pass_kind : int { PASS_NONE = 0, PASS_LITHOLOGY = 1, PASS_SEISMIC = 2, PASS_SYNTHETIC = 3, PASS_LOG = 4 };

// The visible window of the display area.
struct curve_draw_window {
    clip_box clip{};             // the area as xmin, xmax, ymin, ymax
    coord_point top_left{}, bottom_right{}; // the area's corners in device units
    double top_depth = 0, bottom_depth = 0; // display units (time mode: the top in the function's unit)
    double top_time = 0, bottom_time = 0;   // seconds, time mode only
};

// curve_draw_area: 0, or -1 with 1000005 (time mode without a function) or a
// trace "Error drawing in time mode".
int curve_draw_area(const coord_vw* view, const plat::rect& area, int mode, const td_info* td, int ref_unit,
                    float ref_depth, int display_unit, int y_offset, curve_draw_window* out);

// The pass that draws the node, or PASS_NONE when it is hidden (its curve or
// its time copy) or has no curve.
int curve_pass_of(const curve_node* node);
// 1 when the track's rectangle meets the area.
int curve_track_meets(const track_node* track, const plat::rect& area);

// One curve in one track, in drawing order.
struct curve_draw_step {
    curve_node* node;
    int slot;
    int pass;
};
std::vector<curve_draw_step> curve_draw_order(plist* list, const plat::rect& area);

// What curve_track_scale settles for one slot.
struct curve_slot_view {
    const well_log* curve = nullptr; // the node's curve, or its time copy in time mode
    int curve_unit = 0;              // unit of top and bottom
    double top = 0, bottom = 0;      // the curve's units, or seconds in time mode
    plat::rect track{};              // the track in the view's coordinates, offsets added
    float vscale = 0;
    double x_scale = 0;              // device units per unit (or decade); 0 for scaleless curves
};

// Stores the node's x scale for the slot and fills the view; 1 when the
// curve can be drawn there, 0 when the slot is skipped.
int curve_track_scale(const track_node* track, const coord_vw* view, curve_node* node, int mode,
                      int display_unit, const curve_draw_window& window, int x_offset, int y_offset, int slot,
                      curve_slot_view* out);
