// Text blocks in a metafile, checked element by element: the TEXT elements'
// bytes, where each line stands, the character height the scales give and
// the frame drawn around the block in its own line attributes.
#include "graphics/cgm/cgm_colours.h"
#include "graphics/cgm/cgm_elements.h"
#include "graphics/cgm/cgm_file.h"
#include "graphics/cgm/cgm_fonts.h"
#include "graphics/cgm/cgm_state.h"
#include "platform/gdi/gdi.h"
#include "platform/testing/ui_driver.h"
#include "tests/graphics/support/cgm_elements_read.h"
#include "tests/graphics/support/font_metrics.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {
using fwtest::cgm_element;
using fwtest::hex;

// The parameters of a TEXT element: the point, "final" and the string.
std::string text_params(int x, int y, const std::string& text) {
    std::string p;
    // Each value goes out as 16 bits, high byte first: 300 is 0x012C and gives 01 2C. The cast to
    // uint16_t turns a negative coordinate into its two's complement before it is split.
    for (int v : {x, y, 1}) {
        p += char(uint16_t(v) >> 8);
        p += char(uint16_t(v) & 0xFF);
    }
    // A single count byte precedes the characters, so this form suits only strings shorter than
    // 255.
    p += char(text.size());
    return p + text;
}

// The escapement is in tenths of a degree, counterclockwise, so 900 stands the text on end reading
// upwards.
plat::logfont font_of(int height, int escapement) {
    plat::logfont lf;
    lf.height = height;
    lf.escapement = escapement;
    std::snprintf(lf.face_name, sizeof lf.face_name, "%s", "Arial");
    return lf;
}

class CgmText : public ::testing::Test {
  protected:
    void SetUp() override {
        plat::testing::start_ui(); // font metrics need the application
        // The state behind cgm_current() is shared by the tests, so the page is set up anew before
        // each one; the colour indices expected below count from this point.
        cgm_page_setup(&cgm_current(), 8.5, 11, 1000);
        dc = plat::create_compatible_dc(nullptr);
    }
    void TearDown() override { plat::delete_dc(dc); }

    // The device's metrics of the font the block names.
    plat::text_metrics metrics_of(const plat::logfont& lf) { return fwtest::font_metrics(dc, lf); }

    // Runs the block through the shared state and splits the captured bytes into elements. The
    // stream is set only for the length of the call and cleared after it, so the state keeps no
    // pointer to it.
    std::vector<cgm_element> write(const cgm_text_block_rec& block, double sx, double sy) {
        return fwtest::cgm_split(fwtest::cgm_capture([&](FILE* f) {
            cgm_current().out = f;
            cgm_text_block(&cgm_current(), dc, &block, sx, sy);
            cgm_current().out = nullptr;
        }));
    }

    plat::hdc dc = nullptr;
};

// Picks elements by class and id, keeping their order in the stream. Class 4 holds what is drawn
// (1 polyline, 4 text), class 5 the attributes (2 to 4 line type, width and colour, 14 to 16 text
// colour, character height and orientation).
std::vector<cgm_element> of_kind(const std::vector<cgm_element>& all, int cls, int id) {
    std::vector<cgm_element> out;
    for (const auto& e : all)
        if (e.cls == cls && e.id == id) out.push_back(e);
    return out;
}

TEST_F(CgmText, BlockLinesStepDownFromTheTopOfTheBoxByHeightLessLeading) {
    cgm_text_block_rec block;
    block.x1 = 1, block.x2 = 3, block.y1 = 1, block.y2 = 2;
    block.text_colour = plat::rgb(0, 0, 255);
    block.font = font_of(-20, 0);
    block.lines = {"TOP", "Mid", "BASE"};
    const double sx = 3, sy = 2; // unequal, so that a swapped scale shows
    auto parts = write(block, sx, sy);

    const plat::text_metrics tm = metrics_of(block.font);
    // Each product is cut to a whole number on its own, and the sums below use the cut values.
    // With a height of 23, leading 1 and sy 2, h is 46, c is 25 and l is 2.
    const int h = int(tm.height * sy), c = int(0.55 * tm.height * sy), l = int(tm.external_leading * sy);
    const cgm_state& s = cgm_current();
    const int x = int(1 * s.units_per_inch_x + 0.5);
    // The block measures y down from the top of the page while the metafile's y grows upwards,
    // hence the subtraction from vdc_y2.
    const int top = s.vdc_y2 - int(1 * s.units_per_inch_y + 0.5);
    auto texts = of_kind(parts, 4, 4);
    ASSERT_EQ(texts.size(), 3u);
    // The character height is centred in the line's height. With the figures above, the first line
    // stands at top - 46 + 10 = top - 36 and the second at top - 36 - 46 + 2 = top - 80.
    int y = top - h + (h - c) / 2;
    for (size_t i = 0; i < texts.size(); ++i, y = y - h + l)
        EXPECT_EQ(hex(texts[i].params), hex(text_params(x, y, block.lines[i]))) << block.lines[i];

    auto height = of_kind(parts, 5, 15);
    ASSERT_EQ(height.size(), 1u);
    EXPECT_EQ(height[0].i16(0), c);
    auto colour = of_kind(parts, 5, 14);
    ASSERT_EQ(colour.size(), 1u);
    EXPECT_EQ(colour[0].i16(0), 101); // the first colour met on the page
    // The attributes come before the text they govern; no frame was asked for.
    auto first = [&](int cls, int id) {
        // An element that is absent yields parts.size(), so a missing attribute fails the order
        // checks too.
        size_t i = 0;
        while (i < parts.size() && !(parts[i].cls == cls && parts[i].id == id)) ++i;
        return i;
    };
    EXPECT_LT(first(5, 15), first(4, 4));
    EXPECT_LT(first(5, 14), first(4, 4));
    EXPECT_TRUE(of_kind(parts, 4, 1).empty());
}

