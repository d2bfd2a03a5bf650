// One fill of a log track turned into device rows. Depths are worked in the
// display's unit and times in seconds; a time-sampled curve's samples sit
// at its start plus its sample shift, as its line is drawn.
#include "display/curvefills/crvfill_draw.h"

#include "display/lists/curve_coords.h"
#include "display/segy/segy_samples.h"
#include "display/timedepth/td_display_fields.h"
#include "store/base/errors.h"
#include "store/well/view_coords.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <optional>
#include <utility>

namespace {

constexpr int missing = -9999;
constexpr double us_per_s = 1000000.0;

// Where a curve's samples lie, in display units or seconds.
struct axis {
    const well_log* c;
    int display_unit;
    bool time;

    int count() const { return td::sample_count(c); }
    double z(int i) const {
        const double raw = curve_index_to_z(c, i);
        if (time) return (raw + td::time_shift_us(c)) / us_per_s;
        return conv_depth_units(td::depth_unit(c), static_cast<float>(raw), display_unit);
    }
    double step() const {
        if (time) return td::time_step(c) / us_per_s;
        return conv_depth_units(td::depth_unit(c), td::depth_step(c), display_unit);
    }
    int index(double at) const {
        if (time) return curve_z_to_index(c, at - td::time_shift_us(c) / us_per_s, count());
        return curve_z_to_index(c, conv_depth_units(display_unit, static_cast<float>(at), td::depth_unit(c)), count());
    }
    double top() const { return z(0); }
    double bottom() const { return z(count() - 1); }
};

// Device units per value unit (per decade on a logarithmic curve); none
// when the ends give no scale to divide by.
std::optional<double> x_scale(const well_log* c, double left, double right, int width) {
    double span = 0;
    if (td::is_linear(c)) {
        span = right - left;
    } else {
        if (!(left > 0) || !(right > 0)) return std::nullopt;
        span = std::log10(right) - std::log10(left);
    }
    if (span == 0 || !std::isfinite(span)) return std::nullopt;
    return width / span;
}

// Samples from first on, count of them, resampled from their own step to
// the common one; none when memory is short.
std::optional<std::vector<float>> resampled(const well_log* c, int first, int count, double own, double common) {
    const int n = td::sample_count(c);
    count = std::min(count, n - first);
    if (count <= 0) return std::vector<float>{};
    std::vector<float> out;
    try {
        out.resize(static_cast<size_t>(count * (own / common)) + 20);
    } catch (const std::bad_alloc&) {
        return std::nullopt;
    }
    int made = 0;
    resample_curve(c->samples.data() + first, out.data(), count, &made, static_cast<float>(own * 1000),
                   static_cast<float>(common * 1000));
    out.resize(static_cast<size_t>(made));
    return out;
}

// Rows of the samples: the first sample on a row as it is, and of the
// samples after it on that row, for each boundary the one farthest from the
// centre line as a second entry when the next row begins.
struct row_builder {
    int centre;
    crvfill_rows pairs; // a: first curve, b: the other boundary, before ordering
    int far1 = 0, far2 = 0;
    bool pending = false;

    row_builder(int c) : centre(c) {
        pairs.a.push_back(0);
        pairs.b.push_back(0);
        pairs.y.push_back(0);
    }
    bool farther(int x, int than) const { return std::abs(x - centre) >= std::abs(than - centre); }
    void add(int y, int x1, int x2) {
        if (pairs.count() > 0 && pairs.y.back() == y) {
            far1 = pending ? (farther(x1, far1) ? x1 : far1) : x1;
            far2 = pending ? (farther(x2, far2) ? x2 : far2) : x2;
            pending = true;
            return;
        }
        if (pending) push(pairs.y.back(), far1, far2);
        pending = false;
        push(y, x1, x2);
    }
    void push(int y, int x1, int x2) {
        pairs.y.push_back(y);
        pairs.a.push_back(x1);
        pairs.b.push_back(x2);
    }
};

// A boundary far beyond the track is held a few widths out: nothing past
// one width either side is shown, and the clipper's sums stay in range.
int held(int x, int left, int right) {
    if (x == missing) return x;
    const int margin = 8 * std::max(right - left, 1) + 1000;
    return std::clamp(x, left - margin, right + margin);
}

// The fill's interval in display units (or seconds), narrowed to the view
// and to the first curve; none when the view lies wholly above or below it.
std::optional<std::pair<double, double>> fill_interval(const crvfill_ctx& ctx, const axis& a1) {
    double top = 0, bottom = 0;
    if (ctx.fill.whole_curve) {
        top = a1.top(), bottom = a1.bottom();
    } else if (a1.time) {
        top = ctx.fill.top_time, bottom = ctx.fill.bottom_time;
    } else {
        top = conv_depth_units(ctx.fill.depth_unit, ctx.fill.top_depth, ctx.display_unit);
        bottom = conv_depth_units(ctx.fill.depth_unit, ctx.fill.bottom_depth, ctx.display_unit);
    }
    auto view = [&](double v) {
        return a1.time ? v : conv_depth_units(ctx.view_unit, static_cast<float>(v), ctx.display_unit);
    };
    const double view_top = view(ctx.view_top), view_bottom = view(ctx.view_bottom);
    if (view_bottom < top || view_top > bottom) return std::nullopt;
    return std::pair{std::max({top, view_top, a1.top()}), std::min({bottom, view_bottom, a1.bottom()})};
}

// The clip box kept inside the track.
clip_box track_clip(const crvfill_ctx& ctx, int left, int right) {
    clip_box clip = ctx.clip;
    clip.xmin = std::max(clip.xmin, left);
    clip.xmax = std::min(clip.xmax, right);
    clip.ymin = ctx.track.top - ctx.y_offset;
    clip.ymax = ctx.track.bottom - ctx.y_offset;
    return clip;
}

// B lies right of or on A where the shading goes. Kinds 0 and 1 speak of
// values: a scale that grows to the left turns the sides round.
bool first_curve_is_a(const crvfill_ctx& ctx) {
    const bool grows_right = ctx.right_value > ctx.left_value;
    switch (ctx.fill.kind) {
    case CRVFILL_ABOVE_BASE:
        return !grows_right;
    case CRVFILL_SECOND_RIGHT:
        return true;
    default:
        return ctx.fill.kind >= CRVFILL_FIRST_RIGHT ? false : grows_right;
    }
}

// One boundary's track position of a sample, -9999 for a missing one.
struct boundary {
    const well_log* c;
    int left_x;
    double left_value, scale;
    int x(float v) const { return v == td::null_value ? missing : curve_value_to_x(c, v, left_x, left_value, scale); }
};

} // namespace

