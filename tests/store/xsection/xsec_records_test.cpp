// Cross-section files and their own records: stored bytes at the layout
// offsets, round trips, damaged records and the file-level rules.
#include "store/records/xsec_codecs.h"
#include "store/xsection/xsec_file.h"
#include "store/upgrade/revision_upgrade.h"
#include "store/xsection/xsec_records.h"

#include "tests/store/xsection/xsec_test_support.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

using namespace xsectest;

// Checks the file-level rules of cross-section files and the byte layout of their own records.
// Tests write through the store and compare the raw header and data with fixed offsets, then read
// the record back into memory. Damaged records are made by writing raw bytes with R3WRITE, past
// the record writers, and must be refused with an error code and empty results. Errors gather on a
// shared stack, so a test that provokes one clears it before the next step that checks the code.
// The codecs at the end run on plain buffers.
class XsecRecords : public xsec_fixture {};

// ---- file ---------------------------------------------------------------------------

TEST_F(XsecRecords, InfoRecordStoresItsFieldsAtTheirOffsets) {
    // The file already holds its info record when the test starts. The fields are packed without
    // padding: after the four doubles at 80 to 111 comes one character at 112, which pushes the
    // last int to 113. The rest of the 333 bytes stays zero.
    stored s = raw_record(handle, REC_XSEC_INFO, 1, 0);
    ASSERT_TRUE(s.found);
    ASSERT_EQ(s.header.size(), 333u);
    ASSERT_EQ(s.data.size(), 5120u);
    EXPECT_TRUE(zero_from(s.data, 0, 5120));
    EXPECT_EQ(text_at(s.header, 0, 28), "North-South Line A");
    EXPECT_EQ(text_at(s.header, 28, 12), "tx2");
    EXPECT_EQ(i32_at(s.header, 40), 1);
    EXPECT_EQ(text_at(s.header, 44, 12), "tx3");
    EXPECT_EQ(i32_at(s.header, 56), 3);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(i32_at(s.header, 60 + 4 * i), 10 + i);
    EXPECT_EQ(i32_at(s.header, 76), -7);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(f64_at(s.header, 80 + 8 * i), 0.5 * (i + 1));
    EXPECT_EQ(s.header[112], 'F');
    EXPECT_EQ(i32_at(s.header, 113), 0x01020304) << "the last value is unaligned at 113";
    EXPECT_TRUE(zero_from(s.header, 117, 333));

    xsec_info back{};
    xsec_getinfo(handle, &back);
    ASSERT_EQ(err_code(), 0);
    xsec_info want = sample_xsec_info();
    // memcmp compares the whole structure, any padding included, which is why back starts out
    // zeroed.
    EXPECT_EQ(std::memcmp(&back, &want, sizeof back), 0);

    back.units = 0;
    // A name that fills all 28 bytes has no room for its NUL, so the put overwrites the last
    // character, in the file and in the caller's copy alike.
    std::memset(back.name, 'L', sizeof back.name);   // full width: no NUL
    xsec_putinfo(handle, &back);
    ASSERT_EQ(err_code(), 0);
    stored after = raw_record(handle, REC_XSEC_INFO, 1, 0);
    EXPECT_EQ(after.data.size(), 5120u) << "a later info write keeps the data part";
    EXPECT_EQ(text_at(after.header, 0, 28), std::string(27, 'L')) << "cut to 27 characters";
    EXPECT_EQ(back.name[27], '\0') << "and cut in the caller's structure";
    EXPECT_EQ(i32_at(after.header, 40), 0);
}

