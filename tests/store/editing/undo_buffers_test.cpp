/*
 * Tests the one-step undo of the editor's data kinds: a backup copies the current data, and an
 * undo exchanges data and copy, so a second undo works as a redo. Tops, TVD, check shots and
 * deviation exchange alike, while alignment differs when there is no copy and pressure limits the
 * rows it copies. Curves keep their copy in the node's companion, taken from the converted trace
 * copy for trace kinds and from the curve itself otherwise. Since copies are owned, the tests also
 * check that they share no data with the original and are released once.
 */
#include "store/editing/undo_buffers.h"

#include "store/base/errors.h"
#include "store/base/plist.h"
#include "store/well/curve_records.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

namespace {

// Builds a set with one top per name, 10 apart in depth: the first is at 1010 and the second at
// 1020, as the step is added before the value is stored.
std::unique_ptr<tops_set> tops_named(std::initializer_list<const char*> names) {
    auto t = std::make_unique<tops_set>();
    float depth = 1000;
    for (const char* n : names) {
        top_entry e{};
        // The entry starts zeroed and the last byte is left out of the copy, so even a name that
        // is too long ends in a zero.
        std::strncpy(e.name, n, sizeof e.name - 1);
        e.depth = depth += 10;
        t->tops.push_back(e);
    }
    return t;
}

std::vector<std::string> names(const tops_set& t) {
    std::vector<std::string> out;
    for (const top_entry& e : t.tops) out.emplace_back(e.name);
    return out;
}

TEST(UndoBuffers, TopsBackupThenUndoSwapsAndSecondUndoRedoes) {
    auto current = tops_named({"A", "B", "C", "D", "E"});
    std::unique_ptr<tops_set> copy;
    undo_backup_tops(&current, &copy);
    ASSERT_TRUE(copy);
    current->tops.resize(2);
    std::strcpy(current->tops[0].name, "Edited");   // the copy must not see this
    EXPECT_EQ(names(*copy), (std::vector<std::string>{"A", "B", "C", "D", "E"}));

    ASSERT_EQ(undo_tops(&current, &copy), 1);
    EXPECT_EQ(names(*current), (std::vector<std::string>{"A", "B", "C", "D", "E"}));
    // The edited state has moved into the copy, which is what lets the next undo bring it back.
    EXPECT_EQ(names(*copy), (std::vector<std::string>{"Edited", "B"}));
    ASSERT_EQ(undo_tops(&current, &copy), 1);
    EXPECT_EQ(names(*current), (std::vector<std::string>{"Edited", "B"}));

    // A later backup replaces the copy's rows in place.
    tops_set* same = copy.get();
    // The address is compared because a backup over an existing copy must reuse that object and
    // not put a new one in its place.
    undo_backup_tops(&current, &copy);
    EXPECT_EQ(copy.get(), same);
    EXPECT_EQ(names(*copy), (std::vector<std::string>{"Edited", "B"}));
    undo_free_tops(&copy);
    EXPECT_FALSE(copy);
    EXPECT_EQ(err_code(), 0);
}

// The same backup and undo for every kind that exchanges alike.
template <class T, class Fill, class Rows>
void check_round_trip(void (*backup)(std::unique_ptr<T>*, std::unique_ptr<T>*),
                      int (*undo)(std::unique_ptr<T>*, std::unique_ptr<T>*), void (*release)(std::unique_ptr<T>*),
                      Fill fill, Rows rows) {
    auto current = std::make_unique<T>();
    fill(*current, 3);
    std::unique_ptr<T> copy;
    EXPECT_EQ(undo(&current, &copy), 0);         // no copy: nothing happens
    EXPECT_EQ(rows(*current), 3u);
    backup(&current, &copy);
    // The copy has 3 rows and the data now has 7, so the row counts alone tell which of the two is
    // where after an undo.
    fill(*current, 7);
    ASSERT_EQ(undo(&current, &copy), 1);
    EXPECT_EQ(rows(*current), 3u);
    EXPECT_EQ(rows(*copy), 7u);

    // With no current data the copy becomes the data and the copy is gone.
    current.reset();
    ASSERT_EQ(undo(&current, &copy), 1);
    ASSERT_TRUE(current);
    EXPECT_EQ(rows(*current), 7u);
    EXPECT_FALSE(copy);
    // The copy was moved out by the undo before, so there is nothing left to restore.
    EXPECT_EQ(undo(&current, &copy), 0);

    std::unique_ptr<T> none;
    backup(&none, &copy);                         // no current data: no copy made
    EXPECT_FALSE(copy);
    backup(&current, &copy);
    release(&copy);
    EXPECT_FALSE(copy);
}

TEST(UndoBuffers, EveryExchangingKindBacksUpAndRestores) {
    check_round_trip<tvd_data>(
        undo_backup_tvd, undo_tvd, undo_free_tvd, [](tvd_data& t, size_t n) { t.rows.assign(n, tvd_row{1, 2}); },
        [](const tvd_data& t) { return t.rows.size(); });
    check_round_trip<cshot_set>(
        undo_backup_cshot, undo_cshot, undo_free_cshot,
        [](cshot_set& s, size_t n) { s.samples.assign(n, cshot_sample{100, 2000, 0, 0}); },
        [](const cshot_set& s) { return s.samples.size(); });
    check_round_trip<deviation>(
        undo_backup_deviation, undo_deviation, undo_free_deviation,
        [](deviation& d, size_t n) { d.stations.assign(n, deviation_station{{1, 2, 3}}); },
        [](const deviation& d) { return d.stations.size(); });
    // An undo that finds no copy returns 0 without reporting an error.
    EXPECT_EQ(err_code(), 0);
}

TEST(UndoBuffers, AlignmentUndoWithoutCopyEmptiesAndSecondUndoBringsItBack) {
    auto current = std::make_unique<align_data>();
    current->rows = {{100, 1000}, {200, 2000}};
    current->value1 = 12.5f;
    std::unique_ptr<align_data> copy;
    // Unlike the other kinds, a missing copy counts as empty data: the undo returns 1, rows and
    // value1 are cleared, and the old contents become the copy.
    ASSERT_EQ(undo_align(&current, &copy), 1);
    EXPECT_TRUE(current->rows.empty());
    EXPECT_EQ(current->value1, 0.0f);
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->rows.size(), 2u);
    ASSERT_EQ(undo_align(&current, &copy), 1);
    EXPECT_EQ(current->rows.size(), 2u);
    EXPECT_EQ(current->value1, 12.5f);

