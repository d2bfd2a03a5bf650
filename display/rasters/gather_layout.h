// Where the traces of a pre-stack curve (type 5035) stand in a display:
// gather by gather, with a gap of empty columns between two gathers.
//
// The sizes come from the curve's geometry block (its extra list): word 0
// the gap in columns, the list's length by the record's own rule the
// gather count and its values the traces of each gather. A curve of
// another type, or one without a usable block, is one gather.
#pragma once
#include "store/well/curve_records.h"

#include <vector>

constexpr int CRV_PRESTACK = 5035;

struct gather_layout {
    int gap = 0;            // empty columns between two gathers
    std::vector<int> sizes; // traces of each gather, in the curve's order
};

gather_layout prestack_gathers(const well_log* curve);

// Column (in trace spacings) and gather of each display position 0 ..
// traces - 1; the gathers are taken from the last when the curve's order
// is reversed, as its traces are. Traces beyond the block's sizes belong
// to its last gather.
struct gather_place {
    int column = 0;
    int gather = 0;
};
std::vector<gather_place> gather_places(const gather_layout& layout, int traces, bool reversed);
