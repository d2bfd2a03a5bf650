// The check-shot upgrade that opening a well file runs: old check-shot and
// alignment tables become check-shot sets, the time-depth curves are tied to
// them, and a failed write keeps the old tables.
#include "store/well/well_cshot_upgrade.h"

#include "store/well/well_align_record.h"
#include "store/well/well_records.h"
#include "tests/store/well/well_fault_layer.h"
#include "tests/store/well/well_test_support.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

using namespace welltest;

// The depths agree with the sample count: from 1000 to 3000 in steps of 1000 there are three
// depths, one for each value. The callers vary just the type, the instance and the two flag words,
// which are what decides how the upgrade treats a curve.
well_log curve(int type, int instance, int32_t flags1, int32_t flags2) {
    well_log log;
    log.type = type;
    log.instance = instance;
    std::snprintf(log.desc.name, sizeof log.desc.name, "C%d", type);
    log.desc.flags1 = flags1;
    log.desc.flags2 = flags2;
    log.desc.depth_units = 0;
    log.desc.top_depth = 1000.0f;
    log.desc.bottom_depth = 3000.0f;
    log.desc.step = 1000.0f;
    log.sample_count = 3;
    log.samples = {1.0f, 2.0f, 3.0f};
    return log;
}

// Each test fills a new well with old tables through the open handle, then calls reopen(), whose
// WELL_OPEN runs the upgrade. Tests that loop over cases call TearDown and SetUp by hand to start
// again with a new well at the same path.
class CshotUpgrade : public ::testing::Test {
  protected:
    void SetUp() override {
        err_clear();
        path = dir.file("old.wel");
        well_info info = sample_info();
        info.units = 0; // feet
        // Curve depths less this 100 give the datum depths the alignment marking test compares
        // with, so another value here would shift its expected flags.
        info.kb = 100.0f;
        handle = well_create(path.c_str(), &info);
        ASSERT_GT(handle, 0);
    }
    void TearDown() override {
        if (handle > 0) well_close(handle);
        err_clear();
    }

    // Writes an old table whose sample i lies at depth 100 * (i + 1). A count of 0 stores a table
    // without samples, which the upgrade is expected to pass over.
    void old_cshot(int samples, bool link_block = false) {
        cshot_set set;
        set.units = 0;
        set.value1 = 4;
        set.datum1 = 10.0f;
        set.datum2 = 20.0f;
        set.time_stamp1 = 1234;
        std::strcpy(set.comment, "old table");
        for (int i = 0; i < samples; ++i)
            set.samples.push_back({100.0f * static_cast<float>(i + 1), 1000 * i, i, 0});
        well_putcshot(handle, &set, 0);
        ASSERT_EQ(err_code(), 0);
        if (!link_block) return;
        // The link values have no place in the set filled above, so they are patched into the
        // stored header. Writing the header back with no data has to leave the samples in place,
        // because the tests still expect a set from this table and one without samples yields
        // none.
        bytes h = raw_record(handle, REC_CSHOT_OLD, 1, 0).header;
        put32(h, 100, 999);
        put32(h, 104, 7);
        put32(h, 108, 8);
        put32(h, 112, 9);
        // The double goes in as two 32-bit words, low word at offset 116 and high word at 120,
        // which keeps the integers on either side at their own offsets.
        double d = 2.5;
        uint64_t bits;
        std::memcpy(&bits, &d, 8);
        put32(h, 116, static_cast<uint32_t>(bits));
        put32(h, 120, static_cast<uint32_t>(bits >> 32));
        put32(h, 124, 10);
        put32(h, 128, 11);
        put32(h, 132, 12);
        ASSERT_EQ(
            R3WRITE(handle, REC_CSHOT_OLD, 1, 0, h.data(), static_cast<int>(h.size()), nullptr, 0),
            0);
    }
    // The 95 stored here is expected back as both datums of the new set, as the old table holds
    // one value where a set has two.
    void old_align(std::vector<align_row> rows) {
        align_data t;
        t.units = 0;
        t.value1 = 95.0f;
        std::strcpy(t.text, "old alignment");
        t.rows = std::move(rows);
        well_putalign(handle, &t, 0);
        ASSERT_EQ(err_code(), 0);
    }
    // As in the other void helpers, a failing ASSERT leaves the helper but not the test that
    // called it; the failure is recorded and the test runs on.
    void put(well_log log) {
        well_putcurve(handle, CRV_PUT_ALL, &log, 0);
        ASSERT_EQ(err_code(), 0);
    }
    // Closes the test's handle and opens the file as a caller would.
    r3_handle reopen() {
        // The close has to come first: a well that is still held for writing is refused by
        // WELL_OPEN. If the open fails, the handle is not above zero and TearDown has nothing to
        // close.
        well_close(handle);
        handle = WELL_OPEN(path.c_str(), R3_MODE_READWRITE);
        return handle;
    }
    std::unique_ptr<cshot_list> sets() { return well_getallcshot(handle, 0, nullptr); }
    well_log read_curve(int type, int instance) {
        std::vector<well_log> logs;
        EXPECT_EQ(WELL_GETCURVE(handle, CRV_GET_ALL, type, instance, &logs, 0), 1);
        // A curve that was not found comes back as a default log, so the caller's comparisons fail
        // instead of indexing an empty vector.
        return logs.empty() ? well_log{} : logs[0];
    }

