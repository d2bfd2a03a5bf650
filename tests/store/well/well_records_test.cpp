// Tops, TVD, check-shot and deviation records: stored bytes, reader rules,
// empty tables, damaged records and the check-shot set helpers.
#include "store/well/well_records.h"

#include "tests/store/well/well_test_support.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <cstring>
#include <functional>

namespace {

using namespace welltest;

// Every field gets a distinctive value so that a swapped offset shows up in the stored bytes:
// values run from 3 to 8, and elevation is always 800 minus depth, so a depth of 1510.5 gives
// -710.5. The name and source are cut to their fields by snprintf. An empty source and occurrence
// 1 are the defaults that the duplicate and reader tests build on.
top_entry top(const char* name, float depth, const char* source = "", int occurrence = 1) {
    top_entry t{};
    std::snprintf(t.name, sizeof t.name, "%s", name);
    t.depth = depth;
    t.elevation = 800.0f - depth;
    for (int i = 0; i < 6; ++i) t.values[i] = static_cast<float>(i + 3);
    t.state = 1;
    t.value9 = 9.5f;
    t.mark = 'M';
    t.line_width = 2.0f;
    t.line_style = 4;
    t.colour = 3;
    std::snprintf(t.source, sizeof t.source, "%s", source);
    t.occurrence = occurrence;
    return t;
}

// Keeps the set's order and the exact spelling, so one comparison checks both the sorting and
// which of several similar names survived.
std::vector<std::string> names_of(const tops_set& set) {
    std::vector<std::string> out;
    for (const top_entry& t : set.tops) out.push_back(t.name);
    return out;
}

// Tests that go through stored records use this fixture; the plain TEST groups further down work
// on structures in memory only.
class WellRecords : public well_fixture {};

TEST_F(WellRecords, TopsStoreTheirFieldsAtTheRowOffsets) {
    tops_set set;
    set.units = 1;
    set.value1 = 6;
    set.time_stamp = 1234;
    std::strcpy(set.text, "picked by hand");
    // The tops are given in depth order already, because the writer sorts the set and the offsets
    // below expect Belly River in row 0.
    set.tops = {top("Belly River", 1510.5f, "GEO"), top("Base Fish", 1820.0f)};
    well_puttops(handle, &set, 0);
    ASSERT_EQ(err_code(), 0);

    stored s = raw_record(handle, REC_TOPS, 1, 0);
    ASSERT_EQ(s.header.size(), 220u);
    EXPECT_EQ(i32_at(s.header, 0), 1);
    EXPECT_EQ(i32_at(s.header, 4), 6);
    EXPECT_EQ(i32_at(s.header, 8), 1234);
    EXPECT_EQ(text_at(s.header, 12, 80), "picked by hand");
    // The named header fields end at 12 + 80 = 92, and the rest up to 220 must be written as
    // zeros.
    EXPECT_TRUE(zero_from(s.header, 92, 220));
    ASSERT_EQ(s.data.size(), 2u * 148);
    const bytes& r = s.data;
    EXPECT_EQ(text_at(r, 0, 28), "Belly River");
    EXPECT_EQ(f32_at(r, 28), 1510.5f);
    EXPECT_EQ(f32_at(r, 32), 800.0f - 1510.5f);
    EXPECT_EQ(f32_at(r, 36), 3.0f);
    // The six values are consecutive floats from offset 36, so the last one sits at 36 + 5 * 4 =
    // 56 and holds 5 + 3 = 8.
    EXPECT_EQ(f32_at(r, 56), 8.0f);
    EXPECT_EQ(f32_at(r, 60), 9.5f);
    EXPECT_EQ(r[64], 'M');
    // The mark takes a single byte at 64, so the integers and floats after it are unaligned. The
    // row is packed by offset and can't be read by laying an ordinary struct over it.
    EXPECT_EQ(i32_at(r, 65), 1);
    EXPECT_EQ(f32_at(r, 69), 2.0f);
    EXPECT_EQ(i32_at(r, 73), 4);
    EXPECT_EQ(i32_at(r, 77), 3);
    EXPECT_EQ(text_at(r, 81, 16), "GEO");
    EXPECT_EQ(i32_at(r, 97), 1);
    EXPECT_TRUE(zero_from(r, 101, 148));

    stored old = raw_record(handle, REC_TOPS_OLD, 1, 0);
    ASSERT_EQ(old.data.size(), 2u * 92) << "the old form is written beside the new one";
    // An old row is 92 bytes and has the colour at the same offset, 77, as a new row. It ends its
    // fields at 81, where the new row starts the source, so neither source nor occurrence survives
    // in the old form.
    EXPECT_EQ(i32_at(old.data, 77), 3);
    EXPECT_TRUE(zero_from(old.data, 81, 92));
    EXPECT_EQ(text_at(old.data, 92, 28), "Base Fish");
}

TEST_F(WellRecords, TopsReadBackWithTheReadersRules) {
    tops_set set;
    top_entry odd = top("Wabamun", 2500.0f);
    odd.state = 7;
    // The deeper top comes first here, and a source of blanks stands beside the empty one, to show
    // that both count as no source.
    set.tops = {odd, top("Nordegg", 2100.0f, "  ")};
    well_puttops(handle, &set, 0);
    auto back = well_gettops(handle, 0);
    ASSERT_TRUE(back);
    ASSERT_EQ(back->tops.size(), 2u);
    EXPECT_EQ(names_of(*back), (std::vector<std::string>{"Nordegg", "Wabamun"})) << "sorted by depth";
    const top_entry& w = back->tops[1];
    EXPECT_EQ(w.state, 1) << "a state other than 0 or 1 reads as 1";
    // The row was stored with colour 3, style 4 and width 2, yet the reader gives fixed display
    // values for tops from the new record. The value and mark checked below do come back as
    // stored.
    EXPECT_EQ(w.colour, 255);
    EXPECT_EQ(w.line_style, 1);
    EXPECT_EQ(w.line_width, 0.0f);
    EXPECT_STREQ(w.source, "Velk") << "an empty source reads as the default";
    EXPECT_STREQ(back->tops[0].source, "Velk") << "a blank source reads as the default";
    EXPECT_EQ(w.value9, 9.5f);
    EXPECT_EQ(w.mark, 'M');
}

TEST_F(WellRecords, DuplicateTopsAreRemovedAndTheRestSorted) {
    tops_set set;
    // Two tops are duplicates when name, depth, occurrence and source all agree, with case and
    // outer blanks in the name ignored. Only "top a " matches the first "Top A" in full; the
    // others differ by 0.01 in depth, by occurrence 2 or by source GEO. Six tops therefore become
    // five, and the spelling kept is that of the earlier entry.
    set.tops = {top("Top B", 1200.0f), top("Top A", 1000.0f), top("top a ", 1000.0f), top("Top A", 1000.01f),
                top("Top A", 1000.0f, "", 2), top("Top A", 1000.0f, "GEO")};
    well_puttops(handle, &set, 0);
    ASSERT_EQ(err_code(), 0);
    EXPECT_EQ(set.tops.size(), 5u) << "the caller's set loses its duplicate";
    EXPECT_EQ(names_of(set), (std::vector<std::string>{"Top A", "Top A", "Top A", "Top A", "Top B"}));
    EXPECT_EQ(raw_record(handle, REC_TOPS, 1, 0).data.size(), 5u * 148);

    // A stored pair of duplicates (written by another program) reads as one.
    tops_set dup;
    dup.tops = {top("X", 10.0f), top(" x", 10.0f)};
    record_bytes b;
    // Encoding and writing directly bypasses well_puttops, which would have removed the duplicate
    // before it was stored. This leaves the reader to do the removal, here with a leading blank in
    // the name.
    tops_encode(&dup, 148, &b);
    ASSERT_EQ(R3WRITE(handle, REC_TOPS, 1, 2, b.header.data(), 220, b.data.data(), static_cast<int>(b.data.size())), 0);
    auto back = well_gettops(handle, 2);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->tops.size(), 1u);
}

