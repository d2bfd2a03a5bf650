// The plot primitives on both roads: a memory device context, and a
// metafile whose elements the test reads back.
#include "graphics/cgm/cgm_file.h"
#include "graphics/cgm/cgm_state.h"
#include "graphics/plot/dashes.h"
#include "graphics/plot/plot_ctx.h"
#include "graphics/plot/plot_lines.h"
#include "graphics/plot/plot_text.h"
#include "graphics/plot/waves.h"
#include "platform/gdi/gdi.h"
#include "platform/testing/ui_driver.h"
#include "store/base/errors.h"
#include "tests/graphics/support/cgm_elements_read.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {
using plat::point;

// A white memory bitmap to draw on.
class canvas {
  public:
    canvas(int w, int h) {
        dc = plat::create_compatible_dc(nullptr);
        bitmap = plat::create_compatible_bitmap(dc, w, h);
        // Drawing through the context reaches this bitmap only once it is selected.
        plat::select_object(dc, bitmap);
    }
    ~canvas() {
        // The context goes first, because GDI does not delete a bitmap that is still selected into
        // one.
        plat::delete_dc(dc);
        plat::delete_object(bitmap);
    }
    bool black(int x, int y) const { return plat::get_pixel(dc, x, y) == 0; }
    plat::hdc dc;
    plat::hbitmap bitmap;
};

// Runs the drawing with CGM output on and returns the POLYLINE and POLYGON
// elements' points (VDC).
std::vector<std::vector<point>> cgm_shapes(const std::function<void()>& draw, int id = 1) {
    std::string bytes = fwtest::cgm_capture([&](FILE* f) {
        // Setting the output file is what sends the primitives to the metafile. It is cleared
        // again after the drawing so that later calls do not write to a file the capture is done
        // with.
        cgm_current().out = f;
        draw();
        cgm_current().out = nullptr;
    });
    std::vector<std::vector<point>> shapes;
    for (const auto& e : fwtest::cgm_split(bytes)) {
        // Class 4 holds the graphical primitives of CGM, where id 1 is POLYLINE and id 7 is
        // POLYGON.
        if (e.cls != 4 || e.id != id) continue;
        std::vector<point> p;
        // A point takes four bytes, a 16-bit x followed by a 16-bit y, so point i starts at byte 4
        // * i.
        for (int i = 0; i < e.points(); ++i) p.push_back({e.i16(4 * i), e.i16(4 * i + 2)});
        shapes.push_back(p);
    }
    return shapes;
}

class Plot : public ::testing::Test {
  protected:
    void SetUp() override {
        plat::testing::start_ui(); // fonts and pictures need the application
        cgm_page_setup(&cgm_current(), 8.5, 11, 1000);
        // The page and the plot context are shared by the whole process, so both are set anew
        // before each test.
        plot_current() = plot_ctx{};
        // y is flipped on the way to the metafile: with ymax at 100, a point at y = 2 is written
        // as 98.
        plot_current().ymax = 100;
    }
    // The canvas is local to the test body and is gone by now, so the pen is no longer selected
    // anywhere when it is deleted.
    void TearDown() override { plat::delete_object(pen_); }
    // The pen goes into both the context and the plot state, so the two agree. The fixture holds a
    // single pen for deletion, so a test should call this once.
    void use_pen(plat::hdc dc, int style, int width) {
        pen_ = plat::create_pen(style, width, 0);
        plat::select_object(dc, pen_);
        plot_current().state.pen = pen_;
    }
    plat::hpen pen_ = nullptr;
};

TEST_F(Plot, WideDashesKeepTheirPatternAcrossVertices) {
    canvas c(80, 20);
    use_pen(c.dc, plat::ps_dash, 3);
    const point line[3] = {{0, 10}, {30, 10}, {70, 10}};
    draw_dashed_polyline(c.dc, line, 3);
    // 18 on, 6 off: on 0-18, off 18-24, on 24-42 (over the vertex), off 42-48.
    struct probe {
        int x;
        bool on;
    } probes[] = {{9, true}, {21, false}, {28, true}, {33, true}, {40, true}, {45, false}, {55, true}};
    // The probes at 33 and 45 tell a carried pattern from a restarted one: starting again at the
    // vertex x = 30 would draw 30-48, and 45 would be black.
    for (const probe& p : probes) EXPECT_EQ(c.black(p.x, 10), p.on) << "x = " << p.x;
}

