// Building time-depth functions: gap filling, clipping, integration,
// corrections, inversion and the two lookups.
#include "display/timedepth/time_depth.h"
#include "store/base/errors.h"

#include "tests/display/timedepth/td_test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

using namespace tdtest;
constexpr float N = td::null_value;

class TimeDepth : public ::testing::Test {
  protected:
    void SetUp() override { err_clear(); }
    void TearDown() override { err_clear(); }
};

TEST_F(TimeDepth, GapFillingCases) {
    struct {
        std::vector<float> in, want;
    } cases[] = {
        {{N, N, 5, 6}, {5, 5, 5, 6}},             // leading nulls take the first value
        {{1, N, N, 4, 5}, {1, 2, 3, 4, 5}},       // a run is bridged by equal increments
        {{1, 2, N, N}, {1, 2, 2, 2}},             // a trailing run keeps the last value
        {{1, 2, 3, N, N, 9}, {1, 2, 3, 3, 3, 3}}, // a lone last sample behind a gap goes
        {{N, 5}, {5, 5}},
        {{7}, {7}},
    };
    for (auto& c : cases) {
        std::vector<float> s = c.in;
        gaprmv(static_cast<int>(s.size()), s.data());
        EXPECT_EQ(err_code(), 0);
        EXPECT_EQ(s, c.want) << "input of " << c.in.size() << " samples";
    }
}

TEST_F(TimeDepth, ClippingSwapsBoundsAndKeepsNulls) {
    std::vector<float> s{5, 50, N, 5000};
    clip_curve_range(4, s.data(), 1000, 20);
    EXPECT_EQ(s, (std::vector<float>{20, 50, N, 1000}));
}

TEST_F(TimeDepth, IntegrationRoundsToWholeMicroseconds) {
    struct {
        int value_unit, depth_unit;
        std::vector<float> want;
    } cases[] = {
        {0, 0, {0, 50, 100, 150}},
        {1, 0, {0, 15, 30, 46}},    // per metre over a step in feet
        {0, 1, {0, 164, 328, 492}}, // per foot over a step in metres
    };
    const std::vector<float> sonic{100, 100, 100};
    for (auto& c : cases) {
        curve_samples out;
        EXPECT_EQ(tz_comp(sonic.data(), &out, 3, 0.5f, c.value_unit, c.depth_unit), 4);
        EXPECT_EQ(std::vector<float>(out.begin(), out.end()), c.want) << c.value_unit << "/" << c.depth_unit;
    }
    curve_samples present{1};
    EXPECT_EQ(tz_comp(sonic.data(), &present, 3, 0.5f, 0, 0), -1);
    EXPECT_EQ(err_code(), ERR_ARGUMENT);
}

// 100 microseconds a foot from 1000 ft: one-way time 100 x (z - 1000).
TEST_F(TimeDepth, ConstantVelocityGivesTheAnalyticTimes) {
    int32_t mode = TD_MODE_NONE;
    auto td = build(constant_sonic(100, 1000, 0.5f, 2000), &mode);
    ASSERT_EQ(err_code(), 0);
    const well_log& f = td->depth_to_time;
    ASSERT_EQ(f.sample_count, 2001);
    EXPECT_EQ(f.samples[0], 0);
    EXPECT_EQ(f.samples[2000], 100000);
    const well_log& z = td->time_to_depth;
    EXPECT_EQ(z.sample_count, 8 + 100);
    EXPECT_EQ(z.index_kind, 1);
    EXPECT_EQ(td::time_step(&z), 2000);
    EXPECT_EQ(td::time_end(&z), 107 * 2000);
    for (int i = 1; i < 100; ++i) EXPECT_NEAR(z.samples[i], 1000 + 10 * i, 1e-3) << "table sample " << i;
    EXPECT_FLOAT_EQ(z.samples[0], 1000); // time zero at the sonic's start
    for (float depth : {1000.0f, 1000.25f, 1123.5f, 1999.5f}) {
        const float t = td_get_time_from_depth(depth, &f);
        EXPECT_NEAR(t, (depth - 1000) * 2e-4, 1e-6) << depth;
        EXPECT_NEAR(td_get_depth_from_time(t, &f), depth, 1e-3) << depth;
    }
}

