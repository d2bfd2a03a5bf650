// The shared area's bytes and its circular data; packet-name numbers and
// the link's small text helpers.
#include "import/ipc/ipc_area.h"
#include "import/ipc/ipc_link.h"

#include <cstring>
#include <gtest/gtest.h>
#include <numeric>
#include <ostream>
#include <vector>

namespace {

// Value-initialised to zeros, so a fresh area starts with owner 0 and write offset 0, which the
// refusal test relies on at its end.
std::vector<uint8_t> new_area() {
    return std::vector<uint8_t>(ipc_area::size, 0);
}

// Consecutive byte values make a shifted or swapped part show up in a comparison. The values wrap
// after 255, so with seed 100 the bytes run 100, 101 and on, while a payload of 8192 repeats its
// pattern every 256 bytes.
std::vector<uint8_t> payload_of(int length, int seed) {
    std::vector<uint8_t> p(static_cast<size_t>(length));
    std::iota(p.begin(), p.end(), static_cast<uint8_t>(seed));
    return p;
}

TEST(IpcArea, HeaderFieldsAreLittleEndianAtTheirOffsets) {
    auto area = new_area();
    ipc_area::set_owner(area, 0x12345678u);
    ipc_area::set_write_offset(area, -2);
    // The owner comes first, low byte first, then the signed write offset: -2 is 0xFFFFFFFE in
    // two's complement, stored as FE FF FF FF.
    const uint8_t expect[] = {0x78, 0x56, 0x34, 0x12, 0xFE, 0xFF, 0xFF, 0xFF};
    EXPECT_EQ(std::memcmp(area.data(), expect, sizeof expect), 0);
    EXPECT_EQ(ipc_area::get_owner(area), 0x12345678u);
    EXPECT_EQ(ipc_area::get_write_offset(area), -2);
}

struct put_case {
    int32_t offset; // the write offset found in the area
    int length;
    int32_t starts_at; // where the payload goes (and what the message says)
    int32_t next;      // the write offset left behind
    int at_end;        // bytes that land before the wrap
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the same namespace as
// put_case.
void PrintTo(const put_case& c, std::ostream* os) {
    *os << c.length << " bytes at offset " << c.offset;
}

class IpcCircular : public ::testing::TestWithParam<put_case> {};

// The data part holds 65528 bytes. Writing 100 at 65520 puts 8 bytes at the end and 92 at the
// start, leaving 92 as the next offset. Ending exactly at 65528 leaves 65528 rather than 0, and
// the next payload still reports 65528 although all its bytes land at 0.
TEST_P(IpcCircular, WriterWrapsAndReaderFollows) {
    const put_case c = GetParam();
    auto area = new_area();
    ipc_area::set_write_offset(area, c.offset);
    auto p = payload_of(c.length, c.length);
    EXPECT_EQ(ipc_area::put(area, p.data(), c.length), c.starts_at);
    EXPECT_EQ(ipc_area::get_write_offset(area), c.next);
    const uint8_t* data = area.data() + ipc_area::data_at;
    EXPECT_EQ(std::memcmp(data + c.starts_at, p.data(), static_cast<size_t>(c.at_end)), 0);
    // When nothing wraps, the length here is 0 and the comparison passes trivially.
    EXPECT_EQ(std::memcmp(data, p.data() + c.at_end, static_cast<size_t>(c.length - c.at_end)), 0);
    std::vector<uint8_t> back(static_cast<size_t>(c.length));
    // The reader is given the start that put returned, not the write offset, which has already
    // moved past the payload.
    ASSERT_TRUE(ipc_area::get(area, static_cast<uintptr_t>(c.starts_at), c.length, back.data()));
    EXPECT_EQ(back, p);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, IpcCircular,
    ::testing::Values(put_case{0, 100, 0, 100, 100},
                      put_case{65520, 100, 65520, 92, 8},      // 8 at the end, 92 at the start
                      put_case{65428, 100, 65428, 65528, 100}, // ends exactly at the end
                      put_case{65528, 100, 65528, 100, 0},     // the next one starts at 0
                      put_case{60000, 8192, 60000, 2664, 5528},
                      put_case{-5, 10, 0, 10, 10}, // damaged offsets start again
                      put_case{65529, 10, 0, 10, 10}, put_case{INT32_MAX, 10, 0, 10, 10}));

TEST(IpcArea, PutRefusesWhatDoesNotFit) {
    auto area = new_area();
    auto p = payload_of(8193, 1);
    // Refusal is -1 because 0 is a valid start.
    EXPECT_EQ(ipc_area::put(area, p.data(), 0), -1);
    EXPECT_EQ(ipc_area::put(area, p.data(), 8193), -1);
    EXPECT_EQ(ipc_area::put(area, nullptr, 10), -1);
    std::vector<uint8_t> small(100);
    EXPECT_EQ(ipc_area::put(small, p.data(), 10), -1);
    // The refused calls on this area must leave its write offset untouched.
    EXPECT_EQ(ipc_area::get_write_offset(area), 0);
}

// Offset 65528 is valid because put can return it. UINTPTR_MAX with length 5 would wrap to 4 if
// the two were simply added, and 1u << 31 would turn negative if narrowed to 32 signed bits.
TEST(IpcArea, MessageOffsetsAndLengthsAreCheckedBeforeReading) {
    struct {
        uintptr_t offset;
        intptr_t length;
        bool valid;
    } cases[] = {
        {0, 1, true},         {65528, 8192, true},    {0, 8192, true}, {65529, 1, false},
        {0, 0, false},        {0, 8193, false},       {0, -1, false},  {UINTPTR_MAX, 5, false},
        {1u << 31, 5, false}, {0, INTPTR_MIN, false},
    };
    auto area = new_area();
    std::vector<uint8_t> out(8192, 0xAA);
    for (const auto& c : cases) {
        EXPECT_EQ(ipc_area::valid_payload(c.offset, c.length), c.valid)
            << c.offset << " " << c.length;
        EXPECT_EQ(ipc_area::get(area, c.offset, c.length, out.data()), c.valid);
    }
    // One byte short is enough for refusal, even though the single byte asked for lies well inside
    // the buffer.
    std::vector<uint8_t> small(ipc_area::size - 1);
    EXPECT_FALSE(ipc_area::get(small, 0, 1, out.data())) << "an area smaller than ours";
}

TEST(IpcNames, PacketNumbersInAnyCase) {
    // Eight digits and the terminator.
    char text[9];
    EXPECT_STREQ(ipc_hex8(0x5F3A1B2Cu, text), "5F3A1B2C");
    EXPECT_STREQ(ipc_hex8(0xABu, text), "000000AB");
    // Exactly eight hex digits must come first, and an extension may follow. Anything else,
    // including a leading space or a null name, gives 0.
    struct {
        const char* name;
        uint32_t number;
    } cases[] = {
        {"5F3A1B2C.ipc", 0x5F3A1B2Cu},
        {"5f3a1b2c.IPC", 0x5F3A1B2Cu},
        {"ffffffff", 0xFFFFFFFFu},
        {"5f3a1b2", 0},
        {"5f3a1g2c.ipc", 0},
        {"", 0},
        {" 5f3a1b2c", 0},
        {nullptr, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ipc_parse_hex8(c.name), c.number) << (c.name ? c.name : "none");
}

TEST(IpcNames, FoldersAndQuotes) {
    // Both helpers edit the text in place and lengthen it, so the array needs spare room: the
    // separator adds one character here, the quotes below add two.
    char folder[ipc_path_size] = "C:\\data\\ipc";
    ipc_norm_folder(folder);
    EXPECT_STREQ(folder, "C:/data/ipc/");
    ipc_norm_folder(folder);
    EXPECT_STREQ(folder, "C:/data/ipc/") << "a folder ending in a separator stays";
    char text[ipc_path_size] = "/opt/suite/quenlit";
    ipc_quote(text);
    EXPECT_STREQ(text, "\"/opt/suite/quenlit\"");
    EXPECT_STREQ(ipc_area_name(16), "HVX+ImportFenwold");
    EXPECT_STREQ(ipc_area_name(0), "HVX+Quenlit");
    EXPECT_EQ(ipc_area_name(26), nullptr);
    EXPECT_EQ(ipc_area_name(-1), nullptr);
}

} // namespace
