// The view of a well display refitted after traces were added: the depth
// window spans the data with five inches of margin above and below, and the
// view stays centred on the depth it showed.
//
// Depths of the window and of the data range are in the display's storage
// unit; the view's rows are pixels of the whole scroll height.
#pragma once
#include "display/seismic/well_display.h"

// The depth at a pixel row of the scroll height.
float view_depth_at_pixel(const well_display* display, int32_t pixel);
// The pixel row of a depth: 0 for rows above the first, at most the height.
int32_t view_pixel_at_depth(const well_display* display, float depth);
// The scroll height for the depth window at the view's scale, given to
// every entry of the scroll record.
void view_set_height(well_display* display);
// Widens the window to the data range with its margin and recentres.
void view_fit_traces(well_display* display);