// A null name and a section with 0 wells are separate faults with separate codes. The second one
// must leave no file behind at the path it was given.
TEST_F(XsecRecords, CreateRefusesAMissingNameAndASectionWithoutWells) {
    xsec_info info = sample_xsec_info(0);
    EXPECT_EQ(xsec_create(nullptr, &info), -1);
    EXPECT_EQ(err_code(), ERR_XSEC_NO_FILENAME);
    err_clear();
    std::string empty = dir.file("empty.xsc");
    EXPECT_EQ(xsec_create(empty.c_str(), &info), -1);
    EXPECT_EQ(err_code(), R3_ERR_COUNT);
    EXPECT_TRUE(stack_names("xsec_create()"));
    EXPECT_FALSE(std::filesystem::exists(empty));
}

// A report a caller left on the stack is no fault of a create: the file is
// made with its info record and the handle returned, the report left as it was.
TEST(FileCreate, AnEarlierReportOnTheStackDoesNotFailTheCreate) {
    // A plain TEST is used here, because the file the fixture keeps open would take the first
    // slot, which the probe below relies on.
    fwtest::scratch_dir dir;
    struct {
        const char* what;
        r3_handle (*create)(const std::string& path);
        int info_kind;
    } cases[] = {
        {"well",
         [](const std::string& p) {
             well_info info = sample_info();
             return well_create(p.c_str(), &info);
         },
         REC_WELL_INFO},
        {"cross section",
         [](const std::string& p) {
             xsec_info info = sample_xsec_info();
             return xsec_create(p.c_str(), &info);
         },
         REC_XSEC_INFO},
    };
    // Each of the four runs gets a path of its own, made1 to made4, so no create meets a file left
    // by an earlier run.
    int n = 0;
    for (const auto& c : cases) {
        for (bool earlier : {false, true}) {
            const std::string label = std::string(c.what) + (earlier ? ", earlier report" : "");
            err_clear();
            if (earlier) err_set("caller", ERR_SETTING, "an earlier report", nullptr);
            const std::string path = dir.file("made" + std::to_string(++n));
            r3_handle h = c.create(path);
            ASSERT_GT(h, 0) << label;
            // The earlier report must be the sole entry afterwards: a create that added one would
            // give depth 2, and one that cleared the stack would give 0.
            EXPECT_EQ(err_depth(), earlier ? 1 : 0) << label;
            EXPECT_EQ(err_code(), earlier ? ERR_SETTING : 0) << label;
            EXPECT_TRUE(raw_record(h, c.info_kind, 1, 0).found) << label;
            R3CLOSE(&h);
            err_clear();
            // Slots are handed out from 1. With h closed, a second handle left open by the create
            // would push the probe to a higher number.
            r3_handle probe = 0;
            ASSERT_EQ(R3OPEN(path.c_str(), &probe, R3_MODE_READ), 0) << label;
            EXPECT_EQ(probe, 1) << label << ": no slot left open";
            R3CLOSE(&probe);
        }
    }
}

// A section file reopens without error, while a well file is refused because of its type. The
// refused file was opened for writing, so its bytes are compared to show that the attempt changed
// nothing.
TEST_F(XsecRecords, OpenChecksTheTypeName) {
    xsec_close(handle);
    handle = xsec_open(path.c_str(), R3_MODE_READWRITE);
    ASSERT_GT(handle, 0);
    EXPECT_EQ(err_code(), 0);

    std::string well = dir.file("w.wel");
    well_info wi = sample_info();
    r3_handle wh = well_create(well.c_str(), &wi);
    well_close(wh);
    std::string before = fwtest::read_bytes(well);
    EXPECT_EQ(xsec_open(well.c_str(), R3_MODE_READWRITE), -1);
    EXPECT_EQ(err_code(), ERR_XSEC_NOT_XSEC);
    EXPECT_EQ(name_at(0), "xsec_open()");
    EXPECT_EQ(fwtest::read_bytes(well), before);
}

