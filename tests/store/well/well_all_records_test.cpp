// One well file holding every kind of attribute, dictionary, header and
// further record, written, closed, opened again and read back.
#include "store/well/well_align_record.h"
#include "store/well/well_audit_records.h"
#include "store/well/well_dd_records.h"
#include "store/well/well_display_records.h"
#include "store/well/well_header_records.h"
#include "store/well/well_lith_models.h"
#include "store/well/well_segy_refs.h"

#include "store/well/curve_records.h"
#include "tests/store/well/well_test_support.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>

namespace {

using namespace welltest;

// Writes one small record of each kind, each with a value that the test looks for after reopening.
// Results of the put calls are not checked here; the caller looks at the error code once at the
// end.
void write_everything(r3_handle h) {
    ddinfo_entry db[2] = {};
    std::strcpy(db[0].code, "WELLNAME:");
    std::strcpy(db[0].value, "Everything 1");
    std::strcpy(db[1].code, "KB:");
    std::strcpy(db[1].value, "812.50");
    well_put_db(h, db, 2);

    data_dict dict{};
    dict.header.field_count = 1;
    dict.header.kind = DD_WELL;
    std::strcpy(dict.header.title, "EVERYTHING");
    dd_field field{};
    std::strcpy(field.code, "WELLNAME:");
    // The dictionary only borrows this local field, so it is not passed to dd_free, unlike the one
    // filled by DD_GET_REC later on.
    dict.fields = &field;
    DD_PUT_REC(h, REC_WELL_DD, &dict);

    well_header* header = well_newheader();
    std::strcpy(header->name, "Everything 1");
    header->loc_list->system = 4;
    header->loc_list->count = 1;
    header->loc_list->fields[0].id = 1016;
    std::strcpy(header->loc_list->fields[0].value, "06-14");
    well_putheader(h, header, 0);
    // The location list goes into a record of its own besides the header, so the reading side has
    // to fetch it separately.
    well_putddheader(h, header->loc_list, 0);
    well_freeheader(header);

    align_data align;
    // This row returns as a check-shot sample, with 400000 as its time.
    align.rows = {{1000.0f, 400000}};
    well_putalign(h, &align, 0);
    well_layout layout;
    std::strcpy(layout.text1, "tracks");
    well_putlayout(h, &layout, 0);
    segy_ref ref{};
    // The reference is found again by this key, not by its position.
    ref.key = 2;
    std::strcpy(ref.path, "/seismic/a.sgy");
    well_putsegy(h, &ref, WELL_SEGY_SET);
    well_put_ann_header(h, "head", 0);
    well_put_ann_footer(h, "foot", 0);
    mixlith_set mix;
    mix.models.resize(1);
    std::strcpy(mix.models[0].name, "mix");
    well_putmixlith(h, &mix, 0);
    shsand_set sand;
    sand.models.resize(1);
    std::strcpy(sand.models[0].name, "sand");
    well_putshsand(h, &sand, 0);
    audit_set audit;
    audit.entries.resize(1);
    std::strcpy(audit.entries[0].text, "made");
    well_putaudit(h, &audit, 0);
    well_put_rec93(h, 1.0f, 2.0f, 3);
    kv_interpreter kv;
    kv.codes.resize(1);
    std::strcpy(kv.codes[0].code, "ABC");
    well_putKVInterpreter(h, CRV_PUT_ALL, &kv, 0);
    crv_fill fills[1] = {};
    fills[0].int9 = 9;
    well_putcrvfill(h, 1, fills, 0);
}

// Covers what tests of single records can't: all kinds share one file, and none may disturb
// another.
TEST(EveryRecordKind, AWellFileHoldsThemAllAndReadsThemBack) {
    err_clear();
    fwtest::scratch_dir dir;
    std::string path = dir.file("everything.wel");
    well_info info = sample_info();
    r3_handle h = well_create(path.c_str(), &info);
    ASSERT_GT(h, 0);
    write_everything(h);
    // One check covers all the writes above. It comes before the close, so a failure here points
    // to a put call.
    ASSERT_EQ(err_code(), 0);
    // Closing before the second open makes the reads below depend on the file and not on what the
    // first handle held.
    well_close(h);

    h = WELL_OPEN(path.c_str(), R3_MODE_READ);
    ASSERT_GT(h, 0);
    ASSERT_EQ(err_code(), 0);
    // A set, because the order of the index and repeated kinds don't matter here.
    std::set<int> kinds;
    r3_index_entry* list = nullptr;
    int n = R3LIST(h, &list);
    for (int i = 0; i < n; ++i)
        kinds.insert(list[i].type);
    // The caller owns the index list and releases it with free.
    std::free(list);
    // REC_WELL_INFO comes from well_create, not from write_everything. REC_CSHOT stands in place
    // of an alignment kind even though the file was opened for reading.
    EXPECT_EQ(kinds, (std::set<int>{REC_WELL_INFO, REC_ANN_HEADER, REC_ANN_FOOTER, REC_WELL_DB,
                                    REC_WELL_DD, REC_CRVFILL, REC_CSHOT, REC_MIXLITH, REC_SHSAND,
                                    REC_AUDIT, REC_LAYOUT, REC_HEADER, REC_DDHEADER, REC_93,
                                    REC_KV_INTERP, SEGY_REF_KIND}))
        << "the open turned the alignment table into a check-shot set";

    ddinfo_entry* db = nullptr;
    EXPECT_EQ(well_get_db(h, &db), 2);
    EXPECT_STREQ(db[1].value, "812.50");
    std::free(db);
    data_dict dict{};
    EXPECT_EQ(DD_GET_REC(h, REC_WELL_DD, &dict), 0);
    EXPECT_STREQ(dict.header.title, "EVERYTHING");
    dd_free(&dict);
    well_header* header = well_getheader(h, 0);
    ASSERT_NE(header, nullptr);
    // Attaches the separately stored list to the header. It is not released on its own; the test
    // hands it over with the header to well_freeheader.
    header->loc_list = well_getddheader(h, 0);
    ASSERT_NE(header->loc_list, nullptr);
    EXPECT_STREQ(header->name, "Everything 1");
    EXPECT_STREQ(header->loc_list->fields[0].value, "06-14");
    well_freeheader(header);
    auto sets = well_getallcshot(h, 0, nullptr);
    ASSERT_TRUE(sets);
    // The set gets a generated name, since the alignment row carried none.
    EXPECT_STREQ(sets->sets.at(0).name, "Alignment 1");
    EXPECT_EQ(sets->sets.at(0).samples.at(0).time, 400000);
    // The returned object is a temporary that lives until the end of the statement, long enough
    // for the comparison. Keeping the text pointer beyond that would leave it dangling.
    EXPECT_STREQ(well_getlayout(h, 0)->text1, "tracks");
    EXPECT_STREQ(well_getsegy(h, 2, WELL_SEGY_SET)->path, "/seismic/a.sgy");
    EXPECT_EQ(well_get_ann_header(h, 0), std::optional<std::string>("head"));
    EXPECT_EQ(well_get_ann_footer(h, 0), std::optional<std::string>("foot"));
    EXPECT_STREQ(well_getmixlith(h, 0)->models.at(0).name, "mix");
    EXPECT_STREQ(well_getshsand(h, 0)->models.at(0).name, "sand");
    EXPECT_STREQ(well_getaudit(h, 0)->entries.at(0).text, "made");
    float a = 0, b = 0;
    int c = 0;
    EXPECT_EQ(well_get_rec93(h, &a, &b, &c), 0);
    EXPECT_EQ(c, 3);
    EXPECT_STREQ(well_getKVInterpreter(h, 0)->codes.at(0).code, "ABC");
    int count = 0;
    // at(0) throws on an empty result, so a lost record fails the test instead of reading out of
    // bounds.
    EXPECT_EQ(well_getcrvfill(h, &count, 0).at(0).int9, 9);
    // Shows that none of the reads left an error behind, including those whose results are used
    // directly.
    EXPECT_EQ(err_code(), 0);
    well_close(h);
}

} // namespace
