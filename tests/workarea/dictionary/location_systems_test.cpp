/*
 * Checks the conversion between a well header and the flat list of code and value entries that
 * stores it, for the numbered location systems. A test fills a header or builds a list by hand,
 * runs the writer or the readers on it, and compares what arrives on the other side. Location
 * fields and header fields travel in the same list but are read by separate calls, so a round trip
 * needs both loc_read_list and loc_apply_header_map. The first five places of a written list are
 * left to the general attributes, which these tests skip. The last tests check the code tables
 * themselves.
 */
#include "workarea/dictionary/location_systems.h"

#include "workarea/dictionary/well_attributes.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

// Owns one header for the length of a scope, so a test that leaves early through a failed ASSERT
// still releases it. The functions under test take the raw pointer h and the header stays owned
// here.
struct header_ptr {
    well_header* h = well_newheader();
    ~header_ptr() { well_freeheader(h); }
    well_header* operator->() { return h; }
};

// Builds a list in the order the pairs are given, which matters to the tests on order and repeated
// codes. An entry starts zeroed, and snprintf cuts a text that is too long for its array and still
// ends it with a null.
std::vector<ddinfo_entry> entries(std::initializer_list<std::pair<const char*, const char*>> list) {
    std::vector<ddinfo_entry> out;
    for (auto [code, value] : list) {
        ddinfo_entry e{};
        std::snprintf(e.code, sizeof e.code, "%s", code);
        std::snprintf(e.value, sizeof e.value, "%s", value);
        out.push_back(e);
    }
    return out;
}

void apply(int system, well_header* h, const std::vector<ddinfo_entry>& list) {
    loc_apply_header_map(system, h, static_cast<int>(list.size()), list.data());
}

// The entries the writer emits from index 5, as (code, value) pairs.
std::vector<std::pair<std::string, std::string>> written(int system, well_header* h) {
    // The writer gets a bare pointer and no size, so the array must have the full list capacity
    // whatever number of entries is expected.
    std::vector<ddinfo_entry> list(ddinfo_list_capacity);
    // The result is the index after the last entry and includes the five general places: a system
    // with four header codes and no location fields returns 9, and the loop below yields entries 5
    // to 8.
    int n = loc_write_attributes(system, h->loc_list, list.data(), h);
    std::vector<std::pair<std::string, std::string>> out;
    for (int i = 5; i < n; ++i)
        out.emplace_back(list[i].code, list[i].value);
    return out;
}

// Returns the value of the first entry with this code. The text "<absent>" keeps a code that was
// not written apart from one written with an empty value, which the comment tests expect.
std::string value_written(int system, well_header* h, const std::string& code) {
    for (const auto& [c, v] : written(system, h))
        if (c == code) return v;
    return "<absent>";
}

TEST(HeaderMap, NumbersAreTrimmedAndConverted) {
    struct {
        const char* value;
        float expected;
    } cases[] = {{"  1234.5  ", 1234.5f}, {"", 0.0f}, {"12abc", 12.0f}, {"-9999.25", -9999.25f}};
    // Blanks around the number are dropped, and conversion stops at the first character that does
    // not belong to it, so "12abc" gives 12. An empty value gives 0 and not the null value,
    // although the field holds the null value in a new header.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        header_ptr h;
        apply(LOC_CDN_FPS, h.h, entries({{"RM6K1:", c.value}}));
        EXPECT_FLOAT_EQ(h->td_logged, c.expected);
    }
}

// The separator belongs to the first line: "A" alone becomes "A, " with nothing behind it, while
// an empty first line adds no separator and leaves just "B".
TEST(HeaderMap, CommentLinesAreJoined) {
    struct {
        const char* first;
        const char* second; // none: no entry
        const char* comments;
    } cases[] = {{"A", "B", "A, B"}, {"A", nullptr, "A, "}, {"", "B", "B"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.first) + "|" + (c.second ? c.second : "none"));
        header_ptr h;
        // The second line is put ahead of the first in the list, so the result "A, B" shows that
        // the codes decide the order of the text and not the places in the list.
        auto list = c.second ? entries({{"3I7OO:", c.second}, {"54X8I:", c.first}})
                             : entries({{"54X8I:", c.first}});
        apply(LOC_CDN_FPS, h.h, list);
        EXPECT_STREQ(h->comments, c.comments);
    }
}