TEST_F(WellRecords, OldTopsAreReadWhenNoNewRecordExists) {
    tops_set set;
    // The source GEO and occurrence 5 are set on purpose: the old form has no place for them, so
    // the reader has to supply the default source and number the tops itself. Mannville at 1700
    // becomes occurrence 1 and MANNVILLE at 1750 becomes 2.
    set.tops = {top("Mannville", 1700.0f, "GEO", 5), top("MANNVILLE", 1750.0f), top("Viking", 1300.0f)};
    well_puttops_r3r_tops(handle, &set, 0);
    ASSERT_FALSE(raw_record(handle, REC_TOPS, 1, 0).found);
    auto back = well_gettops(handle, 0);
    ASSERT_TRUE(back);
    ASSERT_EQ(back->tops.size(), 3u);
    EXPECT_EQ(names_of(*back), (std::vector<std::string>{"Viking", "Mannville", "MANNVILLE"}));
    EXPECT_EQ(back->tops[1].occurrence, 1);
    EXPECT_EQ(back->tops[2].occurrence, 2) << "repeated names count up, case ignored";
    EXPECT_STREQ(back->tops[1].source, "Velk");
    EXPECT_EQ(back->tops[1].colour, 3) << "the old form keeps its display attributes";

    // Writing back a set that was read from the old form creates the new record and keeps an old
    // one beside it.
    well_puttops(handle, back.get(), 0);
    EXPECT_TRUE(raw_record(handle, REC_TOPS, 1, 0).found);
    EXPECT_TRUE(raw_record(handle, REC_TOPS_OLD, 1, 0).found);
}

