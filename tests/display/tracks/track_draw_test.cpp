// The drivers that draw every track of a display and the standalone ruler:
// where the window starts, which tracks are drawn, the scales' values on a
// depth and an elevation display, and the faults of a time display without
// a time-depth function.
#include "display/lists/track_list.h"
#include "display/lists/track_ruler.h"
#include "display/tracks/track_draw.h"
#include "display/tracks/track_pens.h"
#include "platform/testing/ui_driver.h"
#include "store/base/errors.h"
#include "tests/display/support/plot_recorder.h"
#include "tests/display/timedepth/td_test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <string>

namespace {

// 100 dots per inch; 10 metres an inch: 10 device units a metre.
class TrackDraw : public ::testing::Test {
  protected:
    void SetUp() override {
        plat::testing::start_ui();
        coord_set_dpi(100, 100);
        ASSERT_EQ(track_init_cntl(), 0);
        track_set_def_c(1.0f, 0.2f);
        track_set_def_d(0.6f, 0.2f);
        area = track_init_area(0, 50);
        ASSERT_NE(area, nullptr);
        view.vscale[1] = 10.0f;
        view.vscale[0] = float(10.0 / 3.28084);
        view.vscale[2] = 1000.0f;
        args.area = {0, 0, 800, 600};
        args.ref_unit = 1;
        args.ref_depth = 1000;
        args.display_unit = 1;
        args.top_offset = 50; // 1000 m lies at y 50
        args.styles = styles;
        err_clear();
    }
    void TearDown() override {
        track_free_area(area);
        track_free_defaults();
        track_free_cntl();
        err_clear();
    }

    track_node* append(int kind) {
        track_node* t = track_append(area, kind != TRACK_CURVE);
        t->kind = kind;
        t->bottom = 550;
        return t;
    }

    // Label text -> y of its box centre.
    static std::map<std::string, int> labels(const fwtest::recording& r) {
        std::map<std::string, int> out;
        for (const auto& t : r.texts) out[t.text] = t.at.y;
        return out;
    }

