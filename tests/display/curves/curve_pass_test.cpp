// The drawing pass up to the drawers: the window of the area, the order of
// passes, and the scale and curve of one curve in one track.
#include "display/curves/curve_pass.h"

#include "display/lists/curve_list.h"
#include "store/base/errors.h"
#include "tests/display/timedepth/td_test_support.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstdio>
#include <cstring>

namespace {

// Gives each test a fresh list, two tracks and a view with known scales. The inside track is 100
// units wide, which makes expected x scales easy to work out, and the outside one starts at 900,
// beyond the area's right edge at 400. Tests append nodes with add, change them through the
// returned pointer, then ask for the draw order or a track's scale.
class CurvePass : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_EQ(curve_init_cntl(), 0);
        curve_new_list(&list);
        place(&inside, 10, 110);
        place(&outside, 900, 1000);
        view.vscale[0] = 2.0f;    // device units per foot
        view.vscale[1] = 6.0f;    // per metre
        view.vscale[2] = 1000.0f; // per second
    }
    void TearDown() override {
        // Undone in the reverse order of SetUp: the list goes before the control data.
        curve_free_list(&list);
        curve_free_cntl();
        err_clear();
    }

    static void place(track_node* t, int left, int right) {
        t->left = left;
        t->right = right;
        t->top = 0;
        t->bottom = 500;
    }

    // A node of the type shown in the given tracks; linear unless log.
    curve_node* add(int type, const char* name, std::vector<track_node*> tracks, bool log = false) {
        // The image is a local that ends with this call, so callers must work on the node
        // curve_append returns. The curve and both arrays are allocated here and left to that
        // node; the tests do not free them.
        curve_node image{};
        image.curve = new well_log;
        image.curve->type = type;
        std::snprintf(image.curve->desc.name, sizeof image.curve->desc.name, "%s", name);
        image.curve->desc.flags2 = log ? 0 : CURVE_LINEAR;
        image.track_count = static_cast<int>(tracks.size());
        image.tracks = static_cast<track_node**>(std::calloc(tracks.size(), sizeof(track_node*)));
        // One scale per track, index for index, starting at zero.
        image.x_scales = static_cast<float*>(std::calloc(tracks.size(), sizeof(float)));
        for (size_t i = 0; i < tracks.size(); ++i) image.tracks[i] = tracks[i];
        return curve_append(&list, &image);
    }

    plist list;
    track_node inside{}, outside{};
    coord_vw view;
    const plat::rect area{0, 0, 400, 300};
};

TEST_F(CurvePass, LithologyUnderSeismicUnderSyntheticsUnderLogs) {
    // One track stands in two slots, so GR must be drawn twice, as slots 0 and 2; slot 1 lies
    // outside the area and gives no step. The nodes are appended in an order unlike the expected
    // one, so list order alone cannot pass.
    curve_node* gr = add(5500, "GR", {&inside, &outside, &inside});
    curve_node* syn = add(5002, "SYN", {&inside});
    curve_node* seis = add(5005, "SEIS", {&inside});
    curve_node* lith = add(5600, "LITH", {&inside});
    lith->curve->desc.flags1 = 0x8;
    curve_node* hidden = add(5501, "HID", {&inside});
    hidden->curve->desc.flags2 |= 0x800;
    curve_node* hidden_copy = add(5502, "HIDT", {&inside});
    // The flag on the time copy alone is enough to hide the node, though its depth curve is not
    // flagged.
    hidden_copy->time_copy = new well_log;
    hidden_copy->time_copy->desc.flags2 = 0x800;
    curve_node none{};
    curve_append(&list, &none);

    const auto steps = curve_draw_order(&list, area);
    struct Want {
        curve_node* node;
        int slot;
        int pass;
    } want[] = {{lith, 0, PASS_LITHOLOGY}, {seis, 0, PASS_SEISMIC}, {syn, 0, PASS_SYNTHETIC},
                {gr, 0, PASS_LOG},         {gr, 2, PASS_LOG}};
    ASSERT_EQ(steps.size(), std::size(want));
    for (size_t i = 0; i < steps.size(); ++i) {
        EXPECT_EQ(steps[i].node, want[i].node) << "step " << i;
        EXPECT_EQ(steps[i].slot, want[i].slot) << "step " << i;
        EXPECT_EQ(steps[i].pass, want[i].pass) << "step " << i;
    }
}

