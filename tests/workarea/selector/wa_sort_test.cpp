/*
 * Checks how work area entries are ordered, how that order is kept in a folder's wawell.srt, and
 * how entries are looked up and rebuilt from well files. The ordering tests share one helper that
 * collects the entries' labels, hands the keys to the remembered order, applies it to a sort state
 * and sorts. That remembered order outlives a test, so it is cleared where leftovers would blur a
 * result. Tests of rebuilding put a fake item store behind the code, while the last one works on
 * real well files.
 */
#include "workarea/selector/wa_sort.h"

#include "tests/workarea/list/wa_fixture.h"
#include "workarea/list/wa_rebuild.h"

#include <gtest/gtest.h>

namespace {

using namespace watest;
using SortOrder = watest::work_area;

// A null kb leaves the field out altogether, which sorts differently from a KB whose text isn't a
// number.
std::string well(const std::string& name, const char* kb, const char* type = "wcdn_twp") {
    return entry("WELLNAME:", name, type, name + ".wr3", kb ? field('O', "KB:", kb) : "");
}

// Sorts the entries by the keys (label, descending) and gives their names.
std::vector<std::string> sorted(std::vector<wa_entry> entries,
                                std::vector<std::pair<const char*, bool>> keys,
                                const char* type = "*") {
    wa_sort_state state;
    std::vector<wa_field_view> views(entries.size());
    // Labels and views must be gathered before the keys are applied, since a key counts only if
    // its label is among the state's fields. The views stay parallel to the entries, one per
    // index.
    for (size_t i = 0; i < entries.size(); ++i)
        get_union_of_fields(entries[i], &views[i], state.fields);
    std::vector<wa_sort_key> remembered;
    for (auto [label, down] : keys)
        remembered.push_back({label, down});
    wa_sort_keep(remembered, true);
    wa_sort_apply(&state);
    std::snprintf(state.selected_type, sizeof state.selected_type, "%s", type);
    wa_sort_entries(state, entries, views);
    std::vector<std::string> names;
    wa_entry_head head;
    // The entries themselves were reordered, so parsing them again gives the names in sorted
    // order.
    for (const auto& e : entries) {
        wa_parse_entry(e, &head);
        names.push_back(head.name);
    }
    return names;
}

// Only plain unsigned values count as numbers here: -5 and 1..2 sort among the texts. Ascending
// gives 0.0015, 9, 9, 10, then the texts, then the entry without KB, and descending turns the
// groups round. The two wells with 9 stay c before f both times, because the second key is
// ascending in both.
TEST(SortEntries, NumbersThenTextsThenMissing) {
    std::vector<wa_entry> wells = {well("e", "abc"),    well("a", nullptr), well("d", "10"),
                                   well("c", "9"),      well("b", "-5"),    well("f", "9"),
                                   well("g", "1.5e-3"), well("h", "1..2")};
    EXPECT_EQ(sorted(wells, {{"KB", false}, {"WELLNAME", false}}),
              (std::vector<std::string>{"g", "c", "f", "d", "b", "h", "e", "a"}));
    EXPECT_EQ(sorted(wells, {{"KB", true}, {"WELLNAME", false}}),
              (std::vector<std::string>{"a", "e", "h", "b", "d", "c", "f", "g"}));
}

TEST(SortEntries, NumbersAreWhatTheNumberFieldCheckAccepts) {
    // A point after the digits and a blank is still a number to the field check.
    std::vector<wa_entry> wells = {well("d", "10"), well("e", "abc"), well("x", " 2 . ")};
    // Read as the number 2 the odd value comes before 10; taken as text it would have landed
    // behind d.
    EXPECT_EQ(sorted(wells, {{"KB", false}}), (std::vector<std::string>{"x", "d", "e"}));
}

// The type is compared without regard to case, so b belongs to the chosen type. Ascending puts c
// (2) and b (3) in front; descending moves that group to the end as b, c. Wells a and d, of other
// types, keep their given order both times.
TEST(SortEntries, SelectedTypeComesFirst) {
    std::vector<wa_entry> wells = {well("a", "1", "other"), well("b", "3", "WCDN_TWP"),
                                   well("c", "2", "wcdn_twp"), well("d", "0", "third")};
    EXPECT_EQ(sorted(wells, {{"KB", false}}, "wcdn_twp"),
              (std::vector<std::string>{"c", "b", "a", "d"}));
    EXPECT_EQ(sorted(wells, {{"KB", true}}, "wcdn_twp"),
              (std::vector<std::string>{"a", "d", "b", "c"}));
}

TEST(SortEntries, UnknownKeysFallBackToTheFirstLabel) {
    std::vector<wa_entry> wells = {well("b", "1"), well("a", "2")};
    // The descending flag goes away with the unknown key: the fallback is WELLNAME ascending,
    // hence a before b.
    EXPECT_EQ(sorted(wells, {{"NOT THERE", true}}), (std::vector<std::string>{"a", "b"}));
    wa_sort_keep({}, false);
}

TEST_F(SortOrder, FileLayoutAndRoundTrip) {
    wa_sort_state state;
    state.fields = {"WELLNAME", "FILENAME", "KB", "Zone"};
    wa_sort_keep({{"KB", true}, {"WELLNAME", false}}, true);
    wa_sort_apply(&state);
    ASSERT_TRUE(wa_sort_write(wa_dir.c_str(), state));
    const std::string bytes = fwtest::read_bytes(wa_dir + "wawell.srt");
    // A two byte count, low byte first, comes before the keys. Each key has a length byte covering
    // its text, a closing zero and a two byte flag: KB takes 2 + 1 + 2 = 5, WELLNAME 8 + 1 + 2 =
    // 11. Flag 0 means descending and 1 ascending. The explicit size of 20 keeps the zeros inside
    // the string.
    EXPECT_EQ(bytes, std::string("\x02\x00\x05KB\x00\x00\x00\x0bWELLNAME\x00\x01\x00", 20));

    // Another folder of the same kind whose entries lack KB drops that key.
    wa_sort_keep({}, false);
    wa_sort_state other;
    other.fields = {"WELLNAME", "FILENAME"};
    wa_sort_read(wa_dir.c_str(), &other);
    // WELLNAME was the second key in the file and moves up to the first place when KB is dropped.
    // The free slot behind it is marked with the NO ORDERING text and position -1.
    EXPECT_EQ(other.key_count, 1);
    EXPECT_STREQ(other.keys[0], "WELLNAME");
    EXPECT_EQ(other.positions[0], 0);
    EXPECT_EQ(other.descending[0], 0);
    EXPECT_STREQ(other.keys[1], "NO ORDERING");
    EXPECT_EQ(other.positions[1], -1);

    // Without the file the state from before is not kept: reading resets it to WELLNAME alone and
    // marks the order as not known. The flag starts as true so that the call has to change it.
    std::filesystem::remove(wa_dir + "wawell.srt");
    wa_sort_read(wa_dir.c_str(), &state);
    EXPECT_EQ(state.key_count, 1);
    EXPECT_STREQ(state.keys[0], "WELLNAME");
    bool known = true;
    wa_sort_remembered(&known);
    EXPECT_FALSE(known);
}

// Whole keys in front of the damage are kept: a second record claiming 64 bytes is dropped and KB
// stays. A count of 255 gives no keys at all, even with a complete record behind it, and a record
// too short for its flag still counts as one key.
TEST(SortFile, DamagedFilesGiveWhatFits) {
    struct {
        std::string bytes;
        size_t keys;
    } cases[] = {
        {"", 0},
        {std::string("\x05\x00", 2), 0},
        {std::string("\xff\x00\x05KB\x00\x01\x00", 8), 0},
        {std::string("\x02\x00\x05KB\x00\x01\x00\x40short", 13), 1},
        {std::string("\x01\x00\x02K\x01", 5), 1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(wa_sort_decode(c.bytes).size(), c.keys);
    auto keys = wa_sort_decode(std::string("\x01\x00\x05KB\x00\x07\x00", 8));
    ASSERT_EQ(keys.size(), 1u);
    EXPECT_TRUE(keys[0].descending) << "a flag other than 1 reads as descending";
}

TEST(SortEntries, FirstValueIsTrimmed) {
    // Blanks at the end go, while the one inside the name stays.
    EXPECT_EQ(wa_entry_first_value(entry("WELLNAME:", "W 1   ", "t", "f")), "W 1");
}

// Entry 0 has the wanted text as its name and entry 1 has it as its file, in capitals. The file
// match wins although it stands later in the list. With a null file the search goes by name, also
// ignoring case, and finds entry 0.
TEST_F(SortOrder, ListReadFindsByFileBeforeName) {
    put_list(list_bytes(wa_tag_current,
                        {entry("WELLNAME:", "target", "t", "a.wr3"),
                         entry("WELLNAME:", "other", "t", "TARGET",
                               field('O', "Zone:", " Z1 ") + field('M', "Unit:", "m"))}));
    wa_entry_head head;
    ASSERT_TRUE(wa_list_read(wa_dir.c_str(), WA_WELL, "target", "target", &head));
    EXPECT_EQ(head.index, 1);
    ASSERT_EQ(head.fields.size(), 2u);
    EXPECT_STREQ(head.fields[0].code, "Zone:");
    EXPECT_STREQ(head.fields[0].value, "Z1");
    EXPECT_STREQ(head.fields[1].code, "Unit:");
    ASSERT_TRUE(wa_list_read(wa_dir.c_str(), WA_WELL, "TARGET", nullptr, &head));
    EXPECT_EQ(head.index, 0);
    // The entries are wells, so a search for cross sections passes over the same name.
    EXPECT_FALSE(wa_list_read(wa_dir.c_str(), WA_XSEC, "target", nullptr, &head));
    EXPECT_FALSE(wa_list_read((wa_dir + "nowhere").c_str(), WA_WELL, "target", nullptr, &head));
}

TEST_F(SortOrder, RebuiltWellEntryTakesTheGeneratedIdentifier) {
    fake_items items;
    // The fake store has to be installed before the rebuild, which reads and writes the well
    // through it.
    wa_set_items(&items);
    write_dict(dd_dir + "wcdn_twp.ddx", "DLS", DD_WELL);
    auto& w = items.add(wa_dir + "w1.wr3", WA_WELL);
    std::snprintf(w.info.identifier, sizeof w.info.identifier, "OLD-ID");
    std::snprintf(w.info.dict_name, sizeof w.info.dict_name, "wcdn_twp");
    std::snprintf(w.info.name, sizeof w.info.name, "  Name  ");
    w.info.units = 1;
    // KB_UNITS starts as F while the well's own units say otherwise, so the M found afterwards
    // shows that the attribute was brought into line with the well.
    w.db = {attr("WELLNAME:", "x"), attr("KB:", "0"), attr("KB_UNITS:", "F"),
            attr("LONGITUDE:", "0"), attr("LATITUDE:", "0")};
    w.has_db = true;
    w.dd = make_dict("stored", DD_WELL);
    w.has_dd = true;
    wa_entry text = UpdateWAList("w1.wr3", dd_dir.c_str(), wa_dir.c_str());
    wa_entry_head head;
    wa_parse_entry(text, &head);
    EXPECT_STREQ(head.name, "GEN-x") << "the stand-in makes identifiers from the first attribute";
    // The former identifier is not lost when the generated one takes its place: it replaces the
    // well's name.
    EXPECT_STREQ(w.info.name, "OLD-ID");
    EXPECT_STREQ(w.db[2].value, "M");
    EXPECT_STREQ(w.dd.header.title, "DLS") << "the dictionary file's current form is stored";

    // A name with a path in it and a missing file both give an empty entry, but of the two just
    // the missing file is reported, hence a single box. The error code is clear again at the end.
    EXPECT_TRUE(UpdateWAList("../w1.wr3", dd_dir.c_str(), wa_dir.c_str()).empty());
    EXPECT_TRUE(UpdateWAList("gone.wr3", dd_dir.c_str(), wa_dir.c_str()).empty());
    EXPECT_EQ(boxes.size(), 1u) << "an unreadable well file is shown";
    EXPECT_EQ(err_code(), 0);
}

TEST_F(SortOrder, LatitudeAndLongitudeFields) {
    fake_items items;
    wa_set_items(&items);
    auto& w = items.add(wa_dir + "w1.wr3", WA_WELL);
    w.info.latitude = 50.5f;
    w.info.longitude = -114.25f;
    wa_entry text = entry("WELLNAME:", "W1", "t", "w1.wr3");
    update_well_latlong(text, wa_dir.c_str());
    EXPECT_EQ(text, entry("WELLNAME:", "W1", "t", "w1.wr3",
                          field('O', "Latitude:", "-114.250000   ") +
                              field('O', "Longitude:", "50.500000   ")));
    std::string id;
    EXPECT_EQ(openwell((wa_dir + "w1.wr3").c_str(), &id), 0);
    // A failed open returns -1 and leaves the error code set for the caller, unlike the rebuild
    // above, which clears it.
    EXPECT_EQ(openwell((wa_dir + "none.wr3").c_str(), &id), -1);
    EXPECT_NE(err_code(), 0);
}

} // namespace

namespace {

TEST_F(SortOrder, BuiltInItemFilesReadRealWellFiles) {
    well_info info{};
    std::snprintf(info.identifier, sizeof info.identifier, "REAL-ID");
    std::snprintf(info.dict_name, sizeof info.dict_name, "wcdn_twp");
    r3_handle h = well_create((wa_dir + "real.wr3").c_str(), &info);
    ASSERT_GE(h, 0);
    // The new well is closed first, so the opens below work from the file and not from a handle
    // still in use.
    well_close(h);
    std::string id;
    EXPECT_EQ(openwell((wa_dir + "real.wr3").c_str(), &id), 0);
    EXPECT_EQ(id, "REAL-ID");

    int opened = wa_items().open((wa_dir + "real.wr3").c_str(), WA_WELL, false);
    ASSERT_GE(opened, 0);
    std::vector<ddinfo_entry> list;
    // A well without an attribute record returns false with no error set, so callers can tell an
    // absent record from a failed read by the error code.
    EXPECT_FALSE(wa_items().get_db(opened, WA_WELL, &list)) << "a well without attributes";
    EXPECT_EQ(err_code(), 0) << "a missing record is no fault";
    wa_items().close(opened, WA_WELL);
    opened = wa_items().open((wa_dir + "real.wr3").c_str(), WA_WELL, true);
    list.resize(1);
    std::snprintf(list[0].code, sizeof list[0].code, "WELLNAME:");
    std::snprintf(list[0].value, sizeof list[0].value, "Real");
    EXPECT_TRUE(wa_items().put_db(opened, WA_WELL, list));
    // Emptied so that the value checked below can only have come from the file.
    list.clear();
    EXPECT_TRUE(wa_items().get_db(opened, WA_WELL, &list));
    ASSERT_EQ(list.size(), 1u);
    EXPECT_STREQ(list[0].value, "Real");
    wa_items().close(opened, WA_WELL);
    // The next open is meant to fail, so the error code is cleared before it and again after it,
    // to keep that failure out of later checks.
    err_clear();
    EXPECT_LT(wa_items().open((wa_dir + "x.xsc").c_str(), WA_XSEC, false), 0);
    err_clear();
}

} // namespace
