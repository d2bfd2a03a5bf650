// Filling polygons with patterns: on a device context (clip region, solid
// brush, bitmap tiles on multiples of the cell, enlarged tiles off the
// screen) and as metafile elements.
#include "display/fills/fill_draw.h"

#include "graphics/cgm/cgm_colours.h"
#include "graphics/cgm/cgm_state.h"
#include "graphics/plot/plot_ctx.h"
#include "platform/testing/ui_driver.h"
#include "store/base/errors.h"
#include "tests/graphics/support/cgm_elements_read.h"

#include <gtest/gtest.h>
#include <map>

#include <vector>

namespace {

using plat::point;
// Fills small polygons from a hand-made set of two patterns, a marked 8 x 8 tile with id 5 and a
// solid green with id 9, and checks the outcome exactly. FillDraw owns the set and a 100 x 100
// canvas whose pixels are read back; FillMetafile reuses that set but captures the output as
// metafile bytes and splits them into elements. The metafile path runs through the globals
// cgm_current and plot_current, which are reset before each capture. FillTiles checks the tile
// arithmetic on plain byte arrays, without a device.
constexpr plat::colorref white = plat::rgb(255, 255, 255), red = plat::rgb(255, 0, 0),
                         blue = plat::rgb(0, 0, 255), green = plat::rgb(0, 160, 0);

// An 8 x 8 bitmap: red in its left column, blue in its top row, else white.
plat::hbitmap marked_bitmap() {
    std::vector<plat::colorref> px(64, white);
    for (int i = 0; i < 8; ++i) {
        px[size_t(i * 8)] = red;
        // Written after the red, so the corner pixel ends up blue. That leaves 8 blue, 7 red and
        // 49 white pixels, counts the metafile test relies on.
        px[size_t(i)] = blue;
    }
    return plat::create_rgb_bitmap(8, 8, px.data());
}

struct canvas {
    canvas() {
        plat::testing::start_ui();
        plat::select_object(dc, bitmap);
    }
    // The context goes first, so the bitmap is no longer selected anywhere when it is deleted.
    ~canvas() {
        plat::delete_dc(dc);
        plat::delete_object(bitmap);
    }
    plat::colorref at(int x, int y) const { return plat::get_pixel(dc, x, y); }
    int count(plat::colorref c) const {
        int n = 0;
        for (int y = 0; y < 100; ++y)
            for (int x = 0; x < 100; ++x) n += at(x, y) == c;
        return n;
    }
    // Must stay declared above bitmap, whose initialiser uses it; both exist before the
    // constructor body selects one into the other.
    plat::hdc dc = plat::create_compatible_dc(nullptr);
    plat::hbitmap bitmap = plat::create_compatible_bitmap(dc, 100, 100);
};

// Each test gets a new fixture, hence its own set and a blank canvas, so pixel counts never
// include another test's drawing.
class FillDraw : public ::testing::Test {
  protected:
    FillDraw() {
        fill_pattern tile;
        tile.id = 5;
        tile.type = fill_bitmap;
        tile.bitmap = marked_bitmap();
        tile.width = tile.height = 8;
        set->patterns.push_back(tile);
        fill_pattern solid;
        solid.id = 9;
        solid.type = fill_solid;
        // Red and blue keep their defaults; the result has to equal the constant green that the
        // tests look for.
        solid.green = 160;
        set->patterns.push_back(solid);
        set->list_order = {5, 9};
    }
    void SetUp() override { err_clear(); }
    void TearDown() override {
        err_clear();
        fill_free(set);
    }
    fill_set* set = new fill_set;
    canvas c;
};

TEST_F(FillDraw, ASolidPatternFillsThePolygonAndLeavesNoClipBehind) {
    const point square[5] = {{10, 10}, {50, 10}, {50, 50}, {10, 50}, {10, 10}};
    fill_polygon(c.dc, 5, square, 1.0f, 9, set, 0);
    EXPECT_EQ(err_code(), 0);
    EXPECT_EQ(c.at(10, 10), green);
    EXPECT_EQ(c.at(49, 49), green);
    EXPECT_EQ(c.at(50, 50), white) << "a region leaves out its right and bottom edge";
    EXPECT_EQ(c.at(60, 20), white);
    plat::rect all{0, 0, 100, 100};
    plat::hbrush brush = plat::create_solid_brush(red);
    plat::fill_rect(c.dc, &all, brush);
    plat::delete_object(brush);
    // A clip region left over from the square would hold the red to 40 x 40 = 1600 pixels instead
    // of all 10000.
    EXPECT_EQ(c.count(red), 100 * 100) << "the context is left without a clip region";
}

TEST_F(FillDraw, ScalesOutsideTheRangeDrawNothingAndBadArgumentsAreReported) {
    const point tri[3] = {{10, 10}, {90, 10}, {50, 90}};
    struct scale_case {
        float scale;
        bool draws;
    } cases[] = {{0.0f, false}, {-1.0f, false}, {10.5f, false}, {10.0f, true}, {0.5f, true}};
    for (const scale_case& k : cases) {
        SCOPED_TRACE(k.scale);
        // A new canvas for each scale, or green from an earlier case would make a later one seem
        // to draw. The upper limit itself, 10, still draws, while 0 does not.
        canvas fresh;
        fill_polygon(fresh.dc, 3, tri, k.scale, 9, set, 0);
        EXPECT_EQ(fresh.count(green) > 0, k.draws);
        EXPECT_EQ(err_code(), 0);
    }
    fill_polygon(c.dc, 2, tri, 1.0f, 9, set, 0);
    EXPECT_EQ(err_code(), ERR_ARGUMENT);
    // Cleared between the bad calls so that the second check cannot pass on the error left by the
    // first.
    err_clear();
    fill_polygon(c.dc, 3, tri, 1.0f, 9, nullptr, 0);
    EXPECT_EQ(err_code(), ERR_ARGUMENT);
    err_clear();
    fill_polygon(c.dc, 3, tri, 1.0f, 77, set, 0);
    EXPECT_EQ(err_code(), 0) << "an unknown pattern draws nothing, silently";
    // All white also shows that the two rejected calls above drew nothing on this canvas.
    EXPECT_EQ(c.count(white), 100 * 100);
    const plat::rect r{0, 0, 50, 50};
    fill_rect(c.dc, &r, -1, set, 0);
    EXPECT_EQ(err_code(), 0);
    EXPECT_EQ(c.count(white), 100 * 100);
    fill_rect(c.dc, &r, 9, set, 0);
    EXPECT_EQ(c.at(25, 25), green);
}

// Box from x 13 to 40: on a screen at scale 1 the bitmap is copied into
// cells starting at 8, 16, 24 and 32, rows likewise from 8.
TEST_F(FillDraw, TilesSitOnMultiplesOfTheCellSize) {
    const point box[4] = {{13, 13}, {40, 13}, {40, 40}, {13, 40}};
    fill_polygon(c.dc, 4, box, 1.0f, 5, set, 0);
    for (int x : {16, 24, 32}) {
        SCOPED_TRACE(x);
        // Row 20 is row 4 of the cell that starts at 16, clear of the blue top row, so the left
        // column shows red.
        EXPECT_EQ(c.at(x, 20), red) << "a cell's left column";
        EXPECT_EQ(c.at(x + 1, 20), white);
    }
    for (int y : {16, 24, 32}) EXPECT_EQ(c.at(20, y), blue) << "a cell's top row at " << y;
    EXPECT_EQ(c.at(12, 20), white) << "outside the polygon";
    // Here 13 - 8 = 5, a white column of the tile. Tiles that started at the polygon's own corner
    // would put red here.
    EXPECT_EQ(c.at(13, 20), white) << "column 13 lies inside the cell from 8";
    // 40 is a multiple of 8, so a fill that included the right edge would show red.
    EXPECT_EQ(c.at(40, 20), white);
}

// Off the screen (here a printer) the tile is enlarged: at scale 2 the
// cells are 16 x 16 and every source pixel a 2 x 2 block.
TEST_F(FillDraw, OnAPrinterTheTileIsEnlarged) {
    // Only the reported technology changes; the drawing still lands in the memory bitmap and can
    // be read back.
    plat::set_device_caps(c.dc, plat::technology, plat::dt_rasprinter);
    const point box[4] = {{0, 0}, {64, 0}, {64, 64}, {0, 64}};
    fill_polygon(c.dc, 4, box, 2.0f, 5, set, 0);
    for (int x : {0, 16, 32, 48}) {
        SCOPED_TRACE(x);
        // Row 5 comes from source row 5 / 2 = 2, below the blue row. Columns x and x + 1 both come
        // from source column 0, and x + 2 from column 1.
        EXPECT_EQ(c.at(x, 5), red);
        EXPECT_EQ(c.at(x + 1, 5), red);
        EXPECT_EQ(c.at(x + 2, 5), white);
        EXPECT_EQ(c.at(x + 5, 0), blue);
        EXPECT_EQ(c.at(x + 5, 1), blue);
        EXPECT_EQ(c.at(x + 5, 2), white);
    }
}

TEST(FillTiles, ExpandAndTranspose) {
    // A 3 x 2 source, rows padded to 4 bytes.
    const uint8_t source[8] = {1, 2, 3, 0, 4, 5, 6, 0};
    std::vector<uint8_t> tile = fill_expand_tile(source, 3, 2, 6, 4);
    // Rows of 6 bytes are padded to 8, which is why the loop below steps by 8 and not by 6.
    ASSERT_EQ(tile.size(), 8u * 4u);
    const uint8_t want[4][6] = {{1, 1, 2, 2, 3, 3}, {1, 1, 2, 2, 3, 3}, {4, 4, 5, 5, 6, 6}, {4, 4, 5, 5, 6, 6}};
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 6; ++x) EXPECT_EQ(tile[size_t(8 * y + x)], want[y][x]) << x << "," << y;
    // A cell narrower than the bitmap shows its first pixels unscaled.
    std::vector<uint8_t> small = fill_expand_tile(source, 3, 2, 2, 3);
    EXPECT_EQ(small[0], 1);
    EXPECT_EQ(small[1], 2);
    // A row of 2 is padded to 4 bytes, so index 4 begins the second row and index 8 the third.
    EXPECT_EQ(small[4], 4);
    EXPECT_EQ(small[8], 1) << "past the last source row the rows start again";
    int w = 6, h = 4;
    // Width and height are passed by address and come back swapped. The new rows are 4 bytes wide
    // and need no padding, so the pixel at x, y is simply want[x][y].
    std::vector<uint8_t> turned = fill_transpose_tile(tile, &w, &h);
    EXPECT_EQ(w, 4);
    EXPECT_EQ(h, 6);
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 4; ++x) EXPECT_EQ(turned[size_t(4 * y + x)], want[x][y]);
}

