// Entities of a cross-section layout in the cross-section file: layout
// elements (record 109, one record per kind with the kind as subkey),
// bitmaps placed on the page (record 110, numbered from 0) and plot
// annotations with lines of text (record 111, numbered from 0).
//
// An entity owns its text lines and its bitmap file name (C allocator);
// xsec_free_entity releases them. Arrays of entities are grown by the
// readers with realloc, so they are allocated with the C allocator too.
#pragma once
#include "store/records/field_layout.h"
#include "store/records/record_store.h"
#include "store/records/xsec_codecs.h"

#include <cstdint>
#include <span>
#include <vector>

// Entity kinds with a storage of their own.
constexpr int ENT_PLOT_ANNOT = 5;   // record 111
constexpr int ENT_BITMAP = 20;      // record 110

struct xsec_entity {
    int32_t kind;            // 1, 2, 3, 4, 6, 12, 13, 19: record 109; 5: record 111; 20: record 110
    int32_t number;
    int32_t state[4];        // display state, not stored
    float p1, p2, p3, p4;    // corners
    int32_t value1;
    int32_t line_int1;       // line group: int, colour, int, float
    int line_colour;
    int32_t line_int2;
    float line_float;
    int colour2;
    int32_t value2;
    int32_t header_value;    // the int stored at the end of the entity header
    ent_header_block header;
    int32_t line_count;
    int32_t longest_line;    // set by the readers
    char** lines;            // line_count owned texts, or none
    char* bitmap_file;       // bitmap entities: owned, or none
    float k6_f1, k6_f2;      // kind 6 values
    int32_t k6_int;
    int32_t ints[2];         // cleared by the writer for kinds 1 and 6
    float q1, q2, q3, q4;    // kind 1 values
};

constexpr int ent_common_size = 52;
constexpr int ent_line_size = 18;
constexpr int ent_text_slot = 128;        // one text line, at most 127 characters
constexpr int ent_bitmap_name_size = 260;
constexpr int ent_style_size = 181;

namespace ent_common_rec {
using layout::field;
using layout::ftype;
inline constexpr field p1{0, 4, ftype::f32, "p1"};
inline constexpr field p3{4, 4, ftype::f32, "p3"};
inline constexpr field p2{8, 4, ftype::f32, "p2"};
inline constexpr field p4{12, 4, ftype::f32, "p4"};
inline constexpr field number{16, 4, ftype::i32, "number"};
inline constexpr field value1{20, 4, ftype::i32, "value 1"};
inline constexpr int line_at = 24;
inline constexpr field colour2{42, 6, ftype::i16, "colour 2"};
inline constexpr field value2{48, 4, ftype::i32, "value 2"};
inline constexpr field table[] = {p1, p3, p2, p4, number, value1, colour2, value2};
static_assert(layout::table_fits(table, ent_common_size));
} // namespace ent_common_rec

namespace ent_line_rec {
using layout::field;
using layout::ftype;
inline constexpr field int1{0, 4, ftype::i32, "line int 1"};
inline constexpr field colour{4, 6, ftype::i16, "line colour"};
inline constexpr field int2{10, 4, ftype::i32, "line int 2"};
inline constexpr field value{14, 4, ftype::f32, "line value"};
inline constexpr field table[] = {int1, colour, int2, value};
static_assert(layout::table_fits(table, ent_line_size));
} // namespace ent_line_rec

// Header parts of record 109 by kind: where the common block and the entity
// header stand, and the values of kinds 1 and 6 in front of them.
namespace ent_layout_rec {
using layout::field;
using layout::ftype;
struct kind_layout {
    int kind;
    int header_size;
    int common_at;
    int header_at;
    bool lines;   // the text lines form the data part
};
inline constexpr kind_layout kinds[] = {
    {1, 132, 16, 68, false},  {2, 116, 0, 52, true},   {3, 116, 0, 52, true},   {4, 116, 0, 52, true},
    {6, 128, 12, 64, false},  {12, 116, 0, 52, false}, {13, 116, 0, 52, false}, {19, 116, 0, 52, true},
};
inline constexpr kind_layout plot_annot{ENT_PLOT_ANNOT, 116, 0, 52, true};
inline constexpr field q1{0, 4, ftype::f32, "q1"};
inline constexpr field q3{4, 4, ftype::f32, "q3"};
inline constexpr field q2{8, 4, ftype::f32, "q2"};
inline constexpr field q4{12, 4, ftype::f32, "q4"};
inline constexpr field kind1[] = {q1, q3, q2, q4};
static_assert(layout::table_fits(kind1, 16));
inline constexpr field k6_f1{0, 4, ftype::f32, "kind 6 value 1"};
inline constexpr field k6_f2{4, 4, ftype::f32, "kind 6 value 2"};
inline constexpr field k6_int{8, 4, ftype::i32, "kind 6 int"};
inline constexpr field kind6[] = {k6_f1, k6_f2, k6_int};
static_assert(layout::table_fits(kind6, 12));
} // namespace ent_layout_rec

