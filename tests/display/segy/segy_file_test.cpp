// Opening SEG-Y files: sample types in both byte orders, trace geometry in
// 64 bits, refused headers, and our writer's extension fields.
#include "display/segy/segy_file.h"
#include "display/segy/segy_extent.h"
#include "platform/sys/file_io.h"
#include "platform/ui/message_box.h"
#include "store/base/errors.h"
#include "store/records/byte_order.h"

#include "tests/display/segy/segy_open_support.h"
#include "tests/display/segy/segy_test_support.h"
#include "tests/support/scratch.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

using namespace segytest;

// What one readsegy call returned: its handle and the values it wrote through its pointers. A
// refused file shows -1 in type and traces.
struct opened {
    int fh;
    int32_t type, traces, samples, interval, bytes, swap;
};

// Each test writes its file into the scratch folder, opens it through open_bytes or open_path and
// compares the returned values. Message boxes land in boxes, so a test can demand one warning or
// none.
class SegyFile : public ::testing::Test {
  protected:
    void SetUp() override {
        byte_order_detect();
        // The handler answers at once, so an open that warns does not wait for a person, and the
        // text is kept for the test to check.
        plat::set_message_box_handler([this](const plat::message_box_request& r) {
            boxes.push_back(r.text);
            return plat::id_ok;
        });
    }
    // The message box handler captures this fixture, so it must be taken out before the fixture is
    // gone. Detecting the byte order again undoes a byte_order_force, which would otherwise carry
    // over into later tests.
    void TearDown() override {
        for (int fh : handles) plat::file_layer().close(fh);
        plat::set_message_box_handler({});
        byte_order_detect();
    }
    // The same name is overwritten on each call, so a loop over cases reuses f.sgy; give another
    // name where two files must exist side by side.
    opened open_bytes(const std::string& bytes, const std::string& name = "f.sgy") {
        const std::string path = dir.file(name);
        fwtest::write_bytes(path, bytes);
        return open_path(path);
    }
    opened open_path(const std::string& path) {
        // Zeroed first, so the -1 a test finds after a refusal was written by readsegy and is not
        // left over from here.
        opened o{};
        o.fh = readsegy(path.c_str(), &o.type, &o.traces, &o.samples, &o.interval, &o.bytes, &o.swap);
        // Refused opens return a negative value and must not reach the close in TearDown.
        if (o.fh >= 0) handles.push_back(o.fh);
        return o;
    }
    fwtest::scratch_dir dir;
    std::vector<std::string> boxes;
    std::vector<int> handles;
};

TEST_F(SegyFile, FormatCodesGiveTypesInBothByteOrders) {
    struct {
        int16_t format;
        bool big, ascii;
        int bytes;
        int type, swap;
    } cases[] = {
        // Code 1 over samples that cannot tell (zeros): IBM in either byte
        // order, whatever its cards.
        {1, true, false, 4, 0, 1},  {1, true, true, 4, 0, 1},   {1, false, true, 4, 0, 0},
        {5, true, false, 4, 1, 1},  {5, false, false, 4, 2, 0}, {2, true, false, 4, 3, 1},
        {2, true, true, 4, 4, 1},   {2, false, true, 4, 5, 0},  {3, true, false, 2, 6, 1},
        {3, true, true, 2, 7, 1},   {3, false, true, 2, 8, 0},  {0, true, false, 1, 9, 1},
        {0, false, true, 1, 11, 0}, {8, true, false, 1, 9, 1},  {8, true, true, 1, 10, 1},
        {8, false, true, 1, 11, 0},
    };
    // Integer types come in threes: big-endian without ASCII cards, big-endian with them,
    // little-endian. That gives 3, 4, 5 for code 2, then 6, 7, 8 for code 3 and 9, 10, 11 for
    // codes 0 and 8. Code 5 gives 1 or 2 by byte order. The swap values hold for a little-endian
    // host: 1 for a big-endian file, 0 for a little-endian one.
    for (const auto& c : cases) {
        file_spec f;
        f.format = c.format;
        f.big = c.big;
        f.ascii = c.ascii;
        f.bytes = c.bytes;
        f.samples = 50;
        opened o = open_bytes(make_file(f));
        ASSERT_GE(o.fh, 0) << c.format;
        EXPECT_EQ(o.type, c.type) << "code " << c.format << (c.big ? " big" : " little") << (c.ascii ? " ascii" : "");
        EXPECT_EQ(o.swap, c.swap) << c.format;
        EXPECT_EQ(o.samples, 50);
        EXPECT_EQ(o.interval, 4000);
        EXPECT_EQ(o.bytes, c.bytes);
        EXPECT_EQ(o.traces, 3);
    }
    // One-byte samples behind ASCII cards in big-endian order: the count
    // only reads right the other way round, which tells the order.
    file_spec f;
    // Code 0 has the same two bytes in either order, so it cannot settle the order by itself. The
    // count can: 200 is 00 C8, which read the other way is 51200, or -14336 as a signed word.
    f.format = 0;
    f.bytes = 1;
    f.samples = 200;
    opened o = open_bytes(make_file(f));
    EXPECT_EQ(o.type, 10);
    EXPECT_EQ(o.samples, 200);
    EXPECT_TRUE(boxes.empty());
}

