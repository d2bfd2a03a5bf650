// Entity records of cross-section layouts: stored bytes per kind, text
// lines, the numbered bitmap and plot-annotation records and the style block.
#include "store/xsection/xsec_entities.h"

#include "tests/store/xsection/xsec_test_support.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace xsectest;

// Checks how cross-section entities are laid out in their records and what a reader gets back from
// them. The file tests write an entity through the store, look at the raw header and data bytes,
// or read the record back and compare fields. A layout record is a 52-byte common block followed
// by a 64-byte entity header, with kinds 1 and 6 putting fields of their own in front. Bitmaps and
// plot annotations have separate put and get calls, which number the records and append what they
// read to an array. The style block is packed into a plain buffer, without a file.
class XsecEntities : public xsec_fixture {};

// An entity of a kind with every stored field set, and its lines.
struct entity {
    xsec_entity e{};
    explicit entity(int kind, std::initializer_list<std::string> lines = {}) {
        e.kind = kind;
        e.number = 4;
        // p1 to p4 each get a value of their own, so two of them stored in swapped order show up
        // in the bytes.
        e.p1 = 1.0f;
        e.p2 = 2.0f;
        e.p3 = 3.0f;
        e.p4 = 4.0f;
        e.value1 = 11;
        e.line_int1 = 21;
        e.line_colour = 0x0000ff;
        e.line_int2 = 22;
        e.line_float = 0.25f;
        e.colour2 = 0x00ff00;
        e.value2 = 12;
        e.header_value = 99;
        e.header.ints[0] = 5;
        std::strcpy(e.header.name, "Legend");
        e.k6_f1 = 6.5f;
        e.k6_f2 = 7.5f;
        e.k6_int = 8;
        e.ints[0] = e.ints[1] = 3;
        e.q1 = 0.1f;
        e.q2 = 0.2f;
        e.q3 = 0.3f;
        e.q4 = 0.4f;
        e.line_count = static_cast<int32_t>(lines.size());
        // The line array and its strings come from calloc and strdup because the destructor hands
        // them to xsec_free_entity. With no lines the pointer stays null.
        if (e.line_count) {
            e.lines = static_cast<char**>(std::calloc(lines.size(), sizeof(char*)));
            int i = 0;
            for (const std::string& l : lines) e.lines[i++] = strdup(l.c_str());
        }
    }
    ~entity() { xsec_free_entity(&e); }
};

// The common block starts at offset `at` and takes 52 bytes. Colours are stored as three 16-bit
// parts, red first: line_colour fills +28 to +33, which puts line_int2 at the unaligned +34, and
// colour2 starts at +42, so its green part is at +44.
void expect_common_at(const bytes& b, size_t at) {
    EXPECT_EQ(f32_at(b, at + 0), 1.0f) << "p1";
    EXPECT_EQ(f32_at(b, at + 4), 3.0f) << "p3 comes second";
    EXPECT_EQ(f32_at(b, at + 8), 2.0f) << "p2";
    EXPECT_EQ(f32_at(b, at + 12), 4.0f);
    EXPECT_EQ(i32_at(b, at + 16), 4);
    EXPECT_EQ(i32_at(b, at + 20), 11);
    EXPECT_EQ(i32_at(b, at + 24), 21);
    EXPECT_EQ(i16_at(b, at + 28), 0xff);
    EXPECT_EQ(i32_at(b, at + 34), 22);
    EXPECT_EQ(f32_at(b, at + 38), 0.25f);
    EXPECT_EQ(i16_at(b, at + 44), 0xff) << "green of colour 2";
    EXPECT_EQ(i32_at(b, at + 48), 12);
}

// The header sizes add up from the blocks. Kind 1 has four floats in front, 16 + 52 + 64 = 132;
// kind 6 has two floats and an int, 12 + 52 + 64 = 128; kinds 12 and 13 have nothing in front, 52
// + 64 = 116.
TEST_F(XsecEntities, EachLayoutKindPlacesItsBlocks) {
    struct {
        int kind;
        size_t header;
        size_t common;
        size_t ent_header;
    } cases[] = {{1, 132, 16, 68}, {6, 128, 12, 64}, {12, 116, 0, 52}, {13, 116, 0, 52}};
    for (const auto& c : cases) {
        entity in(c.kind);
        ASSERT_EQ(xsec_putentity(handle, &in.e), 1) << c.kind;
        stored s = raw_record(handle, REC_XSEC_LAYOUT_ENT, 1, c.kind);
        ASSERT_EQ(s.header.size(), c.header) << c.kind;
        EXPECT_TRUE(s.data.empty());
        expect_common_at(s.header, c.common);
        EXPECT_EQ(text_at(s.header, c.ent_header + 28, 32), "Legend") << c.kind;
        EXPECT_EQ(i32_at(s.header, c.ent_header + 60), 99) << c.kind;

        entity back(0);
        // Wiping the constructor's values makes sure that the fields compared below come from the
        // record. Nothing leaks, as an entity built without lines owns no memory yet.
        back.e = xsec_entity{};
        back.e.kind = c.kind;
        ASSERT_EQ(xsec_getentity(handle, &back.e), 1) << c.kind;
        EXPECT_EQ(back.e.p3, 3.0f);
        EXPECT_EQ(back.e.colour2, 0x00ff00);
        EXPECT_EQ(back.e.header_value, 99);
        EXPECT_STREQ(back.e.header.name, "Legend");
    }
    stored k1 = raw_record(handle, REC_XSEC_LAYOUT_ENT, 1, 1);
    EXPECT_EQ(f32_at(k1.header, 4), 0.3f) << "kind 1 stores q1, q3, q2, q4";
    stored k6 = raw_record(handle, REC_XSEC_LAYOUT_ENT, 1, 6);
    EXPECT_EQ(f32_at(k6.header, 4), 7.5f);
    EXPECT_EQ(i32_at(k6.header, 8), 8);
}

