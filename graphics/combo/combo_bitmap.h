// Combo bitmaps: an 8-bit palette-indexed DIB (one palette index per pixel)
// and, beside it, a device bitmap (DDB) to draw on with the drawing layer,
// both tied to a palette slot and to a data range (low, high) that maps data
// values onto the slot's colours. Painted together, the DDB is an overlay
// whose white pixels are transparent.
//
// Pixel values: 0..15 the fixed colours (0 white, 1 black), 16 + k the
// slot's colour k. Colour codes exchanged with callers: a code c below the
// slot's colour count n is the slot's colour c; a code c >= n is the fixed
// colour c - n (n itself is white).
//
// Results are 1 for success and 0 for failure unless a routine says
// otherwise; faults go on the error stack under the routine's name.
#pragma once
#include "platform/gdi/gdi.h"

#include <cstdint>

struct COMBO_BITMAP {
    int32_t width = 0;
    int32_t height = 0;
    int32_t palette = -1; // slot 0..15, -1 until a part is created
    uint8_t* DIB = nullptr;
    float low = 0.0f;
    float high = 0.0f;
    plat::hbitmap DDB = nullptr;
};

enum : int { combo_dib = 1, combo_ddb = 2, combo_both = 3 };

COMBO_BITMAP* new_combo_bitmap(int width, int height);
int create_combo_bitmap(plat::hdc dc, COMBO_BITMAP* bitmap, int slot, float low, float high,
                        int flags);
int destroy_combo_bitmap(COMBO_BITMAP** bitmap, int flags);
COMBO_BITMAP* duplicate_combo_bitmap(plat::hdc dc, COMBO_BITMAP* bitmap, int flags);
int clear_combo_bitmap(plat::hdc dc, COMBO_BITMAP* bitmap, int flags);

// The shared memory context with the DDB and the slot's palette selected,
// or none (outputs zeroed).
plat::hdc capture_ddb(plat::hdc dc, COMBO_BITMAP* bitmap, int* width, int* height, int* colours);
void release_combo_dc();

int paint_combo_bitmap(plat::hdc dc, int x, int y, COMBO_BITMAP* bitmap, int flags);
int paint_partial_combo_bitmap(plat::hdc dc, int x, int y, int width, int height,
                               COMBO_BITMAP* bitmap, int sx, int sy, int flags);
int paint_scombo_bitmap(plat::hdc dc, int x, int y, int width, int height, COMBO_BITMAP* bitmap,
                        int flags);
int paint_partial_scombo_bitmap(plat::hdc dc, int x, int y, int width, int height,
                                COMBO_BITMAP* bitmap, int sx, int sy, int swidth, int sheight,
                                int flags);
int DDBtoComboDIB(plat::hdc dc, COMBO_BITMAP* bitmap, int width, int height, plat::hbitmap ddb,
                  int sx, int sy);

// The byte size of the pixel rows, 0 on failure.
int get_dib_info(COMBO_BITMAP* bitmap, int* width, int* height, int* colours, float* low,
                 float* high);
int value_to_colour_index(const COMBO_BITMAP* bitmap, int colours, float value);
int get_data_sub_range(const COMBO_BITMAP* bitmap, int index, float* lower, float* upper,
                       float* middle);
int set_dib_data(COMBO_BITMAP* bitmap, int x, int y, int width, int height, const uint8_t* codes);
// New array (std::free) of width x height colour codes, or none.
uint8_t* get_dib_data(COMBO_BITMAP* bitmap, int x, int y, int width, int height);
int set_dib_pixel(COMBO_BITMAP* bitmap, int x, int y, float value);
int put_dib_pixel(COMBO_BITMAP* bitmap, int x, int y, float value);
int get_dib_pixel(COMBO_BITMAP* bitmap, int x, int y, float* value);
int get_dib_code(const COMBO_BITMAP* bitmap, int x, int y);
int put_dib_code(COMBO_BITMAP* bitmap, int x, int y, int code);
int combo_bitmap_device_width(plat::hdc dc, const COMBO_BITMAP* bitmap, float* inches);
int combo_bitmap_device_height(plat::hdc dc, const COMBO_BITMAP* bitmap, float* inches);

COMBO_BITMAP* new_combo_btm(plat::hwnd window, const char* name, int slot, float low, float high);
// Bits per pixel of a BMP file, or a negative code: -1 no path, -2 not
// opened, -3 not a valid file, -4 size not readable, -5 file header not
// readable, -6 info header not readable.
int get_bmp_bit_count(const char* path);