// The style block (no stored record of this system uses it).
struct ent_style {
    int line1_colour;
    int32_t line1_width;
    char line1_style;
    float f1;
    int32_t i1, i2;
    int line2_colour;
    int32_t line2_width;
    char line2_style;
    float f2;
    char b1;
    int32_t i3;
    int colour;
    int32_t i4;
    ent_header_block header1;
    int32_t header1_value;
    ent_header_block header2;
    int32_t header2_value;
};

namespace ent_style_rec {
using layout::field;
using layout::ftype;
inline constexpr field line1{0, 11, ftype::i8, "line attribute 1"};
inline constexpr field f1{11, 4, ftype::f32, "float 1"};
inline constexpr field i1{15, 4, ftype::i32, "int 1"};
inline constexpr field i2{19, 4, ftype::i32, "int 2"};
inline constexpr field line2{23, 11, ftype::i8, "line attribute 2"};
inline constexpr field f2{34, 4, ftype::f32, "float 2"};
inline constexpr field b1{38, 1, ftype::i8, "byte"};
inline constexpr field i3{39, 4, ftype::i32, "int 3"};
inline constexpr field colour{43, 6, ftype::i16, "colour"};
inline constexpr field i4{49, 4, ftype::i32, "int 4"};
inline constexpr field header1{53, 64, ftype::i8, "entity header 1"};
inline constexpr field header2{117, 64, ftype::i8, "entity header 2"};
inline constexpr field table[] = {line1, f1, i1, i2, line2, f2, b1, i3, colour, i4, header1, header2};
static_assert(layout::table_fits(table, ent_style_size));
} // namespace ent_style_rec

// Blocks. Each routine reads or writes exactly its size at bytes.
void ent_put_common(uint8_t* bytes, const xsec_entity* e);
void ent_get_common(const uint8_t* bytes, xsec_entity* e);
void ent_put_line(uint8_t* bytes, const xsec_entity* e);
void ent_get_line(const uint8_t* bytes, xsec_entity* e);
// Copies each line (at most 127 characters) into its 128-byte slot of the
// zeroed bytes (128 x line count).
void ent_pack_lines(uint8_t* bytes, const xsec_entity* e);
// Allocates the line array and a 128-byte text per line from the slots
// (e->line_count of them) and sets the longest line. 0, or 1000002 with the
// lines none and the count 0.
int ent_unpack_lines(xsec_entity* e, const uint8_t* bytes);
// The style block: the writer returns its length (181).
int ent_put_style(uint8_t* bytes, const ent_style* style);
void ent_get_style(const uint8_t* bytes, ent_style* style);

// Record codecs of the layout kinds (kind chosen by e->kind) and of plot
// annotations: 0, 1000516 (a header part shorter than the kind's) or 1000002.
int ent_layout_encode(xsec_entity* e, std::vector<uint8_t>* header, std::vector<uint8_t>* data);
int ent_layout_decode(std::span<const uint8_t> header, std::span<const uint8_t> data, xsec_entity* e);
int ent_plotannot_decode(std::span<const uint8_t> header, std::span<const uint8_t> data, xsec_entity* e);
int ent_bitmap_decode(std::span<const uint8_t> header, std::span<const uint8_t> data, xsec_entity* e);

int xsec_putentity(r3_handle handle, xsec_entity* e);
int xsec_getentity(r3_handle handle, xsec_entity* e);
int xsec_put_bitmap_ent(r3_handle handle, const xsec_entity* e, int n);
int xsec_get_bitmap_ent(r3_handle handle, xsec_entity** array, int* count);
int xsec_put_plotannot_ent(r3_handle handle, const xsec_entity* e, int n);
int xsec_get_plotannot_ent(r3_handle handle, xsec_entity** array, int* count);

// Releases what an entity owns (its lines and bitmap file) and clears them.
void xsec_free_entity(xsec_entity* e);
// Releases each entity's parts and the array.
void xsec_free_entities(xsec_entity* array, int count);