// The registered upgrade is a plain function pointer and cannot carry state, so the calls are
// counted in a global that the test resets.
int conversions = 0;
// Plays a successful conversion: it sets the revision byte at offset 24 to 2 and returns 0, which
// lets the open go on.
int convert_to_current(const char* p) {
    ++conversions;
    std::string b = fwtest::read_bytes(p);
    b[24] = 2;
    fwtest::write_bytes(p, b);
    return 0;
}
// Plays a failed conversion: the file stays as it is, and the non-zero result makes the open give
// up.
int convert_fails(const char*) {
    ++conversions;
    return 1;
}

TEST_F(XsecRecords, AnOldRevisionIsConvertedThroughTheRegisteredUpgradeOnly) {
    xsec_close(handle);
    handle = 0;
    // Rewrites the revision byte directly in the file, so the section has to be closed before this
    // is called.
    auto set_revision = [&](char r) {
        std::string b = fwtest::read_bytes(path);
        b[24] = r;
        fwtest::write_bytes(path, b);
    };
    set_revision(1);
    int code = 0;
    // xsec_open_rev opens the old file as it is, with no conversion, and reports its age through
    // code. xsec_open has no such way out and needs a conversion, as the steps below show.
    r3_handle h = xsec_open_rev(path.c_str(), R3_MODE_READ, &code);
    ASSERT_GT(h, 0);
    EXPECT_EQ(code, R3_OLD_REVISION_1);
    EXPECT_EQ(err_code(), 0) << "the revision code is handed out, not left on the stack";
    xsec_close(h);

    xsec_set_revision_upgrade(nullptr);
    EXPECT_EQ(xsec_open(path.c_str(), R3_MODE_READ), -1) << "no conversion registered";
    EXPECT_NE(err_code(), 0);
    err_clear();

    xsec_set_revision_upgrade(convert_fails);
    conversions = 0;
    EXPECT_EQ(xsec_open(path.c_str(), R3_MODE_READ), -1);
    EXPECT_EQ(conversions, 1);
    EXPECT_TRUE(stack_names("xsec_open()"));
    err_clear();

    xsec_set_revision_upgrade(convert_to_current);
    handle = xsec_open(path.c_str(), R3_MODE_READWRITE);
    EXPECT_GT(handle, 0);
    EXPECT_EQ(err_code(), 0);
    // The counter was not reset after the failing conversion, so 2 means one failed call and one
    // successful one.
    EXPECT_EQ(conversions, 2);
    xsec_set_revision_upgrade(convert_xsec_to_msd);

    // Nothing stayed open on the refused paths: the one open file has slot 1.
    EXPECT_EQ(handle, 1);
}

// ---- correlations ---------------------------------------------------------------------

struct corr_list {
    // Owns a correlation list, whether built by add_line or handed out by xsec_getcorr.
    // xsec_putcorr only reads or adjusts the lines and does not take them over.
    corr_data* first = nullptr;
    ~corr_list() { xsec_free_corr_list(first); }
};

