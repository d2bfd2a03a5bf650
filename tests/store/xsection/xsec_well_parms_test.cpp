// The well parameter record: stored bytes, the kind's two forms, signed
// bytes, and a bad block that costs only itself.
#include "store/xsection/xsec_well_parms.h"

#include "tests/store/xsection/xsec_test_support.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace xsectest;

// A block with every stored value recognisable.
xsec_well_parms block(int n, int m, int kind, const char* text = nullptr) {
    // Value initialisation zeroes the fields and pointers first, so anything not set below holds
    // zero, and a block with n or m of 0 keeps null arrays.
    xsec_well_parms b{};
    std::memset(b.text_a, 'A', sizeof b.text_a);
    std::strcpy(b.text_b, "track B");
    b.a1 = 1;
    b.a2 = 2500;
    b.a3 = 3;
    b.b1 = 200;   // stored as one byte: reads back as -56
    b.pair_count = n;
    if (n > 0) {
        // Both arrays really hold n entries, even for counts the reader rejects, because the
        // writer is handed the block as it is. Opposite signs tell the lists apart: for n = 2 they
        // are 10, 11 and -10, -11.
        b.pairs1 = static_cast<int32_t*>(std::calloc(static_cast<size_t>(n), sizeof(int32_t)));
        b.pairs2 = static_cast<int32_t*>(std::calloc(static_cast<size_t>(n), sizeof(int32_t)));
        for (int i = 0; i < n; ++i) {
            b.pairs1[i] = 10 + i;
            b.pairs2[i] = -(10 + i);
        }
    }
    for (int i = 0; i < 5; ++i) b.f1[i] = 1.0f + static_cast<float>(i);
    b.c1 = 41;
    b.b2 = -2;
    b.f6[1] = 7.0f;
    b.b3 = 3;
    b.kind = kind;
    b.f8[4] = 12.0f;
    b.item_count = m;
    if (m > 0) {
        b.items = static_cast<xsec_parm_item*>(std::calloc(static_cast<size_t>(m), sizeof(xsec_parm_item)));
        for (int j = 0; j < m; ++j) {
            b.items[j].ints[8] = 900 + j;
            b.items[j].floats[2] = 0.5f * static_cast<float>(j + 1);
        }
    }
    // A heap copy that the block owns, set whatever the kind is; whether it reaches the file
    // depends on the kind.
    if (text) b.free_text = strdup(text);
    b.d[3] = 4;
    b.f13[0] = 13.0f;
    b.b4 = 4;
    b.f18[1] = 19.0f;
    b.b5 = 5;
    b.b6 = 6;
    b.b7 = -7;
    b.f20[6] = 26.0f;
    return b;
}

// Owns an array of blocks and releases it at scope end, also when an ASSERT leaves the test early.
// After a read that finds nothing the release runs on null and 0.
struct blocks {
    xsec_well_parms* array = nullptr;
    int count = 0;
    ~blocks() { xsec_free_parm_blocks(array, count); }
};

// The temporaries in the list are not released here, so the pairs, items and texts they point to
// pass to the returned set. Use a block in one set only.
blocks make(std::initializer_list<xsec_well_parms> list) {
    blocks out;
    out.count = static_cast<int>(list.size());
    out.array = static_cast<xsec_well_parms*>(std::calloc(list.size(), sizeof(xsec_well_parms)));
    int i = 0;
    for (const xsec_well_parms& b : list) out.array[i++] = b;
    return out;
}

class XsecWellParms : public xsec_fixture {};

