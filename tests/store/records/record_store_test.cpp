// The record store: layout on disk, placement, searches, compaction, bad
// files and the slot table.
#include "store/records/record_store.h"

#include "store/records/record_store_layout.h"
#include "tests/store/records/record_store_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstring>
#include <filesystem>
#include <set>
#include <thread>

using namespace r3test;

namespace {

using RecordStore = store_test;

// ---- the header and the index on disk -------------------------------------

TEST_F(RecordStore, CreateWritesHeaderFieldByField) {
    // Bytes 1 to 216 differ from each other and from zero, so a description written one byte off,
    // cut short or left blank cannot compare equal further down.
    unsigned char description[216];
    for (int i = 0; i < 216; ++i) description[i] = static_cast<unsigned char>(i + 1);
    r3_handle h = 0;
    ASSERT_EQ(R3CREATE(path().c_str(), &h, "x-section-with-a-long-name", 17, description), 0);
    ASSERT_EQ(h, 1);
    std::string f = fwtest::read_bytes(path());
    // A new file is exactly the 256-byte header plus the zeroed index: 17 entries asked for become
    // 20, and 256 + 20 * 32 = 896 bytes.
    ASSERT_EQ(f.size(), 256u + 20 * 32);
    EXPECT_EQ(f.substr(0, 8), std::string("   R3\r\n\0", 8));
    // The name field at 8 is 16 bytes wide and its last byte has to stay NUL, which leaves 15
    // characters of the 26 given.
    EXPECT_EQ(f.substr(8, 16), std::string("X-SECTION-WITH-\0", 16)) << "upper-cased, cut to 15";
    EXPECT_EQ(le32(f, 24), 2);
    EXPECT_EQ(le32(f, 28), 20) << "17 rounds up to a multiple of 4";
    EXPECT_EQ(le32(f, 32), 32);
    EXPECT_EQ(le32(f, 36), 256);
    EXPECT_EQ(f.substr(40, 216), std::string(reinterpret_cast<char*>(description), 216));
    EXPECT_EQ(f.substr(256), std::string(20 * 32, '\0'));

    r3_header_block info{};
    ASSERT_EQ(R3INFO(h, &info), 0);
    // R3INFO gives a shorter name than the file holds: 13 characters here against 15 on disk, so
    // the two are not interchangeable when names are compared.
    EXPECT_STREQ(info.type_name, "X-SECTION-WIT") << "the header block keeps 13 characters";
    EXPECT_EQ(info.entry_count, 20);
    EXPECT_STREQ(info.path, path().c_str());
    EXPECT_EQ(R3INFO(h, nullptr), 0);
}

TEST_F(RecordStore, CreateSizesTheIndex) {
    // Counts round up to a multiple of 4 with a floor of 16: 1 gives 16, 17 gives 20, 100 stays.
    // Zero and negative counts are refused.
    struct { int asked; int rc; int32_t count; } cases[] = {
        {1, 0, 16}, {16, 0, 16}, {17, 0, 20}, {100, 0, 100}, {0, R3_ERR_COUNT, 0}, {-5, R3_ERR_COUNT, 0}};
    for (const auto& c : cases) {
        std::string p = path("c" + std::to_string(c.asked) + ".dat");
        // Starting from a nonzero value shows that a refused create resets the handle itself.
        r3_handle h = 7;
        EXPECT_EQ(R3CREATE(p.c_str(), &h, "WELLFILE", c.asked, nullptr), c.rc) << c.asked;
        if (c.rc) {
            EXPECT_EQ(h, 0);
            EXPECT_EQ(err_code(), c.rc);
            // A refused count must leave nothing on disk, so it has to be rejected before the file
            // comes into being.
            EXPECT_FALSE(std::filesystem::exists(p));
            continue;
        }
        EXPECT_EQ(le32(fwtest::read_bytes(p), 28), c.count) << c.asked;
        R3CLOSE(&h);
    }
}

TEST_F(RecordStore, LayoutTablesTileAndSwapEveryNumber) {
    r3_index_entry e{5500, 3, 3456, 5504, 5452, 9999, {1, 2, 3, 4, 5, 6, 7, 8}, 0};
    check_layout(r3_entry_layout, e);
    r3_header_block h{};
    std::memcpy(h.magic, r3_magic, 8);
    std::strcpy(h.type_name, "WELLFILE");
    h.revision = 2;
    // Four different bytes, so a swapped number cannot look like an unswapped one, as it would
    // with 0 or 0x01010101.
    h.entry_count = 0x01020304;
    h.entry_size = 32;
    h.index_offset = 256;
    for (int i = 0; i < 216; ++i) h.description[i] = static_cast<unsigned char>(i);
    check_layout(r3_header_layout, h);
}

// ---- placement --------------------------------------------------------------

TEST_F(RecordStore, FirstRecordsOfANewWellFile) {
    // The default index ends at 3456, which is 256 + 100 * 32, so the first record starts there.
    r3_handle h = create(path());
    // Used space is the 4-byte length word plus both parts: 4 + 328 + 5120 = 5452. Allocations are
    // multiples of 128, so this takes 43 * 128 = 5504 and the next record starts at 3456 + 5504 =
    // 8960.
    EXPECT_EQ(R3WRITE(h, 64, 1, 0, content(1, 0, 0, 328).data(), 328, content(2, 0, 0, 5120).data(), 5120), 0);
    EXPECT_EQ(write_rec(h, 65, 1, 0, "h", "d"), 0);
    R3CLOSE(&h);

    std::string f = fwtest::read_bytes(path());
    // Entries are written in place, 32 bytes each from 256; index ends at 3455.
    struct { size_t at; int32_t type, key, offset, allocated, used, subkey; } expected[] = {
        {256, 64, 1, 3456, 5504, 5452, 0}, {288, 65, 1, 8960, 128, 6, 0}};
    for (const auto& e : expected) {
        EXPECT_EQ(le32(f, e.at), e.type);
        EXPECT_EQ(le32(f, e.at + 4), e.key);
        EXPECT_EQ(le32(f, e.at + 8), e.offset);
        EXPECT_EQ(le32(f, e.at + 12), e.allocated);
        EXPECT_EQ(le32(f, e.at + 16), e.used);
        EXPECT_EQ(le32(f, e.at + 20), e.subkey);
        // The raw reserved bytes of the first entry are not zero, since the change count lives
        // there. The comparison therefore goes through without_count, while the two checks after
        // the loop look at the raw bytes.
        EXPECT_EQ(without_count(f).substr(e.at + 24, 8), std::string(8, '\0'));
    }
    EXPECT_EQ(f.substr(256 + 24, 4), std::string("r3c\0", 4)) << "the first entry keeps the change count";
    EXPECT_EQ(le32(f, 256 + 28) % 2, 0) << "even: no change open";
    EXPECT_EQ(le32(f, 3456), 328) << "header length word";
    // The header part follows the length word directly, at 3456 + 4, and the data follows the
    // header without padding, at 3460 + 328 = 3788.
    EXPECT_EQ(f.substr(3460, 328), content(1, 0, 0, 328));
    EXPECT_EQ(f.substr(3788, 5120), content(2, 0, 0, 5120));
    // The second record uses 4 + 1 + 1 = 6 bytes of its 128. The file may therefore end inside the
    // last allocation, and an open has to accept that.
    EXPECT_EQ(f.size(), 8960u + 6) << "only the used bytes are written";
}

TEST_F(RecordStore, RewritesKeepShrinkOrMoveTheirAllocation) {
    // With 16 entries the index ends at 256 + 16 * 32 = 768, the base for every offset below.
    r3_handle h = create(path(), 16);
    const std::string head(10, 'h');
    ASSERT_EQ(write_rec(h, 70, 1, 0, head, std::string(20, 'a')), 0);   // used 34 -> 128 at 768
    ASSERT_EQ(write_rec(h, 71, 1, 0, head, std::string(300, 'b')), 0);  // used 314 -> 384 at 896
    ASSERT_EQ(write_rec(h, 72, 1, 0, head, std::string(20, 'c')), 0);   // 128 at 1280
    // Looks the entry up afresh on each call, because a rewrite changes offset, allocation and
    // used length. An entry kept from before the write would describe the old place.
    auto at = [&](int type) { return find(h, type, 1, 0).at(0); };
    EXPECT_EQ(at(70).offset, 768);
    EXPECT_EQ(at(70).used, 34);
    EXPECT_EQ(at(70).allocated, 128);

    // Smaller: a rewrite never overwrites the record it replaces, so even
    // one that would fit moves (here to the end, 128 at 1408) and its old
    // place becomes deleted space.
    ASSERT_EQ(write_rec(h, 71, 1, 0, head, std::string(100, 'B')), 0);
    // The three records fill 768 to 1408, so the end of the tiling is 1280 + 128 = 1408. The 114
    // used bytes fit one 128-byte unit.
    EXPECT_EQ(at(71).offset, 1408);
    EXPECT_EQ(at(71).allocated, 128);
    EXPECT_EQ(at(71).used, 114);
    EXPECT_EQ(find(h, 71, 1, 0).size(), 1u) << "the old entry is retired";

    // Free 71's place too, then grow 70 to 214 bytes (256): it moves into
    // the lowest deleted space large enough, 71's first 384 bytes.
    ASSERT_EQ(R3DELETE(h, 71, 1, 0), 0);
    ASSERT_EQ(write_rec(h, 70, 1, 0, head, std::string(200, 'A')), 0);
    EXPECT_EQ(at(70).offset, 896);
    // The reused space keeps its full 384 bytes although 256 would do. Splitting it would leave
    // 128 bytes that no entry covers, and records must tile the file without gaps.
    EXPECT_EQ(at(70).allocated, 384);
    EXPECT_EQ(at(70).used, 214);

    // Grow again past every deleted space: to the end.
    ASSERT_EQ(write_rec(h, 70, 1, 0, head, std::string(500, 'Z')), 0);
    // 514 used bytes need 640. The deleted spaces at 768 and 1408 hold 128 each, and 896 is still
    // held by the record being replaced, so the new copy goes to 1408 + 128 = 1536.
    EXPECT_EQ(at(70).offset, 1536);
    EXPECT_EQ(at(70).allocated, 640);

    // Header-only rewrite of the same length keeps the data part byte for byte.
    ASSERT_EQ(write_rec(h, 70, 1, 0, std::string(10, 'N'), ""), 0);
    // An empty string stands for a part not given, and the store takes that part from the old
    // record. Used stays 4 + 10 + 500 = 514.
    record r = read_rec(h, 70, 1, 0);
    EXPECT_EQ(r.header, std::string(10, 'N'));
    EXPECT_EQ(r.data, std::string(500, 'Z'));
    EXPECT_EQ(at(70).used, 514);

    // A data-only rewrite keeps the header part.
    ASSERT_EQ(write_rec(h, 70, 1, 0, "", "tail"), 0);
    r = read_rec(h, 70, 1, 0);
    EXPECT_EQ(r.header, std::string(10, 'N'));
    EXPECT_EQ(r.data, "tail");

    // The tiling survives a reopen.
    R3CLOSE(&h);
    // An open checks that the entries tile the space after the index, so its success shows that
    // the moves above left no gap or overlap.
    ASSERT_EQ(R3OPEN(path().c_str(), &h, R3_MODE_READWRITE), 0);
    EXPECT_EQ(read_rec(h, 72, 1, 0).data, std::string(20, 'c'));
}

TEST_F(RecordStore, RoundTripsManySizesAndKeys) {
    r3_handle h = create(path(), 16);
    struct rec { int type, key, subkey; size_t hsize, dsize; };
    std::vector<rec> recs;
    // The sizes sit on both sides of limits. Without a header, 124 bytes use exactly 128 and 125
    // use 129, which takes 256. The values near 65535 would expose a length cut to 16 bits.
    const size_t sizes[] = {0, 1, 123, 124, 125, 4000, 65530, 65534, 65535, 140000};
    int n = 0;
    // Three header sizes times ten data sizes give 30 records with keys 0 to 29. The index starts
    // with 16 entries, so it has to grow on the way. The first record has both parts empty and
    // must still count as a record.
    for (size_t hs : {size_t{0}, size_t{4}, size_t{328}})
        for (size_t ds : sizes) recs.push_back({5500 + n % 7, n, n % 3 == 0 ? 9999 : n % 3, hs, ds}), ++n;
    for (const rec& r : recs)
        ASSERT_EQ(write_rec(h, r.type, r.key, r.subkey, content(r.type, r.key, 1, r.hsize),
                            content(r.type, r.key, 2, r.dsize)), 0)
            << r.key;
    R3CLOSE(&h);
    ASSERT_EQ(R3OPEN(path().c_str(), &h, R3_MODE_READ), 0);
    EXPECT_EQ(R3LIST(h, nullptr), static_cast<int>(recs.size()));
    for (const rec& r : recs) {
        record got = read_rec(h, r.type, r.key, r.subkey);
        ASSERT_EQ(got.rc, 0);
        EXPECT_EQ(got.header, content(r.type, r.key, 1, r.hsize)) << r.key;
        EXPECT_EQ(got.data, content(r.type, r.key, 2, r.dsize)) << r.key;
    }
}

TEST_F(RecordStore, ReadLeavesUnaskedAndEmptyPartsAlone) {
    r3_handle h = create(path());
    ASSERT_EQ(write_rec(h, 80, 1, 0, "", "data"), 0);
    ASSERT_EQ(write_rec(h, 81, 1, 0, "head", ""), 0);
    // Both pointers start at a local byte, which tells a pointer left alone from one set to null.
    // Neither may be freed until a read has replaced it.
    unsigned char sentinel = 0;
    unsigned char* hp = &sentinel;
    unsigned char* dp = &sentinel;
    int hl = -1, dl = -1;
    ASSERT_EQ(R3READ(h, 80, 1, 0, &hp, &hl, &dp, &dl), 0);
    EXPECT_EQ(hp, &sentinel) << "an empty header part leaves the pointer alone";
    EXPECT_EQ(hl, 0);
    EXPECT_EQ(dl, 4);
    // The read allocates each part it returns, and the caller releases it with free.
    std::free(dp);
    // The pointer for the data still holds the address freed just above, so the null checked below
    // can only have come from this read. An empty data part resets its pointer, whereas an empty
    // header part leaves it as it was.
    ASSERT_EQ(R3READ(h, 81, 1, 0, nullptr, &hl, &dp, &dl), 0);
    EXPECT_EQ(hl, 4);
    EXPECT_EQ(dp, nullptr) << "an empty data part gives null";
    // Each output is optional by itself: here the header comes without its length and the data
    // length without the data.
    ASSERT_EQ(R3READ(h, 81, 1, 0, &hp, nullptr, nullptr, &dl), 0);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(hp), 4), "head");
    std::free(hp);
    EXPECT_EQ(R3READ(h, 82, 1, 0, nullptr, nullptr, nullptr, nullptr), R3_ERR_NO_RECORD);
}

