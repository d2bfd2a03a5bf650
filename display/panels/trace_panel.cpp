// Seismic and pre-stack trace panels, exploded synthetics and the simple
// uniformly sampled panel: one wiggle a column.
#include "display/lists/curve_coords.h"
#include "display/panels/panel_colour.h"
#include "store/base/build_variant.h"
#include "display/panels/panel_frame.h"
#include "display/lists/trace_fields.h"
#include "display/panels/trace_panels.h"
#include "display/panels/wiggle_lobes.h"
#include "display/timedepth/td_display_fields.h"
#include "display/tracks/track_pens.h"
#include "graphics/plot/plot_ctx.h"
#include "store/editing/curve_node.h"
#include "store/well/view_coords.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// The pens a panel draws its traces with and which trace takes which.
struct panel_pens {
    std::vector<panel_pen> normal;
    int cycle = -1;        // next pen of a colour set's cycle, -1 without a set
    int step = 1;          // +1 list order, -1 reversed
    bool two_colour = false;
};

// The settings a colour set overrides: its pens, variable area, traces per
// inch and amplitude.
struct trace_style {
    panel_pens pens;
    int variable_area = 0;
    float traces_per_inch = 12;
    float amplitude_scale = 1;
    bool centred = false;
    bool reversed = false;  // drawn from the last trace
};

// The line style comes from the node either way; everything else comes from the set or from the
// node, never mixed. A set counts only when it is two-coloured or lists at least one colour, which
// also keeps n below from being 0.
trace_style style_for(plat::hdc dc, const well_log* c, int count, const panel_settings& s, const colour_set* set) {
    trace_style t;
    if (set && td::has_colour_set(c) && (set->two_colour == 1 || !set->colours.empty())) {
        const int width = pen_width_for_device(dc, set->pen_width);
        if (set->two_colour == 1) {
            t.pens.normal.emplace_back(dc, s.line.style, width, set->positive);
            t.pens.normal.emplace_back(dc, s.line.style, width, set->negative);
            t.pens.two_colour = true;
        } else {
            for (plat::colorref colour : set->colours) t.pens.normal.emplace_back(dc, s.line.style, width, colour);
            const int n = static_cast<int>(set->colours.size());
            if (set->cycle_direction == 1) {
                t.pens.cycle = 0;
            } else {
                // Counted down so that the sequence ends on the last trace.
                t.pens.cycle = ((count % n) - 1 + n) % n;
                // With 10 traces and 4 pens the cycle starts at (2 - 1 + 4) % 4 = 1 and runs 1, 0,
                // 3, 2, 1, 0, 3, 2, 1, 0. Drawn from the last trace, trace t then takes pen t % 4.
                t.pens.step = -1;
            }
        }
        t.variable_area = set->variable_area;
        t.traces_per_inch = set->traces_per_inch;
        t.amplitude_scale = set->amplitude_scale;
        t.centred = set->centred == 1;
        t.reversed = set->cycle_direction == 0;
        return t;
    }
    t.pens.normal.push_back(line_pen(dc, s.line));
    t.variable_area = s.variable_area;
    t.traces_per_inch = s.traces_per_inch;
    t.amplitude_scale = s.amplitude_scale;
    t.reversed = trace_words::reverse_order(c);
    return t;
}

// Which of the highlight record's seismic curves this is: 0, 1, or -1.
int highlight_slot(const panel_highlight* hl, const well_log* c) {
    if (!hl || hl->on < 1) return -1;
    if (hl->seismic[0] == c) return 0;
    if (hl->seismic[1] == c) return 1;
    return -1;
}

// The slot is tested first because hl may be null when it is -1. Both ends of the range count as
// inside.
bool in_range(const panel_highlight* hl, int slot, int trace_1) {
    return slot >= 0 && trace_1 >= hl->first[slot] && trace_1 <= hl->last[slot];
}