TEST_F(WellRecords, AnEmptyTopsSetDeletesBothRecordsWithoutAFault) {
    tops_set empty;
    well_puttops(handle, &empty, 0);
    EXPECT_EQ(err_code(), 0) << "deleting records that are not there is no fault";
    tops_set set;
    set.tops = {top("A", 1.0f)};
    well_puttops(handle, &set, 0);
    well_puttops(handle, &empty, 0);
    EXPECT_EQ(err_code(), 0);
    EXPECT_FALSE(raw_record(handle, REC_TOPS, 1, 0).found);
    // The old record has to go as well: the reader falls back on it when there is no new one, so a
    // leftover would bring the deleted tops back.
    EXPECT_FALSE(raw_record(handle, REC_TOPS_OLD, 1, 0).found);
    EXPECT_FALSE(well_gettops(handle, 0));
}

TEST_F(WellRecords, LongTopTextsAreCutInTheCallersSet) {
    tops_set set;
    top_entry t = top("", 5.0f);
    // Fills the whole field and leaves no terminator, so the writer must cut the text before
    // treating it as a string. The set's text gets the same treatment below.
    std::memset(t.name, 'n', sizeof t.name);
    set.tops = {t};
    std::memset(set.text, 't', sizeof set.text);
    well_puttops(handle, &set, 0);
    EXPECT_EQ(std::string(set.tops[0].name), std::string(27, 'n'));
    EXPECT_EQ(std::string(set.text), std::string(79, 't'));
    stored s = raw_record(handle, REC_TOPS, 1, 0);
    // The last of the 28 name bytes is the terminator, and the depth right behind it must be
    // untouched by the long name.
    EXPECT_EQ(s.data[27], 0);
    EXPECT_EQ(f32_at(s.data, 28), 5.0f);
}

