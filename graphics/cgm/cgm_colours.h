// The colour table of the metafile: RGB colours and the colour indexes
// they were given. The file declares indexes up to 255, the most that
// metafile readers take, and defines each index once, before its first
// use: readers keep the first definition of an index, so an index never
// changes its colour within a file. Indexes 1 to 100 belong to a logical
// palette (cgm_palsetup); colours met while drawing get 101 and up, then
// the indexes of 1 to 100 that no palette holds, each defined where it is
// first asked for.
//
// While the plot's colours fit the table every colour is drawn exactly.
// A colour met once the table is full gets a stand-in value above 255
// (which the element writers accept wherever an index goes), and settles
// the table: what the indexes end with depends only on what they hold,
// which no later colour changes. The first colours keep their indexes (130
// without a palette), the others become the colours of a cube of five
// levels a channel (0, 64, 128, 191, 255), and every colour without an
// index of its own is drawn in the colour of the settled table nearest to
// it, the one whose worst channel is least off: at most 32 off in each
// channel. From then on every value goes out as the index it is drawn in.
// What was written before, the COLOUR TABLE elements and every index that
// moved where it stands, is rewritten in place there and then, while it is
// all the file holds (at the close when a lookup with no file settled the
// table), each index still defined once and before its first use. A
// palette set up after the settling leaves the settled table as it is.
#pragma once
#include "platform/gdi/gdi.h"

#include <cstdint>
#include <cstdio>
#include <string>

constexpr int cgm_colour_limit = 255;
constexpr int cgm_palette_colours = 100;
constexpr int cgm_cube_levels = 5;
constexpr int cgm_cube_colours = cgm_cube_levels * cgm_cube_levels * cgm_cube_levels;
// The most a colour is off its nearest colour of the full cube in one channel.
constexpr int cgm_colour_error = 32;
// The most drawn colours whose indexes stay whatever comes after them:
// the table less the cube.
constexpr int cgm_fixed_colours = cgm_colour_limit - cgm_cube_colours;

// The value of level k (0 .. levels - 1) of a cube in a channel.
int cgm_cube_level(int levels, int k);

// Empties the table: every index free, the next new colour gets 101.
void cgm_clear_colours();
// Number of indexes in use or held for a palette: 100 after clearing, 255
// when every index holds a colour.
int cgm_colour_count();

// The colour's index, defined in the file when the colour is new; a value
// above 255 for a colour met once the table is full (see above).
int cgm_colour_index(FILE* out, int red, int green, int blue);
int cgm_colour_of(FILE* out, plat::colorref colour);
// The index of a shade of a colour scale (a raster's class), given as any
// other colour's.
int cgm_shade_of(FILE* out, plat::colorref colour);
// Writes the first n colours of a logical palette (at most 100) as indexes
// 1 to n; later lookups of these colours find them.
void cgm_palsetup(FILE* out, const plat::colorref* palette, int n);

// For the element writers. Whether an index given now may still move when
// the table is settled: while none may, nothing needs noting. None may
// before the table's first free colours are taken, nor once it is settled.
bool cgm_colours_may_move();
// Whether this index may move.
bool cgm_index_moves(int index);
// Whether a colour went past the table and settled it.
bool cgm_colours_settled();
// What stands in the file for a value (index or stand-in): the value
// itself until the table is settled, then the index it is drawn in.
int cgm_index_standing(int index);
// Notes where a 16-bit index field stands in the stream (the offset of its
// first byte) and the index it was given.
void cgm_note_index(long offset, int index);
// Notes a block of cells at offset: ny rows of nx cells, stride bytes a
// row, width (1 or 2) bytes a cell. cells, when given, are the nx x ny
// indexes as handed to the writer (stand-ins among them), row by row.
void cgm_note_cells(long offset, int nx, int ny, int stride, int width, const int16_t* cells);
// At the close of the plot written to out: rewrites what moved at the
// settling of its table where the settling could not (in one pass over the
// file in order), and says whether all of it was rewritten; nothing when
// the plot's colours fit. out must be open for reading and writing, and be
// the file whose places were noted. 0, or -1 with the reason in *why: the
// system's text for the call that failed, or that the file ends before a
// noted place.
int cgm_settle_colours(FILE* out, std::string* why);
