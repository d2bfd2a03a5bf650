/*
 * Checks the reading, writing, ordering and in-place header rewrite of dictionary files, by
 * comparing raw bytes at fixed offsets and by loading files back. Many tests start from
 * sample_dict, write it with wr_dd_file into the fixture's scratch folder, patch or cut the bytes
 * when a damaged file is wanted, and read the result again. Errors go to a report and the display
 * order to per-thread state, both of which outlive a call, so the fixture clears them between
 * tests. The arrays that sample_dict builds come from the C allocator and go back through dd_free.
 */
#include "workarea/dictionary/data_dict.h"

#include "platform/sys/file_io.h"
#include "store/base/errors.h"
#include "tests/support/scratch.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

using fwtest::read_bytes;
using fwtest::scratch_dir;
using fwtest::write_bytes;

// Stores v as four bytes, lowest first. The shift works on the unsigned form, so a negative value
// gives its two's complement bytes: -7 becomes f9 ff ff ff.
std::string le32(int32_t v) {
    std::string s(4, '\0');
    for (int i = 0; i < 4; ++i)
        s[i] = static_cast<char>((static_cast<uint32_t>(v) >> (8 * i)) & 0xff);
    return s;
}

// Reads back what le32 stores, from the highest byte down. The cast to unsigned char keeps a byte
// such as 0xf9 from being sign-extended over the upper bits. Four bytes must be there at offset.
int32_t at32(const std::string& bytes, size_t offset) {
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i)
        v = (v << 8) | static_cast<unsigned char>(bytes[offset + i]);
    return static_cast<int32_t>(v);
}

// Zeroes the record first, so whatever a test does not set, such as limits, choices and position,
// is 0 or null. The code doubles as the label, and snprintf cuts either to its array.
dd_field field(const char* code, int kind, int row, int column) {
    dd_field f{};
    std::snprintf(f.code, sizeof f.code, "%s", code);
    std::snprintf(f.label, sizeof f.label, "%s", code);
    f.kind = kind;
    f.entry_row = row;
    f.entry_column = column;
    f.width = 10;
    return f;
}

// Uses calloc and strdup because the list is released later along with its field. The texts are
// copies, so the caller's strings may be temporaries. A null second stays null.
dd_choice* choices(std::initializer_list<std::pair<const char*, const char*>> list) {
    auto* c = static_cast<dd_choice*>(std::calloc(list.size(), sizeof(dd_choice)));
    int i = 0;
    for (auto [first, second] : list) {
        c[i].first = strdup(first);
        c[i].second = second ? strdup(second) : nullptr;
        ++i;
    }
    return c;
}

// A dictionary of three fields (a text field with two choices, an integer
// and a real) and two boxes; the caller releases it with dd_free.
data_dict sample_dict() {
    data_dict d{};
    d.header.rows = 5;
    d.header.columns = 60;
    d.header.kind = DD_WELL;
    // Non-zero reserved bytes show whether writing and reading carry them through unchanged.
    std::memcpy(d.header.reserved1, "\x01\x02\x03\x04", 4);
    std::snprintf(d.header.title, sizeof d.header.title, "TEST DICTIONARY");
    std::snprintf(d.header.filename_template, sizeof d.header.filename_template, "WELLNAME:_5_V_3");
    std::snprintf(d.header.wellid_template, sizeof d.header.wellid_template, "WELLNAME:_27");
    d.header.field_count = 3;
    d.fields = static_cast<dd_field*>(std::calloc(3, sizeof(dd_field)));
    d.fields[0] = field("WELLNAME:", DD_TEXT, 1, 20);
    // B has no second text, which the file stores as an empty string and the reader gives back as
    // null.
    d.fields[0].choices = choices({{"A", "Alpha"}, {"B", nullptr}});
    d.fields[0].choice_count = 2;
    d.fields[0].mandatory = 1;
    d.fields[1] = field("RM6K1:", DD_INTEGER, 2, 20);
    d.fields[1].int_max = 900;
    d.fields[1].int_min = -7;
    d.fields[2] = field("JXT1F:", DD_REAL, 3, 20);
    d.fields[2].real_max = 1000.5;
    d.fields[2].real_min = -2.25;
    d.fields[2].decimals = 3;
    d.header.box_count = 2;
    d.boxes = static_cast<dd_index_entry*>(std::calloc(2, sizeof(dd_index_entry)));
    // The members run top, bottom, left, right, and eight different numbers make a swapped pair
    // show up.
    d.boxes[0] = {1, 2, 3, 4};
    d.boxes[1] = {5, 6, 7, 8};
    return d;
}

