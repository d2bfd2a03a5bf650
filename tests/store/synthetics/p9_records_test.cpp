// The P9 record: round trips over the wavelet kinds, the lengths older
// writers left, and records whose counts do not fit.
#include "store/synthetics/p9_records.h"

#include "tests/store/well/well_test_support.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

using namespace welltest;

// Checks P9 records from both sides: a record built here is stored with WELL_PUTP9RECORD,
// inspected as raw bytes at fixed offsets, then read back with WELL_GETP9RECORD and compared by
// expect_same. Other tests assemble the bytes by hand and give them to p9_decode, to cover older
// lengths and counts that do not fit. Offsets written as D start after the 52-byte wavelet part
// plus its variable bytes, whose number depends on the wavelet kind. The wavelet kind passed in
// decides whether the sample gets a file name, two time-variant entries or neither.
p9_record sample_record(int kind) {
    p9_record r;
    r.wavelet.kind = kind;
    for (int i = 0; i < 10; ++i) r.wavelet.params[i] = 1.5f * static_cast<float>(i + 1);
    r.wavelet.value = 0.25f;
    r.wavelet.ivalue = 9;
    if (kind == WAVELET_FILE) std::strcpy(r.wavelet.file_name, "/data/wavelets/ricker30.wlt");
    if (kind == WAVELET_TIME_VARIANT) {
        p9_tv_entry a;
        a.kind = WAVELET_ORMSBY;
        a.params[0] = 5.0f;
        a.ivalue = 100;
        p9_tv_entry b;
        b.kind = WAVELET_FILE;
        b.value = 2.0f;
        std::strcpy(b.file_name, "/data/wavelets/deep.wlt");
        r.wavelet.tv = {a, b};
        r.wavelet.tv_count = 2;
    }
    for (int i = 0; i < 4; ++i) r.wavelet.ints[i] = 40 + i;
    r.wavelet.f1 = 7.5f;
    r.wavelet.f2 = 8.5f;
    r.control = {2, 11, 12, 5020, 3, {0.5f, 0.75f}};
    r.block3 = {6, {1.25f, 2.25f}};
    r.values = {3.5f, 4, 8, 0.125f, 12.0f, 60.0f};
    const int32_t tail[4] = {1, 2, 3, 4};
    std::memcpy(r.tail, tail, sizeof tail);
    return r;
}

// The first argument is the expected record. Only the fields listed are compared, so a new field
// needs its own line here. The arrays are compared as bytes, which demands bit-identical floats.
void expect_same(const p9_record& a, const p9_record& b) {
    EXPECT_EQ(b.wavelet.kind, a.wavelet.kind);
    EXPECT_EQ(std::memcmp(b.wavelet.params, a.wavelet.params, sizeof a.wavelet.params), 0);
    EXPECT_STREQ(b.wavelet.file_name, a.wavelet.file_name);
    // Has to stop the helper on a mismatch, because the loop below indexes both vectors. It leaves
    // only this function; the calling test goes on.
    ASSERT_EQ(b.wavelet.tv.size(), a.wavelet.tv.size());
    for (size_t i = 0; i < a.wavelet.tv.size(); ++i) {
        EXPECT_EQ(b.wavelet.tv[i].kind, a.wavelet.tv[i].kind);
        EXPECT_EQ(b.wavelet.tv[i].params[0], a.wavelet.tv[i].params[0]);
        EXPECT_EQ(b.wavelet.tv[i].ivalue, a.wavelet.tv[i].ivalue);
        EXPECT_STREQ(b.wavelet.tv[i].file_name, a.wavelet.tv[i].file_name);
    }
    EXPECT_EQ(std::memcmp(b.wavelet.ints, a.wavelet.ints, sizeof a.wavelet.ints), 0);
    EXPECT_EQ(b.wavelet.f1, a.wavelet.f1);
    EXPECT_EQ(b.wavelet.f2, a.wavelet.f2);
    EXPECT_EQ(b.control.kind, a.control.kind);
    EXPECT_EQ(b.control.curve_code, a.control.curve_code);
    EXPECT_EQ(b.control.floats[1], a.control.floats[1]);
    EXPECT_EQ(b.block3.floats[1], a.block3.floats[1]);
    EXPECT_EQ(b.values.c, a.values.c);
    EXPECT_EQ(b.values.f, a.values.f);
    EXPECT_EQ(std::memcmp(b.tail, a.tail, sizeof a.tail), 0);
}