TEST_F(TimeDepth, LookupsOutsideTheTableMoveInWholeSteps) {
    well_log f = depth_log(5020, 10, 1, {0, 100, 300, 600});
    struct {
        float depth, one_way;
    } cases[] = {{10, 0}, {10.5f, 50}, {9.5f, -50}, {7.5f, -200}, {13, 600}, {15, 900}};
    for (auto& c : cases) EXPECT_FLOAT_EQ(td_get_time_from_depth(c.depth, &f) * 500000, c.one_way) << c.depth;
    // Beyond the last time the slope of the second-last segment continues.
    EXPECT_FLOAT_EQ(td_get_depth_from_time(700.0f / 500000, &f), 13.5f);
    well_log empty = depth_log(5020, 10, 1, {0});
    empty.samples.clear();
    empty.sample_count = 0;
    EXPECT_EQ(td_get_depth_from_time(1, &empty), -1.0f);
    ASSERT_EQ(err_code(), ERR_TD_NO_SAMPLES);
    EXPECT_STREQ(err_entry_at(0)->name, "td_get_time_from_depth");
}

TEST_F(TimeDepth, ShortFunctionsStayInsideTheirArrays) {
    for (int n : {1, 2}) {
        int32_t mode = TD_MODE_NONE;
        auto td = build(constant_sonic(100, 0, 1, n), &mode);
        ASSERT_EQ(err_code(), 0) << n;
        const well_log& f = td->depth_to_time;
        for (float depth : {-5.0f, 0.0f, 0.5f, 3.0f, 50.0f}) EXPECT_TRUE(std::isfinite(td_get_time_from_depth(depth, &f)));
        for (float t : {-1.0f, 0.0f, 0.0003f, 1.0f}) EXPECT_TRUE(std::isfinite(td_get_depth_from_time(t, &f)));
    }
    well_log one = depth_log(5020, 0, 1, {400});
    EXPECT_TRUE(std::isfinite(td_get_time_from_depth(9, &one)));
    EXPECT_EQ(td_get_depth_from_time(1, &one), 0);
}

TEST_F(TimeDepth, AllNullSonicReportsTheGap) {
    int32_t mode = TD_MODE_NONE;
    auto td = build(constant_sonic(N, 0, 1, 5), &mode);
    ASSERT_EQ(err_code(), ERR_ARGUMENT);
    ASSERT_EQ(err_depth(), 2);
    EXPECT_STREQ(err_entry_at(0)->name, "gaprmv");
    EXPECT_STREQ(err_entry_at(1)->message, "Error filling gap in TD_sonic T/D SONIC");
    EXPECT_EQ(td->time_to_depth.sample_count, 0);
}

TEST_F(TimeDepth, CheckShotsMoveTheFunctionByTheirShift) {
    cshot_set shots;
    // Every shot 2000 microseconds later than the sonic's time; the fourth
    // comes earlier than the third and is dropped.
    shots.samples = {{1100, 12000, 0, 0}, {1300, 32000, 0, 0}, {1400, 5000, 0, 0}, {1600, 62000, 0, 0}};
    const cshot_set before = shots;
    int32_t mode = TD_MODE_CHECKSHOT;
    auto td = build(constant_sonic(100, 1000, 0.5f, 2000), &mode, 0, 0, &shots);
    ASSERT_EQ(err_code(), 0);
    EXPECT_EQ(mode, TD_MODE_CHECKSHOT);
    const well_log& f = td->depth_to_time;
    EXPECT_TRUE(f.desc.flags2 & td::flag_cshot_corrected);
    for (int k : {0, 200, 600, 1500, 2000}) EXPECT_EQ(f.samples[k], 2000 + 50 * k) << k;
    ASSERT_EQ(shots.samples.size(), before.samples.size()); // the caller's set is untouched
    EXPECT_EQ(shots.samples[2].time, 5000);
    // Time zero lies at the time datum (depth 0): the table's shallow line
    // starts there and joins the function at one-way 3000 microseconds.
    const well_log& z = td->time_to_depth;
    EXPECT_FLOAT_EQ(z.samples[0], 0);
    EXPECT_NEAR(z.samples[3], 1010, 1e-3);
    EXPECT_NEAR(z.samples[10], 1080, 1e-3);
}

TEST_F(TimeDepth, CheckShotCutStartsAtTheFirstKeptSample) {
    cshot_set shots;
    shots.datum2 = 50; // times are zero at elevation 50, below the reference 100
    shots.samples = {{20, 9000, 0, 0}};
    int32_t mode = TD_MODE_CHECKSHOT;
    auto td = build(constant_sonic(100, 10, 0.5f, 400), &mode, 100, 0, &shots);
    ASSERT_EQ(err_code(), 0);
    const well_log& f = td->depth_to_time;
    // e = 100 - 10 - 50 = 40 ft, so 80 samples go and the start is 50 ft.
    EXPECT_FLOAT_EQ(f.desc.top_depth, 50);
    EXPECT_EQ(f.sample_count, 401 - 80);
    EXPECT_EQ(mode, TD_MODE_CHECKSHOT);
}

