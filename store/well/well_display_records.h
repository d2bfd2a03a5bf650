// Records that keep how a well is shown: its track layout (record 86), the
// annotation texts above and below its plot (records 71 and 72) and the
// fills between its curves (record 76). All lie under key 1 and the data
// set's subkey.
//
// What must stay true: the fill reader decodes only the entries the data part
// holds, whatever count the header gives, and hands back only live entries;
// texts always end within their fields.
#pragma once
#include "store/records/field_layout.h"
#include "store/records/record_store.h"
#include "store/well/well_records.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

// ---- track layout ------------------------------------------------------------------

struct layout_row {
    char text[128]; // at most 127 characters
};

struct well_layout {
    char text1[128] = {};
    char text2[128] = {};
    char text3[128] = {};
    int32_t int1 = 0;
    float floats1_3[3] = {};
    int32_t ints2_8[7] = {};
    std::vector<layout_row> rows; // the row count is rows.size()
    float float4 = 0;
    char code[12] = {}; // all 12 bytes may hold characters: not NUL-terminated
    int32_t int9 = 0;
    int32_t int10 = 0;
};

namespace layout_rec {
using layout::field;
using layout::ftype;
inline constexpr int header_size = 508;
inline constexpr field text1{0, 128, ftype::text, "text 1"};
inline constexpr field text2{128, 128, ftype::text, "text 2"};
inline constexpr field text3{256, 128, ftype::text, "text 3"};
inline constexpr field int1{384, 4, ftype::i32, "int 1"};
inline constexpr field floats1_3{388, 12, ftype::f32, "floats 1-3"};
inline constexpr field ints2_8{400, 28, ftype::i32, "ints 2-8"};
inline constexpr field float4{428, 4, ftype::f32, "float 4"};
inline constexpr field code{432, 12, ftype::text, "code"}; // a bounded copy of 12 bytes
inline constexpr field int9{444, 4, ftype::i32, "int 9"};
inline constexpr field int10{448, 4, ftype::i32, "int 10"};
inline constexpr field header[] = {text1,   text2,  text3, int1, floats1_3,
                                   ints2_8, float4, code,  int9, int10};
static_assert(layout::table_fits(header, header_size));
inline constexpr int row_size = 128;
inline constexpr field row_text{0, 128, ftype::text, "row text"};
inline constexpr field row[] = {row_text};
static_assert(layout::table_fits(row, row_size));
} // namespace layout_rec

void well_layout_encode(well_layout* layout, record_bytes* out);
int well_layout_decode(std::span<const uint8_t> header, std::span<const uint8_t> data,
                       well_layout* layout);

std::unique_ptr<well_layout> well_getlayout(r3_handle handle, int subkey);
// 0, or -1 with the fault on the stack. A layout without rows keeps no rows
// of an earlier write.
int well_putlayout(r3_handle handle, well_layout* layout, int subkey);

// ---- annotation header and footer ----------------------------------------------------

namespace ann_rec {
using layout::field;
using layout::ftype;
inline constexpr int header_size = 4;
inline constexpr field length{0, 4, ftype::i32, "text length with its NUL"};
inline constexpr field header[] = {length};
static_assert(layout::table_fits(header, header_size));
} // namespace ann_rec

// Header part: the text's length with its NUL (0 for no text); data part:
// the text and its NUL.
void ann_encode(const char* text, record_bytes* out);
// The text up to its NUL (or the end of the data part); none for a stored
// length of 0.
int ann_decode(std::span<const uint8_t> header, std::span<const uint8_t> data,
               std::optional<std::string>* text);

// Only a failed allocation is reported here; a failed write leaves the
// record store's report on the stack.
void well_put_ann_header(r3_handle handle, const char* text, int subkey);
void well_put_ann_footer(r3_handle handle, const char* text, int subkey);
// The text, or none (no record, no text, or a fault on the stack).
std::optional<std::string> well_get_ann_header(r3_handle handle, int subkey);
std::optional<std::string> well_get_ann_footer(r3_handle handle, int subkey);

// ---- curve fills -----------------------------------------------------------------------

// One fill between curves. The fields marked "not stored" live only in
// memory; their meaning belongs to the display code.
struct crv_fill {
    int32_t ints1_2[2];
    char unstored_a[40]; // not stored
    int32_t ints3_4[2];
    float float1;
    int32_t ints5_6[2];
    int32_t unstored_b[2]; // not stored
    int32_t int7;
    float floats2_3[2];
    int32_t unstored_c[2]; // not stored
    int32_t int8;
    int32_t deleted; // non-zero: neither written nor read back
    int32_t int9;
    int32_t unstored_d[3]; // not stored
};

namespace crvfill_rec {
using layout::field;
using layout::ftype;
inline constexpr int header_size = 8;
inline constexpr field count{0, 4, ftype::i32, "entry count"};
inline constexpr field header[] = {count};
static_assert(layout::table_fits(header, header_size));
inline constexpr int row_size = 64;
inline constexpr field ints1_2{0, 8, ftype::i32, "ints 1-2"};
inline constexpr field ints3_4{8, 8, ftype::i32, "ints 3-4"};
inline constexpr field float1{16, 4, ftype::f32, "float 1"};
inline constexpr field ints5_6{20, 8, ftype::i32, "ints 5-6"};
inline constexpr field int7{28, 4, ftype::i32, "int 7"};
inline constexpr field floats2_3{32, 8, ftype::f32, "floats 2-3"};
inline constexpr field int8{40, 4, ftype::i32, "int 8"};
inline constexpr field deleted{44, 4, ftype::i32, "deleted flag"}; // always 0 as written
inline constexpr field int9{48, 4, ftype::i32, "int 9"};
inline constexpr field row[] = {ints1_2,   ints3_4, float1,  ints5_6, int7,
                                floats2_3, int8,    deleted, int9};
static_assert(layout::table_fits(row, row_size));
} // namespace crvfill_rec

// Only the live entries are encoded; decode keeps only the live ones.
int crvfill_encode(const crv_fill* entries, int count, record_bytes* out);
int crvfill_decode(std::span<const uint8_t> header, std::span<const uint8_t> data,
                   std::vector<crv_fill>* fills);

// The live entries (empty for none); *count, when given, their number.
std::vector<crv_fill> well_getcrvfill(r3_handle handle, int* count, int subkey);
// Writes the live entries of the count given; with none live the record
// holds no rows.
void well_putcrvfill(r3_handle handle, int count, const crv_fill* entries, int subkey);
