// Alignment, layout, SEG-Y reference, annotation, lithology model, audit,
// record 93, interpreter code and curve fill records: stored bytes, the
// rules of their readers and writers, and damaged records.
#include "store/well/well_align_record.h"
#include "store/well/well_audit_records.h"
#include "store/well/well_display_records.h"
#include "store/well/well_lith_models.h"
#include "store/well/well_segy_refs.h"

#include "store/well/curve_records.h"
#include "tests/store/well/well_test_support.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

using namespace welltest;

// Small record types are each written from a sample, checked byte by byte, read back, and then
// tried with empty, null or damaged input. This helper stores contents that the writers would not
// produce, passing an empty part as a null pointer with length 0. Its ASSERT returns only from the
// helper, so the calling test carries on after a failed write. The tests share the fixture's open
// file and often reuse one record, which makes leftovers of an earlier write visible. Expected
// errors are cleared before the next step.
void write_raw(r3_handle h, int kind, int key, int subkey, const bytes& header, const bytes& data) {
    ASSERT_EQ(R3WRITE(h, kind, key, subkey, header.empty() ? nullptr : header.data(),
                      static_cast<int>(header.size()), data.empty() ? nullptr : data.data(),
                      static_cast<int>(data.size())),
              0);
}

class OtherRecords : public well_fixture {};

// ---- alignment ---------------------------------------------------------------------

align_data sample_align(int rows) {
    align_data t;
    t.units = 1;
    t.value1 = 812.5f;
    t.value2 = -1.5f;
    t.value3 = 42.0f;
    std::strcpy(t.text, "tied to synthetic");
    // Depth and time both rise with the row, so row 2 is depth 1020 and time 1000, and swapped
    // rows would show.
    for (int i = 0; i < rows; ++i)
        t.rows.push_back({1000.0f + 10.0f * static_cast<float>(i), 500 * i});
    return t;
}

TEST_F(OtherRecords, AlignmentStoresItsFieldsAndReadsBack) {
    align_data in = sample_align(3);
    well_putalign(handle, &in, 0);
    ASSERT_EQ(err_code(), 0);
    stored s = raw_record(handle, REC_ALIGN_OLD, 1, 0);
    ASSERT_EQ(s.header.size(), 224u);
    EXPECT_EQ(i32_at(s.header, 0), 1);
    // The row count is stored here, although the reader is expected to work from the data length,
    // as the row size test shows.
    EXPECT_EQ(i32_at(s.header, 4), 3);
    EXPECT_EQ(f32_at(s.header, 8), 812.5f);
    EXPECT_EQ(f32_at(s.header, 12), -1.5f);
    EXPECT_EQ(f32_at(s.header, 16), 42.0f);
    EXPECT_EQ(text_at(s.header, 20, 80), "tied to synthetic");
    EXPECT_TRUE(zero_from(s.header, 100, 224));
    // Three rows of 40 bytes. Only the first 8 bytes of a row carry values, which leaves 48 to 79
    // zero in the second row.
    ASSERT_EQ(s.data.size(), 120u);
    EXPECT_EQ(f32_at(s.data, 40), 1010.0f);
    EXPECT_EQ(i32_at(s.data, 44), 500);
    EXPECT_TRUE(zero_from(s.data, 48, 80));

    auto out = well_getalign(handle, 0);
    ASSERT_TRUE(out);
    EXPECT_EQ(out->value1, 812.5f);
    EXPECT_EQ(out->value2, -1.5f);
    EXPECT_EQ(out->value3, 42.0f);
    EXPECT_STREQ(out->text, "tied to synthetic");
    ASSERT_EQ(out->rows.size(), 3u);
    EXPECT_EQ(out->rows[2].time, 1000);
}

