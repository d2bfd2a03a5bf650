// Combo bitmaps: the data range and colour-code tables, the packed DIB's
// layout, painting through a slot (and again after the slot was edited),
// the DDB overlay, capture, and the parts' lifecycle.
#include "graphics/combo/combo_bitmap.h"
#include "graphics/combo/dib_output.h"
#include "graphics/combo/dib_primitives.h"
#include "tests/graphics/support/palette_fixture.h"

#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <gmock/gmock.h>
#include <string>
#include <vector>

namespace {
using ::testing::HasSubstr;
using fwtest::canvas;

// Runs each combo bitmap test with slot 0 holding the "rb" palette, so a colour code can be
// checked against the slot's live colours. Tests take a bitmap from made, fill it with codes or
// values, paint it to a canvas and compare pixels. The palette state, the DIB mode, the recorded
// boxes and the captured drawing context outlive a single call, so SetUp and TearDown put them
// back around each test.
class ComboBitmaps : public fwtest::PaletteFixture {
  protected:
    void SetUp() override {
        PaletteFixture::SetUp();
        // The mode is dropped here because the section test switches it to RGB through the
        // settings, and a later test must not start from that.
        dib_mode_reset();
        ASSERT_EQ(set_palette(window, "rb", nullptr, 0), 1);
        plat::testing::reset(); // the boxes create_combo_bitmap shows are read per test
    }
    // A test that stops at a failed assertion may leave a DDB captured, so the context is released
    // before the base fixture takes down what it rests on.
    void TearDown() override {
        release_combo_dc();
        PaletteFixture::TearDown();
    }
    // Reads the palette at the time of the call, so an edit to the slot changes the answer. Slot
    // colours start at entry 16, after the fixed ones: code 5 is entry 21.
    plat::colorref slot_colour(int k) {
        plat::palette_entry e{};
        plat::get_palette_entries(palette_state().slots[0].palette, 16 + k, 1, &e);
        return plat::rgb(e.red, e.green, e.blue);
    }
    // The caller owns the record and must destroy it. A failed creation is only noted by EXPECT,
    // so the record comes back either way. With combo_both a context has to be passed, since the
    // DDB step fails without one.
    COMBO_BITMAP* made(int w, int h, float low, float high, int flags = combo_dib,
                       plat::hdc dc = nullptr) {
        COMBO_BITMAP* b = new_combo_bitmap(w, h);
        EXPECT_EQ(create_combo_bitmap(dc, b, 0, low, high, flags), 1);
        return b;
    }
};

// Equal limits are widened so that the range is never empty: 5..5 becomes -5..5, while 0..0 and
// -3..-3 become -1..1. A limit as large as 2e7 or 3e7 in size opens the range to the whole of
// float, whatever the other limit is.
TEST_F(ComboBitmaps, DataRangeFixUp) {
    struct {
        float low, high;
        float want_low, want_high;
    } cases[] = {
        {0, 1, 0, 1},
        {5, 5, -5, 5},
        {0, 0, -1, 1},
        {-3, -3, -1, 1},
        {10, 2, 2, 10},            // reversed: swapped
        {3e7f, 1, -FLT_MAX, FLT_MAX},
        {-1, -2e7f, -FLT_MAX, FLT_MAX},
    };
    for (const auto& c : cases) {
        COMBO_BITMAP* b = made(2, 2, c.low, c.high);
        EXPECT_EQ(b->low, c.want_low) << c.low << ".." << c.high;
        EXPECT_EQ(b->high, c.want_high) << c.low << ".." << c.high;
        destroy_combo_bitmap(&b, combo_both);
    }
    COMBO_BITMAP* b = new_combo_bitmap(2, 2);
    // NaN cannot be ordered or widened, so creation fails before a DIB exists. The fault has
    // already been shown in a box, which is why the error stack is empty. The record itself
    // survives and still has to be destroyed.
    EXPECT_EQ(create_combo_bitmap(nullptr, b, 0, NAN, 1, combo_dib), 0);
    ASSERT_EQ(plat::testing::boxes().size(), 1u) << "the fault is shown at once";
    EXPECT_THAT(plat::testing::boxes()[0].text, HasSubstr("Invalid data value range specified."));
    EXPECT_EQ(err_depth(), 0);
    EXPECT_EQ(b->DIB, nullptr);
    destroy_combo_bitmap(&b, combo_both);
    EXPECT_EQ(b, nullptr);
}

// Codes 0 and n - 1 are kept for values below and above the range; those inside get trunc(fraction
// x (n - 3) + 0.5) + 1. With n = 240, 0 gives 1 and 1 gives trunc(237.5) + 1 = 238. NaN gives n,
// the code for white. With n = 300, 0.9 would give 268 and is held to 255 to fit a byte.
TEST_F(ComboBitmaps, ValueToColourIndex) {
    COMBO_BITMAP b;
    b.low = 0;
    b.high = 1;
    struct {
        int n;
        float v;
        int index;
    } cases[] = {{240, -0.1f, 0}, {240, 1.1f, 239}, {240, 0.0f, 1},  {240, 1.0f, 238},
                 {240, 0.5f, 120}, {240, NAN, 240},  {300, 0.9f, 255}, {0, 0.5f, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(value_to_colour_index(&b, c.n, c.v), c.index) << c.n << " " << c.v;
    // With low equal to high there is no fraction to take, so a value on the limit gives n, while
    // one below it still gives 0.
    b.low = b.high = 2;
    EXPECT_EQ(value_to_colour_index(&b, 240, 2), 240) << "an empty range";
    EXPECT_EQ(value_to_colour_index(&b, 240, 1), 0);
}

TEST_F(ComboBitmaps, SubRangesOfTheColours) {
    // A range of 0..238 makes each of the 238 inner codes one unit wide, so code k covers k - 1 to
    // k. The end codes 0 and 239 run out to -FLT_MAX and FLT_MAX.
    COMBO_BITMAP* b = made(2, 2, 0, 238);
    float lower, upper, middle;
    ASSERT_EQ(get_data_sub_range(b, 0, &lower, &upper, &middle), 1);
    EXPECT_EQ(lower, -FLT_MAX);
    EXPECT_EQ(upper, 0);
    EXPECT_EQ(middle, -FLT_MAX);
    ASSERT_EQ(get_data_sub_range(b, 239, &lower, &upper, &middle), 1);
    EXPECT_EQ(lower, 238);
    EXPECT_EQ(upper, FLT_MAX);
    ASSERT_EQ(get_data_sub_range(b, 10, &lower, &upper, &middle), 1);
    EXPECT_FLOAT_EQ(lower, 9);
    EXPECT_FLOAT_EQ(upper, 10);
    EXPECT_FLOAT_EQ(middle, 9.5f);
    EXPECT_EQ(value_to_colour_index(b, 240, middle), 10) << "the middle maps back";
    EXPECT_EQ(get_data_sub_range(b, 240, &lower, &upper, &middle), 0);
    EXPECT_THAT(top_message(), HasSubstr("Invalid palette entry specified."));
    destroy_combo_bitmap(&b, combo_both);
}

TEST_F(ComboBitmaps, PackedDibLayout) {
    // Rows are padded to a multiple of four bytes: a width of 5 takes 8, and 30 takes 32.
    for (auto [w, row] : {std::pair{1, 4}, std::pair{4, 4}, std::pair{5, 8}, std::pair{30, 32}})
        EXPECT_EQ(dib_row_bytes(w), row) << w;
    uint8_t* dib = nullptr;
    ASSERT_EQ(CreateDIB(&dib, 5, 3, 100), 1);
    EXPECT_EQ(dib[0], 40);
    EXPECT_EQ(dib[4], 5);
    EXPECT_EQ(dib[8], 3);
    EXPECT_EQ(dib[12], 1);
    EXPECT_EQ(dib[14], 8);
    EXPECT_EQ(dib[36] | dib[37] << 8, 256) << "colours important";
    // The colour table follows the 40-byte header as 256 little-endian 16-bit palette indexes, not
    // RGB values. With n = 100 the last index of its own is 115, that is n + 15.
    auto table = [&](int i) { return dib[40 + 2 * i] | dib[41 + 2 * i] << 8; };
    EXPECT_EQ(table(115), 115);
    EXPECT_EQ(table(116), 100) << "past n + 16 every entry holds n";
    EXPECT_EQ(table(255), 100);
    for (int i = 0; i < 8 * 3; ++i) ASSERT_EQ(dib_pixels(dib)[i], 0) << "white";
    // A pointer that already holds a DIB is refused, not overwritten, so the first block is still
    // there to be destroyed below.
    EXPECT_EQ(CreateDIB(&dib, 5, 3, 100), -1);
    EXPECT_THAT(top_message(), HasSubstr("Attempt to re-create bitmap."));
    DestroyDIB(&dib);
}

TEST_F(ComboBitmaps, ColourCodesInAndOut) {
    COMBO_BITMAP* b = made(3, 2, 0, 1);
    // Rows of set_dib_data go upward from y: the first row is the bottom.
    const uint8_t codes[6] = {240, 241, 5, 0, 239, 255};
    ASSERT_EQ(set_dib_data(b, 0, 0, 3, 2, codes), 1);
    // Codes are stored as palette indexes: a slot code k becomes k + 16, and a code from n up
    // becomes code - n. Three pixels pad to a four-byte row, so the second row starts at px[4] and
    // px[3] is padding.
    const uint8_t* px = dib_pixels(b->DIB);
    EXPECT_EQ(px[0], 0) << "code n is white";
    EXPECT_EQ(px[1], 1) << "code n + 1 is black";
    EXPECT_EQ(px[2], 21) << "code 5 is slot colour 5";
    EXPECT_EQ(px[4], 16);
    EXPECT_EQ(px[6], 15) << "code n + 15 is fixed colour 15";
    EXPECT_EQ(get_dib_code(b, 1, 1), 241) << "single pixels count y from the top";
    EXPECT_EQ(get_dib_code(b, 1, 0), 239);
    EXPECT_EQ(get_dib_code(b, 3, 0), -1);
    // The copy is tightly packed, six bytes without the row padding, in the same bottom-up order
    // as set_dib_data takes. It belongs to the caller, who frees it with std::free.
    uint8_t* back = get_dib_data(b, 0, 0, 3, 2);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(std::vector<uint8_t>(back, back + 6), std::vector<uint8_t>(codes, codes + 6));
    std::free(back);
    // Columns 1 to 3 of a bitmap 3 wide run one past its edge. A block is refused as a whole,
    // unlike the single pixel outside, which is skipped and counts as success.
    EXPECT_EQ(set_dib_data(b, 1, 0, 3, 1, codes), 0);
    EXPECT_THAT(top_message(), HasSubstr("Part of bitmap lies outside DIB."));
    err_clear();

    ASSERT_EQ(set_dib_pixel(b, 0, 0, 0.5f), 1);
    EXPECT_EQ(get_dib_code(b, 0, 0), 120) << "trunc(0.5 x 237 + 0.5) + 1";
    float v = 0;
    ASSERT_EQ(get_dib_pixel(b, 0, 0, &v), 1);
    EXPECT_EQ(value_to_colour_index(b, 240, v), 120);
    EXPECT_EQ(set_dib_pixel(b, 9, 9, 0.5f), 1) << "outside: skipped";
    ASSERT_EQ(put_dib_code(b, 2, 0, 240), 1);
    EXPECT_EQ(get_dib_pixel(b, 2, 0, &v), 0) << "a fixed colour has no value";
    destroy_combo_bitmap(&b, combo_both);
}

// A seismic-like section: a few traces of a damped wave, painted through
// slot 0, then the slot's colours edited and the same bitmap painted again.
TEST_F(ComboBitmaps, ASectionPaintedThroughASlotShowsTheSlotsEdits) {
    const int w = 120, h = 80;
    COMBO_BITMAP* b = made(w, h, -1, 1);
    const int n = get_palette_colour_count(0);
    std::vector<uint8_t> codes(size_t(w) * size_t(h));
    for (int r = 0; r < h; ++r)
        for (int c = 0; c < w; ++c) {
            // Row 0 is the bottom one, so h - 1 - r counts down from the top: the wave starts at t
            // = 0 there and fades downwards. Its size never exceeds 1, so no sample leaves the
            // -1..1 range.
            const double t = (h - 1 - r) / 10.0, phase = c / 15.0;
            const float v = float(std::sin(t + phase) * std::exp(-0.02 * (h - 1 - r)));
            codes[size_t(r * w + c)] = uint8_t(value_to_colour_index(b, n, v));
        }
    ASSERT_EQ(set_dib_data(b, 0, 0, w, h, codes.data()), 1);
    canvas before(w, h), after(w, h);
    ASSERT_EQ(paint_combo_bitmap(before.dc, 0, 0, b, combo_dib), 1);
    const int code = get_dib_code(b, 10, 10);
    EXPECT_EQ(before.at(10, 10), slot_colour(code));

    // The slot's colours become a grey ramp; the bitmap is not rebuilt.
    std::vector<plat::palette_entry> grey(240);
    // Grey k goes to entry 16 + k, so a pixel of code k must now show as rgb(k, k, k). The DIB
    // holds indexes, so no byte of it has to change.
    for (int k = 0; k < 240; ++k) grey[size_t(k)] = {uint8_t(k), uint8_t(k), uint8_t(k), 0};
    plat::set_palette_entries(palette_state().slots[0].palette, 16, 240, grey.data());
    ASSERT_EQ(paint_combo_bitmap(after.dc, 0, 0, b, combo_dib), 1);
    EXPECT_EQ(after.at(10, 10), plat::rgb(code, code, code));
    EXPECT_NE(before.at(10, 10), after.at(10, 10));
    const std::string folder = plat::testing::png_folder();
    plat::save_dc_png(before.dc, (folder + "/combo-section-rb.png").c_str());
    plat::save_dc_png(after.dc, (folder + "/combo-section-edited.png").c_str());

    // Stretched to twice the size and in the RGB mode, the same colours.
    canvas twice(2 * w, 2 * h);
    // Spaces and mixed case in the setting are accepted. The reset after it makes the new value
    // count.
    write_sys_ini_key("general", "dibmode", " R g B ", nullptr);
    dib_mode_reset();
    ASSERT_TRUE(dib_rgb_mode());
    ASSERT_EQ(paint_scombo_bitmap(twice.dc, 0, 0, 2 * w, 2 * h, b, combo_dib), 1);
    EXPECT_EQ(twice.at(21, 21), plat::rgb(code, code, code));
    destroy_combo_bitmap(&b, combo_both);
}

TEST_F(ComboBitmaps, PartialPaintsOnlyTheRectangleAndNothingBeyondTheBitmap) {
    COMBO_BITMAP* b = made(10, 10, 0, 1);
    std::vector<uint8_t> codes(100, 0);
    for (int r = 0; r < 10; ++r) codes[size_t(r * 10 + 9)] = 239; // the right column
    set_dib_data(b, 0, 0, 10, 10, codes.data());
    canvas c(20, 20);
    // Source columns 7 to 9 land on 5 to 7, so the marked column 9 shows at x = 7.
    ASSERT_EQ(paint_partial_combo_bitmap(c.dc, 5, 5, 3, 2, b, 7, 0, combo_dib), 1);
    EXPECT_EQ(c.at(7, 5), slot_colour(239)) << "source column 9";
    EXPECT_EQ(c.at(5, 5), slot_colour(0));
    EXPECT_EQ(c.at(8, 5), plat::rgb(255, 255, 255)) << "nothing right of the rectangle";
    EXPECT_EQ(c.at(5, 7), plat::rgb(255, 255, 255)) << "nothing below it";
    canvas untouched(20, 20);
    // Columns 8 to 12 would pass the bitmap's right edge at 10. The call succeeds but paints
    // nothing, not even the two columns that exist.
    EXPECT_EQ(paint_partial_combo_bitmap(untouched.dc, 0, 0, 5, 5, b, 8, 0, combo_dib), 1);
    EXPECT_EQ(untouched.at(0, 0), plat::rgb(255, 255, 255));
    EXPECT_EQ(paint_combo_bitmap(c.dc, 0, 0, b, combo_ddb), 0);
    EXPECT_THAT(top_message(), HasSubstr("Invalid flag parameter specified."));
    destroy_combo_bitmap(&b, combo_both);
}

TEST_F(ComboBitmaps, TheOverlayShowsWhereItIsNotWhite) {
    canvas screen(40, 20);
    COMBO_BITMAP* b = made(40, 20, 0, 1, combo_both, screen.dc);
    ASSERT_NE(b->DDB, nullptr);
    std::vector<uint8_t> codes(40 * 20, 100);
    set_dib_data(b, 0, 0, 40, 20, codes.data());
    int w = 0, h = 0, n = 0;
    plat::hdc drawing = capture_ddb(screen.dc, b, &w, &h, &n);
    ASSERT_NE(drawing, nullptr);
    EXPECT_EQ(w, 40);
    EXPECT_EQ(h, 20);
    EXPECT_EQ(n, 240);
    plat::set_pixel(drawing, 3, 4, plat::rgb(0, 0, 250)); // near the slot's first colour (blue)
    plat::set_pixel(drawing, 5, 4, plat::rgb(0, 0, 0));
    int w2 = 0;
    // A second capture hands back the same context with an error on the stack, and leaves the
    // width as it was.
    EXPECT_EQ(capture_ddb(screen.dc, b, &w2, &h, &n), drawing);
    EXPECT_THAT(top_message(), HasSubstr("Attempt to re-capture DIB."));
    EXPECT_EQ(w2, 0) << "outputs left alone";
    err_clear();
    EXPECT_EQ(start_palette_paint(screen.dc, 0), 0) << "the slot counts as being painted";
    err_clear();
    // Ends the capture, which also held slot 0 as being painted, before the bitmap is painted
    // below.
    release_combo_dc();

    ASSERT_EQ(paint_combo_bitmap(screen.dc, 0, 0, b, combo_both), 1);
    EXPECT_EQ(screen.at(0, 0), slot_colour(100)) << "white overlay: the DIB shows";
    EXPECT_EQ(screen.at(3, 4), slot_colour(0)) << "the nearest palette entry";
    EXPECT_EQ(screen.at(5, 4), plat::rgb(0, 0, 0));
    plat::save_dc_png(screen.dc, (plat::testing::png_folder() + "/combo-overlay.png").c_str());

    COMBO_BITMAP* copy = duplicate_combo_bitmap(screen.dc, b, combo_both);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(get_dib_code(copy, 1, 1), 100);
    destroy_combo_bitmap(&copy, combo_both);

    // Each part is freed by its own flag. The record goes, and the pointer becomes null, only with
    // the last part.
    EXPECT_EQ(destroy_combo_bitmap(&b, combo_dib), 1);
    ASSERT_NE(b, nullptr) << "the DDB keeps the record";
    EXPECT_EQ(destroy_combo_bitmap(&b, combo_ddb), 1);
    EXPECT_EQ(b, nullptr);
}

TEST_F(ComboBitmaps, AFailedDeviceBitmapStepFailsTheWholeCall) {
    // Both parts asked for without a context: the DDB step fails, and the
    // DIB made in the same call is released again.
    COMBO_BITMAP* b = new_combo_bitmap(8, 8);
    EXPECT_EQ(create_combo_bitmap(nullptr, b, 0, 0, 1, combo_both), 0);
    EXPECT_EQ(b->DIB, nullptr);
    EXPECT_EQ(b->DDB, nullptr);
    EXPECT_EQ(plat::testing::boxes().size(), 1u);
    EXPECT_EQ(err_depth(), 0);
    // A DIB that was there before the call stays.
    ASSERT_EQ(create_combo_bitmap(nullptr, b, 0, 0, 1, combo_dib), 1);
    EXPECT_EQ(create_combo_bitmap(nullptr, b, 0, 0, 1, combo_ddb), 0);
    EXPECT_NE(b->DIB, nullptr);
    destroy_combo_bitmap(&b, combo_both);
}

TEST_F(ComboBitmaps, TransparentTransferLeavesTheKeyColourOut) {
    canvas dest(4, 1), source(4, 1);
    for (int x = 0; x < 4; ++x) {
        plat::set_pixel(dest.dc, x, 0, plat::rgb(9, 9, 9));
        plat::set_pixel(source.dc, x, 0, x % 2 ? plat::rgb(255, 0, 255) : plat::rgb(0, 200, 0));
    }
    // Odd columns hold the key colour and leave the destination's 9, 9, 9 in place; even ones are
    // copied.
    ASSERT_EQ(TBitBlt(dest.dc, 0, 0, 4, 1, source.dc, 0, 0, plat::rgb(255, 0, 255)), 1);
    EXPECT_EQ(dest.at(0, 0), plat::rgb(0, 200, 0));
    EXPECT_EQ(dest.at(1, 0), plat::rgb(9, 9, 9));
    EXPECT_EQ(source.at(1, 0), plat::rgb(255, 0, 255)) << "the source is restored";
}

TEST_F(ComboBitmaps, DeviceSizeAtTheContextsResolution) {
    // Bitmap pixels count as 96 to the inch: 100 / 96 is 1.0417 inches, or 625 dots at 600 an
    // inch, and 48 / 96 is half an inch, or 150 dots at 300. The inches output may be null.
    COMBO_BITMAP* b = made(100, 48, 0, 1);
    canvas c(1, 1);
    plat::set_device_caps(c.dc, plat::logpixelsx, 600);
    plat::set_device_caps(c.dc, plat::logpixelsy, 300);
    float inches = 0;
    EXPECT_EQ(combo_bitmap_device_width(c.dc, b, &inches), 625);
    EXPECT_NEAR(inches, 1.0417, 1e-4);
    EXPECT_EQ(combo_bitmap_device_height(c.dc, b, nullptr), 150);
    destroy_combo_bitmap(&b, combo_both);
}

} // namespace
