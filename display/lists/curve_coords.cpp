/*
 * Converts between sample index, depth or time and x position, and formats values and wavelet
 * names for display. The index lookups differ in the start depth they hand to two shared helpers,
 * z_to_index_from and index_to_z_from: the curve's, the trace's or zero. Those helpers choose
 * between time and depth sampling, and for a time curve they ignore the start handed in.
 */
#include "display/lists/curve_coords.h"

#include "display/timedepth/td_display_fields.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace {

constexpr double us_per_s = 1000000.0;

// trunc(v + 0.5) into 0..count-1; a step that cannot be divided by gives 0.
int nearest_index(double offset, double step, int count) {
    if (step == 0 || !std::isfinite(step)) return 0;
    int i = td::trunc_int(offset / step + 0.5);
    // With count 0 this gives -1, which the next line turns into 0, so callers must check for an
    // empty curve themselves.
    if (i > count - 1) i = count - 1;
    return i < 0 ? 0 : i;
}

int z_to_index_from(const well_log* curve, double z, int count, double depth_start) {
    if (!curve) return 0;
    // For z 1.5 s, start 1000000 and step 2000, the offset 500000 gives index 250.
    if (td::is_time_sampled(curve))
        return nearest_index(z * us_per_s - td::time_start(curve), td::time_step(curve), count);
    return nearest_index(z - depth_start, td::depth_step(curve), count);
}

float index_to_z_from(const well_log* curve, int index, float depth_start) {
    if (!curve) return 0;
    // A time result is in microseconds: divide it by us_per_s before giving it to a z-to-index
    // lookup. The index is not clamped.
    if (td::is_time_sampled(curve))
        return td::time_start(curve) + static_cast<float>(index) * td::time_step(curve);
    return depth_start + static_cast<float>(index) * td::depth_step(curve);
}

float trace_start(const well_log* curve, int trace) {
    const float* own = td::trace_start_depth(curve, trace);
    return own ? *own : td::depth_start(curve);
}

} // namespace

float curve_index_to_z(const well_log* curve, int index) {
    return curve ? index_to_z_from(curve, index, td::depth_start(curve)) : 0;
}

int curve_z_to_index(const well_log* curve, double z, int count) {
    return curve ? z_to_index_from(curve, z, count, td::depth_start(curve)) : 0;
}

int curve_z_to_index_abs(const well_log* curve, double z, int count) {
    return z_to_index_from(curve, z, count, 0.0);
}

float curve_trace_index_to_z(const well_log* curve, int index, int trace) {
    return curve ? index_to_z_from(curve, index, trace_start(curve, trace)) : 0;
}

int curve_trace_z_to_index(const well_log* curve, double z, int count, int trace) {
    return curve ? z_to_index_from(curve, z, count, trace_start(curve, trace)) : 0;
}

int curve_value_to_x(const well_log* curve, double value, int left_x, double left_value,
                     double scale) {
    if (!curve) return left_x;
    if (td::is_linear(curve)) return td::trunc_int(scale * (value - left_value) + left_x + 0.5);
    // A logarithmic scale needs a positive left value; without one the
    // curve has no scale and stays at the edge.
    if (!(left_value > 0)) return left_x;
    // The two logarithms then cancel, leaving left_x. With left_x 10, left_value 0.2 and scale 50,
    // a value of 20 lies two decades up, at 110.
    if (value <= 0) value = left_value;
    return td::trunc_int(left_x + scale * (std::log10(value) - std::log10(left_value)) + 0.5);
}

int curve_format_value(char* buffer, size_t size, int decimals, double value) {
    if (!buffer || size == 0) return 0;
    int n = decimals >= 1 && decimals <= 9 ? std::snprintf(buffer, size, "%.*f", decimals, value)
                                           : std::snprintf(buffer, size, "%g", value);
    if (n < 0) {
        buffer[0] = 0;
        return 0;
    }
    // snprintf reports the untruncated length: 123.45 with 2 decimals in 4 bytes reports 6, stores
    // "123" and returns 3.
    return static_cast<size_t>(n) < size ? n : static_cast<int>(size - 1);
}

char* wavelet_short_name(char* buffer, size_t size, const curve_node* node) {
    static const char* const names[] = {"Ricker", "Ormsby", "Klauder", "Butterw.", "Time Var.", "File Wav."};
    if (!buffer || size == 0) return nullptr;
    buffer[0] = 0;
    if (!node) return buffer;
    if (!node->wavelet) return nullptr;
    int32_t kind;
    // The kind must stay the first four bytes of the wavelet record.
    std::memcpy(&kind, node->wavelet, sizeof kind);
    if (kind >= 0 && kind < 6) std::snprintf(buffer, size, "%s", names[kind]);
    return buffer;
}