TEST_F(OtherRecords, AlignmentRowSizeFollowsTheDataLength) {
    struct {
        size_t length, rows, step;
    } cases[] = {{380, 10, 38}, {400, 10, 40}, {760, 19, 40}, {79, 1, 40}};
    for (const auto& c : cases) {
        bytes data(c.length, 0);
        // The numbers are placed at the expected step, so a reader using the other row size would
        // pick up zeros or shifted bytes. The header part is all zero, which leaves the data
        // length as the only source of the row count.
        for (size_t i = 0; i < c.rows; ++i)
            putf(data, i * c.step, static_cast<float>(i + 1));
        write_raw(handle, REC_ALIGN_OLD, 1, 0, bytes(224, 0), data);
        auto t = well_getalign(handle, 0);
        ASSERT_TRUE(t) << c.length;
        ASSERT_EQ(t->rows.size(), c.rows) << c.length;
        for (size_t i = 0; i < c.rows; ++i)
            EXPECT_EQ(t->rows[i].depth, static_cast<float>(i + 1)) << c.length;
    }
}

TEST_F(OtherRecords, AlignmentWithoutRowsOrWithAShortHeaderReadsAsNone) {
    // One byte below the shortest header part that is accepted. Data for one row is present, so
    // the header length alone decides.
    bytes short_header(29, 0);
    write_raw(handle, REC_ALIGN_OLD, 1, 0, short_header, bytes(40, 0));
    EXPECT_FALSE(well_getalign(handle, 0));
    bytes header(30, 0);
    // The text starts at 20, so a 30-byte header part holds only 10 of its 80 bytes. The reader
    // must stop there and still end the text.
    std::memcpy(header.data() + 20, "ab", 2);
    write_raw(handle, REC_ALIGN_OLD, 1, 0, header, bytes(40, 0));
    auto t = well_getalign(handle, 0);
    ASSERT_TRUE(t) << "30 bytes are enough";
    EXPECT_STREQ(t->text, "ab") << "the text as far as the header part holds it";

    align_data rows = sample_align(2), none = sample_align(0);
    well_putalign(handle, &rows, 0);
    // A set without rows is accepted by the writer, but reads back as no alignment at all, the
    // same result as for a header part that is too short.
    well_putalign(handle, &none, 0);
    EXPECT_EQ(err_code(), 0);
    EXPECT_FALSE(well_getalign(handle, 0)) << "no rows of the earlier write come back";
    well_putalign(handle, nullptr, 0);
    EXPECT_EQ(err_code(), ERR_ARGUMENT);
    err_clear();
}

// ---- layout --------------------------------------------------------------------------

TEST_F(OtherRecords, LayoutStoresItsCodeAsTwelveBytesAndItsRows) {
    well_layout in;
    std::strcpy(in.text1, "Track set");
    in.int1 = 3;
    in.floats1_3[2] = 2.5f;
    in.ints2_8[6] = 8;
    in.float4 = 4.0f;
    // Twelve characters fill the field without a NUL, so the code is compared by memory and must
    // not be handled as a C string.
    std::memcpy(in.code, "ABCDEFGHIJKL", 12);
    in.int9 = 9;
    in.int10 = 10;
    in.rows.resize(2);
    std::strcpy(in.rows[0].text, "GR");
    std::memset(in.rows[1].text, 'r', sizeof in.rows[1].text);
    ASSERT_EQ(well_putlayout(handle, &in, 0), 0);

    stored s = raw_record(handle, REC_LAYOUT, 1, 0);
    ASSERT_EQ(s.header.size(), 508u);
    EXPECT_EQ(i32_at(s.header, 384), 3);
    // The third float follows the integer at 384 and two floats: 388 + 2 x 4 = 396. The seven
    // integers then start at 400, which puts the last one at 424.
    EXPECT_EQ(f32_at(s.header, 396), 2.5f);
    EXPECT_EQ(i32_at(s.header, 424), 8);
    EXPECT_EQ(f32_at(s.header, 428), 4.0f);
    EXPECT_EQ(std::string(s.header.begin() + 432, s.header.begin() + 444), "ABCDEFGHIJKL");
    EXPECT_EQ(i32_at(s.header, 444), 9);
    EXPECT_EQ(i32_at(s.header, 448), 10);
    EXPECT_TRUE(zero_from(s.header, 452, 508));
    ASSERT_EQ(s.data.size(), 256u);
    // Rows are 128 bytes, so this is the last byte of the second row. Its text was filled
    // completely and has to lose one character to the NUL.
    EXPECT_EQ(s.data[128 + 127], 0) << "a row text keeps its NUL";

    auto out = well_getlayout(handle, 0);
    ASSERT_TRUE(out);
    EXPECT_EQ(std::memcmp(out->code, "ABCDEFGHIJKL", 12), 0);
    EXPECT_STREQ(out->rows[0].text, "GR");
    EXPECT_EQ(std::strlen(out->rows[1].text), 127u);

    well_layout empty;
    ASSERT_EQ(well_putlayout(handle, &empty, 0), 0);
    EXPECT_TRUE(well_getlayout(handle, 0)->rows.empty())
        << "no rows of the earlier write come back";
    // A null layout returns -1 and leaves the reason in the error code, unlike the header writer,
    // which returns the code itself.
    EXPECT_EQ(well_putlayout(handle, nullptr, 0), -1);
    EXPECT_EQ(err_code(), ERR_ARGUMENT);
    err_clear();
    write_raw(handle, REC_LAYOUT, 1, 0, bytes(300, 0), {});
    EXPECT_FALSE(well_getlayout(handle, 0));
    EXPECT_EQ(err_code(), ERR_CONTENT) << "short header part";
    err_clear();
}

