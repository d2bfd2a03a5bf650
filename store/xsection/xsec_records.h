// The cross section's own records in a cross-section file: info (100),
// correlation lines with their points (101), body fills (102), attribute
// entries (103), random annotations (104), tops sources (107) and the
// comment (91); and the removal of all entity records of one kind.
//
// Each record has a layout table below that its codec walks for both
// directions; the codecs work on byte spans so that they can be tested and
// fuzzed without a file. Readers follow the record-layer conventions of the
// well files (store/well/well_file.h): a damaged record (counts beyond the
// record) is refused with 1000516 and nothing is read past its end.
//
// Lists and arrays handed out (correlation lines and points, annotations,
// names, entries) are allocated with the C allocator, because the display
// code links, frees and copies them the same way.
#pragma once
#include "store/records/field_layout.h"
#include "store/records/record_store.h"
#include "store/well/well_display_records.h"
#include "store/well/well_header.h"
#include "store/well/well_records.h"

#include <cstdint>
#include <memory>
#include <span>

// Codes of the cross-section layer (texts from the message file).
constexpr int ERR_XSEC_NO_FILENAME = 3000020;
constexpr int ERR_XSEC_NOT_XSEC = 3000021;
constexpr int ERR_XSEC_RECORD = 3000022;

// ---- info ---------------------------------------------------------------------------

struct xsec_info {
    char name[28];        // at most 27 characters
    char text2[12];       // at most 11 characters, carried
    int32_t units;        // 0 feet, any other value metres
    char text3[12];       // at most 11 characters, carried
    int32_t well_count;   // number of well slots
    int32_t values[4];    // carried; values[3] is the correlation sort setting
    char flag;            // carried
    int32_t value;        // carried
    double doubles[4];    // carried
    int32_t last_value;   // carried
};

namespace xsec_info_rec {
using layout::field;
using layout::ftype;
inline constexpr int header_size = 333;
inline constexpr int data_size = 5120;   // zeros, written at creation only
inline constexpr field name{0, 28, ftype::text, "name"};
inline constexpr field text2{28, 12, ftype::text, "text 2"};
inline constexpr field units{40, 4, ftype::i32, "units"};
inline constexpr field text3{44, 12, ftype::text, "text 3"};
inline constexpr field well_count{56, 4, ftype::i32, "well count"};
inline constexpr field values{60, 16, ftype::i32, "four values"};
inline constexpr field value{76, 4, ftype::i32, "value"};
inline constexpr field doubles{80, 32, ftype::f64, "four doubles"};
inline constexpr field flag{112, 1, ftype::i8, "flag byte"};
inline constexpr field last_value{113, 4, ftype::i32, "last value"};
inline constexpr field table[] = {name, text2, units, text3, well_count, values, value, doubles, flag, last_value};
static_assert(layout::table_fits(table, header_size));
} // namespace xsec_info_rec

// The 333-byte header part, or none (1000002 under "xsecinfo_buf"); the
// caller frees it. Texts are cut to their fields in the caller's structure.
uint8_t* xsecinfo_buf(xsec_info* info);
// Every field of the table from a header part; 1000516 when it is shorter
// than the table (the structure is then untouched), else 0.
int xsec_info_decode(std::span<const uint8_t> header, xsec_info* info);

void xsec_getinfo(r3_handle handle, xsec_info* info);
void xsec_putinfo(r3_handle handle, xsec_info* info);

// ---- correlation lines ----------------------------------------------------------------

// One point of a correlation line (a doubly linked list per line).
struct cor_pts {
    float x;              // position across the section: wells stand at whole numbers
    float y;              // value (depth)
    float shift;          // comparisons use y - shift
    uint8_t flags[4];     // flags[0] is the state byte
    int32_t ints[11];
    int16_t shorts[10];
    float value;
    int32_t value2;
    cor_pts* next;
    cor_pts* prev;
};

// One correlation line (a doubly linked list).
struct corr_data {
    char name[28];        // 28 bytes as they stand: a full-width name has no NUL
    int32_t values[9];    // values[2] point count; values[8] is at least 1
    cor_pts* points;
    corr_data* next;
    corr_data* prev;
};

constexpr int corr_point_count_index = 2;
constexpr int corr_ninth_index = 8;
constexpr uint8_t cor_state_deleted = 100;   // 'd': dropped on save

namespace corr_rec {
using layout::field;
using layout::ftype;
inline constexpr int header_size = 136;
inline constexpr field count{0, 4, ftype::i32, "correlation count"};
inline constexpr field time{4, 4, ftype::i32, "time of writing"};
inline constexpr field header[] = {count, time};
static_assert(layout::table_fits(header, header_size));
inline constexpr int line_size = 124;
inline constexpr field name{0, 28, ftype::i8, "name"};
inline constexpr field values{28, 36, ftype::i32, "nine values"};
inline constexpr field line[] = {name, values};
static_assert(layout::table_fits(line, line_size));
inline constexpr int point_size = 152;
inline constexpr field x{0, 4, ftype::f32, "x"};
inline constexpr field y{4, 4, ftype::f32, "y"};
inline constexpr field shift{8, 4, ftype::f32, "shift"};
inline constexpr field flags{12, 4, ftype::i8, "four flag bytes"};
inline constexpr field ints{16, 44, ftype::i32, "eleven ints"};
inline constexpr field shorts{60, 20, ftype::i16, "ten shorts"};
inline constexpr field value{80, 4, ftype::f32, "value"};
inline constexpr field value2{84, 4, ftype::i32, "value 2"};
inline constexpr field point[] = {x, y, shift, flags, ints, shorts, value, value2};
static_assert(layout::table_fits(point, point_size));
} // namespace corr_rec

