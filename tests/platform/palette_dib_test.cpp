// Logical palettes and palette-indexed bitmaps in the drawing layer: a
// bitmap painted with palette-relative colours resolves them through the
// palette selected at paint time; transfers between colour and monochrome
// bitmaps follow the background and text colours.
#include "platform/gdi/gdi.h"
#include "platform/gdi/palette.h"
#include "platform/testing/ui_driver.h"

#include <gtest/gtest.h>
#include <vector>

namespace {
using namespace plat;

struct memory_canvas {
    memory_canvas(int w, int h, bool mono = false) {
        dc = create_compatible_dc(nullptr);
        bitmap = mono ? create_mono_bitmap(w, h) : create_compatible_bitmap(dc, w, h);
        select_object(dc, bitmap);
    }
    ~memory_canvas() {
        delete_dc(dc);
        delete_object(bitmap);
    }
    hdc dc;
    hbitmap bitmap;
};

// A 2 x 2 bitmap of palette indices 0 1 (top row) and 2 3, with a table of
// 16-bit indices 0..255.
std::vector<uint8_t> two_by_two() {
    std::vector<uint8_t> dib(40 + 512 + 8, 0);
    dib[0] = 40;
    dib[4] = 2;
    dib[8] = 2;
    dib[12] = 1;
    dib[14] = 8;
    for (int i = 0; i < 256; ++i) dib[size_t(40 + 2 * i)] = uint8_t(i);
    uint8_t* rows = dib.data() + 552;
    rows[0] = 2, rows[1] = 3; // bottom row first
    rows[4] = 0, rows[5] = 1;
    return dib;
}

class PaletteDib : public ::testing::Test {
  protected:
    void SetUp() override { plat::testing::start_ui(); }
    void TearDown() override { emulate_display(0, 0); }
};

TEST_F(PaletteDib, PaletteRelativeColoursFollowTheSelectedPalette) {
    palette_entry entries[4] = {{255, 0, 0, 0}, {0, 255, 0, 0}, {0, 0, 255, 0}, {9, 9, 9, 0}};
    hpalette pal = create_palette(entries, 4);
    memory_canvas c(4, 4);
    std::vector<uint8_t> dib = two_by_two();
    select_palette(c.dc, pal, false);
    ASSERT_EQ(set_dibits_to_device(c.dc, 1, 1, 2, 2, 0, 0, 0, 2, dib.data() + 552, dib.data(),
                                   dib_pal_colors),
              2);
    EXPECT_EQ(get_pixel(c.dc, 1, 1), rgb(255, 0, 0)) << "top left is index 0";
    EXPECT_EQ(get_pixel(c.dc, 2, 2), rgb(9, 9, 9)) << "bottom right is index 3";
    EXPECT_EQ(get_pixel(c.dc, 0, 0), rgb(255, 255, 255)) << "nothing outside the rectangle";

    // The same bitmap after an edit of the palette: the new colour shows.
    palette_entry yellow{255, 255, 0, 0};
    set_palette_entries(pal, 0, 1, &yellow);
    set_dibits_to_device(c.dc, 1, 1, 2, 2, 0, 0, 0, 2, dib.data() + 552, dib.data(), dib_pal_colors);
    EXPECT_EQ(get_pixel(c.dc, 1, 1), rgb(255, 255, 0));

    // One row of the source, counted from the bottom: the top row is row 1.
    set_dibits_to_device(c.dc, 0, 3, 2, 1, 0, 1, 0, 2, dib.data() + 552, dib.data(), dib_pal_colors);
    EXPECT_EQ(get_pixel(c.dc, 1, 3), rgb(0, 255, 0));

    // Stretched to 4 x 4: each pixel covers 2 x 2.
    stretch_dibits(c.dc, 0, 0, 4, 4, 0, 0, 2, 2, dib.data() + 552, dib.data(), dib_pal_colors, srccopy);
    EXPECT_EQ(get_pixel(c.dc, 3, 0), rgb(0, 255, 0));
    EXPECT_EQ(get_pixel(c.dc, 0, 3), rgb(0, 0, 255));
    select_palette(c.dc, default_palette(), false);
    delete_palette(pal);
}

TEST_F(PaletteDib, RealisingCountsTheSystemEntriesThatChange) {
    palette_entry entries[3] = {{1, 2, 3, 0}, {0, 0, 0, 0}, {4, 5, 6, 0}};
    hpalette pal = create_palette(entries, 3);
    memory_canvas c(1, 1);
    select_palette(c.dc, pal, false);
    EXPECT_EQ(realize_palette(c.dc), 0) << "a true-colour display";
    emulate_display(8, 256);
    EXPECT_EQ(get_device_caps(c.dc, rastercaps) & rc_palette, int(rc_palette));
    EXPECT_EQ(get_device_caps(c.dc, sizepalette), 256);
    EXPECT_EQ(realize_palette(c.dc), 2);
    EXPECT_EQ(realize_palette(c.dc), 0);
    EXPECT_EQ(get_nearest_palette_index(pal, rgb(5, 5, 5)), 2u);
    select_palette(c.dc, default_palette(), false);
    delete_palette(pal);
}

TEST_F(PaletteDib, ColourAndMonochromeTransfers) {
    memory_canvas colour(2, 1), mono(2, 1, true), back(2, 1);
    set_pixel(colour.dc, 0, 0, rgb(10, 20, 30));
    set_pixel(colour.dc, 1, 0, rgb(200, 0, 0));
    // Colour to monochrome: the source's background colour becomes white.
    set_bk_color(colour.dc, rgb(10, 20, 30));
    ASSERT_TRUE(bit_blt(mono.dc, 0, 0, 2, 1, colour.dc, 0, 0, srccopy));
    EXPECT_EQ(get_pixel(mono.dc, 0, 0), rgb(255, 255, 255));
    EXPECT_EQ(get_pixel(mono.dc, 1, 0), rgb(0, 0, 0));
    // Monochrome to colour: white takes the background colour, black the text colour.
    set_bk_color(back.dc, rgb(0, 0, 255));
    set_text_color(back.dc, rgb(0, 255, 0));
    ASSERT_TRUE(bit_blt(back.dc, 0, 0, 2, 1, mono.dc, 0, 0, srccopy));
    EXPECT_EQ(get_pixel(back.dc, 0, 0), rgb(0, 0, 255));
    EXPECT_EQ(get_pixel(back.dc, 1, 0), rgb(0, 255, 0));
    // Inverted copy between monochrome bitmaps.
    memory_canvas inverse(2, 1, true);
    ASSERT_TRUE(bit_blt(inverse.dc, 0, 0, 2, 1, mono.dc, 0, 0, notsrccopy));
    EXPECT_EQ(get_pixel(inverse.dc, 0, 0), rgb(0, 0, 0));
    EXPECT_EQ(get_pixel(inverse.dc, 1, 0), rgb(255, 255, 255));
}

} // namespace