// ---- SEG-Y references ------------------------------------------------------------------

segy_ref sample_segy(int key) {
    // The key goes into the path as well as the key field, so references that are mixed up can be
    // told apart.
    segy_ref r{};
    std::snprintf(r.path, sizeof r.path, "/data/seismic/line%d.sgy", key);
    std::strcpy(r.curve_name, "SEIS");
    std::strcpy(r.text2, "migrated");
    r.key = key;
    r.first_trace = 1;
    r.last_trace = 240;
    r.start_time = 0.5f;
    r.amplitude = 2.0f;
    r.sample_type = -1;
    r.depth_flag = 1;
    r.depth_unit = 1;
    r.int11 = 11;
    r.float6 = 6.0f;
    r.colour = 0x123456;
    r.int14 = 14;
    r.datum_elevation = 750.0f;
    r.start_depth = 20.0f;
    r.own_step = 1;
    r.step = 4000.0f;
    r.time_flag_word = 17;
    r.int18 = 18;
    r.flag = 7;
    return r;
}

TEST_F(OtherRecords, SegyReferenceFieldsLieAtTheirOffsets) {
    segy_ref in = sample_segy(4);
    ASSERT_EQ(well_putsegy(handle, &in, WELL_SEGY_SET), 0);
    stored s = raw_record(handle, SEGY_REF_KIND, 4, WELL_SEGY_SET);
    ASSERT_EQ(s.header.size(), 1496u);
    EXPECT_TRUE(s.data.empty());
    const bytes& h = s.header;
    EXPECT_EQ(text_at(h, 0, 1024), "/data/seismic/line4.sgy");
    EXPECT_EQ(text_at(h, 1024, 128), "SEIS");
    EXPECT_EQ(text_at(h, 1232, 80), "migrated");
    // The key is stored inside the record too, besides being the key the record is filed under.
    EXPECT_EQ(i32_at(h, 1312), 4);
    EXPECT_EQ(i32_at(h, 1320), 240);
    EXPECT_EQ(f32_at(h, 1336), 2.0f);
    EXPECT_EQ(i32_at(h, 1348), -1);
    EXPECT_EQ(i32_at(h, 1368), 1) << "depth flag";
    EXPECT_EQ(i32_at(h, 1376), 11);
    EXPECT_EQ(f32_at(h, 1380), 6.0f);
    // The colour is split into bytes, lowest first, each in a 16-bit field of its own: 0x123456
    // gives 0x56, 0x34 and 0x12. The reader joins them again to the same number.
    EXPECT_EQ(i16_at(h, 1384), 0x56);
    EXPECT_EQ(i16_at(h, 1386), 0x34);
    EXPECT_EQ(i16_at(h, 1388), 0x12);
    // From here the fields are not aligned to four bytes: 1398 leaves a remainder of 2. They have
    // to be copied out and not read through a typed pointer.
    EXPECT_EQ(i32_at(h, 1398), 14);
    EXPECT_EQ(f32_at(h, 1414), 750.0f);
    EXPECT_EQ(i32_at(h, 1422), 1);
    EXPECT_EQ(f32_at(h, 1426), 4000.0f);
    EXPECT_EQ(i32_at(h, 1438), 18);
    EXPECT_EQ(i32_at(h, 1442), 7);
    EXPECT_TRUE(zero_from(h, 1446, 1496));

    auto out = well_getsegy(handle, 4, WELL_SEGY_SET);
    ASSERT_TRUE(out);
    EXPECT_EQ(out->colour, 0x123456);
    EXPECT_STREQ(out->path, in.path);
    EXPECT_EQ(out->step, 4000.0f);
    EXPECT_EQ(out->time_flag_word, 17);
}

