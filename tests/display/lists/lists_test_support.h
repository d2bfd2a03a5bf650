// A track area at 100 dots per inch with curve tracks 1 inch wide and 0.25
// inch apart, scale tracks 0.5 inch wide and 0.1 inch apart, and curves made
// in the test.
#pragma once
#include "display/lists/curve_tracks.h"
#include "display/lists/track_list.h"
#include "store/base/errors.h"
#include "store/well/curve_records.h"
#include "store/well/view_coords.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <vector>

namespace liststest {

class TrackArea : public ::testing::Test {
  protected:
    void SetUp() override {
        coord_set_dpi(100, 100);
        ASSERT_EQ(track_init_cntl(), 0);
        ASSERT_EQ(curve_init_cntl(), 0);
        track_set_def_c(1.0f, 0.25f);
        track_set_def_d(0.5f, 0.1f);
        area = track_init_area(10, 5);
        ASSERT_NE(area, nullptr);
        ASSERT_NE(curve_new_list(&curves), nullptr);
        err_clear();
    }
    void TearDown() override {
        curve_free_list(&curves);
        track_free_area(area);
        track_free_defaults();
        curve_free_cntl();
        track_free_cntl();
        err_clear();
    }

    plist* tracks() { return &area->tracks; }

    std::vector<track_node*> all_tracks() {
        std::vector<track_node*> out;
        for (auto* t = static_cast<track_node*>(plist_first(tracks())); t;
             t = static_cast<track_node*>(plist_step(PLIST_NEXT, t)))
            out.push_back(t);
        return out;
    }
    std::vector<int> lefts() {
        std::vector<int> out;
        for (track_node* t : all_tracks()) out.push_back(t->left);
        return out;
    }

    // A node showing a new curve of the type; linear unless log is set.
    curve_node* add_curve(int type, const char* name, bool log = false, int instance = 1) {
        curve_node image{};
        image.curve = new well_log;
        image.curve->type = type;
        image.curve->instance = instance;
        std::snprintf(image.curve->desc.name, sizeof image.curve->desc.name, "%s", name);
        image.curve->desc.flags2 = log ? 0 : CURVE_LINEAR;
        return curve_append(&curves, &image);
    }

    std::vector<curve_node*> all_curves() {
        std::vector<curve_node*> out;
        for (auto* n = static_cast<curve_node*>(plist_first(&curves)); n;
             n = static_cast<curve_node*>(plist_step(PLIST_NEXT, n)))
            out.push_back(n);
        return out;
    }

    // Every track's counts agree with the nodes that show it.
    void expect_counts_exact() {
        for (track_node* t : all_tracks()) {
            int shown = 0, log = 0;
            for (curve_node* n : all_curves())
                for (int s = 0; s < n->track_count; ++s)
                    if (n->tracks[s] == t) {
                        ++shown;
                        log += curve_is_log(n);
                    }
            EXPECT_EQ(t->curve_count, shown) << "track at " << t->left;
            EXPECT_EQ(t->log_count, log) << "track at " << t->left;
        }
    }

    track_area* area = nullptr;
    plist curves;
};

} // namespace liststest