// gtest makes a new fixture object for each test, so each has an empty folder of its own. The
// report is cleared on both sides of a test, so a check for code 0 does not see what another test
// left.
class DataDict : public ::testing::Test {
  protected:
    void SetUp() override { err_clear(); }
    void TearDown() override {
        err_clear();
        dd_display_clear();
    }
    scratch_dir dir;
};

// The banner comes to 82 bytes: 70 of text, the Ctrl-Z, a ten-byte tag and a NUL.
constexpr size_t banner = dd_banner_size;
// The header block takes 1144 bytes, so the first field record starts at 82 + 1144 = 1226.
constexpr size_t fields_at = banner + dd_header_block_size;

TEST_F(DataDict, WrittenFileHasTheStoredLayout) {
    data_dict d = sample_dict();
    std::string path = dir.file("w.ddx");
    ASSERT_EQ(wr_dd_file(path.c_str(), &d.header, d.fields, d.boxes), 0);
    std::string bytes = read_bytes(path);

    // The Ctrl-Z is a literal of its own because a hex escape takes in every hex digit that
    // follows, and the A2 of the tag would become part of it. The final NUL is added separately,
    // since a string built from a literal stops before it.
    EXPECT_EQ(
        bytes.substr(0, banner),
        std::string("Holmvetric, a Division of Brenmoor\r\n             DATA DICTIONARY 1.0\r\n"
                    "\x1a"
                    "A2        ") +
            '\0');
    EXPECT_EQ(at32(bytes, banner + 0), 5);
    EXPECT_EQ(at32(bytes, banner + 8), 3);
    EXPECT_EQ(at32(bytes, banner + 12), 2);
    EXPECT_EQ(bytes.substr(banner + 20, 4), "\x01\x02\x03\x04");
    // Sixteen bytes are the fifteen characters and the NUL, so this also checks that the text is
    // ended.
    EXPECT_EQ(bytes.substr(banner + 28, 16), std::string("TEST DICTIONARY") + '\0');
    EXPECT_EQ(at32(bytes, banner + 54), 1);
    EXPECT_EQ(bytes.substr(banner + 58, 16), std::string("WELLNAME:_5_V_3") + '\0');
    EXPECT_EQ(bytes.substr(banner + 570, 13), std::string("WELLNAME:_27") + '\0');
    EXPECT_EQ(bytes.substr(banner + 1082, 62), std::string(62, '\0'));

    // Text field: 242-byte body and 11 bytes of packed choices.
    EXPECT_EQ(at32(bytes, fields_at), 242 + 11);
    // Offsets within a field count from its body, which follows the four-byte length; hence the +
    // 4 here and below.
    EXPECT_EQ(bytes.substr(fields_at + 4, 10), "WELLNAME:" + std::string(1, '\0'));
    EXPECT_EQ(at32(bytes, fields_at + 4 + 94), 2); // choice count
    EXPECT_EQ(at32(bytes, fields_at + 4 + 86), 1); // mandatory
    // The length 11 is given because the literal has NULs inside it. Each choice is two ended
    // strings: 2 + 6 bytes for A and Alpha, 2 + 1 for B and its missing second text.
    EXPECT_EQ(bytes.substr(fields_at + 4 + 242, 11), std::string("A\0Alpha\0B\0\0", 11));
    // 253 is the 242-byte body plus the 11 bytes of choices; the two later fields have no choices
    // and take 4 + 242 each.
    size_t second = fields_at + 4 + 253;
    EXPECT_EQ(at32(bytes, second), 242);
    EXPECT_EQ(at32(bytes, second + 4 + 94), 900);
    EXPECT_EQ(at32(bytes, second + 4 + 98), -7);
    size_t boxes = second + 2 * (4 + 242);
    // The file ends right after two boxes of four numbers each: 1226 + 257 + 492 + 32 = 2007
    // bytes.
    EXPECT_EQ(bytes.size(), boxes + 2 * 16);
    // Boxes are stored left, right, top, bottom.
    EXPECT_EQ(at32(bytes, boxes), 3);
    EXPECT_EQ(at32(bytes, boxes + 4), 4);
    EXPECT_EQ(at32(bytes, boxes + 8), 1);
    EXPECT_EQ(at32(bytes, boxes + 12), 2);
    dd_free(&d);
}

