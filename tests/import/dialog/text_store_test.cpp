/*
 * Checks how an ASCII file becomes lines, fields, numbers and columns for the import dialog. The
 * fixture's load writes bytes to a scratch file, hands the path to the store, then calls
 * PreloadAscii to read it and TranslateAscii to cut it; the tests then query the lines that
 * result. The TextStoreFields tests skip the file and give plain strings to the free functions.
 * Message boxes go to a recorder, so a refusal can be checked by its false result, its box and the
 * lines that were there before. Two replacement file layers bring about a short read and a file
 * too large for memory.
 */
#include "import/dialog/text_store.h"

#include "platform/sys/file_io.h"
#include "platform/ui/message_box.h"
#include "store/base/errors.h"
#include "tests/support/scratch.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace {

using lines_t = std::vector<std::string>;

// Records every message box and answers OK.
class box_recorder {
  public:
    // The handler captures this, so the recorder must stay where it was built for as long as the
    // handler is set.
    box_recorder() {
        plat::set_message_box_handler([this](const plat::message_box_request& r) {
            boxes.push_back(r);
            return plat::id_ok;
        });
    }
    // Setting an empty handler takes away the one that points into this object before its list of
    // boxes is gone.
    ~box_recorder() { plat::set_message_box_handler({}); }
    std::vector<plat::message_box_request> boxes;
};

// One store serves a whole test, so a test can load several files in turn and check what the next
// load replaces or keeps.
class TextStore : public ::testing::Test {
  protected:
    // The error code is cleared before and after, so an error left by one test cannot decide an
    // err_code check in another.
    void SetUp() override { err_clear(); }
    void TearDown() override { err_clear(); }

    // Writes the bytes to a file and loads it as the dialog does.
    bool load(const std::string& bytes) {
        // The counter gives each load a file of its own, data0.txt, then data1.txt, so a second
        // load never reads over the first one's file.
        std::string path = dir.file("data" + std::to_string(files++) + ".txt");
        fwtest::write_bytes(path, bytes);
        store.set_file_path(path);
        // The result tells whether the new file took the store's place. TranslateAscii runs either
        // way, which also checks that it leaves the old lines alone after a refusal.
        bool replaced = store.PreloadAscii();
        store.TranslateAscii();
        return replaced;
    }
    // Copies the lines into strings, so a test can hold them and compare them after a later load.
    lines_t lines() const {
        lines_t out;
        for (uint32_t i = 0; i < store.line_count(); ++i)
            out.emplace_back(store.line(i));
        return out;
    }

    fwtest::scratch_dir dir;
    int files = 0;
    text_store store;
    box_recorder recorder;
};

struct cut_case {
    const char* name;
    std::string bytes;
    lines_t lines;
    // Counted in characters of the stored line, not in bytes: the line with 0xE9 is stored in 8
    // bytes but has 7 characters, since the letter takes two bytes.
    uint32_t longest;
};

// A TAB is stored as four blanks, leading blanks go and a trailing blank stays: "  \tX\tY "
// becomes "X    Y ", which is 1 + 4 + 1 + 1 = 7 characters. Empty lines between text are kept,
// those at the end of the file are not.
TEST_F(TextStore, FilesAreCutIntoPrintableLines) {
    // A lone empty line survives if a line end closes it: ten 0x01 bytes and a CR give one empty
    // line, twelve 0x02 bytes without a line end give none. Bytes after the last line end make a
    // line only if something printable is left of them.
    const std::vector<cut_case> cases = {
        {"CR LF", "Alpha\r\nBravo\r\n", {"Alpha", "Bravo"}, 5},
        {"LF", "Alpha\nBravo\n", {"Alpha", "Bravo"}, 5},
        {"CR", "Alpha\rBravo\r", {"Alpha", "Bravo"}, 5},
        {"CR LF first", "\r\nAlpha 1.0\r\n", {"", "", "Alpha 1.0"}, 9},
        {"LF first", "\nAlpha 1.0\n", {"", "Alpha 1.0"}, 9},
        {"mixed, LF after CR LF", "Alpha\r\nBravo\nCharlie\r\n", {"Alpha", "Bravo", "Charlie"}, 7},
        {"mixed, CR after LF", "Alpha\nBravo\rCharlie\n", {"Alpha", "Bravo", "Charlie"}, 7},
        {"CR CR LF", "Alpha\r\r\nBravo\r\n", {"Alpha", "", "Bravo"}, 5},
        {"trailing empty lines", "Alpha\r\n\r\n\r\n\r\n", {"Alpha"}, 5},
        {"inner empty line", "Alpha\r\n\r\nBravo\r\n", {"Alpha", "", "Bravo"}, 5},
        {"tabs and leading blanks", "  \tX\tY \r\nZ\r\n", {"X    Y ", "Z"}, 7},
        {"tab-separated fields", "1\t22\t333\r\n", {"1    22    333"}, 14},
        {"leading tab only line", "Alpha\r\n\t \t\r\nB\r\n", {"Alpha", "", "B"}, 5},
        {"control bytes, a letter of Windows-1252 kept",
         "A\xE9"
         "B\x01"
         "C\x15"
         "D\x7F"
         "E\r\n",
         {"A\xC3\xA9"
          "BC\x15"
          "DE"},
         7},
        {"dropped byte inside leading blanks", "\x01 \x02 X1234567\r\n", {"X1234567"}, 8},
        {"kept control byte ends leading blanks", " \x14 X123456\r\n", {"\x14 X123456"}, 9},
        {"no final line end", "Alpha\r\nBravo", {"Alpha", "Bravo"}, 5},
        {"no final line end, LF file", "1.0 2.0\n3.0 4.0", {"1.0 2.0", "3.0 4.0"}, 7},
        {"junk after the last line end", "Alpha\r\n\x01\x02\x7F\x81\xC2\xA0\x03", {"Alpha"}, 5},
        {"a letter after the last line end", "Alpha\r\n\x01\x01\xFF", {"Alpha", "\xC3\xBF"}, 5},
        {"no line end at all", "0123456789", {"0123456789"}, 10},
        {"only control bytes and a CR", std::string(10, '\x01') + "\r", {""}, 0},
        {"only control bytes", std::string(12, '\x02'), {}, 0},
        {"DOS end-of-file mark", "1 2\r\n3 4\r\n\x1A", {"1 2", "3 4"}, 3},
        {"end-of-file marks and blanks", "1 2\r\n3 4\x1A\x1A\r\n\x1A \r\n", {"1 2", "3 4"}, 3},
        {"a mark inside the text stays", "1 2\r\n\x1A" "3 4\r\n", {"1 2", "\x1A" "3 4"}, 4},
        {"minus signs written as dashes",
         "\xE2\x88\x92" "40 \xE2\x80\x93" ".5 \xE2\x80\x94" "7 \xEF\xBC\x8D" "8\r\n"
         "\x96" "1 \x97" "2\r\n",
         {"-40 -.5 -7 -8", "-1 -2"}, 13},
        {"every dash is a '-'",
         "A \xE2\x80\x93 B \x96x Mannville\xE2\x80\x93Upper \xE2\x80\x90\r\n"
         "1002.5 \x96 \xE2\x88\x92 40.0\r\n",
         {"A - B -x Mannville-Upper -", "1002.5 - - 40.0"}, 26},
        {"form feeds are blanks, but inside a word, and alone a field of their own",
         "\f1002.5 7\r\n1\f2 \f\r\n\f", {"1002.5 7", "1\f2 "}, 8},
        {"form feeds between words", "1 \f2\f 3 4 5\r\n", {"1  2  3 4 5"}, 11},
        {"a letter ending in a dash byte is no minus", "\xC3\x96" "5 1 2 3\r\n",
         {"\xC3\x96" "5 1 2 3"}, 8},
        {"UTF-8 byte-order mark", "\xEF\xBB\xBF" "DEPTH GR\r\n", {"DEPTH GR"}, 8},
    };
    for (const cut_case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case holds ten bytes or more, because PreloadAscii refuses anything shorter; keep
        // to that when adding a case.
        EXPECT_TRUE(load(c.bytes));
        EXPECT_EQ(lines(), c.lines);
        EXPECT_EQ(store.longest_line(), c.longest);
        // Once the lines are cut no raw text is left, so a further TranslateAscii has nothing to
        // work on.
        EXPECT_FALSE(store.has_raw());
    }
    // Dropped control bytes, end-of-file marks and mixed line ends are dealt with silently; none
    // of the cases may raise a box.
    EXPECT_TRUE(recorder.boxes.empty());
}

