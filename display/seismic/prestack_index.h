// Pre-stack index files (.psk): the traces of a pre-stack SEG-Y file grouped
// by common midpoint (2D) or by in-line and cross-line (3D), read into a
// threaded AVL tree keyed by the group's float key, and the trace numbers of
// a run of consecutive groups collected from it.
//
// The file, little-endian: a 1024-byte header (words 0-22 read), a table of
// one 4-byte entry per group (skipped), then the groups. 2D: float key,
// count, count trace numbers. 3D: per outer group (the selected kind of
// line) a float key and an inner group count, then the inner groups as in
// 2D. Trace t (counted from 0) lies at 3600 + t x (240 + samples x bytes).
//
// What must stay true: a count is checked against what the file still holds
// before anything is made for it; a damaged file gives no index.
#pragma once
#include "platform/types.h"
#include "store/base/tavl.h"
#include "store/records/field_layout.h"

#include <cstdint>
#include <string>
#include <vector>

// 2D: items (key, count, int32 array of trace numbers, malloc'd). 3D: items
// (key, inner group count, inner tree of 2D items).
using prestack_index = tavl_ops;

constexpr int PRESTACK_MAX_GROUPS = 500;

// The header words a request keeps (words 0-16 and 21).
struct psk_header {
    int32_t is_3d;            // 0: CDP groups
    int32_t header_swap;      // 1: trace-header fields are byte-exchanged
    int32_t sample_class;     // 1 one-byte, 2 two-byte, 3 four-byte integer, 4 float
    int32_t float_kind;       // 1 little-endian IEEE, 2 big-endian IEEE, 3 IBM
    int32_t word4, word5;
    int32_t annotation2_at;   // byte positions (from 1) of three trace-header
    int32_t word7;            // fields shown as annotation values 2, 3 and 4
    int32_t annotation3_at;
    int32_t annotation4_at;
    float start_time;
    float words11_14[4];
    int32_t word15;
    float amplitude_scalar;
    int32_t crossline_selected;   // word 21: 3D outer groups are cross-lines
};

namespace psk_layout {
using layout::field;
using layout::ftype;
inline constexpr int header_size = 1024;
inline constexpr field is_3d{0, 4, ftype::i32, "3D flag"};
inline constexpr field header_swap{4, 4, ftype::i32, "trace-header byte order"};
inline constexpr field sample_class{8, 4, ftype::i32, "sample class"};
inline constexpr field float_kind{12, 4, ftype::i32, "float kind"};
inline constexpr field word4{16, 4, ftype::i32, "word 4"};
inline constexpr field word5{20, 4, ftype::i32, "word 5"};
inline constexpr field annotation2_at{24, 4, ftype::i32, "annotation 2 position"};
inline constexpr field word7{28, 4, ftype::i32, "word 7"};
inline constexpr field annotation3_at{32, 4, ftype::i32, "annotation 3 position"};
inline constexpr field annotation4_at{36, 4, ftype::i32, "annotation 4 position"};
inline constexpr field start_time{40, 4, ftype::f32, "start time"};
inline constexpr field words11_14{44, 16, ftype::f32, "words 11-14"};
inline constexpr field word15{60, 4, ftype::i32, "word 15"};
inline constexpr field amplitude_scalar{64, 4, ftype::f32, "amplitude scalar"};
inline constexpr field inline_groups{72, 4, ftype::i32, "3D in-line groups"};
inline constexpr field crossline_groups{76, 4, ftype::i32, "3D cross-line groups"};
inline constexpr field cdp_groups{80, 4, ftype::i32, "2D CDP groups"};
inline constexpr field crossline_selected{84, 4, ftype::i32, "3D layout"};
inline constexpr field table[] = {is_3d,          header_swap, sample_class, float_kind, word4,
                                  word5,          annotation2_at, word7,     annotation3_at, annotation4_at,
                                  start_time,     words11_14,  word15,       amplitude_scalar, inline_groups,
                                  crossline_groups, cdp_groups, crossline_selected};
static_assert(layout::table_fits(table, header_size));
} // namespace psk_layout

// A caller's request for the traces of consecutive groups.
struct prestack_request {
    std::string path;               // the pre-stack SEG-Y file
    psk_header header{};            // copied in by read_prestack_index
    int32_t first_cdp = 0, cdp_groups = 0;              // 2D
    int32_t first_xline_key = 0, xline_groups = 0;      // 3D, cross-lines selected
    int32_t first_inline_key = 0, inline_groups = 0;    // 3D, in-lines selected
    int32_t group_counts[PRESTACK_MAX_GROUPS] = {};     // traces of each group collected
    int32_t group_keys[PRESTACK_MAX_GROUPS] = {};       // key of each, truncated
    int32_t total_traces = 0;
    int32_t reload = 1;             // 0: use cached
    float selected_line = 0;        // 3D: key of the outer group
    prestack_index* cached = nullptr;   // the caller's; never released by the readers
    int32_t variable_area = 0;
};

// The index file of a SEG-Y file: [K47] DATA_PATH, the SEG-Y file's name
// without folder and extension, ".psk".
std::string prestack_index_path(const std::string& segy_path);
// Reads the request's index file; the index (released with
// free_prestack_index), or none: a missing file is told to the user, a
// damaged one gives none without a message.
prestack_index* read_prestack_index(plat::hwnd owner, prestack_request* request);
// The same from the file's bytes (no message for a damaged file); also the
// header words into *header.
prestack_index* prestack_index_decode(const std::vector<uint8_t>& bytes, psk_header* header);
void free_prestack_index(prestack_index* index, int32_t is_3d);
// Collects the trace numbers of the request's groups into *traces and the
// groups' counts and keys into the request, whose group count becomes the
// number collected. The total trace count; 0 when the first key is not in
// the index, or when more than 500 groups are asked for (1000004).
int32_t prestack_trace_list(const prestack_index* index, prestack_request* request, std::vector<int32_t>* traces);
// The sample type the header's class, float kind and byte order give; -1
// for any other class.
int32_t psk_sample_type(const prestack_request* request);
