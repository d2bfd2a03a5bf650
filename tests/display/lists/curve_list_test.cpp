// Curve lists: who releases which buffer, first tracks, slots, the drag of
// a curve between tracks and gaps, the active curve and the lookups.
#include "tests/display/lists/lists_test_support.h"

#include "store/synthetics/p9_records.h"
#include "store/well/well_display_records.h"

#include <cstdlib>
#include <cstring>

namespace {

using liststest::TrackArea;
using Lefts = std::vector<int>;

// The copy comes from malloc because the node's release code frees its texts; a string literal
// must not be put there.
char* text(const char* s) {
    return strdup(s);
}

// A node made the way the trace readers make one, with every buffer a node
// can own.
curve_node* add_full_node(plist* list, int type) {
    // The image is a local that ends with this function, so callers work with the node that
    // curve_append returns. Each buffer has to be allocated in the way its release expects: new
    // for the logs and the wavelet, malloc or calloc for the rest.
    curve_node image{};
    image.curve = new well_log;
    image.curve->type = type;
    image.companion = new well_log;
    image.time_copy = new well_log;
    image.fill_count = 2;
    image.fills = static_cast<crv_fill*>(std::calloc(2, sizeof(crv_fill)));
    image.fill_extra = std::malloc(16);
    image.wavelet = new p9_wavelet;
    image.text1 = text("one");
    image.text2 = text("two");
    for (char*& t : image.texts) t = text("path");
    // A saved track is an int32_t followed directly by a track_def_c, in one block.
    image.saved_track = std::calloc(1, sizeof(int32_t) + sizeof(track_def_c));
    image.marker_line = static_cast<curve_marker_line*>(std::calloc(1, sizeof(curve_marker_line)));
    // The count covers three parallel arrays of one entry each. The slot itself stays null: this
    // node has room for a track but is shown in none.
    image.track_count = 1;
    image.tracks = static_cast<track_node**>(std::calloc(1, sizeof(track_node*)));
    image.header_rows = static_cast<int32_t*>(std::calloc(1, sizeof(int32_t)));
    image.x_scales = static_cast<float*>(std::calloc(1, sizeof(float)));
    return curve_append(list, &image);
}

// A reversed node of the source: its own slots and marker line, the rest
// the source's.
curve_node* add_reversed(plist* list, const curve_node* source) {
    // The plain copy shares every pointer with the source. The four buffers allocated below
    // replace the shared ones, and the reverse flag tells the release code to leave the others
    // alone.
    curve_node image = *source;
    image.reverse = 1;
    image.tracks = static_cast<track_node**>(std::calloc(1, sizeof(track_node*)));
    image.header_rows = static_cast<int32_t*>(std::calloc(1, sizeof(int32_t)));
    image.x_scales = static_cast<float*>(std::calloc(1, sizeof(float)));
    image.marker_line = static_cast<curve_marker_line*>(std::calloc(1, sizeof(curve_marker_line)));
    return curve_append(list, &image);
}

// Under AddressSanitizer a buffer freed twice, or read after the node that
// owned it went, stops the test.
TEST_F(TrackArea, AReversedNodeReleasesOnlyWhatItOwns) {
    curve_node* source = add_full_node(&curves, 5002);
    curve_node* reversed = add_reversed(&curves, source);
    well_log* shared = source->curve;
    char* path = source->texts[0];
    curve_delete(&curves, reversed);
    EXPECT_EQ(plist_count(&curves), 1);
    shared->type = 5025; // still the source's, still alive
    EXPECT_STREQ(path, "path");
    // Releasing the whole list frees the source's buffers once more than
    // never, and a second reversed node's not at all.
    add_reversed(&curves, source);
    curve_free_list(&curves);
    EXPECT_EQ(plist_count(&curves), 0);
}

TEST_F(TrackArea, DeletingTheSourceFirstLeavesTheReversedNodeNothingToFree) {
    curve_node* source = add_full_node(&curves, 5026);
    add_reversed(&curves, source);
    // After this the reversed node's shared pointers lead to freed memory. Releasing it must go by
    // its own fields and must not look into the curve, not even for its type.
    curve_delete(&curves, source);
    curve_free_list(&curves);
    EXPECT_EQ(plist_count(&curves), 0);
}

TEST_F(TrackArea, EachCurveGetsItsOwnFirstTrackButTheSonicAndCurvelessNodes) {
    add_curve(5001, "TDSONIC");
    curve_init_track(&curves, area);
    EXPECT_EQ(plist_count(tracks()), 0) << "a T/D sonic alone gets no track";

    // A node with no curve has to be passed over, not read. It sits ahead of GR and RES, so they
    // must still get tracks 0 and 1.
    curve_node none{};
    curve_node* bare = curve_append(&curves, &none);
    curve_node* gr = add_curve(5500, "GR");
    curve_node* res = add_curve(5501, "RES", true);
    curve_init_track(&curves, area);
    EXPECT_EQ(bare->track_count, 0);
    ASSERT_EQ(plist_count(tracks()), 2);
    ASSERT_EQ(gr->track_count, 1);
    EXPECT_EQ(gr->tracks[0], all_tracks()[0]);
    EXPECT_EQ(res->tracks[0], all_tracks()[1]);
    EXPECT_EQ(all_tracks()[1]->log_count, 1);
    // Tracks are 100 wide with 25 between them, and the first starts at 10, so the second starts
    // at 10 + 100 + 25 = 135.
    EXPECT_EQ(lefts(), (Lefts{10, 135}));
    expect_counts_exact();
}

class CurveMove : public TrackArea {
  protected:
    // GR alone in track 0 (10-110), RES (logarithmic) alone in track 1
    // (135-235), SP and CALI together in track 2 (260-360).
    void SetUp() override {
        TrackArea::SetUp();
        gr = add_curve(5500, "GR");
        res = add_curve(5501, "RES", true);
        sp = add_curve(5502, "SP");
        cali = add_curve(5503, "CALI");
        curve_init_track(&curves, area);
        rows = track_header_rows(tracks());
        ASSERT_EQ(rows, 0);
        // Dropping CALI on SP's track empties and removes CALI's own, and the
        // header band gains a row.
        ASSERT_EQ(curve_move(nullptr, cali, 300, 0, area, &rows), 2);
        ASSERT_EQ(rows, 1);
        ASSERT_EQ(lefts(), (Lefts{10, 135, 260}));
        // The tests compare these pointers to follow a track through a move: t[0] stays GR's track
        // wherever it stands. A pointer must not be followed once its track has been removed.
        t = all_tracks();
        ASSERT_EQ(cali->tracks[0], t[2]);
    }

