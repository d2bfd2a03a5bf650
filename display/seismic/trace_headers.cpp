// Trace-header values of the trace loaders.
#include "display/seismic/trace_headers.h"

#include "display/segy/segy_samples.h"

#include <algorithm>
#include <cmath>

namespace {

// Turns raw trace-header bytes into the numbers the trace loaders keep. Each function takes the
// header's start and the swap flag, finds its fields through the offsets in segy_trace_layout and
// returns values without keeping any state. Most fields pass through float; the plain trace
// numbers take the integer path.
float int_at(const uint8_t* header, const layout::field& f, int32_t swap) {
    return segy_header_value(header + f.offset, swap, f.width, 0);
}

// Stays in integers because a float holds whole numbers exactly only up to 16777216.
int32_t int32_at(const uint8_t* header, const layout::field& f, int32_t swap) {
    return segy_header_int(header + f.offset, swap);
}

// A coordinate with the header's scalar applied: a negative scalar divides,
// a positive one multiplies, 0 leaves it as it is.
float scaled_coordinate(float value, float scalar) {
    // The minus makes the divisor positive, so the value keeps its sign: 123456 with scalar -100
    // gives 1234.56.
    if (scalar < 0) return value / -scalar;
    if (scalar > 0) return value * scalar;
    return value;
}

} // namespace

trace_annotation segy_trace_annotation(const uint8_t* header, int32_t swap) {
    namespace L = segy_trace_layout;
    const float record = int_at(header, L::field_record, swap);
    const float in_record = int_at(header, L::trace_in_record, swap);
    const float scalar = int_at(header, L::coord_scalar, swap);
    return {int_at(header, L::trace_number, swap),
            record / 1000.0f,
            in_record,
            record,
            in_record,
            scaled_coordinate(int_at(header, L::x_coordinate, swap), scalar),
            scaled_coordinate(int_at(header, L::y_coordinate, swap), scalar)};
}

std::array<int32_t, 3> segy_trace_numbers(const uint8_t* header, int32_t swap) {
    namespace L = segy_trace_layout;
    return {int32_at(header, L::trace_number, swap), int32_at(header, L::field_record, swap),
            int32_at(header, L::trace_in_record, swap)};
}

float segy_trace_static(const uint8_t* header, int32_t swap) {
    // A stored 125 is 12.5 ms, so 12500 comes back.
    return int_at(header, segy_trace_layout::static_shift, swap) / 10.0f * 1000.0f;
}

uint32_t segy_trace_samples(const uint8_t* header, int32_t swap, double interval, float time_step, int32_t limit) {
    // Written as a negated test so that a NaN step also gives 0.
    if (!(time_step > 0) || limit <= 0) return 0;
    // 1000 samples at interval 4000 and step 2000 give 2000; a limit of 1500 cuts that to 1500.
    const double n = std::trunc(int_at(header, segy_trace_layout::own_samples, swap) * interval / time_step);
    if (!(n > 0)) return 0;
    return static_cast<uint32_t>(std::min<double>(n, limit));
}
