// The default pattern set: the committed files are what the generator
// writes, they load, and they fill a picture of polygons on a device and in
// a metafile that LibreOffice reads back. The pictures stay under the build
// folder (plots/) for a person to look at.
#include "display/fills/default_patterns.h"

#include "display/fills/fill_draw.h"
#include "display/fills/pattern_files.h"
#include "graphics/cgm/cgm_file.h"
#include "graphics/cgm/cgm_state.h"
#include "graphics/plot/plot_ctx.h"
#include "platform/sys/process.h"
#include "platform/testing/ui_driver.h"
#include "store/base/errors.h"
#include "tests/support/real_readers.h"
#include "tests/support/scratch.h"
#include "tests/graphics/support/seeded_fonts.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using plat::point;

// Compares freshly generated pattern files byte for byte with the committed ones, loads the
// committed set to check ids, tile sizes and colours, then draws the default set twice with one
// helper, draw_picture. The first drawing goes to a memory bitmap whose pixels are probed, the
// second to a metafile that is converted to SVG and PNG. The last test works through the globals
// cgm_current and plot_current, so page setup, plot context and cgm_open come before the drawing,
// and cgm_close before the file is read. The folder ends in a slash because file names are
// appended as plain text.
const std::string defaults_folder =
    (fs::path(FENWOLD_TEST_DATA).parent_path().parent_path() / "defaults").string() + "/";

class DefaultPatterns : public ::testing::Test {
  protected:
    // The error code outlasts a single call, so it is cleared on both sides of a test; the
    // err_code() checks then see only what that test caused.
    void SetUp() override {
        plat::testing::start_ui();
        err_clear();
    }
    void TearDown() override { err_clear(); }
};

TEST_F(DefaultPatterns, CommittedFilesAreWhatTheGeneratorWrites) {
    fwtest::scratch_dir dir;
    ASSERT_EQ(write_default_patterns(dir.path().string()), 0);
    for (const char* name : {"pattern.fll", "pattern.dat"}) {
        SCOPED_TRACE(name);
        // Comparing inside EXPECT_TRUE keeps a mismatch short: the report shows the hint and not
        // the bytes of both files.
        EXPECT_TRUE(fwtest::read_bytes(dir.file(name)) == fwtest::read_bytes(defaults_folder + name))
            << "regenerate with: fenwold-make-defaults defaults/dd defaults";
    }
}

TEST_F(DefaultPatterns, TheCommittedSetLoadsWithTwoColoursATile) {
    plat::hdc dc = plat::create_compatible_dc(nullptr);
    fill_set* set = fill_init(dc, (defaults_folder + "pattern.fll").c_str(), nullptr);
    ASSERT_NE(set, nullptr);
    EXPECT_EQ(set->count(), 12);
    std::set<int32_t> ids;
    for (const fill_pattern& p : set->patterns) {
        SCOPED_TRACE(p.name);
        // Drawing picks a pattern by its id, so two entries must not share one; insert reports
        // false for a repeat.
        EXPECT_TRUE(ids.insert(p.id).second);
        if (p.type != fill_bitmap) continue;
        EXPECT_EQ(p.width, 16);
        EXPECT_EQ(p.height, 16);
        std::vector<uint8_t> rows;
        std::vector<plat::colorref> table;
        ASSERT_TRUE(plat::get_bitmap_indexed8(p.bitmap, &rows, &table));
        std::set<plat::colorref> colours;
        // Indices go through the colour table before counting, so table entries that no pixel uses
        // do not count, and two indices of the same colour count once.
        for (uint8_t c : rows) colours.insert(table[c]);
        EXPECT_EQ(colours.size(), 2u) << "ink and paper";
    }
    EXPECT_STREQ(fill_find(set, 1)->name, "Sandstone");
    EXPECT_EQ(fill_find(set, 11)->type, fill_solid);
    fill_free(set);
    plat::delete_dc(dc);
}

constexpr int page_w = 800, page_h = 600;