    fwtest::scratch_dir dir;
    std::string path;
    // Above zero while a well is open. A test that closes the well itself and may end before
    // another open sets this to 0, or TearDown would close it a second time.
    r3_handle handle = 0;
};

TEST_F(CshotUpgrade, AnOldCheckShotTableBecomesTheFirstSet) {
    old_cshot(3);
    ASSERT_GT(reopen(), 0);
    EXPECT_EQ(err_code(), 0);
    auto list = sets();
    ASSERT_TRUE(list);
    ASSERT_EQ(list->sets.size(), 1u);
    const cshot_set& s = list->sets[0];
    EXPECT_EQ(s.id, 1);
    EXPECT_STREQ(s.name, "Checkshots 1");
    EXPECT_STREQ(s.type, "Check shots");
    EXPECT_STREQ(s.source, "Velk");
    EXPECT_STREQ(s.comment, "old table");
    EXPECT_EQ(s.value1, 4);
    EXPECT_EQ(s.datum2, 20.0f);
    // The new stamps are not compared with the stored 1234; they have to be set and equal to each
    // other.
    EXPECT_NE(s.time_stamp2, 0);
    EXPECT_EQ(s.time_stamp1, s.time_stamp2);
    ASSERT_EQ(s.samples.size(), 3u);
    EXPECT_EQ(s.samples[2].depth, 300.0f);
    EXPECT_EQ(list->active_id, 0) << "no time-depth curve makes it active";
    EXPECT_FALSE(raw_record(handle, REC_CSHOT_OLD, 1, 0).found);
}

// Ids are given out from 1 without gaps. With both tables the alignment set gets 2, and with the
// alignment table alone it gets 1.
TEST_F(CshotUpgrade, SetIdsFollowWhichOldTablesThereAre) {
    struct {
        bool cshot, align;
        std::vector<std::string> names;
    } cases[] = {{true, true, {"Checkshots 1", "Alignment 1"}}, {false, true, {"Alignment 1"}}};
    for (const auto& c : cases) {
        TearDown();
        SetUp();
        if (c.cshot) old_cshot(2);
        if (c.align) old_align({{500.0f, 100}, {600.0f, 200}});
        ASSERT_GT(reopen(), 0);
        auto list = sets();
        ASSERT_TRUE(list);
        ASSERT_EQ(list->sets.size(), c.names.size());
        for (size_t i = 0; i < c.names.size(); ++i) {
            EXPECT_STREQ(list->sets[i].name, c.names[i].c_str());
            EXPECT_EQ(list->sets[i].id, static_cast<int>(i + 1));
        }
        // The alignment set comes last in both cases, so back() finds it whether or not check
        // shots precede it.
        const cshot_set& a = list->sets.back();
        EXPECT_STREQ(a.comment, "old alignment");
        EXPECT_EQ(a.datum1, 95.0f);
        EXPECT_EQ(a.datum2, 95.0f);
        EXPECT_EQ(a.samples[1].time, 200);
        EXPECT_FALSE(raw_record(handle, REC_ALIGN_OLD, 1, 0).found);
    }
}

