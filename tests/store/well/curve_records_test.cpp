// Curve records: the three stored shapes, descriptor forms, modes, companion
// lookups, and damaged records refused without reading past them.
#include "store/well/curve_records.h"

#include "store/records/byte_order.h"
#include "tests/store/well/well_test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>

namespace {

using namespace welltest;

// Builds a log whose fields mostly hold different values, so that a field stored at the wrong
// offset shows up as a wrong number. The bottom depth follows from the count: 1000 samples at step
// 0.5 from 100 end at 100 + 0.5 * 999 = 599.5.
well_log log_1d(int type, int instance, int samples) {
    well_log log;
    log.type = type;
    log.instance = instance;
    log.time_stamp = 1700000000;
    std::strcpy(log.desc.name, "GR");
    std::strcpy(log.desc.short_code, "GR");
    log.desc.unit_system = 1;
    std::strcpy(log.desc.units, "API");
    std::strcpy(log.desc.second_units, "GAPI");
    for (int i = 0; i < 6; ++i) log.desc.values[i] = 10.0f * static_cast<float>(i + 1);
    log.desc.depth_units = 1;
    log.desc.top_depth = 100.0f;
    log.desc.bottom_depth = 100.0f + 0.5f * static_cast<float>(samples - 1);
    log.desc.step = 0.5f;
    for (int i = 0; i < 11; ++i) log.desc.display[i] = 100 + i;
    std::strcpy(log.desc.text1, "text one");
    log.desc.int1 = 11;
    log.desc.int2 = 22;
    std::strcpy(log.desc.text2, "t2");
    std::strcpy(log.desc.text3, "text three");
    log.spare = 77;
    log.sample_count = samples;
    log.samples.resize(static_cast<size_t>(samples));
    // Indices 3, 13, 23 and so on are nulls, so the round trip covers gaps as well as values.
    for (int i = 0; i < samples; ++i) log.samples[static_cast<size_t>(i)] = i % 10 == 3 ? WELL_NULL : 0.25f * static_cast<float>(i);
    return log;
}

// Builds a two-dimensional curve with one trace per entry in lengths. An entry of 0 means a full
// trace of spt samples; no entry may exceed spt, because each trace is allocated with exactly spt
// floats.
well_log log_2d(std::vector<uint32_t> lengths, int spt) {
    well_log log;
    log.type = 5005;
    log.instance = 2;
    log.index_kind = 1;
    std::strcpy(log.desc.name, "SEISMIC");
    for (int i = 0; i < 10; ++i) log.desc.values[i] = 1.5f * static_cast<float>(i);
    for (int i = 0; i < 6; ++i) log.desc.display[i] = 40 + i;
    size_t n = lengths.size();
    log.sample_count = spt;
    log.trace_count = static_cast<int32_t>(n);
    log.traces.assign(n, std::vector<float>(static_cast<size_t>(spt), 0.0f));
    for (size_t t = 0; t < n; ++t) {
        size_t len = lengths[t] > 0 ? lengths[t] : static_cast<size_t>(spt);
        // The value tells trace and position: the first sample of trace 2 is 2000 and the last of
        // a full trace 3 with 100 samples is 3099. A trace packed at the wrong place is seen at
        // once.
        for (size_t j = 0; j < len; ++j) log.traces[t][j] = static_cast<float>(1000 * (t + 1) + j);
    }
    // The lengths are handed on as given, so a 0 stays a 0 here although the trace was filled
    // completely.
    log.trace_lengths = lengths;
    log.trace_values1 = std::vector<float>(n, 0.5f);
    log.trace_flags = std::vector<uint32_t>(n, 0xABCDu);
    log.trace_int1 = 5;
    log.trace_ints[0] = 2;
    log.trace_ints[1] = 3;
    log.trace_ints[2] = 4;
    log.trace_ints[3] = 55;   // not stored
    log.trace_ints[4] = 6;
    log.trace_int7 = 7;
    log.trace_geometry.emplace(n);
    for (size_t t = 0; t < n; ++t)
        for (int k = 0; k < 7; ++k) (*log.trace_geometry)[t][static_cast<size_t>(k)] = static_cast<float>(t * 10 + k);
    crv_extra_list extra{};
    // Word 5 carries the number of values that follow and has to agree with the size of values;
    // the writer refuses a list where it is larger.
    extra.words[5] = 3;
    extra.values = {9, 8, 7};
    log.extra_list = extra;
    return log;
}

well_log text_curve(std::vector<std::string> texts) {
    well_log log;
    log.type = CRV_TEXT;
    log.instance = 1;
    std::strcpy(log.desc.name, "NOTES");
    // A text curve has no sampling step; the field carries the number of items instead.
    log.desc.step = static_cast<float>(texts.size());
    int words = 0;
    for (size_t i = 0; i < texts.size(); ++i) {
        crv_text_item item;
        item.length = static_cast<int32_t>(texts[i].size());
        item.depth = 1000.0f + static_cast<float>(i);
        item.time = 0.5f * static_cast<float>(i);
        item.text = texts[i];
        log.text_items.push_back(item);
        // Each item takes a 12-byte head plus its text, rounded up to whole 4-byte words. "Core 1"
        // needs (12 + 6 + 3) / 4 = 5 words. Items are stored without padding between them, so the
        // sum is always enough and may leave a few bytes over.
        words += (12 + item.length + 3) / 4;
    }
    log.sample_count = words;
    return log;
}

// Adds a reader that also checks the returned count against the list, so a failed read, which
// returns -1, is reported even when the caller looks only at the logs.
class CurveRecords : public well_fixture {
protected:
    std::vector<well_log> read(int type, int instance, int mode = CRV_GET_ALL) {
        std::vector<well_log> logs;
        int n = WELL_GETCURVE(handle, mode, type, instance, &logs, 0);
        EXPECT_EQ(n, static_cast<int>(logs.size()));
        return logs;
    }
};

TEST_F(CurveRecords, OneDimensionalCurveStoresItsHeaderAndSamplesAtTheirOffsets) {
    well_log log = log_1d(5501, 3, 1000);
    log.owner_instance = 4;
    log.set_id = 2;
    log.link_ext = crv_link_ext{1, 2, 3, 4.5, 5, 6, 7};
    ASSERT_EQ(well_putcurve(handle, CRV_PUT_ALL, &log, 0), 0);

    stored s = raw_record(handle, 5501, 3, 0);
    // The header is 8 bytes, a descriptor area of 380 bytes up to offset 388, and 80 bytes for the
    // fields behind it. These offsets are the file format: a change that moves one makes stored
    // records unreadable.
    ASSERT_EQ(s.header.size(), 468u);
    ASSERT_EQ(s.data.size(), 4000u);
    const bytes& h = s.header;
    EXPECT_EQ(i32_at(h, 0), 0);
    EXPECT_EQ(i32_at(h, 4), 1700000000);
    EXPECT_EQ(text_at(h, 8, 40), "GR");
    EXPECT_EQ(text_at(h, 48, 4), "GR");
    EXPECT_EQ(i32_at(h, 52), 1);
    EXPECT_EQ(text_at(h, 56, 12), "API");
    EXPECT_EQ(text_at(h, 68, 12), "GAPI");
    EXPECT_EQ(f32_at(h, 80), 10.0f);
    EXPECT_EQ(f32_at(h, 100), 60.0f);
    EXPECT_EQ(i32_at(h, 104), 1) << "depth units";
    EXPECT_EQ(f32_at(h, 108), 100.0f) << "top depth";
    EXPECT_EQ(f32_at(h, 112), 599.5f) << "bottom depth";
    EXPECT_EQ(f32_at(h, 116), 0.5f) << "step";
    EXPECT_EQ(i32_at(h, 128), 100) << "display int 1";
    // Entries 1 to 5 are skipped in form A: entry 0 lies at 128 and entry 6 follows directly at
    // 132, so entry 10 lands at 132 + 4 * 4 = 148.
    EXPECT_EQ(i32_at(h, 132), 106) << "form A stores the five display ints after the memory-only five";
    EXPECT_EQ(i32_at(h, 148), 110);
    EXPECT_EQ(text_at(h, 152, 28), "text one");
    EXPECT_EQ(i32_at(h, 180), 11);
    EXPECT_EQ(i32_at(h, 184), 22);
    EXPECT_EQ(text_at(h, 188, 8), "t2");
    EXPECT_EQ(text_at(h, 196, 32), "text three");
    EXPECT_TRUE(zero_from(h, 228, 388)) << "descriptor area is zero after its last field";
    EXPECT_EQ(i32_at(h, 388), 77);
    EXPECT_EQ(i32_at(h, 392), 4);
    EXPECT_EQ(i32_at(h, 396), 2);
    // The word at 400 comes ahead of the link fields, which run from 404 to 435. Three ints fill
    // 404 to 415, so the double falls on 416, a multiple of 8.
    EXPECT_EQ(i32_at(h, 400), 1);
    EXPECT_EQ(i32_at(h, 404), 1);
    EXPECT_EQ(i32_at(h, 412), 3);
    EXPECT_EQ(f64_at(h, 416), 4.5);
    EXPECT_EQ(i32_at(h, 432), 7);
    EXPECT_TRUE(zero_from(h, 436, 468));
    // Index 3 is the first null that log_1d places; it is stored as an ordinary float, without a
    // marker of its own.
    EXPECT_EQ(f32_at(s.data, 4 * 3), WELL_NULL);
    EXPECT_EQ(f32_at(s.data, 4 * 999), 0.25f * 999);

    auto logs = read(5501, 3);
    ASSERT_EQ(logs.size(), 1u);
    const well_log& back = logs[0];
    EXPECT_EQ(back.sample_count, 1000);
    EXPECT_EQ(back.samples, log.samples);
    EXPECT_EQ(back.owner_instance, 4);
    EXPECT_EQ(back.set_id, 2);
    ASSERT_TRUE(back.link_ext.has_value());
    EXPECT_EQ(back.link_ext->double3, 4.5);
    EXPECT_EQ(back.link_ext->int6, 7);
    EXPECT_STREQ(back.desc.text3, "text three");
    EXPECT_EQ(back.desc.display[6], 106);
    EXPECT_EQ(back.desc.display[1], 0) << "memory-only display ints are not stored";
}

// A last sample reads back as written, also right after a null: a log whose
// row before the last is a gap keeps its last value.
TEST_F(CurveRecords, ALastSampleAfterANullReadsBackAsWritten) {
    // The cases set the last sample after a null, after a value and alone, in both descriptor
    // forms. The fifth makes sure that a last sample which really is null stays null.
    struct {
        std::vector<float> samples;
        int index_kind;
        float last;
    } cases[] = {
        {{1.0f, WELL_NULL, 12.5f}, 0, 12.5f},
        {{1.0f, 3.0f, 12.5f}, 0, 12.5f},
        {{WELL_NULL, 12.5f}, 0, 12.5f},
        {{1.0f, WELL_NULL, 12.5f}, 1, 12.5f},
        {{1.0f, WELL_NULL, WELL_NULL}, 0, WELL_NULL},
        {{12.5f}, 0, 12.5f},
    };
    int instance = 1;
    for (const auto& c : cases) {
        // Each case gets an instance of its own, so no case reads a record left by another. The
        // samples and their count are filled in afterwards from the table.
        well_log log = log_1d(5502, instance, 0);
        log.index_kind = c.index_kind;
        log.samples.assign(c.samples.begin(), c.samples.end());
        log.sample_count = static_cast<int32_t>(c.samples.size());
        well_putcurve(handle, CRV_PUT_ALL, &log, 0);
        auto logs = read(5502, instance);
        ASSERT_EQ(logs.size(), 1u);
        EXPECT_EQ(logs[0].samples.back(), c.last) << "case " << instance;
        ++instance;
    }
}

TEST_F(CurveRecords, FlagBitsAboveTheStoredOnesStayInMemoryOnly) {
    well_log log = log_1d(5503, 1, 4);
    // Of 0x18001 only bit 0x0001 is stored, and of 0x2005 only 0x0005. The higher bits are lost on
    // the way through the file without an error.
    log.desc.flags1 = 0x18001;
    log.desc.flags2 = 0x2005;
    well_putcurve(handle, CRV_PUT_ALL, &log, 0);
    stored s = raw_record(handle, 5503, 1, 0);
    EXPECT_EQ(i32_at(s.header, 120), 0x0001);
    EXPECT_EQ(i32_at(s.header, 124), 0x0005);
    auto logs = read(5503, 1);
    ASSERT_EQ(logs.size(), 1u);
    EXPECT_EQ(logs[0].desc.flags1, 0x0001);
    EXPECT_EQ(logs[0].desc.flags2, 0x0005);

    // Unpacking into a descriptor keeps its higher bits.
    crv_desc into{};
    into.flags1 = 0x40000;
    into.flags2 = 0x8000;
    // Unpacking merges instead of assigning: 0x40000 with a stored 0x0001 gives 0x40001. A caller
    // who reuses a descriptor therefore keeps its memory-only bits. The span covers just the
    // 380-byte descriptor area behind the first 8 bytes.
    crv_desc_unpack_a(&into, std::span<const uint8_t>(s.header).subspan(8, 380));
    EXPECT_EQ(into.flags1, 0x40001);
    EXPECT_EQ(into.flags2, 0x8005);
}

TEST_F(CurveRecords, FormBStoresTenValuesAndSixDisplayInts) {
    well_log log = log_1d(5504, 1, 8);
    // index_kind selects the descriptor form: 0 stores form A and 1 stores form B. It is written
    // as the first word of the header, so a reader can tell which layout follows.
    log.index_kind = 1;
    for (int i = 0; i < 10; ++i) log.desc.values[i] = static_cast<float>(i) + 0.25f;
    well_putcurve(handle, CRV_PUT_ALL, &log, 0);
    stored s = raw_record(handle, 5504, 1, 0);
    EXPECT_EQ(i32_at(s.header, 0), 1);
    // Values 7 to 10 occupy descriptor offsets 96 to 111, the same bytes that form A uses for
    // depth units, top, bottom and step. Reading a record with the wrong form would turn one into
    // the other.
    EXPECT_EQ(f32_at(s.header, 8 + 96), 6.25f) << "value 7 where form A keeps depth units";
    EXPECT_EQ(f32_at(s.header, 8 + 108), 9.25f);
    EXPECT_EQ(i32_at(s.header, 8 + 120), 100);
    EXPECT_EQ(i32_at(s.header, 8 + 124), 101) << "form B stores display ints 2-6 in a row";
    auto logs = read(5504, 1);
    ASSERT_EQ(logs.size(), 1u);
    for (int i = 0; i < 10; ++i) EXPECT_EQ(logs[0].desc.values[i], static_cast<float>(i) + 0.25f);
    EXPECT_EQ(logs[0].desc.display[5], 105);
}

TEST_F(CurveRecords, TwoDimensionalTracesArePackedByTheirOwnLengths) {
    well_log log = log_2d({100, 60, 0}, 100);
    // Three arrays hold one word per trace (values 1, lengths and flags), the extra list adds 3
    // words, and the geometry takes 7 floats per trace. That makes 52 + 36 + 12 + 84 = 184 bytes,
    // and so a header of 652.
    EXPECT_EQ(crv_2d_block_size(&log), 52 + 3 * 4 * 3 + 3 * 4 + 3 * 28);
    ASSERT_EQ(well_putcurve(handle, CRV_PUT_ALL, &log, 0), 0);

    stored s = raw_record(handle, 5005, 2, 0);
    // The data part is sized for full traces, 3 * 100 * 4 bytes, although only 260 samples are
    // used. The last 160 bytes are the room that the short trace does not need.
    ASSERT_EQ(s.data.size(), 1200u);
    EXPECT_EQ(f32_at(s.data, 4 * 100), 2000.0f) << "trace 2 starts right after trace 1";
    EXPECT_EQ(f32_at(s.data, 4 * 160), 3000.0f) << "trace 3 right after trace 2's 60 samples";
    EXPECT_EQ(f32_at(s.data, 4 * 259), 3099.0f);
    EXPECT_TRUE(zero_from(s.data, 4 * 260, 1200)) << "what the short trace leaves is zero at the end";
    const bytes& h = s.header;
    ASSERT_EQ(h.size(), static_cast<size_t>(468 + crv_2d_block_size(&log)));
    // From here on the offsets depend on the curve: each optional array has a presence word,
    // followed by one entry per trace only when that word is 1. An absent array takes 4 bytes, a
    // present one 16 with three traces.
    EXPECT_EQ(i32_at(h, 392), 100);
    EXPECT_EQ(i32_at(h, 396), 3);
    EXPECT_EQ(i32_at(h, 400), 1) << "trace values 1 present";
    EXPECT_EQ(f32_at(h, 404), 0.5f);
    EXPECT_EQ(i32_at(h, 416), 1) << "trace lengths present";
    EXPECT_EQ(i32_at(h, 424), 60);
    EXPECT_EQ(i32_at(h, 432), 5) << "trace int 1";
    EXPECT_EQ(i32_at(h, 436), 0) << "trace values 2 absent";
    EXPECT_EQ(i32_at(h, 440), 0) << "trace values 3 absent";
    EXPECT_EQ(i32_at(h, 444), 1) << "trace flags present";
    EXPECT_EQ(raw32(h, 448), 0xABCDu);
    EXPECT_EQ(i32_at(h, 460), 2);
    EXPECT_EQ(i32_at(h, 464), 7) << "trace int 7 follows int 2";
    EXPECT_EQ(i32_at(h, 476), 6);
    EXPECT_EQ(i32_at(h, 480), 3) << "extra list length";
    EXPECT_EQ(i32_at(h, 484), 9);
    EXPECT_EQ(i32_at(h, 496), 3) << "geometry count";
    EXPECT_EQ(f32_at(h, 500 + 28 * 2 + 4 * 6), 26.0f);

    auto logs = read(5005, 2);
    ASSERT_EQ(logs.size(), 1u);
    const well_log& back = logs[0];
    EXPECT_EQ(back.sample_count, 100);
    EXPECT_EQ(back.trace_count, 3);
    // The short trace comes back padded with zeros to 100 samples, as log_2d built it, so the
    // traces compare equal as a whole.
    EXPECT_EQ(back.traces, log.traces);
    EXPECT_EQ(back.trace_lengths, log.trace_lengths);
    EXPECT_EQ(back.trace_values1, log.trace_values1);
    EXPECT_FALSE(back.trace_values2.has_value());
    EXPECT_EQ(back.trace_flags, log.trace_flags);
    EXPECT_EQ(back.trace_geometry, log.trace_geometry);
    EXPECT_EQ(back.trace_ints[3], 0) << "trace int 5 is not stored";
    EXPECT_EQ(back.trace_int7, 7);
}

TEST_F(CurveRecords, ATwoDimensionalCurveReadAndWrittenBackKeepsItsExtraList) {
    well_log log = log_2d({0, 0}, 10);
    well_putcurve(handle, CRV_PUT_ALL, &log, 0);
    // The second round reads what the first wrote back. A list length lost while reading or
    // rewriting would only show there.
    for (int round = 0; round < 2; ++round) {
        auto logs = read(5005, 2);
        ASSERT_EQ(logs.size(), 1u);
        ASSERT_TRUE(logs[0].extra_list.has_value()) << "round " << round;
        EXPECT_EQ(logs[0].extra_list->stored_length(), 3) << "round " << round;
        EXPECT_EQ(logs[0].extra_list->values, (std::vector<int32_t>{9, 8, 7})) << "round " << round;
        well_putcurve(handle, CRV_PUT_ALL, &logs[0], 0);
    }
}

TEST_F(CurveRecords, TextCurveItemsRoundTripInTheirStoredLayout) {
    well_log log = text_curve({"Casing point", "Core 1", "Lost circulation"});
    ASSERT_EQ(well_putcurve(handle, CRV_PUT_ALL, &log, 0), 0);
    stored s = raw_record(handle, CRV_TEXT, 1, 0);
    ASSERT_EQ(s.header.size(), 468u);
    EXPECT_TRUE(zero_from(s.header, 392, 468));
    ASSERT_EQ(s.data.size(), static_cast<size_t>(4 * log.sample_count));
    // An item is length, depth, time and then the text, at offsets 0, 4, 8 and 12. The first item
    // ends at 12 + 12 = 24. The second ends at 42, so the third does not begin on a word boundary
    // and must not be read as if it did.
    EXPECT_EQ(i32_at(s.data, 0), 12);
    EXPECT_EQ(f32_at(s.data, 4), 1000.0f);
    EXPECT_EQ(text_at(s.data, 12, 12), "Casing point");
    EXPECT_EQ(i32_at(s.data, 24), 6) << "the next item starts right after the text";
    EXPECT_EQ(text_at(s.data, 36, 6), "Core 1");

    auto logs = read(CRV_TEXT, 1);
    ASSERT_EQ(logs.size(), 1u);
    ASSERT_EQ(logs[0].text_items.size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(logs[0].text_items[i].text, log.text_items[i].text);
        EXPECT_EQ(logs[0].text_items[i].depth, log.text_items[i].depth);
        EXPECT_EQ(logs[0].text_items[i].time, log.text_items[i].time);
    }
}

// A companion's type is its base type plus 10000 or 20000, so 15510 and 25510 both belong to 5510.
// The curves are chosen so that each lookup rule has one curve that matches and one that does not.
TEST_F(CurveRecords, CompanionCurvesAreFoundByTypeInstanceAndSet) {
    well_log base = log_1d(5510, 1, 4);
    well_log hidden = log_1d(5510, 2, 4);
    hidden.desc.flags2 = 0x10;
    well_log c10 = log_1d(15510, 1, 4);
    well_log c20 = log_1d(25510, 5, 4);
    // Its own instance is 5 while its owner is 1, which separates a match by instance from a match
    // by owner and set.
    c20.owner_instance = 1;
    c20.set_id = 3;
    c20.desc.flags1 = 0x400;
    for (well_log* l : {&base, &hidden, &c10, &c20}) well_putcurve(handle, CRV_PUT_ALL, l, 0);

    std::vector<well_log> all;
    ASSERT_EQ(WELL_GETALLCURVE(handle, CRV_GET_ALL, &all, 0), 4);
    // The lookups return an index into the list, or a negative number when nothing fits. Turned
    // into type/instance, a failure names the curve and does not depend on the order of the list.
    auto at = [&](int i) { return i < 0 ? std::string("none") : std::to_string(all[static_cast<size_t>(i)].type) + "/" + std::to_string(all[static_cast<size_t>(i)].instance); };
    EXPECT_EQ(at(find_base_curve(all, 15510, 1)), "5510/1");
    EXPECT_EQ(at(find_base_curve(all, 15510, 2)), "none") << "a base with bit 0x10 is passed over";
    EXPECT_EQ(at(find_base_curve(all, 5510, 1)), "none") << "types of 10000 and below have no base";
    EXPECT_EQ(at(find_companion_10000(all, 5510, 1, -1)), "15510/1");
    EXPECT_EQ(at(find_companion_20000(all, 5510, 1, -1)), "none") << "set id -1 matches by instance";
    EXPECT_EQ(at(find_companion_20000(all, 5510, 1, 3)), "25510/5") << "a set id matches owner and set";
    EXPECT_EQ(at(find_companion_20000(all, 5510, 1, 4)), "none");
    // c20 is the only curve here with flags1 set. Set id -1 accepts it although it belongs to set
    // 3, while asking for set 2 finds nothing.
    EXPECT_EQ(at(find_flagged_curve(all, -1)), "25510/5");
    EXPECT_EQ(at(find_flagged_curve(all, 2)), "none");
}

TEST_F(CurveRecords, ListReadersSeparateTheTimeDepthPair) {
    well_log td_depth = log_1d(CRV_TD_DEPTH, 1, 4);
    well_log td_time = log_1d(CRV_TD_TIME, 1, 4);
    well_putcurve(handle, CRV_PUT_ALL, &td_depth, 0);
    std::vector<well_log> logs;
    EXPECT_EQ(well_gettdcurve(handle, CRV_GET_ALL, &logs, 0), 0) << "one of the pair is not a pair";
    well_putcurve(handle, CRV_PUT_ALL, &td_time, 0);
    // The general list leaves out both halves of the pair, so a caller who needs every curve of a
    // well has to call both readers.
    EXPECT_EQ(WELL_GETALLCURVE(handle, CRV_GET_ALL, &logs, 0), 0);
    EXPECT_EQ(well_gettdcurve(handle, CRV_GET_ALL, &logs, 0), 2);
    ASSERT_EQ(logs.size(), 2u);
    EXPECT_EQ(logs[0].type, CRV_TD_DEPTH);
    EXPECT_EQ(logs[1].type, CRV_TD_TIME);

    // With two depth curves for one time curve there is no single pair. The reader then returns 0
    // and sets no error, just as it does for an incomplete pair.
    well_log second_depth = log_1d(CRV_TD_DEPTH, 2, 4);
    well_putcurve(handle, CRV_PUT_ALL, &second_depth, 0);
    logs.clear();
    EXPECT_EQ(well_gettdcurve(handle, CRV_GET_ALL, &logs, 0), 0);
    EXPECT_EQ(err_code(), 0);
}

TEST_F(CurveRecords, BadModesAndArgumentsAreReported) {
    well_log log = log_1d(5520, 1, 4);
    well_putcurve(handle, CRV_PUT_ALL, &log, 0);
    // The two modes expect opposite lists: GET_ALL fills an empty one, while GET_DATA needs the
    // caller's curves already in it. given and none are each passed to the mode that must refuse
    // them.
    std::vector<well_log> given(1);
    std::vector<well_log> none;
    well_log empty = log_1d(5520, 1, 0);
    struct {
        const char* what;
        std::function<void()> call;
        int code;
    } cases[] = {
        {"read mode", [&] { WELL_GETCURVE(handle, 2103, 5520, 1, &none, 0); }, ERR_ARGUMENT},
        {"array with GET_ALL", [&] { WELL_GETCURVE(handle, CRV_GET_ALL, 5520, 1, &given, 0); }, ERR_ARGUMENT},
        {"no array with GET_DATA", [&] { WELL_GETCURVE(handle, CRV_GET_DATA, 5520, 1, &none, 0); }, ERR_ARGUMENT},
        {"GET_DATA of a missing record", [&] { WELL_GETCURVE(handle, CRV_GET_DATA, 5599, 1, &given, 0); },
         ERR_WELL_RECORD},
        {"GET_DATA of another curve", [&] {
             std::vector<well_log> other(1);
             // GET_DATA fills a curve the caller already holds, so its type and instance must
             // match the record asked for; here 5521 is offered for 5520.
             other[0].type = 5521;
             other[0].instance = 1;
             WELL_GETCURVE(handle, CRV_GET_DATA, 5520, 1, &other, 0);
         }, ERR_WELL_RECORD},
        {"write mode", [&] { well_putcurve(handle, CRV_GET_ALL, &log, 0); }, ERR_ARGUMENT},
        {"no curve", [&] { well_putcurve(handle, CRV_PUT_ALL, nullptr, 0); }, ERR_ARGUMENT},
        {"PUT_DATA without samples", [&] { well_putcurve(handle, CRV_PUT_DATA, &empty, 0); }, ERR_WELL_RECORD},
    };
    for (auto& c : cases) {
        // Cleared before each call, so that a case which raises nothing cannot pass on the error
        // of the one before it.
        err_clear();
        c.call();
        EXPECT_EQ(err_code(), c.code) << c.what;
    }
    err_clear();
}

TEST_F(CurveRecords, WriterRefusesCurvesWhoseArraysDoNotHoldWhatTheirCountsSay) {
    well_log short_samples = log_1d(5530, 1, 10);
    short_samples.samples.resize(5);
    well_log long_trace = log_2d({0, 0}, 100);
    (*long_trace.trace_lengths)[1] = 120;
    long_trace.traces[1].resize(120);
    well_log missing_trace = log_2d({0, 0}, 100);
    missing_trace.traces.pop_back();
    well_log extra_too_long = log_2d({0}, 10);
    extra_too_long.extra_list->words[5] = 50;
    well_log text_overflow = text_curve({"a long annotation text"});
    // The text has 22 characters, so its item needs 12 + 22 = 34 bytes, or 9 words. Three words
    // hold only the 12-byte head.
    text_overflow.sample_count = 3;
    well_log negative_length = text_curve({"x"});
    negative_length.text_items[0].length = -4;
    for (well_log* log : {&short_samples, &long_trace, &missing_trace, &extra_too_long, &text_overflow, &negative_length}) {
        err_clear();
        well_putcurve(handle, CRV_PUT_ALL, log, 0);
        EXPECT_EQ(err_code(), ERR_ARGUMENT) << log->type << "/" << log->instance;
        // Three of the curves share the key 5005/2. As each is checked right after its own call, a
        // partial write is found at the curve that caused it.
        EXPECT_FALSE(raw_record(handle, log->type, log->instance, 0).found) << "nothing is written";
    }
    err_clear();
}

TEST_F(CurveRecords, AnEmptiedCurveReadsBackWithoutItsOldSamples) {
    well_log log = log_1d(5540, 1, 10);
    well_putcurve(handle, CRV_PUT_ALL, &log, 0);
    log.samples.clear();
    log.sample_count = 0;
    // PUT_ALL accepts a curve without samples and has to remove the stored ones, whereas PUT_DATA
    // refuses the same curve. If the old data part stayed, the 10 earlier samples would still be
    // in the record.
    well_putcurve(handle, CRV_PUT_ALL, &log, 0);
    ASSERT_EQ(err_code(), 0);
    auto logs = read(5540, 1);
    ASSERT_EQ(logs.size(), 1u);
    EXPECT_EQ(logs[0].sample_count, 0);
    EXPECT_TRUE(logs[0].samples.empty());
}

TEST_F(CurveRecords, SinglePartModesKeepTheOtherPart) {
    well_log log = log_1d(5550, 1, 6);
    log.set_id = 9;
    well_putcurve(handle, CRV_PUT_ALL, &log, 0);

    well_log desc = log;
    std::strcpy(desc.desc.name, "RENAMED");
    // The set id lies behind the descriptor in the same header. PUT_DESC replaces only the
    // descriptor, so the 0 given here is not stored and the 9 remains.
    desc.set_id = 0;
    well_putcurve(handle, CRV_PUT_DESC, &desc, 0);
    auto logs = read(5550, 1);
    ASSERT_EQ(logs.size(), 1u);
    EXPECT_STREQ(logs[0].desc.name, "RENAMED");
    EXPECT_EQ(logs[0].samples, log.samples) << "a descriptor write keeps the samples";
    EXPECT_EQ(logs[0].set_id, 9) << "and the stored block";

    well_log data = log;
    std::strcpy(data.desc.name, "IGNORED");
    // The new data part is shorter than the stored one, 3 samples against 6, so reading back
    // exactly three shows that the old tail is gone too.
    data.samples = {1, 2, 3};
    data.sample_count = 3;
    well_putcurve(handle, CRV_PUT_DATA, &data, 0);
    logs = read(5550, 1);
    ASSERT_EQ(logs.size(), 1u);
    EXPECT_STREQ(logs[0].desc.name, "RENAMED") << "a data write keeps the descriptor";
    EXPECT_EQ(logs[0].samples, (curve_samples{1, 2, 3}));

    std::vector<well_log> only_data(1);
    // The caller names the curve it wants filled; GET_DATA compares these two fields with the
    // record before handing out samples.
    only_data[0].type = 5550;
    only_data[0].instance = 1;
    ASSERT_EQ(WELL_GETCURVE(handle, CRV_GET_DATA, 5550, 1, &only_data, 0), 1);
    EXPECT_EQ(only_data[0].samples, (curve_samples{1, 2, 3}));
    EXPECT_STREQ(only_data[0].desc.name, "") << "GET_DATA leaves the descriptor alone";
}

// ---- damaged records ------------------------------------------------------------

bytes header_of(well_log log) {
    crv_parts parts;
    EXPECT_EQ(crv_encode(&log, CRV_PUT_ALL, &parts), 0);
    return parts.header;
}

TEST(CurveDecode, SamplesAreStoredLittleEndianWhateverTheHostOrder) {
    // A host of the other order is played by forcing the swap flag: its
    // samples must reach the record reversed, and come back as they were.
    well_log log = log_1d(5501, 1, 3);
    log.samples = {-9999.25f, 1.5f, 0.25f};
    // The first group read from its last byte is 0xC61C3D00, which is -9999.25f as an IEEE float;
    // 1.5f and 0.25f follow in the same way. Literal bytes keep the expectation independent of the
    // code under test.
    const bytes little = {0x00, 0x3D, 0x1C, 0xC6, 0x00, 0x00, 0xC0, 0x3F, 0x00, 0x00, 0x80, 0x3E};
    struct order {
        int swap;
        bytes stored;
    };
    bytes big = little;
    for (size_t i = 0; i < big.size(); i += 4)
        std::reverse(big.begin() + long(i), big.begin() + long(i) + 4);
    for (const order& o : {order{0, little}, order{1, big}}) {
        byte_order_force(o.swap);
        crv_parts parts;
        ASSERT_EQ(crv_encode(&log, CRV_PUT_ALL, &parts), 0);
        EXPECT_EQ(parts.data, o.stored) << "swap " << o.swap;
        well_log back;
        // crv_decode gets no type argument; it takes the shape of the record from the curve passed
        // in, so the type must be set before the call.
        back.type = log.type;
        ASSERT_EQ(crv_decode(parts.header, parts.data, CRV_GET_ALL, &back), 0);
        EXPECT_EQ(back.samples, log.samples) << "swap " << o.swap;
    }
    // The swap flag is shared by the whole process. Left forced, it would make later tests in the
    // same run store their samples reversed.
    byte_order_detect();
}

TEST(CurveDecode, DamagedCountsAreRefusedNotFollowed) {
    well_log good2d = log_2d({0, 0}, 4);
    bytes h2 = header_of(good2d);
    // Two traces of four samples need 2 * 4 * 4 = 32 bytes, so the undamaged header and this data
    // fit together and each case below fails for its own change alone.
    bytes d2(2 * 4 * 4, 0);
    well_log text = text_curve({"abc", "defg"});
    crv_parts tp;
    ASSERT_EQ(crv_encode(&text, CRV_PUT_ALL, &tp), 0);

    struct damage {
        const char* what;
        int type;
        bytes header, data;
    };
    std::vector<damage> cases;
    // Works on a copy, so the good header stays intact for the next case, and calls can be nested
    // to damage two fields at once.
    auto with = [](bytes b, size_t at, uint32_t v) {
        put32(b, at, v);
        return b;
    };
    cases.push_back({"trace count beyond the data", 5005, with(h2, 396, 1000000), d2});
    cases.push_back({"samples per trace beyond the data", 5005, with(h2, 392, 0x7FFFFFFF), d2});
    cases.push_back({"negative trace count", 5005, with(h2, 396, 0xFFFFFFFF), d2});
    // With no samples per trace the expected data size is 0 whatever the trace count, so a check
    // of the product alone would let two billion traces through.
    cases.push_back({"many traces of no samples", 5005, with(with(h2, 392, 0), 396, 0x7FFFFFFF), d2});
    // In 32-bit arithmetic 0x7FFFFFFF times itself wraps to 1, which would seem to fit the 32
    // bytes of data. The sizes have to be compared without such a wrap.
    cases.push_back({"counts whose product overflows", 5005, with(with(h2, 392, 0x7FFFFFFF), 396, 0x7FFFFFFF), d2});
    // With two traces the lengths start at offset 416. A cut at 420 leaves the first of them and
    // drops the second, although the presence word before them announces both.
    cases.push_back({"header cut inside the block", 5005, bytes(h2.begin(), h2.begin() + 420), d2});
    cases.push_back({"trace longer than samples per trace", 5005, with(h2, 416, 9), d2});
    {
        // Locate the extra list length behind the fixed and per-trace fields.
        size_t k_at = 392 + 8 + (4 + 8) + (4 + 8) + 4 + 4 + 4 + (4 + 8) + 20;
        // For two traces the sum gives 468: each array that is present takes a presence word and 8
        // bytes, and each absent one only its word.
        cases.push_back({"extra list longer than the header", 5005, with(h2, k_at, 100000), d2});
        // The geometry count follows the list length and its three values, at k_at + 16. It must
        // equal the trace count of 2, so 7 is refused even before the space is considered.
        cases.push_back({"geometry count other than the trace count", 5005, with(h2, k_at + 4 + 12, 7), d2});
    }
    cases.push_back({"text item longer than the data", CRV_TEXT, tp.header, with(tp.data, 0, 5000)});
    // As a signed number this is -16. Added to the 12-byte head it would move the read position
    // back by 4 bytes, so testing only for lengths that are too large is not enough.
    cases.push_back({"negative text item length", CRV_TEXT, tp.header, with(tp.data, 0, 0xFFFFFFF0)});
    // The first item takes 12 + 3 = 15 bytes. Sixteen bytes therefore leave a single byte for the
    // second item, while the header still promises two.
    cases.push_back({"more items than the data holds", CRV_TEXT, tp.header, bytes(tp.data.begin(), tp.data.begin() + 16)});

    for (const damage& c : cases) {
        well_log log;
        log.type = c.type;
        EXPECT_EQ(crv_decode(c.header, c.data, CRV_GET_ALL, &log), ERR_CONTENT) << c.what;
    }
}

TEST_F(CurveRecords, ADamagedRecordIsReportedAndNothingIsHandedOut) {
    well_log log = log_2d({0, 0}, 4);
    crv_parts parts;
    ASSERT_EQ(crv_encode(&log, CRV_PUT_ALL, &parts), 0);
    // The count is changed after encoding and the record stored with R3WRITE, since well_putcurve
    // would refuse a curve whose counts do not match its arrays.
    put32(parts.header, 396, 1 << 20);
    ASSERT_EQ(R3WRITE(handle, 5005, 2, 0, parts.header.data(), static_cast<int>(parts.header.size()),
                      parts.data.data(), static_cast<int>(parts.data.size())),
              0);
    std::vector<well_log> logs;
    EXPECT_EQ(WELL_GETCURVE(handle, CRV_GET_ALL, 5005, 2, &logs, 0), -1);
    EXPECT_EQ(err_code(), ERR_CONTENT);
    EXPECT_TRUE(stack_names("WELL_GETCURVE"));
    EXPECT_TRUE(logs.empty());
    err_clear();

    // The list reader keeps what it read before the damaged curve.
    well_log first = log_1d(5001, 1, 4);
    well_putcurve(handle, CRV_PUT_ALL, &first, 0);
    // Type 5001 comes before the damaged 5005 and is kept. The return value is the number of
    // curves read, not -1, so a caller must look at err_code as well to learn that the list is
    // incomplete.
    EXPECT_EQ(WELL_GETALLCURVE(handle, CRV_GET_ALL, &logs, 0), 1);
    EXPECT_EQ(err_code(), ERR_CONTENT);
    EXPECT_TRUE(stack_names("WELL_GETALLCURVE"));
    ASSERT_EQ(logs.size(), 1u);
    EXPECT_EQ(logs[0].type, 5001);
}

} // namespace