TEST_F(OtherRecords, SegyFlagKeepsOnlyItsLowByte) {
    struct {
        int32_t flag, stored, read;
    } cases[] = {{7, 7, 7}, {300, 44, 44}, {255, -1, -1}, {-2, -2, -2}};
    for (const auto& c : cases) {
        segy_ref in = sample_segy(1);
        in.flag = c.flag;
        ASSERT_EQ(well_putsegy(handle, &in, WELL_SEGY_SET), 0);
        EXPECT_EQ(i32_at(raw_record(handle, SEGY_REF_KIND, 1, WELL_SEGY_SET).header, 1442),
                  c.stored)
            << c.flag;
        EXPECT_EQ(well_getsegy(handle, 1, WELL_SEGY_SET)->flag, c.read) << c.flag;
    }
}

TEST_F(OtherRecords, AllSegyReferencesOfADataSetInKeyOrder) {
    // Written out of order, so the ascending result cannot come from the order of the writes.
    for (int key : {7, 2, 5}) {
        segy_ref r = sample_segy(key);
        ASSERT_EQ(well_putsegy(handle, &r, WELL_SEGY_SET), 0);
    }
    segy_ref other = sample_segy(3);
    // A reference under another subkey, which must not be counted in the list below.
    ASSERT_EQ(well_putsegy(handle, &other, 100 + WELL_SEGY_SET), 0);
    // Starts with nine entries to show that the call replaces the vector's contents and does not
    // append to them.
    std::vector<segy_ref> refs(9);
    ASSERT_EQ(well_getallsegy(handle, &refs, WELL_SEGY_SET), 3);
    ASSERT_EQ(refs.size(), 3u);
    EXPECT_EQ(refs[0].key, 2);
    EXPECT_EQ(refs[2].key, 7);

    // Key 6 falls between the stored keys and its header part is shorter than 1496 bytes. Keys 2
    // and 5 are read, 6 fails, and 7 is not reached. The caller gets 2 and can see that the list
    // is incomplete only from the error code.
    write_raw(handle, SEGY_REF_KIND, 6, WELL_SEGY_SET, bytes(1400, 0), {});
    EXPECT_EQ(well_getallsegy(handle, &refs, WELL_SEGY_SET), 2)
        << "a damaged reference ends the list";
    EXPECT_EQ(err_code(), ERR_CONTENT);
    EXPECT_TRUE(stack_names("well_getallsegy"));
    err_clear();
    EXPECT_EQ(well_putsegy(handle, nullptr, 0), -1);
    err_clear();
}

// ---- annotations ---------------------------------------------------------------------

TEST_F(OtherRecords, AnnotationTextsWithTheirNul) {
    well_put_ann_header(handle, "ABC", 0);
    well_put_ann_footer(handle, nullptr, 0);
    ASSERT_EQ(err_code(), 0);
    stored h = raw_record(handle, REC_ANN_HEADER, 1, 0);
    // The stored length counts the NUL, so three letters give 4. A null text is stored with length
    // 0 and reads back as no value.
    EXPECT_EQ(i32_at(h.header, 0), 4);
    EXPECT_EQ(h.data, (bytes{'A', 'B', 'C', 0}));
    EXPECT_EQ(well_get_ann_header(handle, 0), std::optional<std::string>("ABC"));
    EXPECT_EQ(i32_at(raw_record(handle, REC_ANN_FOOTER, 1, 0).header, 0), 0);
    EXPECT_EQ(well_get_ann_footer(handle, 0), std::nullopt);

    well_put_ann_header(handle, nullptr, 0);
    EXPECT_EQ(well_get_ann_header(handle, 0), std::nullopt) << "no text after a write without one";
    bytes header;
    // The header claims 100 bytes but only two are stored. The reader takes what is there and does
    // not report this as a fault, unlike the count checks of the code and fill records.
    put32(header, 0, 100);
    write_raw(handle, REC_ANN_FOOTER, 1, 0, header, bytes{'x', 'y'});
    EXPECT_EQ(well_get_ann_footer(handle, 0), std::optional<std::string>("xy")) << "no NUL stored";
    EXPECT_EQ(err_code(), 0);
}