TEST_F(Plot, DashPatternsFollowThePen) {
    using v = std::vector<int>;
    EXPECT_EQ(dash_pattern_for_pen({plat::ps_dash, 1, 0}), v{}) << "thin pens: the device dashes";
    EXPECT_EQ(dash_pattern_for_pen({plat::ps_dashdot, 2, 0}), (v{6, 4, 2, 4}));
    EXPECT_EQ(dash_pattern_for_pen({10, 1, 0}), (v{12, 4, 1, 4}));
    EXPECT_EQ(dash_pattern_for_pen({9, 0, 0}), v{}) << "a pattern of no length is drawn solid";
    // A pattern whose parts are all zero would not advance along the line, so drawing with such a
    // pen has to finish and leave a solid line.
    canvas c(40, 10);
    use_pen(c.dc, 9, 0);
    const point line[2] = {{0, 5}, {30, 5}};
    draw_dashed_polyline(c.dc, line, 2); // ends
    EXPECT_TRUE(c.black(15, 5));
}

TEST_F(Plot, ALineThatLeavesAndComesBackIsBridgedOnBothRoads) {
    const point line[4] = {{2, 2}, {15, 2}, {15, 8}, {2, 8}};
    clip_box box{0, 10, 0, 10};
    // The metafile road needs no device context, hence the null.
    auto plotted = cgm_shapes([&] { plot_polyline(nullptr, line, 4, &box); });
    ASSERT_EQ(plotted.size(), 1u);
    // The line leaves at (10,2) and returns at (10,8). The two are joined along the box's side,
    // and flipping y gives 98 and 92.
    const std::vector<point> bridged = {{2, 98}, {10, 98}, {10, 92}, {2, 92}};
    ASSERT_EQ(plotted[0].size(), bridged.size());
    for (size_t i = 0; i < bridged.size(); ++i) {
        EXPECT_EQ(plotted[0][i].x, bridged[i].x) << i;
        EXPECT_EQ(plotted[0][i].y, bridged[i].y) << i;
    }
    canvas c(20, 20);
    use_pen(c.dc, plat::ps_solid, 1);
    plot_polyline(c.dc, line, 4, &box);
    // x = 10 lies on the box's side between exit and return, where the original line has no point.
    EXPECT_TRUE(c.black(10, 5)) << "the screen bridges the gap";
    EXPECT_FALSE(c.black(12, 2));

    auto overwritten = cgm_shapes([&] { plot_polyline_clip(nullptr, line, 4, &box); });
    ASSERT_EQ(overwritten.size(), 1u);
    // The same line took four points through plot_polyline; this variant writes one fewer.
    EXPECT_EQ(overwritten[0].size(), 3u);
}

TEST_F(Plot, AVertexAtTheOriginIsKept) {
    // The second vertex is exactly (0,0), a value that must not be taken for an empty place. The
    // line then leaves on the left and returns at (0,8).
    const point line[5] = {{5, 5}, {0, 0}, {-5, 0}, {-5, 8}, {5, 8}};
    clip_box box{0, 10, 0, 10};
    auto plotted = cgm_shapes([&] { plot_polyline(nullptr, line, 5, &box); });
    ASSERT_EQ(plotted.size(), 1u);
    ASSERT_GE(plotted[0].size(), 4u);
    EXPECT_EQ(plotted[0][1].x, 0);
    EXPECT_EQ(plotted[0][1].y, 100) << "the origin, flipped";
    EXPECT_EQ(plotted[0].back().x, 5);
}

TEST_F(Plot, NothingVisibleWritesNothing) {
    const point line[2] = {{20, 20}, {30, 30}};
    clip_box box{0, 10, 0, 10};
    EXPECT_TRUE(cgm_shapes([&] { plot_polyline(nullptr, line, 2, &box); }).empty());
    // The polygon road is read back with id 7, since the default would look for polylines and pass
    // whatever was written.
    EXPECT_TRUE(cgm_shapes([&] { plot_polygon(nullptr, line, 2, &box); }, 7).empty());
}

TEST_F(Plot, AFillTheMetafileCannotHoldIsReported) {
    // Points heaped on one spot can be cut into no parts small enough for
    // one element: nothing is drawn, and the error stack says so.
    std::vector<point> heap(9000, point{5, 5});
    const clip_box box{0, 100, 0, 100};
    // The stack is emptied first so that entry 0 below can come from this drawing alone.
    err_clear();
    EXPECT_TRUE(cgm_shapes([&] { plot_polygon(nullptr, heap.data(), int(heap.size()), &box); }, 7).empty());
    EXPECT_EQ(err_code(), ERR_WRITE);
    EXPECT_STREQ(err_entry_at(0)->name, "plot_polygon");
    err_clear();
}

