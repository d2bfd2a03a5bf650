// The colour table of the metafile: RGB colours and the colour indexes
// they were given. The file declares indexes up to 255, the most that
// metafile readers take, and defines each index once: readers keep the
// first definition of an index, so an index never changes its colour
// within a file. Indexes 1 to 100 belong to a logical palette
// (cgm_palsetup); colours met while drawing get 101 and up, then the
// indexes of 1 to 100 that no palette holds.
//
// The last 125 free indexes are kept for a uniform colour cube of five
// levels a channel (0, 64, 128, 191, 255). The first colour that finds no
// index of its own defines the cube, and from then on a new colour is drawn
// in the nearest colour the table holds, which is no farther than the
// nearest cube colour: at most 32 off in each channel, 32 x sqrt(3) (55)
// apart.
//
// The shades of a colour scale (a raster's classes) leave a further 32
// free indexes to the colours that must stay exact (pens, text, fills):
// past that a shade is drawn in the nearest colour held, a neighbouring
// shade or a colour of the cube.
#pragma once
#include "platform/gdi/gdi.h"

#include <cstdio>

constexpr int cgm_colour_limit = 255;
constexpr int cgm_palette_colours = 100;
constexpr int cgm_colour_reserve = 32;
constexpr int cgm_cube_levels = 5;
constexpr int cgm_cube_colours = cgm_cube_levels * cgm_cube_levels * cgm_cube_levels;
// The most a colour is off its nearest cube colour in one channel.
constexpr int cgm_colour_error = 32;

// The value of level k (0 .. cgm_cube_levels - 1) of the cube in a channel.
int cgm_cube_level(int k);

// Empties the table: every index free, the next new colour gets 101.
void cgm_clear_colours();
// Number of indexes in use or held for a palette: 100 after clearing, 255
// when every index holds a colour.
int cgm_colour_count();

int cgm_colour_index(FILE* out, int red, int green, int blue);
int cgm_colour_of(FILE* out, plat::colorref colour);
// The index of a shade of a colour scale.
int cgm_shade_of(FILE* out, plat::colorref colour);
// Writes the first n colours of a logical palette (at most 100) as indexes
// 1 to n; later lookups of these colours find them.
void cgm_palsetup(FILE* out, const plat::colorref* palette, int n);