TEST_F(SegyFile, CountInTheOtherOrderFlipsTheSwapButKeepsTheType) {
    file_spec f;
    f.format = 1;
    f.big = false;
    f.samples = 500;
    std::string bytes = make_file(f);
    // The format code stays little-endian while these two fields turn big-endian. Read in the
    // code's order, 500 (01 F4) would be -3071 and 4000 (0F A0) would be -24561, so the swap
    // follows the count and the interval. The type stays 0, as code 1 gives it in both orders.
    put16(bytes, 3220, 500, true);   // the count alone written big-endian
    put16(bytes, 3216, 4000, true);
    opened o = open_bytes(bytes);
    EXPECT_EQ(o.type, 0);
    EXPECT_EQ(o.swap, 1);
    EXPECT_EQ(o.samples, 500);
    EXPECT_EQ(o.interval, 4000);
}

// Counts up to 32767 are legal: the byte order is the one in which code,
// count and interval all make sense, never the one a large count suggests.
TEST_F(SegyFile, CountsAbove30000KeepTheirByteOrder) {
    // The count alone can mislead: 30001 is 75 31 and reads as 12661 the other way, and 31000
    // reads as 6265, both plausible. The interval decides there, as 4000 turns negative when
    // swapped; 32767 turns negative itself.
    for (const int16_t samples : {30001, 31000, 32767})
        for (const bool big : {true, false}) {
            file_spec f;
            f.big = big;
            f.samples = samples;
            f.traces = 1;
            opened o = open_bytes(make_file(f));
            ASSERT_GE(o.fh, 0) << samples;
            EXPECT_EQ(o.samples, samples) << (big ? "big " : "little ") << samples;
            EXPECT_EQ(o.swap, big ? 1 : 0) << samples;
            EXPECT_EQ(o.traces, 1) << samples;
        }
}

TEST_F(SegyFile, TraceCountTruncates) {
    file_spec f;
    f.samples = 500;
    std::string bytes = make_file(f);
    EXPECT_EQ(open_bytes(bytes, "a.sgy").traces, 3);
    // One byte less leaves the third trace incomplete, so the count drops to 2 instead of rounding
    // up.
    bytes.pop_back();
    EXPECT_EQ(open_bytes(bytes, "b.sgy").traces, 2);
}

