// Even-sampling test, depth generation, resampling and the "GENERAL" range.
#include "import/reformat/log_building.h"

#include "platform/sys/large_memory.h"
#include "store/base/errors.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <new>
#include <type_traits>
#include <utility>

namespace {

// How far a step may lie from the one before it: the depth tolerance, or
// for depths read in double a quarter of that step where it is finer, so
// that a missing or repeated row at a step of a millimetre or less is seen.
template <class Depth> double step_tolerance(double previous) {
    if constexpr (std::is_same_v<Depth, double>)
        return std::min(depth_tolerance, std::fabs(previous) / 4);
    return depth_tolerance;
}

template <class Depth>
int even_sampling(long count, const Depth* depths, double& mean_step) {
    mean_step = 0;
    if (count < 2) return 1;
    double sum = 0, previous = 0;
    for (long i = 0; i + 1 < count; ++i) {
        double step = double(depths[i]) - double(depths[i + 1]);
        if (i > 0 && std::fabs(step - previous) > step_tolerance<Depth>(previous)) {
            mean_step = sum / double(i);
            return 0;
        }
        sum += step;
        previous = step;
    }
    mean_step = sum / double(count - 1);
    return 1;
}

} // namespace

int check_even_sampling(long count, const float* depths, double& mean_step) {
    return even_sampling(count, depths, mean_step);
}

int check_even_sampling(long count, const double* depths, double& mean_step) {
    return even_sampling(count, depths, mean_step);
}

curve_samples generate_depths(long count, float start, float interval) {
    curve_samples depths(size_t(std::max(count, 0L)));
    for (long i = 0; i < count; ++i)
        depths[size_t(i)] = float(i) * interval + start;
    return depths;
}

