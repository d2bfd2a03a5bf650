// Formation tops (record 92, and the old form 65 still written beside it),
// the TVD table (67), check-shot sets (95, and the old single table 66) and
// the deviation survey (78) of a well file. All keep the conventions of
// store/well/well_file.h: readers give none for a missing record, 3000007 for
// more than one and 1000516 for a damaged one; texts are cut to their field.
//
// What must stay true: an empty table written reads back empty (its old rows
// never come back), and no reader reads past a record whatever its counts say.
#pragma once
#include "store/records/field_layout.h"
#include "store/records/record_store.h"

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

// ---- formation tops -----------------------------------------------------------

struct top_entry {
    char name[28];        // at most 27 characters
    float depth;          // sort key
    float elevation;      // datum elevation minus depth
    float values[6];      // values 3-8
    int32_t state;        // 0 or 1 (other values read back as 1)
    float value9;
    char mark;
    float line_width;     // read back as 0.0 from record 92
    int32_t line_style;   // read back as 1 from record 92
    int32_t colour;       // read back as 255 from record 92
    char source[16];      // at most 15 characters; empty reads back as "Velk"
    int32_t occurrence;   // 1 for the first top of a name, 2 for the second, ...
};

struct tops_set {
    int32_t units = 0;               // 0 feet, other metres
    std::vector<top_entry> tops;     // the count is tops.size()
    int32_t value1 = 0;
    int32_t value2 = 0;              // not stored
    int32_t time_stamp = 0;
    char text[80] = {};              // source text, at most 79 characters
};

// ---- TVD ------------------------------------------------------------------------

struct tvd_row {
    float md;
    float tvd;
};

struct tvd_data {
    int32_t units = 0;
    std::vector<tvd_row> rows;
    int32_t time_stamp = 0;
    char text[80] = {};
};

// ---- check shots ------------------------------------------------------------------

struct cshot_sample {
    float depth;
    int32_t time;         // one-way time in microseconds as the import stores it
    int32_t value;
    char flag;            // 1 marks a sample at a datum depth
};

struct cshot_set {
    int32_t id = 0;                  // unique within the list, 1 and above
    char name[25] = {};              // at most 24 characters, unique in the list
    char type[17] = {};              // for example "Check shots"
    char source[17] = {};            // for example "Velk"
    int32_t units = 0;
    int32_t value1 = 0;
    int32_t value2 = 0;              // reads back as 0 from record 95
    float datum1 = 0;
    float datum2 = 0;
    std::vector<cshot_sample> samples;   // the count is samples.size()
    int32_t time_stamp1 = 0;
    char comment[80] = {};
    int32_t time_stamp2 = 0;
};

struct cshot_list {
    std::vector<cshot_set> sets;     // the count is sets.size()
    int32_t active_id = 0;           // 0 when none
};

// ---- deviation --------------------------------------------------------------------

struct deviation_station {
    float v[3];           // X, Y, Z or inclination, azimuth, measured depth
};

struct deviation {
    int32_t units = 0;
    int32_t kind = 0;                // survey kind as the creator sets it
    int32_t time_stamp = 0;
    float value1 = 0;
    float value2 = 0;                // the import: 1000.0 for metres, 120.0 for feet
    char text[80] = {};
    char byte1 = 0, byte2 = 0;
    int16_t short1 = 0;
    double values[15] = {};
    char byte3 = 0, byte4 = 0;
    double double1 = 0, double2 = 0;
    std::vector<deviation_station> stations;   // the count is stations.size()
};

// ---- layouts ------------------------------------------------------------------------

