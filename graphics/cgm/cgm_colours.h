// The colour table of the metafile: RGB colours and the colour indexes
// they were given. The file declares indexes up to 255, the most that
// metafile readers take, and defines each index once: readers keep the
// first definition of an index, so an index never changes its colour
// within a file. Indexes 1 to 100 belong to a logical palette
// (cgm_palsetup); colours met while drawing get 101 and up, then the
// indexes of 1 to 100 that no palette holds.
//
// Past the table a colour is drawn in the nearest colour the table holds,
// and a uniform colour cube keeps that near. A pen, text or fill colour
// takes a free index while 125 stay free, the room of a cube of five
// levels a channel (0, 64, 128, 191, 255); the first such colour that finds
// no index defines the cube in the free indexes, and from then on every
// new colour is drawn no farther away than the nearest cube colour: at most
// 32 off in each channel (55 apart). When shades have left less room, the
// cube has the most levels that fit (at least three: 64 off at most).
//
// The shades of a colour scale (a raster's classes) leave the last 32 free
// indexes to the colours that must stay exact: past that a shade is drawn
// in the nearest colour held, which on a scale is a neighbouring shade
// (or, once the cube is in, no farther than a cube colour).
#pragma once
#include "platform/gdi/gdi.h"

#include <cstdio>

constexpr int cgm_colour_limit = 255;
constexpr int cgm_palette_colours = 100;
constexpr int cgm_colour_reserve = 32;
constexpr int cgm_cube_levels = 5;
constexpr int cgm_cube_colours = cgm_cube_levels * cgm_cube_levels * cgm_cube_levels;
// The most a colour is off its nearest colour of the full cube in one channel.
constexpr int cgm_colour_error = 32;

// The value of level k (0 .. levels - 1) of a cube in a channel.
int cgm_cube_level(int levels, int k);
// The levels a channel of the largest cube that fits the free indexes has
// (at most cgm_cube_levels, at least 2).
int cgm_cube_levels_for(int free_indexes);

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