// The cutter copies printable ASCII eight bytes at a time: any other byte
// (dropped, kept as it is, widened to UTF-8, a TAB, a line end) is taken
// where it stands at every place in and after such a run of eight.
TEST_F(TextStore, EveryOtherByteIsTakenWhereItStandsAmongPlainText) {
    struct other_byte {
        char byte;
        std::string stored; // what the line holds in its place
    };
    // The list covers each treatment: dropped (0x01, 0x7F), kept (0x15, 0x1F), widened to two
    // bytes (0xFF, 0xE9) or to three (0x80), and a TAB turned into four blanks.
    const std::vector<other_byte> others = {
        {'\x01', ""}, {'\x7F', ""}, {'\x15', "\x15"}, {'\x1F', "\x1F"},
        {'\xFF', "\xC3\xBF"}, {'\x80', "\xE2\x82\xAC"}, {'\xE9', "\xC3\xA9"},
        {'\t', "    "}};
    // The 24 characters make three runs of eight, so the odd byte meets the start, the middle and
    // the end of a run.
    const std::string text = "0123456789abcdefghijklmn";
    // Places start at 1 because a TAB at place 0 would follow the two leading blanks and be
    // dropped with them.
    for (const other_byte& o : others)
        for (size_t at = 1; at < text.size(); ++at) {
            SCOPED_TRACE(testing::Message() << "byte 0x" << std::hex
                                            << unsigned(static_cast<unsigned char>(o.byte))
                                            << std::dec << " at " << at);
            const std::string head = text.substr(0, at), tail = text.substr(at);
            // The lines after the odd byte change length with it, so their ends fall at different
            // places too: at 5, the second line is X and 19 characters and the third is 5
            // characters.
            load("  " + head + o.byte + tail + "\nX" + tail + "\n" + head + "\n");
            EXPECT_EQ(lines(), (lines_t{head + o.stored + tail, "X" + tail, head}));
        }
}

// Letters outside ASCII are kept: UTF-8 as written, any other byte above
// 0x7F as its Windows-1252 character in UTF-8. They are no number, and a
// label is cut to its field on a character boundary.
TEST_F(TextStore, TextIsKeptAsWrittenInUtf8) {
    const std::string utf8 = "1000.5,\xC3\x98rn\xC3\xB8y Skifer\r\n"
                             "1010.0,\xC3\x86sir Sandstein\r\n"
                             "1020.0,Br\xC3\xB8nn\xC3\xB8y \xE2\x82\xAC\r\n";
    // The same three lines with one byte for each letter outside ASCII; both forms must end up as
    // the same stored UTF-8.
    const std::string cp1252 = "1000.5,\xD8rn\xF8y Skifer\r\n"
                               "1010.0,\xC6sir Sandstein\r\n"
                               "1020.0,Br\xF8nn\xF8y \x80\r\n";
    for (const std::string& bytes : {utf8, cp1252}) {
        load(bytes);
        EXPECT_EQ(lines(), (lines_t{"1000.5,\xC3\x98rn\xC3\xB8y Skifer",
                                    "1010.0,\xC3\x86sir Sandstein",
                                    "1020.0,Br\xC3\xB8nn\xC3\xB8y \xE2\x82\xAC"}));
        // The longest is the second line, 7 + 4 + 1 + 9 = 21 characters. In bytes it would be 22,
        // as its first letter outside ASCII takes two.
        EXPECT_EQ(store.longest_line(), 21u) << "characters, not bytes";
        // Widening a byte to UTF-8 does not count as dropping it.
        EXPECT_FALSE(store.dropped_any());
    }
    // A letter inside a number is still no number; a no-break space inside
    // a word stays there, and still spoils the number it touches.
    load("1\xC3\xB8" "5 7\r\n1\xC2\xA0" "500 7\r\n");
    EXPECT_EQ(store.line(1), "1\xC2\xA0" "500 7");
    double value = 0;
    // Four bytes are the whole first field here: the 1, two bytes for the letter and the 5. On the
    // next line they end after the first 5, but still take in the no-break space.
    EXPECT_FALSE(store.field_value(0, store.line(0).substr(0, 4), value));
    EXPECT_FALSE(store.field_value(1, store.line(1).substr(0, 4), value));
    // 33 letters and an 'ø': the label keeps the 33, not half the 'ø'.
    load("1," + std::string(33, 'a') + "\xC3\xB8\r\n");
    long count = 0;
    // The label's limit of 34 falls between the two bytes of the last letter, as 33 + 2 = 35, so
    // the cut moves back to 33.
    std::vector<std::string> labels = store.return_label_col(count, dt_column(0, 1, 0), ',');
    ASSERT_EQ(labels.size(), 1u);
    EXPECT_EQ(labels[0], std::string(33, 'a'));
    // Three bytes would end in the middle of the two-byte letter, so the prefix gives way to the
    // last whole character.
    EXPECT_EQ(text_prefix("ab\xC3\xB8", 3), "ab");
    EXPECT_EQ(text_characters("ab\xC3\xB8\xE2\x82\xAC"), 4u);
    // Byte 3 is the second half of the letter that starts at 2, so the answer moves forward to 4,
    // where the next character starts; text_prefix goes back instead.
    EXPECT_EQ(character_start("ab\xC3\xB8\xE2\x82\xAC", 3), 4u);
}