    track_area* area = nullptr;
    coord_vw view;
    scale_style styles[3] = {{100, 50, 10, 0, 0, 0, 0}, {10, 10, 5, 0, 0, 0, 0}, {0.1f, 0.1f, 0.05f, 0, 0, 0, 0}};
    track_draw_args args;
};

TEST_F(TrackDraw, CurveAndScaleTracksMeetingTheAreaAreDrawn) {
    track_node* depth = append(TRACK_DEPTH);
    track_node* curve = append(TRACK_CURVE);
    track_node* away = append(TRACK_CURVE);
    away->left += 2000; // beyond the area: never drawn
    away->right += 2000;
    auto r = fwtest::record_plot([&](plat::hdc dc) { EXPECT_EQ(track_draw_area(dc, &view, &area->tracks, args), 0); });
    ASSERT_EQ(err_code(), 0);
    // Depth labels every 10 m: 1000 m at y 50, 1050 m at y 550.
    const auto at = labels(r);
    ASSERT_TRUE(at.count("1010")) << r.texts.size();
    EXPECT_NEAR(at.at("1010"), 150, 8);
    EXPECT_NEAR(at.at("1040"), 450, 8);
    // The curve track's grid: horizontal lines every 5 m across its width.
    int rows = 0;
    for (const auto& l : r.lines)
        if (l.size() == 2 && l[0].y == l[1].y && l[0].x == curve->left && l[1].x == curve->right) {
            EXPECT_EQ((l[0].y - 50) % 50, 0) << l[0].y;
            ++rows;
        }
    EXPECT_GE(rows, 9);
    for (const auto& l : r.lines)
        for (const auto& p : l) EXPECT_LT(p.x, 1000) << "a track outside the area was drawn";
    EXPECT_LT(depth->right, curve->left);
}

TEST_F(TrackDraw, ElevationsRunUpOnScalesAndTheRuler) {
    append(TRACK_DEPTH);
    args.kb = 0;
    args.elevation = 1200; // 1000 m below KB is 200 m above sea level
    auto r = fwtest::record_plot([&](plat::hdc dc) { ASSERT_EQ(track_draw_area(dc, &view, &area->tracks, args), 0); });
    auto at = labels(r);
    ASSERT_TRUE(at.count("190") && at.count("170")) << r.texts.size();
    EXPECT_NEAR(at.at("190"), 150, 8);
    EXPECT_NEAR(at.at("170"), 350, 8);

    track_node* ruler = track_init_ruler(area, &view);
    ASSERT_NE(ruler, nullptr);
    ruler->top = 50;
    ruler->bottom = 550;
    auto rr = fwtest::record_plot(
        [&](plat::hdc dc) { EXPECT_EQ(track_draw_ruler(dc, &view, ruler, args, styles[1], false), 0); });
    at = labels(rr);
    ASSERT_TRUE(at.count("190") && at.count("170")) << rr.texts.size();
    EXPECT_LT(at.at("190"), at.at("170")) << "deeper elevations lie lower";
    EXPECT_NEAR(at.at("170") - at.at("190"), 200, 2);
    bool asl = false;
    for (const auto& t : rr.texts) asl = asl || t.text == "A";
    EXPECT_TRUE(asl) << "the caption says ASL";
    track_free_ruler(ruler);
}

TEST_F(TrackDraw, RulerLabelsSitAtTheirDepths) {
    track_node* ruler = track_init_ruler(area, &view);
    ASSERT_NE(ruler, nullptr);
    ruler->top = 50;
    ruler->bottom = 550;
    auto r = fwtest::record_plot(
        [&](plat::hdc dc) { EXPECT_EQ(track_draw_ruler(dc, &view, ruler, args, styles[1], false), 0); });
    const auto at = labels(r);
    ASSERT_TRUE(at.count("1020") && at.count("1030"));
    // Labels are written from their top, half a text height above the tick,
    // and end where the long ticks start (60 units wide, 20 of them for the
    // labels' margin: 47).
    EXPECT_NEAR(at.at("1030") - at.at("1020"), 100, 1);
    for (const auto& t : r.texts) {
        if (t.text.size() == 4) {
            EXPECT_LT(t.at.x, 47 - 20) << t.text << " ends before the long ticks";
        }
    }
    int ticks_at_1020 = 0;
    for (const auto& l : r.lines)
        if (l.size() == 2 && l[0].y == 250 && l[1].y == 250) ++ticks_at_1020;
    EXPECT_GE(ticks_at_1020, 1) << "1020 m is 200 units below 1000 m at y 50";
    track_free_ruler(ruler);
}

TEST_F(TrackDraw, TimeDisplayWithoutAFunctionIsRefused) {
    append(TRACK_CURVE);
    args.mode = TRACK_MODE_TIME;
    track_node* ruler = track_init_ruler(area, &view);
    for (int which = 0; which < 2; ++which) {
        err_clear();
        auto r = fwtest::record_plot([&](plat::hdc dc) {
            if (which == 0)
                EXPECT_EQ(track_draw_area(dc, &view, &area->tracks, args), -1);
            else
                EXPECT_EQ(track_draw_ruler(dc, &view, ruler, args, styles[2], false), -1);
        });
        EXPECT_EQ(err_code(), ERR_INTERNAL);
        ASSERT_GT(err_depth(), 0);
        EXPECT_STREQ(err_entry_at(0)->name, which == 0 ? "track_draw_area" : "track_draw_ruler");
        EXPECT_TRUE(r.lines.empty() && r.texts.empty()) << "nothing is drawn";
    }
    track_free_ruler(ruler);
}

TEST_F(TrackDraw, ATimeDisplayWhoseFunctionCannotAnswerSaysSo) {
    append(TRACK_CURVE);
    auto empty = td_init_td_info(); // no samples: every lookup fails
    args.mode = TRACK_MODE_TIME;
    args.td = empty.get();
    track_node* ruler = track_init_ruler(area, &view);
    for (int which = 0; which < 2; ++which) {
        err_clear();
        auto r = fwtest::record_plot([&](plat::hdc dc) {
            if (which == 0)
                EXPECT_EQ(track_draw_area(dc, &view, &area->tracks, args), -1);
            else
                EXPECT_EQ(track_draw_ruler(dc, &view, ruler, args, styles[2], false), -1);
        });
        ASSERT_GE(err_depth(), 2);
        const err_entry* top = err_entry_at(err_depth() - 1);
        EXPECT_STREQ(top->name, which == 0 ? "track_draw_area" : "track_draw_ruler");
        ASSERT_NE(top->message, nullptr);
        EXPECT_STREQ(top->message, "Error drawing in time mode");
        EXPECT_TRUE(r.lines.empty() && r.texts.empty());
    }
    track_free_ruler(ruler);
}

TEST_F(TrackDraw, TimeScaleOnADepthDisplayGoesThroughTheFunction) {
    int32_t mode = TD_MODE_NONE;
    // 100 us/ft one-way from 0 ft: 0.0002 s a foot two-way.
    auto td = tdtest::build(tdtest::constant_sonic(100, 0, 1, 20000), &mode);
    ASSERT_EQ(err_code(), 0);
    append(TRACK_TIME);
    args.td = td.get();
    styles[2].label_step = styles[2].long_step = 0.02f;
    auto r = fwtest::record_plot([&](plat::hdc dc) { ASSERT_EQ(track_draw_area(dc, &view, &area->tracks, args), 0); });
    ASSERT_EQ(err_code(), 0);
    const auto at = labels(r);
    // 1000 m is 3280.84 ft, 0.656 s; 0.70 s lies at 3500 ft = 1066.8 m, below
    // the window; 0.66 s lies at 3300 ft = 1005.84 m.
    bool found = false;
    for (const auto& [text, y] : at)
        if (text == "0.66") {
            found = true;
            EXPECT_NEAR(y, 50 + 58, 8);
        }
    EXPECT_TRUE(found) << r.texts.size();
}

} // namespace
