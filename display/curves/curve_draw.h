// The curves of a log display drawn in one pass: every visible curve in
// every track it is shown in that meets the area, lithology columns first,
// then seismic, synthetics and log curves, each by the drawer of its type.
// The first curve that leaves a fault on the error stack stops the pass; the
// fault is shown at once with the pass and the curve's mnemonic.
#pragma once
#include "display/curves/curve_pass.h"
#include "display/curves/spikes.h"
#include "display/timedepth/time_depth.h"
#include "platform/gdi/gdi.h"
#include "store/editing/curve_node.h"
#include "store/well/view_coords.h"

struct plist;

// What the pass hands every drawer.
struct curve_draw_args {
    plat::rect area{};               // the display area in the view's coordinates
    int ref_unit = 0;                // unit flag of the reference depth
    float ref_depth = 0;
    int display_unit = 0;            // 0 feet, 1 metres
    const td_info* td = nullptr;     // needed in time mode
    int mode = CURVE_MODE_DEPTH;     // 1 depth, 2 time
    int x_offset = 0, y_offset = 0;  // taken off every position drawn
    int area_y_offset = 0;           // device y of the reference depth
    const void* fill_set = nullptr;  // lithology patterns (a fill_set), and their scale
    double pattern_scale = 1;
    int passed = 0;                  // handed to the trace panels
    const void* highlight = nullptr; // highlight record of the trace panels
    const colour_set* colours = nullptr; // exploded synthetics and coloured spikes
    int raster = 0;                  // colour-raster value of seismic and synthetics
};

// The pass word of each pass ("lithology", "seismic", "synthetic",
// "log_curves"), as the failure names it.
const char* curve_pass_word(int pass);

// Draws every curve; 0, or -1 after a fault was shown (or with 1000005 left
// on the stack when the window cannot be had).
int curve_draw(plat::hdc dc, const coord_vw* view, plist* curves, const curve_draw_args& a);

// One curve in the track of one slot with the drawer of its type; raster is
// the colour-raster value of this pass. A curve that cannot be drawn there
// (an unusable scale) is passed over; in time mode a node without its time
// copy is a fault (1000005). 0, or -1 with the fault on the stack.
int curve_draw_one(plat::hdc dc, const coord_vw* view, const curve_draw_window& window, curve_node* node,
                   int slot, const curve_draw_args& a, int raster);

// The node's vertical marker line over its track, limited to the clip and
// the area's top.
void curve_draw_marker_line(plat::hdc dc, const coord_vw* view, const curve_draw_window& window,
                            const curve_node* node, const curve_slot_view& slot, const curve_draw_args& a);
