// Picked horizons over a seismic panel: one line a horizon, broken where a
// pick is missing, each point at its trace's column and its sample's row.
#include "display/lists/curve_coords.h"
#include "display/panels/panel_frame.h"
#include "display/lists/trace_fields.h"
#include "display/panels/trace_panels.h"
#include "display/seismic/horizon_files.h"
#include "display/timedepth/td_display_fields.h"
#include "display/tracks/plot_select.h"
#include "graphics/plot/plot_lines.h"
#include "store/well/view_coords.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

constexpr float missing_pick = -9999.9f;
constexpr int horizon_chunk = 4991;
constexpr double us_per_s = 1000000.0;

// The sentinel is matched within 0.01 because picks are floats; NaN fails that comparison and is
// caught by the isfinite test.
bool is_missing(float pick) {
    return std::fabs(pick - missing_pick) < 0.01f || !std::isfinite(pick);
}

bool has_function(const td_info* td) {
    return td && td::sample_count(&td->depth_to_time) > 0;
}

// The sample of trace t a pick names, or -1 when it cannot be placed.
int pick_index(const well_log* c, const horizon_set& set, const td_info* td, float pick, int t, double shift) {
    const bool time = td::is_time_sampled(c);
    const bool picks_in_time = set.owner == 1;
    const int n = time ? trace_words::trace_samples(c, t) : trace_words::trace_array_samples(c, t);
    if (n <= 0) return -1;
    // Picks and curve share a domain, so no time-depth table is needed. The shift is taken off the
    // pick to get back to the trace's own samples; in time it is in microseconds, so 4000 lowers
    // the pick by 0.004 s.
    if (picks_in_time == time) {
        if (time) return curve_trace_z_to_index(c, pick - shift / us_per_s, n, t);
        return curve_z_to_index_abs(c, pick - shift, n);
    }
    if (!has_function(td)) return -1;
    if (time) return curve_trace_z_to_index(c, td_get_time_from_depth(pick, &td->depth_to_time) - shift / us_per_s, n, t);
    // The table answers in its own depth unit, so the depth is converted to the curve's unit
    // before the shift, which is already in that unit, is subtracted.
    const float depth = conv_depth_units(td::depth_unit(&td->depth_to_time), td_get_depth_from_time(pick, &td->depth_to_time),
                                         td::depth_unit(c));
    return curve_trace_z_to_index(c, depth - shift, n, t);
}

} // namespace

void draw_horizons(plat::hdc dc, const curve_window& w, const well_log* curve, const td_info* td, int trace_count,
                   const panel_settings& s) {
    if (!curve || !curve->horizons || curve->horizons->horizons.empty()) return;
    const horizon_set& set = *curve->horizons;
    const double spacing = panel_spacing(s.traces_per_inch, s.view_factor);
    if (spacing <= 0) return;
    const int count = std::clamp(trace_count, 0, static_cast<int>(curve->traces.size()));
    // Only type 5035 hands its curve over, which makes the columns leave gaps between gathers.
    const panel_columns columns(w, spacing, curve->type == 5035 ? curve : nullptr);
    const trace_rows rows(curve, w);
    const std::vector<double> shifts = panel_trace_shifts(curve, td, count);
    const bool reversed = trace_words::reverse_order(curve);
    for (const horizon& h : set.horizons) {
        if (h.last == 0) continue;
        const plat::colorref colour = plat::rgb(unsigned(h.values[3]), unsigned(h.values[4]), unsigned(h.values[5]));
        const plat::hpen pen = plat::create_pen(plat::ps_solid, std::max(h.values[6], 0), colour);
        {
            // This block ends before the pen is deleted, so the clip's destructor has already
            // selected the earlier pen again; GDI does not delete a pen that is still selected.
            panel_clip clip(dc, w);
            plot_use_pen(dc, pen);
            std::vector<plat::point> line;
            // A lone pick between two missing ones draws nothing, as a line needs two points.
            auto draw = [&] {
                if (line.size() >= 2) plot_polyline(dc, line.data(), static_cast<int>(line.size()), &clip.box());
            };
            const size_t picks = std::min(h.times.size(), h.traces.size());
            for (size_t i = 0; i < picks; ++i) {
                const int trace = h.traces[i];
                if (is_missing(h.times[i])) {
                    draw();
                    line.clear();
                    continue;
                }
                // Unlike a missing pick, a trace outside the panel does not break the line: its
                // neighbours are joined.
                if (trace < 0 || trace >= count) continue;
                // Only the column is mirrored: of 10 traces in reverse order, trace 0 stands at
                // position 9. The shift and the row still go by the trace's own number.
                const int position = reversed ? count - 1 - trace : trace;
                const double shift = shifts[size_t(trace)];
                const int index = pick_index(curve, set, td, h.times[i], trace, shift);
                if (index < 0) continue;
                line.push_back({columns.x(position), rows.y(trace, index, shift)});
                if (static_cast<int>(line.size()) >= horizon_chunk) {
                    draw();
                    // The last point stays as the start of the next piece, so a horizon longer
                    // than one chunk has no gap.
                    line.erase(line.begin(), line.end() - 1);
                }
            }
            draw();
        }
        plat::delete_object(pen);
    }
}
