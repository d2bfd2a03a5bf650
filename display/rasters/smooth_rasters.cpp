// The smooth colour drawers: the traces are laid on one common sample grid
// and every band between two neighbouring columns and two neighbouring
// samples is filled by bilinear interpolation of its four corners. One
// bitmap holds the panel; it runs from the centre of the first column to
// the centre of the last.
#include "display/rasters/colour_rasters.h"
#include "display/rasters/gather_layout.h"
#include "display/rasters/raster_frame.h"
#include "display/rasters/raster_target.h"
#include "display/timedepth/td_axes.h"
#include "store/base/errors.h"
#include "display/lists/trace_fields.h"

#include <algorithm>
#include <exception>
#include <new>

namespace {

// Every trace copied onto one grid of N samples from the earliest start,
// each into its own zero-filled array of N + 5 at the offset of its start.
struct smooth_grid {
    double origin = 0;
    int N = 0;
    std::vector<std::vector<float>> traces;
};

// One display column: the trace it shows and its place in trace spacings.
struct smooth_column {
    int trace = 0;
    double place = 0;
    int gather = 0;
};

// False with the fault on the stack when the grid cannot be held; a curve
// without samples leaves the grid empty (N = 0).
bool build_grid(const raster_request& q, const raster_frame& f, int traces, static_kind kind,
                bool own_start, smooth_grid* g) {
    std::vector<double> starts(static_cast<size_t>(traces));
    double earliest = 0, latest = 0;
    bool any = false;
    for (int t = 0; t < traces; ++t) {
        const trace_samples s = raster_trace(q.curve, t);
        starts[size_t(t)] =
            raster_sample_axis(f, q.curve, 0, t, own_start) + raster_trace_shift(q, f, t, kind);
        if (s.count == 0) continue;
        const double end = starts[size_t(t)] + double(s.count) * f.step;
        earliest = any ? std::min(earliest, starts[size_t(t)]) : starts[size_t(t)];
        latest = any ? std::max(latest, end) : end;
        any = true;
    }
    if (!any) return true;
    const int N = td::trunc_int((latest - earliest) / f.step + 0.5);
    if (N <= 0) return true;
    if (N > (1 << 28)) {
        // Shifts that spread the traces over more samples than any display
        // shows: a damaged curve.
        err_set(q.routine, ERR_MEMORY, "Error creating bitmap for display.", nullptr);
        return false;
    }
    g->origin = earliest;
    g->N = N;
    try {
        g->traces.assign(size_t(traces), std::vector<float>(size_t(g->N) + 5, 0.0f));
    } catch (const std::bad_alloc&) {
        err_set(q.routine, ERR_MEMORY, "Error creating bitmap for display.", nullptr);
        return false;
    }
    for (int t = 0; t < traces; ++t) {
        const trace_samples s = raster_trace(q.curve, t);
        const int offset = td::trunc_int((starts[size_t(t)] - earliest) / f.step + 0.5);
        std::vector<float>& to = g->traces[size_t(t)];
        for (int k = 0; k < s.count; ++k)
            if (offset + k >= 0 && size_t(offset + k) < to.size())
                to[size_t(offset + k)] = s.data[k];
    }
    return true;
}

float corner(const std::vector<float>& trace, int k) {
    const float v = trace[size_t(k)];
    return v == -9999.25f ? 0.0f : v;
}

// Rows of the band of grid sample k: from between the centres of samples
// k and k + 1; the first band of the window and of the grid starts at its
// sample and, like the grid's last band, is one and a half samples high.
void band_rows(int k, int first, int N, double r, int* y0, int* y1) {
    if (k == first || k == 0) {
        *y0 = td::trunc_int((k - first) * r);
        *y1 = td::trunc_int(1.5 * r + *y0);
    } else {
        *y0 = td::trunc_int((k + 0.5 - first) * r);
        *y1 = td::trunc_int((k == N - 2 ? 1.5 * r : r) + *y0);
    }
    if (*y1 == *y0) *y1 = *y0 + 1;
}

void paint_band(raster_target& target, int c0, int c1, int y0, int y1, const float corners[4],
                int gain) {
    raster_buffer& raster = target.raster();
    const float A = corners[0], B = corners[1], C = corners[2], D = corners[3];
    const int row_from = std::max(y0, 0), row_to = std::min(y1, raster.height() - 1);
    const int col_from = std::max(c0, 0), col_to = std::min(c1, raster.width() - 1);
    for (int row = row_from; row <= row_to; ++row) {
        const float v = float(row - y0) / float(y1 - y0 + 1);
        for (int col = col_from; col <= col_to; ++col) {
            const float u = float(col - c0) / float(c1 - c0 + 1);
            const float value =
                A * (1 - u) * (1 - v) + B * u * (1 - v) + C * u * v + D * (1 - u) * v;
            raster.put(col, row, target.colours().code(value * float(gain)));
        }
    }
}

// Paints the bands between each column and the next one of its gather;
// returns the columns used (0 when there was no pair).
int paint_bands(raster_target& target, const raster_frame& f, const smooth_grid& g,
                const std::vector<smooth_column>& columns, int first, int last, int gain) {
    int used = 0;
    for (size_t i = 0; i + 1 < columns.size(); ++i) {
        const smooth_column& a = columns[i];
        const smooth_column& b = columns[i + 1];
        if (a.gather != b.gather) continue;
        const int c0 = td::trunc_int(a.place * f.spacing);
        const int c1 = td::trunc_int((b.place - a.place) * f.spacing + c0);
        const std::vector<float>& left = g.traces[size_t(a.trace)];
        const std::vector<float>& right = g.traces[size_t(b.trace)];
        for (int k = first; k < last; ++k) {
            int y0, y1;
            band_rows(k, first, g.N, f.rows_per_sample, &y0, &y1);
            if (y0 >= target.raster().height()) break;
            const float corners[4] = {corner(left, k), corner(right, k), corner(right, k + 1),
                                      corner(left, k + 1)};
            paint_band(target, c0, c1, y0, y1, corners, gain);
        }
        used = std::max(used, c1 + 1);
    }
    return used;
}

// The whole smooth drawing once its columns are laid out.
void draw_smooth(const raster_request& q, const raster_frame& f, int traces,
                 const std::vector<smooth_column>& columns, double width_extent, static_kind kind,
                 bool own_start) {
    const int width = raster_width(width_extent);
    if (width < 0) {
        err_set(q.routine, ERR_ARGUMENT, "The colour display is too wide to be drawn.", nullptr);
        return;
    }
    smooth_grid g;
    if (columns.size() >= 2 && !build_grid(q, f, traces, kind, own_start, &g)) return;
    raster_target target(q);
    if (!target.open(width, f.height)) return;
    const int x = q.x_origin - q.x_offset + td::trunc_int(f.spacing / 2);
    int first = 0, last = 0, used = 0;
    if (g.N > 0) {
        const double top = std::clamp(f.top, g.origin, g.origin + g.N * f.step);
        const double bottom = std::clamp(f.bottom, g.origin, g.origin + g.N * f.step);
        first = raster_sample_index(q.curve, top, g.origin, g.N);
        last = raster_sample_index(q.curve, bottom, g.origin, g.N);
        used = paint_bands(target, f, g, columns, first, last, q.gain);
    }
    // Without a grid (fewer than two columns) the empty raster stands at the
    // window's top.
    const int y = raster_device_y(q, f, g.N > 0 ? g.origin + first * f.step : f.top);
    if (target.load()) target.paint(x, y, 0, used > 0 ? std::min(used, width) : width);
}

std::vector<smooth_column> trace_columns(const well_log* curve, int traces) {
    std::vector<smooth_column> columns(static_cast<size_t>(traces));
    for (int i = 0; i < traces; ++i)
        columns[size_t(i)] = {raster_trace_of_column(curve, i, traces), double(i), 0};
    return columns;
}

} // namespace

