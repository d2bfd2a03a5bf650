// The lower layer of the combo bitmaps: packed 8-bit DIBs whose colour
// table holds 16-bit indices into a slot's palette, device bitmaps (DDBs)
// and the transfers between them. Results are 1, or -1 on failure (the
// error on the stack).
//
// Packed DIB, one zeroed allocation of 552 + row x height bytes: a 40-byte
// info header (width, positive height so rows are stored bottom-up, one
// plane, 8 bits, no compression, 256 colours important), 256 16-bit palette
// indices (entry i holds i below n + 16 and n beyond), then the rows.
#pragma once
#include "platform/gdi/gdi.h"

#include <cstdint>

constexpr int dib_info_size = 40;
constexpr int dib_table_size = 256 * 2;
constexpr int dib_bits_offset = dib_info_size + dib_table_size;

int dib_row_bytes(int width);
uint8_t* dib_pixels(uint8_t* dib);
const uint8_t* dib_pixels(const uint8_t* dib);

int CreateDIB(uint8_t** dib, int width, int height, int colours);
int DestroyDIB(uint8_t** dib);
// Copies a rectangle (sx, sy from the top-left of the source) into the
// bottom rows of the destination.
int CopyDIB(uint8_t* dest, int width, int height, const uint8_t* source, int sx, int sy);
int CreateDDB(plat::hdc dc, plat::hbitmap* bitmap, int width, int height);
int DestroyDDB(plat::hbitmap* bitmap);
int DuplicateDDB(plat::hdc dc, plat::hbitmap dest, plat::hbitmap source);
// Copies a rectangle, leaving out the source pixels of the transparent colour.
int TBitBlt(plat::hdc dest, int x, int y, int width, int height, plat::hdc source, int sx, int sy,
            plat::colorref transparent);
