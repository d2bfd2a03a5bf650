// The merge distances of a section, from the extent of its lines.
#include "display/bodies/body_tolerance.h"

#include "store/xsection/xsec_correlations.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

constexpr double position_share = 5e-6;   // of the position range
constexpr double depth_share = 2e-6;      // of the depth range
constexpr double float_steps = 2 * double(std::numeric_limits<float>::epsilon());

struct extent {
    double lo = std::numeric_limits<double>::infinity();
    double hi = -std::numeric_limits<double>::infinity();
    double largest = 0;
    void add(double v) {
        lo = std::min(lo, v);
        hi = std::max(hi, v);
        largest = std::max(largest, std::fabs(v));
    }
    double tolerance(double share) const {
        const double range = hi > lo ? hi - lo : 0;
        return std::max({share * range, float_steps * largest, double(std::numeric_limits<float>::min())});
    }
};

} // namespace

bool body_point_finite(const cor_pts* p) {
    return std::isfinite(p->x) && std::isfinite(p->y) && std::isfinite(p->shift) && std::isfinite(p->y - p->shift);
}

bool body_point_along(const cor_pts* p) { return std::fabs(p->x) <= body_position_bound; }

bool body_point_usable(const cor_pts* p) {
    const auto within = [](float v) { return std::fabs(v) <= body_place_bound; };
    return body_point_finite(p) && body_point_along(p) && within(p->y) && within(p->shift) && within(p->y - p->shift);
}

body_tolerance body_tolerance_of(const corr_data* lines) {
    extent x, e;
    for (const corr_data* c = lines; c; c = c->next)
        for (const cor_pts* p = c->points; p; p = p->next) {
            if (!body_point_usable(p)) continue;
            x.add(p->x);
            e.add(double(p->y - p->shift));
        }
    return {x.tolerance(position_share), e.tolerance(depth_share)};
}