namespace {

// The tolerance windows are judged by: the depth tolerance, or for depths
// read in double a quarter of the step where that is finer (a step of a few
// millimetres).
template <class Depth> double window_tolerance(double step) {
    if constexpr (std::is_same_v<Depth, double>) return std::min(depth_tolerance, step / 4);
    return depth_tolerance;
}

// Whether, from j to e of depths that increase, window k of the grid of
// `step` from depth j holds sample j + k alone, on its output depth: a log
// sampled at the step. The windows are walked with the resampler's
// arithmetic and tested as its rules test them: window 0 holds no sample
// strictly inside it (it takes sample j), and every later one holds its
// sample strictly inside, within the tolerance of its output depth, its
// next sample lying past the window.
template <class Depth>
bool lone_sample_grid(const Depth* d, long j, long e, double step) {
    const double tol = window_tolerance<Depth>(step);
    auto depth = [d](long i) { return double(d[size_t(i)]); };
    const double lowest = depth(j);
    double f = lowest, a = lowest, b = lowest + step / 2;
    const double next = depth(j + 1);
    if ((next - a > tol && b - next > tol) ||
        !(next > b + tol))
        return false;
    for (long p = j + 1; p <= e; ++p) {
        f += step;
        a = b;
        b = a + step;
        const double x = depth(p);
        if (!(x - a > tol && b - x > tol) ||
            !(x < b - tol) || std::fabs(x - f) > tol)
            return false;
        if (p < e && !(depth(p + 1) > b + tol)) return false;
    }
    return true;
}

// One resampling run over depths that increase. Windows are [a, b] around
// the output depth f; the cursor `at` is the last input sample at or before
// the window's start. The arrays are the caller's and outlive the run.
template <class Depth> class resampler {
  public:
    resampler(const Depth* d, const float* v, long n, double step, float null, bool fill,
              bool shortcut, depth_grid_memo* memo)
        : d_(d), v_(v), n_(n), s_(step), tol_(window_tolerance<Depth>(step)), null_(null),
          fill_(fill), shortcut_(shortcut), memo_(memo) {
        // Where no value is null, every sample is its own neighbour and the
        // tables are not needed.
        if (std::find(v_, v_ + n_, null_) == v_ + n_) return;
        prev_.resize(size_t(n));
        next_.resize(size_t(n) + 1);
        long last = -1;
        for (long i = 0; i < n; ++i)
            prev_[size_t(i)] = last = is_null(i) ? last : i;
        next_[size_t(n)] = n;
        for (long i = n - 1; i >= 0; --i)
            next_[size_t(i)] = is_null(i) ? next_[size_t(i) + 1] : i;
    }

    // First and last non-null sample; last < first when there is none.
    long first() const { return next_of(0); }
    long last() const { return n_ == 0 ? -1 : prev_of(n_ - 1); }

    // The samples, in `out`'s memory when it has room. Where they are the
    // values unchanged and `whole` (the array of the values, when the
    // caller hands it) holds no other, `whole` itself is taken.
    curve_samples run(curve_samples out, curve_samples* whole) {
        const long j = first(), e = last();
        out.clear();
        if (e <= j) return out;
        if (shortcut_ && no_null_between(j, e) && grid_of_lone_samples(j, e)) {
            if (whole && j == 0 && size_t(e) + 1 == whole->size()) return std::exchange(*whole, {});
            out.assign(v_ + j, v_ + e + 1);
            return out;
        }
        // More windows than depth span over step plus samples cannot occur.
        const double lowest = d_[size_t(j)];
        const double deepest = *std::max_element(d_ + j, d_ + e + 1);
        const double windows = (deepest - lowest) / s_ + double(e - j) + 2;
        if (!(windows < double(INT32_MAX))) throw std::bad_alloc();
        out.reserve(size_t((double(d_[size_t(e)]) - lowest) / s_) + 2);

        double f = lowest, a = lowest, b = lowest + s_ / 2, w = s_ / 2;
        long at = j;
        i2_ = j;
        for (long k = 0; at < e && k < long(windows); ++k) {
            long stop = 0;
            if (shortcut_ && lone_sample(f, a, b, at, e, stop))
                out.push_back(float(value(at + 1)));
            else
                out.push_back(float(window_value(k, f, a, b, w, at, stop)));
            at = stop;
            if (at <= e && d_[size_t(at)] > b + tol_) --at;
            f += s_;
            a = b;
            b = a + s_;
            w = s_;
        }
        return out;
    }

  private:
    bool is_null(long i) const { return v_[size_t(i)] == null_; }
    // The last non-null index at or before i; the first at or after i.
    long prev_of(long i) const { return prev_.empty() ? i : prev_[size_t(i)]; }
    long next_of(long i) const { return next_.empty() ? i : next_[size_t(i)]; }
    double depth(long i) const { return d_[size_t(i)]; }
    long double value(long i) const { return v_[size_t(i)]; }

    long double interpolate(long p, long q, double x) const {
        if (depth(q) == depth(p)) return value(p);
        return value(p) + (value(q) - value(p)) * (x - depth(p)) / (depth(q) - depth(p));
    }

    // Whether the window's only sample is the one after the cursor, not
    // null and on the output depth f, with the next sample at or past the
    // window's end b. Then the window's value is that sample's, as
    // window_value finds it, and this sets what window_value would.
    bool lone_sample(double f, double a, double b, long at, long e, long& stop) {
        const long p = at + 1;
        const double x = depth(p);
        if (is_null(p) || !(x - a > tol_ && b - x > tol_) ||
            !(x < b - tol_) || std::fabs(x - f) > tol_)
            return false;
        if (p < e && depth(p + 1) < b) return false;
        i2_ = p;
        stop = p + 1;
        return true;
    }

    bool no_null_between(long j, long e) const {
        return prev_.empty() || std::find(v_ + j, v_ + e + 1, null_) == v_ + e + 1;
    }

    // lone_sample_grid, taken from the memo when it holds these depths.
    bool grid_of_lone_samples(long j, long e) const {
        if constexpr (std::is_same_v<Depth, float>) {
            if (memo_) {
                depth_grid_memo& m = *memo_;
                if (m.depths != d_ || m.count != n_ || m.step != s_ || m.first != j || m.last != e)
                    m = {d_, n_, s_, j, e, lone_sample_grid(d_, j, e, s_)};
                return m.one_per_window;
            }
        }
        return lone_sample_grid(d_, j, e, s_);
    }

    // The value of window k; stop receives where the window's scan ended.
    long double window_value(long k, double f, double a, double b, double w, long at, long& stop) {
        const long e = last();
        const long h = prev_of(at);     // last non-null at or before the cursor
        const long c = next_of(at + 1); // first non-null after it
        long beyond = at + 1;                 // first sample at or past the window's end
        while (beyond <= e && depth(beyond) < b)
            ++beyond;
        if (prev_of(beyond - 1) >= at) i2_ = prev_of(beyond - 1);
        const long o = beyond <= e ? next_of(beyond) : e;

        const double next_depth = depth(at + 1);
        if (!(next_depth - a > tol_ && b - next_depth > tol_)) {
            // No input sample strictly inside the window.
            stop = at + 1;
            if (k == 0 || std::fabs(f - depth(e)) <= tol_)
                return is_null(at) ? curve_null_sample : value(at);
            if (fill_ || (!is_null(at) && !is_null(at + 1))) return interpolate(h, o, f);
            return curve_null_sample;
        }

        long nulls = 0, others = 0, hit = -1, t = at + 1;
        for (; t <= e && depth(t) < b - tol_; ++t) {
            if (is_null(t))
                ++nulls;
            else if (std::fabs(depth(t) - f) <= tol_)
                hit = t;
            else
                ++others;
        }
        stop = t;
        if (hit >= 0 && (others == 0 || (nulls > 0 && !fill_))) return value(hit);
        if (nulls > 0 && !fill_) return k == 0 ? value(first()) : curve_null_sample;
        if (others == 0) return interpolate(h, o, f);

        // The window's mean: trapezoids through its non-null samples.
        const bool start_on_sample = std::fabs(depth(at) - a) <= tol_ && !is_null(at);
        long double x = a, y = start_on_sample ? value(at) : interpolate(h, c, a), area = 0;
        const long through = depth(e) >= b ? stop - 1 : e;
        for (long i = at + 1; i <= through; ++i) {
            if (is_null(i)) continue;
            area += (depth(i) - x) * (value(i) + y) / 2;
            x = depth(i);
            y = value(i);
        }
        if (depth(e) < b) return area / (depth(e) - a);
        const bool end_on_sample =
            stop <= e && std::fabs(depth(stop) - b) <= tol_ && !is_null(stop);
        long double end_value = end_on_sample ? value(stop) : interpolate(i2_, o, b);
        area += (b - x) * (end_value + y) / 2;
        return area / w;
    }

    const Depth* d_;
    const float* v_;
    long n_;
    std::vector<long> prev_; // last non-null index at or before i, -1 when none
    std::vector<long> next_; // first non-null index at or after i, n when none
    double s_;
    double tol_; // the window tolerance
    float null_;
    bool fill_;
    bool shortcut_; // lone samples on the output depth taken without the window scans
    depth_grid_memo* memo_; // what an earlier curve found of these depths, or none
    long i2_ = 0; // last non-null before the window's end, kept while a window has none
};

// lone_sample_grid over a whole depth column, in either order.
template <class Depth> bool rows_on_grid(const Depth* depths, long count, double step) {
    const double s = std::fabs(step);
    if (count < 2 || !(s > 0) || !std::isfinite(s)) return false;
    if (depths[count - 1] >= depths[0]) return lone_sample_grid(depths, 0, count - 1, s);
    std::vector<Depth> rising(std::reverse_iterator(depths + count), std::reverse_iterator(depths));
    return lone_sample_grid(rising.data(), 0, count - 1, s);
}

template <class Depth>
resampled_curve resample(const Depth* depths, long depth_count, const float* values,
                         long value_count, double step, float input_null, bool fill_gaps,
                         curve_samples buffer, bool shortcut, depth_grid_memo* memo,
                         curve_samples* column) {
    resampled_curve result;
    const long n = std::min(depth_count, value_count);
    const double s = std::fabs(step);
    if (n < 2 || !(s > 0) || !std::isfinite(s)) return result;
    try {
        // Depths that decrease are resampled in increasing order, from
        // reversed copies; the caller's arrays stay as they came.
        std::vector<Depth> d;
        std::vector<float> v;
        const Depth* dp = depths;
        const float* vp = values;
        if (depths[n - 1] < depths[0]) {
            d.assign(std::reverse_iterator(depths + n), std::reverse_iterator(depths));
            v.assign(std::reverse_iterator(values + n), std::reverse_iterator(values));
            dp = d.data();
            vp = v.data();
        }
        // Reversed copies are made anew for each curve: no memo for them,
        // and their samples are never the caller's column.
        const bool reversed = dp != depths;
        resampler<Depth> r(dp, vp, n, s, input_null, fill_gaps, shortcut, reversed ? nullptr : memo);
        result.samples = r.run(std::move(buffer), reversed ? nullptr : column);
        if (result.samples.empty()) return result;
        result.first = r.first();
        // The grid starts at the first non-null depth of the increasing
        // order, whichever order the file gave.
        double start =
            depths[0] <= depths[n - 1] ? depths[result.first] : depths[n - 1 - result.first];
        result.start_depth = float(start);
        result.end_depth = float(start + s * double(result.samples.size() - 1));
    } catch (const std::bad_alloc&) {
        err_set("resample_curve()", ERR_MEMORY, "Cannot allocate resampled curve", nullptr);
        result = {};
    }
    return result;
}

} // namespace