TEST_F(WellRecords, TvdTableRoundTripsAndAnEmptiedTableReadsEmpty) {
    tvd_data tvd;
    tvd.units = 0;
    tvd.time_stamp = 99;
    std::strcpy(tvd.text, "minimum curvature");
    tvd.rows = {{100.0f, 100.0f}, {500.0f, 498.5f}, {900.0f, 880.25f}};
    well_puttvd(handle, &tvd, 0);
    ASSERT_EQ(err_code(), 0);
    stored s = raw_record(handle, REC_TVD, 1, 0);
    ASSERT_EQ(s.header.size(), 216u);
    EXPECT_EQ(i32_at(s.header, 4), 99);
    EXPECT_EQ(text_at(s.header, 8, 80), "minimum curvature");
    // Three rows of 40 bytes each. A row holds depth and TVD as two floats and zeros for the
    // remaining 32 bytes, so the second row starts at 40 and its padding runs from 48 to 80.
    ASSERT_EQ(s.data.size(), 120u);
    EXPECT_EQ(f32_at(s.data, 40), 500.0f);
    EXPECT_EQ(f32_at(s.data, 44), 498.5f);
    EXPECT_TRUE(zero_from(s.data, 48, 80));

    auto back = well_gettvd(handle, 0);
    ASSERT_TRUE(back);
    ASSERT_EQ(back->rows.size(), 3u);
    EXPECT_EQ(back->rows[2].tvd, 880.25f);
    EXPECT_STREQ(back->text, "minimum curvature");

    // Unlike an empty tops set, an empty TVD table keeps its record: the header is still written,
    // which is why the new units come back. The stored rows must be dropped as a separate matter,
    // since a write without data leaves the earlier data in place, as the deviation test shows.
    tvd.rows.clear();
    tvd.units = 1;
    well_puttvd(handle, &tvd, 0);
    ASSERT_EQ(err_code(), 0);
    back = well_gettvd(handle, 0);
    ASSERT_TRUE(back);
    EXPECT_TRUE(back->rows.empty()) << "the old rows must not come back";
    EXPECT_EQ(back->units, 1);
}

TEST_F(WellRecords, DeviationRoundTripsAndTakesItsCountFromTheData) {
    deviation d;
    d.units = 1;
    d.kind = 2;
    d.time_stamp = 55;
    d.value1 = 1.5f;
    d.value2 = 1000.0f;
    std::strcpy(d.text, "gyro survey");
    d.byte1 = 'a';
    d.byte2 = 'b';
    d.short1 = -300;
    for (int i = 0; i < 15; ++i) d.values[i] = i * 1.25;
    d.byte3 = 'c';
    d.byte4 = 'd';
    d.double1 = 123.456;
    d.double2 = -7.5;
    d.stations = {{{0.0f, 0.0f, 0.0f}}, {{2.5f, 45.0f, 300.0f}}};
    well_putdeviation(handle, &d, 0);
    ASSERT_EQ(err_code(), 0);

    stored s = raw_record(handle, REC_DEVIATION, 1, 0);
    const bytes& h = s.header;
    ASSERT_EQ(h.size(), 366u);
    // Offset 4 holds the number of stations and offset 8 the kind; both happen to be 2 here.
    EXPECT_EQ(i32_at(h, 4), 2);
    EXPECT_EQ(i32_at(h, 8), 2);
    EXPECT_EQ(f32_at(h, 20), 1000.0f);
    EXPECT_EQ(text_at(h, 24, 80), "gyro survey");
    EXPECT_EQ(h[104], 'a');
    EXPECT_EQ(h[105], 'b');
    EXPECT_EQ(i16_at(h, 106), -300);
    // The fifteen doubles run from 108 to 228, so the last is at 108 + 112 = 220. The two single
    // bytes that follow put the next doubles at 230 and 238, off any 8-byte boundary.
    EXPECT_EQ(f64_at(h, 108 + 8 * 14), 14 * 1.25);
    EXPECT_EQ(h[228], 'c');
    EXPECT_EQ(f64_at(h, 230), 123.456);
    EXPECT_EQ(f64_at(h, 238), -7.5);
    EXPECT_TRUE(zero_from(h, 246, 366));
    // Each station takes 44 bytes, of which the first 12 are its three floats; 44 + 8 is the third
    // float of the second station.
    ASSERT_EQ(s.data.size(), 88u);
    EXPECT_EQ(f32_at(s.data, 44 + 8), 300.0f);

    // The count at offset 4 is not what the reader believes.
    bytes patched = h;
    put32(patched, 4, 99);
    // Passing no data replaces only the header and leaves the 88 stored bytes alone. The reader
    // then divides 88 by 44 and finds two stations, whatever the 99 in the header says.
    R3WRITE(handle, REC_DEVIATION, 1, 0, patched.data(), 366, nullptr, 0);
    auto back = well_getdeviation(handle, 0);
    ASSERT_TRUE(back);
    ASSERT_EQ(back->stations.size(), 2u);
    EXPECT_EQ(back->stations[1].v[1], 45.0f);
    EXPECT_EQ(back->short1, -300);
    EXPECT_EQ(back->values[14], 14 * 1.25);
    EXPECT_EQ(back->double1, 123.456);
    EXPECT_EQ(back->byte4, 'd');

    d.stations.clear();
    well_putdeviation(handle, &d, 0);
    back = well_getdeviation(handle, 0);
    ASSERT_TRUE(back);
    EXPECT_TRUE(back->stations.empty()) << "the old stations must not come back";
}

