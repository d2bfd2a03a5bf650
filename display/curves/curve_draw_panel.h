// Trace panels, wavelets, synthetics and gathers inside the curve pass: the
// one place the pass hands every panel type to their drawers.
#pragma once
#include "display/curves/curve_draw.h"
#include "display/curves/curve_place.h"

// Panel types: 5002, 5004, 5005, 5016-5019, 5025-5028, 5033-5036.
bool curve_is_panel_type(int type);

// Draws the node's panel in the window; 0, or -1 with the fault on the
// stack.
int curve_draw_panel(plat::hdc dc, const coord_vw* view, const curve_window& w, curve_node* node,
                     const curve_slot_view& slot, const curve_draw_args& a, int raster);
