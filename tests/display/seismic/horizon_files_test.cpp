// Horizon files: the path beside the SEG-Y file, a set saved and loaded
// through a curve node, version-1 files, and files shorter than their
// counts.
#include "display/seismic/horizon_files.h"

#include "store/base/errors.h"
#include "store/editing/curve_node.h"
#include "store/records/byte_order.h"
#include "store/well/curve_records.h"
#include "tests/store/well/well_test_support.h"
#include "tests/support/scratch.h"
#include "tests/support/sync_recorder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

namespace {

using welltest::f32_at;
using welltest::i32_at;
using welltest::text_at;

// Checks how a horizon set travels between a curve node and its .hor file: the path is derived
// from the SEG-Y name, the set is written and read back, and the bytes are compared at fixed
// offsets. The fixture's two curves share one set through the node, so saving, freeing and loading
// are each checked on both. Damaged files are made by cutting or patching a good one, and must
// leave the curve without a set. The path cases show that the name is cut at its first dot after
// the last slash or backslash, so line.v2.segy gives line.hor.
TEST(HorizonPath, ComesFromTheFilesOwnNameNeverAFolders) {
    const struct {
        const char* segy;
        const char* hor;
    } cases[] = {
        {"/d/data.old/line.sgy", "/d/data.old/line.hor"},
        {"/d/data.old/line", "/d/data.old/line.hor"},
        {"D:\\data.old\\line.sgy", "D:\\data.old\\line.hor"},
        {"/d/line.v2.segy", "/d/line.hor"},
        {"D:\\data.old\\line.v2.sgy", "D:\\data.old\\line.hor"},
        {"line", "line.hor"},
    };
    for (const auto& c : cases) EXPECT_EQ(horizon_path(c.segy), c.hor) << c.segy;
}

class HorizonFiles : public ::testing::Test {
protected:
    // The folder has a dot in its name so that a path cut at the wrong dot shows up. segy must be
    // set before make_node, which takes a pointer to its characters.
    void SetUp() override {
        byte_order_detect();
        err_clear();
        std::filesystem::create_directories(dir.path() / "data.old");
        segy = dir.file("data.old/line.sgy");
        curve.trace_count = 2;
        time.trace_count = 2;
        node = make_node();
    }
    // Also runs after tests that have already freed the set or never had one, so free_horizons has
    // to accept a node whose curves hold none.
    void TearDown() override {
        free_horizons(&node);
        err_clear();
    }
    curve_node make_node() {
        curve_node n{};
        n.curve = &curve;
        n.time_copy = &time;
        // Points into the fixture's string without copying it, so segy must not be changed or
        // reassigned while a node is in use.
        n.texts[0] = segy.data();
        return n;
    }
    // Two traces and one horizon of three points, on the time copy.
    void attach_sample_set() {
        auto* set = new horizon_set;
        std::strcpy(set->text1, "picked");
        std::strcpy(set->text3, "third");
        set->value = 7;
        // a and b hold one entry for each trace, matching the trace_count of 2 given in SetUp.
        set->a = {1, 2};
        set->b = {3, 4};
        horizon h;
        std::strcpy(h.name, "Top Velk");
        for (int i = 0; i < 8; ++i) h.values[i] = 10 + i;
        h.floats[0] = 0.5f;
        h.floats[1] = -1.5f;
        h.times = {100.0f, 104.0f, 108.0f};
        h.traces = {1, 2, 2};
        set->horizons.push_back(h);
        // Both curves get the same pointer, so the set must be released once, through
        // free_horizons on the node, and not once for each curve.
        curve.horizons = set;
        time.horizons = set;
    }

