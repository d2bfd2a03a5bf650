// Plot symbols of symbol.spt written as CGM elements: outlines as
// POLYLINEs, filled parts as POLYGONs in the current line and fill
// attributes. CGM's y axis points up: the eighths of diamonds and squares
// run counterclockwise on the plot, and triangle directions are numbered
// right, up, left, down.
#pragma once
#include <cstdint>
#include <cstdio>

// The folder symbol.spt is read from when the settings name none.
void cgm_set_symbol_folder(const char* folder);
// Forgets the loaded symbols; the next symbol reads the file again.
void cgm_free_symbols();
// Reads folder + "symbol.spt" line by line into the drawer's table (the
// symbol folder when none is given, else GENERAL/SYMBOL_PATH); the number
// of symbols read, or -1 when the file cannot be opened (the table is then
// kept).
int cgm_read_symbols(const char* folder);
// The eight part flags of circles, diamonds and squares turned by q
// quarter turns: flag i moves to (i + 2q) mod 8.
void cgm_rotate_flags(const int8_t in[8], int8_t out[8], int q);

// Draws symbol id at (x, y) in VDC, size wide and height high, turned by a
// multiple of 90 degrees. An id that is not in the table draws nothing.
void cgm_draw_symbol(FILE* out, int x, int y, int size, int height, int angle, int id);
