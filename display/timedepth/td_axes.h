// The axis words of a curve read the two ways the time-depth code needs
// them. A depth-indexed curve (index kind 0) keeps its depth unit, start,
// end and step in the descriptor's depth fields; a time-indexed curve (index
// kind 1) keeps start time, end time, time step (two-way microseconds) and a
// sample shift in samples in the same four words, which the descriptor holds
// as its values 7 to 10. Sample k of a time curve lies at
// start + (k + shift) x step.
//
// Also the small numeric helpers the conversions share: the null sample,
// truncation toward zero that saturates instead of overflowing, and the
// number of samples a curve really holds.
#pragma once
#include "store/well/curve_records.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <exception>
#include <new>
#include <vector>

namespace td {

inline constexpr float null_value = -9999.25f;
inline constexpr int index_depth = 0;
inline constexpr int index_time = 1;

// Second flag word bits of a time-depth function and of logs.
inline constexpr int32_t flag_slowness = 0x2;
inline constexpr int32_t flag_start_from_a = 0x4;
inline constexpr int32_t flag_no_slowness_fill = 0x10;
inline constexpr int32_t flag_cshot_corrected = 0x40;
inline constexpr int32_t flag_aligned = 0x80;
// First flag word: a lithology curve is sampled, never averaged.
inline constexpr int32_t flag_lithology = 0x8;

inline float& time_start(well_log* c) { return c->desc.values[6]; }
inline float& time_end(well_log* c) { return c->desc.values[7]; }
inline float& time_step(well_log* c) { return c->desc.values[8]; }
inline float& time_shift(well_log* c) { return c->desc.values[9]; }
inline float time_start(const well_log* c) { return c->desc.values[6]; }
inline float time_end(const well_log* c) { return c->desc.values[7]; }
inline float time_step(const well_log* c) { return c->desc.values[8]; }
inline float time_shift(const well_log* c) { return c->desc.values[9]; }

// trunc toward zero as an int; values beyond the int range (and NaN) give
// the nearest end of the range, so an index computed from a bad step is out
// of every array instead of undefined.
inline int trunc_int(double v) {
    if (std::isnan(v)) return INT_MIN;
    if (v >= 2147483647.0) return INT_MAX;
    if (v <= -2147483648.0) return INT_MIN;
    return static_cast<int>(v);
}

inline int clamp_int(int v, int lo, int hi) { return v < lo ? lo : v > hi ? hi : v; }

// Samples a one-dimensional curve really holds: its count, never more than
// its array.
inline int sample_count(const well_log* c) {
    return std::clamp<int>(c->sample_count, 0, static_cast<int>(c->samples.size()));
}

// Resizes without throwing: false when the memory is not there.
template <class Vector> bool try_assign(Vector* v, size_t n, const typename Vector::value_type& value) {
    try {
        v->assign(n, value);
        return true;
    } catch (const std::bad_alloc&) {
        return false;
    } catch (const std::exception&) {
        return false;
    }
}

} // namespace td