// The put changes the caller's structure, not just the record: the ints of kind 1 go from 3 to 0,
// while those of kind 12 keep their 3.
TEST_F(XsecEntities, WritingKindsOneAndSixClearsTheirTwoInts) {
    entity in(1);
    xsec_putentity(handle, &in.e);
    EXPECT_EQ(in.e.ints[0], 0);
    EXPECT_EQ(in.e.ints[1], 0);
    entity other(12);
    xsec_putentity(handle, &other.e);
    EXPECT_EQ(other.e.ints[0], 3);
}

// Three lines take 3 * 128 = 384 bytes of data. The second slot covers bytes 128 to 255, so the
// 200-character line keeps 127 characters and byte 255 is its NUL. longest_line is then the cut
// length, 127, not 200.
TEST_F(XsecEntities, TextLinesTakeSlotsOfOneHundredTwentyEightBytes) {
    entity in(2, {"Lithology legend", std::string(200, 'w'), "end"});
    ASSERT_EQ(xsec_putentity(handle, &in.e), 1);
    stored s = raw_record(handle, REC_XSEC_LAYOUT_ENT, 1, 2);
    EXPECT_EQ(s.header.size(), 116u);
    ASSERT_EQ(s.data.size(), 384u);
    EXPECT_EQ(text_at(s.data, 128, 128), std::string(127, 'w')) << "a long line is cut to 127 characters";
    EXPECT_EQ(s.data[255], 0);

    xsec_entity back{};
    back.kind = 2;
    ASSERT_EQ(xsec_getentity(handle, &back), 1);
    ASSERT_EQ(back.line_count, 3);
    EXPECT_EQ(back.longest_line, 127);
    EXPECT_STREQ(back.lines[2], "end");

    // Written again without lines: the old lines do not come back.
    entity none(2);
    ASSERT_EQ(xsec_putentity(handle, &none.e), 1);
    // back still holds the three lines of the first read here, so a count of 0 and a null pointer
    // show that the read replaces them.
    ASSERT_EQ(xsec_getentity(handle, &back), 1);
    EXPECT_EQ(back.line_count, 0);
    EXPECT_EQ(back.lines, nullptr);
    xsec_free_entity(&back);
}

TEST_F(XsecEntities, KindsStoredElsewhereOrNotAtAll) {
    for (int kind : {ENT_PLOT_ANNOT, ENT_BITMAP}) {
        entity e(kind);
        EXPECT_EQ(xsec_putentity(handle, &e.e), 0) << kind;
        EXPECT_EQ(xsec_getentity(handle, &e.e), 0) << kind;
    }
    // Kind 7 is accepted with a 1 although no layout record is written for it. Reading it then
    // gives 0 without an error, since an absent record is not a fault.
    entity seven(7);
    EXPECT_EQ(xsec_putentity(handle, &seven.e), 1);
    EXPECT_EQ(R3FIND(handle, REC_XSEC_LAYOUT_ENT, -1, -1, nullptr), 0);
    EXPECT_EQ(xsec_getentity(handle, &seven.e), 0) << "no record";
    EXPECT_EQ(err_code(), 0);
}

// The 40 stored bytes are all zero, so a reader that decoded before checking the size would turn
// p3 from 3 into 0.
TEST_F(XsecEntities, ADamagedLayoutRecordIsReportedAndLeavesTheEntityAlone) {
    char short_header[40] = {};
    ASSERT_EQ(R3WRITE(handle, REC_XSEC_LAYOUT_ENT, 1, 3, short_header, 40, nullptr, 0), 0);
    entity e(3);
    EXPECT_EQ(xsec_getentity(handle, &e.e), 0);
    EXPECT_EQ(err_code(), ERR_CONTENT);
    EXPECT_EQ(e.e.p3, 3.0f);
}