// Flags 0x84 become 0x44: bit 0x80 is cleared, bit 0x40 is set and bit 0x4 stays. The active id is
// 1 in both runs, but it stands for the check shots when that table exists and for the alignment
// when it does not.
TEST_F(CshotUpgrade, AnAlignedTimeDepthCurveBecomesCorrectedAndPicksTheActiveSet) {
    for (bool with_samples : {false, true}) {
        TearDown();
        SetUp();
        if (with_samples) old_cshot(2);
        old_align({{500.0f, 100}});
        put(curve(5510, 1, 0, 0x84));
        ASSERT_GT(reopen(), 0);
        EXPECT_EQ(read_curve(5510, 1).desc.flags2, 0x44);
        auto list = sets();
        ASSERT_TRUE(list);
        ASSERT_EQ(list->active_id, 1);
        // Ids start at 1 and the list is in id order, so id 1 is at index 0. The ASSERT above
        // keeps an id of 0 from turning into a wrapped index.
        EXPECT_STREQ(list->sets[static_cast<size_t>(list->active_id - 1)].name,
                     with_samples ? "Checkshots 1" : "Alignment 1");
    }
}

TEST_F(CshotUpgrade, AlignmentSamplesAtTheCurvesTopAndBottomAreMarked) {
    // Curve from 1000 to 3000 ft, KB 100 ft: datum depths 900 and 2900.
    put(curve(5510, 1, 0, 0x4));
    // The match allows a small difference: 900.005 is 0.005 off the top and is marked, while
    // 2899.98 is 0.02 off the bottom and is not. The row at 1000 equals the curve's top before the
    // KB is taken off, so marking it would mean the wrong depths were compared.
    old_align({{900.005f, 1}, {1000.0f, 2}, {2900.0f, 3}, {2899.98f, 4}});
    ASSERT_GT(reopen(), 0);
    auto list = sets();
    ASSERT_TRUE(list);
    const auto& s = list->sets.at(0).samples;
    ASSERT_EQ(s.size(), 4u);
    EXPECT_EQ(s[0].flag, 1);
    EXPECT_EQ(s[1].flag, 0);
    EXPECT_EQ(s[2].flag, 1);
    EXPECT_EQ(s[3].flag, 0);
}