TEST_F(CurvePass, EachSlotGetsTheScaleOfItsEndsOrIsSkipped) {
    // The scale is the track width over the span of the end values: 100 / 150 for 0 to 150,
    // negative when the ends are swapped. A logarithmic track counts decades, so 0.2 to 2000 is
    // four and gives 100 / 4 = 25. A scale of 0 does not by itself mean skipped: the last three
    // cases are still drawn.
    struct Case {
        const char* what;
        int type;
        bool log;
        double left, right;
        int32_t flags1;
        float x_scale; // device units per unit (or decade)
        int drawn;
    } cases[] = {
        {"linear", 5500, false, 0, 150, 0, 100.0f / 150, 1},
        {"reversed", 5500, false, 150, 0, 0, -100.0f / 150, 1},
        {"logarithmic", 5501, true, 0.2, 2000, 0, 25.0f, 1},
        {"equal ends", 5500, false, 50, 50, 0, 0, 0},
        {"log to zero", 5501, true, 0, 2000, 0, 0, 0},
        {"log from a negative", 5501, true, -1, 100, 0, 0, 0},
        {"seismic", 5005, false, 0, 0, 0, 0, 1},
        {"lithology", 5600, false, 0, 0, 0x8, 0, 1},
        {"no x scale", 5500, false, 0, 0, 0x100, 0, 1},
    };
    // The expected scales are the same for both factors, so x_world_per_dev must not leak into
    // them.
    for (double factor : {1.0, 2.0}) {
        view.x_world_per_dev = factor;
        for (const Case& c : cases) {
            curve_node* n = add(c.type, c.what, {&inside}, c.log);
            n->left_value = c.left;
            n->right_value = c.right;
            n->curve->desc.flags1 = c.flags1;
            // A value no case expects, so a skipped slot passes only if the call really writes 0.
            n->x_scales[0] = 99;
            curve_draw_window w;
            curve_slot_view v;
            EXPECT_EQ(curve_track_scale(&inside, &view, n, CURVE_MODE_DEPTH, 0, w, 0, 0, 0, &v), c.drawn)
                << c.what << " at factor " << factor;
            EXPECT_NEAR(n->x_scales[0], c.x_scale, 1e-4) << c.what << " at factor " << factor;
        }
    }
}

TEST_F(CurvePass, TimeModeDrawsTheTimeCopyOrSkipsANodeWithout) {
    curve_node* n = add(5500, "GR", {&inside});
    n->right_value = 100;
    curve_draw_window w;
    w.top_time = 1.5;
    w.bottom_time = 1.8;
    curve_slot_view v;
    // There is no falling back to the depth curve: without a time copy the slot is skipped and the
    // view's curve stays null.
    EXPECT_EQ(curve_track_scale(&inside, &view, n, CURVE_MODE_TIME, 1, w, 0, 0, 0, &v), 0);
    EXPECT_EQ(v.curve, nullptr);
    n->time_copy = new well_log;
    EXPECT_EQ(curve_track_scale(&inside, &view, n, CURVE_MODE_TIME, 1, w, 3, 4, 0, &v), 1);
    EXPECT_EQ(v.curve, n->time_copy);
    EXPECT_EQ(v.curve_unit, 1);
    EXPECT_DOUBLE_EQ(v.top, 1.5);
    EXPECT_DOUBLE_EQ(v.bottom, 1.8);
    // Time mode takes the per second scale even though unit 1 is passed, which would otherwise
    // pick the 6 per metre.
    EXPECT_FLOAT_EQ(v.vscale, 1000.0f);
    // The offsets 3 and 4 move the track within the view: left 10 becomes 13 and top 0 becomes 4.
    EXPECT_EQ(v.track.left, inside.left + 3);
    EXPECT_EQ(v.track.top, inside.top + 4);
    EXPECT_EQ(curve_track_scale(&inside, &view, n, CURVE_MODE_DEPTH, 0, w, 0, 0, 1, &v), 0) << "no slot 1";
}

