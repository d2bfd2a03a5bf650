// TVD tables computed from deviation surveys.
#include "import/reformat/deviation.h"

#include "store/base/errors.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <new>
#include <numbers>

namespace {

// The stations as integrated: angles in radians, kept as floats like the
// stations themselves; arithmetic is done in double.
struct work_station {
    float incl, azim, md;
};

bool duplicate_depth(double md) {
    char depth[32];
    std::snprintf(depth, sizeof depth, "%.2f", md);
    err_warn_clear("calc_tvd_points", ERR_SETTING,
                   "Bad Deviated Parameter File with duplicate depth at ", depth);
    return false;
}

// Minimum curvature, interval by interval; false on a duplicate depth.
bool integrate_arcs(std::vector<work_station>& work, bool zero_added,
                    std::vector<tvd_point>& rows) {
    // A zero station of our own has no direction: the hole is taken as
    // straight from the surface to the first surveyed station.
    if (zero_added && work.size() > 1) {
        work[0].incl = work[1].incl;
        work[0].azim = work[1].azim;
    }
    double tvd = 0;
    for (size_t k = 1; k < work.size(); ++k) {
        const double i1 = work[k - 1].incl, a1 = work[k - 1].azim, md1 = work[k - 1].md;
        const double i2 = work[k].incl, a2 = work[k].azim, md2 = work[k].md;
        // Only neighbours are compared, and exactly; rows of earlier intervals are kept.
        if (md2 == md1) return duplicate_depth(md2);
        // Cosine of the angle between the two directions. For equal directions rounding can carry
        // it just past 1, and acos would then give NaN, so it is clamped.
        const double cos_dl =
            std::clamp(std::sin(i1) * std::sin(i2) *
                               (std::cos(a1) * std::cos(a2) + std::sin(a1) * std::sin(a2)) +
                           std::cos(i1) * std::cos(i2),
                       -1.0, 1.0);
        double dl = std::acos(cos_dl);
        // A straight interval has no bend to divide by. For equal angles nz is then 0 and the sum
        // below becomes length times cos(i1): 100 at 60 degrees adds 50.
        if (dl == 0) dl = 1e-9;
        // Vertical part of the unit vector at right angles to the first direction, in the plane of
        // the arc.
        const double nz = (std::cos(i2) - cos_dl * std::cos(i1)) / std::sin(dl);
        // Radius times the vertical run of the arc. Turning from vertical to horizontal over 100:
        // dl is pi/2, the radius 63.66 and nz 0, so the depth grows by 63.66.
        tvd += ((md2 - md1) / dl) * (std::sin(dl) * std::cos(i1) + (1 - cos_dl) * nz);
        rows.push_back({float(md2), float(tvd)});
    }
    return true;
}

// For an X, Y, Z survey incl, azim and md hold X, Y and Z. Each row pairs the summed straight
// distances with Z as it came: from 0, 0, 0 to 3, 4, 12 gives 13 and 12.
void path_lengths(const std::vector<work_station>& work, std::vector<tvd_point>& rows) {
    double md = 0;
    for (size_t k = 1; k < work.size(); ++k) {
        const work_station& p = work[k - 1];
        const work_station& q = work[k];
        md +=
            std::sqrt(std::pow(double(q.incl) - p.incl, 2.0) +
                      std::pow(double(q.azim) - p.azim, 2.0) + std::pow(double(q.md) - p.md, 2.0));
        rows.push_back({float(md), q.md});
    }
}

} // namespace

int calc_tvd_points(tvd_table& tvd, const dev_survey& dev) {
    try {
        tvd.rows.clear();
        tvd.rows.reserve(dev.stations.size() + 10);
        tvd.unit = dev.unit;
        // An empty survey succeeds with an empty table, whatever its mode.
        if (dev.stations.empty()) return 1;
        if (dev.mode != DEV_INCL_AZIM_MD && dev.mode != DEV_XYZ) return -1;

        std::vector<work_station> work;
        work.reserve(dev.stations.size() + 1);
        // The third value is measured depth or Z, so one test serves both modes. A survey of one
        // station at 0 has no interval and yields no row.
        const bool zero_added = dev.stations[0].v[2] != 0;
        if (zero_added) work.push_back({0, 0, 0});
        constexpr double radians = std::numbers::pi / 180;
        for (const dev_station& s : dev.stations) {
            if (dev.mode == DEV_INCL_AZIM_MD)
                work.push_back({float(s.v[0] * radians), float(s.v[1] * radians), s.v[2]});
            else
                work.push_back({s.v[0], s.v[1], s.v[2]});
        }
        if (dev.mode == DEV_XYZ) {
            path_lengths(work, tvd.rows);
            return 1;
        }
        return integrate_arcs(work, zero_added, tvd.rows) ? 1 : -1;
    } catch (const std::bad_alloc&) {
        err_warn_clear("calc_tvd_points", ERR_MEMORY, nullptr, nullptr);
        return -1;
    }
}

int dev_2_tvd(int32_t u, tvd_table& tvd, const dev_survey& dev) {
    tvd.unit = u;
    tvd.rows.clear();
    if (calc_tvd_points(tvd, dev) == -1) return 0;
    try {
        tvd.rows.shrink_to_fit();
    } catch (const std::bad_alloc&) {
        err_warn_clear("dev_2_tvd()", ERR_MEMORY, nullptr, nullptr);
        return 0;
    }
    return 1;
}