TEST(HeaderMap, TextsAreCutToTheirFields) {
    header_ptr h;
    // The lengths are chosen around the field sizes. Forty characters are cut to 31 in text1, and
    // 79 are cut to 63 in uwi_api, one place going to the terminator each time, while
    // operator_name takes the 79 whole.
    std::string forty(40, 't'), seventy_nine(79, 'u');
    apply(LOC_CDN_FPS, h.h,
          entries({{"3CEAM:", forty.c_str()},
                   {"17HN5:", seventy_nine.c_str()},
                   {"NKHLQ:", seventy_nine.c_str()},
                   {"WELLNAME:", "ignored"}}));
    EXPECT_EQ(std::string(h->loc_blocks[0].text1), forty.substr(0, 31));
    EXPECT_EQ(std::string(h->uwi_api), seventy_nine.substr(0, 63));
    EXPECT_EQ(std::string(h->operator_name), seventy_nine);
    EXPECT_STREQ(h->name, ""); // general attributes are not read here
}

// Applying the map runs through the list in order and overwrites, so a repeated code leaves the
// value of its later entry.
TEST(HeaderMap, LastOccurrenceWins) {
    header_ptr h;
    apply(LOC_CDN_TWP, h.h, entries({{"TMAKJ:", "first"}, {"TMAKJ:", "second"}}));
    EXPECT_STREQ(h->deepest_formation, "second");
}

// The line feed after the carriage return is dropped with it, so "A\r\nB" gives "A" and "B".
// Without a carriage return the whole text goes to the first code, and the second code is still
// written with an empty value.
TEST(AttributeWriter, CommentsSplitAtTheirFirstCr) {
    struct {
        const char* comments;
        const char* first;
        const char* second;
    } cases[] = {{"A\r\nB", "A", "B"},
                 {"whole text", "whole text", ""},
                 {"A\r", "A", ""},
                 {"A\r\n", "A", ""}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.comments);
        header_ptr h;
        std::snprintf(h->comments, sizeof h->comments, "%s", c.comments);
        EXPECT_EQ(value_written(LOC_CDN_FPS, h.h, "54X8I:"), c.first);
        EXPECT_EQ(value_written(LOC_CDN_FPS, h.h, "3I7OO:"), c.second);
    }
}

TEST(AttributeWriter, NullNumbersAreWrittenAsNullText) {
    header_ptr h;
    // A new header starts with td_logged at the null value, and the writer puts that out as a
    // plain number instead of leaving the entry out or empty.
    EXPECT_EQ(value_written(LOC_CDN_FPS, h.h, "RM6K1:"), "-9999.25");
    header_ptr back;
    apply(LOC_CDN_FPS, back.h, entries({{"RM6K1:", "-9999.25"}}));
    EXPECT_FLOAT_EQ(back->td_logged, well_null_value);
}

TEST(AttributeWriter, WriterOrderBySystem) {
    // A new header has no location fields, so from index 5 on the list holds just the header codes
    // of the system, in the order of its map. The system passed to the writer picks the map,
    // although the header's own list has none set.
    auto codes = [](int system) {
        header_ptr h;
        std::vector<std::string> out;
        for (const auto& [c, v] : written(system, h.h))
            out.push_back(c);
        return out;
    };
    EXPECT_EQ(codes(LOC_SMERVOK),
              (std::vector<std::string>{"BLQV5:", "AB5U4:", "JKF69:", "EQBJX:"}));
    EXPECT_EQ(codes(LOC_WELLNAME),
              (std::vector<std::string>{"NJGUU:", "8FMX6:", "3UNEN:", "FPO0X:", "O8JLF:", "D0LRD:",
                                        "IGR6V:", "R40G5:", "FT1WE:"}));
    EXPECT_EQ(codes(LOC_USA_GCO),
              (std::vector<std::string>{"C9M35:", "RM6K1:", "3CEAM:", "TMAKJ:", "NKHLQ:", "93A8P:",
                                        "17HN5:", "JXT1F:", "54X8I:", "3I7OO:"}));
    // For these two systems one end of the order is checked: the description code closes the list
    // of the first, and the second opens with its own code.
    EXPECT_EQ(codes(LOC_USA_TWP).back(), "X76MR:");
    EXPECT_EQ(codes(LOC_INT_INT).front(), "N24NK:");
}

