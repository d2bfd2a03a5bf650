// Editor curve records: the well editor keeps each displayed curve as a curve
// record (kind = curve type code, key = instance, subkey = data set) whose
// header part carries the node's settings and synthetic parameters before the
// curve descriptor, and whose data part is that of an ordinary curve record
// of the same code (store/well/curve_records.h), byte for byte.
//
// Header part (X = 68 + the wavelet's variable part V, or 68 without one):
// two scale values, a node value, the wavelet flag and block with its
// variable part; at X the control flag and block, the third-block flag and
// block, a node value, three texts (1024, 128, 128 bytes), six trace-panel
// values, the curve's index kind, time stamp and spare, the 380-byte curve
// descriptor of the curve records at X + 1360 and, on full writes of a
// two-dimensional curve, samples per trace, trace count and the two per-trace
// arrays (static shifts, sample counts) behind presence flags at X + 1740.
// The part is 2188 + V bytes plus 4 per trace for each array present.
//
// What must stay true: every count and length taken from a record is checked
// against the record before anything is sized by it (a damaged record is
// 1000516), texts are copied bounded, and a failed read releases every node
// it made, so nothing is freed twice or leaked.
#pragma once
#include "store/editing/curve_node.h"
#include "store/records/field_layout.h"
#include "store/records/record_store.h"

#include <cstdint>
#include <span>
#include <vector>

struct well_log;

namespace edit_rec {
using layout::field;
using layout::ftype;
// From the start of the header part.
inline constexpr field right_value{0, 4, ftype::f32, "right value"};
inline constexpr field left_value{4, 4, ftype::f32, "left value"};
inline constexpr field edit_value{8, 4, ftype::i32, "node value"};
inline constexpr field wavelet_flag{12, 4, ftype::i32, "wavelet flag"};
inline constexpr field wavelet_kind{16, 4, ftype::i32, "wavelet kind"};
inline constexpr field wavelet_params{20, 40, ftype::f32, "wavelet values"};
inline constexpr field wavelet_value{60, 4, ftype::f32, "wavelet float"};
inline constexpr field wavelet_ivalue{64, 4, ftype::i32, "wavelet int"};
inline constexpr int variable_part = 68;
inline constexpr field head[] = {right_value, left_value,     edit_value,    wavelet_flag,
                                 wavelet_kind, wavelet_params, wavelet_value, wavelet_ivalue};
static_assert(layout::table_fits(head, variable_part));

// From X, the end of the variable part.
inline constexpr field control_flag{0, 4, ftype::i32, "control flag"};
inline constexpr field control_kind{4, 4, ftype::i32, "control kind"};
inline constexpr field control_value1{8, 4, ftype::i32, "control value 1"};
inline constexpr field control_value2{12, 4, ftype::i32, "control value 2"};
inline constexpr field control_code{16, 4, ftype::i32, "control curve code"};
inline constexpr field control_instance{20, 4, ftype::i32, "control curve instance"};
inline constexpr field block3_flag{24, 4, ftype::i32, "third block flag"};
inline constexpr field block3_int{28, 4, ftype::i32, "third block int"};
inline constexpr field block3_floats{32, 8, ftype::f32, "third block floats"};
inline constexpr field edit_float{40, 4, ftype::f32, "node float"};
inline constexpr field file_name{44, 1024, ftype::text, "file name"};
inline constexpr field text2{1068, 128, ftype::text, "second text"};
inline constexpr field text3{1196, 128, ftype::text, "third text"};
inline constexpr field first_trace{1324, 4, ftype::i32, "first trace"};
inline constexpr field last_trace{1328, 4, ftype::i32, "last trace"};
inline constexpr field amplitude_scale{1332, 4, ftype::f32, "amplitude scale"};
inline constexpr field traces_per_inch{1336, 4, ftype::f32, "traces per inch"};
inline constexpr field panel_value{1340, 4, ftype::i32, "panel value"};
inline constexpr field trace_shift{1344, 4, ftype::f32, "trace shift"};
inline constexpr field index_kind{1348, 4, ftype::i32, "index kind"};
inline constexpr field time_stamp{1352, 4, ftype::i32, "time stamp"};
inline constexpr field spare{1356, 4, ftype::i32, "spare"};
inline constexpr int descriptor = 1360;       // 380 bytes, as in a curve record
inline constexpr int block_2d = 1740;         // samples per trace, trace count, then the arrays
inline constexpr field tail[] = {control_flag, control_kind, control_value1, control_value2, control_code,
                                 control_instance, block3_flag, block3_int, block3_floats, edit_float,
                                 file_name, text2, text3, first_trace, last_trace, amplitude_scale,
                                 traces_per_inch, panel_value, trace_shift, index_kind, time_stamp, spare};
static_assert(layout::table_fits(tail, descriptor));
inline constexpr int fixed_size = 2188;       // header bytes besides V and the per-trace arrays
static_assert(variable_part + block_2d + 16 <= fixed_size);
} // namespace edit_rec

// The curve a node's record holds (see the writer), or none.
well_log* edwel_record_curve(const curve_node* node);
// 1 for the codes whose records go into a node's trace curve on reading.
int edwel_is_trace_code(int type);

// Record codecs, used by the reader and writer and by tests. encode: 0, or
// the code of the fault (1000004 for a node without a curve to write or whose
// arrays do not hold what its counts promise). decode: 0, or 1000516 for a
// damaged record; it fills the node's settings and the given curve.
struct edit_parts {
    std::vector<uint8_t> header;
    std::vector<uint8_t> data;
};
int edwel_encode(const curve_node* node, int mode, edit_parts* out);
int edwel_decode(std::span<const uint8_t> header, std::span<const uint8_t> data, int mode, curve_node* node,
                 well_log* curve);

// Mode 2101 writes the header part, 2102 the data part, 2103 both: 0, or -1
// with the fault on the stack.
int edwel_putcurve(r3_handle handle, int mode, curve_node* node, int subkey);
// Mode 1098 reads header parts and 1100 both parts into new nodes (nodes
// must be empty), 1099 the data parts into the nodes given. The number of
// records, or -1 with the fault on the stack and nodes released and emptied
// (nodes given against the mode are left as they were).
int edwel_getcurve(r3_handle handle, int mode, int type, int key, std::vector<curve_node>* nodes, int subkey);
// Every curve record of the data set but the time-depth pair, each through
// edwel_getcurve (modes 1098 and 1100; nodes must be empty). The number read,
// also after a fault that ended the list (it stays on the stack); -1 when
// nothing could be listed.
int edwel_getallcurve(r3_handle handle, int mode, std::vector<curve_node>* nodes, int subkey);

// Releases what the editor records put in a node (curves, wavelet, control,
// third block, texts, reference values) and clears those fields.
void edwel_free_node(curve_node* node);
void edwel_free_nodes(std::vector<curve_node>* nodes);
