// Fills between curves: where two boundaries cross, how the walk down the
// rows opens, cuts and closes bodies, the wrap past the track's edges, and
// which side of a base line a kind shades on either direction of scale.
// Bodies are read back as the polygons of a metafile recording (device
// units); the sides of a fill as pixels of a memory canvas.
#include "display/curvefills/crvfill_draw.h"

#include "display/timedepth/td_display_fields.h"
#include "platform/testing/ui_driver.h"
#include "store/base/errors.h"
#include "tests/display/support/plot_recorder.h"
#include "tests/display/timedepth/td_test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <vector>

namespace {

using plat::point;
constexpr plat::colorref red = plat::rgb(220, 0, 0), white = plat::rgb(255, 255, 255);
constexpr int32_t solid_id = 7;

struct solid_set {
    solid_set() {
        fill_pattern p;
        p.id = solid_id;
        p.type = fill_solid;
        p.red = 220;
        set.patterns.push_back(p);
        set.list_order.push_back(solid_id);
    }
    fill_set set;
};

// Rows from (y, a, b) triples.
crvfill_rows rows_of(const std::vector<std::array<int, 3>>& samples) {
    crvfill_rows r;
    r.y = {0};
    r.a = {0};
    r.b = {0};
    for (const auto& s : samples) {
        r.y.push_back(s[0]);
        r.a.push_back(s[1]);
        r.b.push_back(s[2]);
    }
    return r;
}

bool holds(const std::vector<point>& polygon, point p) {
    return std::any_of(polygon.begin(), polygon.end(), [&](point q) { return q.x == p.x && q.y == p.y; });
}

int min_y(const std::vector<point>& p) {
    return std::min_element(p.begin(), p.end(), [](point a, point b) { return a.y < b.y; })->y;
}
int max_y(const std::vector<point>& p) {
    return std::max_element(p.begin(), p.end(), [](point a, point b) { return a.y < b.y; })->y;
}
int max_x(const std::vector<point>& p) {
    return std::max_element(p.begin(), p.end(), [](point a, point b) { return a.x < b.x; })->x;
}

// The polygons the walk fills for the rows in a track from 100 to 250.
std::vector<std::vector<point>> bodies(const crvfill_rows& rows, int left = 100, int right = 250) {
    solid_set s;
    crvfill_entry e;
    e.pattern = solid_id;
    const clip_box clip{left, right, 0, 2000};
    err_clear();
    auto rec = fwtest::record_plot([&](plat::hdc dc) { crvfill_buildbdy(dc, clip, e, rows, left, right, 1.0f, &s.set); });
    EXPECT_EQ(err_code(), 0);
    // Wrapped passes of a body that stays inside leave only slivers on the
    // edge; the bodies are the polygons with some width.
    std::vector<std::vector<point>> wide;
    for (auto& p : rec.polygons) {
        auto [lo, hi] = std::minmax_element(p.begin(), p.end(), [](point a, point b) { return a.x < b.x; });
        if (hi->x > lo->x) wide.push_back(p);
    }
    return wide;
}

TEST(CurveFillCross, MeetsWhereBothLinesAreEqualOrNowhere) {
    struct Case {
        const char* what;
        int b0, y0, b1, y1, a0, a1;
        point want;
    } cases[] = {
        {"lines crossing half way", 160, 20, 140, 30, 150, 150, {150, 25}},
        {"both lines sloping", 100, 0, 200, 10, 200, 100, {150, 5}},
        {"a crossing between pixels rounds to nearest", 0, 0, 10, 10, 3, 0, {2, 2}},
        {"one row", 100, 5, 200, 5, 200, 100, {-1, -1}},
        {"parallel lines", 100, 0, 110, 10, 120, 130, {-1, -1}},
    };
    for (const Case& c : cases) {
        point p = crvfill_cross(c.b0, c.y0, c.b1, c.y1, c.a0, c.y0, c.a1, c.y1);
        EXPECT_EQ(p.x, c.want.x) << c.what;
        EXPECT_EQ(p.y, c.want.y) << c.what;
    }
}

TEST(CurveFillWalk, TheFillChangesSideAtTheCrossingPoint) {
    plat::testing::start_ui();
    // B runs from 160 to 140 across a line A at 150: they cross at y 25.
    const crvfill_rows second_right = rows_of({{0, 150, 160}, {10, 150, 160}, {20, 150, 160},
                                               {30, 150, 140}, {40, 150, 140}, {50, 150, 140}});
    auto above = bodies(second_right);
    ASSERT_EQ(above.size(), 1u);
    EXPECT_TRUE(holds(above[0], {150, 25})) << "the body above ends on the crossing";
    EXPECT_EQ(max_y(above[0]), 25);

    // The other kind of the same pair: A and B exchanged.
    crvfill_rows first_right = second_right;
    std::swap(first_right.a, first_right.b);
    auto below = bodies(first_right);
    ASSERT_EQ(below.size(), 1u);
    EXPECT_TRUE(holds(below[0], {150, 25})) << "the body below starts on the same point";
    EXPECT_EQ(min_y(below[0]), 25);
    EXPECT_EQ(max_y(below[0]), 50);
}

TEST(CurveFillWalk, AMissingSampleEndsTheBodyAndARunOfThemDrawsNothing) {
    plat::testing::start_ui();
    auto cut = bodies(rows_of({{0, 120, 200}, {10, 120, 200}, {20, -9999, 200}, {30, 120, 200}, {40, 120, 200}}));
    ASSERT_EQ(cut.size(), 2u);
    EXPECT_EQ(max_y(cut[0]), 10);
    EXPECT_EQ(min_y(cut[1]), 30);
    for (const auto& p : cut) EXPECT_GE(std::min_element(p.begin(), p.end(), [](point a, point b) { return a.x < b.x; })->x, 100);

    // Nulls on both sides of a sample leave a body of one point: dropped.
    EXPECT_TRUE(bodies(rows_of({{0, -9999, 200}, {10, 120, -9999}, {20, 120, 200}, {30, 120, -9999}})).empty());
}

TEST(CurveFillWalk, LongBodiesAreCutAndTheNextStartsAtTheLastSampleOfTheCut) {
    plat::testing::start_ui();
    struct Case {
        std::vector<std::array<int, 3>> first_rows;
        int limit;
    } cases[] = {{{{0, 0, 0}, {1, 0, 0}}, 300}, {{{0, 0, 0}, {0, 0, 0}}, 500}, {{{0, 0, 0}, {7, 0, 0}}, 42},
                 {{{0, 0, 0}, {200, 0, 0}}, 2}, {{{0, 0, 0}}, 500}};
    for (const Case& c : cases) EXPECT_EQ(crvfill_body_limit(rows_of(c.first_rows)), c.limit);

    crvfill_rows rows = rows_of({});
    for (int y = 0; y < 700; ++y) {
        rows.y.push_back(y);
        rows.a.push_back(120);
        rows.b.push_back(180);
    }
    auto cut = bodies(rows);
    ASSERT_EQ(cut.size(), 3u);
    EXPECT_EQ(min_y(cut[0]), 0);
    EXPECT_EQ(max_y(cut[0]), 301) << "samples 1 to 302 (rows 0 to 301)";
    EXPECT_EQ(min_y(cut[1]), 301) << "the next body starts at the cut's last sample";
    EXPECT_EQ(min_y(cut[2]), max_y(cut[1]));
    EXPECT_EQ(max_y(cut[2]), 699);
}

TEST(CurveFillWalk, APartPastTheRightEdgeIsShadedAgainOneTrackWidthLeft) {
    plat::testing::start_ui();
    // A track from 100 to 250; the boundary B reaches 300, 50 past its edge.
    auto all = bodies(rows_of({{0, 100, 300}, {10, 100, 300}, {20, 100, 300}}));
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(max_x(all[0]), 250) << "the body in the track, clipped at its edge";
    EXPECT_EQ(max_x(all[1]), 150) << "the 50 units beyond, wrapped to the left edge";
}

class CurveFillSides : public ::testing::Test {
  protected:
    void SetUp() override {
        plat::testing::start_ui();
        err_clear();
        // Values 50 over the top half, 100 over the bottom half, every metre
        // from 1000 to 1100, 2 device units a metre; track 10 to 160.
        std::vector<float> v(101, 50.0f);
        std::fill(v.begin() + 50, v.end(), 100.0f);
        gr = tdtest::depth_log(5500, 1000.0f, 1.0f, v, 1);
        gr.desc.flags2 = td::flag2_linear;
        ctx.clip = {0, 200, 0, 220};
        ctx.track = {10, 0, 160, 200};
        ctx.display_unit = ctx.view_unit = 1;
        ctx.ref_depth = ctx.view_top = 1000;
        ctx.view_bottom = 1100;
        ctx.vscale = 2;
        ctx.curve = &gr;
        ctx.fill.pattern = solid_id;
        ctx.fill.whole_curve = true;
        ctx.set = &patterns.set;
        ctx.y_offset = -5;
    }
    void TearDown() override { err_clear(); }