    std::unique_ptr<align_data> none;
    // Without current data nothing is exchanged, even though a copy exists; the other kinds would
    // turn the copy into the data here.
    EXPECT_EQ(undo_align(&none, &copy), 0);
    undo_free_align(&copy);
    EXPECT_FALSE(copy);
}

TEST(UndoBuffers, PressureCopyKeepsAtMost1024Rows) {
    // The sizes lie around the limit: 0 rows still give a copy, 1024 are kept in full, and 1500
    // are cut to 1024.
    for (size_t n : {0u, 5u, 1024u, 1500u}) {
        auto current = std::make_unique<pressure_table>();
        current->rows.assign(n, tvd_row{1, 2});
        current->units = 1;
        std::unique_ptr<pressure_table> copy;
        undo_backup_pressure(&current, &copy);
        ASSERT_TRUE(copy) << n;
        EXPECT_EQ(copy->rows.size(), std::min<size_t>(n, pressure_max_rows)) << n;
        EXPECT_EQ(copy->units, 1);
        undo_free_pressure(&copy);
    }
}

// ---- curves ------------------------------------------------------------------

well_log* panel(int type, int traces, int samples, float base) {
    auto* log = new well_log();
    log->type = type;
    log->index_kind = 1;
    log->sample_count = samples;
    log->trace_count = traces;
    for (int t = 0; t < traces; ++t) {
        log->traces.emplace_back(static_cast<size_t>(samples));
        // Each value names its place: with base 0.5, trace 2, sample 7 holds 0.5 + 2000 + 7 =
        // 2007.5.
        for (int s = 0; s < samples; ++s) log->traces.back()[static_cast<size_t>(s)] = base + t * 1000.0f + s;
    }
    return log;
}

// Deletes the three curves and blanks the node. The pointers must be distinct or null, and other
// things a node may own are not released.
void free_node(curve_node& node) {
    delete node.curve;
    delete node.companion;
    delete node.time_copy;
    node = curve_node{};
}

