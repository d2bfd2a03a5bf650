// Text on a device context: lines of a text stepping down by the line height,
// and text placed in a box (left, centred, right, clipped, with underlined
// prefixes). Each case is drawn beside the same text put down with plain
// TextOut calls at the places it should take, and the two pictures must be
// equal pixel for pixel, whatever font the machine draws with.
#include "graphics/cgm/cgm_file.h"
#include "graphics/cgm/cgm_state.h"
#include "graphics/plot/plot_ctx.h"
#include "graphics/plot/plot_text.h"
#include "platform/gdi/gdi.h"
#include "platform/testing/ui_driver.h"
#include "tests/graphics/support/cgm_elements_read.h"

#include <algorithm>

#include <cstring>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// Every canvas has this size, so two of them can be compared point by point with one pair of
// bounds.
constexpr int width = 240, height = 120;

// A white memory bitmap with a named font selected, black text on white.
class canvas {
  public:
    canvas() {
        dc = plat::create_compatible_dc(nullptr);
        bitmap = plat::create_compatible_bitmap(dc, width, height);
        plat::select_object(dc, bitmap);
        plat::logfont lf;
        // A negative height asks for the height of the characters without the internal leading,
        // where a positive one would mean the whole cell.
        lf.height = -16;
        std::snprintf(lf.face_name, sizeof lf.face_name, "%s", "Arial");
        font = plat::create_font_indirect(&lf);
        plat::select_object(dc, font);
        plat::set_text_color(dc, 0);
    }
    // The device context goes first, so that neither the bitmap nor the font is still selected
    // when it is deleted.
    ~canvas() {
        plat::delete_dc(dc);
        plat::delete_object(bitmap);
        plat::delete_object(font);
    }
    // Measured with the canvas's own font, so the places worked out from it hold for whatever face
    // the machine supplies.
    int text_width(const char* text) const {
        int32_t cx = 0, cy = 0;
        plat::get_text_extent(dc, text, int(std::strlen(text)), &cx, &cy);
        return cx;
    }
    int line_height() const {
        plat::text_metrics tm;
        plat::get_text_metrics(dc, &tm);
        return tm.height;
    }
    void put(int x, int y, const char* text) const { plat::text_out(dc, x, y, text, int(std::strlen(text))); }
    // The pixels where this canvas and the other differ.
    std::vector<plat::point> differences(const canvas& other) const {
        // An empty result means equal pictures. The points are returned rather than a yes or no so
        // that the prefix test can check where each one lies.
        std::vector<plat::point> out;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                if (plat::get_pixel(dc, x, y) != plat::get_pixel(other.dc, x, y)) out.push_back({x, y});
        return out;
    }
    // Relies on the canvas having started white: one pixel of another colour outside the box is
    // enough.
    bool ink_outside(const plat::rect& box) const {
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                if (!box.contains({x, y}) && plat::get_pixel(dc, x, y) != plat::rgb(255, 255, 255)) return true;
        return false;
    }
    plat::hdc dc;
    plat::hbitmap bitmap;
    plat::hfont font;
};

class PlotText : public ::testing::Test {
  protected:
    void SetUp() override {
        plat::testing::start_ui();
        // The plot context outlives a test, and the metafile test changes its scale and font, so
        // each test starts from a fresh one.
        plot_current() = plot_ctx{}; // no metafile: the device road
    }
};

// CR LF, LF CR, a lone LF and a lone CR each end one line, while CR LF twice leaves an empty line
// between.
TEST_F(PlotText, TextOutLinesStepsByTheLineHeightAndTwo) {
    struct row {
        const char* text;
        std::vector<const char*> lines;
    } rows[] = {
        {"Sand", {"Sand"}},
        {"Sand\r\nShale", {"Sand", "Shale"}},
        {"Sand\nShale\rLime", {"Sand", "Shale", "Lime"}},
        {"Sand\n\rShale", {"Sand", "Shale"}},
        {"Sand\r\n\r\nShale", {"Sand", "", "Shale"}},
    };
    const int line_height = 20;
    for (const row& r : rows) {
        canvas drawn, expected;
        text_out_lines(drawn.dc, 10, 5, r.text, line_height);
        // With a line height of 20 the lines stand at y = 5, 27 and 49. The empty line draws
        // nothing but still takes its step, so "Shale" in the last row stands at 49.
        for (size_t i = 0; i < r.lines.size(); ++i) expected.put(10, 5 + int(i) * (line_height + 2), r.lines[i]);
        EXPECT_TRUE(drawn.differences(expected).empty()) << r.text;
    }
}

