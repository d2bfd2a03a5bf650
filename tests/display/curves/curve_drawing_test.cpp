// The curve drawers on a recording (a metafile read back) and on a memory
// canvas: polylines broken at nulls, one point per device row, wrap copies
// and folded segments, lithology runs, spikes, annotations and tops.
#include "display/curves/annotations.h"
#include "display/curves/curve_line.h"
#include "display/curves/lithology.h"
#include "display/curves/spikes.h"
#include "display/fills/fill_set.h"
#include "display/curves/tops.h"
#include "display/timedepth/td_display_fields.h"
#include "display/tracks/track_pens.h"
#include "platform/testing/ui_driver.h"
#include "store/base/errors.h"
#include "tests/display/support/plot_recorder.h"
#include "tests/display/timedepth/td_test_support.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <gtest/gtest.h>
#include <map>

namespace {

using fwtest::record_plot;
using plat::point;
}

namespace plat {
bool operator==(const point& a, const point& b) {
    return a.x == b.x && a.y == b.y;
}
void PrintTo(const point& p, std::ostream* os) {
    *os << "(" << p.x << "," << p.y << ")";
}
} // namespace plat

namespace {

constexpr plat::colorref red = plat::rgb(255, 0, 0), blue = plat::rgb(0, 0, 255);

class Curves : public ::testing::Test {
  protected:
    void SetUp() override {
        plat::testing::start_ui();
        err_clear();
    }
    void TearDown() override {
        set_lithology_filler(nullptr);
        err_clear();
    }
};

// A linear curve from 1000 ft every step with the given values.
well_log linear_curve(std::vector<float> values, float step = 1.0f) {
    well_log c = tdtest::depth_log(5500, 1000.0f, step, std::move(values));
    c.desc.flags2 = td::flag2_linear;
    return c;
}

// Track 100 units wide at x 0, window 1000 ft down at 1 unit a foot.
curve_window window(double feet, double vscale = 1, int width = 100) {
    curve_window w;
    const int rows = int(feet * vscale);
    w.clip = {0, 0, width, rows};
    w.track = {0, 0, width, rows};
    w.top = 1000;
    w.bottom = 1000 + feet;
    w.vscale = vscale;
    return w;
}

// Values 0..100 across the track.
const curve_scale full{0, 100, 1.0};
const curve_pens pens{{plat::ps_solid, blue, 1}, {plat::ps_solid, red, 1}, false};

TEST_F(Curves, ANullSampleBreaksTheLineOnBothDrawers) {
    std::vector<float> v(21, 50.0f);
    v[10] = null_sample;
    well_log c = linear_curve(v);
    for (bool raster : {true, false}) {
        auto r = record_plot([&](plat::hdc dc) {
            if (raster)
                draw_curve_line(dc, window(20), &c, full, pens);
            else
                draw_curve_line_device(dc, window(20), &c, full, pens);
        });
        ASSERT_EQ(r.lines.size(), 2u) << raster;
        EXPECT_LE(r.lines[0].back().y, 9) << "no line across the gap";
        EXPECT_GE(r.lines[1].front().y, 11);
    }
}

TEST_F(Curves, RasterLinesKeepOnePointPerRowTheFarthestFromTheCentre) {
    // 20000 samples over 500 rows: 40 a row. On each row the values swing
    // around the centre; the widest swing is at a different sample each row.
    const int n = 20000;
    std::vector<float> v(n);
    for (int i = 0; i < n; ++i) v[size_t(i)] = 50.0f + float((i * 7) % 40) - 20.0f;
    well_log c = linear_curve(v, 0.025f);   // 500 ft, 1 unit a foot
    auto r = record_plot([&](plat::hdc dc) { draw_curve_line(dc, window(500), &c, full, pens); });
    ASSERT_EQ(r.lines.size(), 1u);
    EXPECT_NEAR(double(r.points()), 500.0, 5.0);
    std::map<int, int> widest; // row: farthest |x - 50| among its samples
    for (int i = 0; i < n; ++i) {
        const int row = int(std::trunc(i * 0.025 + 0.5));
        const int x = int(std::trunc(v[size_t(i)] + 0.5));
        widest[row] = std::max(widest[row], std::abs(x - 50));
    }
    for (const point& p : r.lines[0]) EXPECT_EQ(std::abs(p.x - 50), widest[p.y]) << "row " << p.y;
}

TEST_F(Curves, AMillionSamplesInAThousandRowsKeepAboutOnePointPerRow) {
    const int n = 1000000;
    std::vector<float> v(n);
    for (int i = 0; i < n; ++i) v[size_t(i)] = 50.0f + 40.0f * std::sin(float(i) * 0.001f);
    well_log c = linear_curve(v, 0.001f);   // 1000 ft over 1000 rows
    auto r = record_plot([&](plat::hdc dc) { draw_curve_line(dc, window(1000), &c, full, pens); });
    EXPECT_NEAR(double(r.points()), 1000.0, 10.0);
    EXPECT_LE(r.lines.size(), 2u) << "chunks of at most 5000 points";
}

// Fixed curves and the polylines the raster drawer handed on for them when
// it still placed every sample on its own, kept as the count of lines and
// points and a digest of every point (wrap copies included): finding the
// rows and their farthest points faster must not move one point.
struct kept_case {
    const char* name;
    well_log curve;
    curve_window window;
    curve_scale scale;
    size_t lines, points;
    uint64_t digest;
};

// Whole values from a fixed sequence, the same on every machine.
class sequence {
  public:
    int next(int below) {
        state_ = state_ * 6364136223846793005u + 1442695040888963407u;
        return int((state_ >> 33) % uint64_t(below));
    }