    solid_set patterns;
    well_log gr;
    crvfill_ctx ctx;
};

TEST_F(CurveFillSides, KindsOfABaseLineSpeakOfValuesWhicheverWayTheScaleRuns) {
    struct Case {
        const char* what;
        int kind;
        double left, right;
        int shaded_x, shaded_y; // inside the shading
        int clear_x, clear_y;   // where it must not reach
    } cases[] = {
        // base 75 at x 85; value 50 at 60 (top half), 100 at 110 (bottom half)
        {"below the base, scale to the right", CRVFILL_BELOW_BASE, 0, 150, 70, 50, 95, 150},
        {"above the base, scale to the right", CRVFILL_ABOVE_BASE, 0, 150, 95, 150, 70, 50},
        // reversed: 50 at 110, 100 at 60, the base still at 85
        {"below the base, scale to the left", CRVFILL_BELOW_BASE, 150, 0, 95, 50, 70, 150},
        {"above the base, scale to the left", CRVFILL_ABOVE_BASE, 150, 0, 70, 150, 95, 50},
    };
    for (const Case& c : cases) {
        fwtest::canvas page(220, 220);
        ctx.dc = page.dc;
        ctx.fill.kind = c.kind;
        ctx.fill.base = 75;
        ctx.left_value = c.left;
        ctx.right_value = c.right;
        crvfill_draw(ctx);
        EXPECT_EQ(err_code(), 0) << c.what;
        EXPECT_EQ(page.at(c.shaded_x, c.shaded_y), red) << c.what;
        EXPECT_EQ(page.at(c.clear_x, c.clear_y), white) << c.what;
        EXPECT_EQ(page.at(c.shaded_x, 215), white) << c.what << ": nothing below the track";
    }
}

TEST_F(CurveFillSides, AFillCoversItsOwnDepthOrTimeIntervalOnly) {
    // Values of 50 shaded to a base at 75 (x 60 to 85); rows lie at
    // 2 device units a metre, or 2000 a second, from 5 down.
    well_log timed = tdtest::time_log(5500, 1000000.0f, 1000.0f, std::vector<float>(101, 50.0f));
    timed.desc.flags2 = td::flag2_linear;
    struct Case {
        const char* what;
        bool time;
        int unit;
        float top, bottom; // depth in the unit, or seconds
        int first_row, last_row;
    } cases[] = {
        {"feet on a metre display", false, 0, 3300, 3400, 17, 77},
        {"metres", false, 1, 1010, 1030, 25, 65},
        {"seconds on a time display", true, 0, 1.0125f, 1.0375f, 30, 80},
    };
    for (const Case& c : cases) {
        fwtest::canvas page(220, 220);
        ctx.dc = page.dc;
        ctx.fill.kind = CRVFILL_BELOW_BASE;
        ctx.fill.base = 75;
        ctx.fill.whole_curve = false;
        ctx.left_value = 0;
        ctx.right_value = 150;
        ctx.fill.depth_unit = c.unit;
        ctx.fill.top_depth = c.top;
        ctx.fill.bottom_depth = c.bottom;
        ctx.fill.top_time = c.top;
        ctx.fill.bottom_time = c.bottom;
        if (c.time) {
            ctx.curve = &timed;
            ctx.ref_depth = ctx.view_top = 1.0;
            ctx.view_bottom = 1.1;
            ctx.vscale = 2000;
        }
        crvfill_draw(ctx);
        EXPECT_EQ(err_code(), 0) << c.what;
        const std::vector<int> rows = page.column(70, red, 0, 219);
        ASSERT_FALSE(rows.empty()) << c.what;
        EXPECT_NEAR(rows.front(), c.first_row, 1) << c.what;
        EXPECT_NEAR(rows.back(), c.last_row, 1) << c.what;
    }
}

TEST_F(CurveFillSides, ScalesWithoutTwoEndsDrawNothingAndAMissingSecondCurveIsReported) {
    struct Case {
        const char* what;
        int kind;
        bool log;
        double left, right, left2, right2;
        bool second;
        int code;
    } cases[] = {
        {"equal ends", CRVFILL_BELOW_BASE, false, 40, 40, 0, 0, false, 0},
        {"a logarithmic scale from 0", CRVFILL_BELOW_BASE, true, 0, 200, 0, 0, false, 0},
        {"a logarithmic scale from below 0", CRVFILL_ABOVE_BASE, true, -2, 200, 0, 0, false, 0},
        {"a second curve without a scale", CRVFILL_SECOND_RIGHT, false, 0, 150, 0, 0, true, 0},
        {"a second scale with equal ends", CRVFILL_SECOND_RIGHT, false, 0, 150, 9, 9, true, 0},
        {"no second curve", CRVFILL_FIRST_RIGHT, false, 0, 150, 0, 150, false, ERR_ARGUMENT},
    };
    for (const Case& c : cases) {
        err_clear();
        fwtest::canvas page(220, 220);
        ctx.dc = page.dc;
        ctx.fill.kind = c.kind;
        gr.desc.flags2 = c.log ? 0 : td::flag2_linear;
        ctx.left_value = c.left;
        ctx.right_value = c.right;
        ctx.left_value2 = c.left2;
        ctx.right_value2 = c.right2;
        ctx.fill.second_depth = c.second ? &gr : nullptr;
        crvfill_draw(ctx);
        EXPECT_EQ(err_code(), c.code) << c.what;
        int shaded = 0;
        for (int y = 0; y < 220; y += 3)
            for (int x = 0; x < 220; x += 3) shaded += page.at(x, y) == red;
        EXPECT_EQ(shaded, 0) << c.what;
    }
    err_clear();
}

TEST_F(CurveFillSides, TwoCurvesAreReadInStepWhenTheSecondIsSampledMoreFinely) {
    // The second curve at a quarter metre reads 120 throughout: the fill
    // between 50/100 and 120 must reach the bottom of the first curve, not
    // end a quarter of the way down.
    well_log fine = tdtest::depth_log(5501, 1000.0f, 0.25f, std::vector<float>(401, 120.0f), 1);
    fine.desc.flags2 = td::flag2_linear;
    fwtest::canvas page(220, 220);
    ctx.dc = page.dc;
    ctx.fill.kind = CRVFILL_SECOND_RIGHT;
    ctx.fill.second_depth = &fine;
    ctx.left_value = ctx.left_value2 = 0;
    ctx.right_value = ctx.right_value2 = 150;
    crvfill_draw(ctx);
    EXPECT_EQ(err_code(), 0);
    EXPECT_EQ(page.at(100, 20), red) << "between 60 and 130 near the top";
    EXPECT_EQ(page.at(125, 190), red) << "between 110 and 130 near the bottom";
    EXPECT_EQ(page.at(100, 190), white) << "left of the first curve near the bottom";
}

} // namespace
