// Track furniture: line widths by device resolution, log bounds, the
// grid's vertical and horizontal lines, scale ticks and labels (also
// across domains through a time-depth function) and the ruler's caption.
#include "display/tracks/ruler.h"
#include "display/tracks/scale_ticks.h"
#include "display/tracks/track_grid.h"
#include "display/tracks/track_pens.h"
#include "platform/testing/ui_driver.h"
#include "store/base/errors.h"
#include "tests/display/support/plot_recorder.h"
#include "tests/display/timedepth/td_test_support.h"

#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>

namespace {

// Checks the drawing of track grids, scale ticks, labels and captions in two ways. Tests on
// fwtest::canvas read back the colours of single rows and columns, so they see what is left after
// lines overlap; tests through record_plot compare the recorded lines and texts in drawing order.
// The fixture gives each grid pen a colour of its own, and a pixel's colour therefore tells which
// kind of line was drawn last there. Ticks whose domain differs from the display's go through a
// time-depth function built from a constant sonic, and the expected rows are worked out from the
// same lookups.
constexpr plat::colorref red = plat::rgb(255, 0, 0), green = plat::rgb(0, 160, 0),
                         blue = plat::rgb(0, 0, 255), grey = plat::rgb(128, 128, 128),
                         black = plat::rgb(0, 0, 0);

class Tracks : public ::testing::Test {
  protected:
    void SetUp() override {
        plat::testing::start_ui();
        err_clear();
        // frame black, major red, minor green, long-step blue, short-step grey
        const pen_words pens[5] = {{plat::ps_solid, black, 1}, {plat::ps_solid, red, 1}, {plat::ps_solid, green, 1},
                                   {plat::ps_solid, blue, 1},  {plat::ps_solid, grey, 1}};
        // The device context is needed only while the pens are created and is deleted before a
        // test draws; the pens live on until TearDown.
        plat::hdc screen = plat::create_compatible_dc(nullptr);
        grid_pens_create(screen, pens);
        plat::delete_dc(screen);
    }
    void TearDown() override {
        grid_pens_delete();
        err_clear();
    }
};

// Without a device, widths up to 9 come back unchanged, while 10 gives 1 and 2400 gives 100, so
// the cases 9 and 10 pin the point where the rule changes. At 96 dpi even width 0 gives a pen of 1
// unit.
TEST_F(Tracks, PenWidthsByDeviceResolution) {
    plat::hdc dc = plat::create_compatible_dc(nullptr);
    plat::set_device_caps(dc, plat::logpixelsx, 96);
    plat::set_device_caps(dc, plat::logpixelsy, 96);
    struct {
        plat::hdc dc;
        int width, units;
    } cases[] = {{dc, 4, 1}, {dc, 100, 1}, {dc, 300, 4}, {dc, 0, 1}, {nullptr, 4, 4}, {nullptr, 9, 9},
                 {nullptr, 10, 1}, {nullptr, 2400, 100}};
    for (auto& t : cases) EXPECT_EQ(pen_width_for_device(t.dc, t.width), t.units) << t.width;
    // The same context changes its resolution here, so the width must follow the caps as they are
    // at each call: 4 gave 1 unit at 96 dpi and gives 8 now.
    plat::set_device_caps(dc, plat::logpixelsx, 600);
    plat::set_device_caps(dc, plat::logpixelsy, 600);
    EXPECT_EQ(pen_width_for_device(dc, 4), 8) << "a point at 600 dpi";
    plat::delete_dc(dc);
}

// A bound keeps one leading digit within its decade: 0.035 goes up to 0.04 or down to 0.03. A
// value already on a bound, such as 0.03 or 100, stays put in both directions, and tiny or
// negative input ends at 0.1, which keeps the logarithm defined.
TEST_F(Tracks, NiceLogBounds) {
    struct {
        double x;
        bool up;
        double bound;
    } cases[] = {{0.035, true, 0.04}, {0.035, false, 0.03}, {350, true, 400}, {350, false, 300},
                 {0.03, true, 0.03},  {0.03, false, 0.03},  {1e-7, true, 0.1}, {-5, false, 0.1},
                 {100, true, 100},    {2000, false, 2000}};
    // The tolerance scales with the bound because the cases run from 0.03 to 2000 and decimal
    // fractions such as 0.03 have no exact binary form.
    for (auto& t : cases) EXPECT_NEAR(nice_log_bound(t.x, t.up), t.bound, t.bound * 1e-9) << t.x << " " << t.up;
}

// The long and short steps are zero, so no horizontal grid lines cross the rows that the
// vertical-line tests scan.
scale_style no_lines() {
    return scale_style{100, 0, 0, 0.2f, 0.1f, 0, 0};
}

TEST_F(Tracks, LinearGridMinorAndMajorLines) {
    // The canvas is larger than the track, which leaves room for the lines on its right and bottom
    // edges.
    fwtest::canvas c(120, 60);
    // One major line halves the 100-unit width at 50, and four minor lines cut each half into
    // steps of 10. The scans run from 1 to 99 to leave out the track's edges.
    track_grid g{1, 0, 1, 4, {1, 1}, 0, 0};
    const plat::rect clip{0, 0, 120, 60}, track{0, 0, 100, 50};
    draw_track_grid(c.dc, clip, track, track_window{}, g, true, no_lines());
    EXPECT_EQ(c.row(25, green, 1, 99), (std::vector<int>{10, 20, 30, 40, 60, 70, 80, 90}));
    EXPECT_EQ(c.row(25, red, 1, 99), (std::vector<int>{50})) << "the major line drawn over its minor line";
}

TEST_F(Tracks, LogarithmicGridDecadesAndLines) {
    fwtest::canvas c(420, 40);
    // The ends 2000 and 0.2 span log10(2000 / 0.2) = 4 decades, so a track 400 units wide has 100
    // units to the decade.
    track_grid g{1, 0, 1, 4, {1, 1}, 2000, 0.2f};
    const plat::rect clip{0, 0, 420, 40}, track{0, 0, 400, 30};
    draw_track_grid(c.dc, clip, track, track_window{}, g, false, no_lines());
    // Distance from the left end in hundredths of a decade: 1 gives log10(5) x 100 = 69.9, so
    // column 70, and 10 lies one decade on at 170.
    auto x_of = [](double v) { return int(std::lround(std::log10(v / 0.2) * 100)); };
    EXPECT_EQ(c.row(15, red, 0, 410), (std::vector<int>{x_of(1), x_of(10), x_of(100), x_of(1000)}));
    std::vector<int> minors;
    // The left end 0.2 is itself a minor line, 2 x 0.1 at column 0, so the decades start below the
    // track's range. Four minor lines on a logarithmic grid mean every multiple from 2 to 9.
    for (double decade : {0.1, 1.0, 10.0, 100.0})
        for (int k = 2; k <= 9; ++k) minors.push_back(x_of(k * decade));
    // The right end, 2 x 1000 at column 400, belongs to a decade the loop does not reach.
    minors.push_back(x_of(2000));
    EXPECT_EQ(c.row(15, green, 0, 410), minors);
}

TEST_F(Tracks, LogarithmicGridWithThreeMinorLines) {
    fwtest::canvas c(320, 40);
    // Three minor lines cut each decade into equal steps of 3 in value, which puts lines at 4 and
    // 7 times its start. The ends 1 to 1000 over 300 units again give 100 units to the decade.
    track_grid g{1, 0, 1, 3, {1, 1}, 1000, 1};
    draw_track_grid(c.dc, {0, 0, 320, 40}, {0, 0, 300, 30}, track_window{}, g, false, no_lines());
    std::vector<int> all;
    // Major and minor colours are gathered together, so this checks only where lines lie. The scan
    // passes the right edge at 300 to catch a line drawn beyond it.
    for (int x = 0; x <= 310; ++x)
        if (c.at(x, 15) == red || c.at(x, 15) == green) all.push_back(x);
    std::vector<int> expected;
    for (double v : {1, 4, 7, 10, 40, 70, 100, 400, 700, 1000})
        expected.push_back(int(std::lround(std::log10(v) * 100)));
    EXPECT_EQ(all, expected);
}

TEST_F(Tracks, LogarithmicGridWithoutUsableEndsDrawsNoVerticalLines) {
    // Equal ends after rounding: no decade to divide by.
    for (float end : {0.2f, 5.0f}) {
        fwtest::canvas c(120, 40);
        track_grid g{1, 0, 1, 4, {1, 1}, end, end};
        draw_track_grid(c.dc, {0, 0, 120, 40}, {0, 0, 100, 30}, track_window{}, g, false, no_lines());
        EXPECT_TRUE(c.row(15, red, 0, 110).empty()) << end;
        EXPECT_TRUE(c.row(15, green, 0, 110).empty()) << end;
    }
}

TEST_F(Tracks, HorizontalLinesAtBothStepsAndTheFrame) {
    fwtest::canvas c(120, 220);
    track_grid g{1, 1, 0, 0, {1, 1}, 0, 0};
    // Window from 1005 ft at 2 units a foot: short lines every 10 ft, long every 50.
    track_window w;
    // A depth d lies at row (d - 1005) x 2: 1010 ft at 10, 1050 ft at 90 and 1100 ft at 190.
    w.origin = 1005;
    w.top = 1005;
    w.vscale = 2;
    scale_style st{100, 50, 10, 0.2f, 0.1f, 0, 0};
    draw_track_frame_lin(c.dc, {0, 0, 120, 220}, {0, 0, 100, 200}, w, g, st);
    EXPECT_EQ(c.column(50, blue, 1, 199), (std::vector<int>{90, 190})) << "1050 and 1100 ft";
    // 90 and 190 are multiples of the short step too, but are missing here because blue has
    // replaced grey on those rows.
    EXPECT_EQ(c.column(50, grey, 1, 199), (std::vector<int>{10, 30, 50, 70, 110, 130, 150, 170}))
        << "the long lines drawn over the short ones";
    EXPECT_EQ(c.at(0, 100), black);
    EXPECT_EQ(c.at(100, 100), black);
    EXPECT_EQ(c.at(50, 0), black);
}

// Ticks 20 units long from row 0 down to the given bottom. The start is in the display's own unit
// and the step in the unit of the ticks' domain; tests that need labels or time ticks set those
// fields afterwards.
dt_tick_set ticks(int bottom, double start, double step) {
    dt_tick_set s;
    s.top_y = 0;
    s.bottom_y = bottom;
    s.x_start = 0;
    s.x_end = 20;
    s.start = start;
    s.step = step;
    return s;
}

// Rows are kept in drawing order and not sorted, so callers can match them tick by tick. It suits
// only recordings whose lines are all ticks.
std::vector<int> tick_rows(const fwtest::recording& r) {
    std::vector<int> ys;
    for (const auto& l : r.lines) ys.push_back(l.front().y);
    return ys;
}

// At a step of 100, a start of 1250 is 12.5 steps: a track rounds it up to 1300 and a ruler cuts
// it to 1200. 1234.5 gives 1200 either way.
TEST_F(Tracks, FirstTickRoundsOnTracksAndTruncatesOnRulers) {
    struct {
        double start;
        int track_first, ruler_first;
    } cases[] = {{1234.5, 1200, 1200}, {1250, 1300, 1200}};
    for (auto& t : cases) {
        dt_display d;
        d.top = 1100;   // feet at 1 unit a foot: value v at row v - 1100
        fwtest::recording track = fwtest::record_plot(
            [&](plat::hdc dc) { draw_dt_track(dc, {0, 0, 100, 1000}, d, ticks(300, t.start, 100)); });
        fwtest::recording ruler = fwtest::record_plot(
            [&](plat::hdc dc) { draw_dt_track_ruler(dc, {0, 0, 100, 1000}, d, ticks(300, t.start, 100)); });
        ASSERT_FALSE(track.lines.empty());
        ASSERT_FALSE(ruler.lines.empty());
        EXPECT_EQ(track.lines.front().front().y, t.track_first - 1100) << t.start;
        EXPECT_EQ(ruler.lines.front().front().y, t.ruler_first - 1100) << t.start;
    }
}

TEST_F(Tracks, LabelsAreWholeDepthsOrTimesWithTwoDecimals) {
    dt_display d;
    d.top = 1000;
    // Ticks lie on multiples of the step, not at start plus steps: 39 x 25.5 = 994.5 is above the
    // window, so the first label is 1020. 1045.5 and 1096.5 lose their fraction, and 1122 is past
    // the bottom at 1100.
    dt_tick_set s = ticks(100, 1000, 25.5);
    s.labels = true;
    s.half_height = 5;
    auto depth = fwtest::record_plot([&](plat::hdc dc) { draw_dt_track(dc, {0, 0, 100, 1000}, d, s); });
    std::vector<std::string> texts;
    for (auto& t : depth.texts) texts.push_back(t.text);
    EXPECT_EQ(texts, (std::vector<std::string>{"1020", "1045", "1071", "1096"}));

    d.mode = SCALE_TIME;
    d.top = 1.0;
    // A step of 0.05 s is 20 rows, so 1.20 lies at row 80, and 1.25 would fall on the bottom row,
    // 100, where no label is expected.
    d.vscale = 400; // units a second
    s = ticks(100, 1.0, 0.05);
    s.domain = SCALE_TIME;
    s.labels = true;
    auto time = fwtest::record_plot([&](plat::hdc dc) { draw_dt_track(dc, {0, 0, 100, 1000}, d, s); });
    texts.clear();
    for (auto& t : time.texts) texts.push_back(t.text);
    EXPECT_EQ(texts, (std::vector<std::string>{"1.00", "1.05", "1.10", "1.15", "1.20"}));
}

// A zero step could never carry a tick past the bottom, and the first tick could not be found by
// dividing by it.
TEST_F(Tracks, ZeroStepDrawsNothing) {
    dt_display d;
    auto r = fwtest::record_plot([&](plat::hdc dc) { draw_dt_track(dc, {0, 0, 100, 100}, d, ticks(100, 0, 0)); });
    EXPECT_TRUE(r.lines.empty());
}

// A function of 100 us/ft (one-way) from 0 ft, with a time shift of its own.
std::unique_ptr<td_info> shifted_function(float shift_samples) {
    int32_t mode = TD_MODE_NONE;
    auto td = tdtest::build(tdtest::constant_sonic(100, 0, 1, 5000), &mode);
    // The shift is counted in table samples, so its length in seconds depends on the step set
    // below. Only the time-to-depth table carries it; the depth-to-time function stays unshifted,
    // which is why the tests add or subtract 0.1 s themselves.
    td::time_shift(&td->time_to_depth) = shift_samples;
    td::time_step(&td->time_to_depth) = float(td->sample_interval);
    return td;
}

TEST_F(Tracks, TimeTicksOnADepthDisplaySitAtTheirLabelsTimes) {
    auto td = shifted_function(50); // 50 samples of 2 ms: 0.1 s
    ASSERT_EQ(err_code(), 0);
    ASSERT_NEAR(td_time_shift_s(td.get()), 0.1, 1e-9);
    dt_display d;
    d.top = 1000;     // feet, 0.5 units a foot
    d.vscale = 0.5;
    d.td = td.get();
    // The start is the window's top in feet while the step is in seconds, so the drawing has to
    // convert the start through the function first.
    dt_tick_set s = ticks(1000, 1000, 0.1);
    s.domain = SCALE_TIME;
    auto r = fwtest::record_plot([&](plat::hdc dc) { draw_dt_track(dc, {0, 0, 100, 1000}, d, s); });
    ASSERT_EQ(err_code(), 0);
    ASSERT_GE(r.lines.size(), 3u);
    // 100 us/ft one-way is 0.0002 s/ft two-way: the window top (1000 ft) is
    // 0.2 s, 0.3 s with the shift; ticks every 0.1 s.
    double t = 0.3;
    for (int y : tick_rows(r)) {
        // The label's time includes the shift and the function's does not, so the shift comes off
        // before the lookup. The label 0.4 s is 0.3 s in the function, 1500 ft, which lies at row
        // 250.
        const double depth = td_get_depth_from_time(float(t - 0.1), &td->depth_to_time);
        EXPECT_EQ(y, int(std::trunc(0.5 * (depth - 1000) + 0.5))) << "tick for " << t << " s";
        t += 0.1;
    }
}

TEST_F(Tracks, DepthTicksOnATimeDisplayTakeTheShiftOn) {
    auto td = shifted_function(50);
    dt_display d;
    d.mode = SCALE_TIME;
    d.top = 0.3;        // seconds, 1000 units a second
    d.vscale = 1000;
    d.td = td.get();
    dt_tick_set s = ticks(1000, 0.3, 500);   // start given as the window's time
    auto r = fwtest::record_plot([&](plat::hdc dc) { draw_dt_track(dc, {0, 0, 100, 1000}, d, s); });
    ASSERT_EQ(err_code(), 0);
    // 0.3 s less the shift is 1000 ft; ticks at 1000, 1500, 2000, ... ft.
    std::vector<int> expected;
    // 500 ft take 0.1 s, or 100 rows, so ticks run from row 0 at 1000 ft to row 900 at 5500 ft.
    // That last depth is below the sonic's end at 5000 ft and relies on the lookup beyond the
    // table.
    for (double depth = 1000; depth < 6000; depth += 500) {
        const double t = td_get_time_from_depth(float(depth), &td->depth_to_time) + 0.1;
        const int y = int(std::trunc(1000 * (t - 0.3) + 0.5));
        // The bottom row itself takes no tick.
        if (y >= 1000) break;
        expected.push_back(y);
    }
    EXPECT_EQ(tick_rows(r), expected);
}

// Time ticks on a depth display need a conversion, and no function is given. SetUp cleared the
// error store, so a code found afterwards comes from this draw.
TEST_F(Tracks, CrossDomainWithoutAFunctionIsReported) {
    dt_display d;
    dt_tick_set s = ticks(100, 0, 0.1);
    s.domain = SCALE_TIME;
    auto r = fwtest::record_plot([&](plat::hdc dc) { draw_dt_track(dc, {0, 0, 100, 100}, d, s); });
    EXPECT_TRUE(r.lines.empty());
    EXPECT_NE(err_code(), 0);
}

// The caption is written one letter to a text, so single letters joined in drawing order give it
// back; the letter test keeps out one-digit tick labels. The cast is needed because isalpha is
// undefined for negative char values.
std::string caption_of(const fwtest::recording& r) {
    std::string letters;
    for (auto& t : r.texts)
        if (t.text.size() == 1 && std::isalpha(static_cast<unsigned char>(t.text[0]))) letters += t.text;
    return letters;
}

// TVD goes in front of the unit and then no datum follows, whatever the kb flag says. Otherwise
// depth captions end in KB or ASL, and a time ruler reads SEC alone.
TEST_F(Tracks, RulerCaptions) {
    struct {
        int mode, unit;
        bool tvd, kb;
        const char* caption;
    } cases[] = {{SCALE_DEPTH, 1, true, true, "TVDMETER"},  {SCALE_DEPTH, 0, true, false, "TVDFEET"},
                 {SCALE_DEPTH, 1, false, true, "METERKB"},  {SCALE_DEPTH, 0, false, false, "FEETASL"},
                 {SCALE_TIME, 0, false, true, "SEC"}};
    for (auto& t : cases) {
        dt_display d;
        d.mode = t.mode;
        d.display_unit = t.unit;
        d.top = t.mode == SCALE_TIME ? 1.0 : 1000;
        d.vscale = t.mode == SCALE_TIME ? 1000 : 1;
        ruler_args a;
        a.area = {0, 0, 60, 400};
        a.style = {100, 50, 10, 0.4f, 0.2f, 0, 0};
        if (t.mode == SCALE_TIME) a.style = {0.1f, 0.05f, 0.01f, 0.4f, 0.2f, 0, 0};
        a.tvd = t.tvd;
        a.kb = t.kb;
        auto r = fwtest::record_plot([&](plat::hdc dc) { draw_ruler(dc, {0, 0, 60, 400}, d, a); });
        EXPECT_EQ(caption_of(r), t.caption);
        EXPECT_FALSE(r.lines.empty());
    }
}

} // namespace