// Samples follow a fixed pattern: sample i has depth 100 * (i + 1) and time 1000 * (i + 1), and
// only the first carries the flag. Tests that need just an id and a name pass 0 samples.
cshot_set make_set(int id, const char* name, int samples) {
    cshot_set s;
    s.id = id;
    std::snprintf(s.name, sizeof s.name, "%s", name);
    std::strcpy(s.type, "Check shots");
    std::strcpy(s.source, "Velk");
    s.units = 0;
    s.value1 = 4;
    s.value2 = 9;
    s.datum1 = 812.5f;
    s.datum2 = 10.0f;
    s.time_stamp1 = 111;
    std::strcpy(s.comment, "Imported from ASCII file shots.txt");
    s.time_stamp2 = 222;
    for (int i = 0; i < samples; ++i) s.samples.push_back({100.0f * static_cast<float>(i + 1), 1000 * (i + 1), i, static_cast<char>(i == 0)});
    return s;
}

TEST_F(WellRecords, CheckShotSetsRoundTripInTheirStoredLayout) {
    cshot_list list;
    list.sets = {make_set(1, "Checkshots 1", 3), make_set(4, "VSP 2", 1)};
    list.active_id = 4;
    well_putallcshot(handle, &list, 0);
    ASSERT_EQ(err_code(), 0);

    stored s = raw_record(handle, REC_CSHOT, 1, 0);
    ASSERT_EQ(s.header.size(), 44u);
    EXPECT_EQ(i32_at(s.header, 0), 2);
    EXPECT_EQ(i32_at(s.header, 4), 4);
    // Each set is a 288-byte block followed at once by its own 45-byte samples, so the start of a
    // set depends on the sample counts of those before it. The second one begins at 288 + 3 * 45 =
    // 423, and the whole comes to 756 bytes.
    ASSERT_EQ(s.data.size(), 288u + 3 * 45 + 288 + 45);
    const bytes& d = s.data;
    EXPECT_EQ(i32_at(d, 0), 1);
    EXPECT_EQ(text_at(d, 4, 25), "Checkshots 1");
    EXPECT_EQ(text_at(d, 29, 17), "Check shots");
    EXPECT_EQ(text_at(d, 46, 17), "Velk");
    EXPECT_EQ(i32_at(d, 67), 3);
    EXPECT_EQ(i32_at(d, 71), 4);
    EXPECT_EQ(i32_at(d, 75), 9);
    EXPECT_EQ(f32_at(d, 79), 812.5f);
    EXPECT_EQ(i32_at(d, 87), 111);
    EXPECT_EQ(text_at(d, 91, 80), "Imported from ASCII file shots.txt");
    EXPECT_EQ(i32_at(d, 171), 222);
    EXPECT_TRUE(zero_from(d, 175, 288));
    EXPECT_EQ(f32_at(d, 288 + 45), 200.0f);
    EXPECT_EQ(i32_at(d, 288 + 45 + 4), 2000);
    EXPECT_EQ(d[288 + 12], 1) << "sample flag";
    EXPECT_TRUE(zero_from(d, 288 + 13, 288 + 45));
    EXPECT_EQ(i32_at(d, 288 + 135), 4) << "the second set follows the first one's samples";

    // The reader hands out the set whose id equals the active id as a separate object, while the
    // returned list still holds both sets.
    std::unique_ptr<cshot_set> active;
    auto back = well_getallcshot(handle, 0, &active);
    ASSERT_TRUE(back);
    ASSERT_EQ(back->sets.size(), 2u);
    EXPECT_EQ(back->sets[0].samples.size(), 3u);
    EXPECT_EQ(back->sets[0].samples[2].time, 3000);
    EXPECT_EQ(back->sets[0].value2, 0) << "value 2 reads back as 0";
    EXPECT_STREQ(back->sets[1].name, "VSP 2");
    ASSERT_TRUE(active);
    EXPECT_EQ(active->id, 4);
    EXPECT_EQ(active->samples.size(), 1u);
}