// Each line is a 124-byte block directly followed by its points of 152 bytes each. Two lines with
// 3 and 1 points make 2 * 124 + 4 * 152 = 856 bytes, and the second line starts at 124 + 3 * 152 =
// 580.
TEST_F(XsecRecords, CorrelationsStoreLinesFollowedByTheirPoints) {
    corr_list list;
    corr_data* a = add_line(&list.first, "Top Belly River", {{0.0f, 100.0f}, {0.5f, 110.0f}, {1.0f, 120.0f}});
    add_line(&list.first, "Base", {{1.0f, 300.0f}});
    // Unlike the section name in the info record, a full-width line name is kept whole, all 28
    // bytes without a NUL. Code that reads it must go by the width.
    std::memset(a->name, 'N', sizeof a->name);   // full width: no NUL
    a->values[8] = 0;
    // values[2] is the point count. The writer derives it from the list, so the 99 set here
    // becomes 3 both in the record and in memory.
    a->values[2] = 99;                           // recounted from the points
    xsec_putcorr(handle, list.first, 2);
    ASSERT_EQ(err_code(), 0);
    EXPECT_EQ(a->values[8], 1) << "the ninth value is raised in memory too";
    EXPECT_EQ(a->values[2], 3);

    stored s = raw_record(handle, REC_XSEC_CORR, 1, 0);
    ASSERT_EQ(s.header.size(), 136u);
    EXPECT_EQ(i32_at(s.header, 0), 2);
    // The stamp differs on every run, so it is only checked against a lower bound.
    EXPECT_GT(i32_at(s.header, 4), 1000000000) << "time of writing";
    ASSERT_EQ(s.data.size(), 2u * 124 + 4u * 152);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(s.data.data()), 28), std::string(28, 'N'));
    EXPECT_EQ(i32_at(s.data, 28 + 4 * 2), 3);
    EXPECT_EQ(i32_at(s.data, 28 + 4 * 8), 1);
    EXPECT_TRUE(zero_from(s.data, 64, 124));
    // The second point starts at 124 + 152 = 276. Inside a point, eleven ints run from +16 to +59
    // and ten 16-bit values from +60 to +79; the bytes from +88 on are reserved as zero.
    size_t p = 124 + 152;   // second point of the first line
    EXPECT_EQ(f32_at(s.data, p), 0.5f);
    EXPECT_EQ(f32_at(s.data, p + 4), 110.0f);
    EXPECT_EQ(s.data[p + 12], 1);
    EXPECT_EQ(s.data[p + 15], 0xfe);
    EXPECT_EQ(i32_at(s.data, p + 16 + 4 * 10), 110);
    EXPECT_EQ(i16_at(s.data, p + 60 + 2 * 9), -9);
    EXPECT_EQ(f32_at(s.data, p + 80), 2.5f);
    EXPECT_EQ(i32_at(s.data, p + 84), 77);
    EXPECT_TRUE(zero_from(s.data, p + 88, p + 152));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(s.data.data() + 124 + 3 * 152), 4), "Base");

    corr_list back;
    ASSERT_EQ(xsec_getcorr(handle, &back.first), 2);
    ASSERT_EQ(err_code(), 0);
    EXPECT_EQ(std::memcmp(back.first->name, a->name, 28), 0);
    ASSERT_EQ(point_count(back.first), 3);
    EXPECT_EQ(back.first->points->next->next->prev, back.first->points->next);
    cor_pts* q = back.first->points->next;
    // The comparison stops at next because the links are memory addresses and differ between the
    // two lists.
    EXPECT_EQ(std::memcmp(q, a->points->next, offsetof(cor_pts, next)), 0) << "every stored point field comes back";
    ASSERT_NE(back.first->next, nullptr);
    EXPECT_EQ(back.first->next->prev, back.first);
    EXPECT_STREQ(back.first->next->name, "Base");
}

// The record is written raw, since xsec_putcorr would already raise the zero. The reader applies
// the same rule, so code working on values[8] sees 1 whichever way the record came about. A point
// count of 0 gives a null points list.
TEST_F(XsecRecords, ANinthValueOfZeroStoredByAnotherWriterReadsAsOne) {
    std::vector<uint8_t> header(136, 0), data(124, 0);
    put32(header, 0, 1);
    put32(data, 28 + 4 * 8, 0);
    ASSERT_EQ(R3WRITE(handle, REC_XSEC_CORR, 1, 0, header.data(), 136, data.data(), 124), 0);
    corr_list back;
    ASSERT_EQ(xsec_getcorr(handle, &back.first), 1);
    EXPECT_EQ(back.first->values[8], 1);
    EXPECT_EQ(back.first->points, nullptr);
}

