// Attribute entries (record 73) and the data dictionary record (74 and 105):
// stored bytes, round trips, the older versions, damaged records and faults.
#include "store/well/well_dd_records.h"

#include "tests/store/well/well_fault_layer.h"
#include "tests/store/well/well_test_support.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>

namespace {

using namespace welltest;

// A null string stays null, which is how a choice without a second text is told from one with an
// empty text.
char* dup(const char* s) {
    return s ? strdup(s) : nullptr;
}

// A dictionary the test owns and releases.
struct dict_owner {
    // Zeroed from the start, so dd_free in the destructor finds null pointers if the test never
    // fills it. Copying is deleted because two owners would release the same arrays.
    data_dict d{};
    dict_owner() = default;
    dict_owner(const dict_owner&) = delete;
    ~dict_owner() { dd_free(&d); }
};

// Members not set here stay zero, so the field has no choices and no position until the caller
// adds them. Callers also overwrite the kind where they need a number field.
dd_field text_field(const char* code, int row, int column) {
    dd_field f{};
    std::snprintf(f.code, sizeof f.code, "%s", code);
    std::snprintf(f.label, sizeof f.label, "%s", "Well Name:");
    f.kind = DD_TEXT;
    f.entry_row = row;
    f.entry_column = column;
    f.width = 40;
    return f;
}

// Three fields: a text field with the choices (A, Alpha) and (B, none), an
// integer and a real; two boxes; position order 2, 0.
void fill_sample(data_dict* d) {
    d->header.rows = 12;
    d->header.columns = 80;
    d->header.field_count = 3;
    d->header.box_count = 2;
    d->header.spare_count = 4;
    // Distinct nonzero bytes, so that a round trip which drops or reorders the reserved bytes
    // shows up in expect_same.
    std::memcpy(d->header.reserved1, "\x01\x02\x03\x04", 4);
    std::snprintf(d->header.title, sizeof d->header.title, "%s", "CDN TOWNSHIP / RANGE");
    d->header.kind = DD_WELL;
    std::snprintf(d->header.filename_template, sizeof d->header.filename_template, "%s",
                  "<RM6K1:>.wel");
    std::snprintf(d->header.wellid_template, sizeof d->header.wellid_template, "%s", "<WELLNAME:>");
    // The arrays come from calloc and the strings from strdup, because the dictionary owns them
    // and dd_free releases them.
    d->fields = static_cast<dd_field*>(std::calloc(3, sizeof(dd_field)));
    d->fields[0] = text_field("WELLNAME:", 2, 5);
    d->fields[0].has_position = 1;
    d->fields[0].position = 2;
    d->fields[0].choice_count = 2;
    d->fields[0].choices = static_cast<dd_choice*>(std::calloc(2, sizeof(dd_choice)));
    d->fields[0].choices[0] = {dup("A"), dup("Alpha")};
    d->fields[0].choices[1] = {dup("B"), nullptr};
    d->fields[1] = text_field("KB:", 1, 40);
    d->fields[1].kind = DD_INTEGER;
    d->fields[1].int_max = 100;
    d->fields[1].int_min = -5;
    d->fields[2] = text_field("RM6K1:", 2, 1);
    d->fields[2].kind = DD_REAL;
    d->fields[2].real_max = 1e5;
    d->fields[2].real_min = -1e5;
    d->fields[2].decimals = 3;
    d->fields[2].has_position = 1;
    d->fields[2].position = 1;
    d->boxes = static_cast<dd_index_entry*>(std::calloc(2, sizeof(dd_index_entry)));
    // In memory a box is top, bottom, left, right. The record stores left, right, top, bottom, so
    // this box is written as 2, 70, 1, 3.
    d->boxes[0] = {1, 3, 2, 70};
    d->boxes[1] = {4, 6, 1, 79};
    // A linked list by field index: each element names the field shown after it, and -1 ends the
    // chain. The order follows the entry row, then the column.
    d->display_next = static_cast<int32_t*>(std::calloc(3, sizeof(int32_t)));
    d->display_next[1] = 2; // (1,40) -> (2,1) -> (2,5)
    d->display_next[2] = 0;
    d->display_next[0] = -1;
    // A plain list, unlike display_next: field 2 has position 1 and field 0 has position 2, giving
    // 2, 0 and the closing -1. Field 1 has no position and is left out.
    d->position_order = static_cast<int32_t*>(std::calloc(3, sizeof(int32_t)));
    d->position_order[0] = 2;
    d->position_order[1] = 0;
    d->position_order[2] = -1;
}

void expect_same(const data_dict& a, const data_dict& b) {
    EXPECT_EQ(a.header.rows, b.header.rows);
    EXPECT_EQ(a.header.columns, b.header.columns);
    // The counts are fatal checks because the loops below index both dictionaries by the counts of
    // the first.
    ASSERT_EQ(a.header.field_count, b.header.field_count);
    ASSERT_EQ(a.header.box_count, b.header.box_count);
    EXPECT_EQ(a.header.spare_count, b.header.spare_count);
    EXPECT_EQ(std::memcmp(a.header.reserved1, b.header.reserved1, 4), 0);
    EXPECT_STREQ(a.header.title, b.header.title);
    EXPECT_EQ(a.header.kind, b.header.kind);
    EXPECT_STREQ(a.header.filename_template, b.header.filename_template);
    EXPECT_STREQ(a.header.wellid_template, b.header.wellid_template);
    for (int i = 0; i < a.header.field_count; ++i) {
        const dd_field& x = a.fields[i];
        const dd_field& y = b.fields[i];
        EXPECT_STREQ(x.code, y.code) << i;
        EXPECT_STREQ(x.label, y.label) << i;
        EXPECT_EQ(x.kind, y.kind) << i;
        EXPECT_EQ(x.has_position, y.has_position) << i;
        EXPECT_EQ(x.position, y.position) << i;
        EXPECT_EQ(x.entry_row, y.entry_row) << i;
        EXPECT_EQ(x.entry_column, y.entry_column) << i;
        EXPECT_EQ(x.width, y.width) << i;
        EXPECT_EQ(x.int_max, y.int_max) << i;
        EXPECT_EQ(x.int_min, y.int_min) << i;
        EXPECT_EQ(x.real_max, y.real_max) << i;
        EXPECT_EQ(x.real_min, y.real_min) << i;
        EXPECT_EQ(x.decimals, y.decimals) << i;
        ASSERT_EQ(x.choice_count, y.choice_count) << i;
        for (int c = 0; c < x.choice_count; ++c) {
            EXPECT_STREQ(x.choices[c].first, y.choices[c].first);
            // EXPECT_STREQ takes two null pointers as equal but null and an empty string as
            // different, so a missing second text has to come back as missing.
            EXPECT_STREQ(x.choices[c].second, y.choices[c].second);
        }
    }
    for (int i = 0; i < a.header.box_count; ++i) {
        EXPECT_EQ(a.boxes[i].top_row, b.boxes[i].top_row);
        EXPECT_EQ(a.boxes[i].bottom_row, b.boxes[i].bottom_row);
        EXPECT_EQ(a.boxes[i].left_column, b.boxes[i].left_column);
        EXPECT_EQ(a.boxes[i].right_column, b.boxes[i].right_column);
    }
    for (int i = 0; i < a.header.field_count; ++i)
        EXPECT_EQ(a.display_next[i], b.display_next[i]) << i;
    // The loop compares the closing -1 as well and then stops. For 2, 0, -1 it runs for i = 0, 1
    // and 2 and ends at i = 3, where the element before is -1; the test for i == 0 avoids reading
    // index -1.
    for (int i = 0; i == 0 || a.position_order[i - 1] != -1; ++i)
        EXPECT_EQ(a.position_order[i], b.position_order[i]) << i;
}

// Stores bytes past the dictionary encoder, so tests can set down old versions and malformed
// records that DD_PUT_REC would not produce. An empty part is passed as a null pointer with length
// 0.
void write_raw(r3_handle h, int kind, const bytes& header, const bytes& data) {
    ASSERT_EQ(R3WRITE(h, kind, 1, 0, header.empty() ? nullptr : header.data(),
                      static_cast<int>(header.size()), data.empty() ? nullptr : data.data(),
                      static_cast<int>(data.size())),
              0);
}

// The version text sits in 15 bytes filled up with NULs, so it has to be shorter than 15
// characters to stay terminated.
bytes version_header(const char* text) {
    bytes h(15, 0);
    std::memcpy(h.data(), text, std::strlen(text));
    return h;
}

class DictRecord : public well_fixture {};

TEST_F(DictRecord, RoundTripsWithItsPiecesAtTheirOffsets) {
    dict_owner in;
    fill_sample(&in.d);
    ASSERT_EQ(DD_PUT_REC(handle, REC_WELL_DD, &in.d), 0);
    ASSERT_EQ(err_code(), 0);

    stored s = raw_record(handle, REC_WELL_DD, 1, 0);
    ASSERT_EQ(s.header, version_header("A2")) << "\"A2\" and 13 NULs";
    // "A" takes 2 bytes with its NUL, "Alpha" 6 and "B" 2, and the missing second text leaves a
    // single NUL, 11 in all. The whole record is then 1144 + 726 + 11 + 32 + 12 + 12 = 1937 bytes.
    const size_t choices = 2 + 6 + 2 + 1;
    ASSERT_EQ(s.data.size(), 1144 + 3 * 242 + choices + 16 * 2 + 3 * 4 + 4 * 3);
    const bytes& d = s.data;
    EXPECT_EQ(i32_at(d, 0), 12);
    EXPECT_EQ(i32_at(d, 8), 3);
    EXPECT_EQ(i32_at(d, 12), 2);
    EXPECT_EQ(text_at(d, 28, 26), "CDN TOWNSHIP / RANGE");
    EXPECT_EQ(i32_at(d, 54), DD_WELL);
    EXPECT_EQ(text_at(d, 58, 512), "<RM6K1:>.wel");
    EXPECT_EQ(text_at(d, 570, 512), "<WELLNAME:>");
    // The second template starts at 570 and fills 512 bytes, up to 1082. The rest of the 1144-byte
    // block has to be zero.
    EXPECT_TRUE(zero_from(d, 1082, 1144));
    size_t f0 = 1144;
    EXPECT_EQ(text_at(d, f0, 20), "WELLNAME:");
    // Offset 94 of a field depends on its kind: the choice count for text, the integer maximum for
    // an integer, and the first of two doubles for a real.
    EXPECT_EQ(i32_at(d, f0 + 94), 2) << "choice count of the text field";
    EXPECT_EQ(std::string(d.begin() + f0 + 242, d.begin() + f0 + 242 + choices),
              std::string("A\0Alpha\0B\0\0", choices));
    // Choices follow their own field directly, so later fields have no fixed offset. This one
    // starts at 1144 + 242 + 11 = 1397.
    size_t f1 = f0 + 242 + choices;
    EXPECT_EQ(i32_at(d, f1 + 20), DD_INTEGER);
    EXPECT_EQ(i32_at(d, f1 + 94), 100);
    EXPECT_EQ(i32_at(d, f1 + 98), -5);
    size_t f2 = f1 + 242;
    EXPECT_EQ(f64_at(d, f2 + 94), 1e5);
    EXPECT_EQ(f64_at(d, f2 + 102), -1e5);
    EXPECT_EQ(i32_at(d, f2 + 110), 3);
    size_t box = f2 + 242;
    EXPECT_EQ(i32_at(d, box), 2) << "left column first";
    EXPECT_EQ(i32_at(d, box + 4), 70);
    EXPECT_EQ(i32_at(d, box + 8), 1);
    EXPECT_EQ(i32_at(d, box + 12), 3);
    // Two boxes of 16 bytes come before the display order. Its three integers take 12 bytes, so
    // the position order begins at next + 12.
    size_t next = box + 32;
    EXPECT_EQ(i32_at(d, next), -1);
    EXPECT_EQ(i32_at(d, next + 4), 2);
    EXPECT_EQ(i32_at(d, next + 8), 0);
    EXPECT_EQ(i32_at(d, next + 12), 2);
    EXPECT_EQ(i32_at(d, next + 16), 0);
    EXPECT_EQ(i32_at(d, next + 20), -1);

    dict_owner out;
    ASSERT_EQ(DD_GET_REC(handle, REC_WELL_DD, &out.d), 0);
    ASSERT_EQ(err_code(), 0);
    expect_same(in.d, out.d);
    EXPECT_EQ(out.d.fields[0].choices[1].second, nullptr) << "no second string reads back as none";
}

TEST_F(DictRecord, CrossSectionKindUsesItsOwnRecordAndTexts) {
    dict_owner in;
    fill_sample(&in.d);
    in.d.header.kind = DD_XSEC;
    ASSERT_EQ(DD_PUT_REC(handle, REC_XSEC_DD, &in.d), 0);
    EXPECT_FALSE(raw_record(handle, REC_WELL_DD, 1, 0).found);
    dict_owner out;
    ASSERT_EQ(DD_GET_REC(handle, REC_XSEC_DD, &out.d), 0);
    // The header kind alone does not rename the first field; that is done for records of the older
    // versions.
    EXPECT_STREQ(out.d.fields[0].code, "WELLNAME:") << "current records keep the first code";

    for (auto [kind, text] :
         {std::pair{REC_WELL_DD, "Error writing well data base format info."},
          std::pair{REC_XSEC_DD, "Error writing cross section data base format info."}}) {
        fault_layer layer;
        layer.fail_writes_holding("CDN TOWNSHIP");
        plat::scoped_file_layer use(layer);
        // The header kind is DD_XSEC in both runs, so the message has to follow the record number
        // passed in. The layer fails on the title, which is part of the data in either record.
        EXPECT_NE(DD_PUT_REC(handle, kind, &in.d), 0);
        ASSERT_GT(err_depth(), 1);
        EXPECT_EQ(name_at(err_depth() - 1), "DD_PUT_REC");
        EXPECT_STREQ(err_entry_at(err_depth() - 1)->message, text);
        err_clear();
    }
}

TEST_F(DictRecord, NothingToWriteWritesNothing) {
    dict_owner empty;
    EXPECT_EQ(DD_PUT_REC(handle, REC_WELL_DD, nullptr), 0);
    // A zeroed dictionary has no fields, and writing it counts as success just like a null
    // pointer, with no record stored.
    EXPECT_EQ(DD_PUT_REC(handle, REC_WELL_DD, &empty.d), 0);
    EXPECT_EQ(err_code(), 0);
    EXPECT_FALSE(raw_record(handle, REC_WELL_DD, 1, 0).found);
}

TEST_F(DictRecord, AMissingRecordLeavesTheDictionaryAndReportsNothing) {
    dict_owner d;
    // The 99 is a marker: if the reader cleared or filled the dictionary before finding no record,
    // it would be gone.
    d.d.header.rows = 99;
    EXPECT_EQ(DD_GET_REC(handle, REC_WELL_DD, &d.d), 0);
    EXPECT_EQ(err_code(), 0);
    EXPECT_EQ(d.d.header.rows, 99);
    EXPECT_EQ(d.d.fields, nullptr);
}

TEST_F(DictRecord, AFailedReadIsReportedNotTakenForAMissingRecord) {
    dict_owner in;
    fill_sample(&in.d);
    ASSERT_EQ(DD_PUT_REC(handle, REC_WELL_DD, &in.d), 0);
    dict_owner out;
    {
        fault_layer layer;
        layer.fail_reads = true;
        plat::scoped_file_layer use(layer);
        // A missing record returns 0, so a failed read must return something else. Otherwise the
        // caller would take a dictionary it could not read for one that does not exist.
        EXPECT_NE(DD_GET_REC(handle, REC_WELL_DD, &out.d), 0);
    }
    EXPECT_NE(err_code(), 0);
    EXPECT_TRUE(stack_names("DD_GET_REC"));
    EXPECT_EQ(out.d.fields, nullptr);
    err_clear();
}

TEST_F(DictRecord, OrdersMissingFromTheDictionaryAreBuiltWhenWritten) {
    dict_owner in;
    fill_sample(&in.d);
    std::free(in.d.display_next);
    std::free(in.d.position_order);
    // The freed pointers are set to null both to ask the writer for new orders and to keep dd_free
    // from releasing them again.
    in.d.display_next = nullptr;
    in.d.position_order = nullptr;
    ASSERT_EQ(DD_PUT_REC(handle, REC_WELL_DD, &in.d), 0);
    dict_owner out;
    ASSERT_EQ(DD_GET_REC(handle, REC_WELL_DD, &out.d), 0);
    // Entry (row, column): field 0 (2,5), field 1 (1,40), field 2 (2,1).
    EXPECT_EQ(out.d.display_next[1], 2);
    EXPECT_EQ(out.d.display_next[2], 0);
    EXPECT_EQ(out.d.display_next[0], -1);
    // The position order is not rebuilt from the fields: fields 0 and 2 do carry positions, yet
    // the list holds nothing but its end mark.
    EXPECT_EQ(out.d.position_order[0], -1) << "an empty position order";
}

TEST_F(DictRecord, AnOrderNamingNoFieldIsRefusedByTheWriter) {
    // With three fields the valid indexes are 0 to 2, so 3 is the first one beyond. Each case
    // breaks one list and keeps the sample's own value in the other, which ties the refusal to the
    // list named in the text.
    struct {
        int32_t next0, position0;
        const char* what;
    } cases[] = {{-1, 3, "position order names field 3 of 3"},
                 {3, 2, "display next names field 3 of 3"},
                 {-2, 2, "display next below -1"}};
    for (const auto& c : cases) {
        dict_owner in;
        fill_sample(&in.d);
        in.d.display_next[0] = c.next0;
        in.d.position_order[0] = c.position0;
        EXPECT_EQ(DD_PUT_REC(handle, REC_WELL_DD, &in.d), ERR_ARGUMENT) << c.what;
        // The check has to come before the write, so a refused dictionary leaves no record behind.
        EXPECT_FALSE(raw_record(handle, REC_WELL_DD, 1, 0).found) << c.what;
        err_clear();
    }
}

// A record as older programs wrote it: the short header block, 186-byte
// fields without choices.
bytes old_record(int kind, int fields, int32_t field_kind) {
    bytes d(120, 0);
    put32(d, 0, 5);
    put32(d, 8, static_cast<uint32_t>(fields));
    put32(d, 54, static_cast<uint32_t>(kind));
    std::memcpy(d.data() + 28, "OLD TITLE", 9);
    // The long form keeps its file name template at this offset. The text put here must not turn
    // up as a template, which shows that the reader goes by the version.
    std::memcpy(d.data() + 58, "not a template", 14);
    for (int i = 0; i < fields; ++i) {
        bytes f(186, 0);
        std::snprintf(reinterpret_cast<char*>(f.data()), 20, "F%d:", i);
        put32(f, 20, static_cast<uint32_t>(field_kind));
        put32(f, 94, 7);   // a choice count the old forms never had
        put32(f, 110, 12); // decimals beyond 7
        d.insert(d.end(), f.begin(), f.end());
    }
    // Each put32 at d.size() appends four bytes. For two fields the display order becomes 1, -1,
    // and the line after the loop adds an empty position order.
    for (int i = 0; i < fields; ++i)
        put32(d, d.size(), static_cast<uint32_t>(i + 1 < fields ? i + 1 : -1));
    put32(d, d.size(), static_cast<uint32_t>(-1));
    return d;
}

TEST_F(DictRecord, OlderVersionsReadTheirShortFormsAndCrossSectionName) {
    // Version "1.0" reads a real field as text, while "A" keeps the stored kind. The first field
    // is renamed for DD_XSEC in both versions.
    struct {
        const char* version;
        int kind;
        int32_t field_kind;
        const char* first_code;
        int32_t kind_read;
    } cases[] = {
        {"A", DD_XSEC, DD_INTEGER, "XSEC-NAME:", DD_INTEGER},
        {"A", DD_WELL, DD_INTEGER, "F0:", DD_INTEGER},
        {"1.0", DD_WELL, DD_REAL, "F0:", DD_TEXT},
        {"1.0", DD_XSEC, DD_TEXT, "XSEC-NAME:", DD_TEXT},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.version) + " kind " + std::to_string(c.kind));
        // Both header kinds go into the cross section record, so the renaming is shown to depend
        // on the kind in the data and not on the record number.
        write_raw(handle, REC_XSEC_DD, version_header(c.version),
                  old_record(c.kind, 2, c.field_kind));
        dict_owner out;
        ASSERT_EQ(DD_GET_REC(handle, REC_XSEC_DD, &out.d), 0);
        ASSERT_EQ(out.d.header.field_count, 2);
        EXPECT_STREQ(out.d.header.title, "OLD TITLE");
        EXPECT_STREQ(out.d.header.filename_template, "") << "no templates in the short block";
        EXPECT_STREQ(out.d.fields[0].code, c.first_code);
        EXPECT_STREQ(out.d.fields[1].code, "F1:");
        EXPECT_EQ(out.d.fields[1].kind, c.kind_read);
        EXPECT_EQ(out.d.fields[1].choice_count, 0);
        // The stored 12 is cut to 7, and the choice count of 7 in the same field is ignored, as
        // these versions have no choices to read.
        EXPECT_EQ(out.d.fields[1].decimals, 7);
    }
}