// The expected lines hold the text as it should appear: "&&" gives one ampersand without an
// underline, and with dt_noprefix a single "&" is drawn as it is.
TEST_F(PlotText, DrawTextPlacesEachLineInItsBox) {
    const plat::rect box{20, 10, 220, 100};
    struct row {
        const char* what;
        const char* text;
        unsigned format;
        std::vector<const char*> lines;
    } rows[] = {
        {"left", "Depth", dt_left, {"Depth"}},
        {"centre", "Depth", dt_center, {"Depth"}},
        {"right", "Depth", dt_right | dt_noprefix, {"Depth"}},
        {"two lines centred", "Gamma\r\nRay", dt_center, {"Gamma", "Ray"}},
        {"doubled ampersand", "R&&D", dt_left, {"R&D"}},
        {"no prefix", "R&D", dt_left | dt_noprefix, {"R&D"}},
    };
    for (const row& r : rows) {
        canvas drawn, expected;
        const int step = expected.line_height();
        for (size_t i = 0; i < r.lines.size(); ++i) {
            int w = expected.text_width(r.lines[i]);
            int x = r.format & dt_center ? box.left + (box.width() - w) / 2
                    : r.format & dt_right ? box.right - w
                                          : box.left;
            expected.put(x, box.top + int(i) * step, r.lines[i]);
        }
        // A count of -1 takes the text up to its terminator. The return value is the height of all
        // the lines, so two lines give twice the step.
        EXPECT_EQ(plot_draw_text(drawn.dc, r.text, -1, &box, r.format), int(r.lines.size()) * step) << r.what;
        EXPECT_TRUE(drawn.differences(expected).empty()) << r.what;
    }
}

TEST_F(PlotText, APrefixUnderlinesOnlyItsCharacter) {
    const plat::rect box{20, 10, 220, 100};
    canvas drawn, plain;
    plot_draw_text(drawn.dc, "&File", -1, &box, dt_left);
    plain.put(box.left, box.top, "File");
    // Both canvases hold "File" at the same place, so what differs is the underline alone.
    std::vector<plat::point> extra = drawn.differences(plain);
    // Without this the loop below would pass on an underline that was never drawn.
    ASSERT_FALSE(extra.empty());
    plat::text_metrics tm;
    plat::get_text_metrics(plain.dc, &tm);
    const int f_width = plain.text_width("F");
    for (plat::point p : extra) {
        // The underline is one pixel thick: with an ascent of 15 all its pixels lie on row 10 + 15
        // + 1 = 26, and none goes past the width of the "F".
        EXPECT_EQ(p.y, box.top + tm.ascent + 1);
        EXPECT_GE(p.x, box.left);
        EXPECT_LT(p.x, box.left + f_width);
    }
}

TEST_F(PlotText, TextIsClippedToItsBoxUnlessAskedNotTo) {
    const plat::rect box{30, 20, 70, 60};
    const char* text = "A long formation name";
    canvas clipped, free;
    plot_draw_text(clipped.dc, text, -1, &box, dt_left);
    EXPECT_FALSE(clipped.ink_outside(box));
    plot_draw_text(free.dc, text, -1, &box, dt_left | dt_noclip);
    // Shows that the text really is too big for the box, without which the clipped check above
    // would prove nothing.
    EXPECT_TRUE(free.ink_outside(box));
    // Only the count's characters are drawn.
    canvas counted, expected;
    // Clipping is off because the box is only 40 wide and could cut "A long", which the plain
    // canvas shows whole.
    plot_draw_text(counted.dc, text, 6, &box, dt_left | dt_noclip);
    expected.put(box.left, box.top, "A long");
    EXPECT_TRUE(counted.differences(expected).empty());
    // A box wholly left of or above the device draws nothing.
    const plat::rect off{-50, 10, -1, 40};
    EXPECT_EQ(plot_draw_text(counted.dc, text, -1, &off, dt_left), 0);
}

