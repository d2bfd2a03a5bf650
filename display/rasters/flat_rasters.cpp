// The flat colour drawers: every sample of a trace fills a block of rows
// across the trace's columns in one colour. draw_color_trace and
// draw_color_panel paint one bitmap per trace; draw_color_prestack and
// draw_color_synth paint one for the whole panel.
#include "display/rasters/colour_rasters.h"
#include "display/rasters/gather_layout.h"
#include "display/rasters/raster_frame.h"
#include "display/rasters/raster_target.h"
#include "display/timedepth/td_display_fields.h"
#include "store/base/errors.h"
#include "display/lists/trace_fields.h"

#include <algorithm>
#include <climits>
#include <exception>

namespace {

// The samples a trace shows in the window, and the shift that placed it.
struct trace_span {
    int first = 0, last = -1;
    double shift = 0;
};

trace_span span_of(const raster_request& q, const raster_frame& f, int trace, static_kind kind,
                   bool own_start, double top, double bottom) {
    trace_span s;
    s.shift = raster_trace_shift(q, f, trace, kind);
    s.first = raster_index_at(f, q.curve, top - s.shift, trace, own_start);
    s.last = raster_index_at(f, q.curve, bottom - s.shift, trace, own_start);
    return s;
}

// Gives the device row of the span's first sample, which is row 0 of the image, rather than that
// of the window's top.
int span_y(const raster_request& q, const raster_frame& f, const trace_span& s, int trace,
           bool own_start) {
    return raster_device_y(q, f,
                           raster_sample_axis(f, q.curve, s.first, trace, own_start) + s.shift);
}

// Sample k of the span fills image rows trunc((k - first) r) .. trunc(r +
// that) of columns c0 .. c1; neighbours may share a boundary row, and the
// later sample wins it.
void paint_span(raster_target& target, const raster_frame& f, const trace_samples& t,
                const trace_span& s, int c0, int c1, int gain) {
    raster_buffer& raster = target.raster();
    const double r = f.rows_per_sample;
    // With 2.5 rows per sample the first three samples fill rows 0 to 2, 2 to 4 and 5 to 7. With
    // 0.4, the first three all land on row 0 and the last of them shows. Rows are counted from
    // s.first even if it is negative, so the samples keep their distance from the image's top.
    for (int k = std::max(s.first, 0); k <= s.last && k < t.count; ++k) {
        const int j = td::trunc_int(double(k - s.first) * r);
        // Rows only grow with k, so no later sample can fall inside.
        if (j >= raster.height()) break;
        const int j2 = td::trunc_int(r + j);
        raster.fill(c0, c1, j, j2, target.colours().code(raster_amplitude(t.data[k], gain)));
    }
}

bool width_ok(const raster_request& q, int width) {
    if (width > 0) return true;
    err_set(q.routine, ERR_ARGUMENT, "The colour display is too wide to be drawn.", nullptr);
    return false;
}

int trunc_at(double v) {
    return td::trunc_int(v);
}

} // namespace

// One raster, as wide as a single trace, is refilled, loaded and painted for each trace, because
// each has its own shift and so its own device row. The try block around the body turns a
// std::exception into an error report instead of letting it reach the caller.
void draw_color_trace(plat::hdc dc, const plat::rect* box, int x_origin, int, int, int,
                      int scale_unit, float top_value, int window_unit, float window_top,
                      float window_bottom, float vscale, const well_log* curve,
                      const well_log* depth_to_time, int trace_count, float traces_per_inch,
                      float width_factor, int x_offset, int y_offset, int gain, int low, int high,
                      int cgm) try {
    raster_request q = raster_leading("draw_color_trace", dc, box, x_origin, scale_unit, top_value,
                                      window_unit, window_top, window_bottom, vscale, curve);
    raster_trailing(&q, traces_per_inch, width_factor, x_offset, y_offset, gain, low, high, cgm);
    q.depth_to_time = depth_to_time;
    q.trace_messages = true;
    raster_frame f;
    if (!raster_frame_make(q, &f)) return;
    const int traces = raster_trace_count(curve, trace_count);
    const int width = raster_width(f.spacing);
    if (traces == 0 || !width_ok(q, width)) return;
    raster_target target(q);
    if (!target.open(width, f.height)) return;
    // With a spacing of 8 the strip covers columns 0 to 8, nine in all, so it laps one column into
    // the next trace, which is painted later and covers it. With 7.6 it covers 0 to 7.
    const int last_column = trunc_at(f.spacing);
    for (int i = 0; i < traces; ++i) {
        const int trace = raster_trace_of_column(curve, i, traces);
        // Otherwise the trace before would show through where this one has no samples.
        target.raster().clear();
        const trace_span s =
            span_of(q, f, trace, static_kind::microseconds, false, f.top, f.bottom);
        paint_span(target, f, raster_trace(curve, trace), s, 0, last_column, gain);
        if (!target.load()) continue;
        // Each x is worked out from i, so truncation does not add up: from a left edge at 0, a
        // spacing of 7.6 gives 0, 7, 15, 22.
        target.paint(trunc_at(i * f.spacing + x_origin - x_offset), span_y(q, f, s, trace, false),
                     0, last_column + 1);
    }
} catch (const std::exception&) {
    raster_out_of_memory("draw_color_trace");
}

