// symbol.spt: reading, refusals, the line readers, and symbols drawn on a
// device context and in a metafile.
#include "graphics/cgm/cgm_symbols.h"
#include "graphics/plot/line_readers.h"
#include "graphics/plot/symbols.h"
#include "platform/testing/ui_driver.h"
#include "store/base/errors.h"
#include "store/base/settings.h"
#include "tests/graphics/support/box_recorder.h"
#include "tests/graphics/support/cgm_elements_read.h"
#include "tests/support/scratch.h"
#include "tests/support/settings_root.h"

#include <cstdio>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// A header gives the id, the number of definition lines and the name. In a definition the first
// number picks the shape: 0 a circle, 2 a square, 3 a triangle, 4 spokes. The spokes line ends in
// first, last and step, so 0,7,2 means spokes 0, 2, 4 and 6.
const char sample[] =
    "@ markers\n"
    "12,1,Dot\n"
    "0,100,1,1,1,1,1,1,1,1\n"
    "\n"
    "20,2,Square and spokes\n"
    "2,100,1,0,0,0,0,0,0,0\n"
    "@ between the lines\n"
    "4,0,100,0,7,2\n"
    "30,1,Triangle\n"
    "3,100,-1,1,0\n";

TEST(SymbolFile, ReadsSymbolsSkippingCommentsAndBlankLines) {
    std::vector<std::string> refused;
    auto table = parse_symbols(sample, &refused);
    ASSERT_EQ(table.size(), 3u);
    EXPECT_EQ(table[0].id, 12);
    ASSERT_EQ(table[0].lines.size(), 1u);
    // The circle's line has ten values, so index 9 is the last one given and index 10 is already
    // filled in.
    EXPECT_EQ(table[0].lines[0][9], 1);
    EXPECT_EQ(table[0].lines[0][10], 0) << "missing values are 0";
    EXPECT_EQ(table[1].lines.size(), 2u);
    EXPECT_EQ(table[2].lines[0][2], -1);
    EXPECT_TRUE(refused.empty());
}

// A bad header ends the reading, so the well-formed symbol 2 after it is lost too. A symbol that
// is merely refused costs only itself, as the rows below show.
TEST(SymbolFile, StopsAtAHeaderWithoutTwoIntegersAndRefusesWhatCannotBeHeld) {
    std::vector<std::string> refused;
    auto table = parse_symbols("1,1,A\n0,50\nnot a header\n2,1,B\n0,50\n", &refused);
    ASSERT_EQ(table.size(), 1u);
    EXPECT_EQ(table[0].id, 1);

    // A step of 0 or -1 would never lead from spoke 0 to spoke 7, so such a line is refused while
    // reading.
    struct row {
        const char* text;
        const char* why;
    } rows[] = {
        {"200,1,Big\n0,50\n", "id"},
        {"5,1,Wide\n0,150\n", "value"},
        {"6,1,Spokes\n4,0,100,0,7,0\n", "step"},
        {"7,1,Back\n4,0,100,0,7,-1\n", "step"},
    };
    for (const row& r : rows) {
        // Cleared for each row so that the count of one below belongs to this row's symbol alone.
        refused.clear();
        std::string text = std::string(r.text) + "9,1,Kept\n0,50\n";
        auto t = parse_symbols(text, &refused);
        ASSERT_EQ(t.size(), 1u) << r.text;
        EXPECT_EQ(t[0].id, 9) << "the symbols after a refused one are read";
        ASSERT_EQ(refused.size(), 1u) << r.text;
        EXPECT_NE(refused[0].find(r.why), std::string::npos) << refused[0];
    }
}

class SymbolFolder : public ::testing::Test {
  protected:
    void use_folder() {
        fwtest::write_bytes(dir_.file("symbol.spt"), sample);
        write_sys_ini_key("GENERAL", "SYMBOL_PATH", dir_.path().c_str(), nullptr);
    }
    fwtest::scratch_dir dir_;
    fwtest::temp_settings_root root_;
};