// Bytes the store cannot hold leave a number they touch no number: only
// the file's own text is read as values.
TEST_F(TextStore, DroppedBytesSpoilTheNumberTheyTouch) {
    load("\xEF\xBB\xBF" "1500 20\r\n"              // a byte-order mark is no text
         "1500 40\xC2\xB0 7\r\n"                     // a degree sign after 40
         "1\xC2\xA0" "500 2\r\n"                     // a no-break space inside a number
         "1500 \xC2\xA0 7\r\n"                      // one between blanks touches nothing
         "\xA0" "12 3\r\n"                           // one before the line's first number
         "1500,\xA0 5,\xE9\r\n"                     // beside a comma field's blank, and empty
         "\xE2\x88\x92" "3 \xE2\x88\x92" "\xC2\xB0" "4\r\n"); // a minus kept, a minus dropped
    struct {
        uint32_t line;
        int32_t field;
        char delimiter;
        bool number;
        double value;
    } cases[] = {
        {0, 0, ' ', true, 1500}, {1, 1, ' ', false, 0},  {1, 2, ' ', true, 7},
        {1, 0, ' ', true, 1500}, {2, 0, ' ', false, 0},  {2, 1, ' ', true, 2},
        {3, 0, ' ', true, 1500}, {3, 1, ' ', true, 7},   {4, 0, ' ', false, 0},
        {4, 1, ' ', true, 3},    {5, 1, ',', true, 5},   {6, 0, ' ', true, -3},
        {6, 1, ' ', false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("line " + std::to_string(c.line) + " field " + std::to_string(c.field));
        size_t start = 0, end = 0;
        std::string_view line = store.line(c.line);
        ASSERT_TRUE(locate_field(line, c.delimiter, c.field, start, end));
        double value = 0;
        // field_value gets the number of the line along with a slice of the store's own text,
        // which lets it judge more than the characters: the field after the 0xA0 byte is refused
        // although field_number would take "12".
        EXPECT_EQ(store.field_value(c.line, line.substr(start, end - start), value), c.number);
        // The value in the table is a filler where no number is expected, so it is compared for
        // numbers only.
        if (c.number) {
            EXPECT_EQ(value, c.value);
        }
    }
    long count = 0;
    int nan = 0;
    // The arguments of dt_column are first line, field and last line. Reading stops at the third
    // line of the file, so two values come back and count names that line, counted from 1.
    std::vector<float> values = store.return_value_col(count, dt_column(0, 0, 4), ' ', nan);
    EXPECT_EQ(nan, 1);
    EXPECT_EQ(count, 3) << "the no-break space inside 1 500";
    EXPECT_EQ(values, (std::vector<float>{1500, 1500}));

    load("1500 40\r\n1501 41\r\n"); // a new file forgets the old places
    double value = 0;
    EXPECT_TRUE(store.field_value(1, store.line(1).substr(0, 4), value));
}

// The first word with a comma in doubt decides. With a point behind it, "1,500.0" has thousands
// because three digits follow one to three others; "1234,567.5" and "100,1.5" break that pattern
// and hold two fields. Without a point, "1500,25" is a decimal comma. A row such as "1500,20,30"
// is plain comma-separated data and gives no word.
TEST(TextStoreFields, CommasBetweenDigitsAreNamedForWhatTheyAre) {
    using k = comma_kind;
    struct {
        const char* line;
        const char* word;
        comma_kind kind;
    } cases[] = {
        {"1500,25 30,5", "1500,25", k::decimal},
        {"x 1090,5", "1090,5", k::decimal},
        {"-0,5", "-0,5", k::decimal},
        {"1500,20,30", "", k::none}, // a row of comma-separated values
        {"Top A, 1000", "", k::none},
        {"a,1 2,b", "", k::none},
        {"", "", k::none},
        {"100,1.5", "100,1.5", k::between_fields},
        {"1002.5 1.5,2.5", "1.5,2.5", k::between_fields},
        {"1,500.0 2", "1,500.0", k::thousands},
        {"1,000,000 2", "1,000,000", k::thousands},
        {"-12,345.5", "-12,345.5", k::thousands},
        {"1234,567.5", "1234,567.5", k::between_fields},
        {"1000,5;40,2;2,3", "1000,5", k::decimal}, // semicolons part values too
        {"1000.5;1,234.5", "1,234.5", k::thousands},
        {"a;b,c;1,2,3", "", k::none},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        // When the kind is none the word is empty; otherwise it is the whole word with its sign,
        // as in "-12,345.5".
        const comma_word found = find_comma_word(c.line);
        EXPECT_EQ(found.word, c.word);
        EXPECT_EQ(found.kind, c.kind);
    }
}

TEST_F(TextStore, StoredLinesAreZeroTerminated) {
    load("first line\r\nsecond\r\n");
    EXPECT_STREQ(store.line_text(0), "first line");
    EXPECT_STREQ(store.line_text(1), "second");
    // The file has two lines, so 2 is past the end: the answer is an empty string, not a null
    // pointer, and line gives an empty view.
    EXPECT_STREQ(store.line_text(2), "");
    EXPECT_TRUE(store.line(2).empty());
}

// Refusal must happen before the old lines are given up. Every refused path here is followed by a
// check that the first file's lines are still held, or by a load that is expected to work.
TEST_F(TextStore, RefusedFilesKeepTheStore) {
    ASSERT_TRUE(load("kept 1 2\r\nkept 3 4\r\n"));
    const lines_t kept = lines();

    // Nine bytes are one too few; the load of ten further down marks the other side of the limit.
    EXPECT_FALSE(load("123456789")); // nine bytes
    EXPECT_FALSE(load(""));
    store.set_file_path(dir.file("missing.txt"));
    EXPECT_FALSE(store.PreloadAscii());
    store.set_file_path(dir.path().string()); // a folder opens but cannot be read
    EXPECT_FALSE(store.PreloadAscii());
    store.TranslateAscii(); // nothing to cut
    EXPECT_EQ(lines(), kept);

    // An empty path has its own message, which asks for a file name instead of a file.
    store.set_file_path("");
    EXPECT_FALSE(store.PreloadAscii());

    // The boxes stand in the order of the attempts: nine bytes, empty file, missing file, folder,
    // no path. That is why index 1 has the text for an empty file and index 4 the one for the
    // name.
    ASSERT_EQ(recorder.boxes.size(), 5u);
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(recorder.boxes[i].text, i == 1 ? "The selected file is empty.\nPlease select a "
                                                   "valid ASCII file."
                                                 : "Please select a valid ASCII file.");
        EXPECT_EQ(recorder.boxes[i].caption, "User Defined ASCII");
        // The mask leaves the icon bits of the style, so the buttons of the box play no part in
        // the comparison.
        EXPECT_EQ(recorder.boxes[i].style & 0xF0u, unsigned(plat::mb_iconinformation));
    }
    EXPECT_EQ(recorder.boxes[4].text, "Please select a valid ASCII filename.");

    EXPECT_TRUE(load("0123456789")); // ten bytes
    EXPECT_EQ(lines(), lines_t{"0123456789"});
}

