// Small field codecs that several cross-section and well records share:
// a colour as three 16-bit parts, a line attribute (colour, width, style
// byte) and the 64-byte entity header of layout entities and SEG-Y styles.
//
// Colours are held in memory as one int: red + green x 256 + blue x 65536
// (each part its low 8 bits). Every routine writes or reads exactly its
// width at the given address; callers size their buffers.
#pragma once
#include "store/records/field_layout.h"

#include <cstdint>

constexpr int rgb16_size = 6;
constexpr int line_attr_size = 11;
constexpr int ent_header_size = 64;

// The stored header of an entity: five ints, eight bytes carried as they
// stand and a name of at most 31 characters.
struct ent_header_block {
    int32_t ints[5];
    uint8_t raw[8];
    char name[32];
};

namespace rgb16_rec {
using layout::field;
using layout::ftype;
inline constexpr field red{0, 2, ftype::i16, "red"};
inline constexpr field green{2, 2, ftype::i16, "green"};
inline constexpr field blue{4, 2, ftype::i16, "blue"};
inline constexpr field table[] = {red, green, blue};
static_assert(layout::table_fits(table, rgb16_size));
} // namespace rgb16_rec

namespace line_attr_rec {
using layout::field;
using layout::ftype;
inline constexpr field colour{0, 6, ftype::i16, "colour"};
inline constexpr field width{6, 4, ftype::i32, "width"};
inline constexpr field style{10, 1, ftype::i8, "style"};
inline constexpr field table[] = {colour, width, style};
static_assert(layout::table_fits(table, line_attr_size));
} // namespace line_attr_rec

namespace ent_header_rec {
using layout::field;
using layout::ftype;
inline constexpr field ints{0, 20, ftype::i32, "five ints"};
inline constexpr field raw{20, 8, ftype::i8, "eight bytes"};
inline constexpr field name{28, 32, ftype::text, "name"};
inline constexpr field value{60, 4, ftype::i32, "value"};
inline constexpr field table[] = {ints, raw, name, value};
static_assert(layout::table_fits(table, ent_header_size));
} // namespace ent_header_rec

int get_rgb16(const uint8_t* bytes);
void put_rgb16(uint8_t* bytes, int colour);

void get_line_attr(int* colour, int32_t* width, char* style, const uint8_t* bytes);
// Returns the bytes written, 11.
int put_line_attr(uint8_t* bytes, int colour, int32_t width, char style);

// Fills the header block from 64 bytes and returns the int at offset 60.
int32_t get_ent_header(ent_header_block* header, const uint8_t* bytes);
// Writes the 64 bytes: the block's fields and the int at offset 60. The
// name is cut to 31 characters; the bytes behind it are zero.
void put_ent_header(uint8_t* bytes, const ent_header_block* header, int32_t value);
