/*
 * Works out the geometry that colour drawers share. A request is gathered by raster_leading and
 * raster_trailing, and raster_frame_make checks it and derives the trace spacing, step, window and
 * rows per sample. The helpers after it take that frame, or the curve alone, to pick usable traces
 * and samples, find static shifts and turn a sample into an axis value and then a device y. Times
 * on the axis are in microseconds while the request's window and top value are in seconds, hence
 * the factor of a million.
 */
#include "display/rasters/raster_frame.h"

#include "display/rasters/colour_rasters.h"
#include "display/timedepth/td_display_fields.h"
#include "display/timedepth/time_depth.h"
#include "store/base/errors.h"
#include "store/well/view_coords.h"
#include "display/lists/trace_fields.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace {

constexpr double us_per_s = 1000000.0;

// A time curve ignores own_start; a depth curve falls back to its common start when the trace has
// no start of its own.
double axis_origin(const well_log* curve, int trace, bool own_start) {
    if (td::is_time_sampled(curve)) return td::time_start(curve);
    const float* own = own_start ? td::trace_start_depth(curve, trace) : nullptr;
    return own ? *own : td::depth_start(curve);
}

double curve_step(const well_log* curve) {
    return td::is_time_sampled(curve) ? td::time_step(curve) : td::depth_step(curve);
}

} // namespace

// Adding 0.5 before truncating picks the nearest sample: origin 1000, step 0.5 and z 1001.3 give
// 2.6, so index 3. Values off either end take the first or last sample, and a bad step or empty
// count gives 0.
int raster_sample_index(const well_log* curve, double z, double origin, int count) {
    const double step = curve ? curve_step(curve) : 0;
    if (!(step > 0) || !std::isfinite(step) || count <= 0) return 0;
    return td::clamp_int(td::trunc_int((z - origin) / step + 0.5), 0, count - 1);
}

// Here z is in seconds for a time curve, so 1.0 at a 4000 us step gives 250. Unlike
// raster_sample_index the result is not clamped to the samples, so it can lie past the last one.
int raster_sample_index_from_zero(const well_log* curve, double z) {
    if (!curve) return 0;
    const double step = curve_step(curve);
    if (!(step > 0) || !std::isfinite(step)) return 0;
    return td::is_time_sampled(curve) ? td::trunc_int(z * us_per_s / step + 0.5)
                                      : td::trunc_int(z / step + 0.5);
}

bool raster_frame_make(const raster_request& q, raster_frame* f) {
    const well_log* c = q.curve;
    if (!c || !q.box) {
        err_set(q.routine, ERR_ARGUMENT, "A colour display needs a curve and a plotting rectangle.",
                nullptr);
        return false;
    }
    // Built in a local, so that *f keeps its old contents whenever false is returned.
    raster_frame r;
    // Both edges belong to the rectangle: top 10 and bottom 109 make 100 rows.
    const double height = double(q.box->bottom) - double(q.box->top) + 1;
    if (!(height > 0) || height > INT_MAX) return false;
    r.height = int(height);
    r.spacing = double(coord_inch_to_dev_x(1.0f)) / q.traces_per_inch * q.width_factor;
    // Zero traces per inch ends up infinite or NaN; the negated comparison and isfinite together
    // refuse both.
    if (!(r.spacing > 0) || !std::isfinite(r.spacing)) {
        err_set(q.routine, ERR_ARGUMENT,
                "The traces per inch and width factor give no trace spacing.", nullptr);
        return false;
    }
    r.time = td::is_time_sampled(c);
    r.step = curve_step(c);
    if (!(r.step > 0) || !std::isfinite(r.step)) {
        err_set(q.routine, ERR_SETTING, "The curve has no sample step.", nullptr);
        return false;
    }
    // At least 1, so that the highest index raster_index_at may return is never negative.
    r.samples = std::max(1, c->sample_count);
    double span;
    if (r.time) {
        r.shift = td::time_shift_us(c);
        r.top = double(q.window_top) * us_per_s - r.shift;
        r.bottom = double(q.window_bottom) * us_per_s - r.shift;
        // Taken from the unshifted limits, since the shift cancels out of the difference.
        span = (double(q.window_bottom) - double(q.window_top)) * us_per_s;
    } else {
        const int unit = td::depth_unit(c);
        r.top = conv_depth_units(q.window_unit, q.window_top, unit);
        r.bottom = conv_depth_units(q.window_unit, q.window_bottom, unit);
        span = conv_depth_units(q.window_unit, q.window_bottom - q.window_top, unit);
    }
    const double samples_in_window = span / r.step;
    if (!(samples_in_window > 0) || !std::isfinite(samples_in_window)) return false;
    // A window shorter than one step holds no whole sample: its rows are
    // shared out by the fraction of a step it spans.
    const int nwin = td::trunc_int(samples_in_window + 0.05);
    // With 400 rows and a one second window at 4000 us, nwin is 250 and each sample takes 1.6
    // rows. The 0.05 lets 249.97 count as 250 despite rounding. Half a step gives nwin 0, so the
    // divisor is 0.5 and one sample spans 800 rows.
    r.rows_per_sample = height / (nwin >= 1 ? double(nwin) : samples_in_window);
    *f = r;
    return true;
}

// An exact multiple still moves up: 16 gives 24, and 0 gives 8. The margin of 16 keeps that step
// from overflowing an int, and a NaN extent fails the first test.
int raster_width(double extent) {
    if (!(extent >= 0) || extent >= double(INT_MAX) - 16) return -1;
    return (int(extent) / 8 + 1) * 8;
}

