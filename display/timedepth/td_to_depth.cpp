// Time to depth: time logs, trace curves and reflection coefficients
// resampled onto regular depths through a depth-to-time curve.
#include "display/timedepth/td_axes.h"
#include "display/timedepth/td_convert.h"
#include "display/timedepth/time_depth.h"
#include "store/base/errors.h"
#include "store/well/view_coords.h"

#include <cmath>

namespace {

using td::null_value;

// The table lookups take and give two-way seconds, while the time axis words of a curve are
// microseconds, so this factor stands wherever the two meet.
constexpr double us_per_s = 1000000.0;
// Most output depths of one conversion; more is a fault of the header.
constexpr int max_depths = 50'000'000;

// Both ends count: 1000 to 1010 in steps of 0.5 gives trunc(20) + 1 = 21. The division is done in
// double and trunc_int saturates, so a zero step ends as -1 instead of as a huge allocation.
int depth_count(float start, float end, float step) {
    const double n = td::trunc_int((static_cast<double>(end) - start) / step) + 1.0;
    // An end exactly one step above the start gives 0, a valid empty result; only counts below
    // that, or above the limit, are refused.
    return n < 0 || n > max_depths ? -1 : static_cast<int>(n);
}

// Linear interpolation of s at fractional index r, inside the array.
float sample_at(const float* s, int count, double r) {
    if (count <= 0) return null_value;
    if (count == 1) return s[0];
    // Only the index is clamped, not the fraction, so a position outside the array continues the
    // line of the nearest segment. With samples 10, 20, 40, r = 1.5 gives 20 + 20 x 0.5 = 30, and
    // r = 2.5 keeps k = 1 and gives 20 + 20 x 1.5 = 50.
    const int k = td::clamp_int(td::trunc_int(r), 0, count - 2);
    return static_cast<float>(s[k] + (s[k + 1] - s[k]) * (r - k));
}

// Two-way seconds at a depth of the target (converted into D's unit).
float time_at(float z, const well_log* T, const well_log* D) {
    return td_get_time_from_depth(conv_depth_units(T->desc.depth_units, z, D->desc.depth_units), D);
}

// The fillers build their output from nothing, so a target that already holds samples or traces is
// refused along with missing arguments. The header's depths and step are not looked at here;
// depth_count judges them.
bool target_ok(const char* name, const well_log* S, const well_log* T, const well_log* D) {
    if (!S || !T || !D || !T->samples.empty() || !T->traces.empty()) {
        err_set(name, ERR_ARGUMENT, nullptr, nullptr);
        return false;
    }
    return true;
}

// The static shift of a trace, 0 when the curve has none.
float static_of(const well_log* S, int trace) {
    if (!S->trace_values1 || trace >= static_cast<int>(S->trace_values1->size())) return 0;
    return (*S->trace_values1)[trace];
}

// The trace index must lie below usable_traces(S), since the trace is read without a check of its
// own.
int trace_samples(const well_log* S, int trace) {
    return std::clamp<int>(S->sample_count, 0, static_cast<int>(S->traces[trace].size()));
}

int usable_traces(const well_log* S) { return std::clamp<int>(S->trace_count, 0, static_cast<int>(S->traces.size())); }

// The per-trace arrays the depth curve carries from the time curve.
void carry_statics(const well_log* S, well_log* T) {
    T->trace_values1 = S->trace_values1;
    T->trace_flags = S->trace_flags;
}

// Fills out from depth `from` to `to` in T's steps (at most out->size()
// values) with the trace interpolated at each depth; the number produced,
// or -1 after a failed lookup.
int resample_trace(const float* s, int count, double start_s, float step_s, float from, float to, const well_log* T,
                   const well_log* D, std::vector<float>* out) {
    // Row 0 of the output lies at `from`, whatever the target's top depth is. The depth is summed
    // in float and can drift, so the loop is also bounded by the output's size and may make one
    // row fewer than depth_count foresaw.
    int j = 0;
    for (float z = from; z <= to && j < static_cast<int>(out->size()); z += T->desc.step, ++j) {
        const float t = time_at(z, T, D);
        // A failed lookup returns -1, which an extrapolated time could also be, so the error stack
        // is asked instead of the value.
        if (err_code()) return -1;
        (*out)[j] = sample_at(s, count, (t - start_s) * us_per_s / step_s);
    }
    return j;
}

// The target's traces could not be allocated: it is left empty.
void no_room_for_traces(well_log* T) {
    // Both trace fillers come here, so a failure in either is reported under this one name.
    err_set("td_m_tlog_2_dlog", ERR_MEMORY, nullptr, nullptr);
    T->traces.clear();
    T->trace_count = 0;
    T->sample_count = 0;
}

} // namespace