TEST_F(XsecRecords, TheCorrelationCountChoosesLinesButNeverSizesTheBuffer) {
    corr_list list;
    add_line(&list.first, "one", {{0, 1}});
    add_line(&list.first, "two", {{0, 2}, {1, 2}});

    // A count of 0 still writes the record, as a bare header without data. This differs from the
    // null list at the end, which writes nothing whatever the count.
    xsec_putcorr(handle, list.first, 0);
    ASSERT_EQ(err_code(), 0);
    stored s = raw_record(handle, REC_XSEC_CORR, 1, 0);
    EXPECT_EQ(s.header.size(), 136u);
    EXPECT_EQ(i32_at(s.header, 0), 0);
    EXPECT_TRUE(s.data.empty());

    xsec_putcorr(handle, list.first, 1);
    s = raw_record(handle, REC_XSEC_CORR, 1, 0);
    EXPECT_EQ(s.data.size(), 124u + 152u) << "only the first line";

    // The list has two lines and the count asks for three. The check comes before the write, so
    // the record of the previous step, 124 + 152 = 276 bytes, is still there.
    xsec_putcorr(handle, list.first, 3);
    EXPECT_EQ(err_code(), ERR_ARGUMENT) << "a count the list cannot fill is refused";
    err_clear();
    EXPECT_EQ(raw_record(handle, REC_XSEC_CORR, 1, 0).data.size(), 124u + 152u) << "and nothing was written";

    xsec_putcorr(handle, nullptr, 5);
    EXPECT_EQ(err_code(), 0) << "no list writes nothing";
}

// Counts from the file are checked against the data length before they are used. Three lines need
// at least 3 * 124 = 372 bytes where 124 are stored; one line with two points needs 124 + 2 * 152
// = 428 where 276 are stored. Negative counts are refused as well.
TEST_F(XsecRecords, DamagedCorrelationRecordsAreRefusedWithNothingHandedOut) {
    struct {
        const char* what;
        int32_t count;
        int32_t points;
        size_t data;
    } cases[] = {
        {"more lines than the data holds", 3, 0, 124},
        {"more points than the data holds", 1, 2, 124 + 152},
        {"a negative point count", 1, -1, 124},
        {"a negative line count", -1, 0, 124},
    };
    for (const auto& c : cases) {
        std::vector<uint8_t> header(136, 0), data(c.data, 0);
        put32(header, 0, static_cast<uint32_t>(c.count));
        // Offset 28 + 8 is values[2] of the first line, its point count.
        put32(data, 28 + 8, static_cast<uint32_t>(c.points));
        ASSERT_EQ(R3WRITE(handle, REC_XSEC_CORR, 1, 0, header.data(), 136, data.data(), static_cast<int>(c.data)), 0);
        // The pointer starts at a bogus non-null address to show that the reader sets it to null
        // itself. A corr_list would not do here, as its destructor would free that address if the
        // reader left it alone.
        corr_data* first = reinterpret_cast<corr_data*>(1);
        EXPECT_EQ(xsec_getcorr(handle, &first), 0) << c.what;
        EXPECT_EQ(first, nullptr) << c.what;
        EXPECT_EQ(err_code(), ERR_CONTENT) << c.what;
        err_clear();
    }
}

// ---- the smaller records -------------------------------------------------------------

TEST_F(XsecRecords, BodyFillsStoreASignedCountAndAThousandValues) {
    int16_t fills[1000];
    for (int i = 0; i < 1000; ++i) fills[i] = static_cast<int16_t>(i - 500);
    xsec_put_body_fills(handle, 12, fills);
    ASSERT_EQ(err_code(), 0);
    stored s = raw_record(handle, REC_XSEC_BODY_FILLS, 1, 0);
    ASSERT_EQ(s.header.size(), 2002u);
    EXPECT_TRUE(s.data.empty());
    EXPECT_EQ(i16_at(s.header, 0), 12);
    EXPECT_EQ(i16_at(s.header, 2 + 2 * 999), 499);

    int32_t count = 0;
    int16_t back[1000] = {};
    xsec_get_body_fills(handle, &count, back);
    EXPECT_EQ(count, 12);
    EXPECT_EQ(std::memcmp(back, fills, sizeof fills), 0);

    // The count is an int32_t in memory but 16 bits in the file, so a negative one must be widened
    // with its sign; otherwise -3 would come back as 65533.
    xsec_put_body_fills(handle, -3, fills);
    xsec_get_body_fills(handle, &count, back);
    EXPECT_EQ(count, -3) << "the count is sign-extended";
}