namespace tops_rec {
using layout::field;
using layout::ftype;
inline constexpr int header_size = 220;
inline constexpr int row_size = 148;
inline constexpr int old_row_size = 92;   // record 65: the first 81 bytes of a row
inline constexpr field units{0, 4, ftype::i32, "units"};
inline constexpr field value1{4, 4, ftype::i32, "value 1"};
inline constexpr field time_stamp{8, 4, ftype::i32, "time stamp"};
inline constexpr field text{12, 80, ftype::text, "text"};
inline constexpr field header[] = {units, value1, time_stamp, text};
static_assert(layout::table_fits(header, header_size));
inline constexpr field name{0, 28, ftype::text, "name"};
inline constexpr field depth{28, 4, ftype::f32, "depth"};
inline constexpr field elevation{32, 4, ftype::f32, "elevation"};
inline constexpr field values{36, 24, ftype::f32, "values 3-8"};
inline constexpr field value9{60, 4, ftype::f32, "value 9"};
inline constexpr field mark{64, 1, ftype::i8, "mark"};
inline constexpr field state{65, 4, ftype::i32, "state"};
inline constexpr field line_width{69, 4, ftype::f32, "line width"};
inline constexpr field line_style{73, 4, ftype::i32, "line style"};
inline constexpr field colour{77, 4, ftype::i32, "colour"};
inline constexpr field source{81, 16, ftype::text, "source"};
inline constexpr field occurrence{97, 4, ftype::i32, "occurrence"};
inline constexpr field row[] = {name, depth, elevation, values, value9, mark, state,
                                line_width, line_style, colour, source, occurrence};
static_assert(layout::table_fits(row, row_size));
inline constexpr field old_row[] = {name, depth, elevation, values, value9, mark, state,
                                    line_width, line_style, colour};
static_assert(layout::table_fits(old_row, old_row_size));
} // namespace tops_rec

namespace tvd_rec {
using layout::field;
using layout::ftype;
inline constexpr int header_size = 216;
inline constexpr int row_size = 40;
inline constexpr field units{0, 4, ftype::i32, "units"};
inline constexpr field time_stamp{4, 4, ftype::i32, "time stamp"};
inline constexpr field text{8, 80, ftype::text, "text"};
inline constexpr field header[] = {units, time_stamp, text};
static_assert(layout::table_fits(header, header_size));
inline constexpr field md{0, 4, ftype::f32, "measured depth"};
inline constexpr field tvd{4, 4, ftype::f32, "TVD"};
inline constexpr field row[] = {md, tvd};
static_assert(layout::table_fits(row, row_size));
} // namespace tvd_rec

namespace cshot_rec {
using layout::field;
using layout::ftype;
inline constexpr int header_size = 44;
inline constexpr field count{0, 4, ftype::i32, "set count"};
inline constexpr field active_id{4, 4, ftype::i32, "active set id"};
inline constexpr field header[] = {count, active_id};
static_assert(layout::table_fits(header, header_size));
inline constexpr int head_size = 288;
inline constexpr field id{0, 4, ftype::i32, "id"};
inline constexpr field name{4, 25, ftype::text, "name"};
inline constexpr field type{29, 17, ftype::text, "type"};
inline constexpr field source{46, 17, ftype::text, "source"};
inline constexpr field units{63, 4, ftype::i32, "units"};
inline constexpr field samples{67, 4, ftype::i32, "sample count"};
inline constexpr field value1{71, 4, ftype::i32, "value 1"};
inline constexpr field value2{75, 4, ftype::i32, "value 2"};
inline constexpr field datum1{79, 4, ftype::f32, "datum 1"};
inline constexpr field datum2{83, 4, ftype::f32, "datum 2"};
inline constexpr field time_stamp1{87, 4, ftype::i32, "time stamp 1"};
inline constexpr field comment{91, 80, ftype::text, "comment"};
inline constexpr field time_stamp2{171, 4, ftype::i32, "time stamp 2"};
inline constexpr field head[] = {id, name, type, source, units, samples, value1,
                                 value2, datum1, datum2, time_stamp1, comment, time_stamp2};
static_assert(layout::table_fits(head, head_size));
inline constexpr int sample_size = 45;
inline constexpr field s_depth{0, 4, ftype::f32, "depth"};
inline constexpr field s_time{4, 4, ftype::i32, "time"};
inline constexpr field s_value{8, 4, ftype::i32, "value"};
inline constexpr field s_flag{12, 1, ftype::i8, "flag"};
inline constexpr field sample[] = {s_depth, s_time, s_value, s_flag};
static_assert(layout::table_fits(sample, sample_size));
} // namespace cshot_rec