// ---- searches -----------------------------------------------------------------

TEST_F(RecordStore, WildcardSearches) {
    r3_handle h = create(path(), 16);
    // Written out of key order on purpose: results come sorted by key.
    const int keys[][3] = {{90, 2, 0}, {90, 1, 1}, {91, 1, 0}, {90, 1, 0}, {5500, 3, 9999}, {90, 3, 0}};
    for (const auto& k : keys) ASSERT_EQ(write_rec(h, k[0], k[1], k[2], "h", "d"), 0);
    ASSERT_EQ(R3DELETE(h, 90, 3, 0), 0);

    // Each case gives the type, key and subkey to look for, with -1 matching anything. Three
    // wildcards give live records only, while a search on the key alone can also return a deleted
    // entry, shown with type 1.
    struct { int t, k, s; std::vector<std::array<int, 3>> want; } cases[] = {
        {-1, -1, -1, {{90, 1, 0}, {90, 1, 1}, {90, 2, 0}, {91, 1, 0}, {5500, 3, 9999}}},
        {90, -1, -1, {{90, 1, 0}, {90, 1, 1}, {90, 2, 0}}},
        {-1, 1, -1, {{90, 1, 0}, {90, 1, 1}, {91, 1, 0}}},
        {-1, 3, -1, {{1, 3, 0}, {5500, 3, 9999}}},  // a deleted entry carries its key
        {90, 1, 0, {{90, 1, 0}}},
        {92, -1, -1, {}},
    };
    for (const auto& c : cases) {
        auto got = find(h, c.t, c.k, c.s);
        std::vector<std::array<int, 3>> keys_got;
        for (const auto& e : got) keys_got.push_back({e.type, e.key, e.subkey});
        EXPECT_EQ(keys_got, c.want) << c.t << "," << c.k << "," << c.s;
        // With a null result pointer the call only counts, and the count has to agree with the
        // list.
        EXPECT_EQ(R3FIND(h, c.t, c.k, c.s, nullptr), static_cast<int>(c.want.size()));
    }
    // Subkey alone also finds the free entries (key 0, subkey 0).
    EXPECT_EQ(R3FIND(h, -1, -1, 0, nullptr), 4 + (16 - 6));

    auto all = list_all(h);
    ASSERT_EQ(all.size(), 16u);
    // The first six are the five live records and the deleted one, which still holds its space.
    // That is why entries count as held whenever their type is not free.
    for (size_t i = 0; i < 6; ++i) {
        EXPECT_NE(all[i].type, r3_type_free);
        if (i > 0) {
            EXPECT_LT(all[i - 1].offset, all[i].offset) << "held entries by offset";
        }
    }
    for (size_t i = 6; i < 16; ++i) {
        EXPECT_EQ(all[i].type, r3_type_free);
        // A position is the entry's own place in the file: free entry 6 sits at 256 + 6 * 32 = 448
        // and entry 15 at 736.
        EXPECT_EQ(all[i].position, 256 + 32 * static_cast<int>(i)) << "free entries by position";
    }
}