class P9Record : public well_fixture {};

TEST_F(P9Record, RoundTripsOverTheWaveletKindsAtTheirStoredLength) {
    // A time-variant wavelet stores a 4-byte count, 52 bytes per entry and 1024 more for an entry
    // that names a file. The sample has two entries, one of them with a file: 4 + 104 + 1024 =
    // 1132.
    struct {
        int kind;
        int variable;
    } cases[] = {{WAVELET_RICKER, 0}, {WAVELET_TIME_VARIANT, 4 + 2 * 52 + 1024}, {WAVELET_FILE, 1024}};
    for (const auto& c : cases) {
        p9_record r = sample_record(c.kind);
        EXPECT_EQ(p9_size(&r.wavelet), c.variable) << c.kind;
        ASSERT_EQ(WELL_PUTP9RECORD(handle, &r, 7, WELL_SYNTH_SET), 0);
        stored s = raw_record(handle, REC_P9, 7, WELL_SYNTH_SET);
        ASSERT_TRUE(s.found);
        // Without an extension the rest of the record is padded to a constant 400 bytes, so the
        // time-variant case comes to 1532.
        EXPECT_EQ(s.header.size(), static_cast<size_t>(c.variable + 400)) << c.kind;
        EXPECT_TRUE(s.data.empty());
        // For the file wavelet D is 52 + 1024 = 1076, so the same checks also show that the later
        // fields move with the variable part.
        size_t d = 52 + static_cast<size_t>(c.variable);
        EXPECT_EQ(i32_at(s.header, d + 12), 5020) << "control curve code at D+12";
        EXPECT_EQ(i32_at(s.header, d + 40), 8) << "value C at D+40";
        EXPECT_EQ(i32_at(s.header, d + 88), 0) << "no extension";
        EXPECT_EQ(i32_at(s.header, d + 92 + 12), 4) << "the tail follows the flag";
        p9_record back;
        ASSERT_EQ(WELL_GETP9RECORD(handle, &back, 7, WELL_SYNTH_SET), 0);
        expect_same(r, back);
    }
}

TEST_F(P9Record, TheExtensionKeepsThreePairsAndUnstoredOnesReadAsZero) {
    p9_record r = sample_record(WAVELET_RICKER);
    p9_extension e;
    e.ints2[5] = 5;
    // Pair i is {i, 10 x i}: the third is {2, 20}, and the fourth, {3, 30}, is the first that gets
    // no room.
    for (int i = 0; i < 5; ++i) e.pairs.push_back({static_cast<float>(i), static_cast<float>(10 * i)});
    e.floats[5] = 6.5f;
    r.wavelet.ext = e;
    ASSERT_EQ(WELL_PUTP9RECORD(handle, &r, 2, WELL_SYNTH_SET), 0);
    stored s = raw_record(handle, REC_P9, 2, WELL_SYNTH_SET);
    EXPECT_EQ(i32_at(s.header, 52 + 88), 1);
    // Pairs start at D+156 and take 8 bytes each, so the second float of the third is at D+156 +
    // 16 + 4.
    EXPECT_EQ(f32_at(s.header, 52 + 156 + 2 * 8 + 4), 20.0f) << "third pair";
    EXPECT_EQ(i32_at(s.header, 52 + 156 + 24), 1) << "the tail after three pairs";
    p9_record back;
    ASSERT_EQ(WELL_GETP9RECORD(handle, &back, 2, WELL_SYNTH_SET), 0);
    ASSERT_TRUE(back.wavelet.ext);
    // The count of five survives although only three pairs are stored, so the reader has to supply
    // the other two.
    ASSERT_EQ(back.wavelet.ext->pairs.size(), 5u);
    EXPECT_EQ(back.wavelet.ext->pairs[2][1], 20.0f);
    EXPECT_EQ(back.wavelet.ext->pairs[3][1], 0.0f) << "a pair that is not stored is zero";
    EXPECT_EQ(back.wavelet.ext->floats[5], 6.5f);
    EXPECT_EQ(back.tail[3], 4);
}