// A bitmap record is the bare 52-byte common block, with the file name in a fixed 260-byte data
// part. The last argument of the put numbers the record, so several can stand side by side.
TEST_F(XsecEntities, BitmapsAreAppendedAfterTheEntitiesAlreadyHeld) {
    for (int n = 0; n < 3; ++n) {
        entity b(ENT_BITMAP);
        b.e.number = n;
        b.e.bitmap_file = strdup(("logos/logo" + std::to_string(n) + ".bmp").c_str());
        ASSERT_EQ(xsec_put_bitmap_ent(handle, &b.e, n), 1);
    }
    stored s = raw_record(handle, REC_XSEC_BITMAP_ENT, 1, 1);
    EXPECT_EQ(s.header.size(), 52u);
    ASSERT_EQ(s.data.size(), 260u);
    EXPECT_EQ(text_at(s.data, 0, 260), "logos/logo1.bmp");

    int count = 2;
    // The array is on the heap and passed by address because the read enlarges it. It is zeroed so
    // that the two entries already held have null pointers when xsec_free_entities releases all
    // five.
    auto* array = static_cast<xsec_entity*>(std::calloc(2, sizeof(xsec_entity)));
    array[0].kind = 2;
    array[1].kind = 13;
    ASSERT_EQ(xsec_get_bitmap_ent(handle, &array, &count), 1);
    ASSERT_EQ(count, 5);
    EXPECT_EQ(array[1].kind, 13);
    for (int i = 2; i < 5; ++i) {
        EXPECT_EQ(array[i].kind, ENT_BITMAP);
        EXPECT_EQ(array[i].number, i - 2);
        EXPECT_EQ(std::string(array[i].bitmap_file), "logos/logo" + std::to_string(i - 2) + ".bmp");
    }
    xsec_free_entities(array, count);
}

// Two lines give 2 * 128 = 256 data bytes and an entity without lines gives none. longest_line is
// 16, the length of "Datum: sea level".
TEST_F(XsecEntities, PlotAnnotationsComeBackAsKindFiveAndGoWithIt) {
    entity a(ENT_PLOT_ANNOT, {"Datum: sea level", "Scale 1:5000"});
    entity b(ENT_PLOT_ANNOT);
    ASSERT_EQ(xsec_put_plotannot_ent(handle, &a.e, 0), 1);
    ASSERT_EQ(xsec_put_plotannot_ent(handle, &b.e, 1), 1);
    EXPECT_EQ(raw_record(handle, REC_XSEC_PLOTANNOT_ENT, 1, 0).data.size(), 256u);
    EXPECT_TRUE(raw_record(handle, REC_XSEC_PLOTANNOT_ENT, 1, 1).data.empty());

    xsec_entity* array = nullptr;
    int count = 0;
    ASSERT_EQ(xsec_get_plotannot_ent(handle, &array, &count), 1);
    ASSERT_EQ(count, 2);
    EXPECT_EQ(array[0].kind, ENT_PLOT_ANNOT);
    ASSERT_EQ(array[0].line_count, 2);
    EXPECT_STREQ(array[0].lines[1], "Scale 1:5000");
    EXPECT_EQ(array[0].longest_line, 16);
    EXPECT_STREQ(array[0].header.name, "Legend");
    EXPECT_EQ(array[1].line_count, 0);

    // The kind handed out by the read must be one that xsec_remove_ent accepts. Removal touches
    // the file only; the array in memory is still the caller's to free.
    xsec_remove_ent(handle, array[0].kind);
    EXPECT_EQ(R3FIND(handle, REC_XSEC_PLOTANNOT_ENT, -1, -1, nullptr), 0);
    xsec_free_entities(array, count);
}

// The blocks follow each other without padding: line attribute 0 to 10, f1 at 11, i1 at 15, i2 at
// 19, second line attribute at 23, f2 at 34, b1 at 38, i3 at 39, colour at 43, i4 at 49, then two
// 64-byte entity headers at 53 and 117, ending at 181.
TEST(XsecEntityStyle, StyleBlockIsOneHundredEightyOneBytes) {
    ent_style in{};
    in.line1_colour = 0x010203;
    in.line1_width = 2;
    in.line1_style = 'a';
    in.f1 = 1.5f;
    in.i1 = 7;
    in.i2 = 8;
    in.line2_colour = 0x0a0b0c;
    in.line2_width = 3;
    in.line2_style = 'b';
    in.f2 = 2.5f;
    in.b1 = 'c';
    in.i3 = 9;
    in.colour = 0x112233;
    in.i4 = 10;
    std::strcpy(in.header1.name, "first");
    in.header1_value = 1;
    std::strcpy(in.header2.name, "second");
    in.header2_value = 2;
    // The buffer is exactly as long as the block, and its filler is not zero, so a byte the writer
    // skips does not pass for a stored 0.
    bytes b(181, 0xee);
    EXPECT_EQ(ent_put_style(b.data(), &in), 181);
    EXPECT_EQ(i32_at(b, 15), 7);
    EXPECT_EQ(i32_at(b, 29), 3) << "second line attribute's width";
    EXPECT_EQ(b[38], 'c');
    EXPECT_EQ(i16_at(b, 43), 0x33);
    EXPECT_EQ(i32_at(b, 49), 10);
    EXPECT_EQ(text_at(b, 117 + 28, 32), "second");
    EXPECT_EQ(i32_at(b, 177), 2);
    ent_style back{};
    ent_get_style(b.data(), &back);
    EXPECT_EQ(back.line2_colour, 0x0a0b0c);
    EXPECT_EQ(back.colour, 0x112233);
    EXPECT_EQ(back.header1_value, 1);
    EXPECT_STREQ(back.header2.name, "second");
}

} // namespace
