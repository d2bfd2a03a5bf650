// Index, depth, time and x conversions of the log display, by table.
#include "display/lists/curve_coords.h"
#include "display/timedepth/td_display_fields.h"
#include "tests/display/timedepth/td_test_support.h"

#include <gtest/gtest.h>
#include <string>

namespace {

well_log depth_curve() {
    // Ten samples from 1000 ft every 0.5 ft.
    return tdtest::depth_log(5500, 1000.0f, 0.5f, std::vector<float>(10, 1.0f));
}

TEST(CurveCoords, DepthToIndexRoundsHalfUpAndClamps) {
    well_log c = depth_curve();
    struct {
        double depth;
        int index;
    } cases[] = {
        {900.0, 0},    // above the first sample
        {1000.0, 0},   {1000.2, 0},  // 0.4 step past sample 0
        {1000.25, 1},  // 0.5 step past rounds to the next
        {1002.0, 4},   {1004.5, 9},
        {1100.0, 9},   // below the last sample
    };
    for (auto& t : cases) EXPECT_EQ(curve_z_to_index(&c, t.depth, 10), t.index) << t.depth;
    EXPECT_FLOAT_EQ(curve_index_to_z(&c, 4), 1002.0f);
}

TEST(CurveCoords, TimeCurvesTakeSecondsAgainstMicroseconds) {
    // Start 100 ms, step 4 ms (two-way microseconds).
    well_log c = tdtest::time_log(5500, 100000.0f, 4000.0f, std::vector<float>(50, 0.0f));
    EXPECT_EQ(curve_z_to_index(&c, 0.100, 50), 0);
    EXPECT_EQ(curve_z_to_index(&c, 0.1079, 50), 2);
    EXPECT_EQ(curve_z_to_index(&c, 0.1081, 50), 2);
    EXPECT_EQ(curve_z_to_index(&c, 0.110, 50), 3);   // 2.5 steps
    EXPECT_EQ(curve_z_to_index(&c, 9.0, 50), 49);
    EXPECT_FLOAT_EQ(curve_index_to_z(&c, 3), 112000.0f);
    // The time branch ignores where depths start.
    EXPECT_EQ(curve_z_to_index_abs(&c, 0.110, 50), 3);
}

TEST(CurveCoords, AbsoluteAndPerTraceStarts) {
    well_log c = depth_curve();
    EXPECT_EQ(curve_z_to_index_abs(&c, 2.0, 10), 4);  // from depth 0
    c.trace_values2 = std::vector<float>{2000.0f, 3000.0f};
    EXPECT_FLOAT_EQ(curve_trace_index_to_z(&c, 2, 1), 3001.0f);
    EXPECT_EQ(curve_trace_z_to_index(&c, 2001.0, 10, 0), 2);
    // A trace beyond the array falls back on the curve's own start.
    EXPECT_EQ(curve_trace_z_to_index(&c, 1001.0, 10, 5), 2);
}

TEST(CurveCoords, ZeroStepOrNoCurveAnswersTheFirstSample) {
    well_log c = depth_curve();
    c.desc.step = 0;
    EXPECT_EQ(curve_z_to_index(&c, 1003.0, 10), 0);
    EXPECT_EQ(curve_z_to_index(nullptr, 1003.0, 10), 0);
    EXPECT_EQ(curve_z_to_index(&c, 1003.0, 0), 0) << "an empty curve";
}

TEST(CurveCoords, ValueToXLinearAndLogarithmic) {
    well_log c = depth_curve();
    c.desc.flags2 = td::flag2_linear;
    // 0..150 API over 200 units from x 10.
    const double lin = 200.0 / 150.0;
    EXPECT_EQ(curve_value_to_x(&c, 0, 10, 0, lin), 10);
    EXPECT_EQ(curve_value_to_x(&c, 75, 10, 0, lin), 110);
    EXPECT_EQ(curve_value_to_x(&c, 300, 10, 0, lin), 410) << "past the edge: the wrap drawer's business";

    c.desc.flags2 = 0; // logarithmic: 0.2..2000, 50 units a decade
    struct {
        double value;
        int x;
    } log_cases[] = {{0.2, 10}, {2, 60}, {20, 110}, {2000, 210}, {0.0, 10}, {-5.0, 10}, {0.02, -39}};  // -39.5 truncated toward zero
    for (auto& t : log_cases) EXPECT_EQ(curve_value_to_x(&c, t.value, 10, 0.2, 50), t.x) << t.value;
    // No positive left value: no scale, the left edge.
    EXPECT_EQ(curve_value_to_x(&c, 20, 10, 0.0, 50), 10);
    EXPECT_EQ(curve_value_to_x(&c, 20, 10, -1.0, 50), 10);
}

TEST(CurveCoords, FormatValue) {
    char b[32];
    struct {
        int decimals;
        double value;
        const char* text;
    } cases[] = {{1, 2.25, "2.2"}, {3, 0.2, "0.200"}, {9, 1.0, "1.000000000"},
                 {0, 150.0, "150"}, {10, 0.25, "0.25"}, {-1, 2000.0, "2000"}};
    for (auto& t : cases) {
        int n = curve_format_value(b, sizeof b, t.decimals, t.value);
        EXPECT_STREQ(b, t.text) << t.decimals;
        EXPECT_EQ(n, int(std::string(t.text).size()));
    }
    char small[4];
    EXPECT_EQ(curve_format_value(small, sizeof small, 3, 12345.0), 3);
    EXPECT_STREQ(small, "123");
}

TEST(CurveCoords, WaveletShortNames) {
    char b[16];
    int32_t record[4] = {};
    curve_node node{};
    node.wavelet = record;
    const char* names[] = {"Ricker", "Ormsby", "Klauder", "Butterw.", "Time Var.", "File Wav.", "", ""};
    const int32_t kinds[] = {0, 1, 2, 3, 4, 5, 6, -1};
    for (int i = 0; i < 8; ++i) {
        record[0] = kinds[i];
        EXPECT_EQ(wavelet_short_name(b, sizeof b, &node), b);
        EXPECT_STREQ(b, names[i]) << kinds[i];
    }
    node.wavelet = nullptr;
    std::snprintf(b, sizeof b, "old");
    EXPECT_EQ(wavelet_short_name(b, sizeof b, &node), nullptr);
    EXPECT_STREQ(b, "");
    EXPECT_EQ(wavelet_short_name(b, sizeof b, nullptr), b);
    EXPECT_STREQ(b, "");
}

} // namespace
