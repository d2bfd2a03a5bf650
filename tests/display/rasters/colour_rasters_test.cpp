/*
 * Checks the colour rasters through both of their outputs, reading pixels back from a memory
 * canvas and cell arrays back from a recorded metafile. Most drawing tests build a small curve,
 * adjust a call object whose cgm field picks the output, run one drawer and compare the result
 * with the colour or class worked out for a known sample. Bitmap codes rise with the amplitude
 * while metafile classes fall, so slot_colour(code_of(v)) and class_of(v) give the expected values
 * for the two sides. Metafile y grows upwards from the bottom, with device row 0 at 32000.
 * Palettes and the error stack are shared state, which is why some tests clear errors or destroy a
 * palette at a set point.
 */
#include <map>
// Colour rasters: the colour rules of both outputs, the raster width, the
// rows each sample takes, the placement of traces, copies and gathers, the
// bilinear bands, the chunks of the metafile's cell arrays, and the faults
// that draw nothing instead of dividing by zero or painting stale pixels.
#include "display/rasters/gather_layout.h"
#include "display/rasters/raster_target.h"
#include "display/timedepth/time_depth.h"
#include "store/base/errors.h"
#include "tests/display/rasters/raster_test_support.h"
#include "tests/display/seismic/seismic_test_support.h"
#include "display/lists/trace_fields.h"

#include <gmock/gmock.h>
#include <map>
#include <set>

