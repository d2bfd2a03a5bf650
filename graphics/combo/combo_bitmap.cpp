// Combo bitmap records: making and destroying their parts, the data range,
// and the conversions between data values, colour codes and pixels.
#include "graphics/combo/combo_bitmap.h"

#include "graphics/combo/dib_primitives.h"
#include "graphics/palette/palette_slots.h"
#include "graphics/palette/palette_state.h"
#include "store/base/errors.h"

#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>

namespace {

// Applies to ranges that are not in order; a pair with low below high is accepted at any
// magnitude.
constexpr float range_limit = 9999999.0f;

void fail(const char* routine, const char* text) {
    err_set(routine, ERR_SETTING, text, nullptr);
}

// Accepts exactly one of the three flag values, and just when the parts it names exist. Zero and
// unknown bits are refused.
bool flags_name_parts(const COMBO_BITMAP* b, int flags) {
    return (flags == combo_dib && b->DIB) || (flags == combo_ddb && b->DDB) ||
           (flags == combo_both && b->DIB && b->DDB);
}

// Length of a stored row, which may exceed the width because of padding. Rows have to be addressed
// and cleared with this length.
size_t row_bytes(const COMBO_BITMAP* b) {
    return size_t(dib_row_bytes(b->width));
}

// The pixel at column x of stored row r.
uint8_t& pixel(COMBO_BITMAP* b, int x, int r) {
    // r counts rows as they lie in memory. The rectangle calls pass their y straight through,
    // while the single pixel calls turn it round first: at height 100, y = 0 is row 0 for
    // set_dib_data but row 99 for put_dib_pixel.
    return dib_pixels(b->DIB)[size_t(r) * row_bytes(b) + size_t(x)];
}

uint8_t pixel_of_code(int code, int n) {
    // Codes 0 to n - 1 are palette colours, stored after the fixed ones; codes from n up name the
    // fixed colours. With n = 200, code 203 is stored as pixel 3.
    return uint8_t(code < n ? code + fixed_colours : code - n);
}

int code_of_pixel(uint8_t p, int n) {
    // Undoes pixel_of_code: with n = 200, pixel 3 gives 203 again. The 15 has to remain
    // fixed_colours - 1 for the two to agree.
    return p > 15 ? p - fixed_colours : n + p;
}

// Data range fix-up: an ordered range stays; an empty one is widened around
// its value (to -1 .. 1 at or below zero); a reversed one is swapped; a
// range beyond +-9999999 becomes the whole float range. False for a range
// that cannot be ordered (NaN).
bool fix_range(float* low, float* high) {
    // Comparisons with NaN are false, so without this test such a pair could fall through to the
    // code for equal ends and be accepted.
    if (std::isnan(*low) || std::isnan(*high)) return false;
    if (*low < *high) return true;
    if (std::fabs(*low) > range_limit || std::fabs(*high) > range_limit) {
        *low = -FLT_MAX;
        *high = FLT_MAX;
        return true;
    }
    if (*low > *high) {
        std::swap(*low, *high);
        return true;
    }
    // Both ends are equal here. 5 and 5 become -5 .. 5, while -3 and -3 become -1 .. 1, so low is
    // below high afterwards.
    float m = *low;
    if (m <= 0.0f) m = 1.0f;
    *low = -m;
    *high = m;
    return true;
}

} // namespace

// Makes the record with its size but no pixels; create_combo_bitmap adds those. The palettes have
// to be initialised first. The caller owns the result and gives it back through
// destroy_combo_bitmap.
COMBO_BITMAP* new_combo_bitmap(int width, int height) {
    static const char* const routine = "new_combo_bitmap";
    if (!palette_initialised(routine)) return nullptr;
    if (width <= 0 || height <= 0) {
        fail(routine, "Invalid parameter(s) passed to function.");
        return nullptr;
    }
    auto* b = new (std::nothrow) COMBO_BITMAP;
    if (!b) {
        err_set(routine, ERR_MEMORY, "Unable to allocate memory for COMBO_BITMAP.", nullptr);
        return nullptr;
    }
    b->width = width;
    b->height = height;
    return b;
}