void crvfill_draw(const crvfill_ctx& ctx) {
    const well_log* c1 = ctx.curve;
    if (!c1 || td::sample_count(c1) < 2) return;
    const bool time = td::is_time_sampled(c1);
    const bool two = crvfill_two_curves(ctx.fill.kind);
    const int width = ctx.track.right - ctx.track.left;
    const auto scale1 = x_scale(c1, ctx.left_value, ctx.right_value, width);
    if (!scale1) return;
    const int left = ctx.track.left - ctx.x_offset, right = ctx.track.right - ctx.x_offset;
    const axis a1{c1, ctx.display_unit, time};
    auto interval = fill_interval(ctx, a1);
    if (!interval) return;
    auto [top, bottom] = *interval;

    const well_log* c2 = nullptr;
    std::optional<double> scale2;
    if (two) {
        if (ctx.left_value2 == 0 && ctx.right_value2 == 0) return;
        c2 = time ? ctx.fill.second_time : ctx.fill.second_depth;
        if (!c2) {
            err_set("crvfill_draw", ERR_ARGUMENT, "Curve 2 is NULL", nullptr);
            return;
        }
        if (td::sample_count(c2) < 1 || td::is_time_sampled(c2) != time) return;
        scale2 = x_scale(c2, ctx.left_value2, ctx.right_value2, width);
        if (!scale2) return;
        const axis a2{c2, ctx.display_unit, time};
        top = std::max(top, a2.top());
        bottom = std::min(bottom, a2.bottom());
    }
    if (top > bottom) return;

    const int first = a1.index(top), last = a1.index(bottom);
    const int count = last - first + 1;
    if (count < 2) return;
    // Both curves are read in step on the finer of their two steps.
    const axis a2{c2, ctx.display_unit, time};
    const double step = two ? std::min(a1.step(), a2.step()) : a1.step();
    if (!(step > 0) || !(a1.step() > 0)) return;
    auto v1 = resampled(c1, first, count, a1.step(), step);
    std::optional<std::vector<float>> v2 = std::vector<float>{};
    if (two) {
        const int first2 = a2.index(a1.z(first));
        const int count2 = static_cast<int>(std::ceil(count * a1.step() / a2.step())) + 1;
        v2 = resampled(c2, first2, count2, a2.step(), step);
    }
    if (!v1 || !v2) {
        err_set("crvfill_draw", ERR_MEMORY, "resampled curves", nullptr);
        return;
    }

    const boundary b1{c1, left, ctx.left_value, *scale1};
    const boundary b2{c2, left, ctx.left_value2, scale2.value_or(0)};
    const int base_x = b1.x(ctx.fill.base);
    row_builder rows(left + (right - left) / 2);
    const double z0 = a1.z(first), vs = std::fabs(ctx.vscale);
    try {
        for (size_t k = 0; k < v1->size(); ++k) {
            const double z = z0 + static_cast<double>(k) * step;
            const int y = td::trunc_int(std::max(0.0, (z - ctx.ref_depth) * vs) + 0.5) - ctx.y_offset;
            const int x2 = !two ? base_x : b2.x(k < v2->size() ? (*v2)[k] : td::null_value);
            rows.add(y, held(b1.x((*v1)[k]), left, right), held(x2, left, right));
        }
    } catch (const std::bad_alloc&) {
        err_set("crvfill_draw", ERR_MEMORY, "device rows", nullptr);
        return;
    }
    crvfill_rows& r = rows.pairs;
    if (!first_curve_is_a(ctx)) std::swap(r.a, r.b);
    crvfill_buildbdy(ctx.dc, track_clip(ctx, left, right), ctx.fill, r, left, right, ctx.pattern_scale, ctx.set);
    if (err_code()) err_trace("crvfill_draw", "Error calling buildbdy()");
}