    curve_node *gr = nullptr, *res = nullptr, *sp = nullptr, *cali = nullptr;
    std::vector<track_node*> t;
    int rows = 0;
};

TEST_F(CurveMove, DropsThatMoveNothingAnswerZero) {
    // x 120 lies in the gap just after GR's own track, so a move there would put it back in the
    // same place. 300 and 261 are both inside the track that SP and CALI share.
    struct Case {
        curve_node* node;
        int x;
    } cases[] = {{gr, 50}, {gr, 120}, {cali, 300}, {sp, 261}};
    for (const Case& c : cases) {
        curve_node* n = c.node;
        EXPECT_EQ(curve_move(nullptr, n, c.x, 0, area, &rows), 0) << n->curve->desc.name << " at " << c.x;
        EXPECT_EQ(all_tracks(), t);
        EXPECT_EQ(rows, 1);
    }
    expect_counts_exact();
}

TEST_F(CurveMove, OntoAnotherCurveTrackTheEmptiedTrackGoes) {
    // RES leaves t[1] empty, so that track is removed and t[2] moves left from 260 to 135. The log
    // count goes with RES. The header band already had a second row for SP and CALI, so rows stays
    // 1.
    EXPECT_EQ(curve_move(nullptr, res, 50, 0, area, &rows), 1);
    EXPECT_EQ(res->tracks[0], t[0]);
    EXPECT_EQ(t[0]->curve_count, 2);
    EXPECT_EQ(t[0]->log_count, 1);
    EXPECT_EQ(lefts(), (Lefts{10, 135}));
    EXPECT_EQ(rows, 1);
    expect_counts_exact();
}

TEST_F(CurveMove, ACurveAloneTakesItsTrackIntoTheGap) {
    // x 400 is past the last track, which ends at 360. GR has its track to itself, so the track is
    // moved and no new one is made.
    EXPECT_EQ(curve_move(nullptr, gr, 400, 0, area, &rows), 1);
    EXPECT_EQ(all_tracks(), (std::vector<track_node*>{t[1], t[2], t[0]}));
    EXPECT_EQ(lefts(), (Lefts{10, 135, 260}));
    EXPECT_EQ(gr->tracks[0], t[0]);
    // GR's track is now last. x 120 lies between the first track, 10-110, and the second at 135,
    // so it goes in between them.
    EXPECT_EQ(curve_move(nullptr, gr, 120, 0, area, &rows), 1);
    EXPECT_EQ(all_tracks(), (std::vector<track_node*>{t[1], t[0], t[2]}));
    expect_counts_exact();
}

TEST_F(CurveMove, ASharedCurveGetsANewTrackInTheGap) {
    // SP stays behind, so CALI needs a track of its own, inserted second. No track holds two
    // curves any more, the extra header row goes, and the result is 2.
    EXPECT_EQ(curve_move(nullptr, cali, 120, 0, area, &rows), 2);
    EXPECT_EQ(rows, 0);
    ASSERT_EQ(plist_count(tracks()), 4);
    track_node* made = all_tracks()[1];
    EXPECT_EQ(cali->tracks[0], made);
    EXPECT_EQ(lefts(), (Lefts{10, 135, 260, 385}));
    EXPECT_EQ(t[2]->curve_count, 1);
    expect_counts_exact();
}

TEST_F(CurveMove, ANewTrackTakesTheCurvesSavedSettings) {
    track_def_c saved = *t[2]->curve_settings;
    saved.width = 2.0f;
    saved.grids[0].major_lines = 3;
    cali->saved_track = std::calloc(1, sizeof(int32_t) + sizeof saved);
    std::memcpy(static_cast<char*>(cali->saved_track) + sizeof(int32_t), &saved, sizeof saved);
    // The bottom edge is no part of the saved settings. This odd value shows that the new track
    // takes it from one already there.
    t[2]->bottom = 640;
    EXPECT_EQ(curve_move(nullptr, cali, 400, 0, area, &rows), 2);
    track_node* made = all_tracks().back();
    EXPECT_EQ(cali->tracks[0], made);
    EXPECT_EQ(made->curve_settings->grids[0].major_lines, 3);
    EXPECT_EQ(made->left, 385);
    // The saved width of 2.0 gives 200 units where the other tracks have 100: 385 + 200 = 585.
    EXPECT_EQ(made->right, 585);
    EXPECT_EQ(made->bottom, 640);
    expect_counts_exact();
}

TEST_F(CurveMove, TakingACurveOutClosesTheGapOfItsEmptiedTrack) {
    // CURVE_REMOVE_X stands for no place at all: the curve leaves its track and gives up its slot
    // arrays. GR was alone, so its track goes as well and the other two close up to 10 and 135.
    EXPECT_EQ(curve_move(nullptr, gr, CURVE_REMOVE_X, 0, area, &rows), 1);
    EXPECT_EQ(gr->track_count, 0);
    EXPECT_EQ(gr->tracks, nullptr);
    EXPECT_EQ(lefts(), (Lefts{10, 135}));
    cali->active = 1;
    // SP still needs the shared track, so it stays, but the second header row goes. A curve shown
    // nowhere cannot remain the active one.
    EXPECT_EQ(curve_move(nullptr, cali, CURVE_REMOVE_X, 0, area, &rows), 2);
    EXPECT_EQ(cali->active, 0);
    EXPECT_EQ(rows, 0);
    EXPECT_EQ(plist_count(tracks()), 2);
    expect_counts_exact();
}

TEST_F(CurveMove, DroppingOnAScaleTrackWithNothingAfterMovesNothing) {
    track_append(area, 1);
    const auto before = all_tracks();
    // x 400 falls on the scale track just added at 385. The answer is 1 and not 0, although
    // neither the tracks nor CALI's place change.
    EXPECT_EQ(curve_move(nullptr, cali, 400, 0, area, &rows), 1);
    EXPECT_EQ(all_tracks(), before);
    EXPECT_EQ(cali->tracks[0], t[2]);
    expect_counts_exact();
}

TEST_F(CurveMove, RefusalsLeaveTracksAndCountsAsTheyWere) {
    // CALI has one slot, so slot 1 is out of range and the move must stop before it touches a
    // track.
    cali->current_slot = 1;
    EXPECT_EQ(curve_move(nullptr, cali, 50, 0, area, &rows), -1);
    EXPECT_EQ(err_code(), ERR_ARGUMENT);
    cali->current_slot = 0;

    curve_node empty{};
    // This node has a track but no curve. It is put on t[0] without raising that track's count,
    // which is why the count must still be 1 at the end.
    empty.track_count = 1;
    empty.tracks = static_cast<track_node**>(std::calloc(1, sizeof(track_node*)));
    empty.tracks[0] = t[0];
    curve_node* bare = curve_append(&curves, &empty);
    EXPECT_EQ(curve_move(nullptr, bare, CURVE_REMOVE_X, 0, area, &rows), -1);
    EXPECT_EQ(bare->track_count, 1);
    bare->tracks[0] = nullptr;
    EXPECT_EQ(curve_move(nullptr, bare, 300, 0, area, &rows), -1);
    EXPECT_EQ(all_tracks(), t);
    EXPECT_EQ(rows, 1);
    EXPECT_EQ(t[0]->curve_count, 1);
    EXPECT_EQ(t[2]->curve_count, 2);
}

TEST_F(CurveMove, SlotsComeAndGoWithTheirHeaderRowsAndScales) {
    // SP shown in a second track: one more slot.
    auto** tracks2 = static_cast<track_node**>(std::calloc(2, sizeof(track_node*)));
    auto* rows2 = static_cast<int32_t*>(std::calloc(2, sizeof(int32_t)));
    auto* scales2 = static_cast<float*>(std::calloc(2, sizeof(float)));
    // The three arrays run in parallel. Slot 1 gets the values 7 and 2.5, so it shows below
    // whether they move along when slot 0 is dropped.
    tracks2[0] = sp->tracks[0];
    tracks2[1] = t[0];
    rows2[1] = 7;
    scales2[1] = 2.5f;
    std::free(sp->tracks);
    std::free(sp->header_rows);
    std::free(sp->x_scales);
    sp->tracks = tracks2;
    sp->header_rows = rows2;
    sp->x_scales = scales2;
    sp->track_count = 2;
    ++t[0]->curve_count;
    expect_counts_exact();

    sp->current_slot = 0;
    // A null track removes the current slot, and the slots after it move down by one.
    EXPECT_EQ(curve_adjust_track(sp, nullptr), 0);
    // curve_adjust_track changes only the curve's own slots. The count kept in the track is the
    // caller's to correct.
    --t[2]->curve_count;
    ASSERT_EQ(sp->track_count, 1);
    EXPECT_EQ(sp->tracks[0], t[0]);
    EXPECT_EQ(sp->header_rows[0], 7);
    EXPECT_FLOAT_EQ(sp->x_scales[0], 2.5f);
    EXPECT_EQ(sp->current_slot, 0);
    EXPECT_NE(t[2]->curve_settings, nullptr) << "a track in the list keeps its settings";
    expect_counts_exact();

    sp->current_slot = 3;
    EXPECT_EQ(curve_adjust_track(sp, t[1]), -1);
    EXPECT_EQ(err_code(), ERR_ARGUMENT);
}

TEST_F(CurveMove, TheActiveCurveAnswersForASharedTrack) {
    // A curve alone in its track answers without being made active. In a shared track nobody
    // answers until one is chosen, and choosing another clears the first.
    EXPECT_EQ(curve_find_active(t[0], &curves), gr);
    EXPECT_EQ(curve_find_active(t[2], &curves), nullptr);
    curve_make_active(cali, &curves);
    EXPECT_EQ(curve_find_active(t[2], &curves), cali);
    curve_make_active(sp, &curves);
    EXPECT_EQ(cali->active, 0);
    EXPECT_EQ(curve_find_active(t[2], &curves), sp);
}

TEST_F(CurveMove, LookupsFindCurvesShownInATrack) {
    curve_node* seis1 = add_curve(CURVE_SEISMIC, "SEIS", false, 1);
    curve_node* seis2 = add_curve(CURVE_PRESTACK, "PRE", false, 2);
    for (curve_node* n : {seis1, seis2}) {
        // These curves were added after the tracks were made, so they are given their slot by
        // hand.
        n->track_count = 1;
        n->tracks = static_cast<track_node**>(std::calloc(1, sizeof(track_node*)));
        n->tracks[0] = t[1];
    }
    // Puts a node without a curve on the list, so the lookups have to cope with one as they walk
    // along it.
    curve_node none{};
    curve_append(&curves, &none);

    EXPECT_EQ(curve_find_in_track(5503, t[2], &curves), cali);
    EXPECT_EQ(curve_find_in_track(5503, t[0], &curves), nullptr);
    EXPECT_EQ(curve_find_by_id(CURVE_PRESTACK, 2, t[1], &curves), seis2);
    EXPECT_EQ(curve_find_by_id(CURVE_PRESTACK, 1, t[1], &curves), nullptr);
    EXPECT_EQ(curve_find_by_name("SP", t[2], &curves), sp);
    // Names must match in full and in case: neither "sp" nor the beginning "S" finds SP.
    EXPECT_EQ(curve_find_by_name("sp", t[2], &curves), nullptr);
    EXPECT_EQ(curve_find_by_name("S", t[2], &curves), nullptr);
    // Both curves count as seismic and lie in this track; the one later in the list is answered.
    EXPECT_EQ(curve_find_seismic_in_track(t[1], &curves), seis2);
    EXPECT_EQ(curve_nth(&curves, 0), gr);
    EXPECT_EQ(curve_nth(&curves, 3), cali);
    EXPECT_EQ(curve_nth(&curves, 99), nullptr);
    EXPECT_NE(curve_nth(&curves, -1), nullptr);
    // Index -1 stands for the last node, here the one appended without a curve, while an index
    // past the end gives null.
    EXPECT_EQ(curve_nth(&curves, -1)->curve, nullptr);
}

TEST_F(CurveMove, TheOverlayAtXIsTheRightmostThatAnswersThere) {
    track_node* a = track_append(area, 0);
    track_node* b = track_append(area, 0);
    // Both overlays lie on GR's track, with b set 40 further to the right. x 60 therefore falls on
    // both of them and x 20 on a alone.
    for (auto [o, offset] : {std::pair{a, 0}, std::pair{b, 40}}) {
        o->overlay = 1;
        o->base_track = t[0];
        o->overlay_offset = offset;
        track_layout(area, o, TRACK_PLACED);
    }
    // An overlay showing one curve answers only for a seismic curve that has
    // another overlay lying on it.
    EXPECT_EQ(track_find_overlay_at(tracks(), 60, &curves), nullptr);
    // The counts are set directly, without real curves, since the search goes by the number. With
    // two curves each, both overlays can answer, and b wins at 60.
    a->curve_count = 2;
    b->curve_count = 2;
    EXPECT_EQ(track_find_overlay_at(tracks(), 60, &curves), b);
    EXPECT_EQ(track_find_overlay_at(tracks(), 20, &curves), a);
    b->curve_count = 1;
    curve_node* seis = add_curve(CURVE_SEISMIC, "SEIS");
    seis->track_count = 1;
    seis->tracks = static_cast<track_node**>(std::calloc(1, sizeof(track_node*)));
    seis->tracks[0] = b;
    // b now shows a single seismic curve but nothing lies on it yet, so it is passed over and a
    // answers.
    EXPECT_EQ(track_find_overlay_at(tracks(), 60, &curves), a);
    track_node* c = track_append(area, 0);
    c->overlay = 1;
    // Laying c on b meets the second condition, and b answers again at the same x.
    c->base_track = b;
    track_layout(area, c, TRACK_PLACED);
    EXPECT_EQ(track_is_overlaid(b, tracks()), 1);
    EXPECT_EQ(track_find_overlay_at(tracks(), 60, &curves), b);
}

TEST(CurveKinds, SyntheticsAndStyles) {
    for (int type : {5002, 5004, 5025, 5026, 5027, 5028}) EXPECT_EQ(curve_is_synthetic(type), 1) << type;
    for (int type : {5003, 5005, 5500}) EXPECT_EQ(curve_is_synthetic(type), 0) << type;
    well_log c;
    // The node points to a log on the stack and is never put on a list, so nothing here has to be
    // released.
    curve_node n{};
    n.curve = &c;
    c.desc.flags1 = 0x8000;
    EXPECT_EQ(curve_has_no_style(&n), 1);
    c.desc.flags1 = 0x8;
    EXPECT_EQ(curve_has_no_style(&n), 0);
}

} // namespace