TEST_F(CshotUpgrade, CompanionCurvesAreTiedToTheNewSet) {
    for (bool link_block : {false, true}) {
        TearDown();
        SetUp();
        old_cshot(2, link_block);
        // The companions share instance 1 with this curve and have its type plus 10000 and plus
        // 20000. That instance is what they must show as their owner.
        put(curve(5510, 1, 0, 0x4 | 0x10));
        put(curve(15510, 1, 0, 0));
        put(curve(25510, 1, 0, 0));
        // Instance 3 matches no time-depth curve here, so this curve has to be tied to the set by
        // something other than its instance. Curve 5700 below lacks the 0x400 flag and must keep
        // set id 0.
        put(curve(5600, 3, 0x400, 0));
        put(curve(5700, 4, 0, 0));
        ASSERT_GT(reopen(), 0);
        ASSERT_EQ(err_code(), 0);
        EXPECT_EQ(sets()->active_id, 1) << "flag 0x10 makes the check-shot set active";
        well_log c10 = read_curve(15510, 1);
        EXPECT_EQ(c10.owner_instance, 1);
        EXPECT_EQ(c10.set_id, 1);
        ASSERT_TRUE(c10.link_ext);
        // With the link block the expected values are those old_cshot patched in from offset 104
        // on; the 999 at offset 100 is not among them. Without it the upgrade has to fall back on
        // the defaults.
        crv_link_ext want =
            link_block ? crv_link_ext{7, 8, 9, 2.5, 10, 11, 12} : cshot_default_link;
        EXPECT_EQ(c10.link_ext->int0, want.int0);
        EXPECT_EQ(c10.link_ext->int1, want.int1);
        EXPECT_EQ(c10.link_ext->double3, want.double3);
        EXPECT_EQ(c10.link_ext->int6, want.int6);
        well_log c20 = read_curve(25510, 1);
        EXPECT_EQ(c20.owner_instance, 1);
        EXPECT_EQ(c20.set_id, 1);
        EXPECT_EQ(read_curve(5600, 3).set_id, 1);
        EXPECT_EQ(read_curve(5700, 4).set_id, 0) << "an unrelated curve is left alone";
    }
}

TEST_F(CshotUpgrade, AFileWithSetsIsNotChanged) {
    old_cshot(2);
    old_align({{500.0f, 100}});
    cshot_list current;
    current.sets.resize(1);
    // An upgrade numbers its sets from 1, so id 5 marks a set that was there before. The old
    // tables are still present, which makes the existing set the sole reason to leave the file
    // alone.
    current.sets[0].id = 5;
    well_putallcshot(handle, &current, 0);
    well_close(handle);
    handle = 0;
    // The well is closed before its bytes are read, both here and after the open, so the
    // comparison sees the finished file. Comparing bytes also catches a rewrite that leaves the
    // records reading the same.
    std::string before = fwtest::read_bytes(path);
    handle = WELL_OPEN(path.c_str(), R3_MODE_READWRITE);
    ASSERT_GT(handle, 0);
    well_close(handle);
    handle = 0;
    EXPECT_EQ(fwtest::read_bytes(path), before);
}

TEST_F(CshotUpgrade, TablesWithoutSamplesOrRowsStayForTheNextOpen) {
    old_cshot(0);
    // An all-zero header with no data stands for an alignment table without rows. It is written
    // raw, past the alignment writer.
    bytes header(224, 0);
    ASSERT_EQ(R3WRITE(handle, REC_ALIGN_OLD, 1, 0, header.data(), 224, nullptr, 0), 0);
    put(curve(5510, 1, 0, 0x84));
    // The second pass shows that the first open left nothing behind that would make the next one
    // act differently. With no set to tie to, the curve also keeps its 0x84.
    for (int open = 0; open < 2; ++open) {
        ASSERT_GT(reopen(), 0);
        EXPECT_EQ(err_code(), 0);
        EXPECT_TRUE(raw_record(handle, REC_CSHOT_OLD, 1, 0).found);
        EXPECT_TRUE(raw_record(handle, REC_ALIGN_OLD, 1, 0).found);
        EXPECT_FALSE(raw_record(handle, REC_CSHOT, 1, 0).found);
        EXPECT_EQ(read_curve(5510, 1).desc.flags2, 0x84);
    }
}