// A slot holds the code in 20 bytes, the value in 80 and 100 zero bytes. The second entry
// therefore starts at 200, with its value at 220 and its zeros from 300 to 399.
TEST_F(XsecRecords, AttributeEntriesTakeTwoHundredByteSlots) {
    ddinfo_entry in[2] = {};
    std::strcpy(in[0].code, "WELLNAME:");
    std::strcpy(in[0].value, "Fenwold 1");
    std::strcpy(in[1].code, "AREA:");
    std::strcpy(in[1].value, "North");
    xsec_put_db(handle, in, 2);
    ASSERT_EQ(err_code(), 0);
    stored s = raw_record(handle, REC_XSEC_DB, 1, 0);
    ASSERT_EQ(s.header.size(), 4u);
    EXPECT_EQ(i32_at(s.header, 0), 2);
    ASSERT_EQ(s.data.size(), 400u);
    EXPECT_EQ(text_at(s.data, 200, 20), "AREA:");
    EXPECT_EQ(text_at(s.data, 220, 80), "North");
    EXPECT_TRUE(zero_from(s.data, 300, 400));

    ddinfo_entry* back = nullptr;
    ASSERT_EQ(xsec_get_db(handle, &back), 2);
    EXPECT_STREQ(back[1].value, "North");
    // The array belongs to the caller and is released with plain free, unlike the annotations and
    // tops sources, which have release functions of their own.
    std::free(back);

    // A count of 0 leaves the stored entries in place, so it cannot be used to empty the record.
    xsec_put_db(handle, in, 0);
    EXPECT_EQ(raw_record(handle, REC_XSEC_DB, 1, 0).data.size(), 400u) << "a count of 0 writes nothing";
}

// An entry is its two texts, each with its NUL, followed by 136 fixed bytes: two floats and 128
// zeros. "A" and "BC" take 2 + 3 = 5 bytes, giving 5 + 136 = 141 and putting the first float at
// the unaligned offset 5.
TEST_F(XsecRecords, RandomAnnotationsTakeTheirTextsAndAFixedTail) {
    char a[] = "A", bc[] = "BC", long_text[] = "Gas show", empty[] = "";
    rnd_annot in[2] = {};
    in[0].text1 = a;
    in[0].text2 = bc;
    in[0].values[0] = 1.5f;
    in[0].values[1] = -2.0f;
    in[1].text1 = long_text;
    in[1].text2 = empty;
    xsec_put_rnd_annot(handle, 1, in, 0);
    ASSERT_EQ(err_code(), 0);
    stored s = raw_record(handle, REC_XSEC_RND_ANNOT, 1, 0);
    EXPECT_EQ(i32_at(s.header, 0), 1);
    ASSERT_EQ(s.data.size(), 141u);
    // The length is given because the literal contains a NUL, where the string would otherwise
    // end.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(s.data.data()), 5), std::string("A\0BC\0", 5));
    EXPECT_EQ(f32_at(s.data, 5), 1.5f);
    EXPECT_TRUE(zero_from(s.data, 13, 141));

    // The last argument selects the record, so this set is stored apart from the one numbered 0.
    // An empty second text must survive as an empty string, not as null.
    xsec_put_rnd_annot(handle, 2, in, 3);
    int count = 0;
    rnd_annot* back = xsec_get_rnd_annot(handle, 3, &count);
    ASSERT_EQ(count, 2);
    EXPECT_STREQ(back[0].text2, "BC");
    EXPECT_EQ(back[0].values[1], -2.0f);
    EXPECT_STREQ(back[1].text1, "Gas show");
    EXPECT_STREQ(back[1].text2, "");
    xsec_free_rnd_annot(back, count);

    // Writing 0 annotations does replace the set: the next read finds none and sets count back
    // from 2 to 0.
    xsec_put_rnd_annot(handle, 0, nullptr, 3);
    EXPECT_EQ(xsec_get_rnd_annot(handle, 3, &count), nullptr);
    EXPECT_EQ(count, 0);
}