namespace {

// Makes the DIB first and the DDB second. Palette and range are held once per record, so adding
// the second part in a later call replaces them for the first part too. A failure at the DDB
// leaves a DIB made here standing for create_combo_bitmap to remove.
int create_parts(plat::hdc dc, COMBO_BITMAP* b, int slot, float low, float high, int flags,
                 bool* made_any) {
    static const char* const routine = "create_combo_bitmap";
    if (!b || (flags & ~combo_both) || !(flags & combo_both)) {
        fail(routine, "Invalid flag parameter specified.");
        return 0;
    }
    if (!fix_range(&low, &high)) {
        fail(routine, "Invalid data value range specified.");
        return 0;
    }
    if (flags & combo_dib) {
        // An existing part is refused, as overwriting its handle would lose it.
        if (b->DIB || b->width <= 0 || b->height <= 0) {
            fail(routine, "Attempt to re-create bitmap.");
            return 0;
        }
        if (!valid_palette(slot)) {
            fail(routine, "Invalid palette number specified.");
            return 0;
        }
        if (CreateDIB(&b->DIB, b->width, b->height, get_palette_colour_count(slot)) != 1) {
            err_trace(routine, "CreateDIB() call failed.");
            return 0;
        }
        b->palette = slot;
        b->low = low;
        b->high = high;
        *made_any = true;
    }
    if (flags & combo_ddb) {
        if (b->DDB || b->width <= 0 || b->height <= 0) {
            fail(routine, "Attempt to re-create bitmap.");
            return 0;
        }
        if (!valid_palette(slot)) {
            fail(routine, "Invalid palette number specified for DDB.");
            return 0;
        }
        // The palette is in force on the context while the DDB is made. The result is kept in
        // made, so that the palette is released on failure as well before the function returns.
        if (!start_palette_paint(dc, slot)) {
            err_trace(routine, "start_palette_paint() call failed.");
            return 0;
        }
        const int made = CreateDDB(dc, &b->DDB, b->width, b->height);
        if (made == 1) {
            b->palette = slot;
            b->low = low;
            b->high = high;
        }
        if (!end_palette_paint(dc, slot)) err_trace(routine, "end_palette_paint() call failed.");
        if (made != 1) {
            err_trace(routine, "CreateDDB() call (with palette) failed.");
            return 0;
        }
        *made_any = true;
    }
    return 1;
}

} // namespace

int create_combo_bitmap(plat::hdc dc, COMBO_BITMAP* bitmap, int slot, float low, float high,
                        int flags) {
    static const char* const routine = "create_combo_bitmap";
    if (!palette_initialised(routine)) {
        err_show_clear(routine, ERR_PASS, nullptr, nullptr);
        return 0;
    }
    // Separates a DIB the caller already had from one made in this call. If adding a DDB fails,
    // the earlier DIB has to survive.
    const bool had_dib = bitmap && bitmap->DIB;
    bool made_any = false;
    if (create_parts(dc, bitmap, slot, low, high, flags, &made_any)) return 1;
    // A call that could not make every part asked for fails whole: the DIB
    // made in this call goes again, so the caller never holds half a bitmap
    // it was told is complete.
    if (made_any && bitmap && bitmap->DIB && !had_dib) DestroyDIB(&bitmap->DIB);
    err_show_clear(routine, ERR_PASS, nullptr, nullptr);
    return 0;
}