TEST_F(DictRecord, VersionTextsMapToTheirVersions) {
    // Just three texts name an older version. Any other one here, "B" and the empty text included,
    // is read as the current form.
    struct {
        const char* text;
        dd_rec_version version;
    } cases[] = {{"1.0", dd_rec_version::v1}, {"A", dd_rec_version::v2}, {"A1", dd_rec_version::v3},
                 {"A2", dd_rec_version::v4},  {"B", dd_rec_version::v4}, {"", dd_rec_version::v4}};
    for (const auto& c : cases)
        EXPECT_EQ(dd_rec_version_of(version_header(c.text)), c.version) << c.text;
    // Fifteen characters without a NUL: the text has to be taken within the header's length, and
    // it must not match "A" by its first letter.
    bytes unterminated(15, 'A');
    EXPECT_EQ(dd_rec_version_of(unterminated), dd_rec_version::v4);
    EXPECT_EQ(dd_rec_version_of({}), dd_rec_version::v4);
}

TEST_F(DictRecord, VersionA1HasTheLongFormAndStillNamesTheCrossSectionField) {
    dict_owner in;
    fill_sample(&in.d);
    in.d.header.kind = DD_XSEC;
    record_bytes b;
    // The data comes from the current encoder and is stored under the older version text, since
    // both share the long form. The first code goes in as "WELLNAME:" and is replaced on reading.
    ASSERT_EQ(dd_rec_encode(&in.d, &b), 0);
    write_raw(handle, REC_XSEC_DD, version_header("A1"), b.data);
    dict_owner out;
    ASSERT_EQ(DD_GET_REC(handle, REC_XSEC_DD, &out.d), 0);
    EXPECT_STREQ(out.d.fields[0].code, "XSEC-NAME:");
    EXPECT_EQ(out.d.fields[0].choice_count, 2) << "choices are read from version A1 on";
    EXPECT_STREQ(out.d.header.wellid_template, "<WELLNAME:>");
}