void draw_smooth_color_trace(plat::hdc dc, const plat::rect* box, int x_origin, int, int, int,
                             int scale_unit, float top_value, int window_unit, float window_top,
                             float window_bottom, float vscale, const well_log* curve,
                             const well_log* depth_to_time, int trace_count, float traces_per_inch,
                             float width_factor, int x_offset, int y_offset, int gain, int low,
                             int high, int cgm) try {
    raster_request q =
        raster_leading("draw_smooth_color_trace", dc, box, x_origin, scale_unit, top_value,
                       window_unit, window_top, window_bottom, vscale, curve);
    raster_trailing(&q, traces_per_inch, width_factor, x_offset, y_offset, gain, low, high, cgm);
    q.depth_to_time = depth_to_time;
    raster_frame f;
    if (!raster_frame_make(q, &f)) return;
    const int traces = raster_trace_count(curve, trace_count);
    if (traces == 0) return;
    draw_smooth(q, f, traces, trace_columns(curve, traces), f.spacing * traces,
                static_kind::microseconds, false);
} catch (const std::exception&) {
    raster_out_of_memory("draw_smooth_color_trace");
}

void draw_smooth_color_prestack(plat::hdc dc, const plat::rect* box, int x_origin, int, int, int,
                                int scale_unit, float top_value, int window_unit, float window_top,
                                float window_bottom, float vscale, const well_log* curve,
                                const well_log* depth_to_time, int trace_count,
                                float traces_per_inch, float width_factor, int x_offset,
                                int y_offset, int gain, int low, int high, int cgm) try {
    raster_request q =
        raster_leading("draw_smooth_color_prestack", dc, box, x_origin, scale_unit, top_value,
                       window_unit, window_top, window_bottom, vscale, curve);
    raster_trailing(&q, traces_per_inch, width_factor, x_offset, y_offset, gain, low, high, cgm);
    q.depth_to_time = depth_to_time;
    raster_frame f;
    if (!raster_frame_make(q, &f)) return;
    const int traces = raster_trace_count(curve, trace_count);
    if (traces == 0) return;
    const gather_layout layout = prestack_gathers(curve);
    const std::vector<gather_place> places =
        gather_places(layout, traces, trace_words::reverse_order(curve));
    std::vector<smooth_column> columns = trace_columns(curve, traces);
    for (int i = 0; i < traces; ++i) {
        columns[size_t(i)].place = places[size_t(i)].column;
        columns[size_t(i)].gather = places[size_t(i)].gather;
    }
    const double gathers = double(std::max<size_t>(layout.sizes.size(), 1));
    draw_smooth(q, f, traces, columns, f.spacing * (traces + (gathers - 1) * layout.gap),
                static_kind::microseconds, false);
} catch (const std::exception&) {
    raster_out_of_memory("draw_smooth_color_prestack");
}