// Releases the parts named by the flags. The record goes, and the caller's pointer becomes null,
// once neither part is left: destroying the DIB of a record that also has a DDB keeps the record.
// A null bitmap counts as done. If the DIB cannot be destroyed, the DDB is left alone and the
// pointer stays valid.
int destroy_combo_bitmap(COMBO_BITMAP** bitmap, int flags) {
    static const char* const routine = "destroy_combo_bitmap";
    if (!bitmap || !*bitmap) return 1;
    COMBO_BITMAP* b = *bitmap;
    if ((flags & combo_dib) && b->DIB && DestroyDIB(&b->DIB) != 1) {
        err_trace(routine, "DestroyDIB() call failed.");
        return 0;
    }
    if ((flags & combo_ddb) && b->DDB && DestroyDDB(&b->DDB) != 1) {
        err_trace(routine, "DestroyDDB() call failed.");
        return 0;
    }
    if (!b->DIB && !b->DDB) {
        delete b;
        *bitmap = nullptr;
    }
    return 1;
}

// The copy takes over size, palette and range, but gets just the parts named by the flags, all of
// which must exist in the source. The caller owns the copy.
COMBO_BITMAP* duplicate_combo_bitmap(plat::hdc dc, COMBO_BITMAP* bitmap, int flags) {
    static const char* const routine = "duplicate_combo_bitmap";
    if (!bitmap || !flags_name_parts(bitmap, flags)) {
        fail(routine, "Invalid flag parameter specified.");
        return nullptr;
    }
    if (!valid_palette(bitmap->palette)) {
        fail(routine, "Invalid palette number detected.");
        return nullptr;
    }
    COMBO_BITMAP* copy = new_combo_bitmap(bitmap->width, bitmap->height);
    if (!copy) {
        err_trace(routine, "new_combo_bitmap() call failed.");
        return nullptr;
    }
    // The error set here is what holds back the steps below, as they run while err_code() is zero.
    // For the same reason err_code() should be zero on entry.
    if (!create_combo_bitmap(dc, copy, bitmap->palette, bitmap->low, bitmap->high, flags))
        fail(routine, "create_combo_bitmap() call failed.");
    if (!err_code() && (flags & combo_ddb) && DuplicateDDB(dc, copy->DDB, bitmap->DDB) != 1)
        err_trace(routine, "DuplicateDDB() call failed.");
    if (!err_code() && (flags & combo_dib) &&
        CopyDIB(copy->DIB, bitmap->width, bitmap->height, bitmap->DIB, 0, 0) != 1)
        err_trace(routine, "CopyDIB() call failed.");
    if (err_code()) {
        // Asking for both parts also deletes the record, whichever of them had been made.
        destroy_combo_bitmap(&copy, combo_both);
        return nullptr;
    }
    return copy;
}

int clear_combo_bitmap(plat::hdc dc, COMBO_BITMAP* bitmap, int flags) {
    static const char* const routine = "clear_combo_bitmap";
    if (!bitmap || !flags_name_parts(bitmap, flags)) {
        fail(routine, "Invalid flag parameter specified.");
        return 0;
    }
    // Pixel 0 is the first fixed colour, not palette code 0. The rows are cleared with their
    // padding.
    if (flags & combo_dib)
        std::memset(dib_pixels(bitmap->DIB), 0, row_bytes(bitmap) * size_t(bitmap->height));
    if (!(flags & combo_ddb)) return 1;
    // Needed for the DDB alone. With both flags and no context, the DIB has already been cleared
    // when the call fails here.
    if (!dc) {
        fail(routine, "The device context must be specified to clear a DDB.");
        return 0;
    }
    plat::hdc memory = plat::create_compatible_dc(dc);
    if (!memory) {
        fail(routine, "Unable to create compatible device context.");
        return 0;
    }
    int ok = 0;
    if (start_palette_paint(memory, bitmap->palette)) {
        // A bitmap can be painted on while it is selected into a memory context. It is taken out
        // again before the context is deleted, and ok stays 0 on the paths that skip the painting.
        plat::hgdiobj old = plat::select_object(memory, bitmap->DDB);
        if (!old) {
            fail(routine, "Unable to select bitmap.");
        } else {
            ok = plat::pat_blt(memory, 0, 0, dib_row_bytes(bitmap->width), bitmap->height,
                               plat::whiteness);
            if (!ok) fail(routine, "Unable to clear background of bitmap.");
            plat::select_object(memory, old);
        }
        end_palette_paint(memory, bitmap->palette);
    }
    plat::delete_dc(memory);
    return ok;
}