class FillMetafile : public FillDraw {
  protected:
    std::vector<fwtest::cgm_element> draw(int id) {
        std::string bytes = fwtest::cgm_capture([&](FILE* f) {
            // State and colour table start empty each time, so a second draw in one test defines
            // its colours again and the element lists do not depend on earlier calls.
            cgm_reset_state(&cgm_current());
            cgm_clear_colours();
            cgm_current().out = f;
            plot_current() = plot_ctx{};
            plot_current().sx = plot_current().sy = 10;
            const point tri[3] = {{10, 10}, {90, 10}, {50, 90}};
            // No device is needed here, since the output set above receives the elements.
            fill_polygon(nullptr, 3, tri, 2.0f, id, set, 0);
            cgm_current().out = nullptr;
        });
        return fwtest::cgm_split(bytes);
    }
    static std::vector<int> ids(const std::vector<fwtest::cgm_element>& elements) {
        // Class and element number in one integer: class 5, element 34 becomes 534.
        std::vector<int> out;
        for (const auto& e : elements) out.push_back(e.cls * 100 + e.id);
        return out;
    }
};

TEST_F(FillMetafile, ASolidPatternIsAFillColourAndAPolygon) {
    auto elements = draw(9);
    // COLOUR TABLE for the new colour, INTERIOR STYLE, FILL COLOUR, POLYGON.
    ASSERT_EQ(ids(elements), (std::vector<int>{534, 522, 523, 407}));
    EXPECT_EQ(elements[1].i16(0), 1) << "solid";
    // The fill colour must name the same index that the colour table element has just defined.
    EXPECT_EQ(elements[2].i16(0), elements[0].i16(0));
    EXPECT_EQ(elements[3].points(), 3);
    // The corner at 10 times the plot scale of 10. i16 takes a byte offset, so y follows at 2.
    EXPECT_EQ(elements[3].i16(0), 100);
    EXPECT_EQ(elements[3].i16(2), 32000 - 100) << "y runs up in the metafile";
}