resampled_curve resample_curve(const float* depths, long depth_count, const float* values,
                               long value_count, double step, float input_null, bool fill_gaps,
                               curve_samples buffer) {
    return resample(depths, depth_count, values, value_count, step, input_null, fill_gaps,
                    std::move(buffer), true, nullptr, nullptr);
}

resampled_curve resample_column(const float* depths, long depth_count, curve_samples& column,
                                double step, float input_null, bool fill_gaps,
                                curve_samples buffer, depth_grid_memo* memo) {
    return resample(depths, depth_count, column.data(), long(column.size()), step, input_null,
                    fill_gaps, std::move(buffer), true, memo, &column);
}

resampled_curve resample_column(const double* depths, long depth_count, curve_samples& column,
                                double step, float input_null, bool fill_gaps,
                                curve_samples buffer) {
    return resample(depths, depth_count, column.data(), long(column.size()), step, input_null,
                    fill_gaps, std::move(buffer), true, nullptr, &column);
}

bool sampled_at_step(const double* depths, long count, double step) {
    return rows_on_grid(depths, count, step);
}

bool sampled_at_step(const float* depths, long count, double step) {
    return rows_on_grid(depths, count, step);
}

resampled_curve resample_curve_by_rule(const float* depths, long depth_count, const float* values,
                                       long value_count, double step, float input_null,
                                       bool fill_gaps) {
    return resample(depths, depth_count, values, value_count, step, input_null, fill_gaps, {},
                    false, nullptr, nullptr);
}

bool general_curve_range(const float* samples, long count, double& left, double& right) {
    left = 99999.99;
    right = -99999.99;
    bool any = false;
    for (long i = 0; i < count; ++i) {
        if (samples[i] == curve_null_sample) continue;
        left = std::min(left, double(samples[i]));
        right = std::max(right, double(samples[i]));
        any = true;
    }
    return any;
}
