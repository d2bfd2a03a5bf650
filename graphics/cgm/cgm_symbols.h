// Plot symbols of symbol.spt written as CGM elements: outlines as
// POLYLINEs, filled parts as POLYGONs in the current line and fill
// attributes. CGM's y axis points up: the eighths of diamonds and squares
// run counterclockwise on the plot, and triangle directions are numbered
// right, up, left, down.
#pragma once
#include <cstdio>

// The folder symbol.spt is read from when the settings name none.
void cgm_set_symbol_folder(const char* folder);
// Forgets the loaded symbols; the next symbol reads the file again.
void cgm_free_symbols();

// Draws symbol id at (x, y) in VDC, size wide and height high, turned by a
// multiple of 90 degrees. An id that is not in the table draws nothing.
void cgm_draw_symbol(FILE* out, int x, int y, int size, int height, int angle, int id);