TEST_F(DataDict, RoundTripGivesBackTheDictionary) {
    data_dict d = sample_dict();
    std::string path = dir.file("w.ddx");
    ASSERT_EQ(wr_dd_file(path.c_str(), &d.header, d.fields, d.boxes), 0);

    data_dict r{};
    ASSERT_EQ(dd_read_dict(path.c_str(), &r), 0);
    EXPECT_EQ(err_code(), 0);
    EXPECT_EQ(r.header.field_count, 3);
    EXPECT_STREQ(r.header.title, "TEST DICTIONARY");
    EXPECT_STREQ(r.header.filename_template, "WELLNAME:_5_V_3");
    EXPECT_EQ(std::memcmp(r.header.reserved1, "\x01\x02\x03\x04", 4), 0);
    // An ASSERT, because the lines below would otherwise read through a null pointer.
    ASSERT_NE(r.fields, nullptr);
    EXPECT_STREQ(r.fields[0].code, "WELLNAME:");
    ASSERT_EQ(r.fields[0].choice_count, 2);
    EXPECT_STREQ(r.fields[0].choices[0].first, "A");
    EXPECT_STREQ(r.fields[0].choices[0].second, "Alpha");
    EXPECT_STREQ(r.fields[0].choices[1].first, "B");
    EXPECT_EQ(r.fields[0].choices[1].second, nullptr);
    EXPECT_EQ(r.fields[1].int_max, 900);
    EXPECT_EQ(r.fields[1].int_min, -7);
    EXPECT_DOUBLE_EQ(r.fields[2].real_max, 1000.5);
    EXPECT_DOUBLE_EQ(r.fields[2].real_min, -2.25);
    EXPECT_EQ(r.fields[2].decimals, 3);
    ASSERT_EQ(r.header.box_count, 2);
    EXPECT_EQ(r.boxes[1].top_row, 5);
    EXPECT_EQ(r.boxes[1].right_column, 8);
    ASSERT_NE(r.display_next, nullptr);
    // The entry rows are 1, 2 and 3, so the fields link in file order and the last one holds -1.
    EXPECT_EQ(r.display_next[0], 1);
    EXPECT_EQ(r.display_next[2], -1);

    // Written again, the file is byte for byte the same.
    std::string again = dir.file("again.ddx");
    // Comparing whole files also covers what the checks above pass over, such as the labels.
    ASSERT_EQ(wr_dd_file(again.c_str(), &r.header, r.fields, r.boxes), 0);
    EXPECT_EQ(read_bytes(again), read_bytes(path));
    dd_free(&d);
    dd_free(&r);
}

// A file in an old form, built byte by byte: `tag` follows the Ctrl-Z.
std::string old_file(const std::string& tag, int kind_of_field) {
    // The banner's length varies with the tag: 16 bytes with none, 26 with a ten-byte one. Its end
    // is marked by the NUL.
    std::string s = "maker\r\ntitle\r\n\x1a" + tag + '\0';
    std::string header(120, '\0');
    header.replace(8, 4, le32(1));  // one field
    header.replace(12, 4, le32(0)); // no boxes
    header.replace(28, 3, "OLD");
    header.replace(54, 4, le32(1));
    s += header;
    // An old body has 186 bytes and no length in front of it, so it follows the 120-byte header
    // block directly.
    std::string body(186, '\0');
    body.replace(0, 3, "KB:");
    body.replace(20, 4, le32(kind_of_field));
    body.replace(32, 3, "KB:");
    body.replace(94, 4, le32(55)); // maximum of an integer, or a choice count
    body.replace(98, 4, le32(-5));
    body.replace(110, 4, le32(2));
    return s + body;
}