// Pins the byte layout, then reads the same record back. A block is a 142-byte head, 8 bytes per
// pair, a 58-byte middle, 48 per item, an optional text with a 4-byte length, and a 76-byte tail.
// With the leading count and one closing byte per block that is 4 + 332 + 381 + 2 = 719.
TEST_F(XsecWellParms, TwoWellsMakeASevenHundredNineteenByteRecord) {
    blocks in = make({block(1, 1, 0), block(0, 2, 4, "notes")});
    ASSERT_EQ(xsec_put_parm_blocks(handle, in.array, in.count), 1);
    stored s = raw_record(handle, REC_XSEC_PARAMS, 1, 0);
    ASSERT_EQ(s.header.size(), 719u);
    EXPECT_TRUE(s.data.empty());
    EXPECT_EQ(i32_at(s.header, 0), 2);
    // First block at 4: head, one pair, middle at P = 154, one item, tail at 260.
    EXPECT_EQ(i32_at(s.header, 4), 1);
    EXPECT_EQ(i32_at(s.header, 8), 1);
    EXPECT_EQ(s.header[12], 0);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&s.header[13]), 60), std::string(60, 'A'));
    EXPECT_EQ(text_at(s.header, 73, 60), "track B");
    EXPECT_EQ(i32_at(s.header, 137), 2500);
    EXPECT_EQ(s.header[145], 200);
    EXPECT_EQ(i32_at(s.header, 146), 10);
    EXPECT_EQ(i32_at(s.header, 150), -10);
    EXPECT_EQ(f32_at(s.header, 154 + 16), 5.0f);
    EXPECT_EQ(i32_at(s.header, 154 + 20), 41);
    EXPECT_EQ(s.header[154 + 24], 0xfe);
    EXPECT_EQ(f32_at(s.header, 154 + 29), 7.0f);
    EXPECT_EQ(i32_at(s.header, 154 + 34), 0);
    EXPECT_EQ(f32_at(s.header, 154 + 54), 12.0f);
    EXPECT_EQ(i32_at(s.header, 212 + 32), 900);
    EXPECT_EQ(f32_at(s.header, 212 + 44), 0.5f);
    EXPECT_EQ(i32_at(s.header, 260 + 12), 4);
    EXPECT_EQ(s.header[260 + 47], 0xf9);
    EXPECT_EQ(f32_at(s.header, 260 + 72), 26.0f);
    // Second block at 336: no pairs, middle at 478, two items, the text at 632.
    EXPECT_EQ(i32_at(s.header, 336), 2);
    EXPECT_EQ(s.header[344], 4);
    EXPECT_EQ(i32_at(s.header, 478 + 34), 4);
    EXPECT_EQ(i32_at(s.header, 632), 5);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&s.header[636]), 5), "notes");
    EXPECT_EQ(f32_at(s.header, 641 + 72), 26.0f);
    EXPECT_TRUE(zero_from(s.header, 717, 719));

    blocks back;
    ASSERT_EQ(read_parm_blocks(handle, &back.array, &back.count), 1);
    ASSERT_EQ(err_code(), 0);
    ASSERT_EQ(back.count, 2);
    const xsec_well_parms& b = back.array[0];
    EXPECT_EQ(std::string(b.text_a, 60), std::string(60, 'A'));
    EXPECT_EQ(b.b1, -56) << "bytes are signed";
    EXPECT_EQ(b.pairs2[0], -10);
    EXPECT_EQ(b.items[0].ints[8], 900);
    EXPECT_EQ(b.b7, -7);
    EXPECT_EQ(b.f20[6], 26.0f);
    EXPECT_EQ(b.free_text, nullptr);
    EXPECT_EQ(back.array[1].item_count, 2);
    EXPECT_STREQ(back.array[1].free_text, "notes");
    EXPECT_EQ(back.array[1].items[1].floats[2], 1.0f);
}

// 260 is 0x104, so its low byte is 4, the kind that carries a text in the test above. The text is
// dropped all the same: the full value in the middle decides, not the byte in the head.
TEST_F(XsecWellParms, AKindAboveOneByteKeepsItsFullValueAndHasNoText) {
    blocks in = make({block(0, 1, 260, "ignored")});
    xsec_put_parm_blocks(handle, in.array, in.count);
    stored s = raw_record(handle, REC_XSEC_PARAMS, 1, 0);
    EXPECT_EQ(s.header[4 + 8], 4) << "the low byte near the start";
    EXPECT_EQ(i32_at(s.header, 4 + 142 + 34), 260);
    EXPECT_EQ(s.header.size(), 4u + 277 + 48);
    blocks back;
    ASSERT_EQ(read_parm_blocks(handle, &back.array, &back.count), 1);
    EXPECT_EQ(back.array[0].kind, 260);
    EXPECT_EQ(back.array[0].free_text, nullptr);
}