void td_tlog_2_dlog(const well_log* S, well_log* T, const well_log* D) {
    if (!target_ok("td_tlog_2_dlog", S, T, D)) return;
    const int count = depth_count(T->desc.top_depth, T->desc.bottom_depth, T->desc.step);
    if (count < 0 || !td::try_assign(&T->samples, static_cast<size_t>(count), null_value)) {
        err_set("td_tlog_2_dlog", ERR_MEMORY, nullptr, nullptr);
        T->sample_count = 0;
        return;
    }
    // The sample shift turned into microseconds, to be taken off each looked-up time before it
    // becomes an index.
    const float c = td::time_shift(S) * td::time_step(S);
    const int n = td::sample_count(S);
    int produced = 0;
    for (float z = T->desc.top_depth; z <= T->desc.bottom_depth && produced < count; z += T->desc.step, ++produced) {
        const float t = time_at(z, T, D);
        if (err_code()) {
            err_trace("td_tlog_2_dlog", nullptr);
            // The rows made before the failure stay counted; the rest of the array still holds the
            // null value.
            T->sample_count = produced;
            return;
        }
        // Inverse of start + (k + shift) x step. With start 0, step 2000 and shift 1, a time of
        // 0.01 s gives (10000 - 0 - 2000) / 2000 = sample 4.
        const double r = (t * us_per_s - td::time_start(S) - c) / td::time_step(S);
        T->samples[produced] = sample_at(S->samples.data(), n, r);
    }
    T->sample_count = produced;
}

// Coefficients are summed, not interpolated: each output depth collects the samples whose times
// fall within half a depth step on either side, cut off at the curve's top and bottom.
void td_rc_tlog_2_dlog(const well_log* S, well_log* T, const well_log* D) {
    if (!target_ok("td_rc_tlog_2_dlog", S, T, D)) return;
    const int count = depth_count(T->desc.top_depth, T->desc.bottom_depth, T->desc.step);
    if (count < 0 || !td::try_assign(&T->samples, static_cast<size_t>(count), null_value)) {
        err_set("td_rc_tlog_2_dlog", ERR_MEMORY, nullptr, nullptr);
        T->sample_count = 0;
        return;
    }
    const float c = td::time_shift(S) * td::time_step(S);
    const float top = T->desc.top_depth, bottom = T->desc.bottom_depth, half = T->desc.step / 2;
    const int n = td::sample_count(S);
    const float* s = S->samples.data();
    int produced = 0;
    for (float z = top; z <= bottom && produced < count; z += T->desc.step, ++produced) {
        const float t1 = time_at(std::max(top, z - half), T, D);
        const float t2 = time_at(std::min(bottom, z + half), T, D);
        if (err_code()) {
            err_trace("td_rc_tlog_2_dlog", nullptr);
            T->sample_count = produced;
            return;
        }
        if (n == 0) continue;
        const int last = std::max(n - 2, 0);
        // The span is open at its upper end and closed at its lower one, so neighbouring depths do
        // not share a sample. If the ends fall at 3.4 and 6.2, samples 4 to 6 are summed, and the
        // next depth, starting at 6.2, begins with 7.
        const int j = td::clamp_int(td::trunc_int((t1 * us_per_s - td::time_start(S) - c) / td::time_step(S)) + 1, 0, last);
        const int k = td::clamp_int(td::trunc_int((t2 * us_per_s - td::time_start(S) - c) / td::time_step(S)), 0, last);
        float sum = 0;
        for (int p = j; p <= k; ++p) sum += s[p];
        // A span between two samples holds no coefficient: ends at 4.2 and 4.8 give j = 5 and k =
        // 4, and the result is 0, not null.
        T->samples[produced] = k < j ? 0.0f : sum;
    }
    T->sample_count = produced;
}