TEST_F(DataDict, BannerTagSelectsTheStoredForm) {
    // The stored kind goes into the file; the columns after it are what the reader must give. In
    // the text case, the 55 at offset 94 stands where a choice count would, and the old form must
    // not take it for one.
    struct {
        std::string tag;
        int stored_kind;
        int kind;
        int int_max;
    } cases[] = {
        {"", DD_INTEGER, DD_TEXT, 0},               // oldest: every field is text
        {"A         ", DD_INTEGER, DD_INTEGER, 55}, // old: kinds kept
        {"A         ", DD_TEXT, DD_TEXT, 0},        // old: no choices
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("tag '" + c.tag + "'");
        std::string path = dir.file("old.ddx");
        write_bytes(path, old_file(c.tag, c.stored_kind));
        data_dict r{};
        ASSERT_EQ(dd_read_dict(path.c_str(), &r), 0);
        ASSERT_EQ(r.header.field_count, 1);
        EXPECT_STREQ(r.header.title, "OLD");
        EXPECT_EQ(r.header.filename_template[0], '\0');
        EXPECT_EQ(r.fields[0].kind, c.kind);
        EXPECT_EQ(r.fields[0].int_max, c.int_max);
        EXPECT_EQ(r.fields[0].choice_count, 0);
        EXPECT_EQ(r.fields[0].choices, nullptr);

        // Written again it is a current-form file with empty templates.
        std::string out = dir.file("new.ddx");
        ASSERT_EQ(wr_dd_file(out.c_str(), &r.header, r.fields, r.boxes), 0);
        std::string bytes = read_bytes(out);
        // One field without choices and no boxes make 82 + 1144 + 4 + 242 = 1472 bytes, against
        // 322 or 332 in the old file.
        EXPECT_EQ(bytes.size(), banner + 1144 + 4 + 242);
        EXPECT_EQ(at32(bytes, fields_at), 242);
        EXPECT_EQ(bytes[banner + 58], '\0');
        dd_free(&r);
    }
}

TEST_F(DataDict, AnyOtherTagIsTheCurrentForm) {
    data_dict d = sample_dict();
    std::string path = dir.file("a1.ddx");
    ASSERT_EQ(wr_dd_file(path.c_str(), &d.header, d.fields, d.boxes), 0);
    std::string bytes = read_bytes(path);
    // The two lines of text fill bytes 0 to 69 and the Ctrl-Z is byte 70, so the tag starts at 71.
    // Ten bytes replace ten, which keeps every later offset in place.
    bytes.replace(71, 10, "A1        "); // the tag after the Ctrl-Z
    write_bytes(path, bytes);
    data_dict r{};
    ASSERT_EQ(dd_read_dict(path.c_str(), &r), 0);
    // The old forms give neither choices nor templates, so finding both shows which form was
    // chosen.
    EXPECT_EQ(r.fields[0].choice_count, 2);
    EXPECT_STREQ(r.header.wellid_template, "WELLNAME:_27");
    dd_free(&d);
    dd_free(&r);
}

// Writes `fields` into a file and loads it with dd_read.
struct loaded {
    dd_header header{};
    dd_field* fields = nullptr;
    dd_index_entry* boxes = nullptr;
    int32_t* position = nullptr;
    // Gathers the arrays into a data_dict so that dd_free releases them at the end of the scope,
    // also when an ASSERT leaves the test early. The display order is not among them; it is
    // reached through the dd_display functions.
    ~loaded() {
        data_dict d{header, fields, boxes, nullptr, position};
        dd_free(&d);
    }
};

// Returns void because ASSERT needs it, and so hands the result back through out. A failed ASSERT
// leaves only this function, not the calling test.
void write_and_load(const std::string& path, std::vector<dd_field> fields, loaded& out) {
    dd_header h{};
    h.field_count = static_cast<int>(fields.size());
    // The null box array goes with the zero box count in h.
    ASSERT_EQ(wr_dd_file(path.c_str(), &h, fields.data(), nullptr), 0);
    dd_read(path.c_str(), &out.header, &out.fields, &out.boxes, &out.position);
    ASSERT_EQ(err_code(), 0);
}

TEST_F(DataDict, DisplayOrderSortsByEntryRowThenColumnTiesInFileOrder) {
    loaded l;
    write_and_load(
        dir.file("d.ddx"),
        {field("A:", 0, 2, 5), field("B:", 0, 1, 40), field("C:", 0, 2, 1), field("D:", 0, 1, 40)},
        l);
    ASSERT_NE(dd_display_next(), nullptr);
    // The order is a linked list in an array: each entry holds the index of the next field and -1
    // ends it. B and D share row 1, column 40, and keep their file order; in row 2, C at column 1
    // comes before A at column 5. That gives 1, 3, 2, 0.
    std::vector<int> order;
    for (int i = dd_display_head(); i != -1; i = dd_display_next()[i])
        order.push_back(i);
    EXPECT_EQ(order, (std::vector<int>{1, 3, 2, 0}));
    // Index 1 is the one entry that no other points to, which marks it as the head from the array
    // alone.
    EXPECT_EQ(dd_display_find_head(dd_display_next(), 4), 1);
}