    fwtest::scratch_dir dir;
    std::string segy;
    well_log curve, time;
    curve_node node{};
};

TEST_F(HorizonFiles, ASetSavedBesideItsSegyFileLoadsBackOnBothCurves) {
    attach_sample_set();
    ASSERT_EQ(save_horizons(&node), 0);
    const std::string hor = dir.file("data.old/line.hor");
    ASSERT_TRUE(std::filesystem::exists(hor)) << "beside the file, not in the folder above";
    EXPECT_FALSE(std::filesystem::exists(dir.file("data.hor")));
    const std::string raw = fwtest::read_bytes(hor);
    const welltest::bytes b(raw.begin(), raw.end());
    // 252 is the 244-byte header, the 4-byte horizon count and the 4 closing zero bytes; 16 is a
    // and b at two 4-byte entries each; 136 is one horizon: 108 fixed bytes, 12 of times, 12 of
    // traces and 4 for last. The total is 404.
    ASSERT_EQ(b.size(), 252u + 16u + 136u);
    EXPECT_EQ(text_at(b, 0, 40), "Velk Horizon File");
    EXPECT_EQ(i32_at(b, 40), 2);
    EXPECT_EQ(text_at(b, 44, 64), "picked");
    EXPECT_EQ(i32_at(b, 236), 7);
    EXPECT_EQ(i32_at(b, 240), 1) << "the set is the time copy's";
    EXPECT_EQ(i32_at(b, 244 + 4), 2);
    EXPECT_EQ(i32_at(b, 252 + 4), 4);
    EXPECT_EQ(i32_at(b, 260), 1) << "one horizon";
    EXPECT_EQ(text_at(b, 264, 64), "Top Velk");
    EXPECT_EQ(i32_at(b, 264 + 104), 3);
    EXPECT_EQ(f32_at(b, 264 + 108 + 8), 108.0f);
    EXPECT_EQ(i32_at(b, 264 + 108 + 12), 1);
    EXPECT_EQ(i32_at(b, 400), 0) << "four zero bytes end the file";

    // Freed before loading, so that what is checked next can only have come from the file.
    free_horizons(&node);
    EXPECT_EQ(curve.horizons, nullptr);
    EXPECT_EQ(time.horizons, nullptr);
    ASSERT_EQ(load_horizons(&node), 0);
    ASSERT_TRUE(curve.horizons);
    EXPECT_EQ(curve.horizons, time.horizons) << "one set on both curves";
    const horizon_set& s = *curve.horizons;
    EXPECT_STREQ(s.text3, "third");
    EXPECT_EQ(s.owner, 1);
    EXPECT_EQ(s.a, (std::vector<int32_t>{1, 2}));
    EXPECT_EQ(s.b, (std::vector<int32_t>{3, 4}));
    ASSERT_EQ(s.horizons.size(), 1u);
    EXPECT_STREQ(s.horizons[0].name, "Top Velk");
    EXPECT_EQ(s.horizons[0].values[7], 17);
    EXPECT_EQ(s.horizons[0].floats[1], -1.5f);
    EXPECT_EQ(s.horizons[0].times, (std::vector<float>{100.0f, 104.0f, 108.0f}));
    EXPECT_EQ(s.horizons[0].traces, (std::vector<int32_t>{1, 2, 2}));
    EXPECT_EQ(s.horizons[0].last, 0);
}

// With no set on the curves, saving returns 0 and creates no file; loading when the file is
// missing also returns 0 and leaves the error code at 0.
TEST_F(HorizonFiles, NothingToSaveOrNoFileToLoadIsNoFault) {
    EXPECT_EQ(save_horizons(&node), 0);
    EXPECT_FALSE(std::filesystem::exists(dir.file("data.old/line.hor")));
    EXPECT_EQ(load_horizons(&node), 0);
    EXPECT_EQ(curve.horizons, nullptr);
    EXPECT_EQ(err_code(), 0);
}

// A version-1 file of one trace: its records have no last value.
std::vector<uint8_t> version1_file() {
    horizon_set set;
    set.a = {5};
    set.b = {6};
    horizon h;
    std::strcpy(h.name, "Old");
    h.times = {1.0f, 2.0f};
    h.traces = {1, 1};
    set.horizons = {h, h};
    std::vector<uint8_t> v2 = horizon_encode(set, 1);
    // Drop each record's last value and mark the file as version 1.
    std::vector<uint8_t> v1(v2.begin(), v2.begin() + 244 + 8 + 4);
    const size_t record = 108 + 16;
    for (int r = 0; r < 2; ++r) {
        // Two points make a record of 108 + 16 = 124 bytes, followed by its 4-byte last value. The
        // sources therefore start at 256 and 384, and only 124 bytes of each are copied.
        const auto from = v2.begin() + 256 + r * (record + 4);
        v1.insert(v1.end(), from, from + record);
    }
    v1.insert(v1.end(), 4, 0);
    // Byte 40 is the low byte of the version number, which turns 2 into 1.
    v1[40] = 1;
    return v1;
}

TEST_F(HorizonFiles, AVersionOneFileReadsWithEachLastValueOne) {
    curve.trace_count = 1;
    horizon_set set;
    ASSERT_EQ(horizon_decode(version1_file(), 1, -1, &set), 0);
    ASSERT_EQ(set.horizons.size(), 2u);
    // The second horizon is the one to check: a reader that still stepped over a last value would
    // start it 4 bytes late.
    EXPECT_EQ(set.horizons[1].last, 1);
    EXPECT_EQ(set.horizons[1].times, (std::vector<float>{1.0f, 2.0f}));
    EXPECT_EQ(set.a, (std::vector<int32_t>{5}));
}

TEST_F(HorizonFiles, AFileShorterThanItsCountsIsRefusedWhole) {
    attach_sample_set();
    ASSERT_EQ(save_horizons(&node), 0);
    free_horizons(&node);
    const std::string hor = dir.file("data.old/line.hor");
    const std::string whole = fwtest::read_bytes(hor);
    std::string huge_count = whole;
    // Sets the lowest and highest bytes of the horizon count, turning 1 into 0x7f0000ff, far more
    // records than the file holds. The next patch does the same to the point count, turning 3 into
    // 0x7f000003.
    huge_count[260] = '\xff';
    huge_count[263] = '\x7f';
    std::string huge_points = whole;
    huge_points[264 + 104 + 3] = '\x7f';
    // The cuts fall in the opening text, in a, in the record's fixed part and in its trace
    // numbers, so each stage of reading meets a short file.
    for (const std::string& bad : {whole.substr(0, 30), whole.substr(0, 250), whole.substr(0, 300), whole.substr(0, 390),
                                   huge_count, huge_points}) {
        err_clear();
        fwtest::write_bytes(hor, bad);
        EXPECT_EQ(load_horizons(&node), 1) << bad.size();
        EXPECT_EQ(err_code(), ERR_CONTENT) << bad.size();
        EXPECT_EQ(curve.horizons, nullptr) << bad.size();
    }
    err_clear();
    fwtest::write_bytes(hor, whole.substr(0, 400));
    EXPECT_EQ(load_horizons(&node), 0) << "only the closing zero missing: every count is held";
}

TEST_F(HorizonFiles, AFileOwnedByATimeCopyTheNodeLacksIsRefused) {
    attach_sample_set();
    ASSERT_EQ(save_horizons(&node), 0);
    free_horizons(&node);
    // The file was saved with owner 1, the time copy, so a node without one has nowhere to put the
    // set.
    curve_node no_copy = make_node();
    no_copy.time_copy = nullptr;
    EXPECT_EQ(load_horizons(&no_copy), 1) << "the file's arrays follow a time copy the node lacks";
    EXPECT_EQ(curve.horizons, nullptr);
}

TEST_F(HorizonFiles, ASavedFileReachesTheDiskBeforeItTakesTheFilesName) {
    attach_sample_set();
    fwtest::sync_recorder ops;
    {
        // The recorder stands in for the file layer only within these braces, around the save
        // alone.
        plat::scoped_file_layer use(ops);
        ASSERT_EQ(save_horizons(&node), 0);
    }
    const std::string hor = dir.file("data.old/line.hor");
    // Syncing the new file before the rename means that a crash cannot leave the final name on
    // contents that never reached the disk. The folder is synced last so that the rename itself
    // lasts.
    const std::vector<std::string> expected = {"sync " + hor + ".new", "rename " + hor + ".new " + hor,
                                               "sync " + dir.file("data.old")};
    EXPECT_EQ(ops.steps, expected);
}

} // namespace