int get_dib_info(COMBO_BITMAP* bitmap, int* width, int* height, int* colours, float* low,
                 float* high) {
    static const char* const routine = "get_dib_info";
    if (!palette_initialised(routine)) return 0;
    if (!bitmap || !width || !height || !colours || !low || !high) {
        fail(routine, "NULL parameter(s) passed to function.");
        return 0;
    }
    if (!bitmap->DIB) {
        fail(routine, "Attempt to get information about a non-existent DIB.");
        return 0;
    }
    *width = bitmap->width;
    *height = bitmap->height;
    *colours = get_palette_colour_count(bitmap->palette);
    *low = bitmap->low;
    *high = bitmap->high;
    // The size of the pixel data in bytes, padding included; 0 stands for failure.
    return int(row_bytes(bitmap) * size_t(bitmap->height));
}

int value_to_colour_index(const COMBO_BITMAP* bitmap, int colours, float value) {
    // Code n, the first one behind the palette codes, which pixel_of_code stores as pixel 0. The
    // cap keeps it within a byte.
    const int outside = colours <= 255 ? colours : 255;
    // A value that cannot be placed (NaN, an empty range, no colours) takes
    // the code of fixed colour 0: white.
    if (!bitmap || colours <= 0 || std::isnan(value)) return outside;
    const float low = bitmap->low, high = bitmap->high;
    // Codes 0 and colours - 1 are kept for values below and above the range; those inside share
    // the codes between.
    if (value < low) return 0;
    if (value > high) return colours - 1;
    if (!(high > low)) return outside;
    const float t = (value - low) / (high - low);
    // With 10 colours and a range of 0 to 100, the value 50 gives 0.5 * 7 + 0.5 = 4 and code 5.
    // The range ends give codes 1 and 8, next to the two reserved codes 0 and 9.
    const double scaled = double(t) * (colours - 3) + 0.5;
    // Written as a negation so that NaN is caught as well: with the whole float range the
    // subtraction can overflow to infinity and the quotient become NaN, which must not be
    // converted to int.
    if (!(scaled >= 0.0) || scaled > 255.0) return outside;
    const int index = int(scaled) + 1;
    // With one colour there is no code between the two ends, so index 1 is already too high.
    return index > colours - 1 || index > 255 ? outside : index;
}

int get_data_sub_range(const COMBO_BITMAP* bitmap, int index, float* lower, float* upper,
                       float* middle) {
    static const char* const routine = "get_data_sub_range";
    if (!palette_initialised(routine)) return 0;
    if (!bitmap || !lower || !upper || !middle) {
        fail(routine, "NULL parameter(s) passed to function.");
        return 0;
    }
    if (!bitmap->DIB) {
        fail(routine, "Attempt to get the data range for a non-existent DIB.");
        return 0;
    }
    const int n = get_palette_colour_count(bitmap->palette);
    if (n < 1 || index < 0 || index > n - 1) {
        fail(routine, "Invalid palette entry specified.");
        return 0;
    }
    // Computed in double, because the width of the whole float range does not fit in a float.
    const double low = bitmap->low, d = double(bitmap->high) - bitmap->low;
    // The first and last codes are open-ended, and the middle reported for them is the float
    // limit. The others divide the range into n - 2 equal classes: for n = 10 and 0 to 100, code 5
    // covers 50 to 62.5 with middle 56.25. With two colours both codes are end codes, so the
    // division by n - 2 is not reached.
    if (index == 0) {
        *lower = -FLT_MAX;
        *upper = bitmap->low;
        *middle = -FLT_MAX;
    } else if (index == n - 1) {
        *lower = bitmap->high;
        *upper = FLT_MAX;
        *middle = FLT_MAX;
    } else {
        *lower = float(low + d * (index - 1) / (n - 2));
        *upper = float(low + d * index / (n - 2));
        *middle = float(low + (double(*lower) - low + double(*upper) - low) / 2);
    }
    return 1;
}