TEST_F(DataDict, PositionOrder) {
    auto positioned = [](const char* code, int has, int position) {
        dd_field f = field(code, 0, 1, 1);
        f.has_position = has;
        f.position = position;
        return f;
    };
    {
        SCOPED_TRACE("positions 3, 1, 3: the later 3 wins, 2 is skipped");
        loaded l;
        write_and_load(dir.file("p.ddx"),
                       {positioned("A:", 1, 3), positioned("B:", 1, 1), positioned("C:", 1, 3)}, l);
        ASSERT_NE(l.position, nullptr);
        // The table lists field indexes by rising position and ends with -1: B holds 1, C takes 3
        // from A, and the gap at 2 leaves no entry.
        EXPECT_EQ(std::vector<int>(l.position, l.position + 3), (std::vector<int>{1, 2, -1}));
    }
    {
        SCOPED_TRACE("a huge stored position takes no huge table");
        loaded l;
        // Position 0 counts as none even with the flag set, so A stands alone. A table indexed by
        // position would need over two thousand million entries here.
        write_and_load(dir.file("p.ddx"), {positioned("A:", 1, 0x7fffffff), positioned("B:", 1, 0)},
                       l);
        ASSERT_NE(l.position, nullptr);
        EXPECT_EQ(std::vector<int>(l.position, l.position + 2), (std::vector<int>{0, -1}));
    }
    {
        SCOPED_TRACE("no position leaves the argument as it is");
        loaded l;
        int32_t mine[] = {7, -1};
        l.position = mine;
        // Neither field has a position that counts: A lacks the flag and B has 0.
        write_and_load(dir.file("p.ddx"), {positioned("A:", 0, 4), positioned("B:", 1, 0)}, l);
        EXPECT_EQ(l.position, mine);
        // The array is on the stack, so the pointer must be cleared before the destructor of l
        // passes it to dd_free. The check above is an EXPECT, which carries on after a failure, so
        // this line is still reached.
        l.position = nullptr;
    }
}

TEST_F(DataDict, LabelsAreCutAfterTheirColonAndDecimalsClamped) {
    data_dict d = sample_dict();
    std::memcpy(d.fields[0].label, "Well Name: extra text", 22);
    std::memcpy(d.fields[1].label, "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123", 30); // 30, no colon
    d.fields[2].decimals = 12;
    std::string path = dir.file("l.ddx");
    ASSERT_EQ(wr_dd_file(path.c_str(), &d.header, d.fields, d.boxes), 0);
    std::string bytes = read_bytes(path);
    size_t second = fields_at + 4 + 253;
    // The negative value is patched into the file, at 110 in the body, while the 12 went through
    // the writer. Reading brings both into the range 0 to 7.
    bytes.replace(second + 4 + 110, 4, le32(-3));
    write_bytes(path, bytes);

    data_dict r{};
    ASSERT_EQ(dd_read_dict(path.c_str(), &r), 0);
    EXPECT_STREQ(r.fields[0].label, "Well Name:");
    // Without a colon there is nothing to cut at, so all 30 characters come back.
    EXPECT_EQ(std::string(r.fields[1].label), "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123");
    EXPECT_EQ(r.fields[1].decimals, 0);
    EXPECT_EQ(r.fields[2].decimals, 7);
    dd_free(&d);
    dd_free(&r);
}