TEST_F(CgmText, TurnedTextTakesItsCharacterHeightFromTheXScale) {
    struct row {
        // The up vector turns with the text: at 900 it points left, (-10000, 0).
        int escapement;
        int up_x, up_y;
        bool turned;
    } rows[] = {{0, 0, 10000, false}, {900, -10000, 0, true}, {-900, 10000, 0, true}, {1800, 0, -10000, false}};
    for (const row& r : rows) {
        cgm_page_setup(&cgm_current(), 8.5, 11, 1000);
        cgm_text_block_rec block;
        block.font = font_of(-20, r.escapement);
        block.lines = {"A"};
        const double sx = 3, sy = 2;
        auto parts = write(block, sx, sy);
        const int tm_height = metrics_of(block.font).height;
        auto orientation = of_kind(parts, 5, 16);
        ASSERT_EQ(orientation.size(), 1u) << r.escapement;
        EXPECT_EQ(orientation[0].i16(0), r.up_x) << r.escapement;
        EXPECT_EQ(orientation[0].i16(2), r.up_y) << r.escapement;
        auto height = of_kind(parts, 5, 15);
        ASSERT_EQ(height.size(), 1u) << r.escapement;
        // On a quarter turn the characters' height runs across the page, so sx governs it. A
        // height of 23 gives int(37.95) = 37 when turned and int(25.3) = 25 when upright or upside
        // down.
        EXPECT_EQ(height[0].i16(0), int(0.55 * tm_height * (r.turned ? sx : sy))) << r.escapement;
    }
}

TEST_F(CgmText, AFrameIsDrawnInItsOwnLineAndTheDrawingsLineComesBack) {
    cgm_text_block_rec block;
    block.x1 = 0.5, block.x2 = 2.25, block.y1 = 1, block.y2 = 1.5;
    block.frame = 1;
    // The line type is one more than the style, and the width loses its fraction instead of
    // rounding to 5.
    block.frame_style = 2;  // LINE TYPE 3
    block.frame_width = 4.7f; // LINE WIDTH 4
    block.frame_colour = plat::rgb(255, 0, 0);
    block.font = font_of(-12, 0);
    std::vector<cgm_element> parts;
    int drawing_colour = 0;
    {
        // The drawing's line has to be set in the same stream ahead of the block, so write() does
        // not serve here. Asking for green first also fixes the order in which colour indices are
        // given out.
        auto bytes = fwtest::cgm_capture([&](FILE* f) {
            cgm_current().out = f;
            drawing_colour = cgm_colour_of(f, plat::rgb(0, 128, 0));
            cgm_line_attributes(f, 1, 2, drawing_colour);
            cgm_text_block(&cgm_current(), dc, &block, 1, 1);
            cgm_current().out = nullptr;
        });
        parts = fwtest::cgm_split(bytes);
    }
    EXPECT_TRUE(of_kind(parts, 4, 4).empty()); // no lines, no TEXT

    const cgm_state& s = cgm_current();
    const int x1 = int(0.5 * s.units_per_inch_x + 0.5), x2 = int(2.25 * s.units_per_inch_x + 0.5);
    const int y1 = s.vdc_y2 - int(1 * s.units_per_inch_y + 0.5);
    const int y2 = s.vdc_y2 - int(1.5 * s.units_per_inch_y + 0.5);
    auto outline = of_kind(parts, 4, 1);
    ASSERT_EQ(outline.size(), 1u);
    ASSERT_EQ(outline[0].points(), 5);
    // The outline closes itself: the fifth point repeats the first.
    const int expected[5][2] = {{x1, y1}, {x2, y1}, {x2, y2}, {x1, y2}, {x1, y1}};
    for (int i = 0; i < 5; ++i) {
        // Offsets are in bytes, four to a point: point 2 has x at 8 and y at 10.
        EXPECT_EQ(outline[0].i16(4 * i), expected[i][0]) << i;
        EXPECT_EQ(outline[0].i16(4 * i + 2), expected[i][1]) << i;
    }

    // Around the outline: the frame's line, then the drawing's line again.
    size_t at = 0;
    while (!(parts[at].cls == 4 && parts[at].id == 1)) ++at;
    // The search above has no end test; it relies on the assertion that one outline exists.
    std::vector<std::pair<int, int>> before, after;
    for (size_t i = 0; i < at; ++i)
        if (parts[i].cls == 5 && parts[i].id >= 2 && parts[i].id <= 4) before.push_back({parts[i].id, parts[i].i16(0)});
    for (size_t i = at + 1; i < parts.size(); ++i)
        if (parts[i].cls == 5 && parts[i].id >= 2 && parts[i].id <= 4) after.push_back({parts[i].id, parts[i].i16(0)});
    const int frame_colour = 103; // after the drawing's green and the text's black
    // Three attributes for the drawing and three for the frame; this also keeps before.end() - 3
    // within the vector.
    ASSERT_GE(before.size(), 6u);
    using line = std::vector<std::pair<int, int>>;
    const line frame_line{{2, 3}, {3, 4}, {4, frame_colour}}, drawing_line{{2, 1}, {3, 2}, {4, drawing_colour}};
    EXPECT_EQ(line(before.end() - 3, before.end()), frame_line);
    // Compared whole, so any further line attribute after the outline fails.
    EXPECT_EQ(after, drawing_line);
    // The state must agree with the stream, or later drawing would work from the frame's line.
    EXPECT_EQ(s.line_type, 1);
    EXPECT_EQ(s.line_width, 2);
    EXPECT_EQ(s.line_colour, drawing_colour);
}

} // namespace
