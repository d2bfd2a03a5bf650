// Wells and SEG-Y files for the seismic tests: a well with a time-depth pair
// built from a constant sonic, and segyio's files (tests/display/segy's
// script) with segyio's own reading of their samples.
#pragma once
#include "display/timedepth/time_depth.h"
#include "store/base/errors.h"
#include "store/records/byte_order.h"
#include "store/xsection/xsec_wells.h"
#include "tests/display/timedepth/td_test_support.h"
#include "tests/support/scratch.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace seistest {

// segyio's files: 7 traces of 200 samples at 4 ms.
constexpr int file_traces = 7;
constexpr int file_samples = 200;
constexpr int file_interval = 4000;

// Makes segyio's files in the folder; false when segyio is missing.
inline bool make_segyio_files(const std::string& folder) {
    const std::string python = std::filesystem::exists("/usr/bin/python3") ? "/usr/bin/python3" : "python3";
    const std::string script = std::string(FENWOLD_TEST_DATA) + "/../display/segy/make_segy.py";
    const std::string command = "'" + python + "' '" + script + "' '" + folder + "'";
    return std::system(command.c_str()) == 0;
}

// A pre-stack index of one CDP group (key 300) listing the given traces
// (counted from 0), with the given scalar.
inline std::vector<uint8_t> one_group_index(const std::vector<int32_t>& traces, float scalar = 0.0f) {
    std::vector<uint8_t> b(1024, 0);
    auto add = [&](int32_t v) {
        b.resize(b.size() + 4);
        swap_copy_int(b.data() + b.size() - 4, &v);
    };
    const int32_t groups = 1;
    swap_copy_int(b.data() + 80, &groups);
    if (scalar != 0.0f) swap_copy_float(b.data() + 64, &scalar);
    add(0);
    const float key = 300.0f;
    b.resize(b.size() + 4);
    swap_copy_float(b.data() + b.size() - 4, &key);
    add(static_cast<int32_t>(traces.size()));
    for (const int32_t t : traces) add(t);
    return b;
}

// segyio's samples of a case, trace after trace.
inline std::vector<float> segyio_samples(const std::string& folder, const std::string& name) {
    const std::string raw = fwtest::read_bytes(folder + "/" + name + ".ref");
    std::vector<float> out(raw.size() / 4);
    std::memcpy(out.data(), raw.data(), out.size() * 4);
    return out;
}

// The time-depth pair of a sonic of 100 us/ft from 0 to 6000 ft (10000 ft/s
// one way), at a time step of the given two-way microseconds.
inline void add_td_pair(xs_well* well, int32_t time_step = 4000) {
    auto td = td_init_td_info();
    td->sample_interval = time_step;
    well_log sonic = tdtest::constant_sonic(100.0f, 0.0f, 1.0f, 6001);
    auto s = td_init_TD_sonic(&sonic);
    int32_t mode = TD_MODE_NONE;
    td_create(td.get(), s.get(), &mode, 0, 0, nullptr, nullptr);
    xs_curve d, t;
    d.log = td->depth_to_time;
    d.log.type = CRV_TD_DEPTH;
    t.log = td->time_to_depth;
    t.log.type = CRV_TD_TIME;
    well->curves.push_back(std::move(d));
    well->curves.push_back(std::move(t));
}

inline xs_well well_with_td(int32_t time_step = 4000) {
    xs_well w;
    w.info.kb = 100.0f;
    w.info.units = 0;
    w.info.top_depth = 500.0f;
    w.info.bottom_depth = 600.0f;
    add_td_pair(&w, time_step);
    return w;
}

inline segy_ref reference(const std::string& path, int key, int first, int last) {
    segy_ref r{};
    std::strncpy(r.path, path.c_str(), sizeof r.path - 1);
    std::strcpy(r.curve_name, "LINE 12");
    r.key = key;
    r.first_trace = first;
    r.last_trace = last;
    r.amplitude = 2500.0f;
    r.variable_area = 1;
    r.sample_type = -1;
    r.start_time = 0.0f;
    r.int18 = 77;
    return r;
}

// A suite whose tests share one set of segyio's files, made once for it.
template <class Suite>
class segyio_files_suite : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        folder = new fwtest::scratch_dir;
        made = make_segyio_files(folder->path().string());
    }
    static void TearDownTestSuite() {
        delete folder;
        folder = nullptr;
    }
    static inline fwtest::scratch_dir* folder = nullptr;
    static inline bool made = false;
};

// Ours is theirs times one gain (the readers' normalisation), sample for sample.
inline void expect_scaled(const std::vector<float>& ours, const float* theirs, int n, const std::string& what) {
    int k0 = 0;
    while (k0 < n && std::fabs(theirs[k0]) < 1.0f) ++k0;
    ASSERT_LT(k0, n);
    const double gain = ours[size_t(k0)] / theirs[k0];
    for (int k = 0; k < n; ++k)
        ASSERT_NEAR(ours[size_t(k)], theirs[k] * gain, 1e-3 * std::fabs(theirs[k] * gain) + 1e-3)
            << what << " sample " << k;
}

} // namespace seistest