TEST_F(RecordStore, DeleteNeedsAWholeKey) {
    r3_handle h = create(path());
    ASSERT_EQ(write_rec(h, 90, 1, 0, "h", "d"), 0);
    // Taken before the refused deletes so that the comparison below covers the whole file, change
    // count included.
    std::string before = fwtest::read_bytes(path());
    for (auto k : {std::array{-1, 1, 0}, std::array{90, -1, 0}, std::array{90, 1, -1}}) {
        EXPECT_EQ(R3DELETE(h, k[0], k[1], k[2]), ERR_ARGUMENT);
        EXPECT_EQ(err_code(), ERR_ARGUMENT);
    }
    EXPECT_EQ(R3DELETE(h, 90, 2, 0), R3_ERR_NO_RECORD);
    // Free entries are all zeros, so 0/0/0 matches one exactly. The delete must look at the type
    // as well as the key.
    EXPECT_EQ(R3DELETE(h, 0, 0, 0), R3_ERR_NO_RECORD) << "a free entry holds nothing to delete";
    EXPECT_EQ(fwtest::read_bytes(path()), before);
    EXPECT_EQ(R3LIST(h, nullptr), 1);
}

TEST_F(RecordStore, WriteRefusesWildcardsAndMismatchedParts) {
    r3_handle h = create(path());
    const char b[] = "x";
    // Pointer and length have to agree for each part: a pointer with length 0, a null with a
    // length and a negative length are all refused. A part is left out by passing null with length
    // 0.
    struct { int t, k, s; const void* hb; int hl; const void* db; int dl; } cases[] = {
        {-1, 1, 0, b, 1, b, 1}, {90, -1, 0, b, 1, b, 1}, {90, 1, -1, b, 1, b, 1},
        {0, 1, 0, b, 1, b, 1},  {1, 1, 0, b, 1, b, 1},  // the index's own free and deleted kinds
        {90, 1, 0, b, 0, b, 1}, {90, 1, 0, nullptr, 3, b, 1}, {90, 1, 0, b, 1, nullptr, 2},
        {90, 1, 0, b, 1, b, -1}};
    for (const auto& c : cases) EXPECT_EQ(R3WRITE(h, c.t, c.k, c.s, c.hb, c.hl, c.db, c.dl), ERR_ARGUMENT);
    EXPECT_EQ(R3LIST(h, nullptr), 0);
}