TEST(UndoBuffers, TraceKindsAreSavedThroughTheConvertedCopy) {
    EXPECT_TRUE(undo_saves_trace_copy(5028));
    EXPECT_TRUE(undo_saves_trace_copy(5019));
    EXPECT_FALSE(undo_saves_trace_copy(5006));
    EXPECT_FALSE(undo_saves_trace_copy(5500));

    curve_node node{};
    node.curve = panel(5028, 3, 100, 0);
    // Base 0.5 against 0 tells the converted copy from the depth curve: 2007.5 in the companion
    // shows that it was saved from time_copy.
    node.time_copy = panel(5028, 3, 100, 0.5f);
    undo_backup_crv(&node);
    ASSERT_NE(node.companion, nullptr);
    ASSERT_EQ(node.companion->traces.size(), 3u);
    for (const auto& trace : node.companion->traces) EXPECT_EQ(trace.size(), 100u);
    EXPECT_EQ(node.companion->traces[2][7], 2007.5f);

    node.time_copy->traces[2][7] = -1;              // an edit the copy must not see
    EXPECT_EQ(node.companion->traces[2][7], 2007.5f);
    // Remembered so that the test can see the undo exchange the contents of the curves and not the
    // pointers, which others may be holding.
    well_log* kept = node.time_copy;
    ASSERT_EQ(undo_crv(&node), 1);
    EXPECT_EQ(node.time_copy, kept);                // the node keeps its pointers
    EXPECT_EQ(node.time_copy->traces[2][7], 2007.5f);
    EXPECT_EQ(node.companion->traces[2][7], -1.0f);
    EXPECT_EQ(node.curve->traces[2][7], 2007.0f);   // the depth curve is left alone
    ASSERT_EQ(undo_crv(&node), 1);
    EXPECT_EQ(node.time_copy->traces[2][7], -1.0f);
    free_node(node);
}

TEST(UndoBuffers, OtherCurvesAreSavedThemselvesAndMissingCurvesAreSkipped) {
    curve_node node{};
    undo_backup_crv(&node);                         // no curve: nothing to save
    EXPECT_EQ(node.companion, nullptr);
    EXPECT_EQ(undo_crv(&node), 0);

    node.curve = new well_log();
    // 5500 is not a trace kind, so the curve itself is saved and no converted copy is needed.
    node.curve->type = 5500;
    node.curve->sample_count = 4;
    node.curve->samples = {1, 2, 3, 4};
    undo_backup_crv(&node);
    node.curve->samples[0] = 99;
    ASSERT_EQ(undo_crv(&node), 1);
    EXPECT_EQ(node.curve->samples, (curve_samples{1, 2, 3, 4}));

    // A trace kind whose converted copy is missing has nothing to save.
    curve_node seismic{};
    // There is a depth curve but no time_copy, and the backup must not fall back on the depth
    // curve.
    seismic.curve = panel(5005, 1, 4, 0);
    undo_backup_crv(&seismic);
    EXPECT_EQ(seismic.companion, nullptr);
    free_node(node);
    free_node(seismic);
}

TEST(UndoBuffers, ListReleaseFreesEachCopyOnceAndSkipsReversedNodes) {
    plist_pool pool;
    plist_pool_init(&pool, sizeof(curve_node), 5);
    plist list;
    plist_init(&pool, &list);
    auto* source = static_cast<curve_node*>(plist_add(&list));
    *source = curve_node{};
    source->curve = new well_log();
    source->curve->samples = {1, 2};
    source->curve->sample_count = 2;
    undo_backup_crv(source);
    // This node becomes a plain copy of the first, so both point to the same curve and the same
    // companion.
    auto* reversed = static_cast<curve_node*>(plist_add(&list));
    *reversed = *source;                            // shows the source's buffers
    // The flag marks a node that borrows its buffers. Without it the release would delete the
    // shared companion twice.
    reversed->reverse = 1;

    undo_free_crv_list(&list);
    EXPECT_EQ(source->companion, nullptr);
    undo_free_crv_list(&list);                      // nothing left to free twice
    // The shared curve is deleted through the source alone, and before the pool that the node was
    // taken from is freed.
    delete source->curve;
    plist_pool_free(&pool);
}

} // namespace