TEST_F(XsecRecords, TopsSourcesRoundTripAndDamagedNamesAreRefused) {
    char velk[] = "Velk", geo[] = "Geologist";
    char* names[] = {velk, geo};
    xsec_put_tops_sources(handle, 2, names, 0);
    ASSERT_EQ(err_code(), 0);
    stored s = raw_record(handle, REC_XSEC_TOPS_SOURCES, 1, 0);
    // The names are stored back to back with their NULs: 5 bytes for "Velk" and 10 for
    // "Geologist".
    EXPECT_EQ(s.data.size(), 15u);
    int count = 0;
    char** back = xsec_get_tops_sources(handle, 0, &count);
    ASSERT_EQ(count, 2);
    EXPECT_STREQ(back[1], "Geologist");
    xsec_free_tops_sources(back, count);

    std::vector<uint8_t> header(4, 0);
    put32(header, 0, 3);
    // The explicit length of 8 keeps the inner NUL and leaves out the final one, so the second
    // name runs to the end of the data unterminated. The reader must stop there and hand out
    // neither the names nor a count.
    std::string data("Velk\0Geo", 8);   // the third name and the second NUL are missing
    R3WRITE(handle, REC_XSEC_TOPS_SOURCES, 1, 0, header.data(), 4, data.data(), static_cast<int>(data.size()));
    EXPECT_EQ(xsec_get_tops_sources(handle, 0, &count), nullptr);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(err_code(), ERR_CONTENT);
    err_clear();

    // An empty list reads back as null and 0 too, but without an error. Callers tell it from a
    // damaged record by the error code.
    xsec_put_tops_sources(handle, 0, nullptr, 0);
    EXPECT_EQ(xsec_get_tops_sources(handle, 0, &count), nullptr);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(err_code(), 0);
}

// The comment is a fixed block, not a string: the Z in the last byte, well behind the text's NUL,
// has to come back. Callers must always pass 512 bytes, both to write and to read.
TEST_F(XsecRecords, CommentIsKeptAsItsFiveHundredTwelveBytes) {
    char comment[512] = {};
    std::strcpy(comment, "Line shot in 1987;\r\nreprocessed.");
    comment[511] = 'Z';
    EXPECT_EQ(xsec_putcomment(handle, comment), 1);
    EXPECT_EQ(raw_record(handle, REC_XSEC_COMMENT, 1, 0).header.size(), 512u);
    char back[512];
    EXPECT_EQ(xsec_getcomment(handle, back), 1);
    EXPECT_EQ(std::memcmp(back, comment, 512), 0);
    EXPECT_EQ(xsec_putcomment(handle, nullptr), 0);
    EXPECT_EQ(err_code(), ERR_ARGUMENT);
}