// All the traces go into one raster that is loaded and painted once, so it spans the gaps between
// gathers as well and has a single device row for its top, taken from the first trace displayed.
void draw_color_prestack(plat::hdc dc, const plat::rect* box, int x_origin, int, int, int,
                         int scale_unit, float top_value, int window_unit, float window_top,
                         float window_bottom, float vscale, const well_log* curve,
                         const well_log* depth_to_time, int trace_count, float traces_per_inch,
                         float width_factor, int x_offset, int y_offset, int gain, int low,
                         int high, int cgm) try {
    raster_request q =
        raster_leading("draw_color_prestack", dc, box, x_origin, scale_unit, top_value, window_unit,
                       window_top, window_bottom, vscale, curve);
    raster_trailing(&q, traces_per_inch, width_factor, x_offset, y_offset, gain, low, high, cgm);
    q.depth_to_time = depth_to_time;
    q.trace_messages = true;
    raster_frame f;
    if (!raster_frame_make(q, &f)) return;
    const int traces = raster_trace_count(curve, trace_count);
    if (traces == 0) return;
    const gather_layout layout = prestack_gathers(curve);
    const std::vector<gather_place> places =
        gather_places(layout, traces, trace_words::reverse_order(curve));
    // Three gathers with a gap of 2 and 24 traces take 2 x 3 + 24 - 1 = 29 columns.
    const double columns = layout.sizes.empty()
                               ? double(traces)
                               : double(layout.gap) * double(layout.sizes.size()) + traces - 1;
    const int width = raster_width(f.spacing * columns);
    if (!width_ok(q, width)) return;
    double top = f.top, bottom = f.bottom;
    // A depth curve narrows the window to its own depth range, and nothing is drawn when the two
    // do not meet.
    if (!f.time) {
        top = std::max(top, double(td::depth_start(curve)));
        bottom = std::min(bottom, double(curve->desc.bottom_depth));
        if (top > bottom) return;
    }
    raster_target target(q);
    if (!target.open(width, f.height)) return;
    int y = 0, used = 0;
    for (int i = 0; i < traces; ++i) {
        const int trace = raster_trace_of_column(curve, i, traces);
        const trace_span s = span_of(q, f, trace, static_kind::microseconds, false, top, bottom);
        const int c0 = trunc_at(places[size_t(i)].column * f.spacing);
        // Ending from the truncated c0 leaves no gap before the next column: with a spacing of
        // 7.6, column 3 covers 22 to 29 and column 4 starts at 30.
        const int c1 = trunc_at(f.spacing + c0);
        paint_span(target, f, raster_trace(curve, trace), s, c0, c1, gain);
        if (i == 0) y = span_y(q, f, s, trace, false);
        used = std::max(used, c1 + 1);
    }
    if (target.load()) target.paint(x_origin - x_offset, y, 0, std::min(used, width));
} catch (const std::exception&) {
    raster_out_of_memory("draw_color_prestack");
}

