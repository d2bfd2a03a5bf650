/*
 * Joins neighbouring visible samples of equal code into runs and passes each run's rectangle, cut
 * to the track, to a filler that is shared by all calls and can be replaced.
 */
#include "display/curves/lithology.h"

#include "display/fills/fill_draw.h"
#include "display/timedepth/td_axes.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr int null_code = -9999;

void pattern_of_set(plat::hdc dc, const plat::point* outline, int count, int pattern, const void* fill_set,
                    double pattern_scale) {
    fill_polygon(dc, count, outline, float(pattern_scale), pattern, static_cast<const struct fill_set*>(fill_set), 0);
}

lithology_filler filler = pattern_of_set;

} // namespace

void set_lithology_filler(lithology_filler f) {
    filler = f ? f : pattern_of_set;
}

void draw_lithology(plat::hdc dc, const curve_window& w, const well_log* curve, const curve_scale& s,
                    const void* fill_set, double pattern_scale) {
    curve_place at(curve, w, s);
    if (!at.usable()) return;
    const float* v = curve->samples.data();
    // Values that are not finite join the null samples: -9999.25 truncates to the same code.
    auto code = [&](int i) { return std::isfinite(v[i]) ? td::trunc_int(v[i]) : null_code; };
    auto limited = [&](int y) { return std::clamp(y, at.top(), at.bottom()); };
    int run = at.first();
    // Goes one past the last sample to close the final run; the range test comes first so that no
    // sample beyond it is read.
    for (int i = at.first() + 1; i <= at.last() + 1; ++i) {
        if (i <= at.last() && code(i) == code(run)) continue;
        // A run reaches down to the row where the next one starts, leaving no gap between them.
        const int top = limited(at.y(run)), bottom = limited(at.y(std::min(i, at.last())));
        if (code(run) != null_code && bottom > top) {
            const plat::point outline[4] = {
                {at.left() + 1, top}, {at.right(), top}, {at.right(), bottom}, {at.left() + 1, bottom}};
            filler(dc, outline, 4, code(run), fill_set, pattern_scale);
        }
        run = i;
    }
}