TEST_F(SegyFile, BadHeadersAreRefusedWithAWarning) {
    struct {
        const char* what;
        std::string bytes;
        const char* text;
    } cases[] = {
        {"short text header", std::string(100, 'C'), "Error reading ASCII Header"},
        {"short binary header", std::string(3300, 'C'), "Error reading BINARY Header"},
        {"unknown code", [] { file_spec f; f.format = 7; return make_file(f); }(), "Error reading SEGY format"},
        {"no samples", [] { file_spec f; f.samples = 0; f.traces = 0; return make_file(f) + std::string(1000, '\0'); }(),
         "Error reading SEGY format"},
        {"no whole trace", [] { file_spec f; f.traces = 0; return make_file(f) + std::string(100, '\0'); }(),
         "SEGY file holds no complete trace"},
    };
    // The boxes are emptied for each case, so the size check means exactly one warning per file.
    // The box is matched by the number 1000516; the case's text just labels a failure. The error
    // code must be 0 afterwards: a refusal warns but leaves no error set.
    for (const auto& c : cases) {
        boxes.clear();
        opened o = open_bytes(c.bytes);
        EXPECT_EQ(o.fh, SEGY_NO_HANDLE) << c.what;
        EXPECT_EQ(o.type, -1) << c.what;
        EXPECT_EQ(o.traces, -1) << c.what;
        ASSERT_EQ(boxes.size(), 1u) << c.what;
        EXPECT_NE(boxes[0].find("1000516"), std::string::npos) << c.what << " (" << c.text << "): " << boxes[0];
        EXPECT_EQ(err_code(), 0) << c.what;
    }
    // A file that is not there gives a different handle value from one whose headers are refused.
    EXPECT_EQ(open_path(dir.file("missing.sgy")).fh, SEGY_INVALID_HANDLE);
}

// The revision is two bytes as written, major then minor, whatever the
// file's byte order; a major number stored as a 16-bit word (00 01) reads
// too, as no revision 0 has a minor number.
TEST(SegyRevision, MajorByteThenMinorByte) {
    const struct {
        uint8_t major, minor;
        int revision;
    } cases[] = {
        {1, 0, 1}, {2, 0, 2}, {2, 1, 2}, {1, 2, 1},    // as written
        {0, 1, 1}, {0, 2, 2},                          // a 16-bit word of the major number
        {0, 0, 0}, {3, 0, 0}, {0x40, 0x40, 0}, {0, 3, 0}, // revision 0, or junk in its unassigned bytes
    };
    for (const auto& c : cases) {
        uint8_t bin[400] = {};
        // Offset 300 of the 400-byte binary header is byte 3500 of the file, after the 3200 bytes
        // of text. The result is the major number alone, so 2.1 gives 2.
        bin[300] = c.major;
        bin[301] = c.minor;
        EXPECT_EQ(segy_revision(bin), c.revision) << int(c.major) << " " << int(c.minor);
    }
}

TEST_F(SegyFile, MakerFieldsAndAmplitudeScalar) {
    struct {
        int16_t scalar, start;
        int32_t marker;
        int want_valid;
        float want_scalar, want_start;
    } cases[] = {
        {150, 250, -999997, 1, 1.5f, 250},
        {0, 250, -999996, 1, 0, 250},
        {20001, 0, -999997, 1, 0, 0},
        {150, 9000, -999997, 1, 1.5f, 0}, // a start beyond 8 s is dropped
        {150, 250, 12345, 0, 0, 0},
    };
    // The stored scalar is in hundredths, so 150 reads as 1.5. A scalar of 20001 reads as 0
    // although the fields still count as valid, while an unknown marker makes them invalid and
    // zeroes both values.
    for (const auto& c : cases) {
        file_spec f;
        f.samples = 500;
        std::string bytes = make_file(f);
        put_maker_fields(bytes, true, 3, c.start, c.scalar, c.marker);
        opened o = open_bytes(bytes);
        // Starting from -1 shows that a 0 found later was written by the call, even when it
        // reports the fields invalid.
        float scalar = -1, start = -1;
        const std::string path = dir.file("f.sgy");
        EXPECT_EQ(valid_start_time(o.fh, path.c_str(), o.swap, 0, o.samples, &scalar, o.bytes), c.want_valid);
        EXPECT_FLOAT_EQ(scalar, c.want_scalar) << c.scalar;
        segy_maker_fields(o.fh, path.c_str(), 0, o.samples, &start, &scalar, o.swap, o.bytes);
        EXPECT_FLOAT_EQ(start, c.want_start) << c.start;
    }
    // A count that does not match the size: not our writer's file.
    file_spec f;
    std::string bytes = make_file(f);
    // The fields claim 4 traces where the file holds 3.
    put_maker_fields(bytes, true, 4, 0, 150);
    opened o = open_bytes(bytes);
    float scalar = -1;
    EXPECT_EQ(valid_start_time(o.fh, "f", o.swap, 0, o.samples, &scalar, o.bytes), 0);
    EXPECT_TRUE(boxes.empty());
}