// Records are deleted by kind without being decoded, so four-byte headers will do here. Kind 5
// clears the plot annotations and leaves both bitmaps, 20 clears the bitmaps, and the layout
// record kind itself clears the layout records under every subkey.
TEST_F(XsecRecords, RemovingAnEntityKindDeletesEveryRecordOfIt) {
    char h[4] = {};
    for (int n = 0; n < 3; ++n) ASSERT_EQ(R3WRITE(handle, REC_XSEC_PLOTANNOT_ENT, 1, n, h, 4, nullptr, 0), 0);
    for (int n = 0; n < 2; ++n) ASSERT_EQ(R3WRITE(handle, REC_XSEC_BITMAP_ENT, 1, n, h, 4, nullptr, 0), 0);
    ASSERT_EQ(R3WRITE(handle, REC_XSEC_LAYOUT_ENT, 1, 2, h, 4, nullptr, 0), 0);
    ASSERT_EQ(R3WRITE(handle, REC_XSEC_LAYOUT_ENT, 1, 19, h, 4, nullptr, 0), 0);

    xsec_remove_ent(handle, 5);
    EXPECT_EQ(R3FIND(handle, REC_XSEC_PLOTANNOT_ENT, -1, -1, nullptr), 0);
    EXPECT_EQ(R3FIND(handle, REC_XSEC_BITMAP_ENT, -1, -1, nullptr), 2);
    xsec_remove_ent(handle, 20);
    EXPECT_EQ(R3FIND(handle, REC_XSEC_BITMAP_ENT, -1, -1, nullptr), 0);
    xsec_remove_ent(handle, REC_XSEC_LAYOUT_ENT);
    EXPECT_EQ(R3FIND(handle, REC_XSEC_LAYOUT_ENT, -1, -1, nullptr), 0) << "subkeys 2 and 19 go as well";
    EXPECT_EQ(err_code(), 0);
}

// ---- codecs ----------------------------------------------------------------------------

TEST(XsecCodecs, ColourLineAttributeAndEntityHeaderBytes) {
    // The buffer has the size of a line attribute: 6 bytes of colour, 4 of width and 1 of style.
    // The colour test before it uses just the first six.
    uint8_t b[11] = {};
    put_rgb16(b, 0x00123456);
    EXPECT_EQ(std::vector<uint8_t>(b, b + 6), (std::vector<uint8_t>{0x56, 0, 0x34, 0, 0x12, 0}));
    EXPECT_EQ(get_rgb16(b), 0x123456);
    // The parts read as 0x7f01, 0x0002 and 0xffff. Dropping each high byte leaves 0x01, 0x02 and
    // 0xff, so the colour is 0xff0201.
    uint8_t odd[6] = {0x01, 0x7f, 0x02, 0x00, 0xff, 0xff};
    EXPECT_EQ(get_rgb16(odd), 0x01 + 0x02 * 256 + 0xff * 65536) << "each part keeps its low byte";

    EXPECT_EQ(put_line_attr(b, 0x0000ff, 3, 'S'), 11);
    int colour = 0;
    int32_t width = 0;
    char style = 0;
    get_line_attr(&colour, &width, &style, b);
    EXPECT_EQ(colour, 0xff);
    EXPECT_EQ(width, 3);
    EXPECT_EQ(style, 'S');
    EXPECT_EQ(b[6], 3);
    EXPECT_EQ(b[10], 'S');

    ent_header_block h{};
    for (int i = 0; i < 5; ++i) h.ints[i] = i * 11;
    for (int i = 0; i < 8; ++i) h.raw[i] = static_cast<uint8_t>(0xa0 + i);
    std::memset(h.name, 'x', sizeof h.name);   // no NUL: cut to 31 characters
    // The non-zero filler proves that the 0 at byte 59, the last of the name, is written by
    // put_ent_header. The block is five ints, 8 raw bytes at 20, the name at 28 and the value at
    // 60.
    bytes out(64, 0xcc);
    put_ent_header(out.data(), &h, -5);
    EXPECT_EQ(i32_at(out, 16), 44);
    EXPECT_EQ(out[27], 0xa7);
    EXPECT_EQ(text_at(out, 28, 32), std::string(31, 'x'));
    EXPECT_EQ(out[59], 0);
    EXPECT_EQ(i32_at(out, 60), -5);
    ent_header_block back{};
    EXPECT_EQ(get_ent_header(&back, out.data()), -5);
    EXPECT_EQ(back.ints[4], 44);
    EXPECT_EQ(back.raw[7], 0xa7);
    EXPECT_EQ(std::string(back.name), std::string(31, 'x'));
}

} // namespace
