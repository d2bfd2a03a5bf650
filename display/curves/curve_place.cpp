#include "display/curves/curve_place.h"

#include "display/lists/curve_coords.h"
#include "display/timedepth/td_display_fields.h"
#include "store/well/view_coords.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace {

constexpr double us_per_s = 1000000.0;

bool scale_usable(const well_log* c, const curve_scale& s) {
    if (!std::isfinite(s.x_scale) || !std::isfinite(s.left_value)) return false;
    return td::is_linear(c) || s.left_value > 0;
}

} // namespace

curve_place::curve_place(const well_log* curve, const curve_window& w, const curve_scale& s)
    : c_(curve), w_(w), s_(s) {
    if (!c_ || !std::isfinite(w.vscale)) return;
    const int n = td::sample_count(c_);
    if (n == 0 || !scale_usable(c_, s)) return;
    time_ = td::is_time_sampled(c_);
    double top = w.top, bottom = w.bottom;
    if (time_) {
        scale_ = std::fabs(w.vscale) / us_per_s;
        shift_ = td::time_shift_us(c_) * scale_;
        top_z_ = w.top * us_per_s;
        const double moved = td::time_shift_us(c_) / us_per_s;
        top -= moved;
        bottom -= moved;
    } else {
        scale_ = std::fabs(w.vscale);
        top_z_ = w.top;
        const int unit = td::depth_unit(c_);
        top = conv_depth_units(w.display_unit, float(top), unit);
        bottom = conv_depth_units(w.display_unit, float(bottom), unit);
    }
    first_ = curve_z_to_index(c_, top, n);
    last_ = curve_z_to_index(c_, bottom, n);
    usable_ = true;
    // Between two finite ends every depth is finite and each step of y only
    // rounds a growing value, so y cannot turn back.
    rows_in_order_ = std::isfinite(top_z_) && std::isfinite(scale_) && std::isfinite(shift_) &&
                     std::isfinite(z(first_)) && std::isfinite(z(last_));
}

inline double curve_place::z(int i) const {
    double z = curve_index_to_z(c_, i);
    if (!time_) z = conv_depth_units(td::depth_unit(c_), float(z), w_.display_unit);
    return z;
}

int curve_place::y(int i) const {
    return td::trunc_int((z(i) - top_z_) * scale_ + shift_ + 0.5) - w_.y_offset;
}

int curve_place::row_end(int i, int end, int row, int guess) const {
    // A few samples, or rows that may turn back: one by one.
    if (!rows_in_order_ || end - i < 4) {
        while (i < end && y(i + 1) == row)
            ++i;
        return i;
    }
    // Samples lo and before are on the row, hi and after past it. From the
    // guess, steps that double run on or back until they cross the row's end.
    int lo = i, hi = end + 1;
    const int at = i + std::min(std::max(guess, 1), end - i);
    if (y(at) == row) {
        lo = at;
        for (int64_t step = 1; lo + step < hi; step *= 2) {
            const int probe = int(lo + step);
            if (y(probe) != row) {
                hi = probe;
                break;
            }
            lo = probe;
        }
    } else {
        hi = at;
        for (int64_t step = 1; hi - step > lo; step *= 2) {
            const int probe = int(hi - step);
            if (y(probe) == row) {
                lo = probe;
                break;
            }
            hi = probe;
        }
    }
    while (hi - lo > 1) {
        const int mid = lo + (hi - lo) / 2;
        if (y(mid) == row)
            lo = mid;
        else
            hi = mid;
    }
    return lo;
}

int curve_place::x(double value) const {
    return curve_value_to_x(c_, value, w_.track.left - w_.x_offset, s_.left_value, s_.x_scale);
}
