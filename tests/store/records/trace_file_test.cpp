// Trace files: layout, block allocation, write-back on close, the curve
// catalogue, and files that lie about their sizes.
#include "store/records/trace_file.h"

#include "store/records/trace_file_layout.h"
#include "tests/store/records/record_store_support.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <vector>

using namespace r3test;

namespace {

// Drives the R2 calls on a real scratch file and checks both what they return and the bytes they
// leave on disk. TraceFile holds the file name and thin wrappers; a typical test creates, writes,
// closes with R2CLSE, inspects the raw bytes, then reopens and reads back. Closing comes before
// the byte checks because write-back happens there. Handles are slot numbers that outlive a test,
// so the teardown closes whatever is still open. TraceCatalogue builds on the same fixture and
// stores a curve catalogue as an ordinary trace.
uint16_t le16(const std::string& b, size_t at) {
    return static_cast<uint16_t>(static_cast<unsigned char>(b.at(at)) | static_cast<unsigned char>(b.at(at + 1)) << 8);
}

class TraceFile : public ::testing::Test {
protected:
    void SetUp() override { err_clear(); }
    // Runs before the members are destroyed, so open slots are closed while the scratch directory
    // still exists. Detecting the byte order again undoes a byte_order_force that would otherwise
    // carry over into later tests.
    void TearDown() override {
        for (int h = 0; h < r2_slot_count; ++h) {
            // R2CLSE sets the handle it closes to -1, so it gets a copy; passing h itself would
            // throw the loop back to slot 0.
            int copy = h;
            R2CLSE(&copy);
        }
        byte_order_detect();
        err_clear();
    }
    // The handle starts at 5 so that a call which forgets to set it shows up. EXPECT is used
    // because ASSERT cannot return from a function with a result.
    int create(int traces = 100) {
        int h = 5;
        EXPECT_EQ(R2CRET(file.c_str(), traces, 11, 33, 22, &h), 0);
        return h;
    }
    int reopen() {
        int h = 5;
        EXPECT_EQ(R2OPEN(file.c_str(), nullptr, nullptr, nullptr, nullptr, nullptr, &h), 0);
        return h;
    }
    // Consecutive samples make a shifted or truncated read visible: ramp(3, 200) gives 200, 201,
    // 202.
    static std::vector<int16_t> ramp(int count, int start = 1) {
        std::vector<int16_t> v(count);
        for (int i = 0; i < count; ++i) v[i] = static_cast<int16_t>(start + i);
        return v;
    }
    int write(int h, int trace, const std::vector<int16_t>& v) {
        return R2WRIT(&trace, static_cast<int>(v.size()), v.data(), &h);
    }
    // R2READ hands back a malloc'ed buffer that the caller frees, or null on failure, which
    // becomes an empty vector here. The copy assumes 2-byte samples, so a file set to another
    // width needs a direct R2READ.
    std::vector<int16_t> read(int h, int trace) {
        int count = -1;
        void* buf = R2READ(&trace, &count, nullptr, &h);
        if (!buf) return {};
        std::vector<int16_t> v(count);
        std::memcpy(v.data(), buf, 2 * static_cast<size_t>(count));
        std::free(buf);
        return v;
    }
    // Must stay above file, whose initialiser calls dir; members are initialised in declaration
    // order.
    fwtest::scratch_dir dir;
    std::string file = dir.file("curves.trc");
};

TEST_F(TraceFile, LayoutTables) {
    // 0x01020304 has four different bytes, so a wrong byte order cannot go unnoticed, and -2
    // covers the sign.
    check_layout(r2_header_layout, r2_header{32, 2, {1, -2, 3, 0x01020304, 100, 444, 7, 0, 0, 9}});
    check_layout(r2_dir_layout, r2_dir_entry{0xFEDC, 3});
    r2_curve_info c{};
    c.trace = 40000;  // above the signed range: stored unsigned
    c.value_2 = -2;
    c.curve_id = 5500;
    c.floats_6[1] = -9999.25f;
    std::strcpy(c.name, "GAMMA RAY");
    std::strcpy(c.unit_1, "GAPI");
    std::strcpy(c.unit_2, "0123456789");
    c.floats_124[3] = 1.5f;
    c.byte_142 = 0xAB;
    c.value_148 = 7;
    check_layout(r2_curve_layout, c);
}

TEST_F(TraceFile, CreateWritesHeaderAndEmptyDirectory) {
    int h = create(100);
    EXPECT_EQ(h, 0);
    EXPECT_EQ(R2CLSE(&h), 0);
    EXPECT_EQ(h, -1);
    std::string b = fwtest::read_bytes(file);
    // The header takes 2 + 2 + 10 x 4 = 44 bytes, and each trace has a 4-byte directory entry, so
    // 100 traces end at 444.
    ASSERT_EQ(b.size(), 444u) << "first block at 44 + 4 x 100";
    EXPECT_EQ(le16(b, 0), 32);
    EXPECT_EQ(le16(b, 2), 2);
    const int32_t values[10] = {11, 22, 33, 0, 100, 444, 0, 0, 0, 0};  // created as (11, value2 33, value1 22)
    // The value at index 3 is the highest trace, index 4 the trace count, index 5 the offset of
    // the first block and index 6 the blocks in use; later tests address them as bytes 16, 20, 24
    // and 28.
    for (int i = 0; i < 10; ++i) EXPECT_EQ(le32(b, 4 + 4 * i), values[i]) << "value " << i;
    EXPECT_EQ(b.substr(44), std::string(400, '\0'));

    int n = 0, v0 = 0, v1 = 0, v2 = 0, v3 = -1;
    // The outputs follow the argument order of R2CRET, where value 2 precedes value 1. v3 starts
    // at -1 because the stored value is 0.
    ASSERT_EQ(R2OPEN(file.c_str(), &n, &v0, &v2, &v1, &v3, &h), 0);
    EXPECT_EQ(n, 100);
    EXPECT_EQ(v0, 11);
    EXPECT_EQ(v1, 22);
    EXPECT_EQ(v2, 33);
    EXPECT_EQ(v3, 0);
}

TEST_F(TraceFile, TracesTakeWholeBlocksAndMoveWhenTheyGrow) {
    struct write_step { int trace, count; };
    struct dir_want { int trace, first, blocks, count; };
    // With 32-byte blocks, 40 samples need 2 + 80 = 82 bytes, so three blocks. In the last case
    // trace 1 leaves block 0 and moves behind trace 2 to blocks 3 to 5; block 0 is not reused,
    // hence 6 in use.
    struct { const char* what; std::vector<write_step> writes; std::vector<dir_want> dir; int in_use; } cases[] = {
        {"15 samples: 2 + 30 bytes, one block", {{1, 15}}, {{1, 0, 1, 15}}, 1},
        {"16 samples: 2 + 32 bytes, two blocks", {{1, 16}}, {{1, 0, 2, 16}}, 2},
        {"fewer samples keep the blocks", {{1, 40}, {1, 5}}, {{1, 0, 3, 5}}, 3},
        {"more samples move to the end", {{1, 15}, {2, 16}, {1, 40}}, {{1, 3, 3, 40}, {2, 1, 2, 16}}, 6},
    };
    for (const auto& c : cases) {
        int h = create(100);
        // Starting each ramp at trace x 100 tells the traces apart, so a read from the wrong
        // blocks fails the comparison.
        for (const auto& w : c.writes) ASSERT_EQ(write(h, w.trace, ramp(w.count, w.trace * 100)), 0) << c.what;
        ASSERT_EQ(R2CLSE(&h), 0);
        std::string b = fwtest::read_bytes(file);
        EXPECT_EQ(le32(b, 28), c.in_use) << c.what;
        // Works only while the expected directory rows are listed in rising trace order.
        EXPECT_EQ(le32(b, 16), c.dir.back().trace) << c.what << ": highest trace";
        h = reopen();
        for (const auto& d : c.dir) {
            // Traces count from 1, so trace 2 has its entry at byte 48: the first block, then the
            // number of blocks, 16 bits each.
            EXPECT_EQ(le16(b, 44 + 4 * (d.trace - 1)), d.first) << c.what;
            EXPECT_EQ(le16(b, 46 + 4 * (d.trace - 1)), d.blocks) << c.what;
            EXPECT_EQ(le16(b, 444 + 32 * d.first), d.count) << c.what << ": count word at the first block";
            EXPECT_EQ(read(h, d.trace), ramp(d.count, d.trace * 100)) << c.what;
        }
        R2CLSE(&h);
    }
}

TEST_F(TraceFile, ReopenedFileIsReadOnlyAndKillUpdatesTheHighestTrace) {
    int h = create(30);
    for (int t : {3, 12, 20}) ASSERT_EQ(write(h, t, ramp(4)), 0);
    int top = 0;
    // R2MAXT gives its answer as the return value and, where the pointer is not null, through it
    // as well.
    EXPECT_EQ(R2MAXT(&top, &h), 20);
    int t = 20;
    ASSERT_EQ(R2KILL(&t, &h), 0);
    EXPECT_EQ(R2MAXT(&top, &h), 12);
    EXPECT_EQ(top, 12);
    t = 12;
    ASSERT_EQ(R2KILL(&t, &h), 0);
    // Only trace 3 is left, yet the answer does not drop below 9.
    EXPECT_EQ(R2MAXT(nullptr, &h), 9) << "at least 9";
    ASSERT_EQ(R2CLSE(&h), 0);

    h = reopen();
    EXPECT_EQ(R2MAXT(nullptr, &h), 9);
    EXPECT_EQ(read(h, 3), ramp(4));
    t = 20;
    // Trace 20 lies within the 30 of the directory, so this is an empty trace and not a bad trace
    // number.
    EXPECT_EQ(R2READ(&t, nullptr, nullptr, &h), nullptr);
    EXPECT_EQ(err_code(), R2_ERR_EMPTY);
    // Taken before the refused calls, so the final comparison covers them and the close together:
    // none may change a byte of a reopened file.
    std::string before = fwtest::read_bytes(file);
    EXPECT_EQ(write(h, 3, ramp(2)), ERR_WRITE);
    t = 3;
    EXPECT_EQ(R2KILL(&t, &h), ERR_WRITE);
    EXPECT_EQ(SET_D_DEFS(&h, 64, 4), R2_ERR_LAYOUT);
    ASSERT_EQ(R2CLSE(&h), 0);
    EXPECT_EQ(fwtest::read_bytes(file), before);
}

TEST_F(TraceFile, ArgumentFaults) {
    // Ten traces make 11 the first number out of range.
    int h = create(10);
    // The call under test is the argument, so it has finished by the time err_code() is read. The
    // generic parameter accepts int results and the pointer from R2READ alike.
    auto code = [](auto rc) { (void)rc; return err_code(); };
    int t;
    int16_t s[4] = {};
    // Initialisers in braces run from left to right, so each row can reuse t for its own trace or
    // handle. A count of 70000 cut to 16 bits would be 4464 and look valid, which is why the full
    // value has to be checked.
    struct { const char* what; int got; int want; } cases[] = {
        {"trace 0", code(R2WRIT(&(t = 0), 1, s, &h)), R2_ERR_TRACE},
        {"trace above n", code(R2WRIT(&(t = 11), 1, s, &h)), R2_ERR_TRACE},
        {"trace above 65535", code(R2WRIT(&(t = 70000), 1, s, &h)), R2_ERR_TRACE},
        {"no samples", code(R2WRIT(&(t = 1), 0, s, &h)), R2_ERR_SIZE},
        {"count beyond 16 bits", code(R2WRIT(&(t = 1), 70000, s, &h)), R2_ERR_SIZE},
        {"null samples", code(R2WRIT(&(t = 1), 4, nullptr, &h)), ERR_ARGUMENT},
        {"read trace 0", code(R2READ(&(t = 0), nullptr, nullptr, &h)), R2_ERR_TRACE},
        {"read empty", code(R2READ(&(t = 4), nullptr, nullptr, &h)), R2_ERR_EMPTY},
        {"kill above n", code(R2KILL(&(t = 11), &h)), R2_ERR_TRACE},
        {"width 3", code(SET_D_DEFS(&h, 32, 3)), ERR_ARGUMENT},
        {"block size 0", code(SET_D_DEFS(&h, 0, 2)), ERR_ARGUMENT},
        {"bad handle", code(R2READ(&(t = 1), nullptr, nullptr, &(t = 7))), R2_ERR_HANDLE},
        {"handle -1", code(R2MAXT(nullptr, &(t = -1))), R2_ERR_HANDLE},
        {"handle 10", code(GET_D_DEFS(&(t = 10), nullptr, nullptr)), R2_ERR_HANDLE},
        {"short_to_int without source", code(short_to_int(1, nullptr, &t)), ERR_MEMORY},
    };
    for (const auto& c : cases) EXPECT_EQ(c.got, c.want) << c.what;
}

TEST_F(TraceFile, BlockLayoutIsFixedOnceBlocksAreUsed) {
    int h = create(10);
    // The layout can still be changed here because no trace has taken a block yet.
    ASSERT_EQ(SET_D_DEFS(&h, 1, 8), 0);
    int bs = 0, w = 0;
    ASSERT_EQ(GET_D_DEFS(&h, &bs, &w), 0);
    EXPECT_EQ(bs, 1);
    EXPECT_EQ(w, 8);
    // 2 + 8 x 8191 bytes take 65530 one-byte blocks; 2 + 8 x 1 more exceed 65535.
    std::vector<int64_t> big(8191, 0x0102030405060708);
    int t = 1;
    ASSERT_EQ(R2WRIT(&t, 8191, big.data(), &h), 0);
    t = 2;
    int64_t one = 5;
    EXPECT_EQ(R2WRIT(&t, 1, &one, &h), R2_ERR_FULL);
    // The blocks of trace 1 are placed by the old block size, so changing it now would make its
    // directory entry point elsewhere.
    EXPECT_EQ(SET_D_DEFS(&h, 32, 2), R2_ERR_LAYOUT);
    ASSERT_EQ(R2CLSE(&h), 0);
    std::string b = fwtest::read_bytes(file);
    EXPECT_EQ(le16(b, 0), 1);
    EXPECT_EQ(le16(b, 2), 8);
    // The reopened file takes block size and width from its header; nothing is passed in. The
    // block count of 65530 also has to be read back as unsigned.
    h = reopen();
    int count = 0;
    t = 1;
    void* got = R2READ(&t, &count, nullptr, &h);
    ASSERT_NE(got, nullptr);
    EXPECT_EQ(count, 8191);
    EXPECT_EQ(std::memcmp(got, big.data(), 8 * 8191), 0);
    std::free(got);
}

TEST_F(TraceFile, TenSlots) {
    int h = create(1);
    ASSERT_EQ(R2CLSE(&h), 0);
    std::vector<int> handles;
    // The same file may be open in several slots at once, each taking the next free one. These
    // handles are left for the teardown to close.
    for (int i = 0; i < 10; ++i) handles.push_back(reopen());
    EXPECT_EQ(handles.back(), 9);
    h = 3;
    EXPECT_EQ(R2OPEN(file.c_str(), nullptr, nullptr, nullptr, nullptr, nullptr, &h), R2_ERR_NO_SLOT);
    EXPECT_EQ(h, -1);
    std::string before = fwtest::read_bytes(file);
    // The slot has to be found before the file is created; the other order would empty an existing
    // file and then fail.
    EXPECT_EQ(R2CRET(file.c_str(), 5, 0, 0, 0, &h), R2_ERR_NO_SLOT);
    EXPECT_EQ(fwtest::read_bytes(file), before) << "a full table costs no file its contents";
}

TEST_F(TraceFile, LyingFilesAreRefused) {
    // With four traces the directory ends at 44 + 16 = 60. Trace 1 then has its first block number
    // at byte 44, its block count at 46 and its count word at 60, the offsets patched below.
    int h = create(4);
    ASSERT_EQ(write(h, 1, ramp(3)), 0);
    ASSERT_EQ(R2CLSE(&h), 0);
    const std::string good = fwtest::read_bytes(file);
    auto with16 = [&](size_t at, uint16_t v) { std::string b = good; b[at] = char(v & 0xFF); b[at + 1] = char(v >> 8); return b; };
    auto with32 = [&](size_t at, int32_t v) { std::string b = good; put_le32(b, at, v); return b; };
    // Damage to the header is refused by R2OPEN, damage to one trace only when it is read. A count
    // of 500 needs 2 + 1000 bytes but the trace owns one block of 32; a first block at byte 8
    // would leave (8 - 44) / 4 = -9 traces.
    struct { const char* what; std::string bytes; int open_rc; int read_rc; } cases[] = {
        {"width 3", with16(2, 3), ERR_READ, 0},
        {"block size 0", with16(0, 0), ERR_READ, 0},
        {"directory beyond the file", with32(24, 44 + 4 * 100000), ERR_READ, 0},
        {"negative directory", with32(24, 8), ERR_READ, 0},
        {"short", good.substr(0, 10), ERR_READ, 0},
        {"count beyond the blocks", with16(60, 500), 0, ERR_READ},
        {"blocks beyond the file", with16(44, 9000), 0, ERR_READ},
        {"block count beyond the file", with16(46, 65535), 0, ERR_READ},
    };
    for (const auto& c : cases) {
        fwtest::write_bytes(file, c.bytes);
        err_clear();
        h = 5;
        EXPECT_EQ(R2OPEN(file.c_str(), nullptr, nullptr, nullptr, nullptr, nullptr, &h), c.open_rc) << c.what;
        if (c.open_rc) {
            EXPECT_EQ(h, -1) << c.what;
            continue;
        }
        int t = 1, count = -1;
        EXPECT_EQ(R2READ(&t, &count, nullptr, &h), nullptr) << c.what;
        EXPECT_EQ(err_code(), c.read_rc) << c.what;
        // A failed read leaves the caller's count as it was.
        EXPECT_EQ(count, -1);
        R2CLSE(&h);
        EXPECT_EQ(fwtest::read_bytes(file), c.bytes) << c.what;
    }
}

TEST_F(TraceFile, FailedWriteBackIsReported) {
    int h = create(4);
    ASSERT_EQ(write(h, 1, ramp(3)), 0);
    // Declared outside the inner scope so that it outlives the layer that refers to it. The create
    // and the trace write above run on the normal layer; only the close meets failing writes.
    failing_ops ops;
    {
        plat::scoped_file_layer layer(ops);
        ops.fail_write = [](size_t) { return true; };
        EXPECT_EQ(R2CLSE(&h), ERR_WRITE);
    }
    EXPECT_EQ(h, -1) << "the slot is given back all the same";
    // Getting slot 0 again proves that the failed close released it.
    EXPECT_EQ(create(4), 0);
}

// A catalogue of four entries in trace 2 (entry size 75 words = 150 bytes):
// curve 5500 twice, 5600 once, then one cut off by the trace's end.
class TraceCatalogue : public TraceFile {
protected:
    void SetUp() override {
        TraceFile::SetUp();
        h = create(10);
        // Three whole entries and 40 bytes of a fourth, while the header below claims four.
        std::vector<unsigned char> cat(r2_catalogue_start + 3 * r2_catalogue_entry_bytes + 40, 0);
        const uint16_t words = 75, entries = 4;
        swap_copy_ushort(cat.data(), &words);
        swap_copy_ushort(cat.data() + 2, &entries);
        const int ids[] = {5500, 5600, 5500};
        for (int i = 0; i < 3; ++i) {
            r2_curve_info c{};
            c.trace = 4 + i;
            c.curve_id = ids[i];
            std::snprintf(c.name, sizeof c.name, "CURVE %d", i);
            std::strcpy(c.unit_1, "FT");
            c.floats_70[2] = 0.5f * i;
            c.byte_143 = static_cast<unsigned char>(i + 1);
            layout_encode(r2_curve_layout, c, cat.data() + r2_catalogue_start + r2_catalogue_entry_bytes * i);
            // Traces 4, 5 and 6 hold 3, 4 and 5 samples starting at 0, 100 and 200, so both length
            // and values identify the trace that was loaded.
            EXPECT_EQ(write(h, 4 + i, ramp(3 + i, 100 * i)), 0);
        }
        // The cut-off entry still carries a readable curve id, low byte first, so a search by id
        // alone would accept it as a third 5500.
        cat[r2_catalogue_start + 3 * r2_catalogue_entry_bytes + 4] = static_cast<unsigned char>(5500 & 0xFF);
        cat[r2_catalogue_start + 3 * r2_catalogue_entry_bytes + 5] = static_cast<unsigned char>(5500 >> 8);
        int t = 2;
        EXPECT_EQ(R2WRIT(&t, static_cast<int>(cat.size() / 2), cat.data(), &h), 0);
    }
    int h = -1;
};

TEST_F(TraceCatalogue, FindsTheOccurrenceAndLoadsItsSamples) {
    r2_curve_info info{};
    int* samples = nullptr;
    // The last two arguments are mode and occurrence. The second 5500 is the entry with i = 2:
    // trace 6, float 0.5 x 2 = 1.0, byte 3.
    ASSERT_EQ(r2_get_curve(&h, 5500, &samples, &info, 2, 2), 0);
    EXPECT_EQ(info.trace, 6);
    EXPECT_STREQ(info.name, "CURVE 2");
    EXPECT_STREQ(info.unit_1, "FT");
    EXPECT_EQ(info.floats_70[2], 1.0f);
    EXPECT_EQ(info.byte_143, 3);
    ASSERT_NE(samples, nullptr);
    // Element 0 holds the number of samples, and the samples follow from element 1.
    EXPECT_EQ(samples[0], 5);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(samples[i + 1], 200 + i);
    std::free(samples);

    // Mode 1: the info alone. Mode 3: the samples alone, into a marked array.
    info = {};
    ASSERT_EQ(r2_get_curve(&h, 5600, nullptr, &info, 1, 1), 0);
    EXPECT_EQ(info.trace, 5);
    // An array passed in must start with the marker. The call then replaces the pointer with a new
    // array that the caller frees, while the marked one stays the caller's own.
    int marked[1] = {r2_array_marker};
    samples = marked;
    ASSERT_EQ(r2_get_curve(&h, 5500, &samples, nullptr, 3, 1), 0);
    ASSERT_NE(samples, marked);
    EXPECT_EQ(samples[0], 3);
    std::free(samples);
}

TEST_F(TraceCatalogue, Faults) {
    r2_curve_info info{};
    int unmarked[1] = {7};
    int* given = unmarked;
    // The second row also passes an unmarked array, so it expects the missing info to be detected
    // first. An id found too few times gives a different code from one not found at all.
    struct { const char* what; int rc; } cases[] = {
        {"occurrence 0", r2_get_curve(&h, 5500, nullptr, &info, 1, 0)},
        {"no info for mode 2", r2_get_curve(&h, 5500, &given, nullptr, 2, 1)},
        {"array without marker", r2_get_curve(&h, 5500, &given, &info, 2, 1)},
        {"unknown curve", r2_get_curve(&h, 4242, nullptr, &info, 1, 1)},
        {"third 5500 lies past the trace", r2_get_curve(&h, 5500, nullptr, &info, 1, 3)},
    };
    const int want[] = {R2_ERR_OCCURRENCE, R2_ERR_NO_INFO, R2_ERR_ARRAY, R2_ERR_NO_CURVE, R2_ERR_FEW_CURVES};
    for (size_t i = 0; i < std::size(cases); ++i) EXPECT_EQ(cases[i].rc, want[i]) << cases[i].what;
    EXPECT_EQ(given, unmarked);
}

TEST_F(TraceFile, ShortToIntFollowsTheByteOrder) {
    // Two samples need three ints, as out[0] receives the count. The bytes 01 02 read as 0x0201
    // low byte first and as 0x0102 once the order is forced; FF FF gives -1, so the sign is
    // extended.
    const unsigned char raw[] = {0x01, 0x02, 0xFF, 0xFF};
    int out[3] = {};
    ASSERT_EQ(short_to_int(2, raw, out), 0);
    EXPECT_EQ(out[0], 2);
    EXPECT_EQ(out[1], 0x0201);
    EXPECT_EQ(out[2], -1);
    byte_order_force(1);
    ASSERT_EQ(short_to_int(2, raw, out), 0);
    EXPECT_EQ(out[1], 0x0102);
}

} // namespace
