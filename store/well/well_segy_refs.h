// References from seismic trace curves to SEG-Y files: one record per trace
// curve, kind 5005, key = the curve's instance, subkey b x 100 + 9998 for
// data set b (9998 in a well file). The record is a 1496-byte header part
// and no data part.
//
// Stored quirks kept for the files already written: the colour is three
// 16-bit parts (red, green, blue low bytes) and the flag keeps only its low
// byte, sign-extended (300 comes back as 44, 255 as -1).
#pragma once
#include "store/records/field_layout.h"
#include "store/records/record_store.h"
#include "store/well/well_records.h"

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

constexpr int SEGY_REF_KIND = 5005;

// In memory the same fields in the same order as stored, the colour as one
// int (red + green x 256 + blue x 65536).
struct segy_ref {
    char path[1024];      // the SEG-Y file
    char curve_name[128]; // mnemonic of the seismic curve
    char text1[80];
    char text2[80];
    int32_t key;         // instance of the trace curve: the record key
    int32_t first_trace; // range of traces read, counted from 1
    int32_t last_trace;
    float start_time;
    float end_time;
    float float3;
    float amplitude;
    float float5;
    int32_t variable_area;
    int32_t sample_type; // sample type to use for files of type 0 or 1; -1 none
    int32_t int5, int6, int7, int8;
    int32_t depth_flag; // 1 depth-sampled traces, 0 time-sampled
    int32_t depth_unit; // 0 feet, 1 metres
    int32_t int11;
    float float6;
    int32_t colour;
    int32_t int12, int13, int14;
    float float7, float8, float9;
    float datum_elevation;
    float start_depth;
    int32_t own_step; // 1: use step below instead of the file's interval
    float step;
    int32_t int16;
    int32_t time_flag_word;
    int32_t int18;
    int32_t flag;              // only its low byte is stored
    int32_t amp_low, amp_high; // not stored
};

namespace segy_rec {
using layout::field;
using layout::ftype;
inline constexpr int header_size = 1496;
inline constexpr field path{0, 1024, ftype::text, "SEG-Y file path"};
inline constexpr field curve_name{1024, 128, ftype::text, "text 2"};
inline constexpr field text1{1152, 80, ftype::text, "text 3"};
inline constexpr field text2{1232, 80, ftype::text, "text 4"};
inline constexpr field key{1312, 4, ftype::i32, "instance"};
inline constexpr field first_trace{1316, 4, ftype::i32, "int 1"};
inline constexpr field last_trace{1320, 4, ftype::i32, "int 2"};
inline constexpr field start_time{1324, 4, ftype::f32, "float 1"};
inline constexpr field end_time{1328, 4, ftype::f32, "float 2"};
inline constexpr field float3{1332, 4, ftype::f32, "float 3"};
inline constexpr field amplitude{1336, 4, ftype::f32, "float 4"};
inline constexpr field float5{1340, 4, ftype::f32, "float 5"};
inline constexpr field variable_area{1344, 4, ftype::i32, "int 3"};
inline constexpr field sample_type{1348, 4, ftype::i32, "int 4"};
inline constexpr field int5{1352, 4, ftype::i32, "int 5"};
inline constexpr field int6{1356, 4, ftype::i32, "int 6"};
inline constexpr field int7{1360, 4, ftype::i32, "int 7"};
inline constexpr field int8{1364, 4, ftype::i32, "int 8"};
inline constexpr field depth_flag{1368, 4, ftype::i32, "int 9"};
inline constexpr field depth_unit{1372, 4, ftype::i32, "int 10"};
inline constexpr field int11{1376, 4, ftype::i32, "int 11"};
inline constexpr field float6{1380, 4, ftype::f32, "float 6"};
inline constexpr field colour{1384, 6, ftype::i16, "colour"}; // through put_rgb16 / get_rgb16
inline constexpr field int12{1390, 4, ftype::i32, "int 12"};
inline constexpr field int13{1394, 4, ftype::i32, "int 13"};
inline constexpr field int14{1398, 4, ftype::i32, "int 14"};
inline constexpr field float7{1402, 4, ftype::f32, "float 7"};
inline constexpr field float8{1406, 4, ftype::f32, "float 8"};
inline constexpr field float9{1410, 4, ftype::f32, "float 9"};
inline constexpr field datum_elevation{1414, 4, ftype::f32, "float 10"};
inline constexpr field start_depth{1418, 4, ftype::f32, "float 11"};
inline constexpr field own_step{1422, 4, ftype::i32, "int 15"};
inline constexpr field step{1426, 4, ftype::f32, "float 12"};
inline constexpr field int16{1430, 4, ftype::i32, "int 16"};
inline constexpr field time_flag_word{1434, 4, ftype::i32, "int 17"};
inline constexpr field int18{1438, 4, ftype::i32, "int 18"};
inline constexpr field flag{1442, 4, ftype::i32, "flag"};
inline constexpr field table[] = {
    path,        curve_name, text1,         text2,       key,
    first_trace, last_trace, start_time,    end_time,    float3,
    amplitude,   float5,     variable_area, sample_type, int5,
    int6,        int7,       int8,          depth_flag,  depth_unit,
    int11,       float6,     colour,        int12,       int13,
    int14,       float7,     float8,        float9,      datum_elevation,
    start_depth, own_step,   step,          int16,       time_flag_word,
    int18,       flag};
static_assert(layout::table_fits(table, header_size));
} // namespace segy_rec

// Cuts the texts to their fields in the caller's reference.
void segy_encode(segy_ref* ref, record_bytes* out);
// A header part shorter than the stored fields is damaged (1000516).
int segy_decode(std::span<const uint8_t> header, segy_ref* ref);

// The reference of trace curve `instance`, or none.
std::unique_ptr<segy_ref> well_getsegy(r3_handle handle, int instance, int subkey);
// Writes under key = ref->key; 0, or -1 with the fault on the stack.
int well_putsegy(r3_handle handle, segy_ref* ref, int subkey);
// Every reference of the data set, in key order, into *refs (replacing what
// it held). The number read: a reference that cannot be read ends the list
// with its fault traced on the stack; -1 when the search itself fails.
int well_getallsegy(r3_handle handle, std::vector<segy_ref>* refs, int subkey);
