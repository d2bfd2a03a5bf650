// Depth/time conversion of logs, traces and reflection coefficients over a
// constant-velocity function: 100 microseconds a foot from 1000 ft, so two-way
// time in microseconds is 200 x (depth - 1000).
#include "display/timedepth/td_convert.h"
#include "display/timedepth/td_register.h"
#include "store/base/errors.h"
#include "store/xsection/xsec_display.h"

#include "tests/display/timedepth/td_test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numeric>

namespace {

using namespace tdtest;
// Samples equal to this carry no value, so the tests either skip them or assert that a sample is
// something else.
constexpr float N = td::null_value;

// Each test gets its own freshly built pair of tables. The conversions to time take Z() and the
// conversions to depth take D(); handing one where the other belongs would read depths as times.
class TdConvert : public ::testing::Test {
  protected:
    // The error code outlives a call, so it is cleared before the build for the assertion to speak
    // of this build alone. A failed assertion here keeps the test body from running on a half-made
    // table.
    void SetUp() override {
        err_clear();
        int32_t mode = TD_MODE_NONE;
        td = build(constant_sonic(100, 1000, 0.5f, 2000), &mode);
        ASSERT_EQ(err_code(), 0);
    }
    // Drops the code that a test provokes on purpose, such as ERR_ARGUMENT in the last one, so
    // that it doesn't reach the next test.
    void TearDown() override { err_clear(); }
    const well_log* Z() const { return &td->time_to_depth; }
    const well_log* D() const { return &td->depth_to_time; }
    // Sets just the range and step wanted; the conversion itself fills in sample_count and
    // samples.
    static well_log depth_target(float top, float bottom, float step) {
        well_log t;
        t.desc.top_depth = top;
        t.desc.bottom_depth = bottom;
        t.desc.step = step;
        return t;
    }
    // Owns the tables that Z() and D() point into, so those pointers are good until the fixture
    // goes.
    std::unique_ptr<td_info> td;
};

// Sample k holds the depth it lies at, so after a conversion a value tells which depth it was
// taken from.
well_log ramp_log(float start, float step, int n) {
    std::vector<float> v(static_cast<size_t>(n));
    for (int k = 0; k < n; ++k) v[k] = start + step * static_cast<float>(k);
    return depth_log(5500, start, step, v);
}

// The log runs from 1100 to 1599.5 ft and the target from 1120 to 1550 ft, well inside it, so the
// ends of the log play no part in the comparison.
TEST_F(TdConvert, DepthToTimeToDepthRoundTripsWithinOneSample) {
    well_log log = ramp_log(1100, 0.5f, 1000); // each sample holds its own depth
    auto tlog = td_make_time_log(&log, -1, 0, Z(), 2000);
    ASSERT_TRUE(tlog) << err_code();
    // An index_kind of 1 marks a curve sampled in time, 0 one sampled in depth.
    EXPECT_EQ(tlog->index_kind, 1);
    EXPECT_EQ(td::time_step(tlog.get()), 2000);
    well_log back = depth_target(1120, 1550, 0.5f);
    td_tlog_2_dlog(tlog.get(), &back, D());
    ASSERT_EQ(err_code(), 0);
    // (1550 - 1120) / 0.5 + 1 = 861, both ends included.
    ASSERT_EQ(back.sample_count, 861);
    for (int k = 0; k < back.sample_count; ++k) {
        const float z = 1120 + 0.5f * static_cast<float>(k);
        EXPECT_NEAR(back.samples[k], z, 10) << "depth " << z; // one time sample is 10 ft here
    }
}

TEST_F(TdConvert, AveragesKeepAConstantAndLithologyKeepsCodes) {
    well_log flat = depth_log(5500, 1100, 0.5f, std::vector<float>(400, 7));
    auto t = td_make_time_log(&flat, -1, 0, Z(), 2000);
    ASSERT_TRUE(t);
    int counted = 0;
    for (float v : t->samples) {
        if (v == N) continue;
        EXPECT_FLOAT_EQ(v, 7);
        ++counted;
    }
    // Without this count a log of nothing but nulls would pass the loop. The 200 ft of log make
    // about 20 time samples of 10 ft, which leaves a few for the ends.
    EXPECT_GT(counted, 15);

    std::vector<float> codes(400);
    // Each code lasts 7 samples, or 3.5 ft, so a 10 ft time sample spans several of them and
    // averaging would yield fractions that are no code at all.
    for (int k = 0; k < 400; ++k) codes[k] = static_cast<float>(1 + (k / 7) % 3);
    well_log lith = depth_log(5500, 1100, 0.5f, codes);
    lith.desc.flags1 = td::flag_lithology;
    auto tl = td_make_time_log(&lith, -1, 0, Z(), 2000);
    ASSERT_TRUE(tl);
    for (float v : tl->samples) EXPECT_TRUE(v == N || v == 1 || v == 2 || v == 3) << v;
}

// A spike of 100 in a zero log: each time sample (10 ft here) averages the
// log from the depth of the previous time sample to that of the next with
// a triangle of weights from 0.3 up to near 1. At a 10 ft step the window
// holds 3 samples (0.3, 0.995, 0.3), at 5 ft 5 (0.3, 0.6475, 0.995, 0.6475,
// 0.3); the spike sits at the window's centre, its end or between.
TEST_F(TdConvert, AveragesWeighTheirWindowAsATriangle) {
    // Time sample i lies at 1000 + 10 x i ft, so sample 20 is at 1200 ft. With the spike at 1205
    // ft and a 5 ft step, the window of sample 20 is 1190 to 1210 ft and holds the spike as its
    // fourth value, weight 0.6475 of 2.89; sample 19 ends at 1200 ft and misses it.
    const struct {
        float step;
        int spike;                          // index of the spike: 1200 or 1205 ft
        std::vector<std::pair<int, float>> out;   // time sample, its value
    } cases[] = {
        {10, 10, {{19, 0.3f / 1.595f}, {20, 0.995f / 1.595f}, {21, 0.3f / 1.595f}, {22, 0}}},
        {5, 20, {{19, 0.3f / 2.89f}, {20, 0.995f / 2.89f}, {21, 0.3f / 2.89f}, {22, 0}}},
        {5, 21, {{19, 0}, {20, 0.6475f / 2.89f}, {21, 0.6475f / 2.89f}, {22, 0}}},
    };
    for (const auto& c : cases) {
        // The extra sample closes the range: 41 samples at 10 ft and 81 at 5 ft both run from 1100
        // to 1500 ft.
        std::vector<float> v(size_t(400 / c.step) + 1, 0.0f);
        v[size_t(c.spike)] = 100;
        well_log spike = depth_log(5500, 1100, c.step, v);
        auto t = td_make_time_log(&spike, -1, 0, Z(), 2000);
        ASSERT_TRUE(t);
        for (const auto& [i, value] : c.out)
            EXPECT_NEAR(t->samples[size_t(i)], 100 * value, 1e-3) << "step " << c.step << ", time sample " << i;
    }
}

// Depth to time and back over a check-shot function whose first time is
// no multiple of the table's step: each depth comes back within a foot (a
// time sample is 10 ft).
TEST(TdRoundTrip, DepthTimeDepthOverAShiftedFunctionComesBackWithinAFoot) {
    // This test stands outside the fixture, so it has to clear the error code itself.
    err_clear();
    cshot_set shots;
    // Measured in table steps of 2000, 12500 is 6.25 and its double 12.5, so the first time falls
    // between steps either way. The two shots are 21000 apart over 200 ft, 105 a foot, close to
    // the sonic's 100.
    shots.samples = {{1100, 12500, 0, 0}, {1300, 33500, 0, 0}};
    int32_t mode = TD_MODE_CHECKSHOT;
    auto td = build(constant_sonic(100, 1000, 0.5f, 2000), &mode, 0, 0, &shots);
    ASSERT_EQ(err_code(), 0);
    well_log log = ramp_log(1100, 0.5f, 1000);   // each sample holds its own depth
    auto tlog = td_make_time_log(&log, -1, 0, &td->time_to_depth, 2000);
    ASSERT_TRUE(tlog);
    well_log back;
    back.desc.top_depth = 1120;
    back.desc.bottom_depth = 1550;
    back.desc.step = 0.5f;
    td_tlog_2_dlog(tlog.get(), &back, &td->depth_to_time);
    ASSERT_EQ(err_code(), 0);
    ASSERT_EQ(back.sample_count, 861);
    for (int k = 0; k < back.sample_count; ++k) {
        const float z = 1120 + 0.5f * static_cast<float>(k);
        // Much tighter than the fixture's round trip: a result displaced by a fraction of a time
        // sample, say a quarter or 2.5 ft, already fails.
        ASSERT_NEAR(back.samples[size_t(k)], z, 1.0f) << "depth " << z;
    }
}

TEST_F(TdConvert, ALogAboveTheTableStartsAtANegativeTime) {
    well_log log = ramp_log(900, 0.5f, 800);
    auto t = td_make_time_log(&log, -1, 0, Z(), 2000);
    ASSERT_TRUE(t);
    // The table's top step is 10 ft: 100 ft above it are 10 steps of 2 ms.
    EXPECT_EQ(td::time_start(t.get()), -20000);
    // Sample 1 lies at -18000 microseconds, or 910 ft, above the table yet inside the log, so it
    // must have a value. Sample 5 is at -10000, which is 950 ft.
    EXPECT_NE(t->samples[1], N);
    EXPECT_NEAR(t->samples[5], 950, 10);
}

// The log starts at 1100 ft but its time log starts at the table's top, 1000 ft, so the first
// samples have no log data of their own.
TEST_F(TdConvert, SonicsTakeTheTableSlownessAboveTheirFirstDepth) {
    well_log sonic = depth_log(5501, 1100, 0.5f, std::vector<float>(400, 80));
    sonic.desc.flags2 = td::flag_start_from_a | td::flag_slowness;
    auto t = td_make_time_log(&sonic, -1, 0, Z(), 2000);
    ASSERT_TRUE(t);
    // These indices stand for 1000, 1030 and 1080 ft, all above the log; 100 is the table's
    // slowness, not the log's 80.
    for (int j : {0, 3, 8}) EXPECT_FLOAT_EQ(t->samples[j], 100) << j; // 1000 us over 10 ft
    // With the fill turned off and the other flags kept, the same sample at 1030 ft takes the
    // log's own 80 instead.
    sonic.desc.flags2 |= td::flag_no_slowness_fill;
    t = td_make_time_log(&sonic, -1, 0, Z(), 2000);
    EXPECT_FLOAT_EQ(t->samples[3], 80);
}

TEST_F(TdConvert, ReflectionCoefficientsAreCountedOnce) {
    // One coefficient every 100 microseconds; 1 ft windows cover 200.
    well_log rc = time_log(CRV_REFLECTION, 0, 100, std::vector<float>(3000, 1));
    well_log depth = depth_target(1100, 1200, 1);
    td_rc_tlog_2_dlog(&rc, &depth, D());
    ASSERT_EQ(err_code(), 0);
    ASSERT_EQ(depth.sample_count, 101);
    // The sum is tested rather than single samples, as it stays the same whichever neighbour
    // receives a coefficient lying on a shared boundary.
    const float total = std::accumulate(depth.samples.begin(), depth.samples.end(), 0.0f);
    // The windows are cut to 1100..1200 ft: 20000 microseconds, 200
    // coefficients; one counted at both ends of a boundary would give ~300.
    EXPECT_NEAR(total, 200, 1);
}

TEST_F(TdConvert, ShortSourcesAndTablesStayInsideTheirArrays) {
    well_log one = time_log(5500, 0, 2000, {5});
    well_log depth = depth_target(1000, 1010, 1);
    td_tlog_2_dlog(&one, &depth, D());
    EXPECT_EQ(err_code(), 0);
    // Sample 3 is at 1003 ft, or 600 microseconds, past the only source sample, and still gets its
    // value.
    EXPECT_EQ(depth.samples[3], 5);
    // A table of two entries has a single interval to go by, while the log reaches from 900 to
    // 1199.5 ft, beyond it on both sides. The kind and step are set by hand because the helper
    // makes a depth log.
    well_log tiny_table = depth_log(0, 0, 0, {1000, 1010});
    tiny_table.index_kind = 1;
    td::time_step(&tiny_table) = 2000;
    well_log log = ramp_log(900, 0.5f, 600);
    auto t = td_make_time_log(&log, -1, 0, &tiny_table, 2000);
    EXPECT_TRUE(t);
}

// Samples hold their own time plus 1000000 per trace, so a value shows both where it came from and
// which trace.
well_log seismic(int type, int traces, int samples, float start, float step) {
    well_log c = time_log(type, start, step, {0});
    c.samples.clear();
    c.sample_count = samples;
    c.trace_count = traces;
    for (int i = 0; i < traces; ++i) {
        std::vector<float> tr(static_cast<size_t>(samples));
        for (int k = 0; k < samples; ++k) tr[k] = start + step * static_cast<float>(k) + 1000000.0f * i;
        c.traces.push_back(tr);
    }
    // The samples were replaced after time_log set up the curve, so the end is worked out anew:
    // 20000 + 1000 x 99 = 119000.
    td::time_end(&c) = start + step * static_cast<float>(samples - 1);
    return c;
}

TEST_F(TdConvert, DepthTracesOfASeismicCurve) {
    well_log s = seismic(CRV_SEISMIC, 3, 100, 20000, 1000); // samples hold their own time
    s.trace_geometry.emplace(3, std::array<float, 7>{1, 2, 3, 4, 5, 6, 7});
    auto d = td_make_depth_trace(&s, D(), 0.5f);
    ASSERT_TRUE(d) << err_code();
    EXPECT_EQ(d->index_kind, 0);
    EXPECT_FLOAT_EQ(d->desc.top_depth, 1100);
    EXPECT_FLOAT_EQ(d->desc.bottom_depth, 1100 + 99 * 5);
    ASSERT_EQ(d->trace_count, 3);
    ASSERT_TRUE(d->trace_geometry);
    EXPECT_EQ((*d->trace_geometry)[2][6], 7);
    for (int k = 0; k < 50; ++k) {
        const float z = 1100 + 0.5f * static_cast<float>(k);
        // At 1100.5 ft the time is 20100, between the samples at 20000 and 21000, so a tolerance
        // of 1 holds only if the values are interpolated.
        EXPECT_NEAR(d->traces[1][k], 200 * (z - 1000) + 1000000, 1) << z;
    }
}

TEST_F(TdConvert, WindowTracesWithoutStaticShiftsAreTakenAsUnshifted) {
    well_log s = seismic(5026, 2, 100, 20000, 1000);
    s.trace_values2 = std::vector<float>{20000, 40000};
    s.trace_values3 = std::vector<float>{60000, 80000};
    auto d = td_make_depth_trace(&s, D(), 1);
    ASSERT_TRUE(d) << err_code();
    ASSERT_TRUE(d->trace_values2);
    EXPECT_NEAR((*d->trace_values2)[1], 1200, 1e-3);
    // Trace 0 runs from 20000 to 60000 microseconds, that is 1100 to 1300 ft, which makes 201
    // samples at 1 ft. Its first sample is the one at the window's top.
    EXPECT_EQ((*d->trace_lengths)[0], 201u);
    EXPECT_NEAR(d->traces[0][0], 20000, 1);
}

TEST_F(TdConvert, TimeTracesOnlyForSeismicTypes) {
    well_log s = depth_log(5016, 1100, 0.5f, {0});
    s.samples.clear();
    s.sample_count = 0;
    auto t = td_make_time_trace(&s, Z(), 2000);
    ASSERT_TRUE(t);
    // An unsuitable type still yields a curve, just one without traces, so callers can't take a
    // non-null result as proof of traces.
    EXPECT_TRUE(t->traces.empty());
    well_log seis = ramp_log(1100, 0.5f, 400);
    seis.type = CRV_SEISMIC;
    seis.trace_count = 2;
    // Copied before samples is cleared below; sample_count stays at 400 and now gives the length
    // of the traces.
    const std::vector<float> trace(seis.samples.begin(), seis.samples.end());
    seis.traces = {trace, trace};
    seis.samples.clear();
    t = td_make_time_trace(&seis, Z(), 2000);
    ASSERT_TRUE(t);
    ASSERT_EQ(t->traces.size(), 2u);
    EXPECT_NEAR(t->traces[1][20], 1200, 10); // 40 ms two-way lies at 1200 ft
}

// The limit is three times the mean size of the samples, so 2 gives 6. It stops at 32767, which 3
// x 20000 would pass, and is 4000 where the samples are too weak or the type has no range of its
// own.
TEST(TdAmpRange, Cases) {
    auto curve = [](int type, int traces, float visited, float other, int step) {
        well_log c;
        c.type = type;
        c.trace_count = traces;
        c.sample_count = 4;
        // Every step-th trace holds visited and the rest other. Reading all 100 traces of the
        // first case would give a mean of 800.4 and a limit near 2401 instead of 6.
        for (int i = 0; i < traces; ++i) c.traces.push_back(std::vector<float>(4, i % step == 0 ? visited : other));
        return c;
    };
    struct {
        const char* what;
        well_log c;
        int32_t high;
    } cases[] = {
        {"100 traces visit every fifth", curve(5005, 100, 2, 1000, 5), 6},
        {"10 traces visit all", curve(5035, 10, 2, 2, 1), 6},
        {"weak samples", curve(5005, 10, 0.00001f, 0.00001f, 1), 4000},
        {"capped", curve(5026, 4, 20000, 20000, 1), 32767},
        {"other type", curve(5016, 4, 2, 2, 1), 4000},
    };
    for (auto& c : cases) {
        int32_t high = 0, low = 0;
        EXPECT_EQ(trace_amp_range(&c.c, &high, &low), -c.high) << c.what;
        EXPECT_EQ(high, c.high) << c.what;
        EXPECT_EQ(low, -c.high) << c.what;
    }
    well_log synth = time_log(CRV_SYNTHETIC, 0, 1000, {-1, 1, 0.00001f, 3});
    int32_t high = 0, low = 0;
    trace_amp_range(&synth, &high, &low);
    // The sizes 1, 1 and 3 add up to 5 over three samples; the 0.00001 isn't counted, or the
    // result would be 3 x 5 / 4.
    EXPECT_EQ(high, 5); // 3 x 5 / 3
}

TEST_F(TdConvert, TheRecordLayerReachesTheConversionsOnceRegistered) {
    // Has to come before the routines are fetched, since r is a local copy of the pointers as they
    // stand at that moment.
    td_register();
    const xsec_well_routines r = xsec_well_display();
    ASSERT_NE(r.td_make_depth_trace, nullptr);
    ASSERT_NE(r.trace_amp_range, nullptr);
    well_log s = seismic(CRV_SEISMIC, 1, 50, 20000, 1000);
    auto d = r.td_make_depth_trace(&s, D(), 1);
    ASSERT_TRUE(d);
    int32_t high = 0, low = 0;
    EXPECT_EQ(r.trace_amp_range(d.get(), &high, &low), low);
    // A missing table is reported through both a null result and the error code.
    EXPECT_EQ(r.td_make_depth_trace(&s, nullptr, 1), nullptr);
    EXPECT_EQ(err_code(), ERR_ARGUMENT);
}

} // namespace
