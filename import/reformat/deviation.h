// True vertical depth from a deviation survey. An inclination, azimuth and
// measured-depth survey is integrated by the minimum-curvature method (each
// interval a circular arc); an X, Y, Z survey gives measured depth as the
// path length between stations and true vertical depth as Z. The survey and
// the table are plain arrays here; the reformat copies the well's deviation
// record in and the TVD record out.
#pragma once
#include <cstdint>
#include <vector>

enum dev_mode : int32_t {
    DEV_INCL_AZIM_MD = 1, // inclination, azimuth (degrees), measured depth
    DEV_XYZ = 2,          // X, Y, Z
};

struct dev_station {
    float v[3]; // in the order of the survey's mode
};

struct dev_survey {
    int32_t unit = 0; // 0 feet, 1 metres
    int32_t mode = DEV_INCL_AZIM_MD;
    std::vector<dev_station> stations;
};

struct tvd_point {
    float md;
    float tvd;
};

struct tvd_table {
    int32_t unit = 0;
    std::vector<tvd_point> rows;
};

// Fills the table from the survey: one row per interval between stations,
// from the surface (a zero station is put first when the first station is
// not at depth 0). Returns 1, or -1 after a warning when two stations share a
// measured depth (the rows before that point stay).
int calc_tvd_points(tvd_table& tvd, const dev_survey& dev);

// A TVD table for a survey imported without one: unit u, then
// calc_tvd_points. Returns 1 done, 0 failed (the warning has been shown).
int dev_2_tvd(int32_t u, tvd_table& tvd, const dev_survey& dev);