TEST_F(SymbolFolder, AMissingFileIsReportedAndNothingIsStoredForAnEmptyFolder) {
    fwtest::box_recorder boxes;
    write_sys_ini_key("GENERAL", "SYMBOL_PATH", "", nullptr);
    std::vector<symbol_def> table;
    // Starts at -1 so that the 0 expected after the failed read must have been written by
    // read_sym.
    int count = -1;
    EXPECT_EQ(read_sym(&count, &table, ""), -1);
    EXPECT_EQ(count, 0);
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].caption, "wellspot:read_sym");
    // Neither this text nor the default "none" is empty, so an empty result can only come from the
    // key itself, still there with its empty value.
    char value[512] = "unset";
    read_sys_ini_key("GENERAL", "SYMBOL_PATH", "none", value, sizeof value);
    EXPECT_STREQ(value, "") << "an empty folder is not written into the settings";

    fwtest::write_bytes(dir_.file("symbol.spt"), sample);
    // The setting is still empty here, so the folder passed in is used, and after the successful
    // read it is stored with a slash at its end.
    EXPECT_EQ(read_sym(&count, &table, dir_.path().c_str()), 0);
    EXPECT_EQ(count, 3);
    read_sys_ini_key("GENERAL", "SYMBOL_PATH", "none", value, sizeof value);
    EXPECT_EQ(std::string(value), dir_.path().string() + "/") << "the folder is remembered";
    // The folder in the settings wins over the argument, which is why a path without a symbol file
    // still gives all three symbols.
    EXPECT_EQ(read_sym(&count, &table, "/somewhere/else"), 0) << "the remembered folder holds";
    EXPECT_EQ(count, 3);
}

TEST_F(SymbolFolder, NamesAreReadAndATruncatedSymbolIsAnError) {
    fwtest::write_bytes(dir_.file("names.spt"), "1,1,One\n0,50\n2,3,Two\n0,50\n0,50\n");
    std::vector<std::string> names;
    // Symbol 2 promises three definition lines and the file ends after two, so the whole call
    // fails, although symbol 1 is complete.
    EXPECT_EQ(real_file_symbols(dir_.file("names.spt").c_str(), &names), -1);
    EXPECT_EQ(err_code(), ERR_SETTING);
    err_clear();
    fwtest::write_bytes(dir_.file("names.spt"), "1,1,One\n0,50\n2,1,Two\n0,50\n");
    EXPECT_EQ(real_file_symbols(dir_.file("names.spt").c_str(), &names), 2);
    EXPECT_EQ(names[1], "Two");
    // A missing file gives 0 names, not the -1 of a damaged one.
    EXPECT_EQ(real_file_symbols(dir_.file("none.spt").c_str(), &names), 0);
}

// The line end is one CR or LF and at most one more of either right after
// it, so a blank line directly after a line belongs to that line's end.
TEST(LineReaders, ASecondLineEndCharacterBelongsToTheSameLine) {
    // In the fourth row the first two LFs end "a" and the third stands as a line of its own. The
    // last row shows that text without a line end is still returned.
    struct row {
        const char* text;
        std::vector<std::string> lines;
    } rows[] = {
        {"a\n\nb", {"a\n\n", "b"}},
        {"a\r\rb", {"a\r\r", "b"}},
        {"a\r\nb\n", {"a\r\n", "b\n"}},
        {"a\n\n\nb", {"a\n\n", "\n", "b"}},
        {"a", {"a"}},
    };
    for (const row& r : rows) {
        // A temporary file is opened in binary mode, so the CR and LF characters reach the reader
        // unchanged.
        FILE* f = std::tmpfile();
        std::fputs(r.text, f);
        std::rewind(f);
        char line[64];
        std::vector<std::string> got;
        while (read_text_line(line, sizeof line, f)) got.push_back(line);
        std::fclose(f);
        EXPECT_EQ(got, r.lines) << r.text;
    }
}

// The blank line is taken as part of the header's line end. If it counted as the definition line,
// "0,50" would be read as the next header.
TEST_F(SymbolFolder, NamesSkipTheirDefinitionLinesPastABlankLine) {
    fwtest::write_bytes(dir_.file("names.spt"), "1,1,One\n\n0,50\n2,1,Two\n0,50\n");
    std::vector<std::string> names;
    ASSERT_EQ(real_file_symbols(dir_.file("names.spt").c_str(), &names), 2);
    EXPECT_EQ(names[0], "One");
    EXPECT_EQ(names[1], "Two");
}

TEST_F(SymbolFolder, TheSymbolFileIsFoundWhateverTheCaseOfItsName) {
    // The folder holds only the upper-case name, so on a file system that tells case apart a plain
    // open of "symbol.spt" would miss it.
    fwtest::write_bytes(dir_.file("SYMBOL.SPT"), sample);
    write_sys_ini_key("GENERAL", "SYMBOL_PATH", dir_.path().c_str(), nullptr);
    fwtest::box_recorder boxes;
    std::vector<symbol_def> table;
    int count = 0;
    EXPECT_EQ(read_sym(&count, &table, ""), 0);
    EXPECT_EQ(count, 3);
    EXPECT_TRUE(boxes.boxes.empty());
    fwtest::write_bytes(dir_.file("NAMES.SPT"), "1,1,One\n0,50\n");
    std::vector<std::string> names;
    EXPECT_EQ(real_file_symbols(dir_.file("names.spt").c_str(), &names), 1);
}

