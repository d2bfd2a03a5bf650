// A curve fill entry of a well (crv_fill) read by name: which words say what
// to shade, between what, and where. The record layer keeps the entry as
// plain numbered words, the way the well file stores them; this is the one
// place that gives them their meaning for drawing.
//
// A fill belongs to its first curve, named in the file by type and instance
// (ints 1 and 2); reading a well fills the unstored name area with that
// curve's mnemonic. The second curve of a fill between two curves is named
// by its type and instance (ints 5 and 6), the only name of it the file
// holds; the display finds it in the track the fill is drawn in.
// Pointers to curves are not kept in the entry itself: its unstored words are
// 32 bits wide, so the curves found travel beside it.
#pragma once
#include "store/well/well_display_records.h"

#include <cstdint>
#include <string>

struct well_log;

// Fill kinds: 0 values below the base value, 1 above it, 2 the second curve
// right of the first, 3 and above the first right of the second.
constexpr int CRVFILL_BELOW_BASE = 0;
constexpr int CRVFILL_ABOVE_BASE = 1;
constexpr int CRVFILL_SECOND_RIGHT = 2;
constexpr int CRVFILL_FIRST_RIGHT = 3;

struct crvfill_entry {
    int kind = CRVFILL_BELOW_BASE;
    float base = 0;              // kinds 0 and 1
    std::string curve_name;      // the first curve's mnemonic, empty until read
    int32_t second_type = 0, second_instance = 0;
    const well_log* second_depth = nullptr; // the second curve for a depth display
    const well_log* second_time = nullptr;  // and its time copy for a time display
    int depth_unit = 0;                     // of the fill's own interval
    float top_depth = 0, bottom_depth = 0;
    double top_time = 0, bottom_time = 0;   // seconds, set for a time display
    int32_t pattern = 0;                    // pattern id in the fill set
    bool whole_curve = false;               // the fill covers the whole first curve
    bool enabled = true;
};

inline bool crvfill_two_curves(int kind) {
    return kind >= CRVFILL_SECOND_RIGHT;
}

// The entry's words by name: kind in int 3, base value in float 1, the
// first curve's mnemonic in the unstored name area, the second curve's type
// and instance in ints 5 and 6, the interval's unit in int 7 and its top and
// bottom in floats 2 and 3, the pattern id in int 8, the whole-curve flag
// in int 9; a deleted entry is not drawn.
crvfill_entry crvfill_entry_of(const crv_fill& f);