TEST_F(TimeDepth, EmptyOrOutsideCheckShotsApplyNothing) {
    int32_t plain_mode = TD_MODE_NONE;
    auto plain = build(constant_sonic(100, 1000, 0.5f, 200), &plain_mode);
    cshot_set empty;
    int32_t mode = TD_MODE_CHECKSHOT;
    auto none = build(constant_sonic(100, 1000, 0.5f, 200), &mode, 0, 0, &empty);
    EXPECT_EQ(mode, TD_MODE_NONE);
    EXPECT_FLOAT_EQ(none->time_to_depth.samples[0], 0); // the shallow line starts at depth 0
    cshot_set outside;
    outside.samples = {{5000, 1000000, 0, 0}};
    mode = TD_MODE_CHECKSHOT;
    auto out = build(constant_sonic(100, 1000, 0.5f, 200), &mode, 0, 0, &outside);
    EXPECT_EQ(mode, TD_MODE_NONE);
    EXPECT_EQ(out->time_to_depth.samples, plain->time_to_depth.samples);
    EXPECT_FALSE(out->depth_to_time.desc.flags2 & td::flag_cshot_corrected);
}

TEST_F(TimeDepth, CheckShotsAtOneModelTimeDoNotDivideByZero) {
    well_log f = depth_log(5020, 0, 1, {0, 100, 100, 100, 200, 300});
    cshot_set shots;
    shots.samples = {{1, 150, 0, 0}, {3, 250, 0, 0}};
    float z0 = -1;
    EXPECT_EQ(do_chkst(&f, 0, 0, &shots, &z0), 1);
    EXPECT_EQ(f.samples, (curve_samples{50, 150, 250, 250, 350, 450}));
}

TEST_F(TimeDepth, AlignmentReportsOnlyWhatItApplied) {
    int32_t mode = TD_MODE_ALIGN;
    align_data none;
    auto td = build(constant_sonic(100, 1000, 0.5f, 200), &mode, 0, 0, nullptr, &none);
    ASSERT_EQ(err_code(), 0);
    EXPECT_EQ(mode, TD_MODE_NONE);
    EXPECT_FALSE(td->depth_to_time.desc.flags2 & td::flag_aligned);

    align_data one;
    one.rows = {{1050, 5700}}; // model time 5000 there: shift 700
    mode = TD_MODE_ALIGN;
    td = build(constant_sonic(100, 1000, 0.5f, 200), &mode, 0, 0, nullptr, &one);
    ASSERT_EQ(err_code(), 0);
    EXPECT_EQ(mode, TD_MODE_ALIGN);
    EXPECT_TRUE(td->depth_to_time.desc.flags2 & td::flag_aligned);
    for (int k : {0, 100, 200}) EXPECT_EQ(td->depth_to_time.samples[k], 700 + 50 * k);
}

TEST_F(TimeDepth, InversionOfANegativeStartStaysInsideTheTable) {
    std::vector<float> T;
    for (int k = 0; k < 10; ++k) T.push_back(-5000.0f + 1000.0f * k);
    const int m = 8;
    std::vector<float> buf(m + 2, 12345.0f);
    z_to_t(10, T.data(), m, buf.data() + 1, 2000, 1, 0, 0);
    EXPECT_EQ(buf.front(), 12345.0f);
    EXPECT_EQ(buf.back(), 12345.0f);
    for (int i = 1; i <= m; ++i) EXPECT_TRUE(std::isfinite(buf[i])) << i;
}

// T at one-way 0, 100, 200, 300 microseconds for depths 100, 110, 120, 130
// (10 ft a step), inverted at a one-way table step of 100: past the last
// sample the last interval velocity carries on, 10 ft a table step.
TEST_F(TimeDepth, TheTableContinuesAtTheLastIntervalVelocityBelowTheLog) {
    const std::vector<float> T{0, 100, 200, 300};
    std::vector<float> Z(8);
    z_to_t(4, T.data(), 8, Z.data(), 200, 10, 100, 100);
    EXPECT_EQ(Z, (std::vector<float>{100, 110, 120, 130, 140, 150, 160, 170}));
}