// ---- compaction ---------------------------------------------------------------

TEST_F(RecordStore, FullIndexCompactsIntoDoubleTheEntries) {
    r3_handle h = create(path(), 16);
    for (int k = 1; k <= 16; ++k)
        ASSERT_EQ(write_rec(h, 90, k, 0, "h", content(90, k, 0, 50 * k)), 0);
    // Deleting frees space but not the entry, which goes on describing that space. All 16 entries
    // therefore stay taken.
    for (int k = 2; k <= 16; k += 2) ASSERT_EQ(R3DELETE(h, 90, k, 0), 0);
    r3_handle before = h;
    // Too large for any deleted space, and no free entry left.
    ASSERT_EQ(write_rec(h, 90, 17, 0, "h", content(90, 17, 0, 2000)), 0);
    EXPECT_EQ(h, before);

    std::string f = fwtest::read_bytes(path());
    EXPECT_EQ(le32(f, 28), 32);
    EXPECT_FALSE(std::filesystem::exists(dir.file("well.r3t")));
    auto all = list_all(h);
    ASSERT_EQ(all.size(), 32u);
    // Doubling the index moves its end to 256 + 32 * 32 = 1280. The eight live records and the new
    // one must follow from there, each starting where the one before it ends.
    int32_t offset = 256 + 32 * 32;
    for (int i = 0; i < 9; ++i) {
        EXPECT_EQ(all[i].offset, offset) << "packed from the end of the new index";
        EXPECT_EQ(all[i].type, 90);
        offset += all[i].allocated;
    }
    EXPECT_EQ(all[8].key, 17) << "the new record after the packed ones";
    for (int k = 1; k <= 17; ++k) {
        record r = read_rec(h, 90, k, 0);
        if (k % 2 == 0 && k < 17) {
            EXPECT_EQ(r.rc, R3_ERR_NO_RECORD) << k;
        } else {
            EXPECT_EQ(r.data, content(90, k, 0, k == 17 ? 2000 : 50 * k)) << k;
        }
    }
}

TEST_F(RecordStore, CompactionZeroesReservedBytesThatUpdatesCarry) {
    std::string f = raw_file(16, {{90, 1, 768, 128, 10, 0}, {90, 2, 896, 128, 10, 0}}, 1024);
    // These bytes fill the place in the first entry where the change count would otherwise go, so
    // they also show that the store does not claim a place already in use.
    f.replace(256 + 24, 8, "RESERVED");
    // The word at the start of a record is its header length. With 10 used bytes, 2 of header
    // leave 10 - 4 - 2 = 4 of data.
    put_le32(f, 768, 2);
    put_le32(f, 896, 2);
    fwtest::write_bytes(path(), f);
    r3_handle h = 0;
    ASSERT_EQ(R3OPEN(path().c_str(), &h, R3_MODE_READWRITE), 0);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(find(h, 90, 1, 0).at(0).reserved), 8), "RESERVED");
    ASSERT_EQ(R3DELETE(h, 90, 2, 0), 0);
    // 4 + 2 + 5 = 11 bytes fit the 128 freed at 896, so the record moves there and the entry for
    // 768 becomes a deleted one, its reserved bytes untouched.
    ASSERT_EQ(write_rec(h, 90, 1, 0, "hh", "fours"), 0);  // moves: retiring the old entry rewrites it
    EXPECT_EQ(fwtest::read_bytes(path()).substr(256 + 24, 8), "RESERVED");
    // The second argument is the number of entries to add, so 0 keeps the index at 16. The one
    // live record moves back to 768, the end of that index.
    ASSERT_EQ(R3COMPACT(&h, 0), 0);
    f = fwtest::read_bytes(path());
    EXPECT_EQ(le32(f, 28), 16);
    EXPECT_EQ(f.substr(256 + 24, 8), std::string(8, '\0'));
    EXPECT_EQ(le32(f, 256 + 8), 768);
    EXPECT_EQ(le32(f, 256 + 32), 0) << "the deleted record is gone";
    EXPECT_EQ(read_rec(h, 90, 1, 0).data, "fours");
    EXPECT_EQ(R3COMPACT(&h, -1), ERR_ARGUMENT);
}