TEST(AttributeWriter, SixteenLocationFieldsGiveThirtyOneEntries) {
    header_ptr h;
    h->loc_list->system = LOC_CDN_NTS;
    // Sixteen fields fill the location list. With the five general places and the ten header codes
    // of LOC_USA_GCO this makes 5 + 16 + 10 = 31 entries; LOC_CDN_NTS has nine header codes and
    // gives 30.
    h->loc_list->count = 16;
    for (int i = 0; i < 16; ++i)
        std::snprintf(h->loc_list->fields[i].code, 20, "F%02d:", i);
    std::vector<ddinfo_entry> list(ddinfo_list_capacity);
    EXPECT_EQ(loc_write_attributes(LOC_CDN_NTS, h->loc_list, list.data(), h.h), 5 + 16 + 9);
    // The location list still says LOC_CDN_NTS here. The system argument decides which header
    // codes follow the fields, and the fields are copied as they stand.
    EXPECT_EQ(loc_write_attributes(LOC_USA_GCO, h->loc_list, list.data(), h.h), 5 + 16 + 10);
    h->loc_list->count = 400; // a damaged count reads no further than the 16 fields
    EXPECT_EQ(loc_write_attributes(LOC_CDN_NTS, h->loc_list, list.data(), h.h), 5 + 16 + 9);
}

// A code that is not a location code of the system, here WELLNAME:, is passed over without leaving
// a gap, so RGDFN: lands in field 1 although it is entry 2 of the list.
TEST(ListReader, FieldsInListOrderAtMostSixteen) {
    header_ptr h;
    auto list = entries({{"KFDOP:", "W4"}, {"WELLNAME:", "x"}, {"RGDFN:", "06"}});
    EXPECT_EQ(loc_read_list(LOC_CDN_TWP, 3, list.data(), h->loc_list), 0);
    ASSERT_EQ(h->loc_list->count, 2);
    EXPECT_EQ(h->loc_list->fields[0].id, 1060);
    EXPECT_STREQ(h->loc_list->fields[0].code, "KFDOP:");
    EXPECT_STREQ(h->loc_list->fields[0].value, "W4");
    EXPECT_EQ(h->loc_list->fields[1].id, 1056);

    // Twenty entries with one and the same code show two rules: repeated codes get a field apiece,
    // and reading stops when the sixteen fields are full.
    std::vector<ddinfo_entry> twenty;
    for (int i = 0; i < 20; ++i)
        twenty.push_back(entries({{"T2LYY:", "q"}})[0]);
    loc_read_list(LOC_CDN_NTS, 20, twenty.data(), h->loc_list);
    EXPECT_EQ(h->loc_list->count, 16);

    // This system has no location codes, so none of the twenty entries is taken. The count falls
    // from 16 to 0, which shows that a read starts the list afresh and does not add to it.
    ddinfo_to_loclist_wellname(20, twenty.data(), h->loc_list);
    EXPECT_EQ(h->loc_list->count, 0);

    auto sys6 = entries({{"XNV7V:", "NO"}, {"9KSR0:", "3"}});
    ddinfo_to_loclist_sys5(2, sys6.data(), h->loc_list);
    ASSERT_EQ(h->loc_list->count, 2);
    EXPECT_EQ(h->loc_list->fields[0].id, 1085);
    EXPECT_EQ(h->loc_list->fields[1].id, 1089);
}

