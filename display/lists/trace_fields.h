// The words of a trace curve that the panel and raster drawers read, named. The
// display readers set the first three trace-format words to 1, 0, 0: the
// wiggles on, no colour raster, no smoothing. The drawn flag lives in the
// one trace word that is never stored.
//
// Trace int 1 wiggle display, 2 colour display, 3 smooth colour, 4 reverse
// trace order, 5 drawn, 6 palette slot, 7 columns per trace; the trace flags
// array holds the per-trace colour index; the extra list is the gather
// geometry (word 0 the gap between gathers, its int array the traces of
// each gather, as many as its stored length).
#pragma once
#include "store/well/curve_records.h"

#include <algorithm>
#include <cstdint>

namespace trace_words {

inline bool wiggle_on(const well_log* c) { return c->trace_int1 != 0; }
inline void set_wiggle_on(well_log* c, bool on) { c->trace_int1 = on ? 1 : 0; }
inline bool colour_on(const well_log* c) { return c->trace_ints[0] != 0; }
inline void set_colour_on(well_log* c, bool on) { c->trace_ints[0] = on ? 1 : 0; }
inline bool smooth_on(const well_log* c) { return c->trace_ints[1] != 0; }
inline bool reverse_order(const well_log* c) { return c->trace_ints[2] != 0; }
inline void set_reverse_order(well_log* c, bool on) { c->trace_ints[2] = on ? 1 : 0; }
inline void set_drawn(well_log* c) { c->trace_ints[3] = 1; }
inline bool drawn(const well_log* c) { return c->trace_ints[3] != 0; }

// The palette slot the curve's colour rasters paint through.
inline int palette_slot(const well_log* c) { return c->trace_ints[4]; }
inline void set_palette_slot(well_log* c, int slot) { c->trace_ints[4] = slot; }

// Adjacent display columns each trace of a panel fills; 0 (or less) reads as 1.
inline int columns_per_trace(const well_log* c) { return c->trace_int7 > 0 ? c->trace_int7 : 1; }
inline void set_columns_per_trace(well_log* c, int columns) { c->trace_int7 = columns; }

// The trace's colour index (which pen of a two-colour set), 0 without one.
inline uint32_t colour_index(const well_log* c, int trace) {
    if (!c->trace_flags || trace < 0 || trace >= static_cast<int>(c->trace_flags->size())) return 0;
    return (*c->trace_flags)[static_cast<size_t>(trace)];
}

// Samples trace t really holds: its own count (0 or less: the curve's
// samples per trace), never more than its array.
inline int trace_samples(const well_log* c, int t) {
    if (t < 0 || t >= static_cast<int>(c->traces.size())) return 0;
    int n = c->sample_count;
    if (c->trace_lengths && t < static_cast<int>(c->trace_lengths->size())) {
        const uint32_t own = (*c->trace_lengths)[static_cast<size_t>(t)];
        if (own > 0 && own < 0x7FFFFFFFu) n = static_cast<int>(own);
    }
    return std::clamp(n, 0, static_cast<int>(c->traces[static_cast<size_t>(t)].size()));
}

// Samples of trace t by the curve's samples per trace, never more than its array.
inline int trace_array_samples(const well_log* c, int t) {
    if (t < 0 || t >= static_cast<int>(c->traces.size())) return 0;
    return std::clamp(c->sample_count, 0, static_cast<int>(c->traces[static_cast<size_t>(t)].size()));
}

// Empty columns between two gathers of a pre-stack curve.
inline int gather_gap(const well_log* c) {
    return c->extra_list ? std::max(c->extra_list->words[0], 0) : 0;
}
// Traces of gather q; 0 when the curve keeps no such gather.
inline int gather_size(const well_log* c, int q) {
    if (!c->extra_list || q < 0) return 0;
    const crv_extra_list& g = *c->extra_list;
    const int count = std::min<int>(g.stored_length(), static_cast<int>(g.values.size()));
    return q < count ? std::max(g.values[static_cast<size_t>(q)], 0) : 0;
}

} // namespace trace_words
