// SEG-Y trace curves of a well: the traces a well's SEG-Y reference names,
// read into a new curve of the well together with its copy in the other
// domain, through the well's time-depth pair (5020 and 5021).
//
// Time-sampled files give a time curve (the entry's second curve) and its
// depth copy (the entry's curve); depth-sampled files a depth curve and its
// time copy. With the curve the reader appends the reference it was read
// with (the amplitude in thousandths, the sample type used, the variable
// area flag, the well's amplitude range) at the curve's SEG-Y slot.
//
// What must stay true: a reader that fails leaves the well as it found it
// (no curve, no reference, the same depth and amplitude ranges) with its
// fault on the error stack, except a fault of the file's headers, which the
// SEG-Y layer has shown already.
//
// Depth steps: the step a reference keeps for a depth file, like the
// interval of the file itself, is in thousandths of the depth unit
// (segy_depth_step).
#pragma once
#include "store/well/well_segy_refs.h"
#include "store/xsection/xsec_wells.h"

#include <cstdint>

// The whole-well reader's entry: reads the reference's traces (depth or
// time by its depth flag) into a new curve of the well whose instance is
// the reference's key. 0, or -1.
int get_segy_curve(xs_well* well, const segy_ref* ref);
// The two readers; *index is the new curve's place in the well's curves.
int get_segy_traces(xs_well* well, const segy_ref* ref, int32_t* index);
int get_segy_depth_traces(xs_well* well, const segy_ref* ref, int32_t* index);

// A stored depth step (a reference's own step, a depth file's interval) in
// the depth unit.
inline float segy_depth_step(float stored) { return stored / 1000.0f; }