TEST_F(RecordStore, CompactionKeepsHeaderFieldsAndLeavesAFileNamedLikeAnOldCopyAlone) {
    // The names differ in where a dot stands: an extension to replace, no dot at all, and a dot in
    // the folder name only, which must not be taken for an extension.
    struct { const char* name; const char* temp; } cases[] = {
        {"well.dat", "well.r3t"}, {"noext", "noext.r3t"}, {"dir.v2/plain", "dir.v2/plain.r3t"}};
    for (const auto& c : cases) {
        std::filesystem::create_directories(dir.path() / "dir.v2");
        std::string p = dir.file(c.name);
        unsigned char description[216] = {9, 8, 7};
        r3_handle h = 0;
        ASSERT_EQ(R3CREATE(p.c_str(), &h, "X-SECTION", 16, description), 0);
        // Where the copy once went: a file of its own, which stays as it is.
        fwtest::write_bytes(dir.file(c.temp), "stale");
        // Adding 4 entries to 16 gives the 20 checked below, while the name and description have
        // to come through unchanged.
        ASSERT_EQ(R3COMPACT(&h, 4), 0) << c.name;
        std::string f = fwtest::read_bytes(p);
        EXPECT_EQ(le32(f, 28), 20);
        EXPECT_EQ(f.substr(8, 10), std::string("X-SECTION\0", 10));
        EXPECT_EQ(f[40], 9);
        EXPECT_EQ(fwtest::read_bytes(dir.file(c.temp)), "stale") << c.temp;
        R3CLOSE(&h);
    }
    EXPECT_EQ(work_files(dir.path()) + work_files(dir.path() / "dir.v2"), 0u);
}

// Every tail of a compacted file is zero, whatever the file held there: a
// record that lands on bytes left past the last record, shorter ones in
// deleted space. Compacting in the
// session that wrote the file must give the very bytes that compacting it
// after a reopen gives, when nothing is known of its tails.
TEST_F(RecordStore, CompactionClearsEveryTail) {
    auto build = [&](const std::string& p) {
        std::string f = raw_file(16, {}, 768 + 100);
        // The file is 868 bytes long with an index ending at 768, and an open accepts the 100
        // bytes behind it. Key 1 overwrites only the first 4 + 1 + 30 = 35 of them, so its tail
        // still holds the filler.
        std::fill(f.begin() + 768, f.end(), '\xAA');  // left past the last record
        fwtest::write_bytes(p, f);
        r3_handle h = 0;
        EXPECT_EQ(R3OPEN(p.c_str(), &h, R3_MODE_READWRITE), 0);
        auto put = [&](int key, size_t size, int version = 0) {
            EXPECT_EQ(write_rec(h, 90, key, 0, "h", content(90, key, 0, size, version)), 0) << key;
        };
        put(1, 30);   // 768, on the bytes left behind
        put(2, 30);   // 896
        put(100, 30); // 1024, a gap once deleted
        put(3, 500);  // 1152
        put(3, 100, 1); // smaller, moved to 1664: 1152 is deleted space
        put(4, 30);   // 1152, on the tail 3 left there
        put(101, 30); // 1792, a gap once deleted
        put(5, 900);  // 1920
        put(7, 30);   // 2944
        put(102, 30); // 3072, a gap once deleted
        put(8, 30);   // 3200
        put(9, 30);   // 3328
        for (int key : {5, 100, 101, 102}) EXPECT_EQ(R3DELETE(h, 90, key, 0), 0);
        // 305 used bytes do not fit the 128-byte gaps at 1024 and 1792, so the record takes the
        // 1024 bytes at 1920. Everything from 1920 + 305 to 2944 still holds what key 5 wrote.
        put(6, 300);  // into 5's space at 1920
        EXPECT_EQ(find(h, 90, 6, 0).at(0).offset, 1920);
        return h;
    };
    // Both files go through the same writes. The second is closed and reopened before compaction,
    // so its session starts without anything remembered from writing it.
    r3_handle in_session = build(path("a.dat"));
    r3_handle reopened = build(path("b.dat"));
    ASSERT_EQ(R3CLOSE(&reopened), 0);
    ASSERT_EQ(R3OPEN(path("b.dat").c_str(), &reopened, R3_MODE_READWRITE), 0);
    ASSERT_EQ(R3COMPACT(&in_session, 0), 0);
    ASSERT_EQ(R3COMPACT(&reopened, 0), 0);

    std::string f = fwtest::read_bytes(path("a.dat"));
    EXPECT_EQ(f, fwtest::read_bytes(path("b.dat")));
    int64_t end = 768;
    for (const r3_index_entry& e : list_all(in_session)) {
        if (e.type == r3_type_free) continue;
        // A tail runs from the end of the used bytes to the end of the allocation. Comparing just
        // this range shows which key kept old bytes, which the comparison of whole files would
        // not.
        EXPECT_EQ(f.substr(e.offset + e.used, e.allocated - e.used), std::string(e.allocated - e.used, '\0'))
            << "tail of key " << e.key;
        end = std::max<int64_t>(end, int64_t{e.offset} + e.allocated);
    }
    // Ordinary writes may end the file at the last used byte, but compaction extends it to the end
    // of the last allocation, so that tail is on disk too.
    EXPECT_EQ(static_cast<int64_t>(f.size()), end);
    for (int key : {1, 2, 4, 6, 7, 8, 9})
        EXPECT_EQ(read_rec(in_session, 90, key, 0).data, content(90, key, 0, key == 6 ? 300 : 30)) << key;
    EXPECT_EQ(read_rec(in_session, 90, 3, 0).data, content(90, 3, 0, 100, 1));
}

// ---- bad files ------------------------------------------------------------------

