// Conversions between a trace curve's node and the reference that ties the
// curve to its SEG-Y file (store/well/well_segy_refs.h): the file and the two
// dialog texts, the trace range and panel values, the curve's times less the
// node's trace shift, the depth placement of depth-sampled traces and the
// eight display values.
//
// The node's depth curve gives the depth units and top depth, its trace curve
// (the time copy) the name, key, times and trace ints; a value whose curve is
// missing stays 0. Texts are cut to their fields.
#pragma once
#include "store/editing/curve_node.h"
#include "store/well/curve_records.h"
#include "store/well/well_segy_refs.h"

// Fills the reference. value is a depth in the units of unit_flag (0 feet,
// else metres); for depth-sampled traces the reference's start depth is the
// depth curve's top depth less (value in the curve's units less the datum
// elevation). 0, or -1 (1000004) without a node or a reference.
int segy_ref_from_node(const curve_node* node, segy_ref* ref, float value, int unit_flag);
// The same, with the variable-area setting stored as 1 or 0, no trace int 7,
// and the trace curve's extra list copied to *extra (emptied when it has
// none).
int segy_ref_from_node_ext(const curve_node* node, segy_ref* ref, float value, int unit_flag,
                           crv_extra_list* extra);

// Copies the reference's settings back into the node: texts (new copies),
// trace range, trace shift, amplitude scale, traces per inch, variable area,
// depth flag, the eight display values (when the reference has them and the
// node keeps them) and the wavelet's float, held to 0..360 (a wavelet record
// is made when the node has none). 0, or -1 (1000004 without a node or a
// reference, 1000002 when memory runs out).
int node_from_segy_ref(curve_node* node, const segy_ref* ref);
// The same, with *extra copied into the trace curve's extra list.
int node_from_segy_ref_ext(curve_node* node, const segy_ref* ref, const crv_extra_list* extra);
