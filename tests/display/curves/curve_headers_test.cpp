// The header band's row layout and the names curves are headed with.
#include "display/curves/curve_headers.h"

#include "platform/testing/ui_driver.h"
#include "store/well/curve_records.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

// In these cases reversal replaces the log's own name for types 5002 and 5025 to 5027, with the
// instance number in front: instance 3 of type 5002 reads (3)Reverse. A reversed 5500 keeps SYN 1,
// and flag 0x8 in flags2 puts TVD before the name.
TEST(CurveHeaders, NamesByKindReversalAndDepthKind) {
    struct Case {
        int type;
        int reverse;
        int32_t flags2;
        const char* want;
    } cases[] = {
        {5002, 1, 0, "(3)Reverse"},
        {5026, 1, 0, "(3)Rev. Phase Panel"},
        {5027, 1, 0, "(3)Rev. Freq. Panel"},
        {5025, 1, 0, "(3)Rev. Exploded Synthetic"},
        {5002, 0, 0, "SYN 1"},
        {5500, 1, 0, "SYN 1"},
        {5500, 0, 0x8, "TVD SYN 1"},
    };
    for (const Case& c : cases) {
        well_log log;
        log.type = c.type;
        log.instance = 3;
        log.desc.flags2 = c.flags2;
        std::snprintf(log.desc.name, sizeof log.desc.name, "%s", "SYN 1");
        curve_node n{};
        n.curve = &log;
        n.reverse = c.reverse;
        char buffer[64];
        EXPECT_STREQ(curve_header_name(buffer, sizeof buffer, &n), c.want) << c.type << " reverse " << c.reverse;
    }
    // A node without a curve must give an empty name; the buffer starts as x so that text left in
    // it cannot pass for one.
    curve_node none{};
    char buffer[8] = "x";
    EXPECT_STREQ(curve_header_name(buffer, sizeof buffer, &none), "");
}

TEST(CurveHeaders, ARowIsTwoTextHeightsAndThreeUnits) {
    plat::testing::start_ui();
    plat::hdc dc = plat::create_compatible_dc(nullptr);
    plat::hfont font = plat::create_font(12, 0, 0, 0, plat::fw_normal, 0, 0, 0, 0, 0, 0, 0, 0, "Arial");
    plat::hgdiobj old = plat::select_object(dc, font);
    plat::text_metrics tm;
    plat::get_text_metrics(dc, &tm);
    // The first font goes back before the delete, as a font still selected into a dc must not be
    // deleted. The layout below therefore cannot borrow Arial from this test.
    plat::select_object(dc, old);
    plat::delete_object(font);
    const int h = tm.height;
    ASSERT_GT(h, 0);
    int offsets[6];
    curve_header_layout(dc, offsets);
    // Offsets run upwards from the bottom row at 0. With h = 15 they are 0, -15, -16, -16, -17 and
    // -32, and rows 0 to -32 inclusive make 33, which is 2 * 15 + 3.
    EXPECT_EQ(std::vector<int>(offsets, offsets + 6), (std::vector<int>{0, -h, -h - 1, -h - 1, -h - 2, -2 * h - 2}));
    EXPECT_EQ(offsets[HDR_SCALE_BOTTOM] - offsets[HDR_NAME_TOP] + 1, 2 * h + 3);
    EXPECT_EQ(plat::get_current_object(dc, plat::obj_font), old) << "the font in force before stays";
    plat::delete_dc(dc);
}

TEST(CurveHeaders, ButtonsAreLitFromTheTopLeftUnlessPressed) {
    plat::testing::start_ui();
    plat::hdc dc = plat::create_compatible_dc(nullptr);
    plat::hbitmap bmp = plat::create_compatible_bitmap(dc, 60, 40);
    plat::hgdiobj old = plat::select_object(dc, bmp);
    const plat::colorref white = plat::rgb(255, 255, 255), shadow = plat::rgb(128, 128, 128);
    const plat::colorref face = plat::get_sys_color(plat::color_btnface);
    // Both states are drawn on the same bitmap, so the pressed button must paint over each edge
    // the raised one left.
    for (int pressed : {0, 1}) {
        draw_button_face(dc, {10, 10, 50, 30}, pressed);
        const plat::colorref lit = pressed ? shadow : white, shade = pressed ? white : shadow;
        EXPECT_EQ(plat::get_pixel(dc, 10, 20), lit) << "left edge, pressed " << pressed;
        EXPECT_EQ(plat::get_pixel(dc, 30, 10), lit) << "top edge, pressed " << pressed;
        // Right and bottom are exclusive: the rectangle ends at 50 and 30, so its last column is
        // 49 and its last row 29.
        EXPECT_EQ(plat::get_pixel(dc, 49, 20), shade) << "right edge, pressed " << pressed;
        EXPECT_EQ(plat::get_pixel(dc, 30, 29), shade) << "bottom edge, pressed " << pressed;
        EXPECT_EQ(plat::get_pixel(dc, 30, 20), face) << "face, pressed " << pressed;
        EXPECT_EQ(plat::get_pixel(dc, 30, 30), white) << "outside, pressed " << pressed;
    }
    plat::select_object(dc, old);
    plat::delete_object(bmp);
    plat::delete_dc(dc);
}

} // namespace