TEST_F(RecordStore, DamagedFilesAreRefusedAndLeftUntouched) {
    // The sound base file has 16 entries, so its index ends at 768, and one record from 768 to
    // 896. The other 128 bytes belong to no entry, which is allowed behind the last record.
    auto good = [](std::vector<raw_entry> e = {{90, 1, 768, 128, 10, 0}}) { return raw_file(16, e, 1024); };
    // Takes the file by value, so each case damages its own copy. The offsets used are the
    // header's count at 28, entry size at 32 and index offset at 36.
    auto with = [](std::string f, size_t at, int32_t v) { put_le32(f, at, v); return f; };
    // Sums must be wider than 32 bits. A count of 1 << 30 times 32 is 2^35, which 32 bits cut to
    // 0. In the last case 768 + INT32_MAX would wrap to INT32_MIN + 767, just where the second
    // entry ends. An entry with nothing allocated is refused although it shares 768 with the next
    // without overlapping it.
    struct { const char* what; std::string bytes; int rc; } cases[] = {
        {"empty", "", ERR_READ},
        {"short header", good().substr(0, 200), ERR_READ},
        {"foreign", std::string(2048, 'x'), R3_ERR_MAGIC},
        {"entry count 0", with(good(), 28, 0), R3_ERR_HEADER},
        {"entry count negative", with(good(), 28, -3), R3_ERR_HEADER},
        {"entry size 16", with(good(), 32, 16), R3_ERR_HEADER},
        {"entry size 0", with(good(), 32, 0), R3_ERR_HEADER},
        {"index offset 64", with(good(), 36, 64), R3_ERR_HEADER},
        {"count beyond the file", with(good(), 28, 1 << 30), ERR_READ},
        {"index beyond the file", with(good(), 36, 1 << 30), ERR_READ},
        {"index cut short", good().substr(0, 700), ERR_READ},
        {"gap after the index", good({{90, 1, 769, 128, 10, 0}}), R3_ERR_DAMAGED},
        {"overlap", good({{90, 1, 768, 256, 10, 0}, {90, 2, 896, 128, 10, 0}}), R3_ERR_DAMAGED},
        {"same offset twice", good({{90, 1, 768, 128, 10, 0}, {90, 2, 768, 128, 10, 0}}), R3_ERR_DAMAGED},
        {"record beyond the file", good({{90, 1, 768, 128, 10, 0}, {90, 2, 896, 1 << 20, 1 << 20, 0}}),
         R3_ERR_DAMAGED},
        {"used above allocated", good({{90, 1, 768, 128, 200, 0}}), R3_ERR_DAMAGED},
        {"allocation far past the end", good({{90, 1, 768, 1 << 30, 10, 0}}), R3_ERR_DAMAGED},
        {"nothing allocated", good({{90, 1, 768, 0, 0, 0}, {90, 2, 768, 128, 10, 0}}), R3_ERR_DAMAGED},
        {"negative offset", good({{90, 1, -768, 128, 10, 0}}), R3_ERR_DAMAGED},
        {"deleted entry out of place", good({{90, 1, 768, 128, 10, 0}, {1, 2, 5000, 128, 10, 0}}),
         R3_ERR_DAMAGED},
        {"offsets that overflow", good({{90, 1, 768, INT32_MAX, 10, 0}, {90, 2, INT32_MIN + 639, 128, 10, 0}}),
         R3_ERR_DAMAGED},
    };
    for (const auto& c : cases) {
        fwtest::write_bytes(path(), c.bytes);
        for (int mode : {R3_MODE_READ, R3_MODE_READWRITE}) {
            // Errors stay recorded until cleared, so without this the code checked below could
            // come from the previous open.
            err_clear();
            r3_handle h = 9;
            EXPECT_EQ(R3OPEN(path().c_str(), &h, mode), c.rc) << c.what;
            EXPECT_EQ(err_code(), c.rc) << c.what;
            EXPECT_EQ(h, 0) << c.what << ": a failed open leaves no slot in the handle";
        }
        EXPECT_EQ(fwtest::read_bytes(path()), c.bytes) << c.what << ": never written";
    }
    // Every failed open gave its slot back.
    r3_handle h = 0;
    // The 21 cases opened in two modes make 42 failures, more than the 32 slots. A sound file that
    // still gets slot 1 shows that none of them kept one.
    fwtest::write_bytes(path(), good());
    ASSERT_EQ(R3OPEN(path().c_str(), &h, R3_MODE_READ), 0);
    EXPECT_EQ(h, 1);
}

TEST_F(RecordStore, FreeEntriesHoldNothingWhateverTheirLengthsSay) {
    // The second entry is free, yet names an offset behind the 1024-byte file and lengths of 1 <<
    // 30. Were it checked like a held one, the open would fail.
    std::string f = raw_file(16, {{90, 1, 768, 128, 10, 0}, {0, 0, 5000, 1 << 30, 1 << 30, 0}}, 1024);
    put_le32(f, 768, 2);
    fwtest::write_bytes(path(), f);
    r3_handle h = 0;
    ASSERT_EQ(R3OPEN(path().c_str(), &h, R3_MODE_READWRITE), 0);
    int hl = -1, dl = -1;
    unsigned char* data = nullptr;
    // 0/0/0 finds the free entry, and the read succeeds with both parts empty. The lengths stored
    // in it must not be used, or the store would try to fetch a gigabyte.
    ASSERT_EQ(R3READ(h, 0, 0, 0, nullptr, &hl, &data, &dl), 0);
    EXPECT_EQ(hl, 0);
    EXPECT_EQ(dl, 0);
    EXPECT_EQ(data, nullptr);
    EXPECT_EQ(R3DELETE(h, 0, 0, 0), R3_ERR_NO_RECORD);
    EXPECT_EQ(write_rec(h, 90, 2, 0, "h", "d"), 0) << "takes the free entry, lengths and all replaced";
    R3CLOSE(&h);
    // The reopen checks the tiling again, which would fail had the old offset or lengths stayed in
    // the entry now in use.
    ASSERT_EQ(R3OPEN(path().c_str(), &h, R3_MODE_READ), 0);
    EXPECT_EQ(read_rec(h, 90, 2, 0).data, "d");
}

TEST_F(RecordStore, DamagedRecordHeaderIsAReadErrorNotAnOverRead) {
    std::string f = raw_file(16, {{90, 1, 768, 128, 10, 0}, {90, 2, 896, 128, 10, 0}}, 1024);
    // The length word takes 4 of the 10 bytes, so a header can have at most 6.
    put_le32(f, 768, 7);    // 7 header bytes cannot fit in 10 used bytes
    put_le32(f, 896, -1);
    fwtest::write_bytes(path(), f);
    r3_handle h = 0;
    // The open succeeds because it judges the index alone; the length word inside a record is
    // looked at only when that record is read or partly kept.
    ASSERT_EQ(R3OPEN(path().c_str(), &h, R3_MODE_READWRITE), 0);
    for (int key : {1, 2}) {
        EXPECT_EQ(read_rec(h, 90, key, 0).rc, R3_ERR_DAMAGED);
        int hl = 0;
        // Asking for the header length alone must fail too, since that length is the damaged
        // value.
        EXPECT_EQ(R3READ(h, 90, key, 0, nullptr, &hl, nullptr, nullptr), R3_ERR_DAMAGED);
        // Writing only the data makes the store fetch the old header, and it has to fail before
        // changing anything, as the comparison of the whole file below confirms.
        EXPECT_EQ(write_rec(h, 90, key, 0, "", "data"), R3_ERR_DAMAGED) << "keeping its header";
    }
    EXPECT_EQ(fwtest::read_bytes(path()), f);
}

