// Pre-stack index files: 2D and 3D layouts read into trees, runs of groups
// collected from them, the file found through DATA_PATH, and damaged files.
#include "display/seismic/prestack_index.h"

#include "platform/ui/message_box.h"
#include "store/base/errors.h"
#include "store/base/settings.h"
#include "store/records/byte_order.h"
#include "tests/support/settings_root.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>

namespace {

// An index file made word by word.
struct psk_builder {
    // The first 1024 bytes are a fixed header of 256 four-byte words, zero unless a test sets
    // them. Whatever i32 and f32 add starts at byte 1024, so word and fword take word numbers
    // below 256.
    std::vector<uint8_t> bytes = std::vector<uint8_t>(1024, 0);
    void word(size_t w, int32_t v) { swap_copy_int(bytes.data() + 4 * w, &v); }
    void fword(size_t w, float v) { swap_copy_float(bytes.data() + 4 * w, &v); }
    // The buffer grows before its address is taken, since resize may move the bytes.
    void i32(int32_t v) {
        bytes.resize(bytes.size() + 4);
        swap_copy_int(bytes.data() + bytes.size() - 4, &v);
    }
    void f32(float v) {
        bytes.resize(bytes.size() + 4);
        swap_copy_float(bytes.data() + bytes.size() - 4, &v);
    }
    // The entries are plain filler. The groups are still expected to be found, so their places
    // cannot come from this table.
    void table(int entries) {
        for (int i = 0; i < entries; ++i) i32(-1);
    }
    // A group is its key as a float, a count, then that many trace numbers: group(102, {20, 21})
    // adds 4 + 4 + 8 = 16 bytes.
    void group(float key, std::vector<int32_t> traces) {
        f32(key);
        i32(static_cast<int32_t>(traces.size()));
        for (int32_t t : traces) i32(t);
    }
};

std::vector<uint8_t> index_2d() {
    psk_builder b;
    b.word(2, 4);
    b.word(3, 2);
    b.fword(10, 250.0f);
    b.fword(16, 1500.0f);
    // Word 20 has to agree with both the three table entries and the three groups that follow.
    b.word(20, 3);
    b.table(3);
    // The keys are out of order on purpose, so a run that comes back as 101, 102 shows that groups
    // are taken by key and not by their place in the file.
    b.group(102.0f, {20, 21});
    b.group(100.0f, {0, 1, 2});
    b.group(101.0f, {10});
    return b.bytes;
}

// Two in-lines (10 and 11) of two cross-line groups each; word 21 chooses
// which kind of line the outer groups are.
std::vector<uint8_t> index_3d(int crossline_selected) {
    psk_builder b;
    b.word(0, 1);
    // The table holds as many entries as words 18 and 19 together, 2 + 7 = 9 or 5 + 2 = 7. The
    // word that is 2 matches the two outer lines, and each line carries its own count of inner
    // groups.
    b.word(18, crossline_selected ? 5 : 2);
    b.word(19, crossline_selected ? 2 : 7);
    b.word(21, crossline_selected);
    b.table(crossline_selected ? 7 : 9);
    for (float line : {10.0f, 11.0f}) {
        b.f32(line);
        b.i32(2);
        b.group(5.0f, {int32_t(line) * 100 + 5});
        b.group(6.0f, {int32_t(line) * 100 + 6, int32_t(line) * 100 + 60});
    }
    return b.bytes;
}

class PrestackIndex : public ::testing::Test {
protected:
    void SetUp() override {
        byte_order_detect();
        err_clear();
    }
    void TearDown() override { err_clear(); }
};

TEST_F(PrestackIndex, A2DRunOfGroupsStopsAtTheLastGroup) {
    psk_header header{};
    prestack_index* index = prestack_index_decode(index_2d(), &header);
    ASSERT_TRUE(index);
    EXPECT_EQ(header.sample_class, 4);
    EXPECT_EQ(header.start_time, 250.0f);
    prestack_request r;
    r.header = header;
    r.first_cdp = 101;
    // Five groups are asked for from 101 on, but just 101 and 102 exist. Their traces are 10, then
    // 20 and 21. The call overwrites this count, so it is set again before each later call.
    r.cdp_groups = 5;
    std::vector<int32_t> traces;
    EXPECT_EQ(prestack_trace_list(index, &r, &traces), 3);
    EXPECT_EQ(traces, (std::vector<int32_t>{10, 20, 21}));
    EXPECT_EQ(r.cdp_groups, 2) << "the group count becomes the groups collected";
    EXPECT_EQ(r.group_keys[0], 101);
    EXPECT_EQ(r.group_keys[1], 102);
    EXPECT_EQ(r.group_counts[1], 2);
    EXPECT_EQ(r.total_traces, 3);

    r.first_cdp = 99;
    r.cdp_groups = 2;
    EXPECT_EQ(prestack_trace_list(index, &r, &traces), 0) << "a first key not in the index";
    EXPECT_TRUE(traces.empty());

    r.first_cdp = 100;
    // The limit applies to the number asked for, not the number found: 5 groups were cut to 2
    // without an error, while 501 is refused although the index has three.
    r.cdp_groups = 501;
    EXPECT_EQ(prestack_trace_list(index, &r, &traces), 0);
    EXPECT_EQ(err_code(), ERR_ARGUMENT) << "more groups than the request can hold";
    // The caller owns the decoded index, and the second argument gives its layout: 0 for 2D, 1 for
    // 3D.
    free_prestack_index(index, 0);
}

TEST_F(PrestackIndex, A3DLineIsFoundByItsKeyThenItsGroupsInTheSelectedLayout) {
    for (int crossline : {0, 1}) {
        psk_header header{};
        prestack_index* index = prestack_index_decode(index_3d(crossline), &header);
        ASSERT_TRUE(index) << crossline;
        prestack_request r;
        r.header = header;
        // The line is picked by its float key first. The starting group and group count then come
        // from the fields of the layout in use, so the loop fills one pair and leaves the other at
        // its defaults.
        r.selected_line = 11.0f;
        (crossline ? r.first_xline_key : r.first_inline_key) = 5;
        (crossline ? r.xline_groups : r.inline_groups) = 2;
        std::vector<int32_t> traces;
        EXPECT_EQ(prestack_trace_list(index, &r, &traces), 3) << crossline;
        EXPECT_EQ(traces, (std::vector<int32_t>{1105, 1106, 1160})) << crossline;
        EXPECT_EQ(r.group_keys[1], 6);
        r.selected_line = 12.0f;
        EXPECT_EQ(prestack_trace_list(index, &r, &traces), 0) << "no such line";
        free_prestack_index(index, 1);
    }
}

TEST_F(PrestackIndex, SampleTypesFollowClassKindAndByteOrder) {
    // The rows for classes 1 to 3 fit 12 - 3 * class + order, so class 2 with order 1 gives 7.
    // Class 4 goes by kind instead, 3 - kind for kinds 1 to 3, and -1 stands for no type.
    const struct {
        int32_t sample_class, kind, order, type;
    } cases[] = {
        {1, 0, 0, 9}, {1, 0, 1, 10}, {1, 0, 2, 11}, {2, 0, 1, 7}, {3, 0, 2, 5}, {3, 0, 0, 3},
        {4, 1, 0, 2}, {4, 2, 0, 1},  {4, 3, 0, 0},  {4, 4, 0, -1}, {5, 1, 0, -1},
    };
    for (const auto& c : cases) {
        prestack_request r;
        r.header.sample_class = c.sample_class;
        r.header.float_kind = c.kind;
        r.header.header_swap = c.order;
        EXPECT_EQ(psk_sample_type(&r), c.type) << c.sample_class << " " << c.kind << " " << c.order;
    }
}

TEST_F(PrestackIndex, AnyCutOfAnIndexGivesNoIndexAndNoFault) {
    for (const std::vector<uint8_t>& whole : {index_2d(), index_3d(0), index_3d(1)}) {
        // The cuts run from an empty file to one byte short of the whole. For the 2D index of 1084
        // bytes they fall in the header, the table and each group.
        for (size_t n = 0; n < whole.size(); ++n) {
            psk_header header{};
            const std::vector<uint8_t> cut(whole.begin(), whole.begin() + long(n));
            EXPECT_EQ(prestack_index_decode(cut, &header), nullptr) << n;
        }
    }
    std::vector<uint8_t> huge = index_2d();
    // The offset passes the header, three table entries of 4 bytes and the group's 4-byte key.
    // With both end bytes of the count changed it is about 2.1 billion read little-endian and
    // negative read big-endian, impossible either way.
    huge[1024 + 12 + 4] = 0xff;   // the first group's count
    huge[1024 + 12 + 7] = 0x7f;
    psk_header header{};
    EXPECT_EQ(prestack_index_decode(huge, &header), nullptr) << "a count the file cannot hold";
    // Damage is told by the null result alone and leaves no error behind.
    EXPECT_EQ(err_code(), 0);
}

TEST_F(PrestackIndex, AGroupKeyThatIsNoLineNumberMarksTheFileDamaged) {
    // None of these fits a 32-bit integer, and C++ leaves such a conversion undefined, so a key
    // has to be checked before it is converted.
    for (float key : {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(), 3.0e9f,
                      -3.0e9f}) {
        psk_builder b;
        b.word(2, 4);
        b.word(20, 2);
        b.table(2);
        b.group(100.0f, {0, 1});
        // The bad key sits in the second group, so the refusal comes after one group has already
        // been read.
        b.group(key, {2});
        psk_header header{};
        EXPECT_EQ(prestack_index_decode(b.bytes, &header), nullptr) << key;
    }
    psk_builder sound;
    sound.word(2, 4);
    sound.word(20, 2);
    sound.table(2);
    sound.group(100.0f, {0, 1});
    sound.group(101.0f, {2});
    psk_header header{};
    prestack_index* index = prestack_index_decode(sound.bytes, &header);
    EXPECT_NE(index, nullptr) << "the same file with a line number";
    free_prestack_index(index, header.is_3d);
    EXPECT_EQ(err_code(), 0);
}

TEST_F(PrestackIndex, TheIndexFileIsFoundInTheDataFolderByTheSegyFilesName) {
    fwtest::temp_settings_root root;
    fwtest::scratch_dir data;
    write_sys_ini_key("K47", "DATA_PATH", data.path().string().c_str(), nullptr);
    std::vector<std::string> boxes;
    plat::set_message_box_handler([&](const plat::message_box_request& q) {
        boxes.push_back(q.caption + ": " + q.text);
        return plat::id_ok;
    });
    prestack_request r;
    // The folder name has a dot too, so the extension must be looked for in the file name alone.
    // The SEG-Y file's own folder is dropped.
    r.path = "/far/away/data.old/gathers.sgy";
    EXPECT_EQ(prestack_index_path(r.path), data.path().string() + "/gathers.psk");
    EXPECT_EQ(read_prestack_index(0, &r), nullptr);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], "Read Pre-stack Index File: Could not open Pre-Stack index file:  gathers.sgy");

    const std::vector<uint8_t> bytes = index_2d();
    fwtest::write_bytes(data.file("gathers.psk"), std::string(bytes.begin(), bytes.end()));
    prestack_index* index = read_prestack_index(0, &r);
    ASSERT_TRUE(index);
    EXPECT_EQ(r.header.amplitude_scalar, 1500.0f) << "the header comes into the request";
    free_prestack_index(index, r.header.is_3d);
    // The handler refers to the local list of boxes, so it is taken out before that list goes
    // away.
    plat::set_message_box_handler({});
}

} // namespace
