// The values the trace loaders take from a SEG-Y trace header: the seven
// annotation values shown with a trace (or the three header numbers the
// earlier build keeps instead), and the static shift and sample count that
// our own SEG-Y writer keeps per trace.
#pragma once
#include "store/records/field_layout.h"

#include <array>
#include <cstdint>

// Offsets inside the 240-byte trace header.
namespace segy_trace_layout {
using layout::field;
using layout::ftype;
inline constexpr field trace_number{12, 4, ftype::i32, "trace number"};
inline constexpr field field_record{16, 4, ftype::i32, "field record"};
inline constexpr field trace_in_record{20, 4, ftype::i32, "trace in record"};
inline constexpr field coord_scalar{70, 2, ftype::i16, "coordinate scalar"};
inline constexpr field x_coordinate{80, 4, ftype::i32, "x coordinate"};
inline constexpr field y_coordinate{84, 4, ftype::i32, "y coordinate"};
inline constexpr field static_shift{102, 2, ftype::i16, "static shift"};
inline constexpr field own_samples{114, 2, ftype::i16, "samples of this trace"};
} // namespace segy_trace_layout

using trace_annotation = std::array<float, 7>;

// The annotation of a trace: trace number, field record / 1000, trace in
// record, field record, trace in record, x and y (with the coordinate
// scalar: negative divides, positive multiplies, 0 is 1). Fields are
// exchanged when swap is 1.
trace_annotation segy_trace_annotation(const uint8_t* header, int32_t swap);
// The trace number, field record and trace in record of a trace, as the
// header holds them (the earlier build's display readers keep these).
std::array<int32_t, 3> segy_trace_numbers(const uint8_t* header, int32_t swap);
// The static shift of a trace of our writer: tenths of a millisecond in the
// header, microseconds here.
float segy_trace_static(const uint8_t* header, int32_t swap);
// The samples a trace of our writer holds once resampled from the file's
// interval to the time step, never more than limit (the samples the trace
// has after resampling) nor fewer than 0.
uint32_t segy_trace_samples(const uint8_t* header, int32_t swap, double interval, float time_step, int32_t limit);