// UTF-16 text as it is stored, without a byte-order mark.
std::string utf16(const std::string& text, bool big_endian) {
    std::string out;
    // Each ASCII character becomes two bytes with the zero byte second, or first for big-endian:
    // 'D' is 44 00 or 00 44. That holds for ASCII only, which is all the tests pass in.
    for (char c : text) {
        out += big_endian ? '\0' : c;
        out += big_endian ? c : '\0';
    }
    return out;
}

// UTF-32 text of ASCII characters with its byte-order mark.
std::string utf32(const std::string& text, bool big_endian) {
    const std::string zeros(3, '\0');
    // The length of 4 is given because the mark contains zero bytes, at which a plain C string
    // would end.
    std::string out = big_endian ? std::string("\0\0\xFE\xFF", 4) : std::string("\xFF\xFE\0\0", 4);
    for (char c : text)
        out += big_endian ? zeros + c : c + zeros;
    return out;
}

TEST_F(TextStore, FilesHoldingNulBytesAreRefused) {
    ASSERT_TRUE(load("kept 1 2\r\nkept 3 4\r\n"));
    const lines_t kept = lines();
    const std::string nul_text = "The file holds NUL bytes: it is not an ASCII file.\nSave it as "
                                 "ASCII text and select it again.";
    const std::string utf16_text = "The file is UTF-16 text (it starts with a byte-order mark), "
                                   "not an ASCII file.\nSave it as ASCII text and select it again.";
    // The little-endian UTF-32 mark FF FE 00 00 begins with the UTF-16 mark FF FE, so the longer
    // one has to be recognised first for this message to appear.
    const std::string utf32_text = "The file is UTF-32 text (it starts with a byte-order mark), "
                                   "not an ASCII file.\nSave it as ASCII text and select it again.";
    // The box member is a reference to one of the strings above, which must therefore outlive the
    // table. The NUL in the first case is added as a single char, because a C string literal would
    // be cut there.
    struct {
        const char* name;
        std::string bytes;
        const std::string& box;
    } cases[] = {
        {"a NUL inside a number", std::string("100 10") + '\0' + "10.0\r\n101 20\r\n", nul_text},
        {"UTF-16, little-endian mark", "\xFF\xFE" + utf16("DEPTH GR\r\n100 1\r\n", false),
         utf16_text},
        {"UTF-16, big-endian mark", "\xFE\xFF" + utf16("DEPTH GR\r\n100 1\r\n", true),
         utf16_text},
        {"UTF-16 without a mark", utf16("DEPTH GR\r\n100 1\r\n", false), nul_text},
        {"UTF-32, little-endian mark", utf32("DEPTH GR\r\n100 1\r\n", false), utf32_text},
        {"UTF-32, big-endian mark", utf32("DEPTH GR\r\n100 1\r\n", true), utf32_text},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Cleared for each case, so that the size check counts the box of this file alone.
        recorder.boxes.clear();
        EXPECT_FALSE(load(c.bytes));
        // The lines come from the load at the top of the test and must outlast all six refusals in
        // a row.
        EXPECT_EQ(lines(), kept);
        ASSERT_EQ(recorder.boxes.size(), 1u);
        EXPECT_EQ(recorder.boxes[0].text, c.box);
        EXPECT_EQ(recorder.boxes[0].caption, "User Defined ASCII");
    }
}

// Reads stop early after a given number of bytes.
class short_reads : public plat::file_ops_forward {
  public:
    explicit short_reads(long limit) : file_ops_forward(plat::posix_file_ops()), left_(limit) {}
    long read(int fh, void* b, size_t n) override {
        // This read is neither shortened nor counted, so the limit applies in full to the reads
        // that follow.
        if (n == 64) return next_.read(fh, b, n); // the probe
        long got = next_.read(fh, b, std::min(n, size_t(left_)));
        left_ -= got;
        // The read that uses up the limit still returns its bytes, and the one after it fails with
        // -1. With a limit of 10, the first read gives 10 and the next asks for 0 bytes and gives
        // -1.
        return left_ > 0 ? got : (got > 0 ? got : -1);
    }

  private:
    // Bytes that may still be read; it only counts down as bytes arrive, so a layer serves for one
    // file.
    long left_;
};

TEST_F(TextStore, ShortReadWarnsAndKeepsWhatArrived) {
    short_reads layer(10);
    // Declared after the layer, so it goes first and the layer outlives its use.
    plat::scoped_file_layer scope(layer);
    EXPECT_TRUE(load("1.0 2.0\r\n3.0 4.0\r\n"));
    // Ten of the 18 bytes arrive: nine for the first line with its CR LF, and then the "3" that is
    // kept as a line of its own.
    EXPECT_EQ(lines(), (lines_t{"1.0 2.0", "3"}));
    ASSERT_EQ(recorder.boxes.size(), 1u);
    EXPECT_EQ(recorder.boxes[0].text,
              "Could not read entire ASCII file\nYour data may be truncated...");
    EXPECT_EQ(recorder.boxes[0].caption, "User Defined ASCII");
}

// Says every file is 5 GiB long.
class huge_files : public plat::file_ops_forward {
  public:
    huge_files() : file_ops_forward(plat::posix_file_ops()) {}
    int64_t seek(int fh, int64_t o, plat::seek_origin w) override {
        int64_t r = next_.seek(fh, o, w);
        // Only a successful seek to the end is changed; failures and other seeks pass through. The
        // cast comes before the shift because 5 << 30 does not fit in a 32-bit int.
        return w == plat::seek_end && r >= 0 ? int64_t(5) << 30 : r;
    }
};

TEST_F(TextStore, NoMemoryForTheFileIsShownAndLeavesTheStoreEmpty) {
    ASSERT_TRUE(load("old line one\r\n"));
    {
        // The block ends the layer before the checks, so they run with the normal file functions
        // again.
        huge_files layer;
        plat::scoped_file_layer scope(layer);
        // Unlike a refusal, this counts as replacing the store: the result is true and the old
        // line is gone, so the store ends up empty instead of holding the previous file.
        EXPECT_TRUE(load("new line one\r\n"));
    }
    EXPECT_EQ(store.line_count(), 0u);
    // The memory error is shown in the box and then cleared, so no later call finds it pending.
    EXPECT_EQ(err_code(), 0);
    ASSERT_EQ(recorder.boxes.size(), 1u);
    EXPECT_EQ(recorder.boxes[0].style & 0xF0u, unsigned(plat::mb_iconerror));
}

