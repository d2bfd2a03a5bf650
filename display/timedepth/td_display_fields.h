// The words of a curve that a log display reads, named for the drawers.
// Each accessor says which stored field holds the value; the axis words
// themselves are td_axes.h's.
#pragma once
#include "display/timedepth/td_axes.h"
#include "store/well/curve_records.h"

#include <cstdint>

namespace td {

// First flag word.
inline constexpr int32_t flag1_no_x_scale = 0x100;
// Second flag word.
inline constexpr int32_t flag2_linear = 0x1;
inline constexpr int32_t flag2_tvd = 0x8;
inline constexpr int32_t flag2_hidden = 0x800;
inline constexpr int32_t flag2_colour_set = 0x1000;

// Index kind 1: samples lie at times (two-way microseconds), not depths.
inline bool is_time_sampled(const well_log* c) { return c->index_kind == index_time; }
// Second flag word, bit 0x1: the curve is drawn on a linear scale; clear
// means logarithmic.
inline bool is_linear(const well_log* c) { return (c->desc.flags2 & flag2_linear) != 0; }
// First flag word, bit 0x8: lithology codes, drawn as a pattern column.
inline bool is_lithology(const well_log* c) { return (c->desc.flags1 & flag_lithology) != 0; }
inline bool is_hidden(const well_log* c) { return (c->desc.flags2 & flag2_hidden) != 0; }
inline bool has_colour_set(const well_log* c) { return (c->desc.flags2 & flag2_colour_set) != 0; }

// Depth axis of a depth-indexed curve: descriptor depth units, top depth
// and step (descriptor offsets 96, 100, 108).
inline int depth_unit(const well_log* c) { return c->desc.depth_units != 0 ? 1 : 0; }
inline float depth_start(const well_log* c) { return c->desc.top_depth; }
inline float depth_step(const well_log* c) { return c->desc.step; }

// A time-indexed curve's shift in microseconds: its sample shift (value 10)
// times its time step (value 9).
inline double time_shift_us(const well_log* c) {
    return static_cast<double>(time_shift(c)) * static_cast<double>(time_step(c));
}

// Per-trace static shifts, one-way microseconds: the trace values 1 array.
inline const std::vector<float>* static_shifts(const well_log* c) {
    return c->trace_values1 ? &*c->trace_values1 : nullptr;
}
// Per-trace start depths (or window starts of panel traces): the trace
// values 2 array, in the curve's depth unit. None when the curve has no
// such array or the trace lies past its end.
inline const float* trace_start_depth(const well_log* c, int trace) {
    if (!c->trace_values2 || trace < 0 || trace >= static_cast<int>(c->trace_values2->size())) return nullptr;
    return &(*c->trace_values2)[static_cast<size_t>(trace)];
}

// An annotation curve's item count: the fourth axis word (the step field).
// The items themselves are the curve's text_items, which end where the
// chain ends whatever this count says.
inline int annotation_count(const well_log* c) { return trunc_int(c->desc.step); }

// Display values 3 and 4: the scale values at the right and left edges.
inline float right_scale_value(const well_log* c) { return c->desc.values[2]; }
inline float left_scale_value(const well_log* c) { return c->desc.values[3]; }

} // namespace td