// A sparse file of more than 2 GiB: 20000 traces of 30000 int32 samples.
TEST_F(SegyFile, FilesOfTwoGigabytesAndMoreMatchTheirMakerFields) {
    file_spec f;
    f.format = 2;
    f.samples = 30000;
    f.traces = 0;
    std::string bytes = make_file(f);
    put_maker_fields(bytes, true, 20000, 100, 150);
    const std::string path = dir.file("big.sgy");
    fwtest::write_bytes(path, bytes);
    // The 64-bit factor matters: 20000 * 120240 is 2404800000, which overflows a 32-bit int.
    const uint64_t size = 3600 + uint64_t{20000} * (240 + 30000 * 4);
    ASSERT_GT(size, uint64_t{1} << 31);
    // Growing the file fills it with zeros without writing the samples. It must come before the
    // open, which takes the trace count from the size.
    std::filesystem::resize_file(path, size);
    opened o = open_path(path);
    ASSERT_GE(o.fh, 0);
    EXPECT_EQ(o.traces, 20000);
    float scalar = 0, start = 0;
    EXPECT_EQ(valid_start_time(o.fh, path.c_str(), o.swap, 0, o.samples, &scalar, o.bytes), 1);
    segy_maker_fields(o.fh, path.c_str(), 0, o.samples, &start, &scalar, o.swap, o.bytes);
    EXPECT_FLOAT_EQ(start, 100);
    EXPECT_FLOAT_EQ(scalar, 1.5f);
}

// The same files as on a little-endian host keep their types, as the type describes the file; only
// the swap turns round, to 0 for a big-endian file and 1 for a little-endian one.
TEST_F(SegyFile, ABigEndianHostReadsTheCodesTheOtherWay) {
    byte_order_force(1);
    struct {
        int16_t format;
        bool big, ascii;
        int bytes, type;
    } cases[] = {{1, true, false, 4, 0}, {1, true, true, 4, 0}, {5, true, false, 4, 1}, {1, false, true, 4, 0},
                 {2, false, true, 4, 5}, {3, false, true, 2, 8}};
    for (const auto& c : cases) {
        file_spec f;
        f.format = c.format;
        f.big = c.big;
        f.ascii = c.ascii;
        f.bytes = c.bytes;
        opened o = open_bytes(make_file(f));
        EXPECT_EQ(o.type, c.type) << c.format;
        EXPECT_EQ(o.swap, c.big ? 0 : 1) << c.format;
        EXPECT_EQ(o.samples, 50) << c.format;
    }
}

} // namespace

namespace {

// Revision 2's extended count of more samples a trace than any reader
// holds is refused at open, named, before a reader allocates for it.
TEST(SegyFileCounts, AnExtendedCountNoReaderHoldsIsRefusedAtOpenNamingIt) {
    // No fixture here, so the test detects the byte order and collects the boxes itself.
    byte_order_detect();
    fwtest::temp_settings_root root;
    segytest::show_report_texts(root);
    segytest::shown_boxes boxes;
    fwtest::scratch_dir dir;
    segytest::file_spec f;
    f.traces = 2;
    std::string s = segytest::make_file(f);
    s[3500] = 2;   // revision 2.0
    // The extended count is a 32-bit field at offset 68 of the binary header. Its 200000000 is
    // twenty times the limit the warning names, though it still fits an int32_t, so the refusal
    // comes from the limit and not from an overflow.
    segytest::put32(s, 3200 + 68, 200'000'000, true);
    const std::string path = dir.file("huge.sgy");
    fwtest::write_bytes(path, s);
    const segytest::opened_file o = segytest::open_segy(path);
    EXPECT_EQ(o.fh, SEGY_NO_HANDLE);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].find("extended samples per trace 200000000: more than the 10000000 samples a trace is read with"),
              std::string::npos)
        << boxes[0];
}

} // namespace
