// Curves for the time-depth tests: sonics, logs and trace curves built in
// the test, with their axis words set the way the readers set them.
#pragma once
#include "display/timedepth/td_axes.h"
#include "display/timedepth/time_depth.h"

#include <cstring>
#include <memory>
#include <vector>

namespace tdtest {

inline well_log depth_log(int type, float start, float step, std::vector<float> samples, int unit = 0) {
    well_log c;
    c.type = type;
    c.instance = 1;
    c.index_kind = td::index_depth;
    std::strcpy(c.desc.name, "LOG");
    c.desc.depth_units = unit;
    c.desc.top_depth = start;
    c.desc.step = step;
    c.desc.bottom_depth = start + step * static_cast<float>(samples.size() - 1);
    c.sample_count = static_cast<int>(samples.size());
    c.samples.assign(samples.begin(), samples.end());
    return c;
}

// A sonic of constant slowness (microseconds per foot unless unit_system 1).
inline well_log constant_sonic(float slowness, float start, float step, int n, int unit_system = 0) {
    well_log c = depth_log(5500, start, step, std::vector<float>(static_cast<size_t>(n), slowness));
    c.desc.unit_system = unit_system;
    return c;
}

// A built function: td_create over a copy of the sonic.
inline std::unique_ptr<td_info> build(const well_log& sonic, int32_t* mode, float ref = 0, int ref_unit = 0,
                                      const cshot_set* cs = nullptr, const align_data* al = nullptr) {
    auto td = td_init_td_info();
    auto s = td_init_TD_sonic(&sonic);
    td_create(td.get(), s.get(), mode, ref, ref_unit, cs, al);
    return td;
}

inline well_log time_log(int type, float start, float step, std::vector<float> samples) {
    well_log c;
    c.type = type;
    c.index_kind = td::index_time;
    td::time_start(&c) = start;
    td::time_step(&c) = step;
    td::time_end(&c) = start + step * static_cast<float>(samples.size() - 1);
    c.sample_count = static_cast<int>(samples.size());
    c.samples.assign(samples.begin(), samples.end());
    return c;
}

} // namespace tdtest
