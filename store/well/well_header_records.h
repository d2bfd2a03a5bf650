// The well header with its location blocks (record 89) and the location
// description list (record 90), both under key 1 and the data set's subkey.
//
// Record 89 keeps the header's fields in a 1828-byte header part and its
// run_count blocks in the data part: the data part is run_count x 688 bytes
// long while block i starts at byte 692 x i, so at most 32 blocks fit.
// Record 90 keeps the location system in a 68-byte header part and the
// fields in 216-byte rows; a list holds at most 16 fields.
//
// What must stay true: a header with more than 32 blocks or a list with more
// than 16 fields is never written (1000004) nor read (1000516); nothing is
// read or written past a record or a caller's array.
#pragma once
#include "store/records/field_layout.h"
#include "store/records/record_store.h"
#include "store/well/well_header.h"
#include "store/well/well_records.h"

#include <cstdint>
#include <span>

namespace header_rec {
using layout::field;
using layout::ftype;
inline constexpr int header_size = 1828;
inline constexpr int block_size = 688; // data part: run_count x 688 bytes
inline constexpr int block_step = 692; // block i starts at 692 x i
inline constexpr int block_used = 564; // bytes of a block that hold fields
inline constexpr int max_blocks = 32;  // 692 x (n - 1) + 564 <= 688 x n
inline constexpr field name{0, 128, ftype::text, "name"};
inline constexpr field operator_name{128, 128, ftype::text, "operator name"};
inline constexpr field uwi_api{256, 64, ftype::text, "UWI/API"};
inline constexpr field well_id{320, 64, ftype::text, "well id"};
inline constexpr field loc_description{384, 128, ftype::text, "location description"};
inline constexpr field comments{512, 512, ftype::text, "comments"};
inline constexpr field licence_date{1024, 32, ftype::text, "licence date"};
inline constexpr field rig_release_date{1056, 32, ftype::text, "rig release date"};
inline constexpr field units{1088, 4, ftype::i32, "units"};
inline constexpr field value_a{1092, 4, ftype::f32, "value a"};
inline constexpr field value_b{1096, 4, ftype::f32, "value b"};
inline constexpr field kb{1100, 4, ftype::f32, "KB"};
inline constexpr field value_c{1104, 4, ftype::f32, "value c"};
inline constexpr field td_drilled{1108, 4, ftype::f32, "TD drilled"};
inline constexpr field td_logged{1112, 4, ftype::f32, "TD logged"};
inline constexpr field deepest_formation{1116, 64, ftype::text, "deepest formation"};
inline constexpr field symbol_id{1180, 4, ftype::i32, "symbol id"};
inline constexpr field field_name{1184, 128, ftype::text, "field name"};
inline constexpr field pool_name{1312, 128, ftype::text, "pool name"};
inline constexpr field zone_name{1440, 128, ftype::text, "zone name"};
inline constexpr field ground_elevation{1568, 4, ftype::f32, "ground elevation"};
inline constexpr field extra_int{1572, 4, ftype::i32, "extra int"};
inline constexpr field longitude{1576, 8, ftype::f64, "longitude"};
inline constexpr field latitude{1584, 8, ftype::f64, "latitude"};
inline constexpr field units2{1592, 4, ftype::i32, "units 2"};
inline constexpr field extra_flag2{1596, 4, ftype::i32, "extra flag 2"};
inline constexpr field extra_flag3{1600, 4, ftype::i32, "extra flag 3"};
inline constexpr field extra_text1{1604, 32, ftype::text, "extra text 1"};
inline constexpr field extra_text2{1636, 192, ftype::text, "extra text 2"};
inline constexpr field header[] = {name,
                                   operator_name,
                                   uwi_api,
                                   well_id,
                                   loc_description,
                                   comments,
                                   licence_date,
                                   rig_release_date,
                                   units,
                                   value_a,
                                   value_b,
                                   kb,
                                   value_c,
                                   td_drilled,
                                   td_logged,
                                   deepest_formation,
                                   symbol_id,
                                   field_name,
                                   pool_name,
                                   zone_name,
                                   ground_elevation,
                                   extra_int,
                                   longitude,
                                   latitude,
                                   units2,
                                   extra_flag2,
                                   extra_flag3,
                                   extra_text1,
                                   extra_text2};
static_assert(layout::table_fits(header, header_size));

// One location block, offsets from its start.
inline constexpr field text1{0, 32, ftype::text, "text 1"};
inline constexpr field text2{32, 128, ftype::text, "text 2"};
inline constexpr field value1{160, 4, ftype::f32, "value 1"};
inline constexpr field value2{164, 4, ftype::f32, "value 2"};
inline constexpr field text3{168, 128, ftype::text, "text 3"};
inline constexpr field text4{296, 128, ftype::text, "text 4"};
inline constexpr field flag{424, 4, ftype::i32, "flag"};
inline constexpr field value3{428, 4, ftype::f32, "value 3"};
inline constexpr field value4{432, 4, ftype::f32, "value 4"};
inline constexpr field value5{436, 4, ftype::f32, "value 5"};
inline constexpr field text5{440, 32, ftype::text, "text 5"};
inline constexpr field text6{472, 32, ftype::text, "text 6"};
inline constexpr field values_0_5{504, 24, ftype::f32, "values 0-5"};
inline constexpr field values_2_again{528, 4, ftype::f32, "values 2 once more"};
inline constexpr field values_6_13{532, 32, ftype::f32, "values 6-13"};
inline constexpr field block[] = {text1, text2, value1,     value2,         text3,
                                  text4, flag,  value3,     value4,         value5,
                                  text5, text6, values_0_5, values_2_again, values_6_13};
static_assert(layout::table_fits(block, block_used));
static_assert(block_step * (max_blocks - 1) + block_used <= block_size * max_blocks);
static_assert(block_step * max_blocks + block_used > block_size * (max_blocks + 1));
} // namespace header_rec

