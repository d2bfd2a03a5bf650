/*
 * Checks that the default data committed in the repository agrees with the code that writes it and
 * the code that reads it. One test runs the generator into a scratch folder and compares the bytes
 * with the committed files. Another reads each committed dictionary, builds a matching well
 * header, turns it into an attribute list, and feeds dictionary and list to the template
 * functions. The rest look at the curve type list and at a dictionary name that is not known. The
 * error state outlives a single test, so the fixture clears it on both sides.
 */
#include "workarea/dictionary/default_data.h"

#include "store/base/errors.h"
#include "tests/support/scratch.h"
#include "workarea/dictionary/data_dict.h"
#include "workarea/dictionary/dd_templates.h"
#include "workarea/dictionary/location_systems.h"
#include "workarea/dictionary/well_attributes.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>

namespace {

using fwtest::read_bytes;
using fwtest::scratch_dir;

// The repository's defaults/ folder, beside tests/.
const std::string defaults_folder =
    (std::filesystem::path(FENWOLD_TEST_DATA).parent_path().parent_path() / "defaults").string() +
    "/";

class DefaultData : public ::testing::Test {
  protected:
    void SetUp() override { err_clear(); }
    void TearDown() override {
        err_clear();
        dd_display_clear();
    }
    scratch_dir dir;
};

TEST_F(DefaultData, CommittedFilesAreWhatTheGeneratorWrites) {
    std::string dd = dir.file("dd"), user = dir.file("user");
    std::filesystem::create_directories(dd);
    std::filesystem::create_directories(user);
    ASSERT_EQ(write_default_data(dd, user), 0);
    // One dictionary is compared per entry of loc_systems, so a system added to that table also
    // needs its .ddx file committed.
    for (const loc_system& s : loc_systems) {
        std::string name = std::string(s.dict_name) + ".ddx";
        SCOPED_TRACE(name);
        EXPECT_TRUE(read_bytes(dd + "/" + name) == read_bytes(defaults_folder + "dd/" + name))
            << "regenerate with: fenwold-make-defaults defaults/dd defaults";
    }
    EXPECT_TRUE(read_bytes(user + "/crvtype.prm") == read_bytes(defaults_folder + "crvtype.prm"));
}

// Every default dictionary lines up with the attribute lists of its system:
// a header whose location list holds every location field gives a list whose
// entry i has the code of field i, and that list goes back to the header.
TEST_F(DefaultData, DictionariesLineUpWithTheirSystemsAttributeLists) {
    for (const loc_system& s : loc_systems) {
        SCOPED_TRACE(s.dict_name);
        data_dict dict{};
        ASSERT_EQ(dd_read_dict((defaults_folder + "dd/" + s.dict_name + ".ddx").c_str(), &dict), 0);
        EXPECT_EQ(dict.header.kind, DD_WELL);
        // The title is expected to hold at most the first 25 characters of the display name;
        // substr gives a shorter name back whole.
        EXPECT_EQ(std::string(dict.header.title), std::string(s.display).substr(0, 25));
        std::set<std::string> codes;
        for (int i = 0; i < dict.header.field_count; ++i) {
            // insert reports false in second for a code already in the set, so a repeated code
            // fails here and is named.
            EXPECT_TRUE(codes.insert(dict.fields[i].code).second) << dict.fields[i].code;
            // The flag must be set on exactly the first five fields: nonzero at index 4, zero from
            // index 5 on.
            EXPECT_EQ(dict.fields[i].info_flag != 0, i < 5);
            EXPECT_LE(dict.fields[i].width, 79);
        }
        ASSERT_NE(dict.position_order, nullptr);

        well_header* h = well_newheader();
        h->loc_list->system = s.number;
        const loc_field_map* map = loc_field_map_of(s.number);
        int n = 0;
        for (const loc_code& c : map->loc_codes) {
            // Map entries without a code are passed over before n advances, so the filled fields
            // stay packed from index 0 and n ends as their count.
            if (!c.code) continue;
            loc_field& f = h->loc_list->fields[n++];
            f.id = c.id;
            std::snprintf(f.code, sizeof f.code, "%s", c.code);
            // The remainder keeps each value to two or three characters: an id of 100 gives "03".
            std::snprintf(f.value, sizeof f.value, "0%d", c.id % 97);
        }
        h->loc_list->count = n;
        std::snprintf(h->name, sizeof h->name, "Discovery 1");
        int count = 0;
        ddinfo_entry* list = transfer_to_ddinfo(h, &count);
        ASSERT_NE(list, nullptr);
        // System 12 writes its location description a second time, last.
        EXPECT_EQ(count, dict.header.field_count + (s.number == LOC_USA_TWP ? 1 : 0));
        // Stopping at the shorter length leaves out the extra last entry of LOC_USA_TWP, which has
        // no dictionary field to compare with.
        for (int i = 0; i < count && i < dict.header.field_count; ++i)
            EXPECT_STREQ(list[i].code, dict.fields[i].code) << "entry " << i;

        char id[dd_wellid_size];
        dd_gen_wellid(&dict, list, count, id);
        EXPECT_EQ(err_code(), 0);
        EXPECT_GT(std::strlen(id), 0u);
        char name[dd_filename_size];
        dd_gen_filename(&dict, list, count, name, (dir.path().string() + "/").c_str());
        // The first five characters of "Discovery 1" in lower case, then the counter. It is 000
        // for every system because no file is ever created in the scratch folder.
        EXPECT_STREQ(name, "disco000.wr3");

        std::free(list);
        well_freeheader(h);
        dd_free(&dict);
    }
}

TEST_F(DefaultData, CurveTypeListHoldsTheBuiltInsAndLogKinds) {
    crvtype_list list{};
    // Success is 1 here, unlike the 0 that dd_read_dict returns.
    ASSERT_EQ(get_curvelist(defaults_folder.c_str(), &list), 1);
    ASSERT_EQ(static_cast<size_t>(list.count), default_curve_types().size());
    // The built-in types must come first in the file and in their built-in order, as entry i is
    // compared with built-in i.
    for (int i = 0; i < crvtype_builtin_count; ++i)
        EXPECT_STREQ(list.entries[i].name, crvtype_builtin(i).name);
    std::set<std::string> mnemonics;
    std::set<int> codes;
    for (int i = 0; i < list.count; ++i) {
        // Mnemonics and codes must each be unique across the whole list, built-ins included.
        EXPECT_TRUE(mnemonics.insert(list.entries[i].mnemonic).second) << list.entries[i].mnemonic;
        EXPECT_TRUE(codes.insert(list.entries[i].code).second) << list.entries[i].code;
    }
    for (const char* name : {"GAMMA RAY", "BULK DENSITY", "NEUTRON POROSITY", "CALIPER",
                             "DEEP RESISTIVITY", "PHOTO-ELECTRIC FACTOR", "SPONTANEOUS POTENTIAL"})
        EXPECT_NE(find_curve_type_by_name(&list, name), nullptr) << name;
    EXPECT_STREQ(find_curve_type(&list, 15500)->name, "SONIC");
    EXPECT_STREQ(find_curve_type(&list, 25500)->name, "INTEGRATED TIME");
    EXPECT_FALSE(find_curve_type(&list, 5506)->flags_b & crv_b_linear);
    crvtype_list_free(&list);
}

TEST_F(DefaultData, UnknownDictionaryName) {
    data_dict dict{};
    // A failed call must leave fields null, so there is nothing to free afterwards.
    EXPECT_EQ(make_default_dictionary("nowhere", &dict), -1);
    EXPECT_EQ(dict.fields, nullptr);
}

} // namespace
