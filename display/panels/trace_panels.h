// Trace panels inside a track: seismic traces, pre-stack gathers, exploded
// synthetics, synthetics repeated across a band, phase and frequency
// panels, trace gathers and wavelets, each trace a wiggle about its
// column's baseline with its positive lobes filled for a variable-area
// display; picked horizons over a seismic panel. A curve whose colour flag
// is set gets its colour raster first.
//
// The drawing pass hands over the window (curve_window, as for the other
// curve drawers: the clip rectangle, the track, the window top and bottom
// in display units or seconds, the vertical scale and the offsets), the
// curve to draw (its time copy in time mode), the node's settings and the
// display's colour set and highlight record.
//
// What must stay true: the clip region and the pen and brush selected
// before a drawer runs are selected again when it returns; no sample is read
// past a trace's array whatever its own count says; a panel with no trace
// spacing (no traces per inch) draws nothing.
#pragma once
#include "display/curves/curve_place.h"
#include "display/curves/spikes.h"
#include "display/timedepth/time_depth.h"
#include "display/tracks/plot_select.h"
#include "platform/gdi/gdi.h"

struct curve_node;
struct coord_vw;

// The display's highlight record: on when on >= 1; the highlighted
// synthetic or panel curve, the first and second highlighted seismic
// curves, and in each of those the 1-based trace range highlighted and one
// marked trace.
struct panel_highlight {
    int on = 0;
    const well_log* panel = nullptr;
    const well_log* seismic[2] = {nullptr, nullptr};
    int first[2] = {0, 0};
    int last[2] = {0, 0};
    int marked[2] = {0, 0};
};

// Red, as the display highlights in.
inline constexpr plat::colorref panel_highlight_colour = 0x0000FF;

// A node's settings as the panel drawers take them.
struct panel_settings {
    int first_trace = 0, last_trace = 0;
    float amplitude_scale = 1;
    float traces_per_inch = 12;
    int polarity = 1;               // -1 for a reversed node
    pen_words line;                 // line colour, style and width
    int variable_area = 0;          // 1: positive lobes filled
    float view_factor = 1;          // the view's horizontal factor
    int colour_values[2] = {0, 0};  // the node's values for the colour raster
    int colour_value = 0;           // the display's colour-raster value
};

// The node's settings in the view (polarity -1 for a reversed node).
panel_settings panel_settings_of(const curve_node* node, const coord_vw* view);

// Curve types 5005, 5016-5018, 5025, 5033, 5035, 5036: one column per
// trace, gathers of 5035 separated by their gap, horizons on top.
// trace_count is the curve's (or its time copy's); set is the colour set of
// exploded synthetics, for 5025 only (none otherwise).
void draw_trace_panel(plat::hdc dc, const curve_window& w, well_log* curve, const td_info* td, int trace_count,
                      const panel_settings& s, const colour_set* set, const panel_highlight* hl);
// 5002, 5019, 5034: the single trace repeated in `copies` (last - first)
// adjacent columns.
void draw_synthetic_panel(plat::hdc dc, const curve_window& w, well_log* curve, int copies,
                          const panel_settings& s, const panel_highlight* hl);
// 5026, 5027: each trace repeated in the curve's columns-per-trace adjacent
// columns.
void draw_phase_panel(plat::hdc dc, const curve_window& w, well_log* curve, int trace_count,
                      const panel_settings& s, const panel_highlight* hl);
// 5028: one column per trace with the traces' own counts, starts and shifts;
// stops at the track's right edge.
void draw_trace_gather(plat::hdc dc, const curve_window& w, well_log* curve, const panel_settings& s,
                       const panel_highlight* hl);
// 5004: one trace on the track's centre line, one point per device row.
void draw_wavelet(plat::hdc dc, const curve_window& w, const well_log* curve, const panel_settings& s);
// Uniformly sampled traces, one column each, with the highlight range.
void draw_trace_panel_simple(plat::hdc dc, const curve_window& w, const well_log* curve, const panel_settings& s,
                             const panel_highlight* hl);
// The curve's horizons over its panel (nothing without a set holding
// horizons). Picks are two-way seconds when the set belongs to the time
// copy, else depths in the curve's unit; a pick of -9999.9 breaks the line.
void draw_horizons(plat::hdc dc, const curve_window& w, const well_log* curve, const td_info* td, int trace_count,
                   const panel_settings& s);
