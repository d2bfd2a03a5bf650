// The small conversions every drawer of a log display shares: sample index
// to depth or time and back, a curve value to a track x position, the
// header's number format and the wavelet kinds' short names.
//
// Depth-indexed curves speak their own depth unit; time-indexed curves
// keep their samples at two-way microseconds, while the index lookups take
// the time in seconds. What must stay true: no lookup divides by a zero
// step or takes the log of a value that has none; such a curve answers the
// first sample, or the track's left edge.
#pragma once
#include "store/editing/curve_node.h"
#include "store/well/curve_records.h"

#include <cstddef>

// Depth (or time in microseconds) of sample index.
float curve_index_to_z(const well_log* curve, int index);
// Nearest sample to depth z (or time z in seconds), clamped to 0..count-1.
int curve_z_to_index(const well_log* curve, double z, int count);
// The same, with a depth curve's samples counted from depth 0.
int curve_z_to_index_abs(const well_log* curve, double z, int count);
// As above, a depth curve's start taken from the trace's own start depth
// (the curve's start when the curve keeps none for the trace).
float curve_trace_index_to_z(const well_log* curve, int index, int trace);
int curve_trace_z_to_index(const well_log* curve, double z, int count, int trace);

// x of a value in a track whose left edge is left_x and shows left_value
// there; scale is device units per unit, or per decade on a logarithmic
// curve, where values at or below 0 sit at the left value.
int curve_value_to_x(const well_log* curve, double value, int left_x, double left_value,
                     double scale);

// The value with 1 to 9 digits after the point, "%g" for any other count;
// returns the length written (at most size - 1).
int curve_format_value(char* buffer, size_t size, int decimals, double value);

// Short name of the node's wavelet kind ("Ricker" ... "File Wav."), empty
// for an unknown kind; returns the buffer, or none (the buffer emptied)
// when the node has no wavelet record.
char* wavelet_short_name(char* buffer, size_t size, const curve_node* node);
