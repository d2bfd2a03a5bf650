// The colour raster a panel shows under its wiggles: which raster drawer
// suits the curve (seismic traces, pre-stack gathers, panels of traces or a
// synthetic, flat or smoothed) and the arguments every raster drawer takes.
#pragma once
#include "display/curves/curve_place.h"
#include "display/timedepth/time_depth.h"
#include "platform/gdi/gdi.h"

enum class panel_raster { trace, prestack, panel, synthetic };

struct panel_colour_args {
    panel_raster kind = panel_raster::trace;
    bool smooth = false;            // the curve's smooth-colour flag
    plat::rect plot{};              // the plotting rectangle (the panel's clip)
    int x_origin = 0;               // the track's left edge (a synthetic: its band's)
    int band_right = 0;             // a synthetic's band right edge
    curve_window window;            // display unit, window, vertical scale, offsets
    well_log* curve = nullptr;
    const td_info* td = nullptr;
    int trace_count = 0;            // traces, or a synthetic's copies
    int repetitions = 1;            // panels: columns per trace
    float traces_per_inch = 12;
    float width_factor = 1;         // the view's horizontal factor
    int colour_values[2] = {0, 0};  // the node's values for the raster
    int colour_value = 0;           // the display's colour-raster value
    bool cgm = false;               // metafile output on
};

// The raster drawer for a curve type: 5035 pre-stack, 5026 and 5027 panels,
// 5002, 5019 and 5034 synthetics, every other trace curve seismic traces.
panel_raster panel_raster_for(int curve_type);

void panel_colour(plat::hdc dc, const panel_colour_args& a);
