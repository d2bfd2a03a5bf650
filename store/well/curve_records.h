// Curve records of well files: one record per curve, kind = curve type code
// (5000 and above), key = instance, subkey = data set. Three stored shapes:
// one-dimensional float samples, two-dimensional trace arrays (crv_is_2d)
// and text items (type 5006). The header part holds the common start
// (index kind, time stamp, 380-byte descriptor, spare) and a per-shape block;
// the data part holds the samples, traces or items.
//
// What must stay true: every count or length taken from a record is checked
// against the record before it is used, so a damaged record is refused with
// 1000516 and never read past; the writer refuses a curve whose arrays do
// not hold what its counts promise (1000004) instead of reading past them.
#pragma once
#include "store/records/field_layout.h"
#include "store/records/record_store.h"
#include "platform/sys/large_memory.h"

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

// Read and write modes. Every caller uses the two ALL modes.
constexpr int CRV_GET_DESC = 1098;
constexpr int CRV_GET_DATA = 1099;
constexpr int CRV_GET_ALL = 1100;
constexpr int CRV_PUT_DESC = 2101;
constexpr int CRV_PUT_DATA = 2102;
constexpr int CRV_PUT_ALL = 2103;

constexpr int CRV_TEXT = 5006;        // text annotations
constexpr int CRV_TD_DEPTH = 5020;    // time-depth curves, read by well_gettdcurve
constexpr int CRV_TD_TIME = 5021;
constexpr int CRV_FIRST_TYPE = 5000;

// The curve descriptor. Form A (index kind 0: depth-indexed and text curves)
// and form B (any other index kind: time-indexed or trace curves) store the
// same bytes in the same places; they differ in bytes 96-111 (form A: depth
// units, top, bottom, step; form B: values 7-10) and in the display ints
// (form A: display[0] and display[6..10] stored, display[1..5] kept only in
// memory; form B: display[0..5] stored).
struct crv_desc {
    char name[40];
    char short_code[4];
    int32_t unit_system;
    char units[12];
    char second_units[12];
    float values[10];       // form A uses values[0..5]
    int32_t depth_units;    // form A: 0 feet, other metres
    float top_depth;        // form A
    float bottom_depth;     // form A
    float step;             // form A; for a text curve the number of items
    int32_t flags1;         // bits 0-14 are stored
    int32_t flags2;         // bits 0-12 are stored
    int32_t display[11];
    char text1[28];
    int32_t int1;
    int32_t int2;
    char text2[8];
    char text3[32];
};

// Parameters of a one-dimensional curve tied to a time-depth function.
struct crv_link_ext {
    int32_t int0, int1, int2;
    double double3;
    int32_t int4, int5, int6;
};

// Extra list of a two-dimensional curve: thirteen words and an int array.
// The stored length is chosen by stored_length(); a reader sets word 5 to
// the length it read, so a curve read and written back keeps its list.
struct crv_extra_list {
    int32_t words[13];           // words[10] stood for the array; unused
    std::vector<int32_t> values;
    int32_t stored_length() const { return words[1] == 0 ? words[5] : words[2] == 0 ? words[9] : words[7]; }
};

// One annotation of a text curve.
struct crv_text_item {
    int32_t length = 0;          // text bytes stored for the item
    float depth = 0;
    float time = 0;
    std::string text;            // up to its first NUL
    int32_t spare[2] = {};       // not stored
};

struct horizon_set;

// Three numbers of every trace's header that a display reader of the earlier
// build keeps in place of the annotations: one array each, one entry a trace.
struct trace_number_arrays {
    std::vector<int32_t> trace_number;     // header byte 12
    std::vector<int32_t> field_record;     // header byte 16
    std::vector<int32_t> trace_in_record;  // header byte 20
};

// A curve's samples. A log of a million depths holds megabytes of them:
// such an array gets memory of its own in huge pages, so that filling it
// costs few page faults.
using curve_samples = plat::large_value_vector<float>;

