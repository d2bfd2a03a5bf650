// The consumer's font list and the mapping of device fonts to it.
#include "graphics/cgm/cgm_fonts.h"
#include "graphics/cgm/cgm_state.h"
#include "tests/graphics/support/box_recorder.h"
#include "tests/graphics/support/cgm_elements_read.h"
#include "tests/support/scratch.h"

#include <cstring>
#include <gtest/gtest.h>
#include <string>

namespace {

// A font list file is written, loaded for one consumer, and checked from both ends: font_list
// decodes the names that reached the metafile, and cgm_match_font tells which of them a device
// font is mapped to. The matching uses the list that the last successful cgm_set_fontlist left in
// the current state, so the load has to come first. Refused lists are recognised by an empty
// result and by the message box that box_recorder keeps.
plat::logfont font(const char* face, int weight, int italic) {
    plat::logfont lf;
    lf.weight = weight;
    lf.italic = uint8_t(italic);
    std::snprintf(lf.face_name, sizeof lf.face_name, "%s", face);
    return lf;
}

std::string font_list(int type, const std::string& folder, int* result) {
    auto parts = fwtest::cgm_split(fwtest::cgm_capture([&](FILE* f) {
        cgm_current().out = f;
        *result = cgm_set_fontlist(type, folder.c_str());
        cgm_current().out = nullptr;
    }));
    std::string names;
    for (const auto& e : parts) {
        // Class 1, element 13 is the metafile's FONT LIST; other elements are passed over.
        if (e.cls != 1 || e.id != 13) continue;
        // A name is stored as a length byte and its letters, so HELVETICA takes 1 + 9 bytes and
        // the next name starts 10 further on. The cast keeps a length above 127 from turning
        // negative.
        for (size_t at = 0; at < e.params.size(); at += 1 + uint8_t(e.params[at]))
            names += e.params.substr(at + 1, uint8_t(e.params[at])) + ";";
    }
    return names;
}

TEST(CgmFonts, TheListComesFromTheConsumersSectionAndFontsMapToIt) {
    fwtest::scratch_dir dir;
    fwtest::box_recorder boxes;
    fwtest::write_bytes(dir.file("cgmfont.prm"),
                        "[SDI_MONTAGE]\nNUM_FONTS=4\nAUTO_FONT=HELVETICA\n"
                        "FONT_1=Arial,HELVETICA,0,0\nFONT_2=Arial,HELVETICA-BOLD,1,0\n"
                        "FONT_3= arial ,HELVETICA-OBLIQUE,0,1\nFONT_4=Arial,HELVETICA-BOLDOBLIQUE,1,1\n");
    int result = 0;
    // The automatic font takes index 1 and FONT_n follows at n + 1, which is why HELVETICA appears
    // twice.
    EXPECT_EQ(font_list(1, dir.path().string(), &result),
              "HELVETICA;HELVETICA;HELVETICA-BOLD;HELVETICA-OBLIQUE;HELVETICA-BOLDOBLIQUE;");
    EXPECT_EQ(result, 1);
    // Case and surrounding blanks do not count in a face name, on either side of the match. Weight
    // 300 maps to the plain entry, and a face not listed falls to index 1.
    struct row {
        plat::logfont lf;
        int index;
    } rows[] = {
        {font("Arial", 700, 0), 3}, {font("Arial", 400, 0), 2}, {font("ARIAL ", 400, 1), 4},
        {font("Arial", 700, 1), 5}, {font("Arial", 300, 0), 2}, {font("Courier", 400, 0), 1},
    };
    for (const row& r : rows)
        EXPECT_EQ(cgm_match_font(&cgm_current(), &r.lf), r.index)
            << r.lf.face_name << " " << r.lf.weight << " " << int(r.lf.italic);
    EXPECT_TRUE(boxes.boxes.empty());

    EXPECT_EQ(font_list(3, dir.path().string(), &result), "");
    EXPECT_EQ(result, 0);
    // The recorder keeps its boxes through the test, so the expected count grows by one with each
    // refused list.
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].text, "FONT SECTION /TYPE unsupported");
    EXPECT_EQ(boxes.boxes[0].caption, "ERROR:!!!");
    // This section has a count but no AUTO_FONT, so there would be no font at index 1 to fall back
    // on.
    fwtest::write_bytes(dir.file("cgmfont.prm"), "[ZEH_GRAPHICS]\nNUM_FONTS=1\n");
    font_list(2, dir.path().string(), &result);
    EXPECT_EQ(result, 0);
    ASSERT_EQ(boxes.boxes.size(), 2u);
    EXPECT_EQ(boxes.boxes[1].text, "FONT SECTION /AUTO-FONT unsupported");
    // A damaged count past what a font index can name is refused at once,
    // not read key by key.
    fwtest::write_bytes(dir.file("cgmfont.prm"), "[ZEH_GRAPHICS]\nNUM_FONTS=3333333\nAUTO_FONT=Helvetica\n");
    EXPECT_EQ(font_list(2, dir.path().string(), &result), "");
    EXPECT_EQ(result, 0);
    ASSERT_EQ(boxes.boxes.size(), 3u);
    EXPECT_EQ(boxes.boxes[2].text, "FONT SECTION /NUM_FONTS unsupported");
}

} // namespace
