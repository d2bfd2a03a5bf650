// View coordinates and depth units: rounding, mappings, scales, and the
// single-precision feet/metre factor.
#include "store/well/view_coords.h"

#include <gtest/gtest.h>

namespace {

// The source flag picks the direction: 0 divides by the factor, anything else multiplies, and
// equal flags return the value untouched. The large negative depth is converted like any other.
TEST(DepthUnits, ConversionUsesTheSinglePrecisionFactor) {
    struct {
        int from;
        float value;
        int to;
        double expected;
    } cases[] = {
        {0, 100.0f, 1, 30.479999542236328},
        {1, 1.0f, 0, 3.2808399200439453},
        {1, 30.479999542236328f, 0, 100.0},
        {0, 5.0f, 0, 5.0},
        {1, 7.0f, 1, 7.0},
        {2, 1.0f, 1, 3.2808399200439453},   // flags are compared as numbers
        {2, 1.0f, 0, 3.2808399200439453},
        {0, -9999.25f, 1, static_cast<float>(-9999.25 / 3.2808399200439453)},
    };
    // Widening to double makes this an exact comparison. The expected values carry the
    // single-precision rounding, so a factor held in double precision would show up as a failure.
    for (const auto& c : cases)
        EXPECT_EQ(static_cast<double>(conv_depth_units(c.from, c.value, c.to)), c.expected)
            << c.from << " " << c.value << " " << c.to;
}

class ViewCoords : public ::testing::Test {
protected:
    // The resolution is shared by all views, so it is set again before each test. The two axes
    // differ so that swapping them gives wrong numbers.
    void SetUp() override { coord_set_dpi(96, 120); }
};

TEST_F(ViewCoords, InchesBecomeDeviceUnitsByAddingAHalfAndTruncating) {
    EXPECT_EQ(coord_inch_to_dev_x(1.0f), 96);
    EXPECT_EQ(coord_inch_to_dev_y(0.75f), 90);
    // -0.6 + 0.5 = -0.1 truncates to 0, and on the next line -2 + 0.5 = -1.5 truncates to -1,
    // where symmetric rounding would give -1 and -2.
    EXPECT_EQ(coord_inch_to_dev_x(-0.6f / 96.0f), 0) << "no symmetric rounding below zero";
    EXPECT_EQ(coord_inch_to_dev_x(-2.0f / 96.0f), -1);
    auto view = coord_init_vw();
    ASSERT_TRUE(view);
    EXPECT_FLOAT_EQ(coord_dev_to_inch_x(view.get(), 48, 0), 0.5f);
    view->y_world_per_dev = 2.0;
    // With 1 as the last argument the length is in world units: 120 / 2 gives 60 device units,
    // which is half an inch at 120 per inch.
    EXPECT_FLOAT_EQ(coord_dev_to_inch_y(view.get(), 120, 1), 0.5f);
}

TEST_F(ViewCoords, NewViewHasItsDefaults) {
    auto view = coord_init_vw();
    ASSERT_TRUE(view);
    EXPECT_EQ(view->x_world_per_dev, 1.0);
    EXPECT_EQ(view->y_world_per_dev, 1.0);
    EXPECT_EQ(view->y_limit, 10000);
    EXPECT_EQ(view->x_limit, 10000);
    // Both margins are three quarters of an inch at the fixture's resolution: 0.75 * 120 = 90 and
    // 0.75 * 96 = 72.
    EXPECT_EQ(view->y_margin, 90);
    EXPECT_EQ(view->x_margin, 72);
    EXPECT_EQ(view->x_zoom, 1.0f);
    EXPECT_EQ(view->vscale[1], 0.0f);
}

TEST_F(ViewCoords, DeviceAndWorldPointsRoundHalfAwayFromZero) {
    coord_vw view;
    view.dev_left = 10;
    view.dev_top = 20;
    view.x_world_per_dev = 0.5;
    view.y_world_per_dev = 0.5;
    // Offset from the view's corner times the factor: (7 - 10) * 0.5 = -1.5 and (23 - 20) * 0.5 =
    // 1.5.
    coord_point w = coord_dev_to_world(&view, 7, 23);
    EXPECT_EQ(w.x, -2) << "-1.5 rounds away from zero";
    EXPECT_EQ(w.y, 2) << "1.5 rounds away from zero";
    // The inverse divides first and then adds the corner: -3 / 0.5 + 10 = 4 and 5 / 0.5 + 20 = 30.
    coord_point d = coord_world_to_dev(&view, -3, 5);
    EXPECT_EQ(d.x, 4);
    EXPECT_EQ(d.y, 30);
    coord_point o = coord_get_origin(&view);
    EXPECT_EQ(o.x, 10);
    EXPECT_EQ(o.y, 20);
}

TEST_F(ViewCoords, MappingNeedsARectangleOfAtLeastTenUnits) {
    coord_vw view;
    view.world_x_end = 1000;
    view.world_y_end = 2000;
    coord_map_device(0, 0, 9, 100, &view);
    EXPECT_EQ(view.dev_right, 0) << "a 9-unit wide rectangle changes nothing";
    EXPECT_EQ(view.x_world_per_dev, 1.0);
    view.x_zoom = 2.0f;
    // 1000 world units over 500 device units and 2000 over 1000 both give 2. The zoom leaves the
    // factors alone and only scales the stored corner: left 5 * 2 = 10, top 10 * 1 = 10.
    coord_map_device(5, 10, 505, 1010, &view);
    EXPECT_EQ(view.x_world_per_dev, 2.0);
    EXPECT_EQ(view.y_world_per_dev, 2.0);
    EXPECT_EQ(view.zoomed_left, 10);
    EXPECT_EQ(view.zoomed_top, 10);
}

TEST_F(ViewCoords, SetViewDerivesOrKeepsTheBottom) {
    coord_vw kept;
    // A marker in the factor field, not a real factor. It asks for the given bottom to be kept,
    // and the call replaces it with 1000 / (550 - 50) = 2.
    kept.y_world_per_dev = COORD_KEEP_BOTTOM;
    coord_set_view(400, 1000, 50, 550, &kept);
    EXPECT_EQ(kept.dev_bottom, 550);
    EXPECT_EQ(kept.dev_right, 400);
    EXPECT_EQ(kept.y_world_per_dev, 2.0) << "the factor follows from the given bottom";

    coord_vw derived;
    // Without the marker the bottom argument is ignored, which is why 9999 leaves no trace.
    coord_set_view(400, 1000, 50, 9999, &derived);
    EXPECT_EQ(derived.dev_bottom, 1050) << "top + height at one world unit per device unit";
    EXPECT_EQ(derived.y_world_per_dev, 1.0);
}

// The corner becomes the zoomed corner divided by the zoom, 50 / 2 = 25 and 90 / 3 = 30, while
// width 100 and height 200 stay the same.
TEST_F(ViewCoords, ZoomMovesTheRectangleToTheZoomedOrigin) {
    coord_vw view;
    view.dev_left = 10;
    view.dev_top = 20;
    view.dev_right = 110;
    view.dev_bottom = 220;
    view.zoomed_left = 50;
    view.zoomed_top = 90;
    view.x_zoom = 2.0f;
    view.y_zoom = 3.0f;
    coord_apply_zoom(&view);
    EXPECT_EQ(view.dev_left, 25);
    EXPECT_EQ(view.dev_top, 30);
    EXPECT_EQ(view.dev_right, 125);
    EXPECT_EQ(view.dev_bottom, 230);
}

// A scale is stored as resolution divided by the value given, here 120 / 100 = 1.2 for kind 0.
// Vertical scales use the vertical resolution and horizontal ones the horizontal.
TEST_F(ViewCoords, ScalesPerKindAndTheirDefaults) {
    coord_set_def_vscale(0, 100.0f);
    coord_set_def_vscale(1, 200.0f);
    coord_set_def_vscale(2, 500.0f);
    coord_vw view;
    // Minus one fills all three kinds, although only kind 1 is named.
    coord_set_vscale(&view, 1, -1.0f);
    EXPECT_FLOAT_EQ(view.vscale[0], 1.2f) << "minus one copies all three defaults";
    EXPECT_FLOAT_EQ(view.vscale[1], 0.6f);
    EXPECT_FLOAT_EQ(view.vscale[2], 0.24f);
    coord_set_vscale(&view, 2, 60.0f);
    EXPECT_FLOAT_EQ(view.vscale[2], 2.0f);
    coord_set_vscale(&view, 5, 1.0f);   // other kinds change nothing
    EXPECT_FLOAT_EQ(coord_get_vscale(&view, 7, 0), 0.6f) << "other kinds read kind 1";
    view.y_world_per_dev = 2.0;
    // The last argument of 1 brings in the view's factor: 2.0 * 2 = 4.
    EXPECT_FLOAT_EQ(coord_get_vscale(&view, 2, 1), 4.0f);
    // Six device units at 2 per depth unit add 3 to the starting depth.
    EXPECT_FLOAT_EQ(coord_dev_to_depth(&view, 0, 6, 1000.0f, 2), 1003.0f);

    coord_set_def_hscale(0, 48.0f);
    coord_set_hscale(&view, 0, -1.0f);
    EXPECT_FLOAT_EQ(coord_get_hscale(&view, 0, 0), 2.0f);
    coord_set_hscale(&view, 1, 0.0f);
    EXPECT_EQ(coord_get_hscale(&view, 1, 0), 0.0f) << "a zero divisor gives 0";
}

// The two structs order their members differently, so the values must be matched by name; copying
// by position would swap right and top.
TEST_F(ViewCoords, RectanglesTurnIntoTheFloatOrder) {
    coord_rect r{1, 2, 3, 4};
    coord_frect f{};
    coord_rect_to_float(&f, &r);
    EXPECT_EQ(f.left, 1.0f);
    EXPECT_EQ(f.right, 3.0f);
    EXPECT_EQ(f.top, 2.0f);
    EXPECT_EQ(f.bottom, 4.0f);
}

} // namespace

#include "platform/testing/ui_driver.h"
#include "tests/support/scratch.h"

namespace {
// The printer device writes 300 units per inch: a view set up on it maps one
// inch onto 300 device units and starts at the world origin again.
TEST(ViewCoordsDevice, ResolutionComesFromTheDevice) {
    plat::testing::start_ui();
    fwtest::scratch_dir dir;
    plat::hdc printer = plat::create_printer_dc(dir.file("page.pdf").c_str());
    ASSERT_NE(printer, nullptr);
    // Starting from 96 makes sure that the 300 below was taken from the device.
    coord_set_dpi(96, 96);
    coord_init_device(printer);
    EXPECT_EQ(coord_dpi_x(printer), 300);
    EXPECT_EQ(coord_inch_to_dev_x(1.0f), 300);
    EXPECT_EQ(coord_inch_to_dev_y(2.0f), 600);
    auto view = coord_init_vw();
    coord_set_view(1000, 1000, 0, 0, view.get());
    EXPECT_EQ(view->world_x_origin, 0);
    EXPECT_EQ(view->world_y_origin, 0);
    plat::delete_dc(printer);
    // Puts back a screen resolution, because the printer's would otherwise stay in force for later
    // code.
    coord_set_dpi(96, 96);
}
} // namespace