  private:
    uint64_t state_ = 1;
};

uint64_t digest_of(const fwtest::recording& r) {
    uint64_t h = 14695981039346656037u;
    auto mix = [&](int64_t v) {
        for (int b = 0; b < 8; ++b)
            h = (h ^ uint64_t((v >> (8 * b)) & 0xff)) * 1099511628211u;
    };
    for (const auto& line : r.lines) {
        mix(int64_t(line.size()));
        for (const point& p : line) {
            mix(p.x);
            mix(p.y);
        }
    }
    return h;
}

std::vector<kept_case> kept_cases() {
    std::vector<kept_case> cases;
    sequence s;
    { // 200 samples a row swinging evenly about the centre: ties on most rows
        std::vector<float> v(200000);
        for (float& x : v)
            x = 50.0f + float(s.next(46)) * (s.next(2) ? 1.0f : -1.0f);
        cases.push_back(
            {"ties", linear_curve(v, 0.005f), window(1000), full, 1, 1001, 0xabb7662d99b9c6cdu});
    }
    { // nulls alone and in runs, NaN and infinity, values past both edges by two widths
        std::vector<float> v(30000);
        for (float& x : v)
            x = float(s.next(5000)) / 10.0f - 200.0f;
        for (int k = 0; k < 40; ++k) {
            const size_t at = size_t(s.next(29900));
            const int run = s.next(3) == 0 ? 1 + s.next(90) : 1;
            for (int j = 0; j < run; ++j)
                v[at + size_t(j)] = null_sample;
        }
        v[12345] = NAN;
        v[23456] = INFINITY;
        cases.push_back({"nulls and wraps", linear_curve(v, 1000.0f / 30000), window(1000), full,
                         207, 4595, 0x220594d433303cfau});
    }
    { // logarithmic, 1 to 1000 over the track, some values below it or at or below zero
        std::vector<float> v(50000);
        for (float& x : v)
            x = s.next(50) == 0 ? -float(s.next(3)) : float(1 + s.next(1000000)) / 1000.0f;
        well_log c = linear_curve(v, 0.01f);
        c.desc.flags2 = 0;
        cases.push_back(
            {"logarithmic", c, window(500), {1, 1000, 100.0 / 3}, 2, 987, 0xf6e91c0995f65b8cu});
    }
    { // time samples every 500 us shifted by three samples, 1000 device units a second
        std::vector<float> v(2400);
        for (float& x : v)
            x = float(s.next(1000)) / 10.0f;
        well_log c = tdtest::time_log(5500, 0.0f, 500.0f, v);
        td::time_shift(&c) = 3;
        c.desc.flags2 = td::flag2_linear;
        curve_window w = window(1000);
        w.top = 0.1;
        w.bottom = 1.1;
        w.vscale = 1000;
        cases.push_back({"time", c, w, full, 1, 1001, 0x2ea7f8ba744d64a0u});
    }
    { // fewer samples than rows: three rows a sample
        std::vector<float> v(300);
        for (float& x : v)
            x = float(s.next(1000)) / 10.0f;
        cases.push_back({"three rows a sample", linear_curve(v), window(300, 3), full, 1, 300,
                         0x9f8f2620ebcbfdbau});
    }
    { // 6000 rows: more than one polyline holds
        std::vector<float> v(18000);
        for (float& x : v)
            x = float(s.next(1000)) / 10.0f;
        cases.push_back({"chunks", linear_curve(v, 1.0f / 18), window(1000, 6), full, 2, 6002,
                         0x1c2bd362e8ae14b0u});
    }
    { // a feet curve on a metre display, with offsets
        std::vector<float> v(40000);
        for (float& x : v)
            x = float(s.next(1200)) / 10.0f - 10.0f;
        curve_window w = window(300, 2);
        w.display_unit = 1;
        w.top = 1000 / 3.28084;
        w.bottom = w.top + 300;
        w.x_offset = 7;
        w.y_offset = -13;
        cases.push_back(
            {"metres and offsets", linear_curve(v, 0.025f), w, full, 3, 1747, 0x16980aca41623a24u});
    }
    { // depths that overflow to infinity part of the way down a window without end
        std::vector<float> v(50);
        for (float& x : v)
            x = float(s.next(1000)) / 10.0f;
        curve_window w = window(100);
        w.bottom = 1e39;
        cases.push_back(
            {"overflowing depths", linear_curve(v, 3e37f), w, full, 1, 2, 0x8d45f53f662122a3u});
    }
    { // depths finer than a float holds at 10000 ft: rows of uneven length
        std::vector<float> v(200000);
        for (float& x : v)
            x = float(s.next(1000)) / 10.0f;
        well_log c = linear_curve(v, 0.0001f);
        c.desc.top_depth = 10000;
        curve_window w = window(20, 50);
        w.top = 10000;
        w.bottom = 10020;
        cases.push_back({"uneven rows", c, w, full, 1, 1001, 0x804c8623120d6f6fu});
    }
    return cases;
}

TEST_F(Curves, RasterLinesStayAsKept) {
    for (const kept_case& k : kept_cases()) {
        auto r = record_plot(
            [&](plat::hdc dc) { draw_curve_line(dc, k.window, &k.curve, k.scale, pens); });
        EXPECT_EQ(r.lines.size(), k.lines) << k.name;
        EXPECT_EQ(r.points(), k.points) << k.name;
        EXPECT_EQ(digest_of(r), k.digest) << k.name;
    }
}

TEST_F(Curves, ValuesPastTheRightEdgeAreDrawnAgainOneWidthLeft) {
    // Up to 150 on a 0..100 scale: the part past the right edge comes back
    // one track width to the left, in the wrap pen, inside the track.
    well_log c = linear_curve({50, 150, 150, 150, 50}, 10.0f);
    auto red_pixels = [&](const curve_pens& p) {
        fwtest::canvas canvas(140, 50);
        draw_curve_line(canvas.dc, window(40), &c, full, p);
        EXPECT_EQ(canvas.at(50, 0), blue) << "the line itself";
        EXPECT_TRUE(canvas.row(20, red, 101, 139).empty()) << "nothing outside the track";
        return canvas.column(50, red, 0, 49);
    };
    EXPECT_EQ(red_pixels(pens).size(), 21u) << "the copy runs down x 50 from 10 to 30 ft";
    curve_pens no_wrap = pens;
    no_wrap.no_wrap = true;
    EXPECT_TRUE(red_pixels(no_wrap).empty());
}

TEST_F(Curves, DeviceSegmentsLeavingTheTrackAreFoldedBackIn) {
    // 50 -> 150 crosses the right edge at 100; the part past it comes back
    // in at the left edge.
    std::vector<float> v{50, 150};
    well_log c = linear_curve(v, 10.0f);
    auto r = record_plot([&](plat::hdc dc) { draw_curve_line_device(dc, window(10), &c, full, pens); });
    ASSERT_EQ(r.lines.size(), 2u);
    EXPECT_EQ(r.lines[0], (std::vector<point>{{50, 0}, {100, 5}}));
    EXPECT_EQ(r.lines[1], (std::vector<point>{{0, 5}, {50, 10}}));
    for (const auto& l : r.lines)
        for (const point& p : l) EXPECT_TRUE(p.x >= 0 && p.x <= 100) << p.x;
}

TEST_F(Curves, ClipSegmentY) {
    struct {
        point end, other;
        int lower, upper;
        point moved;
        int result;
    } cases[] = {
        {{0, -10}, {100, 90}, 0, 80, {10, 0}, 1},      // above the top: onto it
        {{100, 90}, {0, -10}, 0, 80, {90, 80}, 1},     // below the bottom
        {{50, 40}, {0, -10}, 0, 80, {50, 40}, 0},      // within: left
        {{50, 40}, {0, -10}, -1, 80, {-1, -1}, 0},     // within, a limit none
    };
    for (auto& t : cases) {
        point p = t.end;
        EXPECT_EQ(clip_segment_y(&p.x, &p.y, t.other.x, t.other.y, t.lower, t.upper), t.result);
        EXPECT_EQ(p, t.moved) << t.end.x << "," << t.end.y;
    }
}

TEST_F(Curves, UnusableScalesDrawNothing) {
    well_log c = linear_curve({10, 20, 30});
    c.desc.flags2 = 0; // logarithmic
    for (curve_scale s : {curve_scale{0, 100, 1.0}, curve_scale{-1, 100, 1.0}, curve_scale{1, 100, NAN}}) {
        auto r = record_plot([&](plat::hdc dc) {
            draw_curve_line(dc, window(2), &c, s, pens);
            draw_curve_line_device(dc, window(2), &c, s, pens);
            draw_spikes(dc, window(2), &c, s, pens.line);
        });
        EXPECT_TRUE(r.lines.empty()) << s.left_value;
    }
}

struct fill_call {
    int pattern, top, bottom;
};
std::vector<fill_call> fills;

void record_fill(plat::hdc, const point* outline, int, int pattern, const void*, double) {
    fills.push_back({pattern, outline[0].y, outline[2].y});
}

TEST_F(Curves, LithologyRunsBecomeOneRectangleEachAndNullsStayEmpty) {
    // 1000-1010 ft code 12, 1010-1015 null, 1015-1020 code 3; 1 ft steps.
    std::vector<float> v;
    for (int i = 0; i < 10; ++i) v.push_back(12.4f);
    for (int i = 0; i < 5; ++i) v.push_back(null_sample);
    for (int i = 0; i < 6; ++i) v.push_back(3.0f);
    well_log c = linear_curve(v);
    fills.clear();
    set_lithology_filler(record_fill);
    fwtest::canvas canvas(120, 60);
    draw_lithology(canvas.dc, window(20, 2), &c, full, nullptr, 1.0);
    ASSERT_EQ(fills.size(), 2u);
    EXPECT_EQ(fills[0].pattern, 12);
    EXPECT_EQ(fills[0].top, 0);
    EXPECT_EQ(fills[0].bottom, 20);
    EXPECT_EQ(fills[1].pattern, 3);
    EXPECT_EQ(fills[1].top, 30);
    EXPECT_EQ(fills[1].bottom, 40);
}

TEST_F(Curves, LithologyCodesTakeTheirPatternFromTheSetAndInventNone) {
    // 1000-1010 ft code 3 (a green solid pattern of the set), 1010-1020 code 12 (not in it).
    std::vector<float> v(10, 3.0f);
    v.insert(v.end(), 11, 12.0f);
    well_log c = linear_curve(v);
    fill_set set;
    fill_pattern solid;
    solid.id = 3;
    solid.type = fill_solid;
    solid.green = 160;
    set.patterns.push_back(solid);
    set.list_order = {3};
    fwtest::canvas canvas(120, 60);
    const plat::colorref paper = canvas.at(50, 30);
    draw_lithology(canvas.dc, window(20, 2), &c, full, &set, 1.0);
    EXPECT_EQ(canvas.at(50, 10), plat::rgb(0, 160, 0)) << "the set's pattern for code 3";
    EXPECT_EQ(canvas.at(50, 30), paper) << "code 12 is not in the set: nothing drawn";
    EXPECT_EQ(err_code(), 0);

    fwtest::canvas bare(120, 60);
    draw_lithology(bare.dc, window(20, 2), &c, full, nullptr, 1.0);
    EXPECT_EQ(bare.at(50, 10), paper) << "no set: no colour made up";
    EXPECT_EQ(err_code(), ERR_ARGUMENT);
    err_clear();
}

TEST_F(Curves, TwoColourSpikesBySignAndNoneForZero) {
    std::vector<float> v{0, 0.3f, 0, -0.2f, 0};
    well_log c = linear_curve(v, 10.0f);
    colour_set set;
    set.two_colour = 1;
    set.positive = blue;
    set.negative = red;
    fwtest::canvas canvas(110, 60);
    const curve_scale rc{-0.5, 0.5, 100.0};   // centre at 50
    draw_spikes_coloured(canvas.dc, window(40), &c, rc, set, plat::ps_solid, 1);
    EXPECT_EQ(canvas.at(70, 10), blue) << "+0.3 reaches x 80";
    EXPECT_EQ(canvas.at(35, 30), red) << "-0.2 reaches x 30";
    EXPECT_NE(canvas.at(60, 20), blue) << "a zero sample draws no spike";
    EXPECT_NE(canvas.at(60, 20), red);
}

TEST_F(Curves, CycledSpikeColoursStayWithTheirSamplesWhenScrolling) {
    std::vector<float> v{0.2f, 0.2f, 0.2f, 0.2f, 0.2f, 0.2f};
    well_log c = linear_curve(v, 10.0f);
    colour_set set;
    set.colours = {red, blue, plat::rgb(0, 160, 0)};
    const curve_scale rc{-0.5, 0.5, 100.0};
    auto colour_at = [&](double top, double depth) {
        fwtest::canvas canvas(110, 80);
        curve_window w = window(60);
        w.top = top;
        w.bottom = top + 60;
        draw_spikes_coloured(canvas.dc, w, &c, rc, set, plat::ps_solid, 1);
        return canvas.at(60, int(depth - top));
    };
    // Sample 4 (1040 ft) is the fifth non-zero sample: blue, whatever the top.
    EXPECT_EQ(colour_at(1000, 1040), blue);
    EXPECT_EQ(colour_at(1020, 1040), blue);
    EXPECT_EQ(colour_at(1030, 1040), blue);
}

well_log annotation_curve(std::vector<std::pair<float, std::string>> items, float count) {
    well_log c;
    c.type = CRV_TEXT;
    for (auto& [depth, text] : items) {
        crv_text_item it;
        it.depth = depth;
        it.text = text;
        c.text_items.push_back(it);
    }
    c.desc.step = count;
    return c;
}

TEST_F(Curves, AnnotationsInTheWindowAndNoFurtherThanTheChain) {
    well_log c = annotation_curve({{900, "above"}, {1010, "Shale break"}, {1050, "Core 1\r\ncut 12 ft"}}, 7);
    auto r = record_plot([&](plat::hdc dc) { draw_annotations(dc, window(100, 2), &c, 96, 96); });
    std::vector<std::string> texts;
    for (auto& t : r.texts) texts.push_back(t.text);
    EXPECT_EQ(texts, (std::vector<std::string>{"Shale break", "Core 1", "cut 12 ft"}));
    ASSERT_EQ(r.texts.size(), 3u);
    EXPECT_EQ(r.texts[2].at.y - r.texts[1].at.y, 12 + 2) << "one font height and 2 a line";

    well_log fewer = annotation_curve({{1010, "first"}, {1020, "second"}}, 1);
    auto one = record_plot([&](plat::hdc dc) { draw_annotations(dc, window(100, 2), &fewer, 96, 96); });
    ASSERT_EQ(one.texts.size(), 1u) << "as many items as the count";
}

tops_set three_tops() {
    tops_set set;
    const char* names[] = {"Brent", "Dunlin Group Upper", "Statfjord"};
    const float depths[] = {1020, 1055, 1300};
    for (int i = 0; i < 3; ++i) {
        top_entry t{};
        std::snprintf(t.name, sizeof t.name, "%s", names[i]);
        t.depth = depths[i];
        t.state = 1;
        t.line_style = plat::ps_solid;
        t.line_width = 4;
        t.colour = int32_t(red);
        set.tops.push_back(t);
    }
    return set;
}

TEST_F(Curves, TopsWithNamesOrFullWidthLines) {
    tops_window w;
    w.clip = {0, 0, 400, 400};
    w.x_start = 0;
    w.x_end = 400;
    w.top = 1000;
    w.bottom = 1100;
    w.vscale = 4;
    tops_set tops = three_tops();
    auto named = record_plot([&](plat::hdc dc) { draw_tops(dc, w, tops, 10); });
    ASSERT_EQ(named.lines.size(), 2u) << "the third top lies below the window";
    EXPECT_EQ(named.lines[0], (std::vector<point>{{300, 80}, {400, 80}})) << "the last quarter";
    EXPECT_EQ(named.lines[1].front().y, 220);
    ASSERT_EQ(named.texts.size(), 2u);
    EXPECT_EQ(named.texts[0].text, "Brent");
    EXPECT_EQ(named.texts[1].text, "Dunlin Gro") << "cut to the name length";

    auto lines = record_plot([&](plat::hdc dc) { draw_tops(dc, w, tops, -1); });
    ASSERT_EQ(lines.lines.size(), 2u);
    EXPECT_EQ(lines.lines[0], (std::vector<point>{{0, 80}, {400, 80}}));
    EXPECT_TRUE(lines.texts.empty());

    tops.tops[0].state = 0;
    auto hidden = record_plot([&](plat::hdc dc) { draw_tops_simple(dc, w, tops, -1, pens.line); });
    EXPECT_EQ(hidden.lines.size(), 1u) << "a top not shown";
}

} // namespace
