// The panel drawers on a recording (a metafile read back, device units) and
// on a memory canvas where colours matter: lobes, repeated synthetics,
// polarity, highlights, pre-stack gaps, the right edge, shifts, chunks and
// horizons.
#include "display/panels/panel_colour.h"
#include "display/panels/trace_panels.h"
#include "display/panels/wiggle_lobes.h"
#include "display/seismic/horizon_files.h"
#include "platform/testing/ui_driver.h"
#include "store/base/errors.h"
#include "tests/display/panels/panel_test_support.h"
#include "tests/display/support/plot_recorder.h"
#include "tests/display/timedepth/td_test_support.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <set>

namespace plat {
// These helpers sit in plat because EXPECT_EQ looks up the comparison and the printer through the
// argument's own namespace. The comparisons of whole std::vector<point> polygons below need them
// there too.
inline bool operator==(const point& a, const point& b) {
    return a.x == b.x && a.y == b.y;
}
// Without this a failed comparison would print the raw bytes of a point. With it the message shows
// pairs such as (104,0).
inline void PrintTo(const point& p, std::ostream* os) {
    *os << "(" << p.x << "," << p.y << ")";
}
} // namespace plat

namespace {

using fwtest::record_plot;
using paneltest::settings;
using paneltest::trace_curve;
using paneltest::window;
using plat::point;

// A packed colour keeps red in its low byte, so 0x0000FF is red, while rgb(0, 0, 255) packs to
// 0xFF0000.
constexpr plat::colorref blue = plat::rgb(0, 0, 255), red = 0x0000FF;

// The UI has to be up before a test asks for a drawing context, and clearing the error stack keeps
// a fault raised in one test from showing up in the next.
class Panels : public ::testing::Test {
  protected:
    void SetUp() override {
        plat::testing::start_ui();
        err_clear();
    }
};

// The first x of every recorded line: its baseline when the trace starts at 0.
std::vector<int> first_xs(const fwtest::recording& r) {
    // front() needs a line with at least one point, so an empty recorded line would be undefined
    // behaviour here.
    std::vector<int> xs;
    for (const auto& l : r.lines) xs.push_back(l.front().x);
    return xs;
}

// The crossing is y0 + (y1 - y0) * |a0| / (|a0| + |a1|). From -1 at row 0 to 3 at row 8 that is 8
// * 1/4 = 2, and from 3 at row 8 to -1 at row 16 it is 8 + 8 * 3/4 = 14. An amplitude that starts
// at zero crosses at its own row, and two zeros, where the divisor would be zero too, also give
// the first row.
TEST(WiggleLobes, ZeroCrossingLiesWhereTheLineMeetsTheBaseline) {
    struct row {
        double a0;
        int y0;
        double a1;
        int y1;
        int want;
    } rows[] = {{-1, 0, 3, 8, 2}, {3, 8, -1, 16, 14}, {-2, 10, 2, 20, 15}, {0, 4, 5, 9, 4}, {0, 4, 0, 9, 4}};
    for (const row& r : rows) EXPECT_EQ(zero_crossing_y(r.a0, r.y0, r.a1, r.y1), r.want) << r.a0 << " " << r.a1;
}

TEST_F(Panels, LobesFillOnlyWhatLiesRightOfTheBaseline) {
    const clip_box box{-1000, 1000, -1000, 1000};
    // The x of each point is an offset from the baseline at 100, so an input of 4 comes out as
    // 104. The y values are device rows and pass through unchanged.
    auto lobes = [&](std::vector<point> p) {
        return record_plot([&](plat::hdc dc) { fill_positive_lobes(int(p.size()), p.data(), 100, dc, &box); }).polygons;
    };
    EXPECT_TRUE(lobes({{-3, 0}, {-5, 10}, {-1, 20}, {-4, 30}}).empty()) << "an all-negative trace fills nothing";

    // Starting positive: the lobe starts on the baseline at the first row
    // and closes at the zero crossing.
    auto first = lobes({{4, 0}, {6, 10}, {-2, 20}, {-3, 30}});
    // The size check has to be an ASSERT, since first[0] is read next. The last corner is the
    // crossing between 6 at row 10 and -2 at row 20: 10 + 10 * 6/8 = 17.5, cut to 17.
    ASSERT_EQ(first.size(), 1u);
    EXPECT_EQ(first[0], (std::vector<point>{{100, 0}, {104, 0}, {106, 10}, {100, 17}}));

    // Opened at a crossing and still open at the end: closed at the last row.
    auto open = lobes({{-2, 0}, {2, 10}, {6, 20}});
    ASSERT_EQ(open.size(), 1u);
    // The lobe opens halfway between -2 at row 0 and 2 at row 10, hence (100,5). No later crossing
    // closes it, so the last corner drops back to the baseline at row 20.
    EXPECT_EQ(open[0], (std::vector<point>{{100, 5}, {102, 10}, {106, 20}, {100, 20}}));

    // The samples at rows 10 and 30 are positive and the ones around them negative, so each lobe
    // has a crossing on both sides and must not be merged with its neighbour.
    EXPECT_EQ(lobes({{-2, 0}, {2, 10}, {-2, 20}, {2, 30}, {-2, 40}}).size(), 2u) << "one polygon a lobe";
}

// The number of copies is last minus first, 11 - 1 = 10, not the inclusive count of 11. The track
// is 200 wide so that ten columns, at 5 to 95, fit without the right edge cutting them off.
TEST_F(Panels, ASyntheticOfFirstOneAndLastElevenShowsTenIdenticalTraces) {
    well_log syn = paneltest::single_trace(5002, {0, 4, 8, -4, 0, 2});
    panel_settings s = settings(0.5f);  // amplitude factor 1
    s.first_trace = 1;
    s.last_trace = 11;
    // At 1000 units a second a 4 ms step is 4 rows, so the six samples lie at rows 0 to 20. The
    // sample exactly on the window's bottom is still drawn, which makes six points.
    curve_window w = window(0.02, 1000, 200);
    auto r = record_plot([&](plat::hdc dc) {
        draw_synthetic_panel(dc, w, &syn, s.last_trace - s.first_trace, s, nullptr);
    });
    ASSERT_EQ(r.lines.size(), 10u);
    for (size_t k = 0; k < r.lines.size(); ++k) {
        ASSERT_EQ(r.lines[k].size(), 6u);
        for (size_t i = 0; i < 6; ++i) {
            // Comparing with trace 0 checks the spacing and the shape together: each copy may
            // differ from the first by a shift of 10 columns and by nothing else.
            EXPECT_EQ(r.lines[k][i].x - r.lines[0][i].x, int(10 * k)) << "trace " << k << " point " << i;
            EXPECT_EQ(r.lines[k][i].y, r.lines[0][i].y);
        }
    }
    EXPECT_EQ(r.lines[0][0], (point{5, 0}));
    // Sample 2 has the value 8 and a factor of 1, so it swings from baseline 5 to x 13, at row 2 *
    // 4 = 8.
    EXPECT_EQ(r.lines[0][2], (point{13, 8}));
}

// Reversing the polarity mirrors the line about its baseline at x 5. The positive samples peak at
// 6 and the negative ones at 4, unequal on purpose, so the widest filled point tells which lobe
// was filled: 5 + 6 = 11 normally, 5 + 4 = 9 reversed.
TEST_F(Panels, PolarityMinusOneSwingsAndFillsTheOtherWay) {
    well_log c = trace_curve(5005, {{0, 6, 6, 0, -4, -4, 0}});
    curve_window w = window(0.024);
    auto draw = [&](int polarity) {
        // The second argument switches on the variable-area fill. Without it no polygons would be
        // recorded and the checks on them would have nothing to read.
        panel_settings s = settings(0.5f, 1);
        s.polarity = polarity;
        return record_plot([&](plat::hdc dc) { draw_trace_panel(dc, w, &c, nullptr, 1, s, nullptr, nullptr); });
    };
    const auto normal = draw(1), reversed = draw(-1);
    ASSERT_EQ(normal.lines.size(), 1u);
    ASSERT_EQ(reversed.lines.size(), 1u);
    for (size_t i = 0; i < normal.lines[0].size(); ++i)
        EXPECT_EQ(normal.lines[0][i].x - 5, 5 - reversed.lines[0][i].x) << "point " << i;
    ASSERT_EQ(normal.polygons.size(), 2u);   // the positive lobe, and the closing zero run
    ASSERT_FALSE(reversed.polygons.empty());
    // The distance from baseline 5 is compared rather than x itself, so a lobe that swung to the
    // wrong side would still be found and would fail the check on its x.
    auto widest = [](const std::vector<point>& p) {
        return std::max_element(p.begin(), p.end(), [](point a, point b) { return std::abs(a.x - 5) < std::abs(b.x - 5); })->x;
    };
    EXPECT_EQ(widest(normal.polygons[0]), 11);
    EXPECT_EQ(widest(reversed.polygons[0]), 9) << "the reversed trace fills what was the negative lobe";
}

// The range counts traces from 1 and includes both ends, so 3 to 5 covers want[2] to want[4]. The
// marked trace 4 keeps the normal pen. All samples are zero, so each line runs straight down its
// baseline and one pixel at row 40 is enough to read its colour.
TEST_F(Panels, HighlightedRangeIsRedExceptItsMarkedTrace) {
    well_log c = trace_curve(5005, std::vector<std::vector<float>>(7, std::vector<float>(20, 0.0f)));
    panel_highlight hl;
    hl.on = 1;
    // The highlight is tied to this curve by its address. This drawer is tested through slot 1 of
    // the highlight's arrays, while the simple panel's test fills slot 0.
    hl.seismic[1] = &c;
    hl.first[1] = 3;
    hl.last[1] = 5;
    hl.marked[1] = 4;
    fwtest::canvas canvas(120, 120);
    draw_trace_panel(canvas.dc, window(0.08), &c, nullptr, 7, settings(), nullptr, &hl);
    const plat::colorref want[7] = {blue, blue, red, blue, red, blue, blue};
    for (int t = 0; t < 7; ++t) EXPECT_EQ(canvas.at(5 + 10 * t, 40), want[t]) << "trace " << t + 1;
}

// Unlike the full panel, the simple one gives the marked trace no exception: trace 3 is both
// marked and the end of the range, and it is still red.
TEST_F(Panels, TheSimplePanelHighlightsItsWholeRange) {
    well_log c = trace_curve(5005, std::vector<std::vector<float>>(5, std::vector<float>(20, 0.0f)));
    panel_highlight hl;
    hl.on = 1;
    hl.seismic[0] = &c;
    hl.first[0] = 2;
    hl.last[0] = 3;
    hl.marked[0] = 3;
    fwtest::canvas canvas(120, 120);
    draw_trace_panel_simple(canvas.dc, window(0.08), &c, settings(), &hl);
    const plat::colorref want[5] = {blue, red, red, blue, blue};
    for (int t = 0; t < 5; ++t) EXPECT_EQ(canvas.at(5 + 10 * t, 40), want[t]) << "trace " << t + 1;
}

// The settings carry a blue pen, yet no column is expected in it: the set's colours replace it.
// Five traces on three colours force the cycle to wrap in both directions.
TEST_F(Panels, ExplodedSyntheticsCycleTheSetsColours) {
    const plat::colorref c0 = plat::rgb(200, 0, 0), c1 = plat::rgb(0, 160, 0), c2 = plat::rgb(0, 0, 200);
    well_log c = trace_curve(5025, std::vector<std::vector<float>>(5, std::vector<float>(20, 0.0f)));
    c.desc.flags2 |= 0x1000;
    colour_set set;
    set.colours = {c0, c1, c2};
    set.traces_per_inch = 10;
    set.amplitude_scale = 1;
    struct row {
        int direction;
        std::vector<plat::colorref> columns;
    } rows[] = {{1, {c0, c1, c2, c0, c1}},
                // Drawn from the last trace, its pen (5 mod 3) - 1 and down.
                {0, {c1, c0, c2, c1, c0}}};
    // With direction 1 the pen is the column number mod 3. With direction 0 the pens read 1, 0, 2,
    // 1, 0 from left to right, counting down and wrapping from 0 to the last colour.
    for (const row& r : rows) {
        set.cycle_direction = r.direction;
        fwtest::canvas canvas(120, 120);
        draw_trace_panel(canvas.dc, window(0.08), &c, nullptr, 5, settings(), &set, nullptr);
        for (int k = 0; k < 5; ++k)
            EXPECT_EQ(canvas.at(5 + 10 * k, 40), r.columns[size_t(k)]) << "direction " << r.direction << " column " << k;
    }
}

// Zero traces put the first point of each line on its baseline, so first_xs shows directly which
// columns were used.
TEST_F(Panels, TraceColumnsHonourGathersOrderAndTheRightEdge) {
    auto baselines = [](well_log& c, int count, int width) {
        return first_xs(record_plot([&](plat::hdc dc) {
            draw_trace_panel(dc, window(0.04, 1000, width), &c, nullptr, count, settings(), nullptr, nullptr);
        }));
    };
    std::vector<std::vector<float>> zeros(6, std::vector<float>(10, 0.0f));
    well_log gathers = trace_curve(5035, zeros);
    gathers.extra_list.emplace();
    gathers.extra_list->words[0] = 2;   // gap
    gathers.extra_list->words[5] = 2;   // two gathers
    gathers.extra_list->values = {3, 3};
    // The first gather takes columns 0 to 2, the gap leaves columns 3 and 4 empty, and the second
    // gather starts at column 5, which is x 55.
    EXPECT_EQ(baselines(gathers, 6, 200), (std::vector<int>{5, 15, 25, 55, 65, 75}));

    well_log wide = trace_curve(5005, std::vector<std::vector<float>>(20, std::vector<float>(10, 0.0f)));
    // Baselines run 5, 15, ... 95. The eleventh would be at 105, so ten of the twenty traces are
    // drawn.
    EXPECT_EQ(baselines(wide, 20, 100).size(), 10u) << "the last baseline is at most 100 - 5";

    // Reverse order: trace 0 in the last column.
    well_log ordered = trace_curve(5005, {{1, 1}, {2, 2}, {3, 3}});
    // This word turns the column order round. The traces hold 1, 2 and 3, so the swing of the
    // first point shows which trace landed in which column.
    ordered.trace_ints[2] = 1;
    auto r = record_plot([&](plat::hdc dc) {
        draw_trace_panel(dc, window(0.004), &ordered, nullptr, 3, settings(0.5f), nullptr, nullptr);
    });
    EXPECT_EQ(first_xs(r), (std::vector<int>{5 + 3, 15 + 2, 25 + 1}));
}

// The first baseline is half a spacing in, 14 / 2 = 7, and the last one allowed is 100 - 7 = 93.
// After 91 the next would be 105, so seven of the thirty traces are drawn.
TEST_F(Panels, AGatherStopsWhereItsBaselinesNoLongerFit) {
    well_log g = trace_curve(5028, std::vector<std::vector<float>>(30, std::vector<float>(10, 0.0f)));
    panel_settings s = settings();
    s.traces_per_inch = 7;  // 14.29 units, rounded to 14: baselines 7, 21, ... up to 93
    auto r = record_plot([&](plat::hdc dc) { draw_trace_gather(dc, window(0.04), &g, s, nullptr); });
    EXPECT_EQ(first_xs(r), (std::vector<int>{7, 21, 35, 49, 63, 77, 91}));
}

// The shift is in microseconds: 40000 is 0.04 s, or 40 rows at 1000 rows a second. The window's
// bottom at row 100 still holds, so the shifted trace shows samples 0 to 15 (40 + 15 * 4 = 100),
// where the unshifted one shows 0 to 25.
TEST_F(Panels, StaticShiftsMoveEachTraceDown) {
    well_log c = trace_curve(5005, {std::vector<float>(50, 0.0f), std::vector<float>(50, 0.0f)});
    c.trace_values1 = std::vector<float>{0.0f, 40000.0f};   // 10 samples
    auto r = record_plot([&](plat::hdc dc) {
        draw_trace_panel(dc, window(0.1), &c, nullptr, 2, settings(), nullptr, nullptr);
    });
    ASSERT_EQ(r.lines.size(), 2u);
    EXPECT_EQ(r.lines[0].front().y, 0);
    EXPECT_EQ(r.lines[1].front().y, 40) << "the shifted trace starts 40 ms lower";
    EXPECT_EQ(r.lines[1].back().y, 100) << "and its window is shifted with it";
}

// The sample count, the trace length and the trace count passed in all claim more than the one
// array of 20 values holds. The window of 400 s spans the claimed 100000 samples, so it is the
// array's own size that has to stop the drawing.
TEST_F(Panels, ATraceCountBeyondTheArrayReadsOnlyTheArray) {
    well_log c = trace_curve(5005, {std::vector<float>(20, 1.0f)});
    c.sample_count = 100000;
    c.trace_lengths = std::vector<uint32_t>{100000};
    auto r = record_plot([&](plat::hdc dc) {
        draw_trace_panel(dc, window(400), &c, nullptr, 5, settings(), nullptr, nullptr);
    });
    ASSERT_EQ(r.lines.size(), 1u);
    EXPECT_EQ(r.lines[0].size(), 20u);
}

// At 250 rows a second each 4 ms sample has a row of its own, so no points are merged and they can
// be counted exactly.
TEST_F(Panels, LongTracesAreDrawnInChunksThatJoin) {
    std::vector<float> v(12000);
    for (size_t i = 0; i < v.size(); ++i) v[i] = float(i % 7) - 3;
    well_log c = trace_curve(5005, {v});
    auto r = record_plot([&](plat::hdc dc) {
        draw_trace_panel(dc, window(48, 250), &c, nullptr, 1, settings(0.5f), nullptr, nullptr);
    });
    ASSERT_EQ(r.lines.size(), 3u);
    for (size_t k = 1; k < r.lines.size(); ++k) {
        EXPECT_LE(r.lines[k - 1].size(), 4991u);
        // The values change from sample to sample, so a chunk that started one sample late would
        // differ in its row and leave a break in the line.
        EXPECT_EQ(r.lines[k].front(), r.lines[k - 1].back()) << "chunk " << k << " continues the line";
    }
    // Each of the two joins repeats one point, the end of one chunk being the start of the next,
    // so 12000 samples give 12002 points.
    EXPECT_EQ(r.points(), 12000u + 2);
}

TEST_F(Panels, AHorizonWithAMissingPickIsTwoLines) {
    well_log c = trace_curve(5005, std::vector<std::vector<float>>(6, std::vector<float>(50, 0.0f)));
    c.trace_int1 = 0;  // wiggles off: only the horizons are drawn
    horizon_set set;
    set.owner = 1;
    horizon h;
    h.values[3] = 255;
    h.values[6] = 2;
    h.last = 1;
    // A pick time in seconds becomes a row at 1000 a second, and its trace number a column at 5 +
    // 10 * trace: 0.08 s on trace 3 is (35,80). The -9999.9 on trace 2 is a missing pick, and the
    // line must break there rather than run to it.
    h.times = {0.02f, 0.024f, -9999.9f, 0.08f, 0.1f, 0.12f};
    h.traces = {0, 1, 2, 3, 4, 5};
    horizon hidden = h;
    hidden.last = 0;
    set.horizons = {h, hidden};
    // The curve holds only the address of the set, so the set has to outlive the draw calls below.
    c.horizons = &set;
    auto r = record_plot([&](plat::hdc dc) {
        draw_trace_panel(dc, window(0.2), &c, nullptr, 6, settings(), nullptr, nullptr);
    });
    ASSERT_EQ(r.lines.size(), 2u) << "the hidden horizon draws nothing";
    EXPECT_EQ(r.lines[0], (std::vector<point>{{5, 20}, {15, 24}}));
    EXPECT_EQ(r.lines[1], (std::vector<point>{{35, 80}, {45, 100}, {55, 120}}));

    // Reversed order puts the picks of trace 0 in the last column.
    c.trace_ints[2] = 1;
    auto reversed = record_plot([&](plat::hdc dc) {
        draw_trace_panel(dc, window(0.2), &c, nullptr, 6, settings(), nullptr, nullptr);
    });
    ASSERT_EQ(reversed.lines.size(), 2u);
    // The picks are still joined from trace 0 on, so the line now starts in the last column, 5 +
    // 10 * 5 = 55, and runs leftwards.
    EXPECT_EQ(reversed.lines[0].front(), (point{55, 20}));
}

// A 4 ms step is 0.25 of a row here, so 40 samples collapse to one point a row. The last sample,
// 39, lies at 9.75 and rounds to row 10, which gives eleven points.
TEST_F(Panels, TheWaveletKeepsOnePointARow) {
    std::vector<float> v(40);
    for (size_t i = 0; i < v.size(); ++i) v[i] = float(i);
    well_log wav = paneltest::single_trace(5004, v);
    // Four samples to a row: 0.16 s over 10 rows.
    auto r = record_plot([&](plat::hdc dc) { draw_wavelet(dc, window(0.16, 62.5), &wav, settings()); });
    ASSERT_EQ(r.lines.size(), 1u);
    EXPECT_EQ(r.lines[0].size(), 11u) << "one point per device row, rows 0 to 10";
    EXPECT_EQ(r.lines[0][1], (point{50 + 1, 1})) << "on the centre line, amplitude x 0.5";
}

// The drawers set a clip of their own while they draw. A caller that has set one must get the same
// rectangle back, and a caller without one must not be left with the drawer's.
TEST_F(Panels, TheDrawersPutBackTheClipRegionAndMarkTheCurveDrawn) {
    fwtest::canvas canvas(200, 200);
    const plat::rect before{3, 4, 150, 160};
    plat::set_clip_rect(canvas.dc, &before);
    well_log c = trace_curve(5005, {std::vector<float>(10, 1.0f)});
    draw_trace_panel(canvas.dc, window(0.04), &c, nullptr, 1, settings(), nullptr, nullptr);
    plat::rect after;
    ASSERT_TRUE(plat::get_clip_rect(canvas.dc, &after));
    EXPECT_EQ(std::vector<int>({after.left, after.top, after.right, after.bottom}), std::vector<int>({3, 4, 150, 160}));
    EXPECT_NE(c.trace_ints[3], 0) << "the drawn flag";
    plat::set_clip_rect(canvas.dc, nullptr);
    draw_trace_panel(canvas.dc, window(0.04), &c, nullptr, 1, settings(), nullptr, nullptr);
    EXPECT_FALSE(plat::get_clip_rect(canvas.dc, &after)) << "no clip before, none after";
}

TEST(PanelColour, EachCurveTypeHasItsRaster) {
    EXPECT_EQ(panel_raster_for(5035), panel_raster::prestack);
    EXPECT_EQ(panel_raster_for(5026), panel_raster::panel);
    EXPECT_EQ(panel_raster_for(5034), panel_raster::synthetic);
    EXPECT_EQ(panel_raster_for(5005), panel_raster::trace);
}

} // namespace

