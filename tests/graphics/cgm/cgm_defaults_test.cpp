// The font list and plot symbols a new settings root is seeded with: both
// read without a word by the readers that use them, and a user's own files
// are never replaced.
#include "graphics/cgm/cgm_defaults.h"
#include "graphics/cgm/cgm_fonts.h"
#include "graphics/cgm/cgm_state.h"
#include "graphics/cgm/cgm_symbols.h"
#include "graphics/plot/symbols.h"
#include "tests/graphics/support/box_recorder.h"
#include "tests/support/scratch.h"

#include <cstdio>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// Default files are written into an empty scratch folder and then loaded by the code that uses
// them, so a default that its own reader would refuse fails here. The font list goes through
// cgm_set_fontlist and is probed with cgm_match_font; the symbols go through three readers that
// must agree on their number. Both lookups work on state shared by the process, the current CGM
// state and the loaded symbols, so the tests detach or free it when done.
plat::logfont face(const char* name, int weight, int italic) {
    plat::logfont lf;
    lf.weight = weight;
    lf.italic = uint8_t(italic);
    std::snprintf(lf.face_name, sizeof lf.face_name, "%s", name);
    return lf;
}

TEST(CgmDefaults, TheSeededFontListServesBothConsumersAndMapsTheCommonFaces) {
    fwtest::scratch_dir dir;
    fwtest::box_recorder boxes;
    std::string problem;
    ASSERT_TRUE(write_default_cgm_fonts(dir.path(), &problem)) << problem;
    // Setting a font list writes it to the current metafile, so a temporary file takes output that
    // this test does not look at.
    FILE* sink = std::tmpfile();
    cgm_current().out = sink;
    for (int type : {1, 2}) {
        ASSERT_EQ(cgm_set_fontlist(type, dir.path().c_str()), 1) << type;
        const plat::logfont arial = face("Arial", 400, 0), sans_bold = face("DejaVu Sans", 700, 0),
                            times_italic = face("Times New Roman", 400, 1), unknown = face("Unheard Of", 400, 0);
        const int plain = cgm_match_font(&cgm_current(), &arial);
        const int bold = cgm_match_font(&cgm_current(), &sans_bold);
        const int serif_italic = cgm_match_font(&cgm_current(), &times_italic);
        // Index 1 is the automatic font, given to a face that the list does not name, as the
        // unknown face below shows. Anything above 1 means that the face has an entry of its own.
        EXPECT_GT(plain, 1);
        EXPECT_GT(bold, 1);
        EXPECT_NE(plain, bold);
        EXPECT_GT(serif_italic, 1);
        EXPECT_EQ(cgm_match_font(&cgm_current(), &unknown), 1);
    }
    // The shared state must let go of the file before it is closed, or later output would go to a
    // closed stream.
    cgm_current().out = nullptr;
    std::fclose(sink);
    // GoogleTest evaluates the streamed text only when the check fails, so front is not called on
    // an empty list.
    EXPECT_TRUE(boxes.boxes.empty()) << boxes.boxes.front().text;
}

TEST(CgmDefaults, TheSeededSymbolsReadWholeAndAUsersFilesStay) {
    fwtest::scratch_dir dir;
    std::vector<std::string> refused;
    const std::vector<symbol_def> symbols = parse_symbols(cgm_default_symbols, &refused);
    EXPECT_TRUE(refused.empty()) << refused.front();
    EXPECT_EQ(symbols.size(), 16u);
    std::string problem;
    ASSERT_TRUE(write_default_symbols(dir.path(), &problem)) << problem;
    EXPECT_EQ(cgm_read_symbols(dir.path().c_str()), 16);
    std::vector<std::string> names;
    EXPECT_EQ(real_file_symbols(dir.file("symbol.spt").c_str(), &names), 16);
    EXPECT_EQ(names.front(), "Dot");
    cgm_free_symbols();

    fwtest::write_bytes(dir.file("symbol.spt"), "1,1,Mine\n0,100,1,1,1,1,1,1,1,1\n");
    fwtest::write_bytes(dir.file("cgmfont.prm"), "[SDI_MONTAGE]\nNUM_FONTS=0\nAUTO_FONT=Mine\n");
    // Finding a file already there counts as success: the result is true and the contents stay.
    ASSERT_TRUE(write_default_symbols(dir.path(), &problem));
    ASSERT_TRUE(write_default_cgm_fonts(dir.path(), &problem));
    EXPECT_EQ(fwtest::read_bytes(dir.file("symbol.spt")), "1,1,Mine\n0,100,1,1,1,1,1,1,1,1\n");
    EXPECT_EQ(fwtest::read_bytes(dir.file("cgmfont.prm")), "[SDI_MONTAGE]\nNUM_FONTS=0\nAUTO_FONT=Mine\n");
    EXPECT_EQ(cgm_read_symbols(dir.path().c_str()), 1);
    // A folder that cannot supply the file gives -1, which differs from a count of symbols.
    EXPECT_EQ(cgm_read_symbols(dir.file("missing").c_str()), -1);
    cgm_free_symbols();
}

TEST(CgmDefaults, PartFlagsTurnTwoPlacesAQuarterTurn) {
    const int8_t in[8] = {1, 0, 0, 0, 0, 0, 0, 2};
    int8_t out[8];
    // A flag at place i moves to (i + 2) mod 8: the one at 0 lands at 2, and the one at 7 wraps
    // round to 1. With -1 the shift is two places back, so they land at 6 and 5.
    cgm_rotate_flags(in, out, 1);
    EXPECT_EQ(out[2], 1);
    EXPECT_EQ(out[1], 2);
    cgm_rotate_flags(in, out, -1);
    EXPECT_EQ(out[6], 1);
    EXPECT_EQ(out[5], 2);
}

} // namespace