namespace {

using namespace rastertest;
using fwtest::canvas;

// The raster code treats this value as a missing sample and colours it as amplitude 0.
constexpr float null_sample = -9999.25f;

// The bitmap code of an amplitude with the default range and 240 colours.
int code_of(float v) {
    COMBO_BITMAP range;
    range.low = -1000;
    range.high = 1000;
    return value_to_colour_index(&range, 240, v);
}

// The two outputs number their colours in opposite directions: bitmap code 239 lies above the
// range and 0 below it, while class 1 is the top and class 240 the bottom. One step is the range
// over n - 2, 2000 / 238 = 8.4. A value under the low end keeps class 239 until it is a whole step
// below, at about -1008.4, whereas its bitmap code is 0 at once.
TEST(RasterColours, BothOutputsAgreeOnTheEdgesOfTheRange) {
    const std::vector<float> table = raster_breakpoints(-1000, 1000, 240);
    ASSERT_EQ(table.size(), 240u);
    EXPECT_EQ(table[238], -1000.0f) << "entry n - 2 is the low end";
    const struct {
        float amplitude;
        int code, cls;
    } cases[] = {
        {1000, 238, 1},
        {1001, 239, 1},
        {-1000, 1, 239},
        {-1001, 0, 239},
        {-1000 - 2000.0f / 238 + 0.01f, 0, 239},
        {-1000 - 2000.0f / 238, 0, 240},
        {-5000, 0, 240},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(code_of(c.amplitude), c.code) << c.amplitude;
        EXPECT_EQ(raster_class(table, c.amplitude), c.cls) << c.amplitude;
    }
    // The null has to be recognised before the factor is applied, since the scaled value would no
    // longer match the null and would land far below the range.
    EXPECT_EQ(raster_amplitude(null_sample, 7), 0.0f) << "a null sample is amplitude 0";
    EXPECT_EQ(raster_amplitude(-3.5f, 2), -7.0f);
    // The step divides by n - 2, which is zero for two colours.
    EXPECT_TRUE(raster_breakpoints(0, 1, 2).empty()) << "two colours make no table";
}

// A trace covers columns 0 to trunc(S), one more than the whole part of its spacing. A spacing of
// 16.0 therefore needs 17 columns and goes up to 24, while 12.3 needs 13 and fits in 16.
TEST(RasterColours, TheWidthIsTheNextMultipleOfEightAboveTheSpacing) {
    EXPECT_EQ(raster_width(12.3), 16);
    EXPECT_EQ(raster_width(16.0), 24);
    EXPECT_EQ(raster_width(0.5), 8);
    EXPECT_EQ(raster_width(3e9), -1) << "too wide to hold";
}

TEST(RasterColours, SampleIndexOfAPositionAndFromZero) {
    const well_log depth = depth_traces(1000, 0.5f, {ramp(10, 0, 1)});
    const well_log time = time_traces(0, 4000, {ramp(10, 0, 1)});
    EXPECT_EQ(raster_sample_index(&depth, 1001.2, 1000, 10), 2);
    EXPECT_EQ(raster_sample_index(&depth, 1001.3, 1000, 10), 3);
    EXPECT_EQ(raster_sample_index(&depth, 990, 1000, 10), 0) << "clamped above";
    EXPECT_EQ(raster_sample_index(&depth, 2000, 1000, 10), 9) << "clamped below";
    EXPECT_EQ(raster_sample_index(&time, 10000, 0, 10), 3) << "microseconds on a time curve";
    EXPECT_EQ(raster_sample_index_from_zero(&time, 0.010), 3) << "seconds from zero";
    // The curve's own start of 1000 plays no part in this variant: 3.2 / 0.5 = 6.4 gives sample 6.
    EXPECT_EQ(raster_sample_index_from_zero(&depth, 3.2), 6);
    const well_log flat = depth_traces(1000, 0, {ramp(10, 0, 1)});
    EXPECT_EQ(raster_sample_index(&flat, 1005, 1000, 10), 0) << "no step, no division";
}

class ColourRasters : public RasterFixture {};

// With 100 samples on 400 rows each sample spans four, and neighbouring samples meet at rows 4, 8,
// 12 and so on. Those rows belong to the later sample, so row 4 shows sample 1, which is what row
// / 4 expresses.
TEST_F(ColourRasters, HundredSamplesOnFourHundredRowsTheLaterSampleWinsTheSharedRow) {
    std::vector<float> v = ramp(100, -500, 10);
    v[50] = null_sample;
    const well_log w = depth_traces(1000, 1, {v});
    call c;
    c.cgm = 1;
    const metafile m = metafile_of([&] { c.trace(nullptr, w, 1); });
    ASSERT_EQ(m.arrays.size(), 1u);
    const cell_array& a = m.arrays[0];
    EXPECT_EQ(a.nx, 11) << "columns 0 .. trunc(S) of a spacing of 10";
    EXPECT_EQ(a.ny, 400);
    for (int row = 0; row < 400; ++row) {
        const int k = std::min(row / 4, 99);
        const float amplitude = k == 50 ? 0.0f : v[size_t(k)];
        ASSERT_EQ(a.at(0, row), class_of(amplitude)) << "row " << row;
        // The first and the last column must agree, as a plain trace does not vary across its
        // width.
        ASSERT_EQ(a.at(10, row), a.at(0, row)) << "row " << row;
    }
    // Written as the raster stores its rows, the bottom one first: P is the
    // bottom left corner, Q the top right, R the bottom right.
    EXPECT_EQ(a.precision, 8) << "one byte a cell";
    EXPECT_EQ(a.p.x, 0);
    // The raster spans device rows 0 to 399, so its bottom edge is at 32000 - 400. The corners are
    // cell edges, not cell centres, which is why the right-hand x is 11 for columns 0 to 10.
    EXPECT_EQ(a.p.y, 32000 - 400);
    EXPECT_EQ(a.q.x, 11);
    EXPECT_EQ(a.q.y, 32000);
    EXPECT_EQ(a.r.x, 11);
    EXPECT_EQ(a.r.y, 32000 - 400);
}

TEST_F(ColourRasters, OnTheDeviceEachSampleTakesItsBitmapColourAndThePaddingIsNotPainted) {
    std::vector<float> v = ramp(100, -500, 10);
    v[50] = null_sample;
    const well_log w = depth_traces(1000, 1, {v});
    canvas screen(600, 400);
    const plat::colorref green = plat::rgb(10, 200, 30);
    // A known background is painted first so that a pixel the drawer left alone can be told from
    // one it painted.
    paint_canvas(screen, 600, 400, green);
    call c;
    c.x_origin = 100;
    c.trace(screen.dc, w, 1);
    EXPECT_EQ(err_code(), 0);
    // Rows 201 and 202 fall on sample 50, the null one, and must show the colour of amplitude 0.
    for (int row : {0, 1, 5, 201, 202, 399}) {
        const int k = std::min(row / 4, 99);
        const float amplitude = k == 50 ? 0.0f : v[size_t(k)];
        EXPECT_EQ(screen.at(100, row), slot_colour(code_of(amplitude))) << "row " << row;
        EXPECT_EQ(screen.at(110, row), slot_colour(code_of(amplitude))) << "row " << row;
    }
    // A spacing of 10 gives a bitmap 16 wide, but the trace owns columns 0 to 10. With the origin
    // at 100 the last painted pixel is 110, and the padding from 111 on must not cover a
    // neighbouring trace.
    EXPECT_EQ(screen.at(111, 10), green) << "the bitmap's padding past the trace stays unpainted";
    EXPECT_EQ(screen.at(99, 10), green);
}

TEST_F(ColourRasters, ReversedOrderPutsTheLastTraceFirstAndStaticsMoveATraceDown) {
    // Each trace is constant, so any one row identifies it and the vertical position plays no part
    // in this check.
    well_log w = depth_traces(1000, 1, {ramp(100, -600, 0), ramp(100, 0, 0), ramp(100, 600, 0)});
    trace_words::set_reverse_order(&w, true);
    call c;
    c.cgm = 1;
    metafile m = metafile_of([&] { c.trace(nullptr, w, 3); });
    ASSERT_EQ(m.arrays.size(), 3u);
    EXPECT_EQ(m.arrays[0].p.x, 0);
    EXPECT_EQ(m.arrays[0].at(3, 100), class_of(600)) << "column 0 shows the last trace";
    EXPECT_EQ(m.arrays[2].p.x, 20);
    EXPECT_EQ(m.arrays[2].at(3, 100), class_of(-600));

    // Time traces at 4 ms, 1000 device units a second: a static of 20 ms
    // moves the second trace 20 units down.
    well_log t = time_traces(0, 4000, {ramp(100, 100, 0), ramp(100, 200, 0)});
    // Statics are in microseconds: 20000 is 0.02 s, and 0.02 * 1000 = 20 rows. The first trace's
    // zero leaves it at the top edge as a reference.
    t.trace_values1 = std::vector<float>{0, 20000};
    call tc;
    tc.cgm = 1;
    tc.top_value = 0;
    tc.window_top = 0;
    tc.window_bottom = 0.4f;
    tc.vscale = 1000;
    m = metafile_of([&] { tc.trace(nullptr, t, 2); });
    ASSERT_EQ(m.arrays.size(), 2u);
    EXPECT_EQ(m.arrays[0].q.y, 32000) << "the top edge";
    EXPECT_EQ(m.arrays[1].q.y, 32000 - 20);
}

TEST_F(ColourRasters, ADepthTraceIsShiftedByItsStaticThroughTheFunctionInTheFunctionsOwnUnit) {
    // A curve in metres from 1000 ft; the well's function speaks feet. The
    // static's depth shift comes from the time at the start depth taken in
    // feet, moved by the static and turned back into metres.
    const xs_well well = seistest::well_with_td();
    // The function's curve is a reference into the well, so the well must stay alive for the whole
    // test.
    const well_log& d = well.curves[0].log;
    // 304.8 m is 1000 ft, the same depth in the curve's unit. Passing 304.8 to the function
    // unconverted would read the time at the wrong depth and give another shift.
    const float start_m = 304.8f;
    well_log w = depth_traces(start_m, 1, {ramp(200, 100, 0), ramp(200, 200, 0)});
    w.desc.depth_units = 1;
    w.trace_values1 = std::vector<float>{0, 20000};
    const float t0 = td_get_time_from_depth(1000.0f, &d);
    const float moved_ft = td_get_depth_from_time(t0 + 0.02f, &d);
    // A function that returned the start depth again would make the expected shift zero, and the
    // check at the end would then pass for a static that was ignored.
    ASSERT_GT(moved_ft, 1000.0f);
    const double shift_m = moved_ft / COORD_FEET_PER_METRE - start_m;
    call c;
    c.cgm = 1;
    c.unit = 1;
    c.top_value = c.window_top = start_m;
    c.window_bottom = start_m + 100;
    c.depth_to_time = &d;
    const metafile m = metafile_of([&] { c.trace(nullptr, w, 2); });
    ASSERT_EQ(m.arrays.size(), 2u);
    EXPECT_EQ(m.arrays[0].q.y, 32000);
    // The window's 100 m fill 400 rows, so a metre is four rows. One row of tolerance allows for
    // rounding to whole rows.
    EXPECT_NEAR(32000 - m.arrays[1].q.y, shift_m * 4, 1.0) << "moved down by the depth shift";
}

TEST_F(ColourRasters, AWindowShorterThanAStepFillsTheRectangleAndAnEmptyOneDrawsNothing) {
    const well_log w = depth_traces(1000, 10, {ramp(20, -500, 50)});
    call c;
    c.cgm = 1;
    // The window covers 4 ft of a 10 ft step, so no second sample falls inside it. The first
    // sample has to fill all 400 rows rather than leave part of the rectangle unset.
    c.window_bottom = 1004; // 0.4 of a step
    metafile m = metafile_of([&] { c.trace(nullptr, w, 1); });
    EXPECT_EQ(err_code(), 0);
    ASSERT_EQ(m.arrays.size(), 1u);
    for (int row = 0; row < 400; row += 57)
        EXPECT_EQ(m.arrays[0].at(0, row), class_of(-500)) << row;

    // A window of no height is a valid request for nothing: no cell array is written and no error
    // is raised, although its height would make a zero divisor.
    c.window_bottom = c.window_top;
    m = metafile_of([&] { c.trace(nullptr, w, 1); });
    EXPECT_EQ(err_code(), 0);
    EXPECT_TRUE(m.arrays.empty());
}

TEST_F(ColourRasters, CellArraysComeInChunksOfWholeRowsAndAWidePanelInPiecesOfARow) {
    // Three traces of a panel on 1200 rows: 31 columns, 516 rows a chunk.
    const well_log w =
        depth_traces(1000, 1, {ramp(300, -100, 1), ramp(300, 0, 1), ramp(300, 100, 1)});
    call c;
    c.cgm = 1;
    c.box = {0, 0, 599, 1199};
    c.window_bottom = 1300;
    // The offset moves the raster seven rows down, so its top edge is at row 7 and 1200 - 7 = 1193
    // of its rows fit.
    c.y_offset = -7;
    metafile m = metafile_of([&] { c.prestack(nullptr, w, 3); });
    ASSERT_EQ(m.arrays.size(), 3u);
    // The raster's last 7 rows lie below the plotting rectangle and are
    // left out, as a device's clip leaves them out.
    const int rows[] = {516, 516, 161};
    for (int j = 0; j < 3; ++j) {
        const cell_array& a = m.arrays[size_t(2 - j)]; // the bottom chunk comes first
        const int top = 32000 - (j * 516 + 7);
        EXPECT_EQ(a.nx, 31) << j;
        EXPECT_EQ(a.ny, rows[j]) << j;
        EXPECT_EQ(a.p.x, 0);
        EXPECT_EQ(a.p.y, top - rows[j]) << j;
        EXPECT_EQ(a.q.x, 31);
        EXPECT_EQ(a.q.y, top) << j;
        EXPECT_EQ(a.r.x, 31);
        EXPECT_EQ(a.r.y, top - rows[j]) << j;
    }
    EXPECT_EQ(m.arrays[0].q.y, m.arrays[1].r.y) << "each chunk's top is the next one's bottom";
    // The middle chunk starts at raster row 516, and at four rows a sample that is sample 129.
    // Column 25 lies in the third trace, whose values start at 100.
    EXPECT_EQ(m.arrays[1].at(25, 0), class_of(100 + 129)) << "row 516 shows sample 129";

    // 1700 traces: 17001 columns, more than an element holds, so each row is
    // written in two pieces.
    std::vector<std::vector<float>> many(1700, ramp(3, 0, 1));
    const well_log wide = depth_traces(1000, 1, many);
    call wc;
    wc.cgm = 1;
    wc.box = {0, 0, 17000, 2};
    wc.window_bottom = 1003;
    m = metafile_of([&] { wc.prestack(nullptr, wide, 1700); });
    // A single row of 17001 cells exceeds the 16000 limit, so it is cut into 16000 and 1001. Three
    // rows of two pieces make six elements, and the second piece starts at x 16000.
    ASSERT_EQ(m.arrays.size(), 6u);
    EXPECT_EQ(m.arrays[0].nx, 16000);
    EXPECT_EQ(m.arrays[1].nx, 1001);
    EXPECT_EQ(m.arrays[1].p.x, 16000);
    EXPECT_EQ(m.arrays[1].ny, 1);
    EXPECT_EQ(m.arrays[0].q.y, 32000 - 2) << "the bottom row first";
    EXPECT_EQ(m.arrays[2].q.y, 32000 - 1);
}

TEST_F(ColourRasters, AFailedHandOverToTheBitmapPaintsNothing) {
    canvas screen(40, 20);
    const plat::colorref green = plat::rgb(10, 200, 30);
    paint_canvas(screen, 40, 20, green);
    well_log w;
    trace_words::set_palette_slot(&w, 0);
    raster_request q;
    q.routine = "draw_color_trace";
    q.trace_messages = true;
    q.dc = screen.dc;
    q.curve = &w;
    q.low = -1000;
    q.high = 1000;
    raster_target target(q);
    // Opening and filling must succeed while the palette still exists, so that the fault arises in
    // load() and not earlier.
    ASSERT_TRUE(target.open(16, 10));
    target.raster().fill(0, 15, 0, 9, 5);
    destroy_palette(0); // the slot's colours are gone: the bitmap refuses the codes
    EXPECT_FALSE(target.load());
    // Painting after the failed load is deliberate: the target must remember that its bitmap is
    // not valid and leave the canvas alone.
    target.paint(0, 0, 0, 16);
    EXPECT_EQ(screen.at(3, 3), green) << "nothing stale was painted";
    ASSERT_GT(err_depth(), 0);
    // The last entry on the stack is the newest, so the target's own message sits above the fault
    // it reacted to, under the routine name given in the request.
    EXPECT_STREQ(err_entry_at(err_depth() - 1)->message, "Error:  set_dib_data() call failed.")
        << "traced over the bitmap's own fault";
    EXPECT_STREQ(err_entry_at(err_depth() - 1)->name, "draw_color_trace");
}

TEST_F(ColourRasters, SmoothDrawersInterpolateBetweenTracesAndSamples) {
    // Two traces 600 apart, each rising 100 a sample: the first band of the
    // window starts at its sample and is 1.5 samples high, the others run
    // between sample centres; across, u = column / 11.
    const well_log w = depth_traces(1000, 1, {ramp(100, -900, 100), ramp(100, -300, 100)});
    call c;
    c.cgm = 1;
    metafile m = metafile_of([&] { c.smooth_trace(nullptr, w, 2); });
    ASSERT_EQ(m.arrays.size(), 1u);
    const cell_array& a = m.arrays[0];
    EXPECT_EQ(a.p.x, 5) << "from the centre of the first trace";
    EXPECT_EQ(a.nx, 11);
    const struct {
        int row;
        float left;
    } rows[] = {{0, -900}, {2, -900 + 100.0f * 2 / 7}, {6, -800}, {8, -760}, {10, -700},
                {11, -680}};
    for (const auto& r : rows)
        for (int col : {0, 5, 10}) {
            const float value = r.left + 600.0f * float(col) / 11;
            EXPECT_EQ(a.at(col, r.row), class_of(value)) << "row " << r.row << " column " << col;
        }

    // Copies of one trace stay constant across.
    const well_log one = depth_traces(1000, 1, {ramp(100, -500, 10)});
    m = metafile_of([&] { c.smooth_panel(nullptr, one, 1, 3); });
    ASSERT_EQ(m.arrays.size(), 1u);
    // The raster runs from the centre of the first copy to the centre of the last, 5 to 25 with
    // both ends included, hence 21 columns.
    EXPECT_EQ(m.arrays[0].nx, 21);
    for (int col = 0; col < 21; ++col)
        EXPECT_EQ(m.arrays[0].at(col, 40), m.arrays[0].at(0, 40)) << col;
}

// Interpolating across needs two neighbouring traces, so a single one leaves just the white
// background. This counts as a normal result and raises no error. The painted area runs from the
// trace's centre at 5 to 20, the 16 columns of the bitmap.
TEST_F(ColourRasters, ASmoothDrawerWithOneTracePaintsOnlyTheBackground) {
    const well_log w = depth_traces(1000, 1, {ramp(100, -500, 10)});
    canvas screen(100, 400);
    const plat::colorref green = plat::rgb(10, 200, 30);
    paint_canvas(screen, 100, 400, green);
    call c;
    c.smooth_trace(screen.dc, w, 1);
    EXPECT_EQ(err_code(), 0);
    for (int x : {5, 12, 20})
        for (int y : {0, 200, 399})
            EXPECT_EQ(screen.at(x, y), plat::rgb(255, 255, 255)) << x << "/" << y;
    EXPECT_EQ(screen.at(4, 200), green);
    EXPECT_EQ(screen.at(21, 200), green);

    c.cgm = 1;
    const metafile m = metafile_of([&] { c.smooth_trace(nullptr, w, 1); });
    ASSERT_EQ(m.arrays.size(), 1u);
    const int background = m.arrays[0].at(0, 0);
    for (int cell : m.arrays[0].cells)
        ASSERT_EQ(cell, background);
    // Each colour entry is an index followed by red, green and blue. The flag starts false so that
    // a background index the metafile never defined fails the test.
    bool white = false;
    for (const auto& e : m.colours)
        if (e[0] == background) white = e[1] == 255 && e[2] == 255 && e[3] == 255;
    EXPECT_TRUE(white) << "the background cells are white";
}

TEST_F(ColourRasters, GathersStandApartByTheirGap) {
    well_log w = depth_traces(1000, 1,
                              {ramp(100, -800, 0), ramp(100, -400, 0), ramp(100, 0, 0),
                               ramp(100, 400, 0), ramp(100, 800, 0)});
    w.type = CRV_PRESTACK;
    crv_extra_list block{};
    block.words[0] = 2;    // empty columns between gathers
    block.words[5] = 2;    // gathers
    block.values = {2, 3}; // traces of each
    w.extra_list = block;
    call c;
    c.cgm = 1;
    // At 71 columns an element holds 16000 / 71 = 225 rows, so a box of 200 rows keeps the raster
    // in one array and the row numbers below can be used directly.
    c.box = {0, 0, 599, 199}; // one chunk
    c.window_bottom = 1050;
    metafile m = metafile_of([&] { c.prestack(nullptr, w, 5); });
    ASSERT_EQ(m.arrays.size(), 1u);
    const cell_array& a = m.arrays[0];
    // Two traces, two empty columns and three traces make seven columns of 10, plus the closing
    // one.
    EXPECT_EQ(a.nx, 71);
    const int gap_cell = a.at(30, 50);
    const struct {
        int col;
        int cls;
    } cells[] = {{5, class_of(-800)},
                 {15, class_of(-400)},
                 {45, class_of(0)},
                 {55, class_of(400)},
                 {65, class_of(800)}};
    for (const auto& cell : cells)
        EXPECT_EQ(a.at(cell.col, 50), cell.cls) << cell.col;
    // The second trace ends at column 20 and the third starts at column 40, so these columns must
    // all hold the same background cell.
    for (int col = 21; col < 40; ++col)
        EXPECT_EQ(a.at(col, 50), gap_cell) << col;
    EXPECT_NE(gap_cell, class_of(-400));

    m = metafile_of([&] { c.smooth_prestack(nullptr, w, 5); });
    ASSERT_EQ(m.arrays.size(), 1u);
    const cell_array& s = m.arrays[0];
    EXPECT_EQ(s.at(0, 50), class_of(-800));
    // The smooth raster starts at the first trace's centre, so its column 40 is the centre of the
    // third trace, with the value 0. Column 45 is five steps on towards 400, out of 11.
    EXPECT_EQ(s.at(45, 50), class_of(0 + 400.0f * 5 / 11)) << "between the second gather's traces";
    // Column 10 is the centre of the first gather's last trace. Blending beyond it would mix
    // traces of different gathers.
    for (int col = 11; col < 40; ++col)
        EXPECT_EQ(s.at(col, 50), gap_cell) << "no band across a gap";
}

TEST_F(ColourRasters, PanelCopiesRunOnAndSyntheticCopiesKeepToTheirBand) {
    const well_log w = depth_traces(1000, 1, {ramp(100, -500, 10)});
    call c;
    c.cgm = 1;
    c.width_factor = 0.24f; // a spacing of 2.4, columns 2 wide
    metafile m = metafile_of([&] { c.panel(nullptr, w, 1, 5); });
    ASSERT_EQ(m.arrays.size(), 5u);
    // Each copy starts where the last one ended, so the columns stay joined. Placing copies by the
    // exact spacing of 2.4 would give 0, 2, 4, 7, 9 and leave columns between them unpainted.
    const int at[] = {0, 2, 4, 6, 8};
    for (int j = 0; j < 5; ++j) {
        EXPECT_EQ(m.arrays[size_t(j)].p.x, at[j]) << j;
        EXPECT_EQ(m.arrays[size_t(j)].nx, 2) << j;
    }

    well_log synthetic;
    synthetic.type = 5002;
    synthetic.index_kind = td::index_depth;
    synthetic.desc.top_depth = 1000;
    synthetic.desc.step = 1;
    const std::vector<float> values = ramp(100, -500, 10);
    // A synthetic keeps its values in samples, not in the traces that the other curves here use.
    synthetic.samples.assign(values.begin(), values.end());
    synthetic.sample_count = 100;
    call s;
    s.cgm = 1;
    s.x_origin = 100;
    s.band_right = 130;
    m = metafile_of([&] { s.synth(nullptr, synthetic, 3); });
    ASSERT_EQ(m.arrays.size(), 1u);
    EXPECT_EQ(m.arrays[0].p.x, 100);
    EXPECT_EQ(m.arrays[0].nx, 30);
    for (int col = 0; col < 30; ++col)
        EXPECT_EQ(m.arrays[0].at(col, 41), class_of(-500 + 100)) << col;
    s.band_right = 110; // the band and half its width: up to 115
    m = metafile_of([&] { s.synth(nullptr, synthetic, 3); });
    ASSERT_EQ(m.arrays.size(), 1u);
    // The band is 10 wide and allows half as much again, so columns 100 to 115 remain, both ends
    // included, out of the 30 that three copies would take.
    EXPECT_EQ(m.arrays[0].nx, 16);
}

TEST_F(ColourRasters, TheMetafileShowsThePaletteColourOfEachClass) {
    const well_log w = depth_traces(1000, 1, {ramp(100, -500, 10)});
    call c;
    c.cgm = 1;
    const metafile m = metafile_of([&] { c.trace(nullptr, w, 1); });
    std::map<int, plat::colorref> defined;
    for (const auto& e : m.colours) {
        EXPECT_TRUE(e[0] >= 1 && e[0] <= 255) << "index " << e[0];
        // emplace reports false for an index that is already present, which turns a second
        // definition of the same index into a failure.
        EXPECT_TRUE(defined.emplace(e[0], plat::rgb(e[1], e[2], e[3])).second) << "index " << e[0] << " defined twice";
    }
    raster_colours classes;
    ASSERT_TRUE(raster_metafile_colours(nullptr, "test", 0, -1000, 1000, 240, &classes));
    // Going from a class to a colour takes two steps, class to table index and index to the colour
    // the metafile defined, so a fault in either table shows up here.
    const auto colour_of = [&](int k) { return defined[classes.indexes[size_t(k)]]; };
    EXPECT_EQ(colour_of(1), slot_colour(239)) << "class 1: above the high end";
    EXPECT_EQ(colour_of(120), slot_colour(code_of(0))) << "the middle class";
    // The classes and white fit the table: every class in its own colour.
    EXPECT_EQ(colour_of(240), slot_colour(0)) << "class n: below the low end";
    // A set is used because palette codes may share a colour, with each other or with white, and a
    // shared colour takes a single index.
    std::set<plat::colorref> colours{plat::rgb(255, 255, 255)};
    for (int code = 0; code < 240; ++code) colours.insert(slot_colour(code));
    EXPECT_EQ(defined.size(), colours.size()) << "the raster's colours and white, each defined once";
    // Classes count down from the high end, so a grey palette that brightens with its code must
    // darken, or stay level, as the class rises.
    for (int k = 2; k <= 240; ++k)
        ASSERT_LE(plat::get_r(colour_of(k)), plat::get_r(colour_of(k - 1))) << "grey falls with the class " << k;
    for (const cell_array& a : m.arrays)
        for (int cell : a.cells) ASSERT_TRUE(defined.count(cell)) << "cell index " << cell;
}

TEST_F(ColourRasters, FaultsAreNamedAndNothingIsDrawn) {
    const well_log good = depth_traces(1000, 1, {ramp(100, -500, 10)});
    well_log no_palette = good;
    trace_words::set_palette_slot(&no_palette, 5);
    const well_log no_step = depth_traces(1000, 0, {ramp(100, -500, 10)});
    // The same missing palette gives different codes on the two outputs, as each one meets the
    // fault at a different step. The other two cases would otherwise divide by zero, once for the
    // trace spacing and once for the sample index.
    const struct {
        const well_log* curve;
        float tpi;
        int cgm;
        int code;
        const char* what;
    } cases[] = {
        {&no_palette, 10, 1, ERR_SETTING, "a slot without colours (metafile)"},
        {&no_palette, 10, 0, ERR_MEMORY, "a slot without colours (device)"},
        {&good, 0, 1, ERR_ARGUMENT, "no traces per inch"},
        {&no_step, 10, 1, ERR_SETTING, "no sample step"},
    };
    canvas screen(100, 400);
    for (const auto& k : cases) {
        // The stack outlives a call, so without this a later case would read the code and the
        // first entry left by an earlier one.
        err_clear();
        call c;
        c.cgm = k.cgm;
        c.tpi = k.tpi;
        const metafile m = metafile_of([&] { c.trace(screen.dc, *k.curve, 1); });
        EXPECT_EQ(err_code(), k.code) << k.what;
        ASSERT_GT(err_depth(), 0) << k.what;
        // Entry 0 is the oldest on the stack, so the drawer itself has to be named there whatever
        // is added after it.
        EXPECT_STREQ(err_entry_at(0)->name, "draw_color_trace") << k.what;
        EXPECT_TRUE(m.arrays.empty()) << k.what;
    }
}

} // namespace