namespace {

// Depth-sampled traces from 1000 ft every 10 ft, one unit a foot.
well_log depth_traces(int type, int traces, int samples) {
    // trace_curve sets the curve up in time, so the depth fields have to be written after it. The
    // bottom is the depth of the last sample, 1000 + 10 * 29 = 1290 ft for 30 samples.
    well_log c = trace_curve(type, std::vector<std::vector<float>>(size_t(traces), std::vector<float>(size_t(samples), 0.0f)));
    c.index_kind = td::index_depth;
    c.desc.depth_units = 0;
    c.desc.top_depth = 1000;
    c.desc.step = 10;
    c.desc.bottom_depth = 1000 + 10.0f * float(samples - 1);
    return c;
}

// window() is used for its track height: feet / 1000 at 1000 units gives one row a foot. The depth
// range and the scale must then replace the time values it set.
curve_window depth_window(double feet) {
    curve_window w = window(feet / 1000, 1000);
    w.top = 1000;
    w.bottom = 1000 + feet;
    w.vscale = 1;
    return w;
}

TEST_F(Panels, DepthStaticsGoThroughTheTimeDepthFunction) {
    // 10000 ft/s one way: 10 ms two-way is 50 ft.
    int32_t mode = TD_MODE_NONE;
    auto td = tdtest::build(tdtest::constant_sonic(100.0f, 0.0f, 1.0f, 6001), &mode);
    well_log c = depth_traces(5005, 2, 30);
    // Statics stay in two-way microseconds on a depth curve too. Here 10000 is 10 ms, 5 ms one
    // way, and 0.005 * 10000 = 50 ft.
    c.trace_values1 = std::vector<float>{0.0f, 10000.0f};
    auto r = record_plot([&](plat::hdc dc) {
        draw_trace_panel(dc, depth_window(200), &c, td.get(), 2, settings(), nullptr, nullptr);
    });
    ASSERT_EQ(r.lines.size(), 2u);
    EXPECT_EQ(r.lines[0].front().y, 0);
    EXPECT_NEAR(r.lines[1].front().y, 50, 1) << "the shifted trace starts 50 ft lower";
}

// A pick of 0.2 s two-way is 0.1 s one way, or 1000 ft, which is the window's top and so row 0.
// The next, at 0.21 s, is 1050 ft and row 50. The wiggles are off so that the horizon is the one
// line recorded.
TEST_F(Panels, TimePicksOnADepthPanelGoThroughTheTimeDepthFunction) {
    int32_t mode = TD_MODE_NONE;
    auto td = tdtest::build(tdtest::constant_sonic(100.0f, 0.0f, 1.0f, 6001), &mode);
    well_log c = depth_traces(5005, 2, 30);
    c.trace_int1 = 0;
    horizon_set set;
    set.owner = 1;
    horizon h;
    h.last = 1;
    h.times = {0.2f, 0.21f};  // 1000 ft and 1050 ft
    h.traces = {0, 1};
    set.horizons = {h};
    c.horizons = &set;
    auto r = record_plot([&](plat::hdc dc) {
        draw_trace_panel(dc, depth_window(200), &c, td.get(), 2, settings(), nullptr, nullptr);
    });
    ASSERT_EQ(r.lines.size(), 1u);
    EXPECT_EQ(r.lines[0], (std::vector<point>{{5, 0}, {15, 50}}));
}

TEST_F(Panels, APhasePanelRepeatsEachTraceFromItsOwnStart) {
    well_log c = depth_traces(5026, 2, 10);
    c.trace_int7 = 3;  // columns per trace
    c.trace_values2 = std::vector<float>{1000.0f, 1020.0f};
    auto r = record_plot([&](plat::hdc dc) { draw_phase_panel(dc, depth_window(120), &c, 2, settings(), nullptr); });
    EXPECT_EQ(first_xs(r), (std::vector<int>{5, 15, 25, 35, 45, 55}));
    ASSERT_EQ(r.lines.size(), 6u);
    EXPECT_EQ(r.lines[0].front().y, 0);
    EXPECT_EQ(r.lines[3].front().y, 20) << "the second trace starts at its own depth";
}

} // namespace