// ---- lithology models ------------------------------------------------------------------

template <class M> M sample_model(const char* name) {
    // One template serves both model types because they share these member names. Starting from
    // zero keeps the bytes that are not set here the same in each sample.
    M m{};
    std::snprintf(m.name, sizeof m.name, "%s", name);
    m.a = 1.5f;
    m.b = 2.5f;
    for (auto& n : m.names)
        std::strcpy(n, "mineral");
    // Values follow from the index, so an offset can be checked by arithmetic: `ints[25]` is 26
    // and `doubles[59]` is 59.5.
    for (size_t i = 0; i < std::size(m.ints); ++i)
        m.ints[i] = static_cast<int32_t>(i + 1);
    for (size_t i = 0; i < std::size(m.doubles); ++i)
        m.doubles[i] = 0.5 + static_cast<double>(i);
    // Only the fifth row of the block is filled, which is enough to test the row size as well as
    // the start of the block.
    std::strcpy(m.block_b.names[4], "fluid");
    m.block_b.ints[4] = 44;
    m.block_b.first[4] = 4.25;
    m.block_b.second[4] = 4.75;
    m.int_a = -1;
    m.int_b = -2;
    return m;
}

TEST_F(OtherRecords, ModelRunsLieAtTheirOffsets) {
    struct run_check {
        size_t offset;
        bool is_int;
        // Holds integers as well, since a double represents these small numbers exactly. `is_int`
        // decides how the stored bytes are read.
        double value;
    };
    // Mixed lithology: first int, first double, second int run, pair 2, last double.
    mixlith_model mix = sample_model<mixlith_model>("a mixed lithology model name");
    bytes mb(1720, 0);
    // The name given here has 28 characters, one more than the packed field can hold beside its
    // NUL. Packing changes the model passed in.
    mixlith_pack(&mix, mb);
    EXPECT_EQ(std::strlen(mix.name), 27u) << "the name is cut in the caller's model";
    // The runs of integers and doubles alternate, so the offsets cannot be computed from one array
    // start. For example, 1248 holds the last integer and the double at 1252 follows directly, not
    // aligned to eight bytes.
    run_check mix_checks[] = {{676, true, 1},        {680, false, 0.5},        {736, true, 2},
                              {1168 + 36, true, 23}, {1172 + 36, false, 55.5}, {1252, false, 59.5},
                              {1248, true, 26}};
    for (const auto& c : mix_checks)
        if (c.is_int)
            EXPECT_EQ(i32_at(mb, c.offset), static_cast<int32_t>(c.value)) << c.offset;
        else
            EXPECT_EQ(f64_at(mb, c.offset), c.value) << c.offset;
    // Names are 40 bytes each from offset 36. The sixteenth starts at 636 and ends at 676, where
    // the first integer lies.
    EXPECT_EQ(text_at(mb, 36 + 15 * 40, 40), "mineral");
    EXPECT_EQ(text_at(mb, 1388 + 240, 40), "fluid");
    EXPECT_EQ(i32_at(mb, 1388 + 240 + 40), 44);
    // A row of this block is a 40-byte name, a 4-byte integer and two doubles, 60 bytes in all.
    // Row 4 starts at 4 x 60 = 240, with its second double at 40 + 4 + 8 = 52. Five rows end at
    // 1388 + 300 = 1688, the next field.
    EXPECT_EQ(f64_at(mb, 1388 + 240 + 52), 4.75);
    EXPECT_EQ(i32_at(mb, 1688), -1);
    EXPECT_EQ(i32_at(mb, 1692), -2);
    EXPECT_TRUE(zero_from(mb, 1696, 1720));
    mixlith_model back{};
    mixlith_unpack(mb, &back);
    bytes again(1720, 0);
    // Packing the unpacked model and comparing bytes covers every stored field without depending
    // on padding in the structures.
    mixlith_pack(&back, again);
    EXPECT_EQ(again, mb) << "unpack and pack again";

    shsand_model sh = sample_model<shsand_model>("shaly");
    bytes sb(1672, 0);
    shsand_pack(&sh, sb);
    run_check sh_checks[] = {{556, true, 1},
                             {576, false, 0.5},
                             {1000, true, 20},
                             {1004, false, 46.5},
                             {1204, false, 71.5}};
    for (const auto& c : sh_checks)
        if (c.is_int)
            EXPECT_EQ(i32_at(sb, c.offset), static_cast<int32_t>(c.value)) << c.offset;
        else
            EXPECT_EQ(f64_at(sb, c.offset), c.value) << c.offset;
    EXPECT_EQ(text_at(sb, 1340 + 240, 40), "fluid");
    EXPECT_EQ(i32_at(sb, 1640), -1);
    EXPECT_TRUE(zero_from(sb, 1648, 1672));
    shsand_model sback{};
    shsand_unpack(sb, &sback);
    bytes sagain(1672, 0);
    shsand_pack(&sback, sagain);
    EXPECT_EQ(sagain, sb) << "unpack and pack again";
}