// Each trace is painted into the raster and loaded once, then the image is set down side by side
// for its copies. Samples are indexed from the trace's own start, with static shifts counted in
// samples.
void draw_color_panel(plat::hdc dc, const plat::rect* box, int x_origin, int, int, int,
                      int scale_unit, float top_value, int window_unit, float window_top,
                      float window_bottom, float vscale, const well_log* curve, const void*,
                      int trace_count, int repeats, float traces_per_inch, float width_factor,
                      int x_offset, int y_offset, int gain, int low, int high, int cgm) try {
    raster_request q = raster_leading("draw_color_panel", dc, box, x_origin, scale_unit, top_value,
                                      window_unit, window_top, window_bottom, vscale, curve);
    raster_trailing(&q, traces_per_inch, width_factor, x_offset, y_offset, gain, low, high, cgm);
    raster_frame f;
    if (!raster_frame_make(q, &f)) return;
    const int traces = raster_trace_count(curve, trace_count);
    const int copies = std::max(repeats, 1);
    const int column_width = std::max(1, trunc_at(f.spacing + 0.5));
    if (traces == 0) return;
    raster_target target(q);
    if (!target.open(column_width, f.height)) return;
    // INT_MIN stands for no column yet; used in the limit below, it would drag the first column
    // far to the left.
    int previous_x = INT_MIN;
    for (int i = 0; i < traces; ++i) {
        const int trace = raster_trace_of_column(curve, i, traces);
        target.raster().clear();
        const trace_span s = span_of(q, f, trace, static_kind::samples, true, f.top, f.bottom);
        paint_span(target, f, raster_trace(curve, trace), s, 0, column_width - 1, gain);
        const bool loaded = target.load();
        const int y = span_y(q, f, s, trace, true);
        for (int m = 0; m < copies; ++m) {
            // The copies run on without gaps: none starts more than one unit
            // after the end of the one before.
            const double column = double(i) * copies + m;
            int x = trunc_at(column * f.spacing + x_origin - x_offset);
            // With a spacing of 8.4 the image is 8 wide, and from a left edge at 0 the fourth
            // column, due at 25, is pulled back to 24.
            if (previous_x != INT_MIN) x = std::min(x, previous_x + column_width);
            if (loaded) target.paint(x, y, 0, column_width);
            // Kept up even when the load failed, so that the columns after a failed trace stay in
            // place.
            previous_x = x;
        }
    }
} catch (const std::exception&) {
    raster_out_of_memory("draw_color_panel");
}

// The one trace fills the first column's width and is copied from there, so its amplitudes are
// turned into colours once; the band is then painted in one go.
void draw_color_synth(plat::hdc dc, const plat::rect* box, int x_origin, int, int band_right, int,
                      int scale_unit, float top_value, int window_unit, float window_top,
                      float window_bottom, float vscale, const well_log* curve, int copies,
                      float traces_per_inch, float width_factor, int x_offset, int y_offset,
                      int gain, int low, int high, int cgm) try {
    raster_request q = raster_leading("draw_color_synth", dc, box, x_origin, scale_unit, top_value,
                                      window_unit, window_top, window_bottom, vscale, curve);
    raster_trailing(&q, traces_per_inch, width_factor, x_offset, y_offset, gain, low, high, cgm);
    raster_frame f;
    if (!raster_frame_make(q, &f) || copies <= 0) return;
    const int width = raster_width(f.spacing * copies);
    if (!width_ok(q, width)) return;
    raster_target target(q);
    if (!target.open(width, f.height)) return;
    const int column_width = std::max(1, trunc_at(f.spacing + 0.5));
    const trace_span s = span_of(q, f, 0, static_kind::microseconds, false, f.top, f.bottom);
    paint_span(target, f, raster_single_trace(curve), s, 0, column_width - 1, gain);
    int at = 0;
    for (int j = 1; j < copies; ++j) {
        // A copy may overlap the one before: with a spacing of 7.6 and a width of 8 the second
        // starts at 7. The picture does not suffer, since the source columns all hold the same
        // colour along each row.
        at = std::min(trunc_at(j * f.spacing), at + column_width);
        target.raster().copy_columns(0, column_width, at);
    }
    const int used = std::min(at + column_width, width);
    // Only the synthetic's band, widened by half its width on each side
    // and kept inside the plotting rectangle, is painted.
    const int half = (band_right - x_origin) / 2;
    // For a band of 100 to 180, a plotting rectangle of 110 to 400, no x offset and 90 used
    // columns, from is 110 and to is 189, so raster columns 10 to 89 are painted.
    const int left = x_origin - x_offset;
    const int from = std::max({left, box->left, x_origin - x_offset - half});
    const int to = std::min({left + used - 1, box->right, band_right + half - x_offset});
    if (from > to) return;
    if (target.load()) target.paint(from, span_y(q, f, s, 0, false), from - left, to - from + 1);
} catch (const std::exception&) {
    raster_out_of_memory("draw_color_synth");
}