namespace ddheader_rec {
using layout::field;
using layout::ftype;
inline constexpr int header_size = 68;
inline constexpr field system{0, 4, ftype::i32, "location system"};
inline constexpr field header[] = {system};
static_assert(layout::table_fits(header, header_size));
inline constexpr int row_size = 216;
inline constexpr field id{0, 4, ftype::i32, "field id"};
inline constexpr field code{4, 20, ftype::text, "code"};
inline constexpr field value{24, 192, ftype::text, "value"};
inline constexpr field row[] = {id, code, value};
static_assert(layout::table_fits(row, row_size));
// System 14 ("wellname") has no location fields; system 5 has no
// dictionary of its own and is stored as 6.
inline constexpr int system_without_fields = 14;
inline constexpr int system_folded = 5;
inline constexpr int system_folded_into = 6;
} // namespace ddheader_rec

// Codecs. encode: 0, or 1000004 for a header or list these records cannot
// hold (nothing is built). decode: 0, 1000516 for a damaged record or
// 1000002; the result is released with well_freeheader / well_free_loc_list.
int header_encode(well_header* header, record_bytes* out);
int header_decode(std::span<const uint8_t> header, std::span<const uint8_t> data,
                  well_header** out);
int ddheader_encode(loc_list* list, record_bytes* out);
int ddheader_decode(std::span<const uint8_t> header, std::span<const uint8_t> data, loc_list** out);

// A location list with room for 16 fields, system -1; none when memory runs
// out. well_free_loc_list releases one that no header owns.
loc_list* well_new_loc_list();
void well_free_loc_list(loc_list* list);

// Reads record 89; the header's location list stays none (well_getddheader
// reads it). None for a missing record.
well_header* well_getheader(r3_handle handle, int subkey);
// Writes record 89 (texts cut to their fields in the caller's header); a
// header without blocks is stored with an empty data part. Returns 0 or the
// code left on the stack.
int well_putheader(r3_handle handle, well_header* header, int subkey);
// Reads record 90; a stored system 5 reads as 6, a stored system 14 without
// fields. None for a missing record.
loc_list* well_getddheader(r3_handle handle, int subkey);
// Writes record 90; a list of system 5 is refused (1000005) and nothing is
// written. Returns 0 or the code left on the stack.
int well_putddheader(r3_handle handle, loc_list* list, int subkey);