// Old single check-shot table, record 66. Files of older programs may hold
// the marker 999 at offset 100 followed by a time-depth link block (the
// seven fields of a crv_link_ext), read only by the check-shot upgrade.
namespace old_cshot_rec {
using layout::field;
using layout::ftype;
inline constexpr int header_size = 288;
inline constexpr field units{0, 4, ftype::i32, "units"};
inline constexpr field value1{4, 4, ftype::i32, "value 1"};
inline constexpr field datum1{8, 4, ftype::f32, "datum 1"};
inline constexpr field datum2{12, 4, ftype::f32, "datum 2"};
inline constexpr field time_stamp1{16, 4, ftype::i32, "time stamp 1"};
inline constexpr field comment{20, 80, ftype::text, "comment"};
inline constexpr field header[] = {units, value1, datum1, datum2, time_stamp1, comment};
static_assert(layout::table_fits(header, header_size));
inline constexpr int link_marker_value = 999;
inline constexpr field link_marker{100, 4, ftype::i32, "link marker"};
inline constexpr field link_int0{104, 4, ftype::i32, "link int 0"};
inline constexpr field link_int1{108, 4, ftype::i32, "link int 1"};
inline constexpr field link_int2{112, 4, ftype::i32, "link int 2"};
inline constexpr field link_double3{116, 8, ftype::f64, "link double 3"};
inline constexpr field link_int4{124, 4, ftype::i32, "link int 4"};
inline constexpr field link_int5{128, 4, ftype::i32, "link int 5"};
inline constexpr field link_int6{132, 4, ftype::i32, "link int 6"};
inline constexpr field link[] = {link_marker, link_int0, link_int1, link_int2,
                                 link_double3, link_int4, link_int5, link_int6};
static_assert(layout::table_fits(link, header_size));
} // namespace old_cshot_rec

namespace deviation_rec {
using layout::field;
using layout::ftype;
inline constexpr int header_size = 366;
inline constexpr int row_size = 44;
inline constexpr field units{0, 4, ftype::i32, "units"};
inline constexpr field count{4, 4, ftype::i32, "count"};   // written, not read
inline constexpr field kind{8, 4, ftype::i32, "kind"};
inline constexpr field time_stamp{12, 4, ftype::i32, "time stamp"};
inline constexpr field value1{16, 4, ftype::f32, "value 1"};
inline constexpr field value2{20, 4, ftype::f32, "value 2"};
inline constexpr field text{24, 80, ftype::text, "text"};
inline constexpr field byte1{104, 1, ftype::i8, "byte 1"};
inline constexpr field byte2{105, 1, ftype::i8, "byte 2"};
inline constexpr field short1{106, 2, ftype::i16, "short 1"};
inline constexpr field values{108, 120, ftype::f64, "values"};
inline constexpr field byte3{228, 1, ftype::i8, "byte 3"};
inline constexpr field byte4{229, 1, ftype::i8, "byte 4"};
inline constexpr field double1{230, 8, ftype::f64, "double 1"};
inline constexpr field double2{238, 8, ftype::f64, "double 2"};
inline constexpr field header[] = {units, count, kind, time_stamp, value1, value2, text, byte1,
                                   byte2, short1, values, byte3, byte4, double1, double2};
static_assert(layout::table_fits(header, header_size));
inline constexpr field station{0, 12, ftype::f32, "station"};
inline constexpr field row[] = {station};
static_assert(layout::table_fits(row, row_size));
} // namespace deviation_rec