TEST_F(WellRecords, AMissingActiveSetClearsTheActiveId) {
    cshot_list list;
    list.sets = {make_set(1, "A", 1)};
    list.active_id = 5;
    well_putallcshot(handle, &list, 0);
    // Starts with a set in place, so the final check proves that the reader empties the pointer
    // when no set has the active id and doesn't merely leave it alone.
    std::unique_ptr<cshot_set> active = std::make_unique<cshot_set>();
    auto back = well_getallcshot(handle, 0, &active);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->active_id, 0);
    EXPECT_FALSE(active);
}

TEST_F(WellRecords, AnEmptyCheckShotListDeletesTheRecordWithoutAFault) {
    cshot_list empty;
    well_putallcshot(handle, &empty, 0);
    EXPECT_EQ(err_code(), 0) << "no record to delete is no fault";
    cshot_list list;
    list.sets = {make_set(1, "A", 2)};
    well_putallcshot(handle, &list, 0);
    well_putallcshot(handle, &empty, 0);
    EXPECT_EQ(err_code(), 0);
    // The list record is removed outright, so reading gives no list at all, in contrast to the old
    // table below, which stays readable with no samples.
    EXPECT_FALSE(well_getallcshot(handle, 0, nullptr));
}

TEST_F(WellRecords, OldCheckShotTableRoundTripsAndEmptiesCleanly) {
    // The id and name given here have no place in the old table, which holds a single set: its
    // 288-byte header carries the count, datums, time stamp and comment, and the samples form the
    // data part.
    cshot_set set = make_set(3, "ignored", 4);
    well_putcshot(handle, &set, 0);
    ASSERT_EQ(err_code(), 0);
    stored s = raw_record(handle, REC_CSHOT_OLD, 1, 0);
    ASSERT_EQ(s.header.size(), 288u);
    EXPECT_EQ(i32_at(s.header, 4), 4);
    EXPECT_EQ(f32_at(s.header, 8), 812.5f);
    EXPECT_EQ(i32_at(s.header, 16), 111);
    EXPECT_EQ(text_at(s.header, 20, 80), "Imported from ASCII file shots.txt");
    EXPECT_TRUE(zero_from(s.header, 100, 288));
    EXPECT_EQ(s.data.size(), 4u * 45);

    auto back = well_getcshot(handle, 0);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->samples.size(), 4u);
    EXPECT_EQ(back->datum2, 10.0f);
    EXPECT_EQ(back->id, 0) << "the old table has no id";
    EXPECT_STREQ(back->name, "");

    set.samples.clear();
    well_putcshot(handle, &set, 0);
    back = well_getcshot(handle, 0);
    ASSERT_TRUE(back);
    EXPECT_TRUE(back->samples.empty()) << "the old samples must not come back";
}

