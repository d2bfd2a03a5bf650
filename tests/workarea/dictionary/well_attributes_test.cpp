/*
 * Checks how a well header is turned into an attribute list and a short info record, and how it is
 * rebuilt from the two. The name, elevation, units and position come back from the info record,
 * while the list brings the location fields and the remaining header fields. The dictionary name
 * in the info record chooses the location system, which in turn chooses the codes. The later tests
 * run build_well_ddinfo, which does the outward conversion, loads the matching dictionary and
 * proposes a file name, reporting faults on the shared error stack. Lists are released with
 * std::free, headers with well_freeheader and dictionaries with dd_free.
 */
#include "workarea/dictionary/well_attributes.h"

#include "store/base/errors.h"
#include "store/base/settings.h"
#include "tests/support/settings_root.h"
#include "workarea/dictionary/data_dict.h"
#include "workarea/dictionary/dd_templates.h"
#include "workarea/dictionary/default_data.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

namespace {

// The error stack outlives a single test, so it is cleared on both sides: an err_code() check then
// sees just the faults of its own test, and nothing is handed on to the next.
class WellAttributes : public ::testing::Test {
  protected:
    void SetUp() override { err_clear(); }
    void TearDown() override {
        err_clear();
        dd_display_clear();
    }
};

well_info info_named(const char* dict_name) {
    well_info info{};
    std::snprintf(info.dict_name, sizeof info.dict_name, "%s", dict_name);
    std::snprintf(info.name, sizeof info.name, "Discovery 1");
    std::snprintf(info.identifier, sizeof info.identifier, "ID-1");
    info.kb = 812.5f;
    info.units = 1;
    info.latitude = 54.25f;
    info.longitude = -114.5f;
    info.header_value = 17;
    return info;
}

TEST_F(WellAttributes, NewHeadersAndRelease) {
    well_header* h = well_newheader();
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(h->run_count, 1);
    // The elevation kb starts at 0 and not at the null value, unlike the other measurements of a
    // new header.
    EXPECT_EQ(h->kb, 0.0f);
    for (float v : {h->ground_elevation, h->td_drilled, h->td_logged, h->value_c})
        EXPECT_EQ(v, well_null_value);
    const well_loc_block& b = h->loc_blocks[0];
    for (float v : {b.value1, b.value2, b.value3, b.value4, b.value5})
        EXPECT_EQ(v, well_null_value);
    for (float v : b.values)
        EXPECT_EQ(v, well_null_value);
    EXPECT_EQ(h->loc_list->system, -1);
    EXPECT_EQ(h->loc_list->count, 0);
    ASSERT_NE(h->loc_list->fields, nullptr);
    well_freeheader(h);

    // This constructor makes the location list but no blocks, and its numbers are plain zeros
    // instead of null values. The release function takes such a header too, and also a null
    // pointer.
    well_header* bare = well_newheader_list();
    ASSERT_NE(bare, nullptr);
    EXPECT_EQ(bare->loc_blocks, nullptr);
    EXPECT_EQ(bare->ground_elevation, 0.0f);
    well_freeheader(bare);
    well_freeheader(nullptr);
}

TEST_F(WellAttributes, GeneralAttributes) {
    struct {
        // Zero is the one value here that gives "F"; 1, 2 and -1 give "M", so a units number
        // outside the expected pair is treated as metres.
        int units;
        const char* unit_text;
    } units[] = {{0, "F"}, {1, "M"}, {2, "M"}, {-1, "M"}};
    for (const auto& u : units) {
        well_header* h = well_newheader();
        h->units = u.units;
        h->kb = 100.5f;
        h->longitude = -114.5;
        h->latitude = 51.0;
        std::string long_name(100, 'n');
        // A hundred characters are copied without a terminator, so the text ends where the new
        // header's zeroed name goes on. The entry keeps 79 of them, as its value has 80 places.
        std::memcpy(h->name, long_name.c_str(), 100);
        // Starting at -7 shows that the count is really set to 0. The five general entries are
        // filled in all the same, so a caller cannot tell from the count that the list is empty.
        int count = -7;
        ddinfo_entry* list = transfer_to_ddinfo(h, &count);
        ASSERT_NE(list, nullptr);
        EXPECT_EQ(count, 0); // no location system: nothing counted
        EXPECT_STREQ(list[0].code, "WELLNAME:");
        EXPECT_EQ(std::string(list[0].value), long_name.substr(0, 79));
        EXPECT_STREQ(list[1].code, "KB:");
        EXPECT_STREQ(list[1].value, "100.50");
        EXPECT_STREQ(list[2].code, "KB_UNITS:");
        EXPECT_STREQ(list[2].value, u.unit_text);
        EXPECT_STREQ(list[3].code, "LONGITUDE:");
        EXPECT_STREQ(list[3].value, "-114.5000000");
        EXPECT_STREQ(list[4].value, "51.0000000");
        // The place after the five general entries is blank, since a header without a location
        // system has no further codes to write.
        EXPECT_STREQ(list[5].code, "");
        std::free(list);
        well_freeheader(h);
    }
}

// The name is matched without regard to case and is turned to capitals in the caller's record,
// even when it is unknown. An unknown or empty name falls back to LOC_WELLNAME.
TEST_F(WellAttributes, DictionaryNameChoosesTheSystem) {
    struct {
        const char* name;
        int system;
        const char* after;
    } cases[] = {{"wcdn_twp", LOC_CDN_TWP, "WCDN_TWP"},
                 {"wint_itl", LOC_INT_INT, "WINT_ITL"},
                 {"Wusa_Gco", LOC_USA_GCO, "WUSA_GCO"},
                 {"abc", LOC_WELLNAME, "ABC"},
                 {"", LOC_WELLNAME, ""}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        well_info info = info_named(c.name);
        ddinfo_entry loc{};
        // Of the systems in the table, LOC_CDN_TWP and LOC_USA_GCO know this code. One location
        // field therefore shows that the list was read with the chosen system, and the others must
        // end with none.
        std::snprintf(loc.code, sizeof loc.code, "RGDFN:");
        std::snprintf(loc.value, sizeof loc.value, "06");
        well_header* h = transfer_from_ddinfo(&info, &loc, 1);
        ASSERT_NE(h, nullptr);
        EXPECT_EQ(h->loc_list->system, c.system);
        EXPECT_STREQ(info.dict_name, c.after);
        EXPECT_EQ(h->loc_list->count, c.system == LOC_CDN_TWP || c.system == LOC_USA_GCO ? 1 : 0);
        well_freeheader(h);
    }
}

TEST_F(WellAttributes, HeaderIdentityComesFromTheInfoRecordOnly) {
    well_info info = info_named("wcdn_fps");
    // The list names another well and another elevation than the info record. Neither gets into
    // the header, so a change to these entries alone is lost on the way back.
    ddinfo_entry general[5] = {};
    std::snprintf(general[0].code, 20, "WELLNAME:");
    std::snprintf(general[0].value, 80, "from the list");
    std::snprintf(general[1].code, 20, "KB:");
    std::snprintf(general[1].value, 80, "99");
    well_header* h = transfer_from_ddinfo(&info, general, 2);
    ASSERT_NE(h, nullptr);
    EXPECT_STREQ(h->name, "Discovery 1");
    EXPECT_STREQ(h->well_id, "ID-1");
    EXPECT_FLOAT_EQ(h->kb, 812.5f);
    EXPECT_EQ(h->units, 1);
    // The single units value of the record fills both units fields of the header.
    EXPECT_EQ(h->units2, 1);
    EXPECT_DOUBLE_EQ(h->latitude, 54.25);
    EXPECT_DOUBLE_EQ(h->longitude, -114.5);
    EXPECT_EQ(h->symbol_id, 17);
    // No entry of the list carries these fields, so they keep the null value of a new header.
    EXPECT_EQ(h->td_logged, well_null_value);
    EXPECT_EQ(h->value_c, well_null_value);
    EXPECT_EQ(h->run_count, 1);
    EXPECT_EQ(h->loc_list->count, 0);
    well_freeheader(h);
}

// A number is read only if its code belongs to the map in use, so the value 2500 arriving proves
// the choice. LOC_SYSTEM_5 shares the map of LOC_INT_INT, and numbers without a map of their own,
// 99 and -1, use that of LOC_WELLNAME.
TEST_F(WellAttributes, HeaderMapChoiceBySystemNumber) {
    struct {
        int system;
        const char* code; // the td_logged code of the map used
    } cases[] = {{LOC_SYSTEM_5, "YIQ3T:"}, {LOC_INT_INT, "YIQ3T:"}, {LOC_WELLNAME, "8FMX6:"},
                 {99, "8FMX6:"},           {-1, "8FMX6:"},          {LOC_SMERVOK, "BLQV5:"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.system);
        well_header* h = well_newheader_list(); // no blocks: one is made
        h->loc_list->system = c.system;
        ddinfo_entry e{};
        std::snprintf(e.code, sizeof e.code, "%s", c.code);
        std::snprintf(e.value, sizeof e.value, "2500");
        well_info info = info_named("x");
        ddinfo_to_header(&info, 1, &e, h);
        EXPECT_FLOAT_EQ(h->td_logged, 2500.0f);
        ASSERT_NE(h->loc_blocks, nullptr);
        // The block made on demand starts with null values, as the block of a normal new header
        // does.
        EXPECT_EQ(h->loc_blocks[0].value1, well_null_value);
        well_freeheader(h);
    }
}

TEST_F(WellAttributes, HeaderToInfoRecordCutsNameAndIdentifier) {
    well_header* h = well_newheader();
    // Both texts are longer than the record can hold: 60 characters are cut to 40 and 30 to 27.
    // The zeroed rest of the new header ends them, as memset writes no terminator.
    std::memset(h->name, 'n', 60);
    std::memset(h->well_id, 'i', 30);
    h->kb = 10.25f;
    h->units = 0;
    h->latitude = 49.5;
    h->longitude = -110.25;
    h->symbol_id = 3;
    well_info info = info_named("wcdn_twp");
    // A marker in a field that has no source in the header. It must survive, as must the
    // dictionary name: the function updates the record in place and does not clear it first.
    info.value3 = 77;
    header_to_wellinfo(h, &info);
    EXPECT_EQ(std::string(info.name), std::string(40, 'n'));
    EXPECT_EQ(std::string(info.identifier), std::string(27, 'i'));
    EXPECT_FLOAT_EQ(info.kb, 10.25f);
    EXPECT_EQ(info.units, 0);
    EXPECT_FLOAT_EQ(info.latitude, 49.5f);
    EXPECT_FLOAT_EQ(info.longitude, -110.25f);
    EXPECT_EQ(info.header_value, 3);
    EXPECT_STREQ(info.dict_name, "wcdn_twp");
    EXPECT_EQ(info.value3, 77);
    well_freeheader(h);
}

// Every system, through the public conversions: header -> list -> header.
TEST_F(WellAttributes, HeaderThroughAttributesAndBackForEverySystem) {
    for (const loc_system& s : loc_systems) {
        SCOPED_TRACE(s.dict_name);
        well_header* h = well_newheader();
        h->loc_list->system = s.number;
        const loc_field_map* map = loc_field_map_of(s.number);
        for (const loc_code& c : map->loc_codes) {
            if (!c.code) continue;
            // The count is raised as the field is taken, so the fields stay packed from 0 although
            // ids without a code are skipped.
            loc_field& f = h->loc_list->fields[h->loc_list->count++];
            f.id = c.id;
            std::snprintf(f.code, sizeof f.code, "%s", c.code);
            std::snprintf(f.value, sizeof f.value, "v%d", c.id);
        }
        h->td_logged = 3000.5f;
        std::snprintf(h->operator_name, sizeof h->operator_name, "OPERATOR");
        std::snprintf(h->name, sizeof h->name, "W1");
        h->kb = 5.0f;

        int count = 0;
        ddinfo_entry* list = transfer_to_ddinfo(h, &count);
        well_info info{};
        header_to_wellinfo(h, &info);
        // header_to_wellinfo leaves the dictionary name alone, so it is still empty here. Without
        // this line the way back would fall to LOC_WELLNAME and read the list with the wrong
        // codes.
        std::snprintf(info.dict_name, sizeof info.dict_name, "%s", s.dict_name);
        well_header* back = transfer_from_ddinfo(&info, list, count);
        ASSERT_NE(back, nullptr);
        EXPECT_EQ(back->loc_list->system, s.number);
        EXPECT_STREQ(back->name, "W1");
        EXPECT_FLOAT_EQ(back->kb, 5.0f);
        EXPECT_FLOAT_EQ(back->td_logged, 3000.5f);
        // LOC_SMERVOK has no code for the operator, so the name is lost on the way and comes back
        // empty.
        EXPECT_STREQ(back->operator_name, s.number == LOC_SMERVOK ? "" : "OPERATOR");
        // LOC_USA_TWP writes its description as a header field under a location code, and the
        // reader counts it as one more location field.
        int expected = h->loc_list->count + (s.number == LOC_USA_TWP ? 1 : 0);
        EXPECT_EQ(back->loc_list->count, expected);
        std::free(list);
        well_freeheader(back);
        well_freeheader(h);
    }
}

// Gives the build tests a settings root of their own with the default dictionaries in it and an
// empty work area. The paths end in a slash because file names are appended to them directly.
class BuildWell : public WellAttributes {
  protected:
    void SetUp() override {
        WellAttributes::SetUp();
        dd_folder = settings.root() + "datadict/";
        std::filesystem::create_directories(dd_folder);
        ASSERT_EQ(write_default_data(dd_folder, ""), 0);
        work_area = settings.root() + "workarea/";
        std::filesystem::create_directories(work_area);
    }
    well_header* header(int system) {
        well_header* h = well_newheader();
        h->loc_list->system = system;
        std::snprintf(h->name, sizeof h->name, "Discovery 1");
        // The identifier has 30 characters, three more than the info record keeps, so the tests
        // also see it cut to "100/06-12-045-22W4/00 and m". The caller releases the header.
        std::snprintf(h->well_id, sizeof h->well_id, "100/06-12-045-22W4/00 and more");
        return h;
    }