// One curve in memory.
struct well_log {
    int32_t type = 0;            // curve type code (record kind)
    int32_t instance = 0;        // record key
    int32_t index_kind = 0;      // 0 depth-indexed (form A), else form B
    crv_desc desc{};
    int32_t time_stamp = 0;
    // 1D: number of samples; 2D: samples per trace; text: length of the
    // stored item area in 4-byte words.
    int32_t sample_count = 0;
    curve_samples samples;                   // 1D, at least sample_count
    std::vector<crv_text_item> text_items;   // text curves
    int32_t spare = 0;
    // Two-dimensional curves. Each per-trace array, when present, holds
    // trace_count entries; trace i holds at least its stored length.
    int32_t trace_count = 0;
    std::vector<std::vector<float>> traces;
    std::optional<std::vector<float>> trace_values1;
    std::optional<std::vector<uint32_t>> trace_lengths;   // 0 means the full count
    int32_t trace_int1 = 0;
    std::optional<std::vector<float>> trace_values2;
    std::optional<std::vector<float>> trace_values3;
    std::optional<std::vector<uint32_t>> trace_flags;
    int32_t trace_ints[5] = {};  // trace ints 2-6; the fourth (int 5) is not stored
    int32_t trace_int7 = 0;
    std::optional<std::vector<std::array<float, 7>>> trace_geometry;
    std::optional<trace_number_arrays> trace_numbers;   // not stored
    std::optional<crv_extra_list> extra_list;
    // One-dimensional curves.
    int32_t owner_instance = 0;
    int32_t set_id = 0;
    std::optional<crv_link_ext> link_ext;
    // Time-depth functions: the elevation at which their times are zero and
    // the reference elevation of the depths, in the function's depth unit.
    // Kept in memory only; the lookups' shallow extension reads them.
    float datum_elevation = 0;
    float reference_elevation = 0;
    // Horizons picked on a trace curve, shared by the curve and its copy in
    // the other domain; not owned (display/seismic/horizon_files.h).
    horizon_set* horizons = nullptr;
};

// Layouts. Descriptor offsets are from its start (header offset 8).
namespace crv_rec {
using layout::field;
using layout::ftype;
inline constexpr int desc_area = 380;
inline constexpr int header_size = 468;     // common start and 1D block
inline constexpr int block_start = 392;
inline constexpr field index_kind{0, 4, ftype::i32, "index kind"};
inline constexpr field time_stamp{4, 4, ftype::i32, "time stamp"};
inline constexpr int descriptor = 8;
inline constexpr field spare{388, 4, ftype::i32, "spare"};
inline constexpr field common[] = {index_kind, time_stamp, spare};
static_assert(layout::table_fits(common, header_size));

inline constexpr field d_name{0, 40, ftype::text, "name"};
inline constexpr field d_short_code{40, 4, ftype::text, "short code"};
inline constexpr field d_unit_system{44, 4, ftype::i32, "unit system"};
inline constexpr field d_units{48, 12, ftype::text, "units"};
inline constexpr field d_second_units{60, 12, ftype::text, "second units"};
inline constexpr field d_values{72, 24, ftype::f32, "values 1-6"};
inline constexpr field d_depth_units{96, 4, ftype::i32, "depth units"};
inline constexpr field d_top_depth{100, 4, ftype::f32, "top depth"};
inline constexpr field d_bottom_depth{104, 4, ftype::f32, "bottom depth"};
inline constexpr field d_step{108, 4, ftype::f32, "step"};
inline constexpr field d_values_b{96, 16, ftype::f32, "values 7-10"};
inline constexpr field d_flags1{112, 4, ftype::i32, "flag word 1"};
inline constexpr field d_flags2{116, 4, ftype::i32, "flag word 2"};
inline constexpr field d_display1{120, 4, ftype::i32, "display int 1"};
inline constexpr field d_display_rest{124, 20, ftype::i32, "display ints"};
inline constexpr field d_text1{144, 28, ftype::text, "text 1"};
inline constexpr field d_int1{172, 4, ftype::i32, "int 1"};
inline constexpr field d_int2{176, 4, ftype::i32, "int 2"};
inline constexpr field d_text2{180, 8, ftype::text, "text 2"};
inline constexpr field d_text3{188, 32, ftype::text, "text 3"};
inline constexpr field desc_a[] = {d_name, d_short_code, d_unit_system, d_units, d_second_units, d_values,
                                   d_depth_units, d_top_depth, d_bottom_depth, d_step, d_flags1, d_flags2,
                                   d_display1, d_display_rest, d_text1, d_int1, d_int2, d_text2, d_text3};
inline constexpr field desc_b[] = {d_name, d_short_code, d_unit_system, d_units, d_second_units, d_values,
                                   d_values_b, d_flags1, d_flags2, d_display1, d_display_rest, d_text1,
                                   d_int1, d_int2, d_text2, d_text3};
static_assert(layout::table_fits(desc_a, desc_area));
static_assert(layout::table_fits(desc_b, desc_area));
inline constexpr int32_t flags1_stored = 0x7FFF;
inline constexpr int32_t flags2_stored = 0x1FFF;

// One-dimensional block.
inline constexpr field owner_instance{392, 4, ftype::i32, "owner instance"};
inline constexpr field set_id{396, 4, ftype::i32, "set id"};
inline constexpr field ext_flag{400, 4, ftype::i32, "link extension flag"};
inline constexpr field ext_int0{404, 4, ftype::i32, "extension int 0"};
inline constexpr field ext_int1{408, 4, ftype::i32, "extension int 1"};
inline constexpr field ext_int2{412, 4, ftype::i32, "extension int 2"};
inline constexpr field ext_double3{416, 8, ftype::f64, "extension double 3"};
inline constexpr field ext_int4{424, 4, ftype::i32, "extension int 4"};
inline constexpr field ext_int5{428, 4, ftype::i32, "extension int 5"};
inline constexpr field ext_int6{432, 4, ftype::i32, "extension int 6"};
inline constexpr field block_1d[] = {owner_instance, set_id, ext_flag, ext_int0, ext_int1, ext_int2,
                                     ext_double3, ext_int4, ext_int5, ext_int6};
static_assert(layout::table_fits(block_1d, header_size));

// Two-dimensional block: its fields follow one another from block_start
// (samples per trace, trace count, then the per-trace arrays each behind a
// presence flag, ...); its fixed fields take 60 bytes and the header part
// ends 468 + 52 bytes after the record start plus the arrays.
inline constexpr int block_2d_fixed = 52;

// Text items: length, two floats, then the text.
inline constexpr int text_item_head = 12;
} // namespace crv_rec

