// The merge distances of a section, from the extent of its lines.
#include "display/bodies/body_tolerance.h"

#include "store/xsection/xsec_correlations.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace {

constexpr double position_share = 5e-6;   // of the position range
constexpr double depth_share = 2e-6;      // of the depth range
constexpr double swallowed_share = 1e-2;   // of the other lines' depth range
constexpr double float_steps = 2 * double(std::numeric_limits<float>::epsilon());
// Two of a float's steps near zero, where they stop shrinking with the value.
constexpr double least_steps = 2 * double(std::numeric_limits<float>::denorm_min());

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
        return std::max({share * range, float_steps * largest, least_steps});
    }
};

} // namespace

bool body_point_finite(const cor_pts* p) {
    return std::isfinite(p->x) && std::isfinite(p->y) && std::isfinite(p->shift) && std::isfinite(p->y - p->shift);
}

bool body_point_along(const cor_pts* p) { return std::fabs(p->x) <= body_position_bound; }

// A number without a value, or an infinite one, lies within no bound: the
// bounds alone tell that every number is finite too.
bool body_point_usable(const cor_pts* p) {
    const auto within = [](float v) { return std::fabs(v) <= body_place_bound; };
    return body_point_along(p) && within(p->y) && within(p->shift) && within(p->y - p->shift);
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

namespace {

// The effective depths of the usable points of each line, in the lines' order.
std::vector<extent> depths_by_line(const corr_data* lines) {
    std::vector<extent> out;
    for (const corr_data* c = lines; c; c = c->next) {
        extent& e = out.emplace_back();
        for (const cor_pts* p = c->points; p; p = p->next)
            if (body_point_usable(p)) e.add(double(p->y - p->shift));
    }
    return out;
}

// The depths of every line but one, from each line's own.
extent all_but(const std::vector<extent>& by_line, size_t but) {
    extent rest;
    for (size_t k = 0; k < by_line.size(); ++k)
        if (k != but) {
            rest.lo = std::min(rest.lo, by_line[k].lo);
            rest.hi = std::max(rest.hi, by_line[k].hi);
        }
    return rest;
}

} // namespace

body_far_depth body_far_depth_of(const corr_data* lines, const body_tolerance& near_by) {
    // Only a line holding the shallowest or the deepest usable point can
    // stand so far out: the first such line, in the lines' order.
    const std::vector<extent> by_line = depths_by_line(lines);
    size_t ends[2] = {by_line.size(), by_line.size()};
    double lo = HUGE_VAL, hi = -HUGE_VAL;
    for (size_t k = 0; k < by_line.size(); ++k) {
        if (by_line[k].lo < lo) lo = by_line[k].lo, ends[0] = k;
        if (by_line[k].hi > hi) hi = by_line[k].hi, ends[1] = k;
    }
    std::vector<const corr_data*> line_at;
    for (const corr_data* c = lines; c; c = c->next) line_at.push_back(c);
    const double tolerance = near_by.depth;
    body_far_depth far;
    double rest_range = HUGE_VAL;
    for (const size_t k : {ends[0], ends[1] == ends[0] ? by_line.size() : ends[1]}) {
        if (k == by_line.size()) continue;
        const extent rest = all_but(by_line, k);
        const double range = rest.hi > rest.lo ? rest.hi - rest.lo : 0;
        if (!(range > 0 && tolerance > swallowed_share * range && range < rest_range)) continue;
        const extent& own = by_line[k];
        far = {line_at[k], own.hi - rest.hi > rest.lo - own.lo ? own.hi : own.lo, tolerance};
        rest_range = range;
    }
    return far;
}