TEST(FieldLayout, LabelsAndPlaces) {
    struct {
        int system, id;
        const char* label;
        int row, column;
    } cases[] = {
        {LOC_INT_ANS, 1017, "/Block", 1, 2},
        {LOC_USA_TWP, 1110, "Location Description", 3, 1},
        {LOC_SYSTEM_5, 1090, "", 0, 0},
        {LOC_CDN_NTS, 1046, "Location Description", 4, 1}, // an id without a code
        {LOC_USA_WTX, 1122, "Location Description 2", 3, 1},
        {LOC_WELLNAME, 1090, "", 0, 0},
        {99, 1017, "", 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.system) + "/" + std::to_string(c.id));
        // The outputs start with values that no case expects, so the unknown pairs prove that the
        // function writes an empty label and place 0, 0 itself, also for a system number that does
        // not exist.
        char label[loc_label_size] = "junk";
        int32_t row = -1, column = -1;
        loc_field_layout(c.system, c.id, label, &row, &column);
        EXPECT_STREQ(label, c.label);
        EXPECT_EQ(row, c.row);
        EXPECT_EQ(column, c.column);
    }
}

// A header with every mapped field set, written to a list and read back:
// which fields each system carries through the round trip.
TEST(FieldMaps, RoundTripBySystem) {
    // One bit for a field that can survive the trip. The comments have two bits because they come
    // back in two forms: two_lines stands for the text split over two codes and rejoined with a
    // comma, whole for a text kept under one code with its line break.
    enum : unsigned {
        td = 1,
        t1 = 2,
        deep = 4,
        op = 8,
        t4 = 16,
        uwi = 32,
        vc = 64,
        two_lines = 128,
        whole = 256
    };
    // The bits add up to 191, the set carried by most of the plain systems. The table adds vc
    // where value_c has a code, or takes a bit away where a field does not come back.
    const unsigned common = td | t1 | deep | op | t4 | uwi | two_lines;
    struct {
        int system;
        unsigned kept;
        int location_codes;
    } cases[] = {
        {LOC_CDN_NTS, common, 8},
        {LOC_CDN_FPS, common, 8},
        {LOC_CDN_PAP, common, 3},
        {LOC_CDN_TWP, common, 7},
        {LOC_INT_INT, common, 4},
        {LOC_INT_ANS, common | vc, 5},
        {LOC_SMERVOK, td | t4 | vc | whole, 8},
        {LOC_USA_GCO, common | vc, 4},
        {LOC_USA_SAP, common, 3},
        {LOC_USA_SCP, common, 3},
        {LOC_USA_TWP, common, 6},
        {LOC_USA_WTX, common & ~t1, 6},  // text1 is written empty
        {LOC_WELLNAME, common & ~t4, 0}, // text4 is written but not read
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("system " + std::to_string(c.system));
        const loc_field_map* map = loc_field_map_of(c.system);
        ASSERT_NE(map, nullptr);
        header_ptr h;
        h->td_logged = 1500.25f;
        h->value_c = 80.5f;
        std::snprintf(h->loc_blocks[0].text1, 32, "RUN1");
        std::snprintf(h->loc_blocks[0].text4, 128, "CONTRACTOR");
        std::snprintf(h->deepest_formation, 64, "DEVONIAN");
        std::snprintf(h->operator_name, 128, "OPERATOR");
        std::snprintf(h->uwi_api, 64, "100061204522W400");
        std::snprintf(h->comments, 512, "first\r\nsecond");
        h->loc_list->system = c.system;
        int n = 0;
        for (const loc_code& lc : map->loc_codes) {
            // The map also holds ids that have no code. They cannot be written to a list, so they
            // take no field here, and n ends as the number of codes the table below expects.
            if (!lc.code) continue;
            loc_field& f = h->loc_list->fields[n++];
            f.id = lc.id;
            std::snprintf(f.code, 20, "%s", lc.code);
            // The value is made from the id, for example "v1060", so a field that came back under
            // the wrong id would show in the comparison.
            std::snprintf(f.value, 192, "v%d", lc.id);
        }
        EXPECT_EQ(n, c.location_codes);
        h->loc_list->count = n;

        int count = 0;
        // The system is taken from the header's location list, which is why it was set above. The
        // list returned is released with std::free once both readers are done with it.
        ddinfo_entry* list = transfer_to_ddinfo(h.h, &count);
        ASSERT_NE(list, nullptr);
        header_ptr back;
        back->loc_list->system = c.system;
        loc_read_list(c.system, count, list, back->loc_list);
        loc_apply_header_map(c.system, back.h, count, list);
        std::free(list);

        // The comparison works in both directions: a field whose bit is clear must not come back,
        // so a newly added code fails here until its system's bits are updated.
        EXPECT_EQ(back->td_logged == 1500.25f, (c.kept & td) != 0);
        EXPECT_EQ(std::string(back->loc_blocks[0].text1) == "RUN1", (c.kept & t1) != 0);
        EXPECT_EQ(std::string(back->loc_blocks[0].text4) == "CONTRACTOR", (c.kept & t4) != 0);
        EXPECT_EQ(std::string(back->deepest_formation) == "DEVONIAN", (c.kept & deep) != 0);
        EXPECT_EQ(std::string(back->operator_name) == "OPERATOR", (c.kept & op) != 0);
        EXPECT_EQ(std::string(back->uwi_api) == "100061204522W400", (c.kept & uwi) != 0);
        EXPECT_EQ(back->value_c == 80.5f, (c.kept & vc) != 0);
        if (c.kept & two_lines) {
            EXPECT_STREQ(back->comments, "first, second");
        }
        if (c.kept & whole) {
            EXPECT_STREQ(back->comments, "first\r\nsecond");
        }
        // System 12 also writes its location description under a location
        // code, which comes back as one more location field.
        int extra = c.system == LOC_USA_TWP ? 1 : 0;
        ASSERT_EQ(back->loc_list->count, n + extra);
        // The written location fields come back first and in their old order. The extra one of
        // system 12 follows them, since the header codes stand behind the location fields in the
        // list, and it is left out of this loop.
        for (int i = 0; i < n; ++i) {
            EXPECT_EQ(back->loc_list->fields[i].id, h->loc_list->fields[i].id);
            EXPECT_STREQ(back->loc_list->fields[i].value, h->loc_list->fields[i].value);
        }
    }
}