// ---- record codecs (bytes <-> structures) -------------------------------------------
// encode fills the header and data parts (an empty data part: none); decode
// returns 0, or 1000516 when the record is damaged.

struct record_bytes {
    std::vector<uint8_t> header;
    std::vector<uint8_t> data;
};

void tops_encode(tops_set* set, int row_size, record_bytes* out);
// Rows of row_size bytes (148 for record 92, 92 for record 65); the reader's
// rules (source, occurrence, display attributes, duplicates, order) follow.
int tops_decode(std::span<const uint8_t> header, std::span<const uint8_t> data, int row_size, tops_set* set);
void tvd_encode(tvd_data* tvd, record_bytes* out);
int tvd_decode(std::span<const uint8_t> header, std::span<const uint8_t> data, tvd_data* tvd);
void cshot_list_encode(cshot_list* list, record_bytes* out);
int cshot_list_decode(std::span<const uint8_t> header, std::span<const uint8_t> data, cshot_list* list);
void old_cshot_encode(cshot_set* set, record_bytes* out);
int old_cshot_decode(std::span<const uint8_t> header, std::span<const uint8_t> data, cshot_set* set);
void deviation_encode(deviation* survey, record_bytes* out);
int deviation_decode(std::span<const uint8_t> header, std::span<const uint8_t> data, deviation* survey);

// ---- readers and writers -----------------------------------------------------------

// Record 92, or record 65 when the data set has no record 92.
std::unique_ptr<tops_set> well_gettops(r3_handle handle, int subkey);
// Removes duplicate tops from the caller's set (sorting it when any went),
// writes record 92 and then record 65; an empty set deletes both.
void well_puttops(r3_handle handle, tops_set* set, int subkey);
std::unique_ptr<tops_set> well_gettops_r3r_tops(r3_handle handle, int subkey);
void well_puttops_r3r_tops(r3_handle handle, tops_set* set, int subkey);

std::unique_ptr<tvd_data> well_gettvd(r3_handle handle, int subkey);
void well_puttvd(r3_handle handle, tvd_data* tvd, int subkey);

// With active, it receives a copy of the active set, or stays none (and the
// list's active id becomes 0 when no set has it).
std::unique_ptr<cshot_list> well_getallcshot(r3_handle handle, int subkey, std::unique_ptr<cshot_set>* active);
// An empty list deletes the record.
void well_putallcshot(r3_handle handle, cshot_list* list, int subkey);
// The old single table: units, value 1, datums, time stamp 1, comment and
// samples; id, name, type, source and time stamp 2 stay empty.
std::unique_ptr<cshot_set> well_getcshot(r3_handle handle, int subkey);
void well_putcshot(r3_handle handle, cshot_set* set, int subkey);

std::unique_ptr<deviation> well_getdeviation(r3_handle handle, int subkey);
void well_putdeviation(r3_handle handle, deviation* survey, int subkey);

// ---- helpers ----------------------------------------------------------------------

// Largest id plus 1 (ids below 0 count as 0); 1 for no list or an empty one
// and when the sum would overflow.
int next_cshot_id(const cshot_list* list);
// 0 when a set with another id has the same name (outer white space and
// letter case ignored); 1 otherwise and for no list.
int cshot_name_unique(const cshot_list* list, const char* name, int id);
// Builds a unique set name into the name field from the text it holds
// ("Checkshots" when empty): its first 20 characters, a blank and a number.
int make_cshot_name(const cshot_list* list, char (&name)[25], int id);
std::unique_ptr<cshot_list> copy_cshot_list(const cshot_list* list);
void free_cshot_list(std::unique_ptr<cshot_list>& list);
// -1, 0 or 1 as a's depth is smaller than, equal to or larger than b's.
int tops_compare_depth(const top_entry* a, const top_entry* b);
// Removes duplicate tops (same name and source ignoring case and outer white
// space, same occurrence, exactly the same depth), keeping the first; the
// number removed.
int tops_remove_duplicates(tops_set* set, bool normalise_state);