trace_samples raster_trace(const well_log* curve, int trace) {
    if (!curve || trace < 0 || trace >= int(curve->traces.size())) return {};
    const std::vector<float>& t = curve->traces[size_t(trace)];
    int n = std::clamp(curve->sample_count, 0, int(t.size()));
    if (curve->trace_lengths && trace < int(curve->trace_lengths->size())) {
        const uint32_t own = (*curve->trace_lengths)[size_t(trace)];
        // A stored length of 0 means none is given and leaves the curve's count in force. A
        // positive one may exceed that count, but not the array.
        if (own > 0) n = int(std::min<size_t>(own, t.size()));
    }
    // Points into the curve's own array, so it holds only while that trace is neither resized nor
    // freed.
    return {t.data(), n};
}

trace_samples raster_single_trace(const well_log* curve) {
    if (!curve) return {};
    return {curve->samples.data(), td::sample_count(curve)};
}

int raster_trace_count(const well_log* curve, int asked) {
    if (!curve) return 0;
    return std::max(0, std::min({asked, curve->trace_count, int(curve->traces.size())}));
}

// The count must be the one the columns run over: with 10, a reversed curve shows trace 9 in
// column 0 and trace 0 in column 9.
int raster_trace_of_column(const well_log* curve, int column, int count) {
    return curve && trace_words::reverse_order(curve) ? count - 1 - column : column;
}

double raster_trace_shift(const raster_request& q, const raster_frame& f, int trace,
                          static_kind kind) {
    const std::vector<float>* statics = td::static_shifts(q.curve);
    if (!statics || trace < 0 || trace >= int(statics->size())) return 0;
    const float s = (*statics)[size_t(trace)];
    if (s == 0 || !std::isfinite(s)) return 0;
    // For example, a static of 3 samples at a 2000 us step becomes 6000 us.
    if (f.time) return kind == static_kind::samples ? double(s) * f.step : double(s);
    const well_log* d = q.depth_to_time;
    if (kind == static_kind::samples || !d || td::sample_count(d) == 0) return 0;
    // The time at the curve's start depth, moved by the static and back to
    // a depth, in the function's depth unit and then the curve's.
    const int curve_unit = td::depth_unit(q.curve), function_unit = td::depth_unit(d);
    const float start = td::depth_start(q.curve);
    const float t0 = td_get_time_from_depth(conv_depth_units(curve_unit, start, function_unit), d);
    // The depth function works in seconds, so the microsecond static is divided down before it is
    // added.
    const float moved = td_get_depth_from_time(float(t0 + s / us_per_s), d);
    // Subtracting the start turns the moved depth into a shift. It is measured at the start depth
    // only, so one value serves the whole trace.
    return double(conv_depth_units(function_unit, moved, curve_unit)) - start;
}

// The inverse of raster_index_at for samples within the frame; both must be given the same
// own_start, or they count from different origins.
double raster_sample_axis(const raster_frame& f, const well_log* curve, int k, int trace,
                          bool own_start) {
    return axis_origin(curve, trace, own_start) + double(k) * f.step;
}

int raster_index_at(const raster_frame& f, const well_log* curve, double axis, int trace,
                    bool own_start) {
    return raster_sample_index(curve, axis, axis_origin(curve, trace, own_start), f.samples);
}

int raster_device_y(const raster_request& q, const raster_frame& f, double axis) {
    // The sign of the scale is dropped, so y grows with the axis value either way.
    const double scale = std::fabs(double(q.vscale));
    double y;
    if (f.time)
        y = (axis + f.shift - double(q.top_value) * us_per_s) * scale / us_per_s;
    else
        y = (double(conv_depth_units(td::depth_unit(q.curve), float(axis), q.scale_unit)) -
             q.top_value) *
            scale;
    // A time curve at 1500000 us with no shift, top value 1.0 and scale 200 gives y 100, before
    // the offset is taken off.
    return td::trunc_int(y + 0.5) - q.y_offset;
}

// The box and curve are kept as pointers and must outlive the request. Spacing fields stay 0 here,
// and raster_frame_make refuses them until raster_trailing or the caller sets them.
raster_request raster_leading(const char* routine, plat::hdc dc, const plat::rect* box,
                              int x_origin, int scale_unit, float top_value, int window_unit,
                              float window_top, float window_bottom, float vscale,
                              const well_log* curve) {
    raster_request q;
    q.routine = routine;
    q.dc = dc;
    q.box = box;
    q.x_origin = x_origin;
    q.scale_unit = scale_unit;
    q.top_value = top_value;
    q.window_unit = window_unit;
    q.window_top = window_top;
    q.window_bottom = window_bottom;
    q.vscale = vscale;
    q.curve = curve;
    return q;
}

void raster_trailing(raster_request* q, float traces_per_inch, float width_factor, int x_offset,
                     int y_offset, int gain, int low, int high, int cgm) {
    q->traces_per_inch = traces_per_inch;
    q->width_factor = width_factor;
    q->x_offset = x_offset;
    q->y_offset = y_offset;
    q->gain = gain;
    q->low = low;
    q->high = high;
    q->cgm = cgm != 0;
}

void raster_out_of_memory(const char* routine) {
    err_set(routine, ERR_MEMORY, "Error creating bitmap for display.", nullptr);
}