TEST(FieldMaps, SystemTwelveWritesItsDescriptionTwice) {
    header_ptr h;
    h->loc_list->system = LOC_USA_TWP;
    h->loc_list->count = 1;
    // The same id and code are given a text in the location list, and the header gets a different
    // one, so the two copies can be told apart when they are read back.
    h->loc_list->fields[0] = {1110, "X76MR:", "from list"};
    std::snprintf(h->loc_description, 128, "from header");
    int count = 0;
    ddinfo_entry* list = transfer_to_ddinfo(h.h, &count);
    header_ptr back;
    loc_read_list(LOC_USA_TWP, count, list, back->loc_list);
    std::free(list);
    // Reading does not merge the two. The one from the location list comes first because the
    // writer puts those fields ahead of the header codes.
    ASSERT_EQ(back->loc_list->count, 2);
    EXPECT_EQ(back->loc_list->fields[0].id, 1110);
    EXPECT_STREQ(back->loc_list->fields[0].value, "from list");
    EXPECT_EQ(back->loc_list->fields[1].id, 1110);
    EXPECT_STREQ(back->loc_list->fields[1].value, "from header");
}

TEST(FieldMaps, CodesAreFiveCharactersAndUniqueWithinAMap) {
    // System numbers run from 1 to loc_system_count without a gap, so a map is expected for each
    // of them and is used without a check for null.
    for (int system = 1; system <= loc_system_count; ++system) {
        SCOPED_TRACE(system);
        const loc_field_map* map = loc_field_map_of(system);
        std::map<std::string, int> header_codes;
        for (const auto& hc : map->header_codes) {
            EXPECT_EQ(std::strlen(hc.code), 6u);
            EXPECT_EQ(hc.code[5], ':');
            // The counter is raised before it is compared: the first use of a code gives 1, a
            // second one in the same map gives 2 and fails.
            EXPECT_EQ(++header_codes[hc.code], 1) << hc.code;
        }
        for (const auto& lc : map->loc_codes) {
            if (!lc.code) continue;
            EXPECT_EQ(std::strlen(lc.code), 6u);
            // A location code is also a header code only where system 12
            // writes its description under it.
            if (header_codes.count(lc.code)) {
                // Joining the code and the system number checks both at once: "X76MR:" in system
                // 12 gives "X76MR:12", and another shared code or another system gives a different
                // text.
                EXPECT_EQ(std::string(lc.code) + std::to_string(system), "X76MR:12");
            }
        }
    }
}

} // namespace