TEST(CheckShotDecode, DamagedCountsAreRefused) {
    cshot_list list;
    list.sets = {make_set(1, "A", 2), make_set(2, "B", 1)};
    record_bytes good;
    cshot_list_encode(&list, &good);
    // Each case overwrites one 32-bit count in a well-formed encoding of 288 + 90 + 288 + 45 = 711
    // data bytes. Ten samples in the first set would need 450 bytes where 423 follow its block;
    // two in the second would need 90 where 45 remain.
    struct {
        const char* what;
        size_t at;   // in the header part when below 44 + ..., else in the data part
        // Chooses the part to patch; the offset counts from the start of that part.
        bool header;
        // Unsigned so that bit patterns can be given directly: 0xFFFFFFFF is read back as a count
        // of -1, and 0x80000000 as the lowest 32-bit integer.
        uint32_t value;
    } cases[] = {
        {"more sets than the data holds", 0, true, 3},
        {"negative set count", 0, true, 0xFFFFFFFF},
        {"huge set count", 0, true, 0x7FFFFFFF},
        {"sample count beyond the data", 67, false, 10},
        {"negative sample count", 67, false, 0x80000000},
        {"second set's samples beyond the data", 288 + 90 + 67, false, 2},
    };
    for (const auto& c : cases) {
        // A fresh copy for each case keeps one damaged count from hiding the effect of the next.
        record_bytes b = good;
        put32(c.header ? b.header : b.data, c.at, c.value);
        cshot_list out;
        EXPECT_EQ(cshot_list_decode(b.header, b.data, &out), ERR_CONTENT) << c.what;
    }
    cshot_list out;
    // The unpatched bytes must still decode, which shows that the refusals above come from the
    // changed counts alone.
    EXPECT_EQ(cshot_list_decode(good.header, good.data, &out), 0);
    EXPECT_EQ(out.sets.size(), 2u);
}

TEST_F(WellRecords, ADamagedCheckShotRecordIsReportedUnderTheReader) {
    bytes header(44, 0);
    // Claims 1000 sets where 300 bytes have room for one 288-byte block at most.
    put32(header, 0, 1000);
    bytes data(300, 0);
    ASSERT_EQ(R3WRITE(handle, REC_CSHOT, 1, 0, header.data(), 44, data.data(), 300), 0);
    EXPECT_FALSE(well_getallcshot(handle, 0, nullptr));
    EXPECT_EQ(err_code(), ERR_CONTENT);
    // The fault carries the name of the public reader, not that of the decoder that found the bad
    // count.
    EXPECT_EQ(name_at(0), "well_getallcshot");
    err_clear();
}

TEST_F(WellRecords, WritersWithoutAStructureReportABadArgument) {
    struct {
        const char* name;
        std::function<void()> call;
    } cases[] = {
        {"well_puttops", [&] { well_puttops(handle, nullptr, 0); }},
        {"well_puttvd", [&] { well_puttvd(handle, nullptr, 0); }},
        {"well_putallcshot", [&] { well_putallcshot(handle, nullptr, 0); }},
        {"well_putcshot", [&] { well_putcshot(handle, nullptr, 0); }},
        {"well_putdeviation", [&] { well_putdeviation(handle, nullptr, 0); }},
    };
    for (auto& c : cases) {
        // Clearing first ensures that the code and name checked below come from this call and not
        // from the previous writer.
        err_clear();
        c.call();
        EXPECT_EQ(err_code(), ERR_ARGUMENT) << c.name;
        EXPECT_EQ(name_at(0), c.name);
    }
    err_clear();
}