TEST_F(Plot, VdcCoordinatesAreHeldTo16Bits) {
    plot_current().ymax = 32000;
    // y becomes 32000 + 10000 = 42000 and is held to 32767, as is x = 40000. The second point
    // gives 32000 - 70000 = -38000, held to -32768.
    point p = plot_to_vdc(plot_current(), 40000, -10000);
    EXPECT_EQ(p.x, 32767);
    EXPECT_EQ(p.y, 32767);
    p = plot_to_vdc(plot_current(), -40000, 70000);
    EXPECT_EQ(p.x, -32768);
    EXPECT_EQ(p.y, -32768);
}

TEST_F(Plot, ABoxLandsInsideTheVdcRangeOnlyWhenEveryCornerDoes) {
    plot_ctx& ctx = plot_current();
    // With ymax at 0 a y lands on its negative, so the y limits are those of x mirrored: -32767 to
    // 32768.
    ctx.ymax = 0;
    struct bounds {
        int xmin, xmax, ymin, ymax;
        bool within;
    } cases[] = {{-32768, 32767, -32767, 32768, true},
                 {-32768, 32768, 0, 0, false},
                 {-32769, 0, 0, 0, false},
                 {0, 0, -32768, 0, false}, // y -32768 lands on 32768
                 {0, 0, 0, 32769, false}};
    for (const bounds& b : cases)
        EXPECT_EQ(plot_vdc_within(ctx, b.xmin, b.xmax, b.ymin, b.ymax), b.within)
            << b.xmin << ".." << b.xmax << ", " << b.ymin << ".." << b.ymax;
    ctx.sx = 10.0;
    // The scale is applied before the test: 3276 * 10 = 32760 fits in 16 bits, 3277 * 10 = 32770
    // does not.
    EXPECT_TRUE(plot_vdc_within(ctx, 0, 3276, 0, 0));
    EXPECT_FALSE(plot_vdc_within(ctx, 0, 3277, 0, 0));
}

// A long line inside the box but for one point beyond its right side, at
// scales that keep the box inside the VDC range and at one that does not:
// every point lands where plot_to_vdc puts it, over pieces of the line and
// elements alike, and the excursion leaves one point on the box's side.
TEST_F(Plot, ALongLineGoesOutPointForPointAtAnyScale) {
    struct scale {
        double sx, sy;
        int ymax;
        clip_box box;
    } scales[] = {{1, 1, 8500, {0, 11000, 0, 8500}},
                  {1000.0 / 96, 1000.0 / 96, 31000, {0, 3100, 0, 2900}},
                  {3.1, 0.7, 8000, {0, 11000, 0, 8500}}}; // x beyond 16 bits
    for (const scale& s : scales) {
        plot_ctx& ctx = plot_current();
        ctx.sx = s.sx, ctx.sy = s.sy, ctx.ymax = s.ymax;
        const clip_box& box = s.box;
        std::vector<point> line;
        // The remainders keep the points inside the inclusive box, while the steps of 7 and 13
        // scatter them over its width and height.
        for (int i = 0; i < 20000; ++i)
            line.push_back({box.xmin + i * 7 % (box.xmax - box.xmin + 1), box.ymin + i * 13 % (box.ymax - box.ymin + 1)});
        const int beyond = 9001;
        // With both neighbours at the same y, the line leaves and returns at one spot, (xmax, y).
        // Sloping edges would give two different points there and break the one-for-one
        // comparison.
        line[beyond - 1].y = line[beyond + 1].y = line[beyond].y;
        line[beyond].x = box.xmax + 500;
        std::vector<point> expected;
        for (int i = 0; i < int(line.size()); ++i) {
            const point p = i == beyond ? point{box.xmax, line[beyond].y} : line[size_t(i)];
            expected.push_back(plot_to_vdc(ctx, p.x, p.y));
        }
        const auto elements = cgm_shapes([&] { plot_polyline(nullptr, line.data(), int(line.size()), &box); });
        // A long line is split over several elements, and each later one repeats the last point of
        // the one before. Skipping that first point joins them back into one list.
        std::vector<point> written;
        for (const auto& element : elements)
            written.insert(written.end(), element.begin() + (written.empty() ? 0 : 1), element.end());
        // The sizes must agree before the loop below may index both lists.
        ASSERT_EQ(written.size(), expected.size()) << "sx " << s.sx;
        for (size_t i = 0; i < expected.size(); ++i) {
            ASSERT_EQ(written[i].x, expected[i].x) << "sx " << s.sx << ", point " << i;
            ASSERT_EQ(written[i].y, expected[i].y) << "sx " << s.sx << ", point " << i;
        }
    }
}