TEST_F(FillMetafile, ABitmapPatternIsAPatternTableSizeStyleIndexAndPolygon) {
    auto elements = draw(5);
    std::vector<int> got = ids(elements);
    // Three colours of the bitmap, each defined once, then the pattern; the
    // pattern's ground colour as FILL COLOUR for readers without patterns.
    ASSERT_EQ(got, (std::vector<int>{534, 534, 534, 532, 533, 523, 522, 525, 407}));
    std::map<int, int> uses;
    // The colour indices of the 64 cells start at byte 8, after four 16-bit header values.
    for (size_t at = 8; at < elements[3].params.size(); at += 2) ++uses[elements[3].i16(at)];
    int ground = 0;
    for (const auto& [index, n] : uses)
        if (!ground || n > uses[ground]) ground = index;
    EXPECT_EQ(elements[5].i16(0), ground) << "the most frequent cell colour";
    const auto& table = elements[3];
    EXPECT_EQ(table.i16(0), 1) << "the set's first pattern is pattern 1";
    EXPECT_EQ(table.i16(2), 8);
    EXPECT_EQ(table.i16(4), 8);
    const int first_row_first = table.i16(8), first_row_second = table.i16(10);
    // Holds only because the tile's corner is blue; a red corner would make the first two cells
    // differ.
    EXPECT_EQ(first_row_first, first_row_second) << "the top row is blue throughout";
    const auto& size = elements[4];
    EXPECT_EQ(size.i16(0), 0);
    // 8 pixels at the fill scale of 2 give 16; the plot scale of 10 applied to the corners does
    // not enter here.
    EXPECT_EQ(size.i16(2), 16);
    EXPECT_EQ(size.i16(4), 16);
    EXPECT_EQ(size.i16(6), 0);
    EXPECT_EQ(elements[6].i16(0), 2) << "pattern interior";
    EXPECT_EQ(elements[7].i16(0), 1);
    EXPECT_TRUE(draw(77).empty()) << "a pattern not in the set writes nothing, not even the polygon";
}

} // namespace
