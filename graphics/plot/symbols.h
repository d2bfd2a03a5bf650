// Plot symbols of symbol.spt: point markers made of a few parts (circles,
// diamonds, squares, triangles, spokes, pointers) whose flags say which
// sectors are filled. The file, its readers, the table and the drawing of a
// symbol on a device context with its own pen and brush.
//
// symbol.spt is text: lines starting with '@' and empty lines are skipped;
// a symbol is a header line "id,n,name" followed by n definition lines of up
// to 12 comma-separated integers (shape code, size percentage, parameters).
#pragma once
#include "platform/gdi/gdi.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

constexpr int symbol_table_size = 100;

using symbol_line = std::array<int8_t, 12>;

struct symbol_def {
    int8_t id = 0;
    std::vector<symbol_line> lines;
};

// Shape codes of byte 0.
enum : int {
    sym_shape_circle = 0,
    sym_shape_diamond = 1,
    sym_shape_square = 2,
    sym_shape_triangle = 3,
    sym_shape_spokes = 4,
    sym_shape_pointer = 5
};

// Reads the symbols of a symbol.spt text. A symbol whose id or values do
// not fit a signed byte, or whose spokes never end (a step of 0 or less),
// is refused with a message naming its line; reading goes on.
std::vector<symbol_def> parse_symbols(const std::string& text, std::vector<std::string>* refused);

// Fills the table from symbol.spt in GENERAL/SYMBOL_PATH of the settings
// file, else in the given folder (which is then stored there). A missing or
// unreadable file is reported in a box; the table stays empty. Returns 0, or
// -1 when no file could be read.
int read_sym(int* count, std::vector<symbol_def>* table, const char* folder);

// Reads the symbol names (at most 100); their number, 0 when the file
// cannot be opened, -1 for a symbol with fewer lines than it promises.
int real_file_symbols(const char* path, std::vector<std::string>* names);

// The module's table: read once, then kept until free_symbols.
int load_symbols(const char* folder);
void free_symbols();
const std::vector<symbol_def>& symbol_table();
// The same table for the loaders to fill.
std::vector<symbol_def>& symbol_table_for_loading();
const symbol_def* find_symbol(const std::vector<symbol_def>& table, int id);

// Flag i of the eight part flags moves to (i + 2q) mod 8.
void sym_rotate_flags(const int8_t in[8], int8_t out[8], int q);
// The remainder of (direction + q) by 4 with the sign of the sum.
int sym_direction(int direction, int q);

// Draws the symbol at (x, y), size in device units, angle a multiple of 90
// degrees, in the colour with the pen width.
void draw_symbol(plat::hdc dc, int x, int y, double size, int angle, int id,
                 plat::colorref colour, int pen_width);