// All traces get the same number of rows, but each is filled from the depth of its own shifted
// start time. Rows past its shifted end keep the null value, though trace_lengths still counts
// them.
void td_m_tlog_2_dlog(const well_log* S, well_log* T, const well_log* D) {
    if (!target_ok("td_m_tlog_2_dlog", S, T, D)) return;
    const int traces = usable_traces(S);
    const int count = depth_count(T->desc.top_depth, T->desc.bottom_depth, T->desc.step);
    try {
        // A refused depth count takes the same way out as a failed allocation.
        if (count < 0) throw std::bad_alloc();
        T->traces.assign(static_cast<size_t>(traces), std::vector<float>(static_cast<size_t>(count), null_value));
        T->trace_lengths.emplace(static_cast<size_t>(traces), static_cast<uint32_t>(count));
    } catch (const std::exception&) {
        no_room_for_traces(T);
        return;
    }
    T->trace_count = traces;
    T->sample_count = count;
    carry_statics(S, T);
    for (int i = 0; i < traces; ++i) {
        // The static is added to the curve's shift as microseconds. With step 2000, shift 2 and
        // static 1000, d is 5000; from start 0 the trace begins at 0.005 s, and a lookup of 0.012
        // s falls at index 3.5.
        const float d = td::time_shift(S) * td::time_step(S) + static_of(S, i);
        const double e = (td::time_start(S) + d) / us_per_s;
        const float f = td_get_depth_from_time(static_cast<float>(e), D);
        const float g = td_get_depth_from_time(static_cast<float>((td::time_end(S) + d) / us_per_s), D);
        if (err_code() ||
            resample_trace(S->traces[i].data(), trace_samples(S, i), e, td::time_step(S), f, g, T, D, &T->traces[i]) < 0) {
            err_trace("td_m_tlog_2_dlog", nullptr);
            return;
        }
    }
}

// Unlike td_m_tlog_2_dlog, this sizes each trace by its own depth window, which must already be in
// the target's trace values 2 and 3; td_make_depth_trace puts them there before the call.
void td_m_tlog_2_dlog_b(const well_log* S, well_log* T, const well_log* D) {
    if (!target_ok("td_m_tlog_2_dlog", S, T, D)) return;
    const int traces = usable_traces(S);
    const int count = depth_count(T->desc.top_depth, T->desc.bottom_depth, T->desc.step);
    // Windows are used for all traces or for none: if either array is too short, every trace takes
    // the curve's depth range.
    const bool windows = T->trace_values2 && T->trace_values3 && static_cast<int>(T->trace_values2->size()) >= traces &&
                         static_cast<int>(T->trace_values3->size()) >= traces;
    try {
        if (count < 0) throw std::bad_alloc();
        T->traces.assign(static_cast<size_t>(traces), {});
        T->trace_lengths.emplace(static_cast<size_t>(traces), 0u);
    } catch (const std::exception&) {
        no_room_for_traces(T);
        return;
    }
    T->trace_count = traces;
    T->sample_count = count;
    carry_statics(S, T);
    for (int i = 0; i < traces; ++i) {
        // Without a window of its own a trace covers the curve's depths.
        const float from = windows ? (*T->trace_values2)[i] : T->desc.top_depth;
        const float to = windows ? (*T->trace_values3)[i] : T->desc.bottom_depth;
        const int own = depth_count(from, to, T->desc.step);
        // Here a static replaces the curve's shift instead of adding to it, and is multiplied by
        // the time step.
        const float d = S->trace_values1 ? static_of(S, i) * td::time_step(S) : td::time_shift(S) * td::time_step(S);
        const double e = (td::time_start(S) + d) / us_per_s;
        // The two extra samples are allocated now, while a failure can still be caught; shrinking
        // keeps the capacity, so growing back below needs no new memory.
        if (own < 0 || !td::try_assign(&T->traces[i], static_cast<size_t>(own) + 2, 0.0f)) {
            err_set("td_m_tlog_2_dlog", ERR_MEMORY, nullptr, nullptr);
            T->sample_count = 0;
            return;
        }
        std::vector<float>& out = T->traces[i];
        // resample_trace takes its row limit from the vector's size, so the two extra samples are
        // hidden from it.
        out.resize(static_cast<size_t>(own));
        const int made = resample_trace(S->traces[i].data(), trace_samples(S, i), e, td::time_step(S), from, to, T, D, &out);
        // Every trace ends in two zero samples that its length does not count. They are put back
        // before the result is tested, so a failed trace has them too.
        out.resize(static_cast<size_t>(own) + 2, 0.0f);
        if (made < 0) {
            err_trace("td_m_tlog_2_dlog", nullptr);
            return;
        }
        (*T->trace_lengths)[i] = static_cast<uint32_t>(made);
    }
}