TEST_F(OtherRecords, ModelSetsRoundTripAndAnEmptySetDeletesTheRecord) {
    mixlith_set in;
    in.value = 5;
    std::strcpy(in.text, "mixed");
    in.models = {sample_model<mixlith_model>("one"), sample_model<mixlith_model>("two")};
    well_putmixlith(handle, &in, 0);
    ASSERT_EQ(err_code(), 0);
    stored s = raw_record(handle, REC_MIXLITH, 1, 0);
    EXPECT_EQ(s.header.size(), 84u);
    EXPECT_EQ(text_at(s.header, 4, 80), "mixed");
    EXPECT_EQ(s.data.size(), 2u * 1720);
    auto out = well_getmixlith(handle, 0);
    ASSERT_TRUE(out);
    ASSERT_EQ(out->models.size(), 2u);
    EXPECT_STREQ(out->models[1].name, "two");
    EXPECT_EQ(out->value, 5);

    shsand_set sh;
    sh.models = {sample_model<shsand_model>("sand")};
    well_putshsand(handle, &sh, 0);
    ASSERT_EQ(raw_record(handle, REC_SHSAND, 1, 0).data.size(), 1672u);
    EXPECT_EQ(well_getshsand(handle, 0)->models[0].doubles[71], 71.5);

    mixlith_set empty;
    // An empty set removes the record, not just its models. Doing so twice is accepted, so callers
    // need not check first whether a record exists. A null set is still an argument error.
    well_putmixlith(handle, &empty, 0);
    EXPECT_FALSE(raw_record(handle, REC_MIXLITH, 1, 0).found);
    well_putmixlith(handle, &empty, 0);
    EXPECT_EQ(err_code(), 0) << "emptying a set that is not there is no fault";
    well_putshsand(handle, nullptr, 0);
    EXPECT_EQ(err_code(), ERR_ARGUMENT);
    err_clear();
}

// ---- audit, record 93, interpreter codes ---------------------------------------------

TEST_F(OtherRecords, AuditEntriesRoundTrip) {
    audit_set in;
    in.value = 3;
    std::strcpy(in.text, "audit trail");
    in.entries.resize(2);
    std::strcpy(in.entries[0].text, "created");
    in.entries[1].ints[3] = 99;
    well_putaudit(handle, &in, 0);
    ASSERT_EQ(err_code(), 0);
    stored s = raw_record(handle, REC_AUDIT, 1, 0);
    ASSERT_EQ(s.header.size(), 216u);
    EXPECT_EQ(i32_at(s.header, 0), 3);
    ASSERT_EQ(s.data.size(), 2240u);
    EXPECT_EQ(text_at(s.data, 0, 1024), "created");
    // The second entry starts at 1120. Its integers follow the 1024-byte text, so the fourth is at
    // 1024 + 3 x 4 = 1036, and the rest of the entry is zero from 1040.
    EXPECT_EQ(i32_at(s.data, 1120 + 1036), 99);
    EXPECT_TRUE(zero_from(s.data, 1120 + 1040, 2240));
    auto out = well_getaudit(handle, 0);
    ASSERT_TRUE(out);
    EXPECT_STREQ(out->text, "audit trail");
    EXPECT_EQ(out->entries[1].ints[3], 99);

    audit_set empty;
    // As with the lithology sets, no entries means no record, and the second call finds nothing to
    // delete without reporting a fault.
    well_putaudit(handle, &empty, 0);
    EXPECT_FALSE(raw_record(handle, REC_AUDIT, 1, 0).found);
    well_putaudit(handle, &empty, 0);
    EXPECT_EQ(err_code(), 0);
}