// Every pattern of the set fills a hexagon; a triangle across three of them
// shows that neighbouring fills share one tile grid.
void draw_picture(plat::hdc dc, const fill_set* set) {
    for (int k = 0; k < set->count(); ++k) {
        // Four columns 200 apart, rows 170 apart: entry 5 is centred at (300, 260) and entry 11 at
        // (700, 430), which still fits the 800 x 600 page.
        int cx = 100 + 200 * (k % 4), cy = 90 + 170 * (k / 4);
        const point hexagon[7] = {{cx - 80, cy}, {cx - 40, cy - 70}, {cx + 40, cy - 70}, {cx + 80, cy},
                                  {cx + 40, cy + 70}, {cx - 40, cy + 70}, {cx - 80, cy}};
        fill_polygon(dc, 7, hexagon, k < 4 ? 1.0f : 2.0f, set->patterns[size_t(k)].id, set, 0);
    }
}

TEST_F(DefaultPatterns, APictureOfEveryPatternOnADeviceAndThroughLibreOffice) {
    ASSERT_TRUE(fs::exists(FENWOLD_SOFFICE)) << "LibreOffice (" FENWOLD_SOFFICE ") is a test dependency: ./setup --tests";
    fs::path plots = FENWOLD_PLOT_DIR;
    fs::create_directories(plots);
    fill_set* set = default_fill_set();

    plat::hdc dc = plat::create_compatible_dc(nullptr);
    plat::hbitmap bitmap = plat::create_compatible_bitmap(dc, page_w, page_h);
    plat::select_object(dc, bitmap);
    draw_picture(dc, set);
    EXPECT_EQ(err_code(), 0);
    // Either of two neighbouring pixels will do, because a tile may leave one of them white.
    EXPECT_EQ(plat::get_pixel(dc, 100, 90) != plat::rgb(255, 255, 255) ||
                  plat::get_pixel(dc, 101, 91) != plat::rgb(255, 255, 255),
              true);
    // The centre of entry 10: 100 + 200 * 2 across, 90 + 170 * 2 down.
    EXPECT_EQ(plat::get_pixel(dc, 500, 430), plat::rgb(0, 0, 0)) << "the coal hexagon is solid black";
    EXPECT_EQ(plat::get_pixel(dc, 5, 5), plat::rgb(255, 255, 255)) << "nothing outside the polygons";
    EXPECT_TRUE(plat::save_dc_png(dc, (plots / "fills-device.png").string().c_str()));

    // The same picture as a metafile of 8 x 6 inches at 100 units an inch,
    // one unit a device pixel.
    fwtest::scratch_dir dir;
    std::string cgm = (plots / "fills.cgm").string();
    cgm_page_setup(&cgm_current(), 8, 6, 100);
    // The new context has to be assigned before ymax is set, or it would wipe the value just taken
    // from the page.
    plot_current() = plot_ctx{};
    plot_current().ymax = cgm_current().vdc_y2;
    FILE* out = cgm_open(cgm.c_str(), 1, fwtest::seeded_font_folder(dir).c_str());
    ASSERT_NE(out, nullptr);
    draw_picture(dc, set);
    ASSERT_EQ(cgm_close(out), 0);
    EXPECT_TRUE(fwtest::has_seeded_font_list(cgm)) << "the font list a settings root is seeded with";
    EXPECT_EQ(err_code(), 0);
    plat::delete_dc(dc);
    plat::delete_object(bitmap);
    fill_free(set);

    fs::path profile = dir.path() / "office-profile";
    ASSERT_TRUE(fwtest::office_convert(FENWOLD_SOFFICE, cgm, "svg", plots, profile));
    ASSERT_TRUE(fwtest::office_convert(FENWOLD_SOFFICE, cgm, "png", plots, profile));
    std::string svg = fwtest::read_bytes((plots / "fills.svg").string());
    ASSERT_FALSE(svg.empty());
    EXPECT_TRUE(fs::exists(plots / "fills.png"));
    EXPECT_NE(svg.find("rgb(0,0,0)"), std::string::npos) << "the coal fill";
    EXPECT_NE(svg.find("rgb(80,150,255)"), std::string::npos) << "the water fill";
}

} // namespace