// The eight flags stand 45 degrees apart, so a quarter turn moves a flag two places, wrapping at
// eight: -1 turns flag 0 to 6, and 4 turns bring it back to 0.
TEST(SymbolFlags, TurnByQuarterTurns) {
    const int8_t in[8] = {1, 0, 0, 0, 0, 0, 0, 0};
    struct row {
        int q, at;
    } rows[] = {{1, 2}, {-1, 6}, {4, 0}, {3, 6}};
    for (const row& r : rows) {
        int8_t out[8] = {};
        sym_rotate_flags(in, out, r.q);
        EXPECT_EQ(out[r.at], 1) << "q = " << r.q;
    }
    // Directions run from 0 to 3, with -1 for none. No turn leaves -1 as it is, one turn makes it
    // 0, and 3 turned twice wraps to 1.
    EXPECT_EQ(sym_direction(-1, 0), -1);
    EXPECT_EQ(sym_direction(-1, 1), 0);
    EXPECT_EQ(sym_direction(3, 2), 1);
}

TEST(LineReaders, StayInsideTheirBuffers) {
    FILE* f = std::tmpfile();
    std::fputs("a\tb\r\nsecond line that is long\n\r\nend", f);
    std::rewind(f);
    char buffer[8];
    // The tab fills columns 2 to 8 and "b" would follow, but the buffer has room for seven
    // characters: "a" and six spaces. The rest of the line is dropped, so the next read starts at
    // the second line.
    ASSERT_NE(read_line_tabs(buffer, 8, f), nullptr);
    EXPECT_STREQ(buffer, "a      ") << "a tab to column 8, cut to the buffer";
    char big[32];
    ASSERT_NE(read_line_tabs(big, 32, f), nullptr);
    EXPECT_STREQ(big, "second line that is long");
    char one[1];
    EXPECT_STREQ(read_line_tabs(one, 1, f), "");

    std::rewind(f);
    char four[4];
    // Unlike read_line_tabs, this reader keeps the tab and the line end as they stand in the file.
    ASSERT_NE(read_text_line(four, 4, f), nullptr);
    EXPECT_STREQ(four, "a\tb") << "size - 1 characters and the terminator";
    char wide[64];
    std::rewind(f);
    read_text_line(wide, 64, f);
    EXPECT_STREQ(wide, "a\tb\r\n");
    read_text_line(wide, 64, f);
    EXPECT_STREQ(wide, "second line that is long\n\r") << "LF CR ends one line";
    read_text_line(wide, 64, f);
    // Of the LF CR LF after the second line, the first two characters ended that line, so the last
    // LF is left as a line of its own.
    EXPECT_STREQ(wide, "\n");
    read_text_line(wide, 64, f);
    EXPECT_STREQ(wide, "end");
    EXPECT_EQ(read_text_line(wide, 64, f), nullptr);
    std::fclose(f);

    char text[] = "  padded \t";
    EXPECT_STREQ(str_trim_space(text), "padded");
}

// The CGM drawer of the sample's symbols.
class CgmSymbols : public SymbolFolder {
  protected:
    void SetUp() override {
        use_folder();
        cgm_set_symbol_folder(dir_.path().c_str());
    }
    fwtest::box_recorder boxes_;
    // Drops the symbols the drawer holds, so that they do not carry over into the next test.
    void TearDown() override { cgm_free_symbols(); }
    // Draws about (1000, 1000) with a size of 200 both ways, so a full-size shape reaches 100 from
    // the centre. The result holds nothing but the symbol's own elements.
    std::vector<fwtest::cgm_element> draw(int id, int angle) {
        return fwtest::cgm_split(fwtest::cgm_capture(
            [&](FILE* f) { cgm_draw_symbol(f, 1000, 1000, 200, 200, angle, id); }));
    }
};

// Ids 7 and 1 are CGM's polygon and polyline. Later elements are drawn over earlier ones, so the
// outline has to come last to stay whole.
TEST_F(CgmSymbols, ACircleWritesItsSectorsBeforeItsOutline) {
    auto elements = draw(12, 0);
    ASSERT_EQ(elements.size(), 9u) << "eight sectors and the outline";
    EXPECT_EQ(elements[0].id, 7);
    EXPECT_EQ(elements[0].points(), 17);
    EXPECT_EQ(elements[0].i16(0), 1100) << "the first sector starts at 0 degrees";
    EXPECT_EQ(elements[8].id, 1);
    EXPECT_EQ(elements[8].points(), 121);
    EXPECT_TRUE(draw(99, 0).empty()) << "an unknown id draws nothing";
}