TEST_F(OtherRecords, Record93) {
    // Nonzero starting values show that the reader sets all three outputs to zero even when there
    // is no record. It returns -1 then, but leaves the error code at 0.
    float a = 1, b = 1;
    int c = 1;
    EXPECT_EQ(well_get_rec93(handle, &a, &b, &c), -1);
    EXPECT_EQ(a, 0.0f);
    EXPECT_EQ(b, 0.0f);
    EXPECT_EQ(c, 0);
    EXPECT_EQ(err_code(), 0);
    ASSERT_EQ(well_put_rec93(handle, 1.25f, -2.5f, 9), 0);
    stored s = raw_record(handle, REC_93, 1, 0);
    ASSERT_EQ(s.header.size(), 52u);
    EXPECT_EQ(f32_at(s.header, 4), -2.5f);
    EXPECT_EQ(i32_at(s.header, 8), 9);
    EXPECT_TRUE(s.data.empty());
    EXPECT_EQ(well_get_rec93(handle, &a, &b, &c), 0);
    EXPECT_EQ(a, 1.25f);
    EXPECT_EQ(c, 9);
}

TEST_F(OtherRecords, InterpreterCodes) {
    kv_interpreter in;
    in.value = 12;
    in.codes.resize(2);
    std::strcpy(in.codes[0].code, "JRS");
    std::memset(in.codes[1].code, 'k', sizeof in.codes[1].code);
    for (int bad_mode : {2100, 2104}) {
        well_putKVInterpreter(handle, bad_mode, &in, 0);
        EXPECT_EQ(err_code(), ERR_ARGUMENT) << bad_mode;
        err_clear();
    }
    kv_interpreter none;
    // With this mode an empty code list is an error, while CRV_PUT_DESC with the same empty list
    // deletes the record further down. The mode decides which rule applies.
    well_putKVInterpreter(handle, CRV_PUT_DATA, &none, 0);
    EXPECT_EQ(err_code(), ERR_WELL_RECORD);
    EXPECT_EQ(name_at(0), "well_putKVInterpreter");
    err_clear();

    well_putKVInterpreter(handle, CRV_PUT_ALL, &in, 0);
    ASSERT_EQ(err_code(), 0);
    stored s = raw_record(handle, REC_KV_INTERP, 1, 0);
    EXPECT_EQ(i32_at(s.header, 0), 2);
    EXPECT_EQ(i32_at(s.header, 4), 12);
    ASSERT_EQ(s.data.size(), 16u);
    // A code has 8 bytes, so the second starts at 8 and its filled text is cut to seven characters
    // and a NUL.
    EXPECT_EQ(text_at(s.data, 8, 8), "kkkkkkk");
    auto out = well_getKVInterpreter(handle, 0);
    ASSERT_TRUE(out);
    ASSERT_EQ(out->codes.size(), 2u);
    EXPECT_STREQ(out->codes[0].code, "JRS");

    well_putKVInterpreter(handle, CRV_PUT_DESC, &none, 0);
    EXPECT_FALSE(raw_record(handle, REC_KV_INTERP, 1, 0).found) << "no codes deletes the record";
    bytes header;
    // Three codes would need 24 bytes but 16 are stored. The reader rejects the whole record and
    // does not return the two codes that fit.
    put32(header, 0, 3);
    write_raw(handle, REC_KV_INTERP, 1, 0, header, bytes(16, 'c'));
    EXPECT_FALSE(well_getKVInterpreter(handle, 0));
    EXPECT_EQ(err_code(), ERR_CONTENT);
    EXPECT_EQ(name_at(0), "well_gettops") << "the name its readers have always used";
    err_clear();
}

