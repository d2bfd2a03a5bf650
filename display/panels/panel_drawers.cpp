// Synthetics repeated across a band, phase and frequency panels, trace
// gathers and wavelets.
#include "display/panels/panel_colour.h"
#include "store/base/build_variant.h"
#include "display/panels/panel_frame.h"
#include "display/lists/trace_fields.h"
#include "display/panels/trace_panels.h"
#include "display/panels/wiggle_lobes.h"
#include "display/timedepth/td_display_fields.h"
#include "graphics/plot/plot_ctx.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// The highlight goes by the curve's address, so another record with equal contents is not
// highlighted.
bool highlighted(const panel_highlight* hl, const well_log* c) {
    return hl && hl->on >= 1 && hl->panel == c;
}

// Lets curve_place place a single trace whatever its scale: the panels
// never place values across the track.
const curve_scale any_scale{1, 2, 1};

// Gathers the raster's arguments from the window, the curve and the settings. The track's edges go
// in without the scroll offset, because panel_colour passes the window's offsets separately.
[[maybe_unused]] panel_colour_args colour_args(const curve_window& w, well_log* c, int count, const panel_settings& s) {
    panel_colour_args a;
    a.kind = panel_raster_for(c->type);
    a.smooth = trace_words::smooth_on(c);
    a.plot = w.clip;
    a.x_origin = w.track.left;
    a.band_right = w.track.right;
    a.window = w;
    a.curve = c;
    a.trace_count = count;
    a.repetitions = trace_words::columns_per_trace(c);
    a.traces_per_inch = s.traces_per_inch;
    a.width_factor = s.view_factor;
    std::copy(std::begin(s.colour_values), std::end(s.colour_values), std::begin(a.colour_values));
    a.colour_value = s.colour_value;
    a.cgm = plot_cgm_output() != nullptr;
    return a;
}

// Each trace of a panel or gather at the baselines `at` gives it.
template <class Baselines>
void draw_panel_traces(plat::hdc dc, const curve_window& w, const well_log* c, int count, double factor,
                       const panel_pen& pen, const clip_box& box, bool variable_area, Baselines at) {
    // The caller must have made its panel_clip already: the clip remembers the pen and brush
    // selected before this line and puts them back when it ends.
    pen.use(dc);
    const trace_rows rows(c, w);
    const std::vector<double> shifts = panel_sample_shifts(c, count);
    wiggle_line line(dc, box, variable_area);
    const bool reversed = trace_words::reverse_order(c);
    for (int k = 0; k < count; ++k) {
        // Made anew for each trace, since the vector is moved into the line below.
        std::vector<int> baselines;
        // A refusal ends the whole panel, not just this trace, so a callback may refuse only when
        // no later position can be drawn either.
        if (!at(k, &baselines)) break;
        // Position k chooses the column, t the data: with 10 traces in reverse order, position 0
        // shows trace 9.
        const int t = reversed ? count - 1 - k : k;
        int first = 0, last = -1;
        // A trace without samples is skipped but keeps its column, so the traces after it do not
        // move up.
        if (!rows.range(t, shifts[size_t(t)], trace_words::trace_samples(c, t), &first, &last)) continue;
        const std::vector<float>& v = c->traces[size_t(t)];
        line.columns(std::move(baselines));
        // Both ends of the range are drawn. Null samples are left out, as scaling them would give
        // a false deflection.
        for (int i = first; i <= last; ++i)
            if (v[size_t(i)] != td::null_value) line.add(td::trunc_int(v[size_t(i)] * factor), rows.y(t, i, shifts[size_t(t)]));
        line.finish();
    }
}

} // namespace

void draw_synthetic_panel(plat::hdc dc, const curve_window& w, well_log* curve, int copies,
                          const panel_settings& s, const panel_highlight* hl) {
    if (!curve) return;
    // The earlier build has no colour displays: it always draws the wiggles.
    if constexpr (!earlier_build) {
        // The raster goes first so that the wiggles lie over it; with wiggles switched off the
        // panel ends here, before a pen is made.
        if (trace_words::colour_on(curve)) panel_colour(dc, colour_args(w, curve, copies, s));
        if (!trace_words::wiggle_on(curve)) return;
    }
    // Declared before the clip and so destroyed after it: the clip deselects this pen and brush
    // before they are deleted.
    const panel_pen pen = line_pen(dc, s.line, highlighted(hl, curve));
    panel_clip clip(dc, w);
    clip.limit_to_printable();
    const double spacing = panel_spacing(s.traces_per_inch, s.view_factor);
    const curve_place at(curve, w, any_scale);
    if (spacing <= 0 || !at.usable() || copies <= 0) return;
    // Baselines stand half a spacing in from the scrolled left edge. With the edge at 80 and a
    // spacing of 7.5 they fall at 83, 91 and 98; each is cut to a whole unit from the exact sum,
    // so rounding does not build up.
    const double first = (w.track.left - w.x_offset) + spacing / 2;
    std::vector<int> baselines;
    for (int k = 0; k < copies; ++k) baselines.push_back(td::trunc_int(first + k * spacing));
    pen.use(dc);
    // Polarity carries the sign: amplitude scale 3, view factor 2 and polarity -1 give -12, so a
    // sample of 0.5 swings 6 units to the left.
    const double factor = double(s.amplitude_scale) * s.view_factor * s.polarity * 2;
    wiggle_line line(dc, clip.box(), s.variable_area == 1);
    // The samples are walked once for all copies, because the line holds every baseline.
    line.columns(std::move(baselines));
    const float* v = curve->samples.data();
    for (int i = at.first(); i <= at.last(); ++i)
        if (v[i] != td::null_value) line.add(td::trunc_int(v[i] * factor), at.y(i));
    line.finish();
}