    fwtest::temp_settings_root settings;
    std::string dd_folder, work_area;
};

TEST_F(BuildWell, LoadsTheDictionaryAndNamesTheFile) {
    well_header* h = header(LOC_CDN_TWP);
    well_info info = info_named("old");
    data_dict dict{};
    int count = 0;
    char filename[dd_filename_size] = "junk";
    // The same dictionary and record go into both rounds. The dictionary is released once after
    // the loop, so the second load has to release what the first one put there.
    for (int round = 0; round < 2; ++round) { // a second call refills without a leak
        ddinfo_entry* list =
            build_well_ddinfo(h, &info, &dict, &count, work_area.c_str(), filename);
        ASSERT_NE(list, nullptr);
        EXPECT_EQ(err_code(), 0);
        EXPECT_STREQ(info.dict_name, "wcdn_twp");
        EXPECT_STREQ(info.name, "Discovery 1");
        EXPECT_EQ(std::string(info.identifier),
                  std::string("100/06-12-045-22W4/00 and more").substr(0, 27));
        // More than five, because a header with a location system counts the general entries as
        // well as the system's own codes.
        EXPECT_GT(count, 5);
        EXPECT_GT(dict.header.field_count, 5);
        EXPECT_NE(dict.display_next, nullptr);
        EXPECT_NE(dict.position_order, nullptr);
        // The name starts with the first five letters of "Discovery 1" in small letters, followed
        // by a three-digit number. It is the same in both rounds, so asking for a name does not
        // use it up.
        EXPECT_STREQ(filename, "disco000.wr3");
        std::free(list);
    }
    dd_free(&dict);
    well_freeheader(h);
}

// The record arrives with the second name of the system, and the stored name is replaced by the
// first. The dictionary pointer is null here: a caller that does not want the dictionary still
// gets the list and the file name.
TEST_F(BuildWell, SecondNameOfSystemSixIsWrittenAsTheFirst) {
    well_header* h = header(LOC_SYSTEM_5);
    well_info info = info_named("wint_itl");
    int count = 0;
    char filename[dd_filename_size];
    ddinfo_entry* list = build_well_ddinfo(h, &info, nullptr, &count, work_area.c_str(), filename);
    ASSERT_NE(list, nullptr);
    EXPECT_STREQ(info.dict_name, "wint_int");
    EXPECT_STREQ(filename, "disco000.wr3");
    std::free(list);
    well_freeheader(h);
}

TEST_F(BuildWell, FaultsStayOnTheStackAndTheListIsStillReturned) {
    well_header* h = header(LOC_CDN_TWP);
    well_info info = info_named("old");
    data_dict dict{};
    int count = 0;
    char filename[dd_filename_size] = "junk";

    // The dictionary path now leads to a folder that was not created. The header conversion does
    // not depend on it, so the list and the dictionary name must still be right while the file
    // name is emptied.
    ASSERT_EQ(
        write_sys_ini_key("K47", "DATA_DICT_PATH", (settings.root() + "missing/").c_str(), nullptr),
        1);
    ddinfo_entry* list = build_well_ddinfo(h, &info, &dict, &count, work_area.c_str(), filename);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(err_code(), ERR_PATH);
    EXPECT_STREQ(filename, "");
    EXPECT_EQ(dict.fields, nullptr);
    EXPECT_STREQ(info.dict_name, "wcdn_twp");
    std::free(list);

    // The first fault would still be on the stack, so it is cleared before the second. This time
    // the folder exists but holds no dictionary file, which gives an open error and not a path
    // error.
    err_clear();
    ASSERT_EQ(write_sys_ini_key("K47", "DATA_DICT_PATH", settings.root().c_str(), nullptr), 1);
    list = build_well_ddinfo(h, &info, &dict, &count, work_area.c_str(), filename); // no .ddx there
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(err_code(), ERR_OPEN);
    EXPECT_STREQ(filename, "");
    std::free(list);
    dd_free(&dict);
    well_freeheader(h);
}

} // namespace