TEST_F(RecordStore, OldMagicAndOldRevisions) {
    // An old revision does not stop the open: the call returns 0 and the notice is left in
    // err_code. It depends on the type as well, so revision 0 of any type but the named ones, such
    // as OTHER, says nothing.
    struct { const char* magic; const char* type; int32_t revision; int code; } cases[] = {
        {"KVOR3\r\n", "WELLFILE", 2, 0},
        {"   R3\r\n", "WELLFILE", 0, R3_OLD_REVISION_0},
        {"KVOR3\r\n", "X-SECTION", 1, R3_OLD_REVISION_1},
        {"   R3\r\n", "OTHER", 0, 0},
    };
    for (const auto& c : cases) {
        fwtest::write_bytes(path(), raw_file(16, {}, 768, c.type, c.revision, c.magic));
        err_clear();
        r3_handle h = 0;
        EXPECT_EQ(R3OPEN(path().c_str(), &h, R3_MODE_READWRITE), 0) << c.type << c.revision;
        EXPECT_NE(h, 0);
        EXPECT_EQ(err_code(), c.code) << c.type << c.revision;
        // Compaction reopens the file without reporting its revision again.
        err_clear();
        EXPECT_EQ(R3COMPACT(&h, 0), 0);
        EXPECT_EQ(err_code(), 0);
        EXPECT_EQ(fwtest::read_bytes(path()).substr(0, 7), c.magic) << "the magic is carried over";
        R3CLOSE(&h);
    }
}

TEST_F(RecordStore, CheckMagic) {
    std::string good = raw_file(16, {}, 768, "X-SECTION");
    std::string eighth = good;
    // All eight bytes of the magic count, including the closing NUL that a comparison of C strings
    // would pass over.
    eighth[7] = 'x';
    std::string unterminated = good;
    // Fills the whole 16-byte name field, leaving no NUL to end it. Copying it as a string would
    // run on into the revision.
    unterminated.replace(8, 16, std::string(16, 'N'));
    struct { const char* what; std::string bytes; int result; const char* name; } cases[] = {
        {"current", good, 1, "X-SECTION"},
        {"older", raw_file(16, {}, 768, "WELLFILE", 2, "KVOR3\r\n"), 1, "WELLFILE"},
        {"eighth byte", eighth, 0, ""},
        {"name without NUL", unterminated, 0, ""},
        {"short", good.substr(0, 23), 0, ""},
        {"foreign", std::string(100, 'x'), 0, ""},
    };
    for (const auto& c : cases) {
        fwtest::write_bytes(path(), c.bytes);
        // The leftover text shows that a failed check empties the name instead of leaving the
        // caller with an old one. The short case, at 23 bytes, is one less than the 8 of magic and
        // 16 of name.
        char name[16] = "junk";
        EXPECT_EQ(r3_check_magic(path().c_str(), name), c.result) << c.what;
        EXPECT_STREQ(name, c.name) << c.what;
        EXPECT_EQ(r3_check_magic(path().c_str(), nullptr), c.result) << c.what;
    }
    char name[16] = "junk";
    EXPECT_EQ(r3_check_magic(dir.file("missing").c_str(), name), 0);
    EXPECT_STREQ(name, "");
}

// ---- slots and handles ---------------------------------------------------------

TEST_F(RecordStore, ThirtyTwoFilesAndNoMore) {
    std::vector<r3_handle> handles;
    for (int i = 0; i < 32; ++i) {
        r3_handle h = 0;
        ASSERT_EQ(R3CREATE(path("f" + std::to_string(i)).c_str(), &h, "WELLFILE", 16, nullptr), 0);
        // A handle is the slot's index plus one, which keeps 0 free to mean no file.
        EXPECT_EQ(h, i + 1);
        handles.push_back(h);
    }
    r3_handle h = 5;
    EXPECT_EQ(R3OPEN(path("f0").c_str(), &h, R3_MODE_READ), R3_ERR_NO_SLOT);
    EXPECT_EQ(h, 0);
    EXPECT_EQ(err_code(), R3_ERR_NO_SLOT);
    h = 5;
    EXPECT_EQ(R3CREATE(path("f33").c_str(), &h, "WELLFILE", 16, nullptr), R3_ERR_NO_SLOT);
    EXPECT_EQ(h, 0);
    // A create that finds no slot must not leave an empty file behind.
    EXPECT_FALSE(std::filesystem::exists(path("f33")));

    ASSERT_EQ(R3CLOSE(&handles[9]), 0);
    EXPECT_EQ(handles[9], 0);
    // The tenth handle was closed, so its slot is the only free one. The file opened here is still
    // held by the first handle, which does not keep a reader out.
    ASSERT_EQ(R3OPEN(path("f0").c_str(), &h, R3_MODE_READ), 0);
    EXPECT_EQ(h, 10) << "the first free slot";
}

TEST_F(RecordStore, BadHandlesAndModes) {
    r3_handle h = create(path());
    ASSERT_EQ(write_rec(h, 90, 1, 0, "h", "d"), 0);
    R3CLOSE(&h);
    // 0, -1 and 33 lie outside the range 1 to 32, while 2 lies inside it but names a slot with no
    // file open.
    for (r3_handle bad : {0, -1, 33, 2}) {
        EXPECT_EQ(R3READ(bad, 90, 1, 0, nullptr, nullptr, nullptr, nullptr), R3_ERR_HANDLE);
        // The result is a count, so an error looks like nothing found. Only err_code tells the two
        // apart.
        EXPECT_EQ(R3FIND(bad, -1, -1, -1, nullptr), 0);
        EXPECT_EQ(err_code(), R3_ERR_HANDLE);
        EXPECT_EQ(write_rec(bad, 90, 1, 0, "h", "d"), R3_ERR_HANDLE);
        // Closing takes a pointer and may change what it points to, so it gets a copy and the
        // loop's own value stays as it is.
        r3_handle copy = bad;
        EXPECT_EQ(R3CLOSE(&copy), R3_ERR_HANDLE);
    }
    EXPECT_EQ(R3OPEN(path().c_str(), &h, 7), ERR_ARGUMENT);
    std::string long_path(1100, 'a');
    EXPECT_EQ(R3OPEN(long_path.c_str(), &h, R3_MODE_READ), ERR_PATH);

    // Read-only: reads work, changes are refused before anything is written.
    ASSERT_EQ(R3OPEN(path().c_str(), &h, R3_MODE_READ), 0);
    EXPECT_EQ(read_rec(h, 90, 1, 0).data, "d");
    EXPECT_EQ(write_rec(h, 90, 2, 0, "h", "d"), ERR_WRITE);
    EXPECT_EQ(R3DELETE(h, 90, 1, 0), ERR_WRITE);
    R3CLOSE(&h);
    // Write-only opens read-write: the store must read its own index.
    ASSERT_EQ(R3OPEN(path().c_str(), &h, R3_MODE_WRITE), 0);
    EXPECT_EQ(write_rec(h, 90, 2, 0, "h", "d"), 0);
}