// Returns the data part alone, so the callers supply the version header they want to test with.
bytes sample_record_data() {
    dict_owner in;
    fill_sample(&in.d);
    record_bytes b;
    EXPECT_EQ(dd_rec_encode(&in.d, &b), 0);
    return b.data;
}

TEST_F(DictRecord, DamagedRecordsAreRefusedAndLeaveAnEmptyDictionary) {
    const bytes good = sample_record_data();
    // The two orders end the record with three integers each. For 1937 bytes the display order
    // starts at 1913 and the position order at 1925.
    const size_t next_at = good.size() - 6 * 4, position_at = good.size() - 3 * 4;
    // The first case overwrites the closing -1, turning 2, 0, -1 into 2, 0, 1 with no end. The
    // counts of 0x7fffffff have to be checked against the record's length, because multiplied by
    // an element size they would overflow 32 bits.
    struct {
        std::function<void(bytes&)> damage;
        const char* what;
    } cases[] = {
        {[&](bytes& d) { put32(d, position_at + 8, 1); },
         "position order without -1 within field count + 1"},
        {[&](bytes& d) { put32(d, position_at, 3); }, "position order names the field count"},
        {[&](bytes& d) { put32(d, position_at, static_cast<uint32_t>(-7)); },
         "position order below -1"},
        {[&](bytes& d) { put32(d, next_at, 3); }, "display next names the field count"},
        {[&](bytes& d) { put32(d, 8, 0x7fffffff); }, "field count far beyond the record"},
        {[&](bytes& d) { put32(d, 12, 0x7fffffff); }, "box count far beyond the record"},
        {[&](bytes& d) { put32(d, 8, static_cast<uint32_t>(-1)); }, "negative field count"},
        {[&](bytes& d) { put32(d, 1144 + 94, 0x7fffffff); }, "choice count far beyond the record"},
    };
    for (const auto& c : cases) {
        bytes d = good;
        c.damage(d);
        write_raw(handle, REC_WELL_DD, version_header("A2"), d);
        dict_owner out;
        EXPECT_EQ(DD_GET_REC(handle, REC_WELL_DD, &out.d), ERR_CONTENT) << c.what;
        EXPECT_EQ(name_at(0), "DD_GET_REC") << c.what;
        // Nothing read before the fault may remain: the count is zero along with the pointers, so
        // a caller that loops over the fields does not touch arrays that are not there.
        EXPECT_EQ(out.d.header.field_count, 0) << c.what;
        EXPECT_EQ(out.d.fields, nullptr) << c.what;
        EXPECT_EQ(out.d.boxes, nullptr) << c.what;
        EXPECT_EQ(out.d.display_next, nullptr) << c.what;
        EXPECT_EQ(out.d.position_order, nullptr) << c.what;
        err_clear();
    }
}