// A function shifted to start at one-way 50 (not a multiple of the table's
// one-way step 100): sample k still stands for one-way k x 100, so sample 1
// lies halfway between the function's first two depths.
TEST_F(TimeDepth, TheTableIsSampledAtItsOwnTimesWhateverTheFirstTime) {
    const std::vector<float> T{50, 150, 250, 350};
    std::vector<float> Z(8);
    z_to_t(4, T.data(), 8, Z.data(), 200, 10, 100, 0);
    EXPECT_EQ(Z, (std::vector<float>{0, 105, 115, 125, 135, 145, 155, 165}));
}

// Two shots 2500 and 3500 microseconds later than the sonic (model times
// 10000 and 30000): the shift ramps by model time between them and the
// second's holds below. The first time, 2500, is no multiple of the table's
// one-way step 1000; every table sample still lies at its own time.
TEST_F(TimeDepth, TwoCheckShotsRampTheirShiftsAndTheTableFollowsTheShiftedTimes) {
    cshot_set shots;
    shots.samples = {{1100, 12500, 0, 0}, {1300, 33500, 0, 0}};
    int32_t mode = TD_MODE_CHECKSHOT;
    auto td = build(constant_sonic(100, 1000, 0.5f, 2000), &mode, 0, 0, &shots);
    ASSERT_EQ(err_code(), 0);
    ASSERT_EQ(mode, TD_MODE_CHECKSHOT);
    const well_log& f = td->depth_to_time;
    const struct {
        int k;
        float time;
    } at[] = {{0, 2500}, {200, 12500}, {400, 23000}, {500, 28250}, {600, 33500}, {1000, 53500}, {2000, 103500}};
    for (const auto& a : at) EXPECT_NEAR(f.samples[a.k], a.time, 1.0f) << "sample " << a.k;
    const well_log& z = td->time_to_depth;
    EXPECT_FLOAT_EQ(z.samples[0], 0);
    EXPECT_NEAR(z.samples[3], 1005, 1e-3) << "one-way 3000: 500 microseconds below the first time";
    // Sample k lies at one-way k x 1000 wherever the function is.
    for (int k = 3; k < 100; ++k)
        EXPECT_NEAR(td_get_time_from_depth(z.samples[k], &f) * 500000, 1000.0f * k, 0.5f) << "table sample " << k;
}

// One shot 100 microseconds earlier than the model at index 2 pulls the top
// below zero; the taper brings it back to 0 and leaves index 2 as shifted.
TEST_F(TimeDepth, ANegativeTopIsTaperedToZero) {
    well_log f = depth_log(5020, 0, 1, {0, 100, 200, 300, 400, 500});
    cshot_set shots;
    shots.samples = {{2, 100, 0, 0}};
    float z0 = -1;
    EXPECT_EQ(do_chkst(&f, 0, 0, &shots, &z0), 1);
    EXPECT_EQ(f.samples, (curve_samples{0, 50, 100, 200, 300, 400}));
    EXPECT_EQ(z0, 0);
}

// Shifts 30, 80 and -40 at indices 0, 4 and 8: ramps by index between the
// points, the last shift below them.
TEST_F(TimeDepth, AnAlignmentRampsItsShiftsByIndexBetweenPoints) {
    std::vector<float> T;
    for (int k = 0; k <= 10; ++k) T.push_back(100.0f * k);
    well_log f = depth_log(5020, 0, 1, T);
    align_data table;
    table.rows = {{0, 30}, {4, 480}, {8, 760}};
    float z0 = -1;
    EXPECT_EQ(do_align(&f, 0, 0, &table, &z0), 1);
    EXPECT_EQ(f.samples, (curve_samples{30, 130, 246, 363, 480, 550, 620, 690, 760, 860, 960}));
    EXPECT_EQ(z0, 0);
}

TEST_F(TimeDepth, MissingArgumentsAreRefused) {
    well_log sonic = constant_sonic(100, 0, 1, 10);
    auto td = td_init_td_info();
    int32_t mode = TD_MODE_CHECKSHOT;
    td_create(td.get(), &sonic, &mode, 0, 0, nullptr, nullptr);
    EXPECT_EQ(err_code(), ERR_ARGUMENT);
    err_clear();
    EXPECT_EQ(td_init_TD_sonic(nullptr), nullptr);
    EXPECT_EQ(err_code(), ERR_ARGUMENT);
    err_clear();
    auto copy = td_init_TD_sonic(&sonic);
    EXPECT_EQ(copy->type, TD_SONIC_TYPE);
    EXPECT_STREQ(copy->desc.name, "T/D SONIC");
    EXPECT_EQ(copy->samples, sonic.samples);
}

} // namespace