TEST_F(TextStore, AnEmptyStoreAnswersWithoutLines) {
    // Twelve bytes are enough to be accepted, but all of them are dropped, which leaves a loaded
    // store without any line.
    load(std::string(12, '\x01'));
    // The outputs start at values no answer would have, so a result that was never written shows
    // up in the checks.
    int32_t line = -5, start = -5, end = -5, bad = -5;
    EXPECT_FALSE(store.find_identifier("A", line, start, end));
    // With no lines, none can lack the field, so the check passes.
    EXPECT_TRUE(store.check_column(0, bad, dt_file_edge, dt_file_edge));
    long count = -1;
    int nan = -1;
    // -2 at either end of a column stands for the edge of the file, its first or last line, so
    // this asks for the whole of an empty file.
    EXPECT_TRUE(store.return_value_col(count, dt_column(-2, 0, -2), ' ', nan).empty());
    EXPECT_EQ(count, 0);
    EXPECT_EQ(nan, 0);
    EXPECT_TRUE(store.return_label_col(count, dt_column(-2, 0, -2), ' ').empty());
    int32_t fields = 0;
    // A line that does not exist is answered like one of a single field parted by blanks.
    EXPECT_EQ(store.line_delimiter(0, fields), ' ');
    EXPECT_EQ(fields, 1);
    store.release_text();
    EXPECT_EQ(store.line_count(), 0u);
}

// A comma wins over blanks, so "1.0,2.0 3.0" has two fields. A line with neither is one field with
// '\r' as its delimiter. A trailing comma opens one more, empty field, while a trailing blank does
// not.
TEST(TextStoreFields, DelimiterAndFieldCount) {
    struct {
        const char* line;
        char delimiter;
        int32_t fields;
    } cases[] = {
        {"1.0 2.0  3.0", ' ', 3},
        {"1.0,2.0 3.0", ',', 2},
        {"1.0 2.0 ", ' ', 2},
        {"123", '\r', 1},
        {"", '\r', 1},
        {"a,,b,", ',', 4},
        {"DEPTH   GR    RHOB", ' ', 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        int32_t fields = 0;
        EXPECT_EQ(line_delimiter(c.line, fields), c.delimiter);
        EXPECT_EQ(fields, c.fields);
    }
}

// A run of blanks parts fields once, but each comma parts them: "a,,b" has an empty field 1.
// Blanks beside a comma belong to the field, as in " 2.5".
TEST(TextStoreFields, FieldsByDelimiter) {
    struct {
        const char* line;
        char delimiter;
        int32_t n;
        const char* field; // nullptr: no such field
    } cases[] = {
        {"10  20   30", ' ', 0, "10"},
        {"10  20   30", ' ', 2, "30"},
        {"10  20   30", ' ', 3, nullptr},
        {"30", ' ', 0, "30"},            // a one-word line has its word
        {"1.0 2.0   ", ' ', 2, nullptr}, // trailing blanks start no field
        {"a,,b", ',', 0, "a"},
        {"a,,b", ',', 1, ""}, // an empty field is empty
        {"a,,b", ',', 2, "b"},
        {"a,,b", ',', 3, nullptr},
        {",5", ',', 0, ""},
        {"1.5, 2.5", ',', 1, " 2.5"},
        {"a,b,", ',', 2, ""},
        {"single", ',', 0, "single"},
        {"single", ',', 1, nullptr},
        {"whole line", '\r', 0, "whole line"},
        {"whole line", '\r', 1, nullptr},
        {"", ' ', 0, nullptr},
        {"", ',', 0, nullptr},
        {"x y", ' ', -1, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.line) + " field " + std::to_string(c.n));
        size_t start = 99, end = 99;
        std::string_view line(c.line);
        bool found = locate_field(line, c.delimiter, c.n, start, end);
        ASSERT_EQ(found, c.field != nullptr);
        // The end is one past the last character: in "10  20   30" field 2 has start 9 and end 11.
        // For an empty field the two are equal.
        if (found) {
            EXPECT_EQ(line.substr(start, end - start), c.field);
        }
    }
}

// The result is the number of characters used, leading blanks included: "  -2.25e2x" gives 2 + 7 =
// 9. An exponent without digits is left out, so "1e" uses 1, and 0 means that no number was found.
TEST(TextStoreFields, NumbersReadLikeTheCLibrary) {
    struct {
        const char* text;
        size_t taken;
        double value;
    } cases[] = {
        {"1.5", 3, 1.5},
        {"  -2.25e2x", 9, -225.0},
        {"+4", 2, 4.0},
        {".5", 2, 0.5},
        {"12abc", 2, 12.0},
        {"1e", 1, 1.0},
        {"7.", 2, 7.0},
        {"abc", 0, 0},
        {"", 0, 0},
        {"   ", 0, 0},
        {"--1", 0, 0},
        {"+-1", 0, 0},
        {"-", 0, 0},
        {"1e-400", 6, 0.0},
        {"-1e999", 6, -INFINITY},
        {"inf", 3, INFINITY},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        double value = 12345;
        EXPECT_EQ(scan_double(c.text, value), c.taken);
        // Without a number the contents of value are not checked, so callers must look at the
        // count first.
        if (c.taken) {
            EXPECT_EQ(value, c.value);
        }
    }
    double value = 0;
    // Tested apart from the table because NaN is not equal to itself and EXPECT_EQ would fail on
    // it.
    EXPECT_EQ(scan_double("nan", value), 3u);
    EXPECT_TRUE(std::isnan(value));
}

// Where scan_double takes the 12 of "12abc", field_number refuses the field: only blanks may
// surround the number. Infinity and NaN are refused, and so is 1e39, which is too large for a
// float; 1e-50 passes although a float cannot hold it either.
TEST(TextStoreFields, NumbersAreWholeFields) {
    struct {
        const char* field;
        bool number;
        double value;
    } cases[] = {
        {"1.5", true, 1.5},         {" -2.25e2 ", true, -225.0}, {"12abc", false, 0},
        {"123,420", false, 0},      {"00:00:01", false, 0},      {"1.5.2", false, 0},
        {"", false, 0},             {"  ", false, 0},            {"7.", true, 7.0},
        {"1e", false, 0},           {"-0.5", true, -0.5},        {"2 3", false, 0},
        {"nan", false, 0},          {"NaN", false, 0},           {"-nan", false, 0},
        {"inf", false, 0},          {"-Infinity", false, 0},     {"1e39", false, 0},
        {"-1e39", false, 0},        {"3.4e38", true, 3.4e38},    {"1e-50", true, 1e-50},
        {"+-1", false, 0},          {"-", false, 0},             {".", false, 0},
        {"+.5", true, 0.5},         {"1.5 ", true, 1.5},         {"-.5e1", true, -5.0},
        {"1234567890123456", true, 1234567890123456.0},          {"0012.50", true, 12.5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.field);
        double value = 0;
        EXPECT_EQ(field_number(c.field, value), c.number);
        if (c.number) {
            EXPECT_EQ(value, c.value);
        }
    }
}

