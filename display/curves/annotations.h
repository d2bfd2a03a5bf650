// Text annotations (curve type 5006): each item's text written at its
// depth (or time) inside the track, an eighth of an inch high. The walk
// takes as many items as the curve's count says and stops at the end of
// its items whatever the count.
#pragma once
#include "display/curves/curve_place.h"
#include "platform/gdi/gdi.h"

// font_x, font_y: device units per inch at the display's zoom.
void draw_annotations(plat::hdc dc, const curve_window& w, const well_log* curve, double font_x,
                      double font_y);