// ---- curve fills ---------------------------------------------------------------------

crv_fill fill(int32_t first, int32_t deleted) {
    crv_fill f{};
    f.ints1_2[0] = first;
    f.ints1_2[1] = 2;
    // Filled with a visible letter, so the test can tell that this member is dropped on writing:
    // it must come back as zero.
    std::memset(f.unstored_a, 'u', sizeof f.unstored_a);
    f.ints3_4[1] = 4;
    f.float1 = 1.5f;
    f.ints5_6[0] = 5;
    f.int7 = 7;
    f.floats2_3[1] = 3.5f;
    f.int8 = 8;
    f.deleted = deleted;
    f.int9 = 9;
    return f;
}

TEST_F(OtherRecords, CurveFillsKeepOnlyLiveEntries) {
    // The deleted entry is in the middle, so the writer has to close the gap: entry 30 moves from
    // index 2 to stored row 1, at offset 64.
    crv_fill in[] = {fill(10, 0), fill(20, 1), fill(30, 0)};
    well_putcrvfill(handle, 3, in, 0);
    ASSERT_EQ(err_code(), 0);
    stored s = raw_record(handle, REC_CRVFILL, 1, 0);
    ASSERT_EQ(s.header.size(), 8u);
    EXPECT_EQ(i32_at(s.header, 0), 2);
    ASSERT_EQ(s.data.size(), 128u);
    EXPECT_EQ(i32_at(s.data, 64), 30);
    EXPECT_EQ(i32_at(s.data, 64 + 12), 4);
    EXPECT_EQ(f32_at(s.data, 64 + 16), 1.5f);
    EXPECT_EQ(i32_at(s.data, 64 + 28), 7);
    EXPECT_EQ(f32_at(s.data, 64 + 36), 3.5f);
    EXPECT_EQ(i32_at(s.data, 64 + 40), 8);
    // The deleted mark has its own place in the row even though the writer stores only live rows,
    // which is why the reader has to check it too.
    EXPECT_EQ(i32_at(s.data, 64 + 44), 0);
    EXPECT_EQ(i32_at(s.data, 64 + 48), 9);
    EXPECT_TRUE(zero_from(s.data, 64 + 52, 128));

    // Set to -1 so that a count the reader failed to write would be noticed.
    int count = -1;
    std::vector<crv_fill> out = well_getcrvfill(handle, &count, 0);
    ASSERT_EQ(count, 2);
    EXPECT_EQ(out[1].ints1_2[0], 30);
    EXPECT_EQ(out[1].unstored_a[0], 0) << "what is not stored does not come back";

    bytes header, data(3 * 64, 0);
    put32(header, 0, 3);
    // Marks the second of three stored rows as deleted. The header count stays 3, because it
    // counts stored rows and not those returned.
    put32(data, 64 + 44, 1);
    write_raw(handle, REC_CRVFILL, 1, 0, header, data);
    EXPECT_EQ(well_getcrvfill(handle, &count, 0).size(), 2u)
        << "a stored row marked deleted is dropped";

    crv_fill gone[] = {fill(1, 1)};
    well_putcrvfill(handle, 1, gone, 0);
    // When every entry is deleted the result is an empty vector and a count of 0, not an error.
    EXPECT_TRUE(well_getcrvfill(handle, &count, 0).empty());
    EXPECT_EQ(count, 0);
    well_putcrvfill(handle, 1, nullptr, 0);
    EXPECT_EQ(err_code(), ERR_ARGUMENT);
    err_clear();

    // Four rows would need 4 x 64 = 256 bytes and the data part has 192. The vector is empty here
    // as well, so only the error code separates this from a list without live fills.
    put32(header, 0, 4);
    write_raw(handle, REC_CRVFILL, 1, 0, header, data);
    EXPECT_TRUE(well_getcrvfill(handle, &count, 0).empty());
    EXPECT_EQ(err_code(), ERR_CONTENT) << "a count beyond the data part";
    err_clear();
}

} // namespace