namespace {

TEST_F(Tracks, ScaleTrackTicksByAlignmentAndLinkedLines) {
    // A 100-unit scale track at view x 200..300 drawn 50 units left; long
    // ticks 0.4 of the width every 100 ft, short 0.2 every 20 ft.
    dt_display d;
    d.top = 1000;
    d.x_offset = 50;
    scale_track_args a;
    a.track = {200, 0, 300, 300};
    a.style = {100, 100, 20, 0.4f, 0.2f, 0, 0};
    a.start = 1000;
    a.font = display_font(12, 400);
    struct {
        int alignment, long_from, long_to;
    } cases[] = {{0, 210, 250}, {1, 210, 250}, {2, 150, 190}, {4, 150, 190}, {3, 180, 220}};
    // The track is drawn at 150 to 250 and a long tick is 40 units. Alignments 0 and 1 measure it
    // from the right edge (210 to 250), 2 and 4 from the left (150 to 190), and 3 centres it (180
    // to 220).
    for (auto& t : cases) {
        a.alignment = t.alignment;
        auto r = fwtest::record_plot([&](plat::hdc dc) { draw_scale_ticks(dc, {0, 0, 400, 400}, d, a); });
        // The points serve as pairs of tick start and end columns, not as positions. Rows 100 and
        // 200 are 1100 and 1200 ft, where short ticks can fall as well, so the checks take the
        // last line recorded there.
        std::vector<plat::point> long_ticks;
        for (auto& l : r.lines)
            if (l.front().y == 100 || l.front().y == 200) long_ticks.push_back({l.front().x, l.back().x});
        ASSERT_FALSE(long_ticks.empty()) << t.alignment;
        EXPECT_EQ(long_ticks.back().x, t.long_from) << t.alignment;
        EXPECT_EQ(long_ticks.back().y, t.long_to) << t.alignment;
        const bool labelled = t.alignment != 0 && t.alignment != 4;
        EXPECT_EQ(!r.texts.empty(), labelled) << t.alignment;
    }
    // Linked to a track on its left, both aligned right: lines from this
    // track's long-tick start to the other's right edge.
    const plat::rect other{0, 0, 100, 300};
    a.alignment = 1;
    // The arguments hold a pointer, so the other track's rectangle must outlive the draw call.
    a.linked = &other;
    a.linked_alignment = 1;
    auto r = fwtest::record_plot([&](plat::hdc dc) { draw_scale_ticks(dc, {0, 0, 400, 400}, d, a); });
    bool linked = false;
    for (auto& l : r.lines) {
        // Ordering the ends lets the line run either way. 260 is the right edge 300 less the
        // 40-unit long tick.
        const int a_x = std::min(l.front().x, l.back().x), b_x = std::max(l.front().x, l.back().x);
        linked |= a_x == 100 - 50 && b_x == 260 - 50;
    }
    EXPECT_TRUE(linked) << "a line from x 260 to x 100, less the offset";
}

} // namespace