// The writer accepts the bad block; the reader applies the limits. It returns 1 and still sets
// ERR_CONTENT, so a caller has to look at both the result and the error state.
TEST_F(XsecWellParms, ABlockOutOfBoundsCostsOnlyItselfAndIsReported) {
    struct {
        const char* what;
        int n, m, a2;
    } cases[] = {
        {"no items", 0, 0, 10},
        {"too many items", 0, 201, 10},
        {"too many pairs", 1001, 1, 10},
        {"a2 too large", 0, 1, 25001},
        {"a2 negative", 0, 1, -1},
    };
    for (const auto& c : cases) {
        xsec_well_parms bad = block(c.n, c.m, 0);
        bad.a2 = c.a2;
        blocks in = make({block(1, 1, 0), bad, block(0, 2, 4, "third")});
        ASSERT_EQ(xsec_put_parm_blocks(handle, in.array, in.count), 1) << c.what;
        blocks back;
        EXPECT_EQ(read_parm_blocks(handle, &back.array, &back.count), 1) << c.what;
        EXPECT_EQ(err_code(), ERR_CONTENT) << c.what;
        EXPECT_EQ(name_at(0), "ReadParameterRecord()");
        ASSERT_GE(err_depth(), 2);
        // Entry 0 names the reading function and entry 1 carries the message, which counts blocks
        // from 1: array[1] is "block 2".
        const char* text = err_entry_at(1)->message;
        EXPECT_NE(std::string(text ? text : "").find("block 2"), std::string::npos) << c.what;
        err_clear();
        ASSERT_EQ(back.count, 3) << c.what << ": every well keeps its place";
        EXPECT_EQ(back.array[0].items[0].ints[8], 900) << c.what;
        EXPECT_EQ(back.array[1].item_count, 0) << c.what << ": the bad block is cleared";
        EXPECT_EQ(back.array[1].items, nullptr) << c.what;
        EXPECT_STREQ(back.array[2].free_text, "third") << c.what;
    }
}

TEST_F(XsecWellParms, ARecordCutShortKeepsTheBlocksBeforeTheCut) {
    blocks in = make({block(2, 1, 0), block(0, 1, 4, "text")});
    std::vector<uint8_t> full = parms_encode(in.array, in.count);
    // The first block ends at 4 + 142 + 2 * 8 + 58 + 48 + 76 = 344. Three bytes off the end take
    // the two closing bytes and one of the second tail; 346 falls two bytes into the second block,
    // 104 in the first head, and 2 inside the count itself.
    for (size_t cut : {full.size() - 3, size_t{4 + 332 + 10}, size_t{4 + 100}, size_t{2}}) {
        ASSERT_EQ(R3WRITE(handle, REC_XSEC_PARAMS, 1, 0, full.data(), static_cast<int>(cut), nullptr, 0), 0);
        blocks back;
        int got = read_parm_blocks(handle, &back.array, &back.count);
        EXPECT_EQ(err_code(), ERR_CONTENT) << cut;
        err_clear();
        if (cut > 4 + 340) {
            EXPECT_EQ(got, 1) << cut;
            EXPECT_EQ(back.count, 1) << cut;
            EXPECT_EQ(back.array[0].pairs1[1], 11) << cut;
        } else {
            EXPECT_EQ(got, 0) << cut;
            EXPECT_EQ(back.count, 0) << cut;
        }
    }
}

// A missing record and a stored count of 0 give the same answer, 0 with no error, so this call
// does not tell them apart. The empty set still writes its 4-byte count.
TEST_F(XsecWellParms, NoRecordAndAnEmptySetReadAsNothingWithoutAnError) {
    blocks back;
    EXPECT_EQ(read_parm_blocks(handle, &back.array, &back.count), 0);
    EXPECT_EQ(err_code(), 0);
    ASSERT_EQ(xsec_put_parm_blocks(handle, nullptr, 0), 1);
    EXPECT_EQ(raw_record(handle, REC_XSEC_PARAMS, 1, 0).header.size(), 4u);
    EXPECT_EQ(read_parm_blocks(handle, &back.array, &back.count), 0);
    EXPECT_EQ(err_code(), 0);
}

TEST(XsecParamRelease, ItemsReleaseTheirListsAndTheBlockForgetsThem) {
    // The item array, the text list, two strings and two buffers are separate allocations. The
    // block itself has no pairs and no text, so the one call below must release everything.
    xsec_well_parms b = block(0, 2, 0);
    xsec_parm_list& list = b.items[1].lists[2];
    list.length = 2;
    list.texts = static_cast<char**>(std::calloc(2, sizeof(char*)));
    list.texts[0] = strdup("one");
    list.texts[1] = strdup("two");
    list.buffer1 = std::malloc(16);
    list.buffer2 = std::malloc(16);
    free_param_records(&b, b.item_count);
    EXPECT_EQ(b.items, nullptr);   // the sanitizer build checks that nothing leaked
}

} // namespace