TEST(DictRecordCodec, EveryCutOfARecordIsRefusedWithoutReadingPastIt) {
    const bytes good = sample_record_data();
    // Runs from an empty record to one that lacks its last byte. The full length is left out, as
    // that one decodes.
    for (size_t n = 0; n < good.size(); ++n) {
        // A copy of exactly n bytes, so a read past it shows under ASan.
        std::vector<uint8_t> cut(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(n));
        data_dict d{};
        // An all-zero header maps to the current version, so every cut is read in the long form
        // the data was encoded in.
        ASSERT_EQ(dd_rec_decode(bytes(15, 0), cut, &d), ERR_CONTENT) << n;
        EXPECT_EQ(d.fields, nullptr);
        // dd_free has to accept what a failed decode leaves behind, at whichever byte the decode
        // stopped.
        dd_free(&d);
    }
}

// ---- attribute entries ---------------------------------------------------------------

class DbRecord : public well_fixture {};

TEST_F(DbRecord, EntriesRoundTripInTheirSlots) {
    ddinfo_entry in[3] = {};
    std::strcpy(in[0].code, "WELLNAME:");
    std::strcpy(in[0].value, "Fenwold 1");
    std::strcpy(in[1].code, "KB:");
    std::strcpy(in[1].value, "812.50");
    std::strcpy(in[2].code, "RM6K1:");
    std::memset(in[2].value, 'v', sizeof in[2].value); // no NUL: stored cut to 79
    well_put_db(handle, in, 3);
    ASSERT_EQ(err_code(), 0);

    stored s = raw_record(handle, REC_WELL_DB, 1, 0);
    ASSERT_EQ(s.header.size(), 4u);
    // The header is just the count. Each entry takes a slot of 200 bytes: 20 for the code, 80 for
    // the value and 100 that stay zero, as bytes 300 to 399 show for the second one.
    EXPECT_EQ(i32_at(s.header, 0), 3);
    ASSERT_EQ(s.data.size(), 600u);
    EXPECT_EQ(text_at(s.data, 200, 20), "KB:");
    EXPECT_EQ(text_at(s.data, 220, 80), "812.50");
    EXPECT_TRUE(zero_from(s.data, 300, 400));
    // The third slot starts at 400 and its value at 420, so byte 499 is the last of the value. It
    // must be NUL although all 80 bytes in memory were filled.
    EXPECT_EQ(s.data[400 + 20 + 79], 0);

    ddinfo_entry* out = nullptr;
    ASSERT_EQ(well_get_db(handle, &out), 3);
    EXPECT_STREQ(out[0].code, "WELLNAME:");
    EXPECT_STREQ(out[1].value, "812.50");
    EXPECT_EQ(std::string(out[2].value), std::string(79, 'v'));
    // The reader allocates the array and the caller releases it with free.
    std::free(out);
}