// The pen trace t takes; advances a colour set's cycle.
const panel_pen& pen_for(panel_pens& p, const panel_pen& red, const panel_highlight* hl, int slot,
                         const well_log* c, int t) {
    const panel_pen* cycled = nullptr;
    // The cycle moves on even for a highlighted trace, so a highlight does not shift the colours
    // of the traces after it. Adding n keeps the index from going negative: from 0 by -1 with 4
    // pens gives 3.
    if (p.cycle >= 0) {
        cycled = &p.normal[static_cast<size_t>(p.cycle)];
        const int n = static_cast<int>(p.normal.size());
        p.cycle = (p.cycle + p.step + n) % n;
    }
    // t counts from 0 and the record from 1. With a range of 5 to 9 and 7 marked, t = 4 to 8 are
    // red except t = 6, which takes the first normal pen and so stands out.
    if (in_range(hl, slot, t + 1)) return t + 1 == hl->marked[slot] ? p.normal[0] : red;
    if (cycled) return *cycled;
    if (p.two_colour) return p.normal[std::min<size_t>(trace_words::colour_index(c, t), 1)];
    return p.normal[0];
}

[[maybe_unused]] void colour_first(plat::hdc dc, const curve_window& w, well_log* c, const td_info* td, int count,
                  const panel_settings& s) {
    panel_colour_args a;
    a.kind = panel_raster_for(c->type);
    a.smooth = trace_words::smooth_on(c);
    a.plot = w.clip;
    a.x_origin = w.track.left;
    a.window = w;
    a.curve = c;
    a.td = td;
    a.trace_count = count;
    a.traces_per_inch = s.traces_per_inch;
    a.width_factor = s.view_factor;
    std::copy(std::begin(s.colour_values), std::end(s.colour_values), std::begin(a.colour_values));
    a.colour_value = s.colour_value;
    a.cgm = plot_cgm_output() != nullptr;
    panel_colour(dc, a);
}

} // namespace

// A null node gives the defaults and a null view a horizontal factor of 1. colour_value keeps its
// default, as it belongs to the display and not to the node.
panel_settings panel_settings_of(const curve_node* node, const coord_vw* view) {
    panel_settings s;
    if (!node) return s;
    s.first_trace = node->first_trace;
    s.last_trace = node->last_trace;
    s.amplitude_scale = node->amplitude_scale;
    s.traces_per_inch = node->traces_per_inch;
    s.polarity = node->reverse == 1 ? -1 : 1;
    s.line = {node->line_style, plat::colorref(node->line_colour), node->line_width};
    s.variable_area = node->variable_area;
    s.view_factor = view ? float(view->x_world_per_dev) : 1.0f;
    s.colour_values[0] = node->colour_values[0];
    s.colour_values[1] = node->colour_values[1];
    return s;
}