namespace {

// Long ticks half as long as the short ones: the rows at the long step show
// the long length only; the other rows keep the short length.
TEST_F(Tracks, ShorterLongTicksEraseTheShortTicksOnTheirRows) {
    dt_display d;
    d.top = 1000;
    scale_track_args a;
    a.track = {200, 0, 300, 300};
    // Long ticks reach from 200 to 220 and short ones to 240, so column 205 meets both kinds and
    // column 230 only the short.
    a.style = {100, 100, 20, 0.2f, 0.4f, 0, 0};
    a.start = 1000;
    a.alignment = 4;   // from the left edge, no labels
    // Pixels are needed here: a recording would still list a short tick that was painted over
    // later.
    fwtest::canvas page(400, 300);
    draw_scale_ticks(page.dc, {0, 0, 400, 300}, d, a);
    const plat::colorref white = plat::rgb(255, 255, 255);
    EXPECT_NE(page.at(205, 100), white) << "the long tick";
    EXPECT_EQ(page.at(230, 100), white) << "the short tick under it is erased";
    EXPECT_NE(page.at(230, 120), white) << "a short tick off the long step stays";
}

// The self-contained scale track's caption: "ASL" on the seventh to ninth
// lines for feet as for metres.
TEST_F(Tracks, ScaleTrackCaptionPutsAslOnLinesSevenToNine) {
    for (int unit : {0, 1}) {
        dt_display d;
        d.top = 1000;
        d.display_unit = unit;
        scale_track_args a;
        a.track = {200, 0, 300, 600};
        a.style = {100, 100, 20, 0.4f, 0.2f, 0, 0};
        a.start = 1000;
        a.alignment = 2;
        a.font = display_font(12, 400);
        auto r = fwtest::record_plot([&](plat::hdc dc) { draw_scale_track(dc, {0, 0, 400, 600}, d, a); });
        int first = -1, a_line = -1, height = 0;
        for (size_t i = 0; i < r.texts.size(); ++i) {
            const auto& t = r.texts[i];
            if (first < 0 && (t.text == "F" || t.text == "M")) first = static_cast<int>(i);
            // The last A found counts. Neither FEET nor METER contains one, so it can only come
            // from ASL.
            if (t.text == "A") a_line = static_cast<int>(i);
        }
        ASSERT_GE(first, 0) << unit;
        // This also guarantees that a text follows the first letter, which the height below reads.
        ASSERT_GT(a_line, first + 1) << unit;
        // The distance between the first two caption letters is one line, so the check needs no
        // font metrics. Six lines further down is the seventh line, for the four letters of FEET
        // and the five of METER alike.
        height = r.texts[size_t(first) + 1].at.y - r.texts[size_t(first)].at.y;
        ASSERT_NE(height, 0);
        EXPECT_EQ((r.texts[size_t(a_line)].at.y - r.texts[size_t(first)].at.y) / height, 6)
            << (unit ? "metres" : "feet") << ": A on the seventh line";
    }
}

} // namespace