TEST_F(TextStore, CheckColumnFindsTheFirstLineWithoutTheField) {
    load("h1 h2 h3\r\n1 2 3\r\n4 5\r\n6 7 8\r\n");
    int32_t bad = 99;
    EXPECT_TRUE(store.check_column(2, bad, 0, 2));
    EXPECT_EQ(bad, 0);
    EXPECT_FALSE(store.check_column(2, bad, 1, 3));
    // On failure this is the line that lacks the field, counted from 0; after a pass over good
    // lines it is 0.
    EXPECT_EQ(bad, 2);
    EXPECT_FALSE(store.check_column(2, bad, dt_file_edge, dt_file_edge));
    EXPECT_EQ(bad, 2);
    EXPECT_TRUE(store.check_column(1, bad, dt_file_edge, dt_file_edge));
    EXPECT_TRUE(store.check_column(1, bad, 3, 50)); // past the end: the file's lines only
    EXPECT_FALSE(store.check_column(0, bad, dt_unset, 3));
    // -1 tells a range with an unset end apart from a line that lacks the field.
    EXPECT_EQ(bad, -1);
    EXPECT_FALSE(store.check_column(0, bad, 0, dt_unset));
    EXPECT_EQ(bad, -1);
}

TEST_F(TextStore, IdentifiersAreFoundOnTheirFirstLine) {
    load("~Version\r\nVERS. 2.0\r\n~Well\r\nSTRT 100\r\nSTOP 200\r\n  ~A DEPTH GR\r\n"
         "100 1 ~A\r\n");
    int32_t line = 0, start = 0, end = 0;
    ASSERT_TRUE(store.find_identifier("~A", line, start, end));
    EXPECT_EQ(line, 6); // the line after the identifier, counted from 0
    // The line is stored without its leading blanks, so "~A" starts at 0. Here end is the last
    // character itself, not one past it as in locate_field: "200" runs from 5 to 7.
    EXPECT_EQ(start, 0);
    EXPECT_EQ(end, 1);
    ASSERT_TRUE(store.find_identifier("200", line, start, end));
    EXPECT_EQ(line, 5);
    EXPECT_EQ(start, 5);
    EXPECT_EQ(end, 7);
    // The search minds case, and an empty identifier is refused instead of matching everywhere.
    EXPECT_FALSE(store.find_identifier("~a", line, start, end));
    EXPECT_FALSE(store.find_identifier("", line, start, end));
    EXPECT_FALSE(store.find_identifier("STOP 200~A", line, start, end)); // never across lines
}

TEST_F(TextStore, ValueColumnStopsAtTheFirstFieldThatIsNoNumber) {
    load("header line\r\n1.5 2\r\nx 3\r\n2.5 4\r\n");
    long count = 0;
    int nan = 0;
    std::vector<float> values = store.return_value_col(count, dt_column(1, 0, 3), ' ', nan);
    // The meaning of count depends on nan: when nan is 1 it names the line that stopped the
    // reading, otherwise it is the number of values. The values read before the stop are still
    // returned.
    EXPECT_EQ(nan, 1);
    EXPECT_EQ(count, 3); // the line of "x", counted from 1
    EXPECT_EQ(values, std::vector<float>{1.5f});

    values = store.return_value_col(count, dt_column(1, 1, 3), ' ', nan);
    EXPECT_EQ(nan, 0);
    EXPECT_EQ(count, 3);
    EXPECT_EQ(values, (std::vector<float>{2, 3, 4}));
}

TEST_F(TextStore, ValueColumnReadsTheDescriptorsLines) {
    load("DEPTH GR\r\n"
         "100 12\r\n"
         "100.5 1234567890123456789012345678901234567\r\n" // 37 digits: all are read
         "101\r\n"                                         // no field 1: passed over
         "101.5 -7.25\r\n"
         "~End\r\n");
    long count = 0;
    int nan = 0;
    std::vector<float> values = store.return_value_col(count, dt_column(1, 1, 4), ' ', nan);
    ASSERT_EQ(nan, 0);
    ASSERT_EQ(count, 3);
    EXPECT_EQ(values[0], 12.0f);
    // The number is about 1.23e36, still within a float's range, so reading all its digits gives a
    // finite value.
    EXPECT_EQ(values[1], float(1234567890123456789012345678901234567.0));
    EXPECT_EQ(values[2], -7.25f);

    values = store.return_value_col(count, dt_column(1, 0, 4), ' ', nan);
    EXPECT_EQ(values, (std::vector<float>{100, 100.5f, 101, 101.5f}));
    values = store.return_value_col(count, dt_column(1, 0, 50), ' ', nan); // end clamped
    // The end of 50 is cut back to the last line, "~End", which is no number; it is the sixth
    // line, so count is 6.
    EXPECT_EQ(nan, 1);
    EXPECT_EQ(count, 6);
    values = store.return_value_col(count, dt_column(-2, 0, -2), ' ', nan);
    EXPECT_EQ(nan, 1);
    EXPECT_EQ(count, 1);

    dt_descriptor not_a_column = dt_column(1, 0, 4);
    // A descriptor of another kind, one without a first line, and one whose first line lies after
    // its last all give an empty result instead of a partial one.
    not_a_column.kind = DT_LINE;
    EXPECT_TRUE(store.return_value_col(count, not_a_column, ' ', nan).empty());
    EXPECT_EQ(count, 0);
    EXPECT_TRUE(store.return_value_col(count, dt_column(dt_unset, 0, 4), ' ', nan).empty());
    EXPECT_TRUE(store.return_value_col(count, dt_column(4, 0, 2), ' ', nan).empty());
}

TEST_F(TextStore, EmptyCommaFieldsReadAsMissingValues) {
    load("1,10,100\r\n2,,200\r\n3, ,300\r\n4,40,\r\n,50,500\r\n");
    long count = 0;
    int nan = 0;
    // The value for an empty field can be chosen by the caller; either way the field adds an
    // entry, which keeps the rows of different columns in step.
    auto col = [&](int32_t field, float missing) {
        return store.return_value_col(count, dt_column(0, field, 4), ',', nan, missing);
    };
    const float m = text_missing_value;
    EXPECT_EQ(col(0, m), (std::vector<float>{1, 2, 3, 4, m}));
    // Both the empty field of "2,,200" and the blank one of "3, ,300" count as missing, and
    // neither sets nan.
    EXPECT_EQ(col(1, m), (std::vector<float>{10, m, m, 40, 50}));
    EXPECT_EQ(col(2, -999.25f), (std::vector<float>{100, 200, 300, -999.25f, 500}));
    EXPECT_EQ(nan, 0);
    EXPECT_EQ(count, 5);
    // Again, in another order and after a read by another delimiter.
    EXPECT_EQ(col(2, m), (std::vector<float>{100, 200, 300, m, 500}));
    EXPECT_EQ(col(1, m), (std::vector<float>{10, m, m, 40, 50}));
    EXPECT_TRUE(store.return_value_col(count, dt_column(0, 0, 4), ' ', nan).empty())
        << "\"1,10,100\" is no number";
    EXPECT_EQ(nan, 1);
    EXPECT_EQ(count, 1);
    EXPECT_EQ(col(2, m), (std::vector<float>{100, 200, 300, m, 500}));
    EXPECT_EQ(col(0, m), (std::vector<float>{1, 2, 3, 4, m}));
}