namespace {

bool rectangle_ok(COMBO_BITMAP* b, int x, int y, int width, int height, const void* data,
                  const char* routine) {
    if (!b || x < 0 || y < 0 || width <= 0 || height <= 0 || !data) {
        fail(routine, "NULL parameter(s) passed to function.");
        return false;
    }
    if (!b->DIB || get_palette_colour_count(b->palette) <= 0) {
        fail(routine, "Attempt to get information about a non-existent DIB.");
        return false;
    }
    // Summed in 64 bits, as x + width could overflow an int. In a bitmap 100 wide, x = 90 allows a
    // width of 10 (last column 99) but not 11.
    if (int64_t(x) + width - 1 >= b->width || int64_t(y) + height - 1 >= b->height) {
        fail(routine, "Part of bitmap lies outside DIB.");
        return false;
    }
    return true;
}

bool pixel_call_ok(COMBO_BITMAP* b, const char* routine) {
    if (!palette_initialised(routine)) return false;
    if (!b || !b->DIB) {
        fail(routine, "Attempt to get information about a non-existent DIB.");
        return false;
    }
    // Negated so that a range containing NaN is refused too.
    if (!(b->low < b->high)) {
        fail(routine, "The data value range for the bitmap has not been set.");
        return false;
    }
    return true;
}

// Reads the size without testing b, so callers have to rule out null first.
bool inside(const COMBO_BITMAP* b, int x, int y) {
    return x >= 0 && y >= 0 && x < b->width && y < b->height;
}

} // namespace

// Codes are packed width to a row without padding, and their first row goes to stored row y.
// get_dib_data uses the same layout.
int set_dib_data(COMBO_BITMAP* bitmap, int x, int y, int width, int height, const uint8_t* codes) {
    static const char* const routine = "set_dib_data";
    if (!palette_initialised(routine)) return 0;
    if (!rectangle_ok(bitmap, x, y, width, height, codes, routine)) return 0;
    const int n = get_palette_colour_count(bitmap->palette);
    // One entry for each possible byte, so no code needs a bounds check in the loop.
    uint8_t lookup[256];
    for (int c = 0; c < 256; ++c) lookup[c] = pixel_of_code(c, n);
    for (int r = 0; r < height; ++r) {
        uint8_t* row = &pixel(bitmap, x, y + r);
        const uint8_t* from = codes + size_t(r) * size_t(width);
        for (int c = 0; c < width; ++c) row[c] = lookup[from[c]];
    }
    return 1;
}

uint8_t* get_dib_data(COMBO_BITMAP* bitmap, int x, int y, int width, int height) {
    static const char* const routine = "get_dib_data";
    if (!palette_initialised(routine)) return nullptr;
    // This call has no input data; the bitmap itself is passed to satisfy the null test.
    if (!rectangle_ok(bitmap, x, y, width, height, bitmap, routine)) return nullptr;
    // Allocated with malloc, so the caller has to release it with free.
    auto* codes = static_cast<uint8_t*>(std::malloc(size_t(width) * size_t(height)));
    if (!codes) {
        err_set(routine, ERR_MEMORY, "Unable to allocate memory for indices.", nullptr);
        return nullptr;
    }
    const int n = get_palette_colour_count(bitmap->palette);
    for (int r = 0; r < height; ++r) {
        const uint8_t* row = &pixel(bitmap, x, y + r);
        for (int c = 0; c < width; ++c)
            codes[size_t(r) * size_t(width) + size_t(c)] = uint8_t(code_of_pixel(row[c], n));
    }
    return codes;
}

