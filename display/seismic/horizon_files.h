// Horizons picked on a seismic trace curve, and the horizon file (.hor)
// that keeps them beside the SEG-Y file. One set belongs to a curve node
// and hangs from both its curve and its time copy; a set records which of
// the two its per-trace arrays follow (owner).
//
// The file is little-endian: a 40-byte signature, the version (2 when we
// write), three 64-byte texts, an int value, the owner flag, two arrays of
// one int per trace of the owner curve, the horizon count, the horizons
// (name, eight ints, two floats, point count n, n times, n trace numbers and,
// from version 2, one more int), and four zero bytes.
//
// What must stay true: a file shorter than its counts is refused whole and
// nothing of it is attached; a save that fails leaves the file that was
// there before.
#pragma once
#include "store/records/field_layout.h"

#include <cstdint>
#include <string>
#include <vector>

struct curve_node;

struct horizon {
    char name[64] = {};
    int32_t values[8] = {};
    float floats[2] = {};
    std::vector<float> times;       // one per point
    std::vector<int32_t> traces;    // one per point: the trace each time is picked on
    int32_t last = 0;               // 1 for horizons read from a version-1 file
};

struct horizon_set {
    char text1[64] = {};
    char text2[64] = {};
    char text3[64] = {};
    int32_t value = 0;
    int32_t owner = 0;              // 1: the node's time copy, 0: its curve
    std::vector<int32_t> a, b;      // one per trace of the owner curve
    std::vector<horizon> horizons;
};

namespace horizon_layout {
using layout::field;
using layout::ftype;
inline constexpr field signature{0, 40, ftype::text, "signature"};
inline constexpr field version{40, 4, ftype::i32, "version"};
inline constexpr field text1{44, 64, ftype::text, "text 1"};
inline constexpr field text2{108, 64, ftype::text, "text 2"};
inline constexpr field text3{172, 64, ftype::text, "text 3"};
inline constexpr field value{236, 4, ftype::i32, "int value"};
inline constexpr field owner{240, 4, ftype::i32, "owner"};
inline constexpr field head[] = {signature, version, text1, text2, text3, value, owner};
inline constexpr int arrays = 244;
static_assert(layout::table_fits(head, arrays));
// A horizon record, offsets from its start; the point arrays follow.
inline constexpr field name{0, 64, ftype::text, "name"};
inline constexpr field values{64, 32, ftype::i32, "values"};
inline constexpr field floats{96, 8, ftype::f32, "floats"};
inline constexpr field points{104, 4, ftype::i32, "point count"};
inline constexpr field record[] = {name, values, floats, points};
inline constexpr int record_fixed = 108;
static_assert(layout::table_fits(record, record_fixed));
inline constexpr const char* signature_text = "Velk Horizon File";
inline constexpr int32_t written_version = 2;
} // namespace horizon_layout

// The horizon file of a SEG-Y file: its name from its first dot on (a dot
// of the name itself, never one of a folder) replaced by ".hor",
// or ".hor" appended to a name without one.
std::string horizon_path(const std::string& segy_path);

// Reads the horizon file of the node's SEG-Y file (its first text) and
// attaches the set to the node's curve and time copy. 0 (also when there is
// no file), or 1 with the fault on the error stack.
int load_horizons(curve_node* node);
// Writes the node's set (its time copy's, else its curve's). 0 when written
// or when there is nothing to write, 1 with the fault on the error stack.
int save_horizons(curve_node* node);
// Releases the node's set and clears it from both curves.
void free_horizons(curve_node* node);

// The file's bytes made from a set for an owner curve of `traces` traces,
// and a set made from a file's bytes for the node's curves (the curve and
// its time copy give the trace count by the owner flag; -1 for a missing
// time copy): 0, 1 with the fault on the stack, or -1 for a file whose
// version says it holds no horizons. Used by the two routines above and by tests.
std::vector<uint8_t> horizon_encode(const horizon_set& set, int32_t traces);
int horizon_decode(const std::vector<uint8_t>& bytes, int32_t curve_traces, int32_t time_traces, horizon_set* out);
