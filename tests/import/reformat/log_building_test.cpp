#include "import/reformat/log_building.h"

#include "store/base/errors.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr float N = -999.25f;          // the input null of these cases
constexpr float G = curve_null_sample; // a gap in the output

TEST(LogBuilding, EvenSampling) {
    struct {
        const char* name;
        std::vector<float> depths;
        int even;
        double mean;
    } cases[] = {
        {"even, increasing", {100, 100.5f, 101, 101.5f}, 1, -0.5},
        {"even, decreasing", {101.5f, 101, 100.5f, 100}, 1, 0.5},
        {"each step within 0.001 of the one before",
         {0, 0.5f, 1.0004f, 1.5012f, 2.0024f},
         1,
         -0.5006},
        {"third depth off", {100, 100.5f, 101.2f}, 0, -0.5},
        {"mean of the steps before the odd one", {100, 100.5f, 101, 102, 102.5f}, 0, -0.5},
        {"one depth", {100}, 1, 0},
        {"no depth", {}, 1, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        double mean = 99;
        EXPECT_EQ(check_even_sampling(long(c.depths.size()), c.depths.data(), mean), c.even);
        EXPECT_NEAR(mean, c.mean, 1e-5);
    }
}

TEST(LogBuilding, DepthsFromStartAndInterval) {
    EXPECT_EQ(generate_depths(4, 100, 0.5f), (curve_samples{100, 100.5f, 101, 101.5f}));
    EXPECT_EQ(generate_depths(3, 2000, -0.25f), (curve_samples{2000, 1999.75f, 1999.5f}));
    EXPECT_TRUE(generate_depths(0, 1, 1).empty());
}

struct resample_case {
    const char* name;
    std::vector<float> depths;
    std::vector<float> values;
    double step;
    bool fill;
    std::vector<float> samples;
    float start, end;
};

std::vector<float> squares(int n, int null_at) {
    std::vector<float> v;
    for (int i = 0; i < n; ++i)
        v.push_back(i == null_at ? N : float(i * i));
    return v;
}

std::vector<float> range(int n, float step = 1) {
    std::vector<float> v;
    for (int i = 0; i < n; ++i)
        v.push_back(float(i) * step);
    return v;
}

// Expected values worked by hand from the window rules.
TEST(LogBuilding, ResamplingOntoAnEvenGrid) {
    const std::vector<float> d10 = range(10);
    const std::vector<resample_case> cases = {
        {"same step: samples as read",
         {100, 100.5f, 101, 101.5f},
         {1, 2, 3, 4},
         0.5,
         false,
         {1, 2, 3, 4},
         100,
         101.5f},
        {"descending file: the same curve",
         {101.5f, 101, 100.5f, 100},
         {4, 3, 2, 1},
         0.5,
         false,
         {1, 2, 3, 4},
         100,
         101.5f},
        {"descending file with a null at the deep end",
         {102, 101.5f, 101, 100.5f, 100},
         {N, 4, 3, 2, 1},
         0.5,
         false,
         {1, 2, 3, 4},
         100,
         101.5f},
        {"nulls at both ends", range(7), {N, N, 2, 3, 4, N, N}, 1, false, {2, 3, 4}, 2, 4},
        {"coarser step: window means",
         range(13),
         range(13),
         3,
         false,
         {0.75f, 3, 6, 9, 11.25f},
         0,
         12},
        {"finer step: interpolation", {0, 2, 4}, {0, 20, 40}, 1, false, {0, 10, 20, 30, 40}, 0, 4},
        {"null run, gaps kept",
         range(11),
         {0, 10, 20, 30, N, N, N, 70, 80, 90, 100},
         1,
         false,
         {0, 10, 20, 30, G, G, G, 70, 80, 90, 100},
         0,
         10},
        {"null run, gaps filled",
         range(11),
         {0, 10, 20, 30, N, N, N, 70, 80, 90, 100},
         1,
         true,
         {0, 10, 20, 30, 40, 50, 60, 70, 80, 90, 100},
         0,
         10},
        {"finer step over a null, gaps kept",
         {0, 2, 4, 6},
         {0, N, 40, 60},
         1,
         false,
         {0, G, G, G, 40, 50, 60},
         0,
         6},
        {"finer step over a null, gaps filled",
         {0, 2, 4, 6},
         {0, N, 40, 60},
         1,
         true,
         {0, 10, 20, 30, 40, 50, 60},
         0,
         6},
        // v = d * d with the sample at 4 null; windows of 3 around 0, 3, 6, 9.
        {"centre sample beside a null, gaps kept",
         d10,
         squares(10, 4),
         3,
         false,
         {1.375f / 1.5f, 9, 110.875f / 3, 102.625f / 1.5f},
         0,
         9},
        {"mean over a null, gaps filled",
         d10,
         squares(10, 4),
         3,
         true,
         {1.375f / 1.5f, 30.625f / 3, 110.875f / 3, 102.625f / 1.5f},
         0,
         9},
        {"counts differ: the shorter is used",
         {0, 1, 2, 3, 4},
         {5, 6, 7},
         1,
         false,
         {5, 6, 7},
         0,
         2},
    };
    for (const resample_case& c : cases) {
        SCOPED_TRACE(c.name);
        resampled_curve r = resample_curve(c.depths.data(), long(c.depths.size()), c.values.data(),
                                           long(c.values.size()), c.step, N, c.fill);
        ASSERT_EQ(r.samples.size(), c.samples.size());
        for (size_t i = 0; i < c.samples.size(); ++i)
            EXPECT_NEAR(r.samples[i], c.samples[i], 1e-4) << "sample " << i;
        EXPECT_FLOAT_EQ(r.start_depth, c.start);
        EXPECT_FLOAT_EQ(r.end_depth, c.end);
    }
}

// Read values exactly, gaps as gaps, filled values near the line between
// their neighbours (depths in float are off their grid this deep).
struct wanted_sample {
    float value;
    bool filled;
};

void expect_samples(const resampled_curve& r, const std::vector<wanted_sample>& want) {
    ASSERT_EQ(r.samples.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i)
        EXPECT_NEAR(r.samples[i], want[i].value, want[i].filled ? 1e-3 : 0) << "sample " << i;
}

// A null anywhere in a column sampled at the step is a gap at its own
// depth and takes no other value with it, in either depth order, with the
// depths read in float or in double, with and without gap filling.
TEST(LogBuilding, ANullTakesOnlyItsOwnRow) {
    const std::vector<float> full{60, 61, 62, 63, 64, 65};
    const std::vector<std::vector<size_t>> places{{0}, {1}, {2}, {4}, {5}, {3, 4}, {1, 4}};
    for (const double step : {0.5, 0.1524, 0.001}) {
        for (const std::vector<size_t>& nulls : places) {
            for (const bool descending : {false, true}) {
                for (const bool fill : {false, true}) {
                    std::vector<double> exact;
                    std::vector<float> values = full;
                    for (size_t i = 0; i < full.size(); ++i)
                        exact.push_back(3000 + double(i) * step);
                    for (size_t at : nulls)
                        values[at] = N;
                    // What the curve holds: the values from the first non-null
                    // to the last, each null a gap or (filled) the line between
                    // its neighbours.
                    std::vector<wanted_sample> want;
                    const size_t first = nulls.front() == 0 ? 1 : 0;
                    const size_t last = nulls.back() == full.size() - 1 ? full.size() - 2 : full.size() - 1;
                    for (size_t i = first; i <= last; ++i)
                        want.push_back({values[i] != N ? values[i] : fill ? full[i] : G,
                                        values[i] == N && fill});
                    std::vector<float> depths(exact.begin(), exact.end());
                    if (descending) {
                        std::reverse(exact.begin(), exact.end());
                        std::reverse(depths.begin(), depths.end());
                        std::reverse(values.begin(), values.end());
                    }
                    SCOPED_TRACE("step " + std::to_string(step) + ", nulls at " +
                                 std::to_string(nulls.front()) + (nulls.size() > 1 ? "+" : "") +
                                 (descending ? ", descending" : "") + (fill ? ", filled" : ""));
                    curve_samples column(values.begin(), values.end());
                    expect_samples(resample_column(exact.data(), long(exact.size()), column, step,
                                                   N, fill),
                                   want);
                    if (step < 0.01) continue; // float holds no millimetre this deep
                    expect_samples(resample_curve(depths.data(), long(depths.size()), values.data(),
                                                  long(values.size()), step, N, fill),
                                   want);
                }
            }
        }
    }
}

TEST(LogBuilding, NothingToResample) {
    struct {
        const char* name;
        std::vector<float> depths, values;
        double step;
    } cases[] = {
        {"all null", {1, 2, 3}, {N, N, N}, 1},
        {"one value", {1, 2, 3}, {N, 5, N}, 1},
        {"zero step", {1, 2, 3}, {1, 2, 3}, 0},
        {"step not a number", {1, 2, 3}, {1, 2, 3}, std::nan("")},
        {"no depths", {}, {1, 2, 3}, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        resampled_curve r = resample_curve(c.depths.data(), long(c.depths.size()), c.values.data(),
                                           long(c.values.size()), c.step, N, true);
        EXPECT_TRUE(r.samples.empty());
    }
    EXPECT_EQ(err_code(), 0);
}

TEST(LogBuilding, LongCurveIsResampledInOnePass) {
    // 200,000 samples with a 50,000-sample null run: linear in the length.
    const int n = 200000;
    std::vector<float> depth(n), value(n);
    for (int i = 0; i < n; ++i) {
        depth[size_t(i)] = 1000 + float(i) * 0.125f;
        value[size_t(i)] = (i >= 100000 && i < 150000) ? N : float(i % 100);
    }
    resampled_curve r = resample_curve(depth.data(), n, value.data(), n, 0.125, N, true);
    ASSERT_EQ(r.samples.size(), size_t(n));
    EXPECT_EQ(r.samples[99999], 99.0f);
    EXPECT_NEAR(r.samples[125000], 99 - 99.0 * 25001 / 50001, 1e-3);
    EXPECT_FLOAT_EQ(r.end_depth, 1000 + float(n - 1) * 0.125f);
}

void expect_same_samples(const resampled_curve& fast, const resampled_curve& rule) {
    ASSERT_EQ(fast.samples.size(), rule.samples.size());
    for (size_t i = 0; i < fast.samples.size(); ++i)
        ASSERT_EQ(std::bit_cast<uint32_t>(fast.samples[i]), std::bit_cast<uint32_t>(rule.samples[i]))
            << "sample " << i;
    EXPECT_EQ(fast.first, rule.first);
    EXPECT_EQ(fast.start_depth, rule.start_depth);
    EXPECT_EQ(fast.end_depth, rule.end_depth);
}

TEST(LogBuilding, LoneSampleShortcutAgreesWithTheGeneralRule) {
    // Random curves whose depth steps are mostly the output step, some off
    // by about the depth tolerance, some repeated, halved, doubled or
    // random, with nulls (first and last samples included), in both depth
    // orders, with and without gap filling: the two paths agree bit for bit,
    // each curve read as a column that shares a memo of the depths with a
    // second one. A third of the curves are logs sampled at the step, nulls
    // only at their ends, a few steps nudged, now and then one odd step:
    // most take their values whole.
    std::mt19937 random(49);
    const double steps[] = {0.125, 0.5, 0.1, 1.0 / 3};
    const double nudges[] = {0, 0.0005, -0.0005, 0.001, -0.001, 0.0011, -0.0011, 0.002};
    long windows = 0, taken_whole = 0;
    for (int trial = 0; trial < 4000; ++trial) {
        const double step = steps[random() % 4];
        const size_t n = 2 + random() % 60;
        const double null_share = (random() % 3) * 0.25;
        const bool on_grid = random() % 3 == 0;
        const size_t lead = random() % 3, tail = random() % 3;
        // A third of those have one odd step: none, a half or part step, two steps.
        const double odd_steps[] = {0, step / 2, step * 0.6, step / 2 + 0.0005, step * 2};
        const size_t odd = on_grid && random() % 3 == 0 ? random() % n : n;
        std::uniform_real_distribution<double> unit(0, 1);
        std::vector<float> depth(n), value(n);
        double d = std::floor(unit(random) * 2000);
        for (size_t i = 0; i < n; ++i) {
            depth[i] = float(d);
            const bool null = on_grid ? i < lead || i + tail >= n : unit(random) < null_share;
            value[i] = null ? N : float(unit(random) * 200 - 100);
            const double pick = unit(random);
            if (i == odd)
                d += odd_steps[random() % 5];
            else if (on_grid)
                d += step + (pick < 0.05 ? nudges[random() % 8] : 0);
            else if (pick < 0.6)
                d += step;
            else if (pick < 0.8)
                d += step + nudges[random() % 8];
            else if (pick < 0.85)
                d += 0;
            else if (pick < 0.9)
                d += step / 2;
            else if (pick < 0.95)
                d += step * 2;
            else
                d += unit(random) * 3 * step;
        }
        if (random() % 4 == 0) {
            std::reverse(depth.begin(), depth.end());
            std::reverse(value.begin(), value.end());
        }
        const bool fill = random() % 2 == 0;
        SCOPED_TRACE("trial " + std::to_string(trial));
        // A second curve on the same depths, its first or last sample now
        // null, is read first and leaves its memo of the depths to it.
        std::vector<float> second = value;
        second[random() % 2 ? 0 : n - 1] = N;
        depth_grid_memo memo;
        resampled_curve fast;
        for (const std::vector<float>* v : {&second, &value}) {
            curve_samples column(v->begin(), v->end());
            fast = resample_column(depth.data(), long(n), column, step, N, fill, {}, &memo);
            resampled_curve rule =
                resample_curve_by_rule(depth.data(), long(n), v->data(), long(n), step, N, fill);
            expect_same_samples(fast, rule);
        }
        windows += long(fast.samples.size());
        std::vector<float> kept;
        std::copy_if(value.begin(), value.end(), std::back_inserter(kept),
                     [](float v) { return v != N; });
        if (depth.front() > depth.back()) std::reverse(kept.begin(), kept.end());
        taken_whole += on_grid && std::equal(kept.begin(), kept.end(), fast.samples.begin(),
                                             fast.samples.end());
    }
    EXPECT_GT(windows, 4000);
    EXPECT_GT(taken_whole, 300);
}

TEST(LogBuilding, AColumnThatIsItsCurveIsHandedOverNotCopied) {
    // Only a column whose samples are all of it, unchanged and in its own
    // order, is taken; any other keeps its values and gives the same
    // samples as resample_curve.
    struct {
        const char* name;
        std::vector<float> depths, values;
        bool taken;
    } cases[] = {
        {"sampled at the step", {10, 10.5f, 11, 11.5f}, {1, 2, 3, 4}, true},
        {"a null first", {10, 10.5f, 11, 11.5f}, {N, 2, 3, 4}, false},
        {"a null last", {10, 10.5f, 11, 11.5f}, {1, 2, 3, N}, false},
        {"depths decreasing", {11.5f, 11, 10.5f, 10}, {1, 2, 3, 4}, false},
        {"a step off the grid", {10, 10.5f, 11.2f, 11.5f}, {1, 2, 3, 4}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const long n = long(c.depths.size());
        resampled_curve copied =
            resample_curve(c.depths.data(), n, c.values.data(), n, 0.5, N, false);
        curve_samples column(c.values.begin(), c.values.end());
        const float* memory = column.data();
        resampled_curve r = resample_column(c.depths.data(), n, column, 0.5, N, false);
        EXPECT_EQ(r.samples.data() == memory, c.taken);
        EXPECT_EQ(column.empty(), c.taken);
        if (!c.taken) {
            EXPECT_TRUE(std::equal(column.begin(), column.end(), c.values.begin()));
        }
        expect_same_samples(r, copied);
    }
}

TEST(LogBuilding, GeneralRangeLeavesNullsOut) {
    std::vector<float> samples{3, G, 87, 50, G};
    double left = 0, right = 0;
    EXPECT_TRUE(general_curve_range(samples.data(), long(samples.size()), left, right));
    EXPECT_EQ(left, 3);
    EXPECT_EQ(right, 87);
    std::vector<float> nulls{G, G};
    EXPECT_FALSE(general_curve_range(nulls.data(), 2, left, right));
    EXPECT_EQ(left, 99999.99);
    EXPECT_EQ(right, -99999.99);
}

} // namespace