void draw_trace_panel(plat::hdc dc, const curve_window& w, well_log* curve, const td_info* td, int trace_count,
                      const panel_settings& s, const colour_set* set, const panel_highlight* hl) {
    if (!curve) return;
    // The count is cut to the traces held, since it bounds the index into the trace arrays below.
    const int count = std::clamp(trace_count, 0, static_cast<int>(curve->traces.size()));
    // The earlier build has no colour displays and no horizons: it always
    // draws the wiggles.
    if constexpr (!earlier_build) {
        if (trace_words::colour_on(curve)) colour_first(dc, w, curve, td, count, s);
        if (!trace_words::wiggle_on(curve)) {
            trace_words::set_drawn(curve);
            draw_horizons(dc, w, curve, td, trace_count, s);
            return;
        }
    }
    trace_style style = style_for(dc, curve, count, s, set);
    const panel_pen red = highlight_pen(dc);
    panel_clip clip(dc, w);
    const double spacing = panel_spacing(style.traces_per_inch, s.view_factor);
    // Without a spacing the traces are skipped, but the curve is still marked as drawn.
    if (spacing > 0) {
        panel_columns columns(w, spacing, curve->type == 5035 ? curve : nullptr);
        if (style.centred) columns.centre();
        const trace_rows rows(curve, w);
        const std::vector<double> shifts = panel_trace_shifts(curve, td, count);
        // Device units per unit of amplitude: scale 1.5, view factor 2 and polarity -1 give 1.5 x
        // 2 x -1 x 2 = -6, so a sample of 10 lies 60 units left of the baseline.
        const double factor = double(style.amplitude_scale) * s.view_factor * s.polarity * 2;
        const int slot = highlight_slot(hl, curve);
        const bool time = td::is_time_sampled(curve);
        wiggle_line line(dc, clip.box(), style.variable_area == 1);
        // k is the display position and t the trace: columns go by k, while pen, shift and samples
        // go by t. Of 5 reversed traces, column 0 shows trace 4. The first column that does not
        // fit ends the loop.
        for (int k = 0; k < count && columns.fits(k); ++k) {
            const int t = style.reversed ? count - 1 - k : k;
            // The pen is picked before the trace can be skipped, so one with no samples in the
            // window still uses up its turn in the cycle.
            pen_for(style.pens, red, hl, slot, curve, t).use(dc);
            const int n = time ? trace_words::trace_samples(curve, t) : trace_words::trace_array_samples(curve, t);
            int first = 0, last = -1;
            if (!rows.range(t, shifts[size_t(t)], n, &first, &last)) continue;
            const std::vector<float>& v = curve->traces[size_t(t)];
            line.columns({columns.x(k)});
            // Null samples are left out without ending the line, so it runs straight from the last
            // value before a gap to the first one after it.
            for (int i = first; i <= last; ++i)
                if (v[size_t(i)] != td::null_value) line.add(td::trunc_int(v[size_t(i)] * factor), rows.y(t, i, shifts[size_t(t)]));
            // Drawn now, while this trace's pen is still selected.
            line.finish();
        }
    }
    trace_words::set_drawn(curve);
    if constexpr (!earlier_build) {
        // The horizons take the spacing the traces were drawn with, which a colour set may have
        // changed, so that both use the same columns.
        panel_settings horizon_settings = s;
        horizon_settings.traces_per_inch = style.traces_per_inch;
        draw_horizons(dc, w, curve, td, trace_count, horizon_settings);
    }
}

// Draws the traces in stored order, without shifts or a colour set. Rows are asked for with trace
// -1 and shift 0, so a given sample index falls on the same row in every trace. The marked trace
// is not singled out from the red range.
void draw_trace_panel_simple(plat::hdc dc, const curve_window& w, const well_log* curve, const panel_settings& s,
                             const panel_highlight* hl) {
    if (!curve) return;
    const panel_pen normal = line_pen(dc, s.line);
    const panel_pen red = highlight_pen(dc);
    panel_clip clip(dc, w);
    const double spacing = panel_spacing(s.traces_per_inch, s.view_factor);
    if (spacing <= 0) return;
    const panel_columns columns(w, spacing);
    const trace_rows rows(curve, w);
    const int count = static_cast<int>(curve->traces.size());
    const int slot = highlight_slot(hl, curve);
    const double factor = double(s.amplitude_scale) * s.view_factor * s.polarity * 2;
    wiggle_line line(dc, clip.box(), s.variable_area == 1);
    for (int t = 0; t < count && columns.fits(t); ++t) {
        (in_range(hl, slot, t + 1) ? red : normal).use(dc);
        const int n = trace_words::trace_array_samples(curve, t);
        int first = 0, last = -1;
        if (!rows.range(-1, 0, n, &first, &last)) continue;
        const std::vector<float>& v = curve->traces[size_t(t)];
        line.columns({columns.x(t)});
        for (int i = first; i <= last; ++i)
            if (v[size_t(i)] != td::null_value) line.add(td::trunc_int(v[size_t(i)] * factor), rows.y(-1, i, 0));
        line.finish();
    }
}