TEST_F(CurvePass, DepthModeGivesTheWindowInTheCurvesUnit) {
    curve_node* n = add(5500, "GR", {&inside});
    n->right_value = 100;
    // The curve is in metres while the window is in feet, so top and bottom are converted: 1000 ft
    // is 304.8 m and 1328.084 ft is 404.8 m. The vertical scale is not converted and stays at 2
    // units a foot.
    n->curve->desc.depth_units = 1;
    curve_draw_window w;
    w.top_depth = 1000;
    w.bottom_depth = 1328.084;
    curve_slot_view v;
    ASSERT_EQ(curve_track_scale(&inside, &view, n, CURVE_MODE_DEPTH, 0, w, 0, 0, 0, &v), 1);
    EXPECT_EQ(v.curve, n->curve);
    EXPECT_EQ(v.curve_unit, 1);
    EXPECT_NEAR(v.top, 304.8, 1e-3);
    EXPECT_NEAR(v.bottom, 404.8, 1e-3);
    EXPECT_FLOAT_EQ(v.vscale, 2.0f);
}

TEST_F(CurvePass, TheAreaWindowInDepthAndInTime) {
    curve_draw_window w;
    // 2 device units a foot below a reference of 30.48 m = 100 ft.
    ASSERT_EQ(curve_draw_area(&view, {0, 210, 400, 410}, CURVE_MODE_DEPTH, nullptr, 1, 30.48f, 0, 10, &w), 0);
    // The y origin of 10 comes off first: (210 - 10) / 2 is 100 ft, plus the 100 ft reference
    // makes 200. The bottom is (410 - 10) / 2 + 100 = 300.
    EXPECT_NEAR(w.top_depth, 200.0, 1e-3);
    EXPECT_NEAR(w.bottom_depth, 300.0, 1e-3);
    EXPECT_EQ(w.clip.xmin, 0);
    EXPECT_EQ(w.clip.xmax, 400);
    EXPECT_EQ(w.clip.ymin, 210);
    EXPECT_EQ(w.clip.ymax, 410);
    EXPECT_EQ(w.top_time, 0.0);

    // Time mode needs a time-depth table; a null one fails with an error code. It is cleared
    // afterwards so that the check after the build below sees errors of the build alone.
    EXPECT_EQ(curve_draw_area(&view, {0, 210, 400, 410}, CURVE_MODE_TIME, nullptr, 1, 30.48f, 0, 10, &w), -1);
    EXPECT_EQ(err_code(), ERR_INTERNAL);
    err_clear();

    int32_t mode = TD_MODE_NONE;
    auto td = tdtest::build(tdtest::constant_sonic(100.0f, 0.0f, 1.0f, 2001), &mode);
    ASSERT_EQ(err_code(), 0);
    ASSERT_EQ(curve_draw_area(&view, {0, 210, 400, 410}, CURVE_MODE_TIME, td.get(), 1, 30.48f, 0, 10, &w), 0);
    EXPECT_NEAR(w.top_time, td_get_time_from_depth(200.0f, &td->depth_to_time), 1e-6);
    // Only the top is looked up in the table. The bottom follows from the area's height, 200 units
    // at 1000 a second or 0.2 s, and is not the time at 300 ft.
    EXPECT_NEAR(w.bottom_time - w.top_time, 200.0 / 1000.0, 1e-6);
}

} // namespace