// Does not test the bitmap, its DIB or its range; set_dib_pixel does that before calling. Points
// outside are skipped and count as success, so shapes may run over the edge.
int put_dib_pixel(COMBO_BITMAP* bitmap, int x, int y, float value) {
    if (!inside(bitmap, x, y)) return 1;
    const int n = get_palette_colour_count(bitmap->palette);
    // y counts from the last stored row: at height 100, y = 0 goes to row 99.
    pixel(bitmap, x, bitmap->height - y - 1) =
        uint8_t(value_to_colour_index(bitmap, n, value) + fixed_colours);
    return 1;
}

int set_dib_pixel(COMBO_BITMAP* bitmap, int x, int y, float value) {
    if (!pixel_call_ok(bitmap, "set_dib_pixel")) return 0;
    return put_dib_pixel(bitmap, x, y, value);
}

// Returns the middle of the pixel's class, not the value once set: with 10 colours over 0 to 100,
// a pixel set to 50 reads back as 56.25. Pixels in the end codes give plus or minus FLT_MAX.
int get_dib_pixel(COMBO_BITMAP* bitmap, int x, int y, float* value) {
    static const char* const routine = "get_dib_pixel";
    if (!pixel_call_ok(bitmap, routine)) return 0;
    if (!value || !inside(bitmap, x, y)) return 0;
    const int n = get_palette_colour_count(bitmap->palette);
    const int code = code_of_pixel(pixel(bitmap, x, bitmap->height - y - 1), n);
    // A fixed colour stands for no data value; value is left unwritten.
    if (code >= n) return 0;
    float lower, upper;
    if (!get_data_sub_range(bitmap, code, &lower, &upper, value)) {
        err_trace(routine, "get_data_sub_range() call failed.");
        return 0;
    }
    return 1;
}

// Answers -1 for a missing bitmap or a point outside and records no error, which lets callers
// probe freely.
int get_dib_code(const COMBO_BITMAP* bitmap, int x, int y) {
    if (!bitmap || !bitmap->DIB || !inside(bitmap, x, y)) return -1;
    const int n = get_palette_colour_count(bitmap->palette);
    if (n <= 0) return -1;
    const uint8_t p = dib_pixels(bitmap->DIB)[size_t(bitmap->height - y - 1) * row_bytes(bitmap) +
                                               size_t(x)];
    return code_of_pixel(p, n);
}

// Takes a code as it is, so codes from n up set fixed colours, which put_dib_pixel's data values
// are not meant for. A missing DIB or a point outside is passed over as success.
int put_dib_code(COMBO_BITMAP* bitmap, int x, int y, int code) {
    if (!bitmap || !bitmap->DIB || !inside(bitmap, x, y)) return 1;
    const int n = get_palette_colour_count(bitmap->palette);
    pixel(bitmap, x, bitmap->height - y - 1) = pixel_of_code(code, n);
    return 1;
}

namespace {

int device_size(plat::hdc dc, const COMBO_BITMAP* bitmap, float* inches, bool horizontal) {
    if (!palette_state().initialised || !dc || !bitmap || (!bitmap->DIB && !bitmap->DDB)) return 0;
    const int pixels = horizontal ? bitmap->width : bitmap->height;
    // The bitmap is taken to have 96 pixels per inch: 480 pixels are 5 inches, or 1500 device
    // pixels at 300 per inch.
    const double in = pixels / 96.0;
    const int size =
        int(std::lround(in * plat::get_device_caps(dc, horizontal ? plat::logpixelsx : plat::logpixelsy)));
    // A size that rounds to nothing is a failure like the others, and inches then keeps its old
    // content.
    if (size <= 0) return 0;
    if (inches) *inches = float(in);
    return size;
}

} // namespace

int combo_bitmap_device_width(plat::hdc dc, const COMBO_BITMAP* bitmap, float* inches) {
    return device_size(dc, bitmap, inches, true);
}

int combo_bitmap_device_height(plat::hdc dc, const COMBO_BITMAP* bitmap, float* inches) {
    return device_size(dc, bitmap, inches, false);
}
