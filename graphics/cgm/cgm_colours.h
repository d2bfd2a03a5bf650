// The colour table of the metafile: RGB colours and the colour indexes
// they were given. Indexes 1 to 100 belong to a logical palette
// (cgm_palsetup); colours met while drawing get 101 and up, each sent once
// as a COLOUR TABLE element.
#pragma once
#include "platform/gdi/gdi.h"

#include <cstdio>

constexpr int cgm_colour_table_size = 15000;
constexpr int cgm_palette_colours = 100;

// Empties the table: every entry free, the next new colour gets 101.
void cgm_clear_colours();
// Number of entries in use or reserved (100 after clearing).
int cgm_colour_count();

int cgm_colour_index(FILE* out, int red, int green, int blue);
int cgm_colour_of(FILE* out, plat::colorref colour);
// Writes the first n colours of a logical palette (as read from it) as
// indexes 1 to n.
void cgm_palsetup(FILE* out, const plat::colorref* palette, int n);
// Gives indexes 1 to n the colours given (cell arrays whose cells count
// from 1) and writes them. The table keeps them, so that a later lookup of
// one of these colours finds its index; a colour that held one of these
// indexes before gets a new one when it is next met.
void cgm_define_colours(FILE* out, const plat::colorref* colours, int n);
