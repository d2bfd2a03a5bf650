// Well header (record 89) and location description list (record 90): stored
// bytes, the 692-byte block step, the limits of 32 blocks and 16 fields, and
// damaged records.
#include "store/well/well_header_records.h"

#include "tests/store/well/well_test_support.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

namespace {

using namespace welltest;

// Headers and location lists are built in memory, stored by their writers, inspected as raw bytes
// and read back. Damaged or unwritable contents are stored with R3WRITE directly, so the readers'
// own checks are reached. The two deleters hand each object to the matching well function, which
// lets a test stop at a failed ASSERT without leaking it. Tests that expect an error clear it
// before going on, because the error stack is shared by the calls that follow.
struct header_free {
    void operator()(well_header* h) const { well_freeheader(h); }
};
using header_ptr = std::unique_ptr<well_header, header_free>;
struct list_free {
    void operator()(loc_list* l) const { well_free_loc_list(l); }
};
using list_ptr = std::unique_ptr<loc_list, list_free>;

// Zeroed memory gives the fields not named here a known value and ends every text. `run_count` and
// the block array must be set from the same number, since the writer relies on the count to walk
// the blocks.
header_ptr sample_header(int blocks) {
    header_ptr h(static_cast<well_header*>(std::calloc(1, sizeof(well_header))));
    std::strcpy(h->name, "Fenwold 7-14");
    std::strcpy(h->operator_name, "Holm Energy");
    std::strcpy(h->comments, "first line\r\nsecond line");
    std::strcpy(h->extra_text2, "carried");
    h->units = 1;
    h->kb = 812.5f;
    h->value_c = 3.25f;
    h->ground_elevation = 805.0f;
    h->td_drilled = well_null_value;
    h->symbol_id = 17;
    h->longitude = -114.0625;
    h->latitude = 51.03125;
    h->extra_flag3 = -2;
    h->run_count = blocks;
    h->loc_blocks = static_cast<well_loc_block*>(
        std::calloc(static_cast<size_t>(blocks), sizeof(well_loc_block)));
    for (int i = 0; i < blocks; ++i) {
        well_loc_block& b = h->loc_blocks[i];
        // Has to come before the assignments below, which it would otherwise wipe out.
        well_clear_block(&b);
        std::snprintf(b.text1, sizeof b.text1, "run %d", i + 1);
        std::snprintf(b.text6, sizeof b.text6, "six %d", i);
        b.flag = i;
        b.value5 = 5.5f + static_cast<float>(i);
        // Each value tells its block and index, so a misplaced one shows: block 1, value 6 is 106.
        for (int v = 0; v < 14; ++v)
            b.values[v] = static_cast<float>(100 * i + v);
    }
    return h;
}

class HeaderRecord : public well_fixture {};

TEST_F(HeaderRecord, FieldsAndBlocksLieAtTheirOffsets) {
    header_ptr in = sample_header(2);
    ASSERT_EQ(well_putheader(handle, in.get(), 3), 0);
    stored s = raw_record(handle, REC_HEADER, 1, 3);
    ASSERT_EQ(s.header.size(), 1828u);
    EXPECT_EQ(text_at(s.header, 0, 128), "Fenwold 7-14");
    EXPECT_EQ(text_at(s.header, 128, 128), "Holm Energy");
    EXPECT_EQ(i32_at(s.header, 1088), 1);
    EXPECT_EQ(f32_at(s.header, 1100), 812.5f);
    EXPECT_EQ(f32_at(s.header, 1104), 3.25f) << "value c where memory holds ground elevation";
    EXPECT_EQ(f32_at(s.header, 1108), well_null_value);
    EXPECT_EQ(i32_at(s.header, 1180), 17);
    EXPECT_EQ(f32_at(s.header, 1568), 805.0f) << "ground elevation where memory holds value c";
    EXPECT_EQ(f64_at(s.header, 1576), -114.0625);
    EXPECT_EQ(f64_at(s.header, 1584), 51.03125);
    EXPECT_EQ(i32_at(s.header, 1600), -2);
    EXPECT_EQ(text_at(s.header, 1636, 192), "carried");

    // The length grows by 688 a block but the blocks start 692 apart. Here the part ends at 1376,
    // 684 bytes into the second block, still behind that block's last value, which ends at 692 +
    // 564 = 1256.
    ASSERT_EQ(s.data.size(), 2u * 688) << "run_count x 688";
    for (size_t start : {size_t{0}, size_t{692}}) {
        int i = start ? 1 : 0;
        EXPECT_EQ(text_at(s.data, start, 32), "run " + std::to_string(i + 1));
        EXPECT_EQ(i32_at(s.data, start + 424), i);
        EXPECT_EQ(f32_at(s.data, start + 436), 5.5f + static_cast<float>(i));
        EXPECT_EQ(text_at(s.data, start + 472, 32), "six " + std::to_string(i));
        EXPECT_EQ(f32_at(s.data, start + 504), 100.0f * i);
        EXPECT_EQ(f32_at(s.data, start + 512), 100.0f * i + 2) << "values 2";
        // The repeat moves the later values by four bytes: value 6 lies at 504 + 7 x 4 = 532, and
        // value 13 at 504 + 14 x 4 = 560.
        EXPECT_EQ(f32_at(s.data, start + 528), 100.0f * i + 2) << "values 2 once more";
        EXPECT_EQ(f32_at(s.data, start + 532), 100.0f * i + 6);
        EXPECT_EQ(f32_at(s.data, start + 560), 100.0f * i + 13);
    }
    EXPECT_TRUE(zero_from(s.data, 564, 692)) << "between the blocks";

    header_ptr out(well_getheader(handle, 3));
    ASSERT_TRUE(out);
    // Reading the header does not bring in the location list, which is a record of its own.
    EXPECT_EQ(out->loc_list, nullptr);
    EXPECT_STREQ(out->comments, "first line\r\nsecond line");
    EXPECT_EQ(out->ground_elevation, 805.0f);
    EXPECT_EQ(out->value_c, 3.25f);
    EXPECT_EQ(out->latitude, 51.03125);
    ASSERT_EQ(out->run_count, 2);
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(std::memcmp(&out->loc_blocks[i], &in->loc_blocks[i], sizeof(well_loc_block)), 0)
            << i;
}

// The limit matches the layout: block 32 starts at 31 x 692 = 21452 and its last value ends 564
// bytes on, at 22016, exactly 32 x 688. A 33rd block would end at 22708, past its 33 x 688 = 22704
// bytes.
TEST_F(HeaderRecord, ThirtyTwoBlocksFitAndAThirtyThirdIsRefused) {
    header_ptr full = sample_header(32);
    ASSERT_EQ(well_putheader(handle, full.get(), 0), 0);
    header_ptr out(well_getheader(handle, 0));
    ASSERT_TRUE(out);
    ASSERT_EQ(out->run_count, 32);
    EXPECT_EQ(out->loc_blocks[31].values[13], 3113.0f);

    header_ptr over = sample_header(33);
    // The refusal must come before anything is written, which the length of the stored data part
    // confirms below.
    EXPECT_EQ(well_putheader(handle, over.get(), 0), ERR_ARGUMENT);
    EXPECT_EQ(name_at(0), "well_putheader");
    err_clear();
    EXPECT_EQ(raw_record(handle, REC_HEADER, 1, 0).data.size(), 32u * 688)
        << "the stored header stays";
}

TEST_F(HeaderRecord, AHeaderWithoutBlocksIsStoredWithoutTheOldBlocks) {
    header_ptr two = sample_header(2);
    ASSERT_EQ(well_putheader(handle, two.get(), 0), 0);
    // calloc with a count of zero may return a non-null pointer, so the writer has to go by
    // `run_count` and not by whether `loc_blocks` is set.
    header_ptr none = sample_header(0);
    std::strcpy(none->name, "No runs");
    ASSERT_EQ(well_putheader(handle, none.get(), 0), 0);
    header_ptr out(well_getheader(handle, 0));
    ASSERT_TRUE(out);
    EXPECT_STREQ(out->name, "No runs");
    EXPECT_EQ(out->run_count, 0);
    EXPECT_EQ(out->loc_blocks, nullptr);
}

TEST_F(HeaderRecord, LongTextsAreCutInTheCallersHeader) {
    header_ptr in = sample_header(1);
    std::memset(in->name, 'n', sizeof in->name);
    std::memset(in->loc_blocks[0].text2, 't', sizeof in->loc_blocks[0].text2);
    ASSERT_EQ(well_putheader(handle, in.get(), 0), 0);
    // The writer ends texts in the structure it is given, so the caller sees the same 127
    // characters that are stored in the 128-byte field.
    EXPECT_EQ(std::strlen(in->name), 127u);
    EXPECT_EQ(std::strlen(in->loc_blocks[0].text2), 127u);
    header_ptr out(well_getheader(handle, 0));
    EXPECT_EQ(std::string(out->name), std::string(127, 'n'));
}

TEST_F(HeaderRecord, FaultsOfTheReaderAndWriter) {
    EXPECT_EQ(well_putheader(handle, nullptr, 0), ERR_ARGUMENT);
    err_clear();
    // A missing record gives null without an error, while a damaged one gives null with
    // ERR_CONTENT. Callers need the error code to tell the two apart.
    EXPECT_EQ(well_getheader(handle, 0), nullptr) << "no record";
    EXPECT_EQ(err_code(), 0);

    struct {
        size_t header, data;
        const char* what;
    } damaged[] = {{1828, 33 * 688, "33 blocks"}, {1000, 688, "short header part"}};
    for (const auto& c : damaged) {
        bytes header(c.header, 0), data(c.data, 0);
        ASSERT_EQ(R3WRITE(handle, REC_HEADER, 1, 5, header.data(), static_cast<int>(header.size()),
                          data.data(), static_cast<int>(data.size())),
                  0);
        EXPECT_EQ(well_getheader(handle, 5), nullptr) << c.what;
        EXPECT_EQ(err_code(), ERR_CONTENT) << c.what;
        EXPECT_EQ(name_at(0), "well_getheader") << c.what;
        err_clear();
    }
}

// ---- location description list ---------------------------------------------------------

list_ptr sample_list(int system, int count) {
    // The new list comes with room for 16 fields, so `count` must not be above 16 here or the loop
    // would write past them.
    list_ptr l(well_new_loc_list());
    l->system = system;
    l->count = count;
    for (int i = 0; i < count; ++i) {
        l->fields[i].id = 1016 + i;
        std::snprintf(l->fields[i].code, sizeof l->fields[i].code, "RM%dK1:", i);
        std::snprintf(l->fields[i].value, sizeof l->fields[i].value, "value %d", i);
    }
    return l;
}

class LocationRecord : public well_fixture {};

TEST_F(LocationRecord, FieldsLieInTheirRowsAndReadBack) {
    list_ptr in = sample_list(4, 3);
    ASSERT_EQ(well_putddheader(handle, in.get(), 0), 0);
    stored s = raw_record(handle, REC_DDHEADER, 1, 0);
    ASSERT_EQ(s.header.size(), 68u);
    EXPECT_EQ(i32_at(s.header, 0), 4);
    // The number of fields is not in the header part. The reader gets it from the data length,
    // here 648 / 216 = 3.
    EXPECT_TRUE(zero_from(s.header, 4, 68));
    ASSERT_EQ(s.data.size(), 3u * 216);
    EXPECT_EQ(i32_at(s.data, 216), 1017);
    // A row is a 4-byte id, a 20-byte code and a 192-byte value, together 216, so the second row's
    // texts start at 220 and 240.
    EXPECT_EQ(text_at(s.data, 216 + 4, 20), "RM1K1:");
    EXPECT_EQ(text_at(s.data, 216 + 24, 192), "value 1");

    list_ptr out(well_getddheader(handle, 0));
    ASSERT_TRUE(out);
    EXPECT_EQ(out->system, 4);
    ASSERT_EQ(out->count, 3);
    EXPECT_STREQ(out->fields[2].value, "value 2");
}

TEST_F(LocationRecord, SystemsFiveAndFourteen) {
    list_ptr five = sample_list(5, 2);
    EXPECT_EQ(well_putddheader(handle, five.get(), 0), ERR_INTERNAL);
    EXPECT_EQ(name_at(0), "well_putddheader");
    EXPECT_FALSE(raw_record(handle, REC_DDHEADER, 1, 0).found) << "nothing written";
    err_clear();

    for (int stored_system : {5, 14}) {
        // Stored directly because the writer refuses system 5. Both passes store two rows, so the
        // count of 0 for system 14 comes from the system number and not from missing data.
        bytes header(68, 0);
        put32(header, 0, static_cast<uint32_t>(stored_system));
        bytes data(2 * 216, 0);
        std::strcpy(reinterpret_cast<char*>(data.data() + 4), "RM0K1:");
        ASSERT_EQ(R3WRITE(handle, REC_DDHEADER, 1, 0, header.data(), 68, data.data(), 2 * 216), 0);
        list_ptr out(well_getddheader(handle, 0));
        ASSERT_TRUE(out);
        if (stored_system == 5) {
            EXPECT_EQ(out->system, 6) << "a stored 5 reads as 6";
            EXPECT_EQ(out->count, 2);
        } else {
            EXPECT_EQ(out->system, 14);
            EXPECT_EQ(out->count, 0) << "system 14 has no location fields";
        }
    }
}

TEST_F(LocationRecord, SixteenFieldsAtMost) {
    list_ptr sixteen = sample_list(4, 16);
    ASSERT_EQ(well_putddheader(handle, sixteen.get(), 0), 0);
    list_ptr out(well_getddheader(handle, 0));
    ASSERT_EQ(out->count, 16);
    EXPECT_STREQ(out->fields[15].code, "RM15K1:");

    list_ptr seventeen = sample_list(4, 16);
    // Only the count is raised, and the fields still number 16. The writer has to reject it before
    // it reads a seventeenth field.
    seventeen->count = 17; // more than the list can hold
    EXPECT_EQ(well_putddheader(handle, seventeen.get(), 0), ERR_ARGUMENT);
    err_clear();
    EXPECT_EQ(raw_record(handle, REC_DDHEADER, 1, 0).data.size(), 16u * 216);

    bytes header(68, 0);
    put32(header, 0, 4);
    bytes data(17 * 216, 0);
    ASSERT_EQ(R3WRITE(handle, REC_DDHEADER, 1, 0, header.data(), 68, data.data(), 17 * 216), 0);
    EXPECT_EQ(well_getddheader(handle, 0), nullptr);
    EXPECT_EQ(err_code(), ERR_CONTENT) << "17 stored fields";
    EXPECT_EQ(name_at(0), "well_getddheader");
    err_clear();
}

TEST_F(LocationRecord, AnEmptyListKeepsNoFieldsOfAnEarlierWrite) {
    list_ptr three = sample_list(4, 3);
    ASSERT_EQ(well_putddheader(handle, three.get(), 0), 0);
    list_ptr none = sample_list(4, 0);
    // A write without data must drop the three old rows. The info record behaves the other way and
    // keeps its data part when the header is written again.
    ASSERT_EQ(well_putddheader(handle, none.get(), 0), 0);
    list_ptr out(well_getddheader(handle, 0));
    ASSERT_TRUE(out);
    EXPECT_EQ(out->count, 0);
    EXPECT_NE(out->fields, nullptr) << "room for 16 fields all the same";
}

} // namespace
