// Display parameters of the wells of a cross section: one block per well,
// all stored together in record 112 (key 1, subkey 0) of the cross-section
// file, as a header part made of the block count and the blocks.
//
// A block owns its two pair lists, its item array (with what the items own)
// and its free text, all with the C allocator; xsec_free_parm_blocks
// releases an array of blocks.
#pragma once
#include "store/records/field_layout.h"
#include "store/records/record_store.h"

#include <cstdint>
#include <span>
#include <vector>

// One of the three lists a display item owns (not stored).
struct xsec_parm_list {
    int32_t length;
    char** texts;     // length owned texts
    void* buffer1;
    void* buffer2;
};

// A display item of a well; the record keeps its last twelve values.
struct xsec_parm_item {
    xsec_parm_list lists[3];
    int32_t ints[9];
    float floats[3];
};

struct xsec_well_parms {
    char text_a[60];       // 60 bytes as they stand
    char text_b[60];
    int32_t a1, a2, a3;    // a2 lies in 0 .. 25000 in a readable block
    int32_t b1;            // stored as one signed byte
    int32_t pair_count;    // n, 0 .. 1000 in a readable block
    int32_t* pairs1;       // n values each, owned
    int32_t* pairs2;
    float f1[5];           // f1 to f5
    int32_t c1;
    int32_t b2;
    float f6[2];           // f6, f7
    int32_t b3;
    int32_t kind;          // kind 4 carries the free text
    float f8[5];           // f8 to f12
    xsec_parm_item* items; // item_count, owned
    char* free_text;       // kind 4: owned, NUL-terminated
    int32_t d[4];
    float f13[5];          // f13 to f17
    int32_t b4;
    float f18[2];          // f18, f19
    int32_t b5, b6;
    int32_t item_count;    // m, 1 .. 200 in a readable block
    int32_t b7;
    float f20[7];          // f20 to f26
    int32_t display[8];    // display state, not stored
};

constexpr int parm_kind_text = 4;
constexpr int parm_max_items = 200;
constexpr int parm_max_pairs = 1000;
constexpr int parm_max_a2 = 25000;

// The fixed stretches of a block: the head (offset 0), the middle after the
// pairs (P = 142 + 8n), one item (48 bytes each from P + 58) and the tail
// (R, after the items and, for kind 4, the text's length and bytes).
namespace parm_rec {
using layout::field;
using layout::ftype;
inline constexpr field count{0, 4, ftype::i32, "block count"};
inline constexpr int head_size = 142;
inline constexpr field m{0, 4, ftype::i32, "item count"};
inline constexpr field n{4, 4, ftype::i32, "pair count"};
inline constexpr field kind_byte{8, 1, ftype::i8, "kind byte"};
inline constexpr field text_a{9, 60, ftype::i8, "text A"};
inline constexpr field text_b{69, 60, ftype::i8, "text B"};
inline constexpr field a1{129, 4, ftype::i32, "a1"};
inline constexpr field a2{133, 4, ftype::i32, "a2"};
inline constexpr field a3{137, 4, ftype::i32, "a3"};
inline constexpr field b1{141, 1, ftype::i8, "b1"};
inline constexpr field head[] = {m, n, kind_byte, text_a, text_b, a1, a2, a3, b1};
static_assert(layout::table_fits(head, head_size));
inline constexpr int pair_size = 8;
inline constexpr field pair1{0, 4, ftype::i32, "pair value 1"};
inline constexpr field pair2{4, 4, ftype::i32, "pair value 2"};
inline constexpr int middle_size = 58;
inline constexpr field f1{0, 20, ftype::f32, "f1 to f5"};
inline constexpr field c1{20, 4, ftype::i32, "c1"};
inline constexpr field b2{24, 1, ftype::i8, "b2"};
inline constexpr field f6{25, 8, ftype::f32, "f6, f7"};
inline constexpr field b3{33, 1, ftype::i8, "b3"};
inline constexpr field kind{34, 4, ftype::i32, "kind"};
inline constexpr field f8{38, 20, ftype::f32, "f8 to f12"};
inline constexpr field middle[] = {f1, c1, b2, f6, b3, kind, f8};
static_assert(layout::table_fits(middle, middle_size));
inline constexpr int item_size = 48;
inline constexpr field item_ints{0, 36, ftype::i32, "nine ints"};
inline constexpr field item_floats{36, 12, ftype::f32, "three floats"};
inline constexpr field item[] = {item_ints, item_floats};
static_assert(layout::table_fits(item, item_size));
inline constexpr field text_length{0, 4, ftype::i32, "text length"};
inline constexpr int tail_size = 76;
inline constexpr field d{0, 16, ftype::i32, "d1 to d4"};
inline constexpr field f13{16, 20, ftype::f32, "f13 to f17"};
inline constexpr field b4{36, 1, ftype::i8, "b4"};
inline constexpr field f18{37, 8, ftype::f32, "f18, f19"};
inline constexpr field b5{45, 1, ftype::i8, "b5"};
inline constexpr field b6{46, 1, ftype::i8, "b6"};
inline constexpr field b7{47, 1, ftype::i8, "b7"};
inline constexpr field f20{48, 28, ftype::f32, "f20 to f26"};
inline constexpr field tail[] = {d, f13, b4, f18, b5, b6, b7, f20};
static_assert(layout::table_fits(tail, tail_size));
} // namespace parm_rec

// The record's header part: the count, the blocks and one zero byte per
// block at the end. Negative counts are written as 0 and missing arrays as
// zeros. Empty when memory runs out.
std::vector<uint8_t> parms_encode(const xsec_well_parms* blocks, int count);

// Decodes the blocks. A block out of bounds (item count, pair count or a2)
// keeps its place as a cleared block and is reported through *bad_block
// (the first such, counted from 0; -1 when none); a block that cannot be
// delimited (negative counts, or running past the record) ends the reading
// there, the blocks before it kept. Returns 0 when every block was good,
// 1000516 when some were not, 1000002 when memory ran out (nothing kept).
int parms_decode(std::span<const uint8_t> record, xsec_well_parms** blocks, int* count, int* bad_block);

// Writes the blocks as record 112: 1, or 0 with the fault on the stack.
int xsec_put_parm_blocks(r3_handle handle, const xsec_well_parms* blocks, int count);
// Reads record 112: 1 when blocks were read (a bad block is also reported
// on the stack, under "ReadParameterRecord()"), 0 when none were (no record,
// a fault, or nothing readable).
int read_parm_blocks(r3_handle handle, xsec_well_parms** blocks, int* count);

// Releases the items of a block (what each item's lists own, then the item
// array) and clears the block's pointer to them.
void free_param_records(xsec_well_parms* block, int item_count);
// Releases every block's pair lists, items and free text, then the array.
void xsec_free_parm_blocks(xsec_well_parms* blocks, int count);