TEST_F(CshotUpgrade, AFailedWriteKeepsTheOldTablesAndTheOpenGoesOn) {
    old_cshot(2);
    old_align({{500.0f, 100}});
    put(curve(5510, 1, 0, 0x84));
    put(curve(15510, 1, 0, 0));
    well_close(handle);
    handle = 0;
    {
        fault_layer layer;
        // The set name appears in the new record's data, so the failure strikes the write of the
        // sets and not the curve or table writes that lack this text.
        layer.fail_writes_holding("Checkshots 1");
        plat::scoped_file_layer use(layer);
        // Called directly, the upgrade reports its failure. The WELL_OPEN below tries it again,
        // fails in the same way and drops the error, hence an empty error stack but two failed
        // writes.
        EXPECT_EQ(well_upgrade_cshots(path.c_str(), 0), ERR_WRITE);
        EXPECT_TRUE(stack_names("well_upgrade_cshots"));
        err_clear();
        handle = WELL_OPEN(path.c_str(), R3_MODE_READWRITE);
        ASSERT_GT(handle, 0) << "the open goes on with the file as it is";
        EXPECT_EQ(err_code(), 0);
        EXPECT_EQ(layer.failed_writes, 2);
    }
    EXPECT_TRUE(raw_record(handle, REC_CSHOT_OLD, 1, 0).found);
    EXPECT_TRUE(raw_record(handle, REC_ALIGN_OLD, 1, 0).found);
    EXPECT_FALSE(raw_record(handle, REC_CSHOT, 1, 0).found);
    EXPECT_EQ(read_curve(5510, 1).desc.flags2, 0x84) << "the rewritten curve is put back";
    EXPECT_EQ(read_curve(15510, 1).set_id, 0);
    // The handle holds the well for writing, so it has to be closed before the next open can
    // upgrade. The fault layer ended with the block above, and this time the writes go through.
    well_close(handle);

    handle = WELL_OPEN(path.c_str(), R3_MODE_READWRITE);
    ASSERT_GT(handle, 0) << "the next open upgrades";
    auto list = sets();
    ASSERT_TRUE(list);
    EXPECT_EQ(list->sets.size(), 2u);
    EXPECT_EQ(list->active_id, 1);
    EXPECT_EQ(read_curve(5510, 1).desc.flags2, 0x44);
    EXPECT_FALSE(raw_record(handle, REC_CSHOT_OLD, 1, 0).found);
}

TEST_F(CshotUpgrade, AFileThatCannotBeOpenedForWritingIsLeftAsItIs) {
    old_cshot(2);
    well_close(handle);
    handle = 0;
    fault_layer layer;
    // Opens that ask for read and write fail and plain read opens succeed. The upgrade therefore
    // cannot start, while the caller's own read open still works and reports no error.
    layer.fail_open = [](const char*, int flags) { return (flags & plat::f_readwrite) != 0; };
    plat::scoped_file_layer use(layer);
    handle = WELL_OPEN(path.c_str(), R3_MODE_READ);
    ASSERT_GT(handle, 0);
    EXPECT_EQ(err_code(), 0);
    EXPECT_TRUE(raw_record(handle, REC_CSHOT_OLD, 1, 0).found);
    EXPECT_FALSE(raw_record(handle, REC_CSHOT, 1, 0).found);
}

} // namespace

namespace {

// A well another open holds for writing (here the test's own) cannot be
// upgraded now: the open says so, rather than going on without the sets.
TEST_F(CshotUpgrade, AWellHeldForWritingIsReportedNotOpenedWithoutItsSets) {
    old_cshot(2);
    // The handle from SetUp is still open for writing and is the holder here. Even an open for
    // reading is refused, as it would otherwise show a well whose old table has not become a set.
    EXPECT_EQ(WELL_OPEN(path.c_str(), R3_MODE_READ), -1);
    EXPECT_EQ(err_code(), ERR_OPEN);
    EXPECT_EQ(r3_refused_as_held(), 1);
    ASSERT_GT(err_depth(), 0);
    // Entries are added from the inside out, so the last one names the function the caller used.
    EXPECT_STREQ(err_entry_at(err_depth() - 1)->name, "WELL_OPEN");
    err_clear();
    ASSERT_GT(reopen(), 0) << "once the well is free the upgrade runs";
    EXPECT_FALSE(raw_record(handle, REC_CSHOT_OLD, 1, 0).found);
}

} // namespace