// Two TABs in a row hold an empty cell, read as an empty comma field is,
// and so do the lead TABs of a row deeper than the rows around it; the line
// as drawn is unchanged, and blank runs keep their rule.
TEST_F(TextStore, EmptyTabCellsStayCells) {
    load("1\t\t100\r\n2\t20\t200\t\t\r\n3\t\t\t300\r\n\t\t5\t50\r\n4  \t40 400\r\n");
    // Each TAB still becomes four blanks, 1 + 8 + 3 = 12 characters, so the empty cell between the
    // two TABs cannot be told from the text of the line alone.
    EXPECT_EQ(store.line(0), "1        100");
    int32_t fields = 0;
    const int32_t want_fields[] = {3, 4, 4, 4, 3};
    for (uint32_t l = 0; l < 5; ++l) {
        // Lines with TABs report a blank as their delimiter, which is why the columns below are
        // read with ' '.
        EXPECT_EQ(store.line_delimiter(l, fields), ' ');
        EXPECT_EQ(fields, want_fields[l]) << "line " << l;
    }
    EXPECT_EQ(store.most_fields(' ', 0, 4), 4);
    // Both line numbers are included; the range 3 to 4 reaches 4 fields through the row with the
    // lead TABs.
    EXPECT_EQ(store.most_fields(' ', 3, 4), 4);
    long count = 0;
    int nan = 0;
    auto col = [&](int32_t field) {
        return store.return_value_col(count, dt_column(0, field, 4), ' ', nan);
    };
    const float m = text_missing_value;
    EXPECT_EQ(col(1), (std::vector<float>{m, 20, m, m, 40}));
    EXPECT_EQ(col(2), (std::vector<float>{100, 200, m, 5, 400}));
    EXPECT_EQ(col(3), (std::vector<float>{m, 300, 50}));
    EXPECT_EQ(nan, 0);
    size_t start = 0, end = 0;
    // The store's own locate_field takes no delimiter and goes by the one set here.
    store.set_delimiter(' ');
    ASSERT_TRUE(store.locate_field(2, start, end, 2));
    EXPECT_EQ(start, end) << "an empty cell has its place and no text";
    EXPECT_EQ(start, 9u);
}

// A TAB cell that holds only white space of any kind (blanks, no-break
// spaces in UTF-8 or the Windows-1252 byte, the figure, thin, narrow and
// ideographic spaces of web pages and other locales, every other space and
// separator) is an empty cell, read as its comma twin's blank field.
TEST_F(TextStore, TabCellsOfBlanksAreEmptyCells) {
    const float m = text_missing_value;
    const std::string blanks[] = {
        " ", "  ", "\xC2\xA0", "\xA0", " \xA0 ", "\v", "\f",
        "\u2007",             // figure space
        "\u2009",             // thin space
        "\u202F",             // narrow no-break space
        "\u3000",             // ideographic space
        "\u3000\u3000",       // two of them
        "\xC2\x85",           // next line
        "\u1680",             // ogham space mark
        "\u2000", "\u2001", "\u2002", "\u2003", "\u2004", "\u2005", "\u2006", "\u2008",
        "\u200A", "\u2028", "\u2029", "\u205F",
        " \u2009\xC2\xA0\u3000 ", // a mix
    };
    for (const std::string& cell : blanks) {
        SCOPED_TRACE("cell \"" + cell + "\"");
        // The same row is read once with TABs and once with commas, and both must give the same
        // columns.
        for (const std::string d : {"\t", ","}) {
            load("1000.5" + d + cell + d + "-49.7" + d + "15.8\r\n1001" + d + "60" + d + "-50" + d +
                 "16\r\n");
            // TABs are stored as blanks, so the TAB form is asked for with ' '.
            const char by = d == "," ? ',' : ' ';
            long count = 0;
            int nan = 0;
            auto col = [&](int32_t field) {
                return store.return_value_col(count, dt_column(0, field, 1), by, nan);
            };
            EXPECT_EQ(col(1), (std::vector<float>{m, 60}));
            // If the blank cell were passed over as a run of blanks, -49.7 would move into column
            // 1; this holds it in column 2.
            EXPECT_EQ(col(2), (std::vector<float>{-49.7f, -50}));
            EXPECT_EQ(col(3), (std::vector<float>{15.8f, 16}));
            EXPECT_EQ(nan, 0);
            EXPECT_EQ(store.most_fields(by, 0, 1), 4);
        }
    }
}