// Decodes record 101 into a new list: 0 with the list and its count, or
// 1000516 (damaged) or 1000002 with nothing allocated.
int corr_decode(std::span<const uint8_t> header, std::span<const uint8_t> data, corr_data** first, int* count);
// Encodes the first `count` lines of the list with their points (the buffer
// is sized from the lines and points walked). Every line's point count is
// set from its linked points and a ninth value below 1 becomes 1, also in
// memory. 1000004 when the list holds fewer than count lines or count is
// negative (nothing encoded), else 0.
int corr_encode(corr_data* first, int count, int32_t time, record_bytes* out);

// The lines of record 101 (none and 0 when there is none).
int xsec_getcorr(r3_handle handle, corr_data** first);
void xsec_putcorr(r3_handle handle, corr_data* first, int count);

// Lines and points made by xsec_getcorr and not yet handed to the display
// code's release; also the release used on the reader's fault paths.
void xsec_free_corr_list(corr_data* first);

// ---- body fills -------------------------------------------------------------------------

constexpr int xsec_body_fill_max = 1000;

namespace body_fill_rec {
using layout::field;
using layout::ftype;
inline constexpr int header_size = 2002;
inline constexpr field count{0, 2, ftype::i16, "count"};
inline constexpr field fills{2, 2000, ftype::i16, "fill values"};
inline constexpr field table[] = {count, fills};
static_assert(layout::table_fits(table, header_size));
} // namespace body_fill_rec

int body_fills_decode(std::span<const uint8_t> header, int32_t* count, int16_t fills[xsec_body_fill_max]);
void xsec_get_body_fills(r3_handle handle, int32_t* count, int16_t fills[xsec_body_fill_max]);
void xsec_put_body_fills(r3_handle handle, int32_t count, const int16_t fills[xsec_body_fill_max]);

// ---- attribute entries -----------------------------------------------------------------

// The same layout as a well's attribute record (well_db_rec in
// store/well/well_dd_records.h): the count, then 200-byte slots of code and value.

int xsec_db_decode(std::span<const uint8_t> header, std::span<const uint8_t> data, ddinfo_entry** entries,
                   int* count);
// Returns the entry count; none and 0 on any fault (the stack is cleared).
int xsec_get_db(r3_handle handle, ddinfo_entry** entries);
void xsec_put_db(r3_handle handle, const ddinfo_entry* entries, int count);

// ---- random annotations ---------------------------------------------------------------

struct rnd_annot {
    char* text1;          // owned, C allocator
    char* text2;
    float values[2];
    int32_t display[4];   // display state, not stored
};

namespace rnd_annot_rec {
using layout::field;
using layout::ftype;
inline constexpr int header_size = 4;
inline constexpr field count{0, 4, ftype::i32, "annotation count"};
inline constexpr int tail_size = 136;   // two floats, 128 zero bytes
inline constexpr field values{0, 8, ftype::f32, "two floats"};
inline constexpr field tail[] = {values};
static_assert(layout::table_fits(tail, tail_size));
} // namespace rnd_annot_rec

int rnd_annot_decode(std::span<const uint8_t> header, std::span<const uint8_t> data, rnd_annot** annots,
                     int* count);
void xsec_put_rnd_annot(r3_handle handle, int count, const rnd_annot* annots, int subkey);
// The annotations of the record (none and count 0 when there is none).
rnd_annot* xsec_get_rnd_annot(r3_handle handle, int subkey, int* count);
void xsec_free_rnd_annot(rnd_annot* annots, int count);

// ---- tops sources -------------------------------------------------------------------

namespace tops_sources_rec {
using layout::field;
using layout::ftype;
inline constexpr int header_size = 4;
inline constexpr field count{0, 4, ftype::i32, "name count"};
inline constexpr field header[] = {count};
static_assert(layout::table_fits(header, header_size));
} // namespace tops_sources_rec

int tops_sources_decode(std::span<const uint8_t> header, std::span<const uint8_t> data, char*** names, int* count);
void xsec_put_tops_sources(r3_handle handle, int count, char* const* names, int subkey);
char** xsec_get_tops_sources(r3_handle handle, int subkey, int* count);
void xsec_free_tops_sources(char** names, int count);

// ---- comment ---------------------------------------------------------------------------

constexpr int xsec_comment_size = 512;

// 1 when written, else 0.
int xsec_putcomment(r3_handle handle, const char* buffer);
// Fills the 512-byte buffer (cleared first) from record 91; 1 when read,
// 0 when there is none or after a fault.
int xsec_getcomment(r3_handle handle, char* buffer);

// ---- entity records ---------------------------------------------------------------

// Removes every record of an entity kind: 5 means record kind 111 (plot
// annotations), 20 record kind 110 (bitmaps), any other value the record
// kind itself.
void xsec_remove_ent(r3_handle handle, int kind);

// ---- track layout ---------------------------------------------------------------------

// The track layout of the section's display (record 108 under the caller's
// subkey): the well layout record's form, ints 9 and 10 kept at zero.
std::unique_ptr<well_layout> xsec_getlayout(r3_handle handle, int subkey);
int xsec_putlayout(r3_handle handle, well_layout* layout, int subkey);
