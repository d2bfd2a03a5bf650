// Single-value lookups on a depth-to-time table: depth to two-way time and
// two-way time to depth. Outside the table both continue in whole depth
// steps with the slope of the nearest segment; above a corrected function
// they run in a straight line to the time datum.
#include "display/timedepth/td_axes.h"
#include "display/timedepth/time_depth.h"
#include "store/base/build_variant.h"
#include "store/base/errors.h"

#include <cmath>

namespace {

constexpr double one_way_us_per_two_way_s = 500000.0;

bool corrected(const well_log* c) {
    return (c->desc.flags2 & (td::flag_cshot_corrected | td::flag_aligned)) != 0;
}

// Slope of the segment that ends the table (the second last one, as the
// older tables were extended), or of whatever segment a short table has.
float deep_slope(const float* T, int n) {
    if (n >= 3) return T[n - 2] - T[n - 3];
    if (n == 2) return T[1] - T[0];
    return 0;
}

float shallow_slope(const float* T, int n) { return n >= 2 ? T[1] - T[0] : 0; }

// One-way time per depth step of the straight line from the time datum to
// the first sample of a corrected function.
float datum_slope(const well_log* c, float zs, float dz) {
    return c->samples[0] / ((c->datum_elevation - c->reference_elevation + zs) / dz);
}

} // namespace

float td_get_time_from_depth(float depth, const well_log* curve) {
    const int n = curve ? td::sample_count(curve) : 0;
    if (n == 0) {
        err_set("td_get_time_from_depth", ERR_TD_NO_SAMPLES, nullptr, nullptr);
        return -1.0f;
    }
    const float* T = curve->samples.data();
    const float zs = curve->desc.top_depth;
    const float dz = curve->desc.step;
    const int d = td::trunc_int((depth - zs) / dz);
    float t;
    if (d < 0) {
        const float steps = static_cast<float>(std::abs(static_cast<double>(d)));
        if (corrected(curve) && zs > 0 && T[0] > 0)
            t = T[0] - datum_slope(curve, zs, dz) * steps;
        else
            t = T[0] - steps * shallow_slope(T, n);
    } else if (d >= n) {
        const int last = n >= 2 ? n - 2 : 0;
        t = T[last] + deep_slope(T, n) * static_cast<float>(static_cast<double>(d) - n + 2);
    } else if (d + 1 < n) {
        t = T[d] + ((depth - (zs + dz * static_cast<float>(d))) / dz) * (T[d + 1] - T[d]);
    } else {
        t = T[n - 1];
    }
    // The earlier build scales by the reciprocal, which differs in the last bits.
    if constexpr (earlier_build) return static_cast<float>(t * 0.000002);
    return static_cast<float>(t / one_way_us_per_two_way_s);
}

float td_get_depth_from_time(float time, const well_log* curve) {
    const int n = curve ? td::sample_count(curve) : 0;
    if (n == 0) {
        err_set("td_get_time_from_depth", ERR_TD_NO_SAMPLES, nullptr, nullptr);
        return -1.0f;
    }
    const float* T = curve->samples.data();
    const float zs = curve->desc.top_depth;
    const float dz = curve->desc.step;
    const float a = static_cast<float>(time * one_way_us_per_two_way_s);
    int i = 0;
    while (i < n && T[i] < a) ++i;
    if (i > 0 && i < n) return zs + dz * (static_cast<float>(i - 1) + (a - T[i - 1]) / (T[i] - T[i - 1]));
    if (i == n) {
        const float slope = deep_slope(T, n);
        if (slope <= 0) return zs + dz * static_cast<float>(n - 1);
        return zs + dz * (static_cast<float>(n - 1) + (a - T[n - 1]) / slope);
    }
    if (corrected(curve) && zs > 0 && T[0] > 0) {
        const float slope = datum_slope(curve, zs, dz);
        if (slope > 0 && std::isfinite(slope)) return zs - (T[0] - a) / slope * dz;
        return zs;
    }
    const float slope = shallow_slope(T, n);
    if (slope <= 0) return zs;
    return zs - (T[0] - a) / slope * dz;
}
