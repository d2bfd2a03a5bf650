// What drawing a track settles before its drawers run.
#include "display/lists/track_draw_setup.h"

#include "display/lists/track_list.h"
#include "store/base/errors.h"
#include "tests/display/timedepth/td_test_support.h"

#include <gtest/gtest.h>

namespace {

// Time mode wins over the unit flag: 1 picks metres in depth mode but the time entry in time mode.
// The grid block is a pointer into the track's own settings, so the addresses are compared, and a
// track without curve settings gives null.
TEST(TrackDrawSetup, EntriesAndGridBlocksFollowTheDisplay) {
    EXPECT_EQ(track_style_index(0, TRACK_MODE_DEPTH), STYLE_FEET);
    EXPECT_EQ(track_style_index(1, TRACK_MODE_DEPTH), STYLE_METRES);
    EXPECT_EQ(track_style_index(1, TRACK_MODE_TIME), STYLE_TIME);
    track_def_c c{};
    track_node t{};
    t.curve_settings = &c;
    EXPECT_EQ(track_grid_block(&t, 0), &c.grids[0]);
    EXPECT_EQ(track_grid_block(&t, 1), &c.grids[1]);
    t.curve_settings = nullptr;
    EXPECT_EQ(track_grid_block(&t, 1), nullptr);
}

TEST(TrackDrawSetup, TickFractionsAreLengthsOverTheWidth) {
    // A long tick of 0.2 inch on a 0.5 inch track is 0.2 / 0.5 = 0.4 of the width, and the short
    // one 0.1 / 0.5 = 0.2.
    track_def_d d{0.5f, 0.1f, 0.2f, 0.1f, 1, 1, 0, nullptr};
    track_node t{};
    t.kind = TRACK_DEPTH;
    t.scale_settings = &d;
    scale_style s{};
    track_scale_fractions(&t, &s);
    EXPECT_FLOAT_EQ(s.long_fraction, 0.4f);
    EXPECT_FLOAT_EQ(s.short_fraction, 0.2f);
    // A zero width must give zero fractions, not a division by zero.
    d.width = 0;
    track_scale_fractions(&t, &s);
    EXPECT_EQ(s.long_fraction, 0.0f);
    EXPECT_EQ(s.short_fraction, 0.0f);
}

TEST(TrackDrawSetup, TheAreaTopIsADepthOrATimeThroughTheFunction) {
    coord_vw view;
    view.vscale[1] = 2.0f; // device units per metre
    double top = 0;
    // 200 device units below the reference (100 ft = 30.48 m) at 2 per metre.
    ASSERT_EQ(track_area_top_value(&view, 210, 10, 0, 100.0f, 1, nullptr, TRACK_MODE_DEPTH, "track_draw_area", &top), 0);
    // 200 units at 2 per metre are 100 m, and the 30.48 m reference makes 130.48.
    EXPECT_NEAR(top, 130.48, 1e-3);

    // Time mode needs a time-depth function. Without one the call returns -1 and logs the error
    // under the caller's name passed in.
    EXPECT_EQ(track_area_top_value(&view, 210, 10, 0, 100.0f, 1, nullptr, TRACK_MODE_TIME, "track_draw_area", &top), -1);
    EXPECT_EQ(err_code(), ERR_INTERNAL);
    EXPECT_STREQ(err_entry_at(0)->name, "track_draw_area");
    err_clear();

    int32_t mode = TD_MODE_NONE;
    auto td = tdtest::build(tdtest::constant_sonic(100.0f, 0.0f, 1.0f, 2001), &mode);
    ASSERT_EQ(err_code(), 0);
    ASSERT_EQ(track_area_top_value(&view, 210, 10, 0, 100.0f, 1, td.get(), TRACK_MODE_TIME, "track_draw_ruler", &top), 0);
    // The function is looked up in feet, so the expected depth of 130.48 m is converted first, to
    // about 428.1 ft.
    EXPECT_NEAR(top, td_get_time_from_depth(130.48f * 3.28084f, &td->depth_to_time), 1e-5);
    EXPECT_GT(top, 0.0);

    // The samples and their count are cleared together so that they agree on an empty function,
    // which must fail with an error and not yield a time.
    td->depth_to_time.samples.clear();
    td->depth_to_time.sample_count = 0;
    EXPECT_EQ(track_area_top_value(&view, 210, 10, 0, 100.0f, 1, td.get(), TRACK_MODE_TIME, "track_draw_ruler", &top), -1);
    EXPECT_NE(err_code(), 0);
    err_clear();
}

} // namespace