// Older writers: the tail right after the single values (D+56), or after
// the wavelet block's later values (D+88) with no extension flag.
TEST_F(P9Record, ShorterHistoricalLengthsDecodeTheirTail) {
    // The record length is what tells the layouts apart: 124 bytes puts the tail at D+56, 156
    // bytes at D+88. The 200-byte case has 44 bytes to spare after the tail, which must not change
    // where it is found.
    struct {
        size_t tail_at;
        size_t length;
        bool later_values;
    } cases[] = {{56, 52 + 56 + 16, false}, {88, 52 + 88 + 16, true}, {88, 200, true}};
    for (const auto& c : cases) {
        bytes h(c.length, 0);
        put32(h, 0, WAVELET_RICKER);
        putf(h, 52 + 48, 0.0f);   // value E stored as 0
        put32(h, 52 + 40, 8);
        if (c.later_values) putf(h, 52 + 72, 7.5f);
        // With the tail at D+88, its first word, 21, sits where newer records keep the extension
        // flag. A decoder that ignored the length would take it for a set flag, which the check on
        // ext below rules out.
        for (int i = 0; i < 4; ++i) put32(h, 52 + c.tail_at + 4 * static_cast<size_t>(i), 21 + static_cast<uint32_t>(i));
        p9_record r;
        ASSERT_EQ(p9_decode(h, &r), 0) << c.length;
        EXPECT_EQ(r.tail[0], 21) << c.length;
        EXPECT_EQ(r.tail[3], 24) << c.length;
        EXPECT_EQ(r.values.e, 10.0f) << "E stored as 0 reads as 10";
        EXPECT_EQ(r.values.c, 8);
        // D+72 lies past the tail's start in the shortest layout, so the value is not stored there
        // and has to read as 0.
        EXPECT_EQ(r.wavelet.f1, c.later_values ? 7.5f : 0.0f);
        EXPECT_FALSE(r.wavelet.ext);
    }
}

TEST_F(P9Record, CountsTheRecordCannotHoldAreRefused) {
    // A count_at of 0 means that no count is written, since offset 0 holds the wavelet kind. The
    // first row has room for a single 52-byte entry against a claimed million; the file-name row
    // has 100 bytes where 1024 are needed.
    struct {
        const char* what;
        int kind;
        size_t length;
        int32_t count;
        size_t count_at;
    } cases[] = {
        {"time-variant count beyond the record", WAVELET_TIME_VARIANT, 52 + 4 + 52, 1000000, 52},
        {"negative time-variant count", WAVELET_TIME_VARIANT, 52 + 4 + 400, -1, 52},
        {"wavelet file name cut short", WAVELET_FILE, 52 + 100, 0, 0},
        {"negative pair count", WAVELET_RICKER, 52 + 400, -3, 52 + 132 + 20},
        {"record shorter than its fixed part", WAVELET_RICKER, 20, 0, 0},
    };
    for (const auto& c : cases) {
        bytes h(c.length, 0);
        put32(h, 0, static_cast<uint32_t>(c.kind));
        // The pair count at D+152 belongs to the extension, so the flag has to be set for the
        // negative count to matter.
        if (c.kind == WAVELET_RICKER && c.length >= 52 + 400) put32(h, 52 + 88, 1);
        if (c.count_at) put32(h, c.count_at, static_cast<uint32_t>(c.count));
        h.resize(c.length);
        p9_record r;
        EXPECT_EQ(p9_decode(h, &r), ERR_CONTENT) << c.what;
    }
    // A time-variant entry of kind 5 whose file name runs past the end.
    bytes h(52 + 4 + 52 + 10, 0);
    put32(h, 0, WAVELET_TIME_VARIANT);
    // One entry is claimed and fits, from byte 56 to 108. Its kind then calls for a 1024-byte file
    // name, of which 10 bytes are present, so checking the count alone would not be enough.
    put32(h, 52, 1);
    put32(h, 56, WAVELET_FILE);
    p9_record r;
    EXPECT_EQ(p9_decode(h, &r), ERR_CONTENT);
}

TEST_F(P9Record, AMissingRecordIsReportedAndTheCallersRecordIsUntouched) {
    p9_record r = sample_record(WAVELET_RICKER);
    EXPECT_EQ(WELL_GETP9RECORD(handle, &r, 99, WELL_SYNTH_SET), -1);
    EXPECT_NE(err_code(), 0);
    EXPECT_TRUE(stack_names("WELL_GETP9RECORD"));
    // 8 is what sample_record put there, so a lookup that fails must not reset or partly fill the
    // caller's record.
    EXPECT_EQ(r.values.c, 8);
    err_clear();
}

} // namespace