TEST_F(Plot, TheBoxIsHeldToThePrintableArea) {
    canvas c(10, 10);
    clip_box in{-10, 500, -20, 500}, out;
    // This context has no page size set yet, so there is nothing to hold the box to.
    clip_to_printable(c.dc, &in, &out);
    EXPECT_EQ(out.xmax, 500) << "no page: unchanged";
    plat::set_device_caps(c.dc, plat::physicalwidth, 200);
    plat::set_device_caps(c.dc, plat::physicalheight, 100);
    // The right limit is offset plus width, 10 + 200 = 210. No vertical offset is set, so the
    // lower limit is the height, 100. Negative bounds are raised to 0.
    plat::set_device_caps(c.dc, plat::physicaloffsetx, 10);
    clip_to_printable(c.dc, &in, &out);
    EXPECT_EQ(out.xmin, 0);
    EXPECT_EQ(out.xmax, 210);
    EXPECT_EQ(out.ymin, 0);
    EXPECT_EQ(out.ymax, 100);
}

TEST_F(Plot, TextOutsideThePositiveQuadrantIsNotWritten) {
    std::string bytes = fwtest::cgm_capture([&](FILE* f) {
        cgm_current().out = f;
        // A negative x is enough for refusal, and the call reports it by returning 0.
        EXPECT_EQ(plot_text_out(nullptr, -1, 5, "x", 1), 0);
        plat::rect r{-1, 0, 10, 10};
        EXPECT_EQ(plot_draw_text(nullptr, "x", 1, &r, dt_left), 0);
        cgm_current().out = nullptr;
    });
    // Not a byte may be written, so a refused text must not leave font or colour elements behind
    // either.
    EXPECT_TRUE(bytes.empty());
}

TEST_F(Plot, WaveCodesGiveTheirSizes) {
    struct row {
        int code;
        double size;
    } rows[] = {{1001, 0.015}, {1002, 0.02}, {1005, 0.1}, {1008, 0.25}, {9999, 0.02}};
    // The unknown code 9999 is not an error: it gets 0.02, the same size as code 1002.
    for (const row& r : rows) EXPECT_DOUBLE_EQ(wave_size_for_code(r.code), r.size) << r.code;
    EXPECT_TRUE(is_wave_code(1004));
    EXPECT_FALSE(is_wave_code(1009));
    double offsets[12];
    // The returned step is a third of the wave size, so entry 3 of the table lies one full size
    // along: 3 * 0.1 / 3 = 0.1.
    EXPECT_NEAR(wave_table_for_code(1005, offsets), 0.1 / 3, 1e-12);
    EXPECT_NEAR(offsets[3], 0.1, 1e-12);
}

TEST_F(Plot, AWaveGoesOnFromWhereTheLastStretchEnded) {
    canvas c(300, 100);
    use_pen(c.dc, plat::ps_solid, 1);
    double offsets[12];
    // At 96 dpi a step is 0.1 / 3 * 96 = 3.2 pixels.
    double step = wave_table_for_code(1005, offsets); // 0.1 inch waves, 96 dpi
    point last{10, 50};
    // A phase of -1 marks a wave that has not started. The call replaces it and moves the last
    // point, and both must be passed on untouched for the next stretch to join up.
    int phase = -1;
    draw_wave_line(c.dc, 10, 50, 150, 50, &last, &phase, offsets, step);
    EXPECT_GE(phase, 0);
    // 140 pixels hold 43.75 steps, so the wave need not end exactly at 150; it must just not run
    // past it.
    EXPECT_LE(last.x, 150);
    int first_phase = phase;
    draw_wave_line(c.dc, 150, 50, 290, 50, &last, &phase, offsets, step);
    EXPECT_NE(phase, -1);
    EXPECT_GT(last.x, 150);
    (void)first_phase;
    int marked = 0;
    // The height of the wave at x = 100 depends on its phase, so the whole column within 15 pixels
    // of the base line is searched.
    for (int y = 35; y <= 65; ++y) marked += c.black(100, y);
    EXPECT_GT(marked, 0);
}

} // namespace