TEST_F(DataDict, DamagedFilesGiveAnErrorAndNoArrays) {
    data_dict d = sample_dict();
    std::string good_path = dir.file("good.ddx");
    ASSERT_EQ(wr_dd_file(good_path.c_str(), &d.header, d.fields, d.boxes), 0);
    dd_free(&d);
    const std::string good = read_bytes(good_path);
    size_t second = fields_at + 4 + 253;
    // Replaces bytes one for one in a copy of the good file, so nothing behind the damage moves.
    auto patched = [&](size_t at, const std::string& with) {
        std::string s = good;
        s.replace(at, with.size(), with);
        return s;
    };
    // The codes separate a file that ends too soon (ERR_READ) from contents that contradict
    // themselves (ERR_CONTENT). Three choices are a content error because the record's 11 packed
    // bytes hold two pairs; three boxes are a read error because they need 48 bytes and 32 are
    // left.
    struct {
        const char* what;
        std::string bytes;
        int code;
    } cases[] = {
        {"banner without NUL", std::string(2000, 'x'), ERR_CONTENT},
        {"banner without Ctrl-Z", std::string("no marker") + '\0' + std::string(1200, '\0'),
         ERR_CONTENT},
        {"file ends in the banner", "Holmvetric", ERR_READ},
        {"file ends in the header", good.substr(0, banner + 500), ERR_READ},
        {"field count beyond the file", patched(banner + 8, le32(1000)), ERR_READ},
        {"negative field count", patched(banner + 8, le32(-1)), ERR_CONTENT},
        {"negative box count", patched(banner + 12, le32(-1)), ERR_CONTENT},
        {"box count beyond the file", patched(banner + 12, le32(3)), ERR_READ},
        {"field length below a body", patched(fields_at, le32(100)), ERR_CONTENT},
        {"field length beyond the file", patched(fields_at, le32(0x7fffffff)), ERR_READ},
        {"choices beyond the record", patched(fields_at + 4 + 94, le32(3)), ERR_CONTENT},
        {"choice count the record cannot hold", patched(fields_at + 4 + 94, le32(0x40000000)),
         ERR_CONTENT},
        {"file ends inside a field", good.substr(0, second + 100), ERR_READ},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::string path = dir.file("bad.ddx");
        write_bytes(path, c.bytes);
        data_dict r = sample_dict(); // a dictionary already held is released
        dd_read(path.c_str(), &r.header, &r.fields, &r.boxes, &r.position_order);
        EXPECT_EQ(err_code(), c.code);
        ASSERT_NE(err_entry_at(0), nullptr);
        EXPECT_STREQ(err_entry_at(0)->name, "rd_dd_file");
        EXPECT_EQ(r.fields, nullptr);
        EXPECT_EQ(r.boxes, nullptr);
        // The counts must go to zero along with the arrays, or a loop over field_count would
        // follow a null pointer.
        EXPECT_EQ(r.header.field_count, 0);
        EXPECT_EQ(r.header.box_count, 0);
        dd_free(&r);
        // The report outlasts a round, so it is cleared before the next case checks its own code.
        err_clear();
    }
}

TEST_F(DataDict, MissingFileIsAnOpenError) {
    data_dict r{};
    std::string path = dir.file("none.ddx");
    EXPECT_EQ(dd_read_dict(path.c_str(), &r), ERR_OPEN);
    EXPECT_EQ(err_code(), ERR_OPEN);
    dd_header h{};
    dd_field* f = nullptr;
    err_clear();
    EXPECT_EQ(dd_read_header(path.c_str(), &h, &f), ERR_OPEN);
    EXPECT_EQ(f, nullptr);
}

TEST_F(DataDict, HeaderOnlyReadStopsAfterTheHeader) {
    data_dict d = sample_dict();
    std::string path = dir.file("h.ddx");
    ASSERT_EQ(wr_dd_file(path.c_str(), &d.header, d.fields, d.boxes), 0);
    std::string bytes = read_bytes(path);
    write_bytes(path, bytes.substr(0, fields_at)); // fields gone
    dd_header h{};
    // Null for both arrays asks for the header alone. The count still says 3 although no field
    // record is left in the file.
    EXPECT_EQ(rd_dd_file(path.c_str(), &h, nullptr, nullptr), 0);
    EXPECT_EQ(h.field_count, 3);
    dd_free(&d);
}

// A file layer whose writes fail after `budget` bytes.
class failing_writes : public plat::file_ops_forward {
  public:
    explicit failing_writes(long budget)
        : file_ops_forward(plat::posix_file_ops()), budget_(budget) {}
    long write(int fh, const void* b, size_t n) override {
        // A write larger than what is left of the budget fails whole and puts nothing down. With a
        // budget of 100, a write of 82 bytes passes and leaves 18, and one of 1144 then gives -1.
        if (static_cast<long>(n) > budget_) return -1;
        budget_ -= static_cast<long>(n);
        return next_.write(fh, b, n);
    }

  private:
    long budget_;
};

// Refuses an open that asks for f_create and passes the others on, so existing files can still be
// opened.
class failing_create : public plat::file_ops_forward {
  public:
    failing_create() : file_ops_forward(plat::posix_file_ops()) {}
    int open(const char* path, int flags) override {
        return (flags & plat::f_create) ? -1 : next_.open(path, flags);
    }
};

TEST_F(DataDict, FailedWriteKeepsTheFileThatWasThere) {
    data_dict d = sample_dict();
    std::string path = dir.file("keep.ddx");
    ASSERT_EQ(wr_dd_file(path.c_str(), &d.header, d.fields, d.boxes), 0);
    const std::string before = read_bytes(path);
    // The changed header makes the new bytes differ, so a file overwritten in spite of the error
    // could not equal before.
    d.header.rows = 99;
    {
        failing_writes io(100);
        // Declared after io, so it is destroyed first and the layer is taken out while io still
        // exists.
        plat::scoped_file_layer use(io);
        EXPECT_EQ(wr_dd_file(path.c_str(), &d.header, d.fields, d.boxes), ERR_CREATE);
    }
    EXPECT_EQ(err_code(), ERR_CREATE);
    EXPECT_STREQ(err_entry_at(0)->name, "DD_PUT_REC");
    EXPECT_EQ(read_bytes(path), before);
    // Nothing is left beside it.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
    err_clear();
    {
        failing_create io;
        plat::scoped_file_layer use(io);
        EXPECT_EQ(wr_dd_file(path.c_str(), &d.header, d.fields, d.boxes), ERR_CREATE);
    }
    EXPECT_EQ(read_bytes(path), before);
    dd_free(&d);
}