TEST_F(WellRecords, MissingRecordsReadAsNoneWithoutAFault) {
    EXPECT_FALSE(well_gettops(handle, 7));
    EXPECT_FALSE(well_gettvd(handle, 7));
    EXPECT_FALSE(well_getallcshot(handle, 7, nullptr));
    EXPECT_FALSE(well_getcshot(handle, 7));
    EXPECT_FALSE(well_getdeviation(handle, 7));
    // A missing record and a damaged one both give an empty result; only the error code, 0 here
    // and ERR_CONTENT for damage, tells them apart.
    EXPECT_EQ(err_code(), 0);
}

TEST(CheckShotNames, NextIdCountsFromTheLargest) {
    cshot_list list;
    EXPECT_EQ(next_cshot_id(nullptr), 1);
    EXPECT_EQ(next_cshot_id(&list), 1);
    // The largest id is in the middle and the list has three sets, so neither the last id nor the
    // size would give 8.
    list.sets = {make_set(3, "a", 0), make_set(7, "b", 0), make_set(2, "c", 0)};
    EXPECT_EQ(next_cshot_id(&list), 8);
    list.sets = {make_set(-5, "a", 0)};
    // Ids below zero don't pull the result down: -5 gives 1, not -4.
    EXPECT_EQ(next_cshot_id(&list), 1);
    list.sets = {make_set(INT_MAX, "a", 0)};
    EXPECT_EQ(next_cshot_id(&list), 1) << "an overflowing id starts again at 1";
}

TEST(CheckShotNames, MadeNamesAreUniqueAndFitTheField) {
    cshot_list list;
    // The second name differs in case from the generated form, yet it still blocks number 2, so
    // the first free default name is "Checkshots 3".
    list.sets = {make_set(1, "Checkshots 1", 0), make_set(2, "CHECKSHOTS 2", 0)};
    struct {
        const char* text;
        const cshot_list* list;
        int id;
        const char* expected;
    } cases[] = {
        {"", &list, 9, "Checkshots 3"},
        {"", &list, 1, "Checkshots 1"},   // its own name does not count
        {"", nullptr, 9, "Checkshots 1"},
        {"My very long check shot set name", &list, 9, "My very long check s 1"},
        {"VSP", &list, 9, "VSP 1"},
    };
    for (const auto& c : cases) {
        // The buffer is both input and output: it holds the wanted text and receives the finished
        // name. The long text is already cut to 24 characters here; the function then keeps 20 of
        // them, leaving room for a blank and a number. A number is added even when the bare text
        // is free, as "VSP" shows.
        char name[25] = {};
        std::snprintf(name, sizeof name, "%s", c.text);
        EXPECT_EQ(make_cshot_name(c.list, name, c.id), 1);
        EXPECT_STREQ(name, c.expected) << c.text;
    }
    // Id 5 is another set, so the name is taken once case and outer blanks are ignored. Under id 1
    // the same name belongs to the set itself and counts as unique.
    EXPECT_EQ(cshot_name_unique(&list, "  checkshots 1 ", 5), 0);
    EXPECT_EQ(cshot_name_unique(&list, "checkshots 1", 1), 1);
    EXPECT_EQ(cshot_name_unique(nullptr, "x", 1), 1);
}

TEST(CheckShotNames, CopiesAreDeep) {
    cshot_list list;
    list.sets = {make_set(1, "A", 2)};
    auto copy = copy_cshot_list(&list);
    ASSERT_TRUE(copy);
    // Changes a sample, the innermost level, since a copy that shared its samples with the source
    // would show -1 instead of 100.
    list.sets[0].samples[0].depth = -1.0f;
    EXPECT_EQ(copy->sets[0].samples[0].depth, 100.0f);
    // Freeing also clears the caller's own pointer, so it can't be left pointing at a list that is
    // gone.
    free_cshot_list(copy);
    EXPECT_FALSE(copy);
}

} // namespace
