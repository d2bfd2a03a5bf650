#include "display/panels/panel_colour.h"

#include "display/panels/panel_frame.h"
#include "display/rasters/colour_rasters.h"

panel_raster panel_raster_for(int curve_type) {
    switch (curve_type) {
    case 5035: return panel_raster::prestack;
    case 5026:
    case 5027: return panel_raster::panel;
    case 5002:
    case 5019:
    case 5034: return panel_raster::synthetic;
    default: return panel_raster::trace;
    }
}

namespace {

// The raster drawers of traces and gathers share one argument list.
using trace_drawer = void (*)(plat::hdc, const plat::rect*, int, int, int, int, int, float, int, float, float,
                              float, const well_log*, const well_log*, int, float, float, int, int, int, int,
                              int, int);
using panel_drawer = void (*)(plat::hdc, const plat::rect*, int, int, int, int, int, float, int, float, float,
                              float, const well_log*, const void*, int, int, float, float, int, int, int, int,
                              int, int);

trace_drawer trace_drawer_for(const panel_colour_args& a) {
    if (a.kind == panel_raster::prestack) return a.smooth ? draw_smooth_color_prestack : draw_color_prestack;
    return a.smooth ? draw_smooth_color_trace : draw_color_trace;
}

} // namespace

// The display's window is the raster's window: its top is also the value
// at the top of the display, in the display's units (seconds in time). The
// raster keeps to the panel's clip, as the wiggles do, so that no row of it
// lands on the header band or below the tracks.
void panel_colour(plat::hdc dc, const panel_colour_args& a) {
    const curve_window& w = a.window;
    const panel_clip clip(dc, w);
    const int unit = w.display_unit;
    const float top = float(w.top), bottom = float(w.bottom), g = float(w.vscale);
    const int low = a.colour_values[0], high = a.colour_values[1], cgm = a.cgm ? 1 : 0;
    switch (a.kind) {
    case panel_raster::synthetic:
        draw_color_synth(dc, &a.plot, a.x_origin, 0, a.band_right, 0, unit, top, unit, top, bottom, g, a.curve,
                         a.trace_count, a.traces_per_inch, a.width_factor, w.x_offset, w.y_offset, a.colour_value,
                         low, high, cgm);
        return;
    case panel_raster::panel: {
        const panel_drawer draw = a.smooth ? draw_smooth_color_panel : draw_color_panel;
        draw(dc, &a.plot, a.x_origin, 0, 0, 0, unit, top, unit, top, bottom, g, a.curve, nullptr, a.trace_count,
             a.repetitions, a.traces_per_inch, a.width_factor, w.x_offset, w.y_offset, a.colour_value, low, high,
             cgm);
        return;
    }
    default:
        trace_drawer_for(a)(dc, &a.plot, a.x_origin, 0, 0, 0, unit, top, unit, top, bottom, g, a.curve,
                            a.td ? &a.td->depth_to_time : nullptr, a.trace_count, a.traces_per_inch,
                            a.width_factor, w.x_offset, w.y_offset, a.colour_value, low, high, cgm);
        return;
    }
}
