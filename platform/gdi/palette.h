// Logical palettes and palette-indexed device-independent bitmaps.
//
// A logical palette is a list of up to 256 colours. Selected into a context,
// it is what a bitmap painted with palette-relative colours (dib_pal_colors)
// resolves its colour table through, at the moment it is painted: a palette
// whose entries change shows the new colours at the next paint, without the
// bitmap being rebuilt.
//
// The display can be emulated as a palette device of a given size (tests
// do this): realising a palette then writes its colours into an emulated
// system palette and reports how many entries changed. On a true-colour
// display nothing changes and realising reports 0.
#pragma once
#include "platform/gdi/gdi.h"

#include <cstdint>

namespace plat {

struct palette_object;
using hpalette = palette_object*;

struct palette_entry {
    uint8_t red = 0, green = 0, blue = 0, flags = 0;
};

// A new palette of `count` entries (1..256), or none.
hpalette create_palette(const palette_entry* entries, int count);
bool delete_palette(hpalette palette);
int palette_entry_count(hpalette palette);
// Copy entries first .. first + count - 1 (as many as exist); return how many.
int get_palette_entries(hpalette palette, int first, int count, palette_entry* entries);
int set_palette_entries(hpalette palette, int first, int count, const palette_entry* entries);
// The index of the entry nearest to the colour; 0xFFFFFFFF without a palette.
uint32_t get_nearest_palette_index(hpalette palette, colorref colour);

// The palette every context starts with (twenty colours).
hpalette default_palette();
// Selects a palette into a context; returns the one it displaced (the
// default palette when none had been selected), or none on failure.
hpalette select_palette(hdc dc, hpalette palette, bool background);
hpalette current_palette(hdc dc);
// Maps the context's palette into the system palette: the number of system
// entries that changed (0 on a true-colour display), or -1 without a context.
int realize_palette(hdc dc);
bool update_colors(hdc dc);

// Capabilities of a palette device.
enum : int { rastercaps = 38, sizepalette = 104, rc_palette = 0x0100 };
// Makes the display (windows and memory contexts) answer as a device of
// `bits_pixel` bits per pixel; with `palette_size` above 0 it is a palette
// device with a system palette of that size. bits_pixel 0 ends the
// emulation. The system palette starts empty (black).
void emulate_display(int bits_pixel, int palette_size);

// Device-independent bitmaps: `info` is a 40-byte info header followed by
// its colour table, `bits` the rows, bottom row first, each padded to 4
// bytes. With dib_pal_colors the table holds 16-bit indices into the
// context's palette; with dib_rgb_colors 4-byte (blue, green, red, 0)
// entries. Only 8 bits per pixel.
enum : int { dib_rgb_colors = 0, dib_pal_colors = 1 };
// Paints the source rectangle (sx, sy: its left and its bottom row, counted
// from the bottom of the bitmap) at (x, y). `bits` holds scan lines
// first_scan .. first_scan + scan_lines - 1. Returns the rows painted, 0 on
// failure.
int set_dibits_to_device(hdc dc, int x, int y, int width, int height, int sx, int sy,
                         int first_scan, int scan_lines, const void* bits, const uint8_t* info,
                         int usage);
// The source rectangle scaled to the destination's. Returns the rows of
// the source painted, 0 on failure.
int stretch_dibits(hdc dc, int x, int y, int width, int height, int sx, int sy, int swidth,
                   int sheight, const void* bits, const uint8_t* info, int usage, uint32_t rop);

} // namespace plat
