// Windows bitmap files (.bmp): a reader that loads a file into a packed
// device-independent bitmap in memory (header, colour table, pixels in one
// allocation), a writer that stores a bitmap as an 8-bit file with a
// 256-colour table, accessors that know both header kinds (the 12-byte core
// header and the info header), and a centred copy onto a device context.
// Multi-byte fields are little-endian in the file.
#pragma once
#include "platform/gdi/gdi.h"

#include <cstdint>
#include <vector>

// A packed DIB the caller frees with std::free, or none (error stack set).
// The file is found whatever the case of its name, and checked before it
// is trusted: its type, the header, bit count and colour table against its
// length (a size field smaller than the file is accepted, one beyond it is
// a cut file); pixels that start after a gap are moved up behind the
// table, and rows stored from the top (a negative height) are turned to
// the usual bottom-up order with a positive height.
uint8_t* DIBitmap_read_bmp(const char* path);
// Reads a packed DIB from file bytes; the same checks (for the fuzzer and
// the reader). size_out receives the DIB's length.
uint8_t* dib_from_file_bytes(const uint8_t* bytes, size_t length, size_t* size_out,
                             const char* path);

// 0 written, 1 failed (error stack set).
int DIBitmap_write_bmp(const char* path, plat::hbitmap bitmap);
// The whole file DIBitmap_write_bmp writes for a bitmap (8 bits, 256-colour
// table, rows from the bottom), in *file; false when the bitmap cannot be
// read.
bool bmp_file_image(plat::hbitmap bitmap, std::vector<uint8_t>* file);

int dib_header_size(const uint8_t* dib);
int dib_width(const uint8_t* dib);
int dib_height(const uint8_t* dib);
int dib_bit_count(const uint8_t* dib);
// Colour table entries and their size in bytes (3 for a core header).
int dib_colour_entries(const uint8_t* dib);
const uint8_t* dib_bits(const uint8_t* dib);
// Bytes per row of pixels.
int dib_stride(int width, int bits);

// A device bitmap of the DIB's pixels.
plat::hbitmap dib_to_ddb(plat::hdc dc, const uint8_t* dib);
// Copies the whole bitmap centred into the rectangle (x, y, width, height).
void blt_centred(plat::hdc dc, plat::hbitmap bitmap, int width, int height, int x, int y);
