// The metafile writer byte for byte: element headers in both forms, the
// prologue, long polylines, the colour table and the attribute caches.
#include "graphics/cgm/cgm_colours.h"
#include "graphics/cgm/cgm_elements.h"
#include "graphics/cgm/cgm_file.h"
#include "graphics/cgm/cgm_state.h"
#include "tests/graphics/support/box_recorder.h"
#include "tests/graphics/support/cgm_elements_read.h"
#include "tests/support/scratch.h"

#include <gtest/gtest.h>
#include <vector>

namespace {
using fwtest::cgm_capture;
using fwtest::cgm_split;
using fwtest::hex;

class CgmWriter : public ::testing::Test {
  protected:
    void SetUp() override { cgm_page_setup(&cgm_current(), 8.5, 11, 1000); }
};

std::vector<plat::point> line_of(int n) {
    std::vector<plat::point> points;
    for (int i = 0; i < n; ++i) points.push_back({i, 2 * i});
    return points;
}

TEST_F(CgmWriter, ElementsHaveTheirHeadersAndPadding) {
    struct row {
        const char* what;
        std::function<void(FILE*)> write;
        const char* bytes;
    } rows[] = {
        {"BEGIN METAFILE", [](FILE* f) { cgm_begin_metafile(f, "HVX : CGM"); },
         "00 2A 09 48 56 58 20 3A 20 43 47 4D"},
        {"END PICTURE", [](FILE* f) { cgm_end_picture(f); }, "00 A0"},
        {"odd TEXT is padded", [](FILE* f) { cgm_text(f, 1, 2, "ab"); },
         "40 89 00 01 00 02 00 01 02 61 62 00"},
        {"LINE WIDTH 2", [](FILE* f) { cgm_line_width(f, 2); }, "50 64 00 02 00 00"},
        {"COLOUR TABLE", [](FILE* f) { cgm_colour_table(f, 101, 10, 20, 30); },
         "54 48 00 65 00 0A 00 14 00 1E"},
        {"rectangle corners ordered", [](FILE* f) { cgm_rectangle_polygon(f, 5, 9, 1, 2); },
         "40 F0 00 01 00 02 00 01 00 09 00 05 00 09 00 05 00 02"},
        {"SCALING MODE real", [](FILE* f) { cgm_scaling_mode(f, 1, 10.0f); },
         "20 26 00 01 41 20 00 00"},
    };
    for (const row& r : rows) {
        cgm_current() = cgm_state{};
        EXPECT_EQ(hex(cgm_capture(r.write)), r.bytes) << r.what;
    }
}

TEST_F(CgmWriter, PolylinesTakeTheShortFormUpToSevenPointsAndSplitAfter8000) {
    std::vector<plat::point> seven = line_of(7), eight = line_of(8), long_line = line_of(8001);
    std::string a = cgm_capture([&](FILE* f) { cgm_polyline(f, seven.data(), 7); });
    EXPECT_EQ(hex(a.substr(0, 2)), "40 3C");
    std::string b = cgm_capture([&](FILE* f) { cgm_polyline(f, eight.data(), 8); });
    EXPECT_EQ(hex(b.substr(0, 4)), "40 3F 00 20");

    auto parts = cgm_split(cgm_capture([&](FILE* f) { cgm_polyline(f, long_line.data(), 8001); }));
    ASSERT_EQ(parts.size(), 2u);
    EXPECT_EQ(parts[0].points(), 8000);
    EXPECT_EQ(parts[1].points(), 2);
    EXPECT_EQ(parts[1].i16(0), 7999) << "the second piece starts on the first's last point";
    EXPECT_EQ(parts[1].i16(4), 8000);
}

TEST_F(CgmWriter, ElementsThatCannotHoldTheirParametersAreRefused) {
    std::vector<plat::point> many = line_of(8192);
    std::string bytes;
    bytes = cgm_capture([&](FILE* f) { EXPECT_EQ(cgm_polygon(f, many.data(), 8192), -1); });
    EXPECT_TRUE(bytes.empty());
    std::vector<int16_t> cells(16374, 1);
    bytes = cgm_capture([&](FILE* f) {
        EXPECT_EQ(cgm_cell_array(f, {0, 0}, {10, 10}, {10, 0}, 16374, 1, cells.data()), -1);
        EXPECT_EQ(cgm_cell_array(f, {0, 0}, {10, 10}, {10, 0}, 16373, 1, cells.data()), 0);
    });
    EXPECT_EQ(cgm_split(bytes).size(), 1u);
    EXPECT_EQ(cgm_polyline(nullptr, many.data(), -1), -1);
}

TEST_F(CgmWriter, PageSetUpGivesTheLongerSideTheResolution) {
    cgm_state& s = cgm_current();
    EXPECT_EQ(s.vdc_x2, 8500);
    EXPECT_EQ(s.vdc_y2, 11000);
    EXPECT_DOUBLE_EQ(s.units_per_inch_x, 1000);
    EXPECT_NEAR(s.metric_scale, 8.5 * 25.4 / 8500, 1e-7);
    cgm_page_setup(&s, 8.5, 11, 4000);
    EXPECT_EQ(s.vdc_y2, 32000);
    EXPECT_EQ(s.vdc_x2, 24727);
    cgm_page_setup(&s, 11, 8.5, 4000);
    EXPECT_EQ(s.vdc_x2, 32000);
    EXPECT_EQ(s.vdc_y2, 24727);
}

TEST_F(CgmWriter, AColourIsDefinedOnceAndKeepsItsIndex) {
    int first = 0, again = 0, other = 0;
    auto parts = cgm_split(cgm_capture([&](FILE* f) {
        first = cgm_colour_index(f, 10, 20, 30);
        again = cgm_colour_of(f, plat::rgb(10, 20, 30));
        other = cgm_colour_index(f, 0, 0, 0);
    }));
    EXPECT_EQ(first, 101);
    EXPECT_EQ(again, 101);
    EXPECT_EQ(other, 102);
    ASSERT_EQ(parts.size(), 2u);
    EXPECT_EQ(parts[0].i16(0), 101);
}

TEST_F(CgmWriter, AttributesAreWrittenOnlyWhenTheyChange) {
    auto parts = cgm_split(cgm_capture([](FILE* f) {
        cgm_line_width(f, 2);
        cgm_line_width(f, 2);
        cgm_line_type(f, 10); // written as 2
        cgm_line_type(f, 2);
        cgm_char_orientation(f, 0, 10000, 10000, 0);
        cgm_orientation_for_angle(f, 0);
        cgm_orientation_for_angle(f, 45);
        cgm_orientation_for_angle(f, 90);
        cgm_text_alignment(f, 1, 2, 0.5f, 0.5f);
        cgm_text_alignment(f, 1, 2, 0.5f, 0.5f);
    }));
    ASSERT_EQ(parts.size(), 5u);
    EXPECT_EQ(parts[0].id, 3);
    EXPECT_EQ(parts[1].id, 2);
    EXPECT_EQ(parts[1].i16(0), 2);
    EXPECT_EQ(parts[2].id, 16);
    EXPECT_EQ(parts[3].id, 16);
    EXPECT_EQ(parts[3].i16(0), -10000);
    EXPECT_EQ(parts[4].id, 18);
}

TEST_F(CgmWriter, PatternsAreSentOncePerIndex) {
    const int16_t cells[4] = {1, 2, 3, 4};
    auto parts = cgm_split(cgm_capture([&](FILE* f) {
        cgm_pattern_table(f, 7, 2, 2, cells);
        cgm_pattern_table(f, 7, 2, 2, cells);
        cgm_pattern_table(f, 8, 2, 2, cells);
    }));
    ASSERT_EQ(parts.size(), 2u);
    EXPECT_EQ(parts[0].params.size(), 2u * 2 * 2 + 8);
}

TEST_F(CgmWriter, AMetafileHasItsPrologueAndEveryFileDefinesItsOwnAttributes) {
    fwtest::scratch_dir dir;
    auto write = [&](const std::string& name) {
        FILE* f = cgm_open(dir.file(name).c_str(), 3, dir.path().c_str());
        EXPECT_NE(f, nullptr);
        cgm_colour_index(f, 1, 2, 3);
        EXPECT_EQ(cgm_close(f), 0);
        return cgm_split(fwtest::read_bytes(dir.file(name)));
    };
    fwtest::box_recorder boxes;
    auto first = write("one.cgm");
    auto second = write("two.cgm"); // no page set-up between
    ASSERT_GE(first.size(), 25u);
    EXPECT_EQ(first.size(), second.size()) << "the second file lacks elements it relies on";
    EXPECT_EQ(first[0].id, 1);
    EXPECT_EQ(first[2].id, 11);
    EXPECT_EQ(first[2].params.size(), 126u);
    EXPECT_EQ(first[2].i16(0), 31);
    EXPECT_EQ(first[10].id, 13) << "default font list";
    ASSERT_EQ(boxes.boxes.size(), 2u);
    EXPECT_EQ(boxes.boxes[0].text, "FONT SECTION /TYPE unsupported");
    EXPECT_EQ(first.back().id, 2);
    EXPECT_EQ(cgm_current().out, nullptr);
    EXPECT_EQ(cgm_open((dir.file("missing") + "/x.cgm").c_str(), 1, ""), nullptr);
}

} // namespace