TEST_F(RecordStore, FailedOpenCannotCloseAnotherFile) {
    r3_handle stale = 0;
    EXPECT_EQ(R3OPEN(path("missing").c_str(), &stale, R3_MODE_READ), ERR_OPEN);
    EXPECT_EQ(stale, 0);
    // The failed open would have used slot 1, which this create now gets. Had the first handle
    // kept that number, closing it would close this file.
    r3_handle other = create(path());
    EXPECT_EQ(other, 1);
    EXPECT_EQ(R3CLOSE(&stale), R3_ERR_HANDLE);
    EXPECT_EQ(write_rec(other, 90, 1, 0, "h", "d"), 0) << "the other file is still open";
}

TEST_F(RecordStore, ThreadsShareTheTable) {
    constexpr int threads = 8, rounds = 40;
    std::atomic<int> failures{0};
    std::vector<std::thread> pool;
    for (int t = 0; t < threads; ++t) {
        pool.emplace_back([&, t] {
            std::string p = path("t" + std::to_string(t));
            for (int r = 0; r < rounds; ++r) {
                r3_handle h = 0;
                // Each thread has a file of its own and holds one slot at a time, so 8 threads
                // cannot run out of 32 slots. A failure here means that the shared table was
                // damaged or a slot was lost.
                int rc = r == 0 ? R3CREATE(p.c_str(), &h, "WELLFILE", 16, nullptr)
                                : R3OPEN(p.c_str(), &h, R3_MODE_READWRITE);
                if (rc) { ++failures; continue; }
                std::string d = content(90, t, r, 100 + r * 13);
                // The round is the subkey, so each write adds a record. Starting from 16 entries,
                // the 17th and 33rd records find the index full, which makes compactions run in
                // several threads at once.
                if (write_rec(h, 90, t, r, "h", d) != 0) ++failures;
                if (read_rec(h, 90, t, r).data != d) ++failures;
                if (R3LIST(h, nullptr) != r + 1) ++failures;
                if (R3CLOSE(&h) != 0) ++failures;
            }
            err_clear();
        });
    }
    for (auto& th : pool) th.join();
    EXPECT_EQ(failures.load(), 0);

    // 40 threads race for 32 slots: exactly 32 win, each a different slot.
    std::vector<r3_handle> got(40, 0);
    // The threads were joined above, as they must be before their objects are destroyed. The
    // result vector has its full size before the new ones start, so each writes its own element
    // and nothing moves under them.
    pool.clear();
    for (int t = 0; t < 40; ++t)
        pool.emplace_back([&, t] {
            R3OPEN(path("t0").c_str(), &got[t], R3_MODE_READ);
            err_clear();  // the losers' reports end with their threads
        });
    for (auto& th : pool) th.join();
    std::set<r3_handle> won;
    for (r3_handle h : got)
        if (h) won.insert(h);
    // No thread closes its file, so a slot cannot be won twice in turn. With 8 zeros among 40
    // results, 32 different values mean that no slot went to two threads.
    EXPECT_EQ(won.size(), 32u);
    EXPECT_EQ(std::count(got.begin(), got.end(), 0), 8);
}

// The same files with the byte-order swap forced: every number goes through
// the swap routines, so the file comes out with each field reversed and
// still reads back whole.
TEST_F(RecordStore, SwappedHostWritesEveryFieldReversed) {
    byte_order_force(1);
    r3_header_block hb{};
    std::memcpy(hb.magic, r3_magic, 8);
    std::strcpy(hb.type_name, "WELLFILE");
    hb.revision = 2;
    hb.entry_count = 16;
    hb.entry_size = 32;
    hb.index_offset = 256;
    // Zero reads the same in either byte order, so only the header needs encoding; the 16 zeroed
    // entries are free ones as they stand.
    std::string f(256 + 16 * 32, '\0');
    layout_encode(r3_header_layout, hb, reinterpret_cast<unsigned char*>(f.data()));
    fwtest::write_bytes(path(), f);
    EXPECT_EQ(be32(f, 28), 16);

    r3_handle h = 0;
    ASSERT_EQ(R3OPEN(path().c_str(), &h, R3_MODE_READWRITE), 0);
    for (int k = 1; k <= 16; ++k) ASSERT_EQ(write_rec(h, 90, k, 3, "head", content(90, k, 3, 40 * k)), 0);
    ASSERT_EQ(R3DELETE(h, 90, 1, 3), 0);
    // 4 + 4 + 680 = 688 bytes do not fit the 128 that key 1 left, and no entry is free, so this
    // write compacts and doubles the index to 32.
    ASSERT_EQ(write_rec(h, 90, 17, 3, "head", content(90, 17, 3, 40 * 17)), 0);
    R3CLOSE(&h);
    f = fwtest::read_bytes(path());
    EXPECT_EQ(be32(f, 28), 32) << "compacted on the 17th record, without the deleted one";
    EXPECT_EQ(be32(f, 256), 90);
    // Key 1 is gone, so key 2 comes first, at the end of the new index: 256 + 32 * 32 = 1280. Its
    // 4 + 4 + 80 = 88 used bytes take 128.
    EXPECT_EQ(be32(f, 256 + 4), 2);
    EXPECT_EQ(be32(f, 256 + 8), 256 + 32 * 32);
    EXPECT_EQ(be32(f, 256 + 12), 128);
    EXPECT_EQ(be32(f, 256 + 16), 4 + 4 + 80);
    EXPECT_EQ(be32(f, 256 + 20), 3);
    EXPECT_EQ(be32(f, 256 + 32 * 32), 4) << "header length word";
    ASSERT_EQ(R3OPEN(path().c_str(), &h, R3_MODE_READ), 0);
    for (int k = 2; k <= 17; ++k) EXPECT_EQ(read_rec(h, 90, k, 3).data, content(90, k, 3, 40 * k)) << k;
}

} // namespace
