// Samples of SEG-Y traces: byte order, IBM to IEEE conversion, header
// values, resampling to another step, the amplitude scaling of the trace
// loaders and the normalisation of a trace curve for display.
#pragma once
#include "platform/types.h"
#include "store/well/curve_records.h"

#include <cstddef>
#include <cstdint>
#include <vector>

// Converts count samples of the type in place: byte order when swap is set,
// IBM floats (type 0) to IEEE, then offset + scale x sample unless scale is
// 1 and offset 0. IBM values beyond the single range become +-FLT_MAX; those
// below it become the nearest subnormal or a zero of the same sign.
void segy_convert_samples(int32_t type, int32_t swap, void* buffer, int64_t count, double scale, double offset);
// One IBM single as an IEEE float (bits in host order).
float segy_ibm_to_float(uint32_t ibm);
// Byte order, IBM conversion and the sample class in one pass: count raw
// samples of the type as floats, as segy_convert_samples (scale 1, offset 0)
// followed by segy_samples_to_float would give them.
void segy_raw_to_float(int32_t type, int32_t swap, const void* raw, int64_t count, float* out);
// Takes count samples, already in host byte order, as floats by their class.
void segy_samples_to_float(int32_t type, const void* raw, int64_t count, float* out);
// A header field as a float: width 1, 2 or 4 (kind 3 with width 4: an IBM
// float); bytes exchanged only when swap is 1; other widths give 0.
float segy_header_value(const void* field, int32_t swap, int32_t width, int32_t kind);
// A four-byte integer field read whole (a float would round numbers past
// 2^24); bytes exchanged only when swap is 1.
int32_t segy_header_int(const void* field, int32_t swap);

// Linear resampling to a new step; a null neighbour gives a null sample.
// dst must hold count x src_step / dst_step + 1 samples.
void resample_curve(const float* src, float* dst, int32_t count, int32_t* dst_count, float src_step, float dst_step);
// The samples scaled from the old to the new amplitude scalar (negated when
// reversed) and resampled from the old to the new step. new_buffer tells
// whether anything changed.
std::vector<float> trace_scale_resample(int32_t* new_buffer, float old_scalar, int32_t reverse, float new_scalar,
                                        float old_step, int32_t count, const float* samples, float new_step,
                                        int32_t* out_count);
// Normalises the traces in place from the amplitudes of the middle trace; 1
// when they are one-signed or weak, else 0.
int trace_normalise(well_log* curve, int32_t traces, int32_t keep);
int is_trace_curve_type(int32_t type);

// The label of a type, for example "Workstation, 4-byte Float".
const char* segy_format_label(int32_t type);
// Shows the type in the read-trace dialog.
void show_segy_format(plat::hwnd dialog, int32_t type);