// In a metafile the box's placement and the font's turn decide where the
// TEXT element stands (CGM's y axis points up).
TEST_F(PlotText, MetafileTextStandsWhereTheBoxAndTurnPutIt) {
    cgm_page_setup(&cgm_current(), 8.5, 11, 1000);
    plot_ctx& ctx = plot_current();
    // A device point (x, y) lands at (2.5x, 1000 - 2y), so the box's corner (10, 20) becomes (25,
    // 960).
    ctx.sx = 2.5, ctx.sy = 2, ctx.ymax = 1000;
    std::snprintf(ctx.state.logfont.face_name, sizeof ctx.state.logfont.face_name, "%s", "Arial");
    ctx.state.logfont.height = -16;
    // Nothing is compared on this canvas. It lends its device context to the call and measures the
    // text in the same face and height as the plot's font.
    canvas c;
    const plat::rect box{10, 20, 110, 40};
    const char* text = "Sand";
    struct row {
        unsigned format;
        // In tenths of a degree, counterclockwise: 900 and -2700 are the same quarter turn, and so
        // are -900 and 2700.
        int escapement;
    } rows[] = {{dt_left, 0},   {dt_center, 0}, {dt_right, 0},  {dt_left | dt_noprefix, 0},
                {dt_left, 900}, {dt_left, -2700}, {dt_left, 2700}, {dt_center, -900}};
    for (const row& r : rows) {
        ctx.state.logfont.escapement = r.escapement;
        int returned = 0;
        auto parts = fwtest::cgm_split(fwtest::cgm_capture([&](FILE* f) {
            // The stream belongs to cgm_capture, which closes it, so the state must let go of it
            // before the lambda returns.
            cgm_current().out = f;
            returned = plot_draw_text(c.dc, text, -1, &box, r.format);
            cgm_current().out = nullptr;
        }));
        const cgm_state& s = cgm_current();
        const int h = s.text_h, d = (s.text_h - s.text_c) / 2;
        double x = box.left * ctx.sx;
        // Centring goes by the metafile's own character width, times the four characters of
        // "Sand": with text_w = 20, x = 25 + (250 - 80) / 2 = 110.
        if (r.format & dt_center) x += (ctx.sx * box.width() - 4 * s.text_w) / 2;
        // Right placement goes by the width measured on the device, scaled afterwards. The max
        // keeps a text wider than the box at its left edge.
        if (r.format & dt_right) x = std::max(box.left, box.right - c.text_width(text)) * ctx.sx;
        const double top = ctx.ymax - box.top * ctx.sy;
        // With text_h = 40 and text_c = 30, d is 5: upright text stands at 960 - 40 + 5 = 925, and
        // the turned cases below at 955 or 965.
        double y = top - h + d;
        if (r.escapement == 2700 || r.escapement == -900) y = top - d;
        if (r.escapement == 900 || r.escapement == -2700) y = top + d, x -= d;
        std::vector<fwtest::cgm_element> texts;
        for (const auto& e : parts)
            if (e.cls == 4 && e.id == 4) texts.push_back(e);
        ASSERT_EQ(texts.size(), 1u) << r.format << " " << r.escapement;
        EXPECT_EQ(texts[0].i16(0), int(x)) << r.format << " " << r.escapement;
        EXPECT_EQ(texts[0].i16(2), int(y)) << r.format << " " << r.escapement;
        // Four bytes of position, two of the final flag and one of string length come before the
        // characters.
        EXPECT_EQ(texts[0].params.substr(7), text);
        EXPECT_EQ(returned, h);
        EXPECT_GT(h, s.text_c);
    }
}

// A picture for a person: boxes with text in each placement, a clipped
// line, a prefix and lines stepped by text_out_lines.
TEST_F(PlotText, DeviceTextPicture) {
    canvas c;
    plat::hpen pen = plat::create_pen(plat::ps_dot, 1, plat::rgb(128, 128, 128));
    plat::hgdiobj old = plat::select_object(c.dc, pen);
    plat::hgdiobj brush = plat::select_object(c.dc, plat::get_stock_object(plat::null_brush));
    const plat::rect boxes[] = {{5, 5, 115, 25}, {5, 30, 115, 50}, {5, 55, 115, 75}, {5, 85, 60, 105}};
    const unsigned formats[] = {dt_left, dt_center, dt_right, dt_left};
    const char* texts[] = {"Left", "&Centre", "Right", "Clipped text"};
    for (int i = 0; i < 4; ++i) {
        // The frame is one pixel larger on each side, so its line does not run through the area
        // the text may use.
        plat::rectangle(c.dc, boxes[i].left - 1, boxes[i].top - 1, boxes[i].right + 1, boxes[i].bottom + 1);
        plot_draw_text(c.dc, texts[i], -1, &boxes[i], formats[i]);
    }
    text_out_lines(c.dc, 130, 5, "Top\r\nMiddle\r\nBase", 20);
    // The pen must be out of the device context before it is deleted.
    plat::select_object(c.dc, brush);
    plat::select_object(c.dc, old);
    plat::delete_object(pen);
    std::filesystem::path plots = FENWOLD_PLOT_DIR;
    std::filesystem::create_directories(plots);
    // Only the writing of the file is checked; judging the picture is left to the reader.
    EXPECT_TRUE(plat::save_dc_png(c.dc, (plots / "device_text.png").c_str()));
}

} // namespace
