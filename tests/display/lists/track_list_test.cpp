// The row of tracks: placement from widths and gaps, insertion, moves,
// overlays, finding tracks and edges, header rows, the ruler and the
// rubber band.
#include "display/lists/track_ruler.h"
#include "tests/display/lists/lists_test_support.h"

#include "platform/gdi/gdi.h"
#include "platform/testing/ui_driver.h"

namespace {

using liststest::TrackArea;
using Lefts = std::vector<int>;

// At 100 dots per inch a default track is 100 units wide with a gap of 25, so each left is 125
// past the one before: 10, 135, 260. The bottom stays -1 until something sets it.
TEST_F(TrackArea, TracksStandOneGapApartAndFollowRemovalAndResizing) {
    for (int i = 0; i < 3; ++i) track_append(area, 0);
    auto t = all_tracks();
    EXPECT_EQ(lefts(), (Lefts{10, 135, 260}));
    EXPECT_EQ(t[0]->right, 110);
    EXPECT_EQ(t[2]->right, 360);
    EXPECT_EQ(t[0]->top, 5);
    EXPECT_EQ(t[2]->bottom, -1);

    track_remove(area, t[1]);
    EXPECT_EQ(lefts(), (Lefts{10, 135}));
    // The first track grows to 150 units, 10 to 160, and the next starts one gap later at 185.
    // Pointers taken before the removal stay good for the tracks that remain.
    track_set_size(area, t[0], 0, 1.5f, 0.25f);
    EXPECT_EQ(t[0]->right, 160);
    EXPECT_EQ(lefts(), (Lefts{10, 185}));
    EXPECT_EQ(t[2]->right, 285);
}

// The scale track starts at 10 + 100 + 25 = 135, after the curve track's gap, and is 0.5 inch
// wide, so it ends at 185. The pointer comparisons check that each track has its own settings
// record and doesn't share the default's.
TEST_F(TrackArea, ScaleTracksTakeTheScaleDefaultsAndOwnTheirSettings) {
    track_node* c = track_append(area, 0);
    track_node* s = track_append(area, 1);
    EXPECT_EQ(s->kind, TRACK_DEPTH);
    EXPECT_EQ(s->left, 135);
    EXPECT_EQ(s->right, 185);
    ASSERT_NE(s->scale_settings, nullptr);
    EXPECT_NE(s->scale_settings, track_default_d()->scale_settings);
    EXPECT_NE(c->curve_settings, track_default_c()->curve_settings);
    EXPECT_FLOAT_EQ(s->scale_settings->long_tick, 0.2f);
    EXPECT_EQ(c->curve_settings->grids[1].minor_lines, 4);
    // Changing one track's settings changes no other track and no default.
    c->curve_settings->width = 3;
    EXPECT_FLOAT_EQ(track_append(area, 0)->curve_settings->width, 1.0f);
}

TEST_F(TrackArea, AnOverlayLiesOnItsBaseAndPushesNothing) {
    for (int i = 0; i < 3; ++i) track_append(area, 0);
    auto t = all_tracks();
    // The overlay fields are set by hand, so the track keeps its old place until track_layout
    // runs. It then lies at its base's left plus the offset, 10 + 20 = 30, and keeps its width of
    // 100.
    t[2]->overlay = 1;
    t[2]->base_track = t[0];
    t[2]->overlay_offset = 20;
    track_layout(area, t[2], TRACK_PLACED);
    EXPECT_EQ(t[2]->left, 30);
    EXPECT_EQ(t[2]->right, 130);
    EXPECT_EQ(t[1]->left, 135);
    // A track appended after the overlay follows the overlay's base.
    track_node* after = track_append(area, 0);
    // The overlay's base ends at 110 and its gap is 25, so the new track starts at 135, the same
    // left as the second track.
    EXPECT_EQ(after->left, 135);
    // Resizing the base moves the next standing track, overlays included.
    track_set_size(area, t[0], 0, 2.0f, 0.25f);
    // The base now spans 10 to 210, which puts the second track at 235. The overlay shifts by the
    // 100 units the base grew, from 30 to 130, and does not go back to base left plus offset.
    EXPECT_EQ(t[1]->left, 235);
    EXPECT_EQ(t[2]->left, 130);
}

TEST_F(TrackArea, InsertingFillsAGapAndRefusesTheInsideOfATrack) {
    track_append(area, 0);
    track_append(area, 0);
    auto t = all_tracks();
    // Inside the second track: that track, nothing added.
    EXPECT_EQ(track_insert(area, 0, 150, 0), t[1]);
    EXPECT_EQ(plist_count(tracks()), 2);
    // In the gap: a new track between, the second pushed right.
    track_node* mid = track_insert(area, 0, 120, 0);
    ASSERT_NE(mid, nullptr);
    EXPECT_EQ(all_tracks()[1], mid);
    EXPECT_EQ(lefts(), (Lefts{10, 135, 260}));
    // Right of the last: appended.
    track_node* end = track_insert(area, 1, 500, 0);
    EXPECT_EQ(all_tracks().back(), end);
    // The last track ends at 360, so a gap of 25 puts the new scale track at 385.
    EXPECT_EQ(end->left, 385);
    // Inside the first track there is no track before it: a new first track.
    track_node* first = track_insert(area, 0, 50, 0);
    EXPECT_EQ(all_tracks().front(), first);
    // The new first track takes 10 and is 100 wide with a gap of 25, so the four others each move
    // right by 125.
    EXPECT_EQ(lefts(), (Lefts{10, 135, 260, 385, 510}));
}

TEST_F(TrackArea, AnEmptyOverlayIsReusedAsTheInsertedTrack) {
    for (int i = 0; i < 3; ++i) track_append(area, 0);
    auto t = all_tracks();
    t[2]->overlay = 1;
    t[2]->base_track = t[0];
    track_layout(area, t[2], TRACK_PLACED);
    // The overlay holds no curves, so its node is unlinked from its base and placed in the gap
    // instead of a new one being made. The count stays 3, and the old second track moves on to
    // 260.
    EXPECT_EQ(overlay_track_insert(area, 0, 120, 0, t[2]), t[2]);
    EXPECT_EQ(plist_count(tracks()), 3);
    EXPECT_EQ(all_tracks()[1], t[2]);
    EXPECT_EQ(t[2]->overlay, 0);
    EXPECT_EQ(lefts(), (Lefts{10, 135, 260}));
}

TEST_F(TrackArea, MovingATrackKeepsItsBottomAndRelaysTheRow) {
    for (int i = 0; i < 3; ++i) track_append(area, 0);
    auto t = all_tracks();
    track_set_bottom(tracks(), nullptr, 700);
    // The first track is narrowed to 50 units so that the row after the move shows its own width
    // went with it: it lands at 260 and ends at 310.
    track_set_size(area, t[0], 0, 0.5f, 0.25f);
    track_move(area, t[0], t[2], 1);
    EXPECT_EQ(all_tracks(), (std::vector<track_node*>{t[1], t[2], t[0]}));
    EXPECT_EQ(lefts(), (Lefts{10, 135, 260}));
    EXPECT_EQ(t[0]->right, 310);
    EXPECT_EQ(t[0]->bottom, 700);
    EXPECT_EQ(track_find_offset(tracks(), t[0]), 2);
    // An offset of -1 means the last track, while an offset past the end gives null.
    EXPECT_EQ(track_nth(tracks(), -1), t[0]);
    EXPECT_EQ(track_nth(tracks(), 1), t[2]);
    EXPECT_EQ(track_nth(tracks(), 3), nullptr);
}

TEST_F(TrackArea, FindAtGivesTheTrackUnderXAndTheNearest) {
    track_append(area, 0);
    track_append(area, 0);
    auto t = all_tracks();
    // The second track spans 135 to 235. An x on the first track's right edge, 110, still counts
    // as inside it, but its left edge, 10, does not. In the gap at 120 the nearest track is the
    // one to the right, although the first is closer by distance. Beyond the last track it is the
    // last.
    struct Case {
        int x;
        track_node* found;
        track_node* nearest;
    } cases[] = {{5, nullptr, t[0]},  {10, nullptr, t[0]}, {11, t[0], t[0]},  {110, t[0], t[0]},
                 {120, nullptr, t[1]}, {135, t[1], t[1]},  {400, nullptr, t[1]}};
    for (const Case& c : cases) {
        track_node* nearest = nullptr;
        EXPECT_EQ(track_find_at(tracks(), c.x, 0, &nearest), c.found) << "x " << c.x;
        EXPECT_EQ(nearest, c.nearest) << "x " << c.x;
    }
    plist empty;
    track_new_list(&empty);
    // The pointer starts out non-null so that the check shows the call itself clears it for an
    // empty list.
    track_node* nearest = t[0];
    EXPECT_EQ(track_find_at(&empty, 50, 0, &nearest), nullptr);
    EXPECT_EQ(nearest, nullptr);
}

TEST_F(TrackArea, EdgesUnderTheMouseAndSharedEdgesOfTouchingTracks) {
    track_set_def_c(1.0f, 0.0f);
    track_append(area, 0);
    track_append(area, 0);
    track_set_def_c(1.0f, 0.25f);
    track_append(area, 0);
    auto t = all_tracks(); // 10-110, 110-210, 210-310 touching
    // A track's gap lies on its right, so the second track's gap, and not the third's, decides
    // where the third starts: 210 + 25 = 235.
    t[1]->curve_settings->gap = 0.25f;
    track_set_size(area, t[1], 0, 1.0f, 0.25f); // third now 235-335
    int side = -1;
    EXPECT_EQ(track_find_edge(tracks(), 209, 0, &side), t[1]);
    EXPECT_EQ(side, TRACK_RIGHT_EDGE);
    // At 110 the first track's right edge and the second's left edge coincide. The shared edge is
    // reported as the right edge of the first, so dragging it would resize the track on the left.
    EXPECT_EQ(track_find_edge(tracks(), 111, 0, &side), t[0]);
    EXPECT_EQ(side, TRACK_RIGHT_EDGE);
    EXPECT_EQ(track_find_edge(tracks(), 236, 0, &side), t[2]);
    EXPECT_EQ(side, TRACK_LEFT_EDGE);
    EXPECT_EQ(track_find_edge(tracks(), 160, 0, &side), nullptr);
}

TEST_F(TrackArea, HeaderRowsCountTheFullestTrackWithTheTracksUnderOverlays) {
    // The result is one less than the highest curve count, so 3 curves give 2. An empty list gives
    // -2, which callers must not take for a number of rows.
    EXPECT_EQ(track_header_rows(tracks()), -2);
    for (int i = 0; i < 3; ++i) track_append(area, 0);
    auto t = all_tracks();
    t[0]->curve_count = 3;
    EXPECT_EQ(track_header_rows(tracks()), 2);
    t[1]->curve_count = 1;
    t[2]->curve_count = 2;
    t[2]->overlay = 1;
    t[2]->base_track = t[1];
    t[1]->overlay = 1;
    t[1]->base_track = t[0];
    // The third track lies on the second and that on the first, so their counts add up along the
    // chain: 2 + 1 + 3 = 6, less one is 5.
    EXPECT_EQ(track_header_rows(tracks()), 5);
    // A chain of bases that loops back ends the walk instead of holding it.
    t[0]->overlay = 1;
    t[0]->base_track = t[2];
    // Just a lower bound is checked, because where the walk stops in a loop is not fixed here. The
    // main thing is that the call returns.
    EXPECT_GE(track_header_rows(tracks()), 5);
}

TEST_F(TrackArea, AnUnknownTrackHasNoOffset) {
    // The node was never linked into the list, so the search runs off the end, gives -1 and logs
    // an internal error.
    track_node stray{};
    EXPECT_EQ(track_find_offset(tracks(), &stray), -1);
    EXPECT_EQ(err_code(), ERR_INTERNAL);
}

TEST_F(TrackArea, TheRulerWidensTheDefaultScaleRecordToo) {
    coord_set_dpi(96, 96);
    // A 0.1 inch default would be about 10 units at 96 dots per inch, yet the ruler comes out 50
    // units wide. That width is written back in inches, 50 / 96 or about 0.52, to the ruler and to
    // the default record.
    track_set_def_d(0.1f, 0.0f);
    area->unset[1] = 900;
    auto view = coord_init_vw();
    track_node* ruler = track_init_ruler(area, view.get());
    ASSERT_NE(ruler, nullptr);
    EXPECT_EQ(ruler->right - ruler->left, 50);
    EXPECT_EQ(ruler->left, 10);
    EXPECT_EQ(ruler->bottom, 900);
    EXPECT_NEAR(ruler->scale_settings->width, 50.0f / 96, 1e-4);
    EXPECT_NEAR(track_default_d()->scale_settings->width, 50.0f / 96, 1e-4);
    track_node* later = track_append(area, 1);
    EXPECT_EQ(later->right - later->left, 50) << "a later scale track is as wide as the ruler";
    // The ruler outlives the defaults it was made from.
    track_free_defaults();
    EXPECT_NEAR(ruler->scale_settings->width, 50.0f / 96, 1e-4);
    track_free_ruler(ruler);
}

TEST_F(TrackArea, RubberBandLinesGoAwayWhenDrawnAgain) {
    plat::testing::start_ui();
    track_node* t = track_append(area, 0);
    // A new track's bottom is -1, so the test gives it a real height; the pixels are read at y 30,
    // between the two ends.
    t->top = 5;
    t->bottom = 60;
    plat::hdc dc = plat::create_compatible_dc(nullptr);
    plat::hbitmap bmp = plat::create_compatible_bitmap(dc, 200, 80);
    plat::hgdiobj old = plat::select_object(dc, bmp);
    const plat::colorref white = plat::rgb(255, 255, 255);
    ASSERT_EQ(plat::get_pixel(dc, t->left, 30), white);
    track_rubber_band(dc, nullptr, t);
    EXPECT_NE(plat::get_pixel(dc, t->left, 30), white);
    EXPECT_NE(plat::get_pixel(dc, t->right, 30), white);
    // The band consists of the two edges at 10 and 110, so x 60 between them stays white. The
    // normal drawing mode must be back afterwards, or later drawing on the context would combine
    // with what is there.
    EXPECT_EQ(plat::get_pixel(dc, 60, 30), white);
    EXPECT_EQ(plat::get_rop2(dc), plat::r2_copypen);
    track_rubber_band(dc, nullptr, t);
    EXPECT_EQ(plat::get_pixel(dc, t->left, 30), white);
    EXPECT_EQ(plat::get_pixel(dc, t->right, 30), white);
    track_rubber_band_at(dc, nullptr, t, {40, 0}, {70, 0});
    EXPECT_NE(plat::get_pixel(dc, 40, 30), white);
    EXPECT_NE(plat::get_pixel(dc, 70, 30), white);
    // GDI won't delete a bitmap that is still selected, so the old one goes back in first.
    plat::select_object(dc, old);
    plat::delete_object(bmp);
    plat::delete_dc(dc);
}

} // namespace