TEST_F(DataDict, OverlongFieldRecordIsRefusedBeforeWriting) {
    data_dict d = sample_dict();
    std::string path = dir.file("long.ddx");
    ASSERT_EQ(wr_dd_file(path.c_str(), &d.header, d.fields, d.boxes), 0);
    const std::string before = read_bytes(path);
    std::string big(1700, 'x');
    // The two choices from sample_dict go first, since the assignment below would lose the pointer
    // to them.
    dd_free_choices(&d.fields[0]);
    // Each choice packs to the lengths of its two texts plus two NULs, a null text counting 0:
    // 1703 + 4 + 4 + 4 + 44 = 1759. With the 242-byte body that makes 2001, where a record may
    // have 2000.
    d.fields[0].choices = choices({{big.c_str(), "y"},
                                   {"a", "b"},
                                   {"c", "d"},
                                   {"e", "f"},
                                   {std::string(42, 'w').c_str(), nullptr}});
    d.fields[0].choice_count = 5; // 1759 packed bytes: one over the limit
    EXPECT_EQ(dd_choices_size(d.fields[0]), 1759);
    EXPECT_EQ(wr_dd_file(path.c_str(), &d.header, d.fields, d.boxes), ERR_ARGUMENT);
    EXPECT_EQ(read_bytes(path), before);
    // This text came from strdup, so it is freed before the shorter one takes its place.
    std::free(d.fields[0].choices[4].first);
    d.fields[0].choices[4].first = strdup(std::string(41, 'z').c_str()); // 1758: fits
    err_clear();
    EXPECT_EQ(wr_dd_file(path.c_str(), &d.header, d.fields, d.boxes), 0);
    EXPECT_EQ(at32(read_bytes(path), fields_at), 242 + 1758);
    dd_free(&d);
}