void draw_phase_panel(plat::hdc dc, const curve_window& w, well_log* curve, int trace_count,
                      const panel_settings& s, const panel_highlight* hl) {
    if (!curve) return;
    // Keeps the count within the traces the curve has, for the raster as well as the wiggles; a
    // negative count becomes 0.
    const int count = std::clamp(trace_count, 0, static_cast<int>(curve->traces.size()));
    if constexpr (!earlier_build) {
        if (trace_words::colour_on(curve)) panel_colour(dc, colour_args(w, curve, count, s));
        if (!trace_words::wiggle_on(curve)) return;
    }
    const panel_pen pen = line_pen(dc, s.line, highlighted(hl, curve));
    panel_clip clip(dc, w);
    const double spacing = panel_spacing(s.traces_per_inch, s.view_factor);
    if (spacing <= 0) return;
    const panel_columns columns(w, spacing);
    const int per_trace = trace_words::columns_per_trace(curve);
    const double factor = double(s.amplitude_scale) * s.view_factor * s.polarity * 2;
    draw_panel_traces(dc, w, curve, count, factor, pen, clip.box(), s.variable_area == 1,
                      [&](int k, std::vector<int>* out) {
                          // A trace is repeated in adjacent columns: with 3 columns per trace,
                          // trace 2 takes columns 6, 7 and 8.
                          for (int j = 0; j < per_trace; ++j) out->push_back(columns.x(k * per_trace + j));
                          return true;
                      });
}

void draw_trace_gather(plat::hdc dc, const curve_window& w, well_log* curve, const panel_settings& s,
                       const panel_highlight* hl) {
    if (!curve) return;
    const panel_pen pen = line_pen(dc, s.line, highlighted(hl, curve));
    panel_clip clip(dc, w);
    // Gathers use a whole number of units, so their columns are evenly spaced: 7.5 becomes 8,
    // while anything below 0.5 becomes 0 and draws nothing.
    const double spacing = std::floor(panel_spacing(s.traces_per_inch, s.view_factor) + 0.5);
    if (spacing <= 0) return;
    const panel_columns columns(w, spacing);
    const int count = static_cast<int>(curve->traces.size());
    const double factor = s.polarity * double(s.view_factor) * s.amplitude_scale * 0.5;
    draw_panel_traces(dc, w, curve, count, factor, pen, clip.box(), s.variable_area == 1,
                      [&](int k, std::vector<int>* out) {
                          // Columns run from left to right, so the first one that does not fit
                          // ends the gather.
                          if (!columns.fits(k)) return false;
                          out->push_back(columns.x(k));
                          return true;
                      });
}

void draw_wavelet(plat::hdc dc, const curve_window& w, const well_log* curve, const panel_settings& s) {
    const curve_place at(curve, w, any_scale);
    if (!at.usable()) return;
    const panel_pen pen = line_pen(dc, s.line);
    panel_clip clip(dc, w);
    pen.use(dc);
    const double factor = 1.0 * s.view_factor * s.polarity * 0.5;
    wiggle_line line(dc, clip.box(), s.variable_area == 1);
    // The single baseline lies midway between the edges of the place.
    line.columns({(at.left() + at.right()) / 2});
    const float* v = curve->samples.data();
    int last_row = 0;
    bool any = false;
    for (int i = at.first(); i <= at.last(); ++i) {
        if (v[i] == td::null_value) continue;
        const int y = at.y(i);
        // Only the first valid sample of a run on the same row is used: rows 10, 10, 11 give two
        // points. The flag is needed because last_row starts at 0, which can be a real row.
        if (any && y == last_row) continue;
        line.add(td::trunc_int(v[i] * factor), y);
        last_row = y;
        any = true;
    }
    line.finish();
}