std::unique_ptr<well_log> td_make_depth_trace(const well_log* S, const well_log* D, float depth_step) {
    if (!S || !D || td::sample_count(D) == 0) {
        err_set("td_make_depth_trace", ERR_ARGUMENT, nullptr, nullptr);
        return nullptr;
    }
    std::unique_ptr<well_log> T;
    try {
        T = std::make_unique<well_log>(*S);
    } catch (const std::bad_alloc&) {
        err_set("td_make_depth_trace", ERR_MEMORY, nullptr, nullptr);
        return nullptr;
    }
    // The identity, descriptor, trace-format words, annotations and geometry
    // come with the copy; the samples are made below.
    T->samples.clear();
    // The fillers accept only a target without samples and traces. Statics and flags are copied
    // back by the two trace fillers, and windows are worked out again below in depth.
    T->traces.clear();
    T->trace_values1.reset();
    T->trace_values2.reset();
    T->trace_values3.reset();
    T->trace_lengths.reset();
    T->trace_flags.reset();
    T->sample_count = 0;
    T->index_kind = td::index_depth;
    // The step must be in D's depth unit, because the target takes its unit and both end depths
    // from D.
    T->desc.step = depth_step;
    const float d = td::time_shift(S) * td::time_step(S);
    T->desc.top_depth = td_get_depth_from_time(static_cast<float>((td::time_start(S) + d) / us_per_s), D);
    float end = td_get_depth_from_time(static_cast<float>((td::time_end(S) + d) / us_per_s), D);
    const int traces = usable_traces(S);
    // A positive static can push a trace's end below the curve's own, so the deepest end is kept
    // and the row count leaves room for it. Negative statics do not raise the bottom.
    if (S->trace_values1)
        for (int i = 0; i < traces; ++i)
            end = std::max(end, td_get_depth_from_time(static_cast<float>((static_of(S, i) + td::time_end(S) + d) / us_per_s), D));
    T->desc.bottom_depth = end;
    T->desc.depth_units = D->desc.depth_units;
    if (td_is_window_trace(S->type) && S->trace_values2 && S->trace_values3) {
        // Each trace's window in depth; a curve without static shifts is
        // taken as unshifted.
        std::vector<float> from(static_cast<size_t>(traces)), to(static_cast<size_t>(traces));
        for (int i = 0; i < traces && i < static_cast<int>(S->trace_values2->size()) &&
                        i < static_cast<int>(S->trace_values3->size());
             ++i) {
            // Statics count time steps here, as in td_m_tlog_2_dlog_b: a static of 3 at step 2000
            // moves a window start of 100000 to 106000 microseconds, looked up as 0.106 s.
            const float shift = static_of(S, i) * td::time_step(S);
            from[i] = td_get_depth_from_time(static_cast<float>((shift + (*S->trace_values2)[i]) / us_per_s), D);
            to[i] = td_get_depth_from_time(static_cast<float>((shift + (*S->trace_values3)[i]) / us_per_s), D);
        }
        T->trace_values2 = std::move(from);
        T->trace_values3 = std::move(to);
    }
    if (S->type == CRV_REFLECTION)
        td_rc_tlog_2_dlog(S, T.get(), D);
    else if (td_is_one_window_trace(S->type))
        td_m_tlog_2_dlog(S, T.get(), D);
    else if (td_is_window_trace(S->type))
        td_m_tlog_2_dlog_b(S, T.get(), D);
    else
        td_tlog_2_dlog(S, T.get(), D);
    // The fillers return nothing, so the error stack is the only sign of failure; a partly filled
    // curve is dropped, not handed out.
    if (err_code()) {
        err_trace("td_make_depth_trace", nullptr);
        return nullptr;
    }
    return T;
}
