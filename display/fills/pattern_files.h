// The files of a pattern set, in the user's pattern folder (USER_PATH of a
// settings section the caller names):
//   pattern.fll  a 30-byte header ("PATTERN.FLL" CR LF, the count at 13,
//                at 17 the 8-byte mark of the pattern.dat it belongs to,
//                zero in tables written without one) and a body of
//                count x 1152 bytes holding the count pattern records of
//                264 bytes each, packed, the rest zero;
//   pattern.dat  one whole 8-bit Windows bitmap image for every bitmap
//                pattern, in record order, back to back.
// The older layout kept each bitmap as a bitmap file of its own beside
// pattern.fll (or pattern.kvo) and had no pattern.dat; the first load
// converts it.
//
// What must stay true: a save replaces both files or neither, and a reader
// never takes one file of a pair with the other of another, even after a
// save was killed between its renames. pattern.dat and pattern.fll are
// written beside the old ones and renamed over them, the bitmaps first, the
// old pattern.dat kept as pattern.dat.prev until the table is in; the table
// carries the mark (a hash) of its bitmaps, and the reader takes the one
// of pattern.dat and pattern.dat.prev that the mark names, or refuses the
// pair. The next save puts such a pair right and removes what killed saves
// left. A failed bitmap write stops the save. Names of bitmap files read
// from a pattern file are plain names inside the pattern folder: no path
// leads out of it.
//
// A path given to these routines names pattern.fll (or, ending with a
// separator, the folder); the bitmap images go into the file of the same
// stem with ".dat", and the older layout's bitmap files are looked for in
// its folder. Without a path the folder is USER_PATH of the section.
#pragma once
#include "display/fills/fill_set.h"

#include <cstdint>

// The pattern record's fields.
constexpr int pattern_header_size = 30;
constexpr int pattern_record_size = 264;
constexpr int pattern_body_stride = 1152; // body bytes per pattern

// Loads the set; converts an older layout first when there is no
// pattern.dat. The device bitmaps are made compatible with dc. None on any
// fault (error stack set, under "fill_init").
fill_set* fill_init(plat::hdc dc, const char* path, const char* section);
// Writes pattern.fll and pattern.dat of a set; faults on the error stack
// (under "fill_write").
void fill_write(const char* path, const fill_set* set, const char* section);

// The older layout (faults under "fill_init" and "fill_write"):
// pattern.fll, or pattern.kvo where there is none, and one bitmap file per
// bitmap pattern; the writer takes the folder of section [K47] and writes
// the bitmap files under their names in lower case.
fill_set* fill_init_bmp(plat::hdc dc, const char* path, const char* section);
void fill_write_bmp(const char* path, const fill_set* set);

// Appends one bitmap as an 8-bit image to an open pattern.dat: 0, or 1 on a
// fault (error stack set, under "DIBitmap_write").
int DIBitmap_write(int fh, plat::hbitmap bitmap);
// Reads the next image of an open pattern.dat as a packed bitmap the caller
// frees with std::free, or none (error stack set, under "DIBitmap_read").
// Its sizes are checked against what is left of the file before anything
// is allocated, its headers as the bitmap-file reader checks them.
uint8_t* DIBitmap_read(int fh);

// Whether a bitmap file name read from a pattern file is a plain name in
// the pattern folder (not empty, no separator, not "." or "..").
bool pattern_file_name_plain(const char* name);
