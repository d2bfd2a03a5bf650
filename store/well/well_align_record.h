// The old alignment table of a well (record 77, key 1): depth-time pairs
// that older programs used to tie a time-depth function. Opening a well file
// turns it into a check-shot set; its reader and writer stay for the files
// and programs that still use it.
//
// Rows are 40 bytes; files of older programs hold 38-byte rows with the same
// first 8 bytes, told apart by the data length (a multiple of 38 and not of
// 40). The row count is never taken from the header.
#pragma once
#include "store/records/field_layout.h"
#include "store/records/record_store.h"
#include "store/well/well_records.h"

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

struct align_row {
    float depth;
    int32_t time; // one-way time in microseconds
};

struct align_data {
    int32_t units = 0; // unit flag of the depths
    float value1 = 0;  // datum elevation
    float value2 = 0;
    std::vector<align_row> rows; // the row count is rows.size()
    float value3 = 0;
    char text[80] = {}; // at most 79 characters
};

namespace align_rec {
using layout::field;
using layout::ftype;
inline constexpr int header_size = 224;
inline constexpr int min_header = 30; // shorter header parts read as no table
inline constexpr field units{0, 4, ftype::i32, "units"};
inline constexpr field count{4, 4, ftype::i32, "row count"}; // written, not read
inline constexpr field value1{8, 4, ftype::f32, "value 1"};
inline constexpr field value2{12, 4, ftype::f32, "value 2"};
inline constexpr field value3{16, 4, ftype::f32, "value 3"};
inline constexpr field text{20, 80, ftype::text, "text"};
inline constexpr field header[] = {units, count, value1, value2, value3, text};
static_assert(layout::table_fits(header, header_size));
inline constexpr int row_size = 40;
inline constexpr int old_row_size = 38;
inline constexpr field depth{0, 4, ftype::f32, "depth"};
inline constexpr field time{4, 4, ftype::i32, "time"};
inline constexpr field row[] = {depth, time};
static_assert(layout::table_fits(row, old_row_size));
} // namespace align_rec

// Codecs. A header part shorter than the layout reads its missing bytes as
// zero; rows are 38 bytes apart when the data length says so.
void align_encode(align_data* table, record_bytes* out);
int align_decode(std::span<const uint8_t> header, std::span<const uint8_t> data, align_data* table);

// None for a missing record, and for one whose header part is shorter than
// 30 bytes or that has no data part.
std::unique_ptr<align_data> well_getalign(r3_handle handle, int subkey);
// Cuts the text to 79 characters in the caller's table. A table without rows
// is stored without rows: no rows of an earlier write come back.
void well_putalign(r3_handle handle, align_data* table, int subkey);