TEST_F(CgmSymbols, SquareEighthsRunCounterclockwiseOnThePlot) {
    auto elements = draw(20, 0);
    ASSERT_GE(elements.size(), 2u);
    EXPECT_EQ(elements[0].points(), 5) << "outline first";
    const auto& eighth = elements[1];
    ASSERT_EQ(eighth.points(), 4);
    // The path goes from the centre to the right edge, up to the corner and back to the centre. As
    // y points up in a metafile, that is counterclockwise.
    int expected[8] = {1000, 1000, 1100, 1000, 1100, 1100, 1000, 1000};
    for (int i = 0; i < 8; ++i) EXPECT_EQ(eighth.i16(2 * i), expected[i]) << i;
    size_t spokes = 0;
    // A spoke is told from the square's outline by its two points; the comparison adds 1 for each
    // match.
    for (const auto& e : elements) spokes += e.id == 1 && e.points() == 2;
    EXPECT_EQ(spokes, 4u) << "spokes 0, 2, 4, 6";
}

TEST_F(CgmSymbols, ATriangleWithNoDirectionDrawsNothingUntilTurned) {
    EXPECT_TRUE(draw(30, 0).empty());
    // The sample gives this triangle direction -1, and one quarter turn takes it to 0.
    auto turned = draw(30, 90); // direction 0: right
    ASSERT_FALSE(turned.empty());
    EXPECT_EQ(turned[0].points(), 4);
    // Byte 4 is the x of the second point, as each point takes four bytes.
    EXPECT_EQ(turned[0].i16(4), 1200) << "apex 2a to the right";
}

// The device drawer of the same symbols.
class DeviceSymbols : public SymbolFolder {
  protected:
    void SetUp() override {
        plat::testing::start_ui(); // pictures need the application
        // The recorder was set up before start_ui ran, so it takes the handler again in case the
        // start replaced it.
        boxes_.listen();
        use_folder();
        ASSERT_EQ(load_symbols(dir_.path().c_str()), 3);
        dc_ = plat::create_compatible_dc(nullptr);
        bitmap_ = plat::create_compatible_bitmap(dc_, 60, 60);
        plat::select_object(dc_, bitmap_);
    }
    void TearDown() override {
        free_symbols();
        plat::delete_dc(dc_);
        plat::delete_object(bitmap_);
    }
    bool red(int x, int y) const { return plat::get_pixel(dc_, x, y) == plat::rgb(255, 0, 0); }
    fwtest::box_recorder boxes_;
    // These start as null because TearDown also runs when the ASSERT in SetUp stops it before they
    // are created.
    plat::hdc dc_ = nullptr;
    plat::hbitmap bitmap_ = nullptr;
};

TEST_F(DeviceSymbols, AFilledCircleCoversItsCentreAndLeavesTheCornersWhite) {
    draw_symbol(dc_, 30, 30, 20, 0, 12, plat::rgb(255, 0, 0), 1);
    EXPECT_TRUE(red(30, 30));
    EXPECT_TRUE(red(35, 27));
    // The circle has radius 10. This point is 9 off both ways, about 12.7 from the centre, while
    // (35, 27) above is only about 5.8 away.
    EXPECT_FALSE(red(21, 21)) << "the corner of the circle's box";
    EXPECT_FALSE(red(50, 50));
}

TEST_F(DeviceSymbols, ASmallSymbolMarksItsCentrePixel) {
    // The unknown id must be tried first, while the pixel is still white, as the square then
    // colours the same one.
    draw_symbol(dc_, 10, 10, 4, 0, 99, plat::rgb(255, 0, 0), 1);
    EXPECT_FALSE(red(10, 10)) << "an unknown id draws nothing";
    draw_symbol(dc_, 10, 10, 4, 0, 20, plat::rgb(255, 0, 0), 1);
    EXPECT_TRUE(red(10, 10));
}

TEST_F(DeviceSymbols, ATriangleWithNoDirectionIsReportedAndNotDrawn) {
    draw_symbol(dc_, 30, 30, 30, 0, 30, plat::rgb(255, 0, 0), 1);
    ASSERT_EQ(boxes_.boxes.size(), 1u);
    EXPECT_EQ(boxes_.boxes[0].text, "Triangle points in an unknown direction");
    EXPECT_EQ(boxes_.boxes[0].caption, "plttrngl");
    draw_symbol(dc_, 30, 30, 30, 90, 30, plat::rgb(255, 0, 0), 1);
    // Still one box: the turned triangle has a direction and adds no report.
    EXPECT_EQ(boxes_.boxes.size(), 1u);
    EXPECT_TRUE(red(30 + 14, 30)) << "turned a quarter: it points right";
}

} // namespace
