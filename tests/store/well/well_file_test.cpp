// Well files: create, open with its type check, upgrades and old-revision
// retry, and the info record's stored bytes.
#include "store/well/well_file.h"
#include "store/upgrade/revision_upgrade.h"

#include "platform/sys/file_io.h"
#include "store/well/well_cshot_upgrade.h"
#include "tests/store/well/well_test_support.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

namespace {

using namespace welltest;

// These tests drive well files through creation, info records and opening, then check results
// twice over: through the well functions and in the raw stored bytes. WellFile tests work on the
// open `handle` of the fixture they inherit, while WellCreate and WellOpen tests build files of
// their own in a scratch directory. The upgrade hooks, the error stack and the counters at file
// scope outlive a single call. A test therefore resets what it counts before use, and WellOpen
// puts the hooks back when each of its tests ends.
class WellFile : public well_fixture {};

TEST_F(WellFile, NewFileHoldsOnlyTheInfoRecordWithItsZeroDataPart) {
    EXPECT_EQ(live_records(handle), 1);
    stored info = raw_record(handle, REC_WELL_INFO, 1, 0);
    ASSERT_TRUE(info.found);
    EXPECT_EQ(info.header.size(), 328u);
    ASSERT_EQ(info.data.size(), 5120u);
    EXPECT_TRUE(zero_from(info.data, 0, 5120));

    well_info changed = sample_info();
    changed.kb = 99.0f;
    // Writes to the same subkey 0 as the first record, so the header part is replaced while the
    // 5120 data bytes must survive a call that passes none.
    well_putinfo(handle, &changed, 0);
    ASSERT_EQ(err_code(), 0);
    stored after = raw_record(handle, REC_WELL_INFO, 1, 0);
    EXPECT_EQ(after.data.size(), 5120u) << "a later info write keeps the data part";
    EXPECT_EQ(f32_at(after.header, 40), 99.0f);
}

TEST_F(WellFile, InfoFieldsLieAtTheirOffsets) {
    bytes h = raw_record(handle, REC_WELL_INFO, 1, 0).header;
    ASSERT_EQ(h.size(), 328u);
    EXPECT_EQ(text_at(h, 0, 28), "100/01-02-003-04W5/0");
    EXPECT_EQ(text_at(h, 28, 12), "wcdn_twp");
    EXPECT_EQ(f32_at(h, 40), 812.5f);
    EXPECT_EQ(i32_at(h, 44), 1);
    EXPECT_EQ(f32_at(h, 48), 51.25f);
    EXPECT_EQ(f32_at(h, 52), -114.5f);
    EXPECT_EQ(i32_at(h, 56), 7);
    EXPECT_EQ(f32_at(h, 60), 2.5f);
    EXPECT_EQ(i32_at(h, 64), -3);
    EXPECT_EQ(f32_at(h, 68), 4.75f);
    EXPECT_EQ(text_at(h, 72, 41), "Fenwold Test Well 1");
    // The name takes 41 bytes from 72, so the next field starts at 72 + 41 = 113 and the one after
    // at 117. Zeros are expected from 121, where that last float ends.
    EXPECT_EQ(f32_at(h, 113), 120.25f) << "top depth at its unaligned offset";
    EXPECT_EQ(f32_at(h, 117), 2450.5f) << "bottom depth at its unaligned offset";
    EXPECT_TRUE(zero_from(h, 121, 328));
}

TEST_F(WellFile, InfoRoundTripsInFeetAndMetres) {
    for (int units : {0, 1}) {
        well_info in = sample_info();
        in.units = units;
        well_putinfo(handle, &in, 3);
        well_info out{};
        WELL_GETINFO(handle, &out, 3);
        ASSERT_EQ(err_code(), 0);
        // Compares whole structures, including the bytes behind each text's NUL, so the reader has
        // to reproduce more than the visible fields.
        EXPECT_EQ(std::memcmp(&in, &out, sizeof in), 0) << "units " << units;
    }
}

TEST_F(WellFile, LongTextsAreCutToTheirFieldsInTheCallersStructureToo) {
    well_info in = sample_info();
    // The filled arrays hold no terminator, so the writer has to cut by field size: 28, 12 and 41
    // bytes leave 27, 11 and 40 characters.
    std::memset(in.identifier, 'I', sizeof in.identifier);   // no NUL anywhere
    std::memset(in.dict_name, 'D', sizeof in.dict_name);
    std::memset(in.name, 'N', sizeof in.name);
    well_putinfo(handle, &in, 0);
    ASSERT_EQ(err_code(), 0);
    EXPECT_EQ(std::string(in.identifier), std::string(27, 'I'));
    EXPECT_EQ(std::string(in.dict_name), std::string(11, 'D'));
    EXPECT_EQ(std::string(in.name), std::string(40, 'N'));
    bytes h = raw_record(handle, REC_WELL_INFO, 1, 0).header;
    EXPECT_EQ(text_at(h, 72, 41), std::string(40, 'N'));
    // Byte 112 is the last of the name field, 72 + 40. A NUL put one byte further would overwrite
    // the first byte of the top depth.
    EXPECT_EQ(h[112], 0) << "the name's NUL stays inside its field";
    EXPECT_EQ(f32_at(h, 113), 120.25f) << "the top depth behind the name is intact";

    // A damaged record whose texts have no NUL reads back cut as well.
    bytes raw(328, 'x');
    // R3WRITE goes around well_putinfo, which would cut the texts before storing them. The reader
    // has to terminate them itself.
    ASSERT_EQ(R3WRITE(handle, REC_WELL_INFO, 1, 4, raw.data(), 328, nullptr, 0), 0);
    well_info out{};
    WELL_GETINFO(handle, &out, 4);
    EXPECT_EQ(std::string(out.identifier), std::string(27, 'x'));
    EXPECT_EQ(std::string(out.name), std::string(40, 'x'));
}

TEST_F(WellFile, MissingInfoRecordLeavesTheStructureAndReportsNoRecord) {
    well_info out = sample_info();
    // A marker value: a reader that cleared or half filled the structure before finding no record
    // at subkey 5 would lose it.
    out.kb = 1234.0f;
    WELL_GETINFO(handle, &out, 5);
    EXPECT_EQ(err_code(), R3_ERR_NO_RECORD);
    EXPECT_TRUE(stack_names("WELL_GETINFO"));
    EXPECT_EQ(out.kb, 1234.0f);
}

TEST(WellCreate, WithoutAPathReportsNullFilename) {
    err_clear();
    well_info info = sample_info();
    EXPECT_EQ(well_create(nullptr, &info), -1);
    EXPECT_EQ(err_code(), ERR_WELL_NO_FILENAME);
    EXPECT_EQ(name_at(0), "well_create");
    err_clear();
}

TEST(WellCreate, AFileThatCannotBeCreatedLeavesNothing) {
    err_clear();
    fwtest::scratch_dir dir;
    // The parent folders do not exist, so the failure comes from creating the file, before a
    // record is written.
    std::string path = dir.file("missing/folder/x.wel");
    well_info info = sample_info();
    EXPECT_EQ(well_create(path.c_str(), &info), -1);
    EXPECT_NE(err_code(), 0);
    EXPECT_TRUE(stack_names("well_create"));
    EXPECT_FALSE(std::filesystem::exists(path));
    err_clear();
}

// Fails every write large enough to be the info record (its 5120-byte data
// part), so the file is created but its first record cannot be written.
class failing_record_writes : public plat::file_ops_forward {
public:
    failing_record_writes() : file_ops_forward(plat::posix_file_ops()) {}
    // A 328-byte header written alone passes, but a write that includes the 5120-byte data part is
    // over the limit and fails before reaching the real layer.
    long write(int fh, const void* b, size_t n) override { return n >= 5000 ? -1 : next_.write(fh, b, n); }
};

TEST(WellCreate, AFailedInfoWriteReportsAndLeavesNoFileOrSlot) {
    err_clear();
    fwtest::scratch_dir dir;
    std::string path = dir.file("half.wel");
    well_info info = sample_info();
    {
        // The layer is in force only inside this block, so the second create further down writes
        // normally.
        failing_record_writes layer;
        plat::scoped_file_layer use(layer);
        EXPECT_EQ(well_create(path.c_str(), &info), -1);
    }
    EXPECT_EQ(err_code(), ERR_WRITE);
    EXPECT_TRUE(stack_names("well_create"));
    EXPECT_FALSE(std::filesystem::exists(path)) << "no half-made well file is left";
    err_clear();
    // Handle 1 is the first slot. Had the failed create kept it, this call would return a higher
    // number.
    r3_handle h = well_create(path.c_str(), &info);
    EXPECT_EQ(h, 1) << "the failed create left its slot open";
    well_close(h);
    err_clear();
}

class WellOpen : public ::testing::Test {
protected:
    void SetUp() override { err_clear(); }
    void TearDown() override {
        well_set_revision_upgrade(convert_to_msd);
        well_set_cshot_upgrade(well_upgrade_cshots);
        err_clear();
    }
    // Returns the path of a closed, valid file. EXPECT is used because a gtest ASSERT cannot
    // return from a function that has a result.
    std::string make_well(const char* name) {
        std::string path = dir.file(name);
        well_info info = sample_info();
        r3_handle h = well_create(path.c_str(), &info);
        EXPECT_GT(h, 0);
        well_close(h);
        return path;
    }
    // Overwrites bytes in place and keeps the file length, as long as the range from `at` lies
    // inside the file.
    static void patch(const std::string& path, size_t at, const std::string& with) {
        std::string b = fwtest::read_bytes(path);
        b.replace(at, with.size(), with);
        fwtest::write_bytes(path, b);
    }
    // The revision is the byte at 24. The string is built with a length of one, so revision 0 is
    // written as a NUL byte and not lost as an empty text.
    static void set_revision(const std::string& path, char revision) { patch(path, 24, std::string(1, revision)); }
    fwtest::scratch_dir dir;
};

TEST_F(WellOpen, OpensAWellFileAndAcceptsALowerCaseTypeName) {
    std::string path = make_well("a.wel");
    patch(path, 8, "wellfile");
    r3_handle h = WELL_OPEN(path.c_str(), R3_MODE_READ);
    ASSERT_GT(h, 0);
    EXPECT_EQ(err_code(), 0);
    well_info out{};
    WELL_GETINFO(h, &out, 0);
    EXPECT_STREQ(out.name, "Fenwold Test Well 1");
    well_close(h);
}

TEST_F(WellOpen, RefusesACrossSectionFileWithoutTouchingIt) {
    std::string path = dir.file("x.xsc");
    r3_handle h = 0;
    ASSERT_EQ(R3CREATE(path.c_str(), &h, "X-SECTION", 100, nullptr), 0);
    R3CLOSE(&h);
    // Read after R3CLOSE, so the comparison starts from the finished file. The open below asks for
    // write access, the mode in which a change could happen.
    std::string before = fwtest::read_bytes(path);
    EXPECT_EQ(WELL_OPEN(path.c_str(), R3_MODE_READWRITE), -1);
    EXPECT_EQ(err_code(), ERR_WELL_NOT_WELLFILE);
    EXPECT_EQ(name_at(0), "WELL_OPEN");
    EXPECT_EQ(fwtest::read_bytes(path), before);
}

TEST_F(WellOpen, AMissingFileReportsTheOpenFailureNotABadHandle) {
    std::string path = dir.file("none.wel");
    EXPECT_EQ(WELL_OPEN(path.c_str(), R3_MODE_READ), -1);
    EXPECT_EQ(err_code(), ERR_OPEN);
    EXPECT_TRUE(stack_names("WELL_OPEN"));
    // Looks through the whole stack, since an opener that went on with the failed handle would add
    // a handle error behind the first one.
    for (int i = 0; i < err_depth(); ++i) EXPECT_NE(code_at(i), R3_ERR_HANDLE);
}

TEST_F(WellOpen, AnOldRevisionWithoutAConversionIsRefusedAndLeftClosed) {
    std::string path = make_well("old.wel");
    set_revision(path, 0);
    well_set_revision_upgrade(nullptr);
    EXPECT_EQ(WELL_OPEN(path.c_str(), R3_MODE_READWRITE), -1);
    EXPECT_EQ(err_code(), ERR_OLD_REVISION_0);
    EXPECT_TRUE(stack_names("WELL_OPEN"));
    err_clear();
    r3_handle h = 0;
    ASSERT_EQ(R3OPEN(path.c_str(), &h, R3_MODE_READ), 0);
    EXPECT_EQ(h, 1) << "nothing may stay open after a refused open";
    R3CLOSE(&h);
}

// The hooks are plain function pointers and cannot capture, so what they saw is passed to the
// tests through these variables.
std::string converted_path;
int conversions = 0;

int convert_to_revision_2(const char* path) {
    ++conversions;
    converted_path = path;
    std::string b = fwtest::read_bytes(path);
    b[24] = 2;
    fwtest::write_bytes(path, b);
    return 0;
}
int convert_fails(const char*) {
    ++conversions;
    return 1;
}
// Claims success but leaves the revision byte alone, so the opener must look at the file again and
// stop after one attempt.
int convert_does_nothing(const char*) {
    ++conversions;
    return 0;
}

TEST_F(WellOpen, AnOldRevisionIsConvertedOnceAndOpened) {
    std::string path = make_well("old1.wel");
    set_revision(path, 1);
    conversions = 0;
    well_set_revision_upgrade(convert_to_revision_2);
    r3_handle h = WELL_OPEN(path.c_str(), R3_MODE_READWRITE);
    ASSERT_GT(h, 0);
    EXPECT_EQ(err_code(), 0);
    EXPECT_EQ(conversions, 1);
    EXPECT_EQ(converted_path, path);
    well_close(h);
}

TEST_F(WellOpen, AFailedConversionGivesMinusOneWithTheOpenersTraceAndNothingOpen) {
    struct {
        well_revision_upgrade_fn convert;
        const char* what;
    } cases[] = {{convert_fails, "conversion reports failure"}, {convert_does_nothing, "file stays old"}};
    for (const auto& c : cases) {
        // Each pass makes the file again under the same name, so neither pass depends on what the
        // earlier conversion left.
        std::string path = make_well("old2.wel");
        set_revision(path, 0);
        well_set_revision_upgrade(c.convert);
        conversions = 0;
        EXPECT_EQ(WELL_OPEN(path.c_str(), R3_MODE_READWRITE), -1) << c.what;
        EXPECT_EQ(conversions, 1) << c.what;
        EXPECT_NE(err_code(), 0) << c.what;
        EXPECT_TRUE(stack_names("WELL_OPEN")) << c.what;
        err_clear();
        r3_handle h = 0;
        ASSERT_EQ(R3OPEN(path.c_str(), &h, R3_MODE_READ), 0);
        EXPECT_EQ(h, 1) << c.what << ": nothing may stay open";
        R3CLOSE(&h);
        err_clear();
    }
}

std::vector<std::string> upgraded;

int upgrade_reports_and_returns_0(const char* path, int subkey) {
    upgraded.push_back(std::string(path) + "#" + std::to_string(subkey));
    err_set("well_upgrade_cshots", ERR_INTERNAL, nullptr, nullptr);
    return 0;
}
int upgrade_fails(const char* path, int subkey) {
    upgraded.push_back(std::string(path) + "#" + std::to_string(subkey));
    err_set("well_upgrade_cshots", ERR_WRITE, "Old check-shot tables kept", nullptr);
    return ERR_WRITE;
}

// Whatever the check-shot upgrade does, the caller's open goes on with the
// file as it is and finds an empty stack.
TEST_F(WellOpen, TheCheckShotUpgradeNeverStopsTheOpen) {
    struct {
        well_cshot_upgrade_fn upgrade;
        const char* what;
        size_t runs;
    } cases[] = {
        {upgrade_reports_and_returns_0, "upgrade leaves a report", 1},
        {upgrade_fails, "upgrade fails", 1},
        {nullptr, "no upgrade", 0},
    };
    for (const auto& c : cases) {
        std::string path = make_well("cs.wel");
        {
            r3_handle h = WELL_OPEN(path.c_str(), R3_MODE_READWRITE);
            ASSERT_GT(h, 0);
            bytes header(288, 0);
            ASSERT_EQ(R3WRITE(h, REC_CSHOT_OLD, 1, 0, header.data(), 288, nullptr, 0), 0);
            well_close(h);
        }
        // Cleared after the set-up open, which may still run the hook of the pass before. Only the
        // two opens below are counted.
        upgraded.clear();
        well_set_cshot_upgrade(c.upgrade);
        for (int mode : {R3_MODE_READ, R3_MODE_READWRITE}) {
            err_clear();
            r3_handle h = WELL_OPEN(path.c_str(), mode);
            ASSERT_GT(h, 0) << c.what;
            EXPECT_EQ(err_code(), 0) << c.what;
            EXPECT_TRUE(raw_record(h, REC_CSHOT_OLD, 1, 0).found) << c.what << ": the file as it is";
            well_info out{};
            WELL_GETINFO(h, &out, 0);
            EXPECT_STREQ(out.name, "Fenwold Test Well 1") << c.what;
            well_close(h);
        }
        // One run for each of the two modes gives 2 entries, and no hook gives 0.
        EXPECT_EQ(upgraded.size(), 2 * c.runs) << c.what << ": tried again at every open";
        if (c.runs) {
            EXPECT_EQ(upgraded[0], path + "#0");
        }
    }
}

} // namespace