TEST_F(DataDict, UpgradeNumericRepairsOldWellDictionariesOnly) {
    // Allocates five entries whatever count says, so the checks can read fields 1 and 3 in every
    // case and field_count alone tells the function how many there are.
    auto five = [](int kind, int field1_kind, int count) {
        data_dict d{};
        d.header.kind = kind;
        d.header.field_count = count;
        d.fields = static_cast<dd_field*>(std::calloc(5, sizeof(dd_field)));
        for (int i = 0; i < 5; ++i)
            d.fields[i] = field("F:", DD_TEXT, 1, 1);
        d.fields[1].kind = field1_kind;
        return d;
    };
    // Each row after the first changes one thing from it, so each shows a condition that alone
    // stops the upgrade.
    struct {
        const char* what;
        int kind, field1_kind, count, result;
    } cases[] = {
        {"old well dictionary", DD_WELL, DD_TEXT, 5, 1},
        {"cross-section dictionary", DD_XSEC, DD_TEXT, 5, 0},
        {"KB already an integer", DD_WELL, DD_INTEGER, 5, 0},
        {"KB already a real", DD_WELL, DD_REAL, 5, 0},
        {"fewer than five fields", DD_WELL, DD_TEXT, 4, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        data_dict d = five(c.kind, c.field1_kind, c.count);
        // Gives field 3 a choice list, so that its change from text to real has something to
        // release.
        d.fields[3].choices = choices({{"N", nullptr}});
        d.fields[3].choice_count = 1;
        EXPECT_EQ(dd_upgrade_numeric(&d.header, d.fields), c.result);
        if (c.result) {
            EXPECT_EQ(d.fields[1].kind, DD_REAL);
            EXPECT_DOUBLE_EQ(d.fields[1].real_max, 100000.0);
            EXPECT_DOUBLE_EQ(d.fields[1].real_min, -100000.0);
            EXPECT_EQ(d.fields[1].decimals, 3);
            EXPECT_EQ(d.fields[3].kind, DD_REAL);
            EXPECT_EQ(d.fields[3].choices, nullptr); // the old list is released
            EXPECT_DOUBLE_EQ(d.fields[4].real_min, -1000.0);
            EXPECT_EQ(d.fields[4].decimals, 2);
            EXPECT_EQ(d.fields[2].kind, DD_TEXT);
        } else {
            EXPECT_EQ(d.fields[1].kind, c.field1_kind);
            EXPECT_EQ(d.fields[3].kind, DD_TEXT);
        }
        // Brings the count back to the five entries allocated before dd_free gets the dictionary.
        d.header.field_count = 5;
        dd_free(&d);
    }
}

// Both a zeroed dictionary and a null pointer are accepted, so a caller can release without
// checking first.
TEST_F(DataDict, FreeOnAnEmptyDictionaryDoesNothing) {
    data_dict d{};
    dd_free(&d);
    dd_free(nullptr);
    EXPECT_EQ(d.fields, nullptr);
}

TEST_F(DataDict, EachThreadKeepsItsOwnDisplayOrder) {
    loaded mine;
    write_and_load(dir.file("main.ddx"), {field("A:", 0, 2, 1), field("B:", 0, 1, 1)}, mine);
    const int32_t* before = dd_display_next();
    ASSERT_EQ(dd_display_head(), 1);
    std::string other = dir.file("worker.ddx");
    // The worker's rows rise with the index, so its head is 0 while the main thread's is 1; an
    // order shared between threads would show in the checks after the join.
    std::thread worker([&] {
        loaded theirs;
        write_and_load(other, {field("A:", 0, 1, 1), field("B:", 0, 2, 1), field("C:", 0, 3, 1)},
                       theirs);
        EXPECT_EQ(dd_display_head(), 0);
    });
    worker.join();
    EXPECT_EQ(dd_display_next(), before);
    EXPECT_EQ(dd_display_head(), 1);
}

TEST_F(DataDict, InstalledOrderIsBorrowedAndTakeHandsOverOnlyOwnArrays) {
    // Entry 1 points to 2, entry 2 to 0, and entry 0 ends the chain, so the head is 1. The array
    // is on the stack, so clearing may only forget it, and d is not passed to dd_free.
    int32_t next[] = {-1, 2, 0};
    data_dict d{};
    d.header.field_count = 3;
    d.display_next = next;
    dd_display_install(&d);
    EXPECT_EQ(dd_display_head(), 1);
    EXPECT_EQ(dd_display_next(), next);
    EXPECT_EQ(dd_display_take(), nullptr); // not ours to give
    dd_display_clear();
    EXPECT_EQ(next[1], 2);
}

TEST_F(DataDict, RewriteHeaderInPlace) {
    data_dict d = sample_dict();
    std::string path = dir.file("rw.ddx");
    ASSERT_EQ(wr_dd_file(path.c_str(), &d.header, d.fields, d.boxes), 0);
    std::string before = read_bytes(path);
    d.header.rows = 42;
    std::snprintf(d.header.title, sizeof d.header.title, "NEW");
    EXPECT_EQ(dd_rewrite_header(path.c_str(), &d.header), 0);
    std::string after = read_bytes(path);
    EXPECT_EQ(at32(after, banner), 42);
    EXPECT_EQ(after.substr(banner + 28, 4), std::string("NEW") + '\0');
    // From 1082 on come the 62 zero bytes, then the fields and boxes, none of which a header
    // rewrite may change.
    EXPECT_EQ(after.substr(banner + 1082), before.substr(banner + 1082));

    // Puts a report in place first, so that the last check can tell whether the refused rewrites
    // below left it alone.
    err_set("caller", ERR_SETTING, nullptr, nullptr);
    std::string old = dir.file("old.ddx");
    write_bytes(old, old_file("", DD_TEXT));
    EXPECT_EQ(dd_rewrite_header(old.c_str(), &d.header), -1); // short header block: refused
    // The old header block has 120 bytes, so writing 1144 there would run over the field behind
    // it.
    EXPECT_EQ(read_bytes(old), old_file("", DD_TEXT));
    std::string endless = dir.file("endless.ddx");
    // There is no NUL in these bytes, so the banner has no end to be found.
    write_bytes(endless, std::string(3000, 'x'));
    EXPECT_EQ(dd_rewrite_header(endless.c_str(), &d.header), -1);
    EXPECT_EQ(dd_rewrite_header(dir.file("none.ddx").c_str(), &d.header), -1);
    EXPECT_EQ(err_code(), ERR_SETTING); // the caller's report is untouched
    dd_free(&d);
}

} // namespace