// A line whose TABs part a cell of several words is read by its TABs: the
// cell is one field, trimmed at its ends; where a cell holds two numbers or
// more, TABs and blanks both part the values, as in a log aligned by blanks
// that an editor partly turned into TABs, unless the lines on both sides
// are parted by their TABs alone: then it is a row of a TAB file, read by
// its TABs.
TEST_F(TextStore, TabCellsOfSeveralWordsAreOneField) {
    // The last two cases hold two numbers in a cell and no neighbour parted by TABs alone, so
    // blanks part values as well and "1000\t40 400" has three fields.
    struct {
        const char* text;
        int32_t fields;
        std::vector<std::string> cells;
    } cases[] = {
        {"1010.0\tLower Shale\r\n", 2, {"1010.0", "Lower Shale"}},
        {"1010.0 \t  Lower  Shale \t\r\n", 2, {"1010.0", "Lower  Shale", ""}},
        {"Lower Shale\t\r\n", 1, {"Lower Shale", ""}},
        {"\t\u200B\t1000\tUpper Sand\r\n", 3, {"", "1000", "Upper Sand"}},
        {"1000\t40 400\r\n", 3, {"1000", "40", "400"}},
        {"1000\t40 400\r\n1100\t42.5 410\t8\r\n", 3, {"1000", "40", "400"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        ASSERT_TRUE(load(std::string(c.text) + "          "));
        int32_t fields = 0;
        store.line_delimiter(0, fields);
        EXPECT_EQ(fields, c.fields);
        store.set_delimiter(' ');
        // The list can be longer than the counted fields: after "Lower Shale\t" the empty cell can
        // still be located although the count is 1.
        for (size_t n = 0; n < c.cells.size(); ++n) {
            size_t start = 0, end = 0;
            ASSERT_TRUE(store.locate_field(0, start, end, int32_t(n))) << n;
            EXPECT_EQ(store.line(0).substr(start, end - start), c.cells[n]) << n;
        }
    }
}

TEST_F(TextStore, ACellOfTwoNumbersBetweenTabRowsIsOneField) {
    // The line looked at is the middle one, since its reading depends on both neighbours. In the
    // first case they hold one value in each cell, so "40 400" stays whole and there are 2 fields;
    // with "9 99" above it, it is parted into 3. A lead TAB that all three rows share makes no
    // empty first cell.
    const struct {
        const char* text;
        int32_t fields; // of line 1
        std::vector<std::string> cells;
    } cases[] = {
        {"1000\t999\r\n1100\t40 400\r\n1200\t1190\r\n", 2, {"1100", "40 400"}},
        {"\t1000\t999\r\n\t1100\t40  400\r\n\tEND\tDATA\r\n", 2, {"1100", "40  400"}},
        {"1000\t\t999\r\n1100\t40 400\t5\r\n1200\t1190\r\n", 3, {"1100", "40 400", "5"}},
        // A line without a TAB beside it, or one whose TABs part values
        // too: a log partly written with TABs.
        {"1000 999\r\n1100\t40 400\r\n1200\t1190\r\n", 3, {"1100", "40", "400"}},
        {"1000\t9 99\r\n1100\t40 400\r\n1200\t1190\r\n", 3, {"1100", "40", "400"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        ASSERT_TRUE(load(c.text));
        int32_t fields = 0;
        store.line_delimiter(1, fields);
        EXPECT_EQ(fields, c.fields);
        store.set_delimiter(' ');
        for (size_t n = 0; n < c.cells.size(); ++n) {
            size_t start = 0, end = 0;
            ASSERT_TRUE(store.locate_field(1, start, end, int32_t(n))) << n;
            EXPECT_EQ(store.line(1).substr(start, end - start), c.cells[n]) << n;
        }
    }
}

// Empty fields that stray or trailing separators leave at a line's end are
// not counted; a column that only a later line fills is.
TEST_F(TextStore, FieldsCountUpToTheLastThatHoldsSomething) {
    // An empty field counts when something stands after it: "4,5,,7" gives 4, while "4,5,6,,,"
    // gives 3. Lines with nothing but separators still give 1, never 0.
    struct {
        const char* text;
        char delimiter;
        int32_t fields;
    } cases[] = {
        {"1,2,3\r\n4,5,6,\r\n7,8,9\r\n", ',', 3},
        {"1,2,3\r\n4,5,6,,,\r\n", ',', 3},
        {"1,2,3, \r\n4,5,6\r\n", ',', 3},
        {"1,2\r\n4,5,,7\r\n8,9\r\n", ',', 4},
        {"1,,3\r\n10,,30\r\n", ',', 3},
        {"1\t2\t3\r\n4\t5\t6\t\t\t\r\n", ' ', 3},
        {"1\t2\t3\r\n4\t5\t\t7\r\n", ' ', 4},
        {",,\r\n, ,\r\n,,\r\n", ',', 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        ASSERT_TRUE(load(c.text));
        // The last line is included in the range, hence the - 1.
        EXPECT_EQ(store.most_fields(c.delimiter, 0, store.line_count() - 1), c.fields);
    }
}

TEST_F(TextStore, LabelColumnsAreCutAt34Characters) {
    load("Top A, 1000\r\nTop B with a very long name indeed ok, 1100\r\n, 1200\r\n");
    long count = 0;
    // The second label is cut after "indeed", exactly 34 characters. The empty third field gives
    // an empty label, so the labels stay in step with the lines.
    std::vector<std::string> labels = store.return_label_col(count, dt_column(0, 0, 2), ',');
    EXPECT_EQ(count, 3);
    EXPECT_EQ(labels,
              (std::vector<std::string>{"Top A", "Top B with a very long name indeed", ""}));
    labels = store.return_label_col(count, dt_column(0, 1, -2), ',');
    // Blanks after a comma are part of the field and stay in the label.
    EXPECT_EQ(labels, (std::vector<std::string>{" 1000", " 1100", " 1200"}));
    // Form feeds kept inside a word end no label where the cut falls among them.
    load("Lower" + std::string(40, '\f') + "Shale,1000\r\n");
    labels = store.return_label_col(count, dt_column(0, 0, 0), ',');
    // The cut at 34 leaves "Lower" and 29 form feeds, and those at the end are then taken off.
    EXPECT_EQ(labels, (std::vector<std::string>{"Lower"}));
}

TEST_F(TextStore, LargeGeneratedFile) {
    // About 50 MB of an eight-column log, LF line ends, no final line end.
    const int rows = 600000;
    std::string bytes = "~A DEPTH GR RHOB NPHI DT CALI SP RT\n";
    // 600000 rows of 86 bytes are about 51.6 MB, reserved at once so that the string need not grow
    // again and again.
    bytes.reserve(size_t(rows) * 86);
    char row[128];
    for (int i = 0; i < rows; ++i) {
        int n =
            std::snprintf(row, sizeof row, "%.4f\t%.4f %.4f %.4f %.4f %.4f %.4f %.4f %s",
                          1000 + i * 0.125, 50.0 + i % 97, 2.0 + (i % 13) * 0.05, 0.01 * (i % 41),
                          80.0 + i % 29, 8.5, -20.0 + i % 7, 10.0 + i % 11 * 0.5, "      x");
        bytes.append(row, size_t(n));
        // The last row gets no line end, so the line count below also checks that an unclosed last
        // line is kept.
        if (i + 1 < rows) bytes += '\n';
    }
    ASSERT_TRUE(load(bytes));
    ASSERT_EQ(store.line_count(), uint32_t(rows) + 1);
    EXPECT_EQ(store.line(1), "1000.0000    50.0000 2.0000 0.0000 80.0000 8.5000 -20.0000 "
                             "10.0000       x");
    int32_t line = 0, start = 0, end = 0;
    ASSERT_TRUE(store.find_identifier("1250.0000", line, start, end));
    EXPECT_EQ(line, 2002);

    long count = 0;
    int nan = 0;
    std::vector<float> depth = store.return_value_col(count, dt_column(1, 0, -2), ' ', nan);
    ASSERT_EQ(count, rows);
    // The last depth is 1000 + 599999 * 0.125 = 75999.875, which four decimals and a float both
    // hold exactly, so comparing for equality is fair.
    EXPECT_EQ(depth.back(), float(1000 + (rows - 1) * 0.125));
    std::vector<float> sp = store.return_value_col(count, dt_column(1, 6, -2), ' ', nan);
    ASSERT_EQ(count, rows);
    // 599999 leaves 1 when divided by 7, so the last value is -19.
    EXPECT_EQ(sp[rows - 1], float(-20.0 + (rows - 1) % 7));
    std::vector<float> last = store.return_value_col(count, dt_column(1, 8, -2), ' ', nan);
    EXPECT_EQ(nan, 1);
    // Field 8 is the "x" at the end of each row; reading stops at the first row, the second line
    // of the file.
    EXPECT_EQ(count, 2);
}

} // namespace