void draw_smooth_color_panel(plat::hdc dc, const plat::rect* box, int x_origin, int, int, int,
                             int scale_unit, float top_value, int window_unit, float window_top,
                             float window_bottom, float vscale, const well_log* curve, const void*,
                             int trace_count, int repeats, float traces_per_inch,
                             float width_factor, int x_offset, int y_offset, int gain, int low,
                             int high, int cgm) try {
    raster_request q =
        raster_leading("draw_smooth_color_panel", dc, box, x_origin, scale_unit, top_value,
                       window_unit, window_top, window_bottom, vscale, curve);
    raster_trailing(&q, traces_per_inch, width_factor, x_offset, y_offset, gain, low, high, cgm);
    raster_frame f;
    if (!raster_frame_make(q, &f)) return;
    const int traces = raster_trace_count(curve, trace_count);
    const int copies = std::max(repeats, 1);
    if (traces == 0) return;
    // Each trace fills `copies` neighbouring columns; between two copies of
    // one trace the band's corners are equal across, so it stays constant.
    std::vector<smooth_column> columns;
    for (int i = 0; i < traces; ++i)
        for (int m = 0; m < copies; ++m)
            columns.push_back(
                {raster_trace_of_column(curve, i, traces), double(i) * copies + m, 0});
    draw_smooth(q, f, traces, columns, double(td::trunc_int(f.spacing * traces * copies)),
                static_kind::samples, true);
} catch (const std::exception&) {
    raster_out_of_memory("draw_smooth_color_panel");
}
