// Line widths for the device, and the five process-wide pens of track
// grids: 1 frame, 2 major vertical lines, 3 minor vertical lines, 4
// horizontal lines at the long-tick step, 5 at the short-tick step.
#pragma once
#include "display/tracks/plot_select.h"
#include "platform/gdi/gdi.h"

// Device units of a width in quarter points (below 10) or hundredths of a
// point (10 and more), at the device's mean resolution (300 without a
// device context); at least 1.
int pen_width_for_device(plat::hdc dc, int width);

// Creates pens 1-5 (replacing any made before); widths pass through
// pen_width_for_device.
void grid_pens_create(plat::hdc dc, const pen_words pens[5]);
void grid_pens_delete();
// Pen n (1-5); a black pen of width 1 before grid_pens_create.
plat::hpen grid_pen(int n);
