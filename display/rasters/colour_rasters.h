// Colour rasters of seismic, pre-stack, panel and synthetic curves: every
// sample becomes a block of pixels whose colour encodes its amplitude
// through the curve's palette slot. Each drawer builds an 8-bit raster and
// either paints it through a combo bitmap on the device context or, with
// the CGM flag, writes it as cell arrays into the open metafile.
//
// The flat drawers paint each sample as a block; the smooth ones
// interpolate bilinearly between neighbouring traces and samples.
//
// All seven drawers take the same leading arguments: the device context,
// the plotting rectangle (device units), the x origin, three ints that are
// not read (draw_color_synth reads the second as its band's right edge),
// the depth unit of the display's top value and vertical scale, that top
// value (depth, or time in seconds), the unit of the window, the window's
// top and bottom (depth in window_unit, or time in seconds), the vertical
// scale (device units per depth unit, or per second; its magnitude is
// used) and the curve. Faults go on the error stack under the drawer's
// name; the drawers return nothing.
#pragma once
#include "platform/gdi/gdi.h"
#include "store/well/curve_records.h"

#include <vector>

void draw_color_trace(plat::hdc dc, const plat::rect* box, int x_origin, int unused1, int unused2,
                      int unused3, int scale_unit, float top_value, int window_unit,
                      float window_top, float window_bottom, float vscale, const well_log* curve,
                      const well_log* depth_to_time, int trace_count, float traces_per_inch,
                      float width_factor, int x_offset, int y_offset, int gain, int low, int high,
                      int cgm);
void draw_smooth_color_trace(plat::hdc dc, const plat::rect* box, int x_origin, int unused1,
                             int unused2, int unused3, int scale_unit, float top_value,
                             int window_unit, float window_top, float window_bottom, float vscale,
                             const well_log* curve, const well_log* depth_to_time, int trace_count,
                             float traces_per_inch, float width_factor, int x_offset, int y_offset,
                             int gain, int low, int high, int cgm);
void draw_color_prestack(plat::hdc dc, const plat::rect* box, int x_origin, int unused1,
                         int unused2, int unused3, int scale_unit, float top_value, int window_unit,
                         float window_top, float window_bottom, float vscale, const well_log* curve,
                         const well_log* depth_to_time, int trace_count, float traces_per_inch,
                         float width_factor, int x_offset, int y_offset, int gain, int low,
                         int high, int cgm);
void draw_smooth_color_prestack(plat::hdc dc, const plat::rect* box, int x_origin, int unused1,
                                int unused2, int unused3, int scale_unit, float top_value,
                                int window_unit, float window_top, float window_bottom,
                                float vscale, const well_log* curve, const well_log* depth_to_time,
                                int trace_count, float traces_per_inch, float width_factor,
                                int x_offset, int y_offset, int gain, int low, int high, int cgm);
// `unused_ptr` is not read; each trace fills `repeats` neighbouring columns.
void draw_color_panel(plat::hdc dc, const plat::rect* box, int x_origin, int unused1, int unused2,
                      int unused3, int scale_unit, float top_value, int window_unit,
                      float window_top, float window_bottom, float vscale, const well_log* curve,
                      const void* unused_ptr, int trace_count, int repeats, float traces_per_inch,
                      float width_factor, int x_offset, int y_offset, int gain, int low, int high,
                      int cgm);
void draw_smooth_color_panel(plat::hdc dc, const plat::rect* box, int x_origin, int unused1,
                             int unused2, int unused3, int scale_unit, float top_value,
                             int window_unit, float window_top, float window_bottom, float vscale,
                             const well_log* curve, const void* unused_ptr, int trace_count,
                             int repeats, float traces_per_inch, float width_factor, int x_offset,
                             int y_offset, int gain, int low, int high, int cgm);
// The synthetic's single trace in `copies` neighbouring columns of its
// band, whose left edge is x_origin and right edge band_right.
void draw_color_synth(plat::hdc dc, const plat::rect* box, int x_origin, int unused1,
                      int band_right, int unused3, int scale_unit, float top_value, int window_unit,
                      float window_top, float window_bottom, float vscale, const well_log* curve,
                      int copies, float traces_per_inch, float width_factor, int x_offset,
                      int y_offset, int gain, int low, int high, int cgm);

// The three operations the drawers share.
//
// Sample index of a position z on a grid starting at `origin`: trunc((z -
// origin) / step + 0.5) clamped to 0 .. count - 1, the step being the time
// step of a time-indexed curve and the depth step otherwise (0 for a curve
// without a usable step).
int raster_sample_index(const well_log* curve, double z, double origin, int count);
// Sample index of a value measured from zero: trunc(z x 1000000 / time
// step + 0.5) for a time-indexed curve (z in seconds), trunc(z / depth step
// + 0.5) otherwise.
int raster_sample_index_from_zero(const well_log* curve, double z);
// The breakpoint table `rgbampl` of n classes: entry k = high - k x (high -
// low) / (n - 2), descending from the high amplitude. Empty for n < 3.
std::vector<float> raster_breakpoints(float low, float high, int n);
// The class (1 .. n) of amplitude v: 1 when v >= entry 0, n when v <=
// entry n - 1, otherwise the k with entry k < v <= entry k - 1.
int raster_class(const std::vector<float>& rgbampl, float v);
