// The fills between curves of a whole log display: for every curve and
// every track it is shown in that meets the area, its fill entries, those
// that name their second curve by mnemonic first, then those that name it
// by type and instance. The second curve is looked up in the same track.
#pragma once
#include "display/fills/fill_set.h"
#include "display/timedepth/time_depth.h"
#include "platform/gdi/gdi.h"
#include "store/well/view_coords.h"

struct plist;

// Nothing is drawn when `enabled` is 0. Stops at the first report, which
// stays on the error stack for the caller (1000005 for a time display
// without a time-depth function). y_offset moves the drawing, area_y_offset
// the area's window.
void curve_draw_fills(plat::hdc dc, const coord_vw* view, const plat::rect& area, int ref_unit, float ref_depth,
                      int display_unit, plist* curves, const td_info* td, int mode, int x_offset, int y_offset,
                      int area_y_offset, const fill_set* set, float pattern_scale, int enabled);