TEST_F(DbRecord, ACountOfZeroLeavesTheRecordAsItWas) {
    ddinfo_entry one{};
    std::strcpy(one.code, "KB:");
    well_put_db(handle, &one, 1);
    // A count of 0 does not clear the stored entries; the record written just before still has its
    // count of 1.
    well_put_db(handle, nullptr, 0);
    EXPECT_EQ(err_code(), 0);
    EXPECT_EQ(i32_at(raw_record(handle, REC_WELL_DB, 1, 0).header, 0), 1);
}

TEST_F(DbRecord, AMissingRecordIsReportedUnderItsReader) {
    // The pointer starts out as a non-null value that is never followed, so finding it null proves
    // the reader resets it even when it fails.
    ddinfo_entry* out = reinterpret_cast<ddinfo_entry*>(this);
    EXPECT_EQ(well_get_db(handle, &out), 0);
    EXPECT_EQ(out, nullptr);
    // Unlike DD_GET_REC, which passes over a missing record in silence, this reader reports one as
    // an error.
    EXPECT_EQ(err_code(), R3_ERR_NO_RECORD);
    EXPECT_EQ(name_at(err_depth() - 1), "well_get_db");
    EXPECT_STREQ(err_entry_at(err_depth() - 1)->message, "Error reading well data base info.");
}

TEST_F(DbRecord, ACountBeyondTheDataIsRefused) {
    bytes header;
    put32(header, 0, 3);
    // Three entries need 600 bytes and the data has 599, so the check is tested one byte short of
    // the limit.
    write_raw(handle, REC_WELL_DB, header, bytes(2 * 200 + 199, 'x'));
    ddinfo_entry* out = nullptr;
    EXPECT_EQ(well_get_db(handle, &out), 0);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(err_code(), ERR_CONTENT);
    EXPECT_EQ(name_at(0), "well_get_db");
}

} // namespace
