// Files whose index entries hold another program's reserved bytes: in the
// first entry, in the second, in every entry. Whatever they hold, a reader
// kept open beside a writer, or across a create over its file, never reads
// another key's record, and never fails for good while nobody writes.
#include "store/records/record_store.h"

#include "tests/store/records/record_store_support.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace r3test;

namespace {

constexpr size_t first_entry = 256;

void put_reserved(std::string& bytes, int entry, const std::string& eight) {
    bytes.replace(first_entry + 32 * entry + 24, 8, eight);
}

// A file of 16 entries with records of kind 90, keys 1..3, each 128 bytes
// of "<key>" repeated, whose entries' reserved bytes are as given (by entry
// number; the rest zeros).
std::string file_with(const std::vector<std::pair<int, std::string>>& reserved) {
    const size_t records_at = first_entry + 32 * 16;
    std::string f = raw_file(16,
                             {{90, 1, static_cast<int32_t>(records_at), 128, 124, 0},
                              {90, 2, static_cast<int32_t>(records_at + 128), 128, 124, 0},
                              {90, 3, static_cast<int32_t>(records_at + 256), 128, 124, 0}},
                             records_at + 384);
    for (int key = 1; key <= 3; ++key) {
        const size_t at = records_at + 128 * (key - 1);
        put_le32(f, at, 0);
        f.replace(at + 4, 120, std::string(120, static_cast<char>('0' + key)));
    }
    for (const auto& [entry, eight] : reserved) put_reserved(f, entry, eight);
    return f;
}

std::string old_data(int key) { return std::string(120, static_cast<char>('0' + key)); }

const std::string theirs = "THEIRS!!";

std::vector<std::pair<int, std::string>> every_entry() {
    std::vector<std::pair<int, std::string>> all;
    for (int n = 0; n < 16; ++n) all.push_back({n, theirs});
    return all;
}

struct file_case {
    const char* what;
    std::vector<std::pair<int, std::string>> reserved;
};

std::vector<file_case> file_cases() {
    return {
        {"another program's bytes in entry 0", {{0, theirs}}},
        {"theirs in entry 0, our mark of a cut-off write too", {{0, std::string("r3old\0\0\0", 8)}}},
        {"theirs in entry 0, the count in entry 1", {{0, theirs}, {1, std::string("r3c\0\x06\0\0\0", 8)}}},
        {"theirs in entry 1", {{1, theirs}}},
        {"theirs in every entry", every_entry()},
    };
}

// Writes the case's file at p and opens a reader of it, which reads key 1.
r3_handle reader_of(const file_case& c, const std::string& p) {
    fwtest::write_bytes(p, file_with(c.reserved));
    r3_handle reader = 0;
    EXPECT_EQ(R3OPEN(p.c_str(), &reader, R3_MODE_READ), 0);
    EXPECT_EQ(read_rec(reader, 90, 1, 0).data, old_data(1));
    return reader;
}

class RecordStoreReserved : public store_test {};

// A reader opens first; a writer of the same file then moves key 1, puts
// key 3's new copy where key 1 lay and fills the index until it compacts:
// the reader reads each key's own record, or the one it read before,
// never another's.
TEST_F(RecordStoreReserved, AReaderBesideAWriterReadsOnlyItsKeysRecords) {
    for (const auto& c : file_cases()) {
        SCOPED_TRACE(c.what);
        const std::string p = path();
        r3_handle reader = reader_of(c, p), writer = 0;
        ASSERT_EQ(R3OPEN(p.c_str(), &writer, R3_MODE_READWRITE), 0);
        ASSERT_EQ(write_rec(writer, 90, 1, 0, "", "key one, moved"), 0);
        ASSERT_EQ(write_rec(writer, 90, 3, 0, "", "key three, moved"), 0);
        ASSERT_EQ(R3DELETE(writer, 90, 2, 0), 0);
        for (int key = 1; key <= 3; ++key) {
            const record r = read_rec(reader, 90, key, 0);
            SCOPED_TRACE(key);
            if (r.rc == 0) {
                const std::vector<std::string> own = {old_data(key), key == 1 ? "key one, moved" : "key three, moved"};
                EXPECT_TRUE(r.data == own[0] || r.data == own[1]) << r.data;
            } else {
                EXPECT_EQ(r.rc, R3_ERR_NO_RECORD);
                EXPECT_EQ(key, 2);
                err_clear();
            }
        }
        for (int key = 10; key < 40; ++key) ASSERT_EQ(write_rec(writer, 90, key, 0, "", content(90, key, 0, 50)), 0);
        EXPECT_EQ(read_rec(writer, 90, 1, 0).data, "key one, moved");
        const record one = read_rec(reader, 90, 1, 0);
        ASSERT_EQ(one.rc, 0);
        EXPECT_TRUE(one.data == old_data(1) || one.data == "key one, moved") << one.data;
        R3CLOSE(&writer);
        R3CLOSE(&reader);
        ASSERT_EQ(R3OPEN(p.c_str(), &reader, R3_MODE_READ), 0);
        EXPECT_EQ(read_rec(reader, 90, 3, 0).data, "key three, moved");
        EXPECT_EQ(R3LIST(reader, nullptr), 2 + 30);
        R3CLOSE(&reader);
        std::filesystem::remove(p);
    }
}

// A reader kept open while its file is created anew and filled: it reads
// the new file's records under their own keys at once, never the old index
// over the new records, and never waits for a writer that is gone.
TEST_F(RecordStoreReserved, AReaderKeptAcrossACreateReadsTheNewFile) {
    for (const auto& c : file_cases()) {
        SCOPED_TRACE(c.what);
        const std::string p = path();
        r3_handle reader = reader_of(c, p), writer = 0;
        ASSERT_EQ(R3CREATE(p.c_str(), &writer, "WELLFILE", 16, nullptr), 0);
        ASSERT_EQ(write_rec(writer, 90, 2, 0, "", "new two"), 0);
        ASSERT_EQ(write_rec(writer, 90, 5, 0, "", "new five"), 0);
        R3CLOSE(&writer);
        EXPECT_EQ(read_rec(reader, 90, 1, 0).rc, R3_ERR_NO_RECORD) << "key 1 is not in the new file";
        err_clear();
        EXPECT_EQ(read_rec(reader, 90, 2, 0).data, "new two");
        EXPECT_EQ(read_rec(reader, 90, 5, 0).data, "new five");
        R3CLOSE(&reader);
        std::filesystem::remove(p);
    }
}

// Where every entry holds another program's bytes no count can be kept:
// the writer then puts no record where a reader's index may still name
// one, so space that deletes and moves free stays unused until a
// compaction, and the reserved bytes stay as they were.
TEST_F(RecordStoreReserved, WhereNoEntryHasRoomForTheCountNoSpaceIsReusedBeforeACompaction) {
    const std::string p = path();
    fwtest::write_bytes(p, file_with(every_entry()));
    const auto size = std::filesystem::file_size(p);
    r3_handle h = 0;
    ASSERT_EQ(R3OPEN(p.c_str(), &h, R3_MODE_READWRITE), 0);
    ASSERT_EQ(R3DELETE(h, 90, 2, 0), 0);
    ASSERT_EQ(write_rec(h, 90, 4, 0, "", "fits where key 2 was"), 0);
    const auto entries = list_all(h);
    for (const r3_index_entry& e : entries) {
        if (e.type == 90 && e.key == 4) {
            EXPECT_GE(e.offset, static_cast<int32_t>(size)) << "at the end";
        }
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(e.reserved), 8), theirs) << e.key;
    }
    ASSERT_EQ(R3COMPACT(&h, 0), 0);
    EXPECT_LT(std::filesystem::file_size(p), size + 128) << "the compaction gave the space back";
    EXPECT_EQ(read_rec(h, 90, 4, 0).data, "fits where key 2 was");
}

} // namespace