int crv_is_2d(int type);
// Bytes the two-dimensional block adds to the 468-byte header; 0 for others.
int crv_2d_block_size(const well_log* log);

// Descriptor codecs over a 380-byte area (destination first for pack). Pack
// cuts texts in the caller's descriptor and stores the flag words masked;
// unpack keeps the flag bits above the stored ones as the destination held
// them.
void crv_desc_pack_a(crv_desc* desc, std::span<uint8_t> dest);
void crv_desc_pack_b(crv_desc* desc, std::span<uint8_t> dest);
void crv_desc_unpack_a(crv_desc* dest, std::span<const uint8_t> src);
void crv_desc_unpack_b(crv_desc* dest, std::span<const uint8_t> src);

// Record codecs, used by the readers and writers below and by tests.
// encode: 0, or 1000004 when the curve's arrays do not hold what its counts
// promise (nothing is built). decode: 0, or 1000516 for a damaged record.
// decode fills only the parts the mode asks for.
struct crv_parts {
    std::vector<uint8_t> header;
    std::vector<uint8_t> data;   // empty: no data part
};
int crv_encode(well_log* log, int mode, crv_parts* out);
int crv_decode(std::span<const uint8_t> header, std::span<const uint8_t> data, int mode, well_log* log);

// Readers. logs must be empty for CRV_GET_DESC and CRV_GET_ALL (it is
// filled), and hold the matching records for CRV_GET_DATA. The count, or -1
// with the fault on the stack and logs emptied.
int WELL_GETCURVE(r3_handle handle, int mode, int type, int instance, std::vector<well_log>* logs, int subkey);
// Every curve of the data set but the time-depth pair, in store order; the
// number read, also after a fault that ended the list (it stays on the stack).
int WELL_GETALLCURVE(r3_handle handle, int mode, std::vector<well_log>* logs, int subkey);
// The time-depth pair (5020 and 5021): 2 when the data set holds exactly
// those two records, else 0.
int well_gettdcurve(r3_handle handle, int mode, std::vector<well_log>* logs, int subkey);
// Writes the curve under (type, instance, subkey); faults on the stack.
int well_putcurve(r3_handle handle, int mode, well_log* log, int subkey);

// Companion lookups: the index of the first match, or -1.
int find_base_curve(std::span<const well_log> logs, int type, int instance);
int find_companion_10000(std::span<const well_log> logs, int type, int instance, int set_id);
int find_companion_20000(std::span<const well_log> logs, int type, int instance, int set_id);
int find_flagged_curve(std::span<const well_log> logs, int set_id);
