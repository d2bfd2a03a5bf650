// Depth to time: a depth log or trace curve resampled onto the two-way
// times of a time-to-depth table. Each time sample averages the source over
// the depth span from the previous time sample to the next one, with a
// triangular weighting; lithology codes are sampled, never averaged.
#include "display/timedepth/td_axes.h"
#include "display/timedepth/td_convert.h"
#include "store/base/errors.h"
#include "store/well/view_coords.h"

#include <cstring>
#include <span>

namespace {

using td::null_value;

// Largest table extension accepted: a log that reaches this far beyond its
// time-depth table is a fault, not a conversion.
constexpr int64_t max_table = 50'000'000;

// The working table: Z itself or Z extended above and below, and the time
// of its first entry.
struct table {
    std::vector<float> w;
    float g = 0;
};

// Depth step of the table at its top and bottom, brought into the log's
// unit; 0 where the table is too short to tell.
float table_step(std::span<const float> z, int from, int to, int u_t, int u_s) {
    if (from < 0 || to < 0 || from >= static_cast<int>(z.size()) || to >= static_cast<int>(z.size())) return 0;
    return conv_depth_units(u_t, z[to] - z[from], u_s);
}

// Entries to add beyond one end: the distance in table steps, rounded.
int64_t extension_count(float distance, float q) {
    if (!(q > 0)) return 0;
    const int n = td::trunc_int(distance / q + 0.5);
    return n >= 1 ? n : 0;
}

// Builds the working table for a source running from z_s to z_e (unit u_s).
// False when the memory is not there.
bool working_table(const well_log* Z, float z_s, float z_e, int u_s, table* out) {
    std::span<const float> z = Z->samples;
    const int m0 = td::sample_count(Z);
    const int u_t = Z->desc.unit_system;
    const float top = conv_depth_units(u_t, z[0], u_s);
    const float bottom = conv_depth_units(u_t, z[m0 - 1], u_s);
    int64_t ntop = 0, nbot = 0;
    if (z_s < top || z_e > bottom) {
        ntop = extension_count(top - z_s, table_step(z, 0, 1, u_t, u_s));
        nbot = extension_count(z_e - bottom, table_step(z, m0 - 3, m0 - 2, u_t, u_s));
    }
    if (ntop + nbot + m0 > max_table) return false;
    try {
        out->w.resize(static_cast<size_t>(ntop + m0 + nbot));
    } catch (const std::exception&) {
        return false;
    }
    const float up = m0 >= 2 ? z[1] - z[0] : 0;
    const float down = m0 >= 3 ? z[m0 - 2] - z[m0 - 3] : 0;
    std::copy(z.begin(), z.begin() + m0, out->w.begin() + ntop);
    for (int64_t k = ntop - 1; k >= 0; --k) out->w[k] = out->w[k + 1] - up;
    for (int64_t k = ntop + m0; k < ntop + m0 + nbot; ++k) out->w[k] = out->w[k - 1] + down;
    out->g = -static_cast<float>(ntop) * td::time_step(Z);
    return true;
}

// The index before the first of the first `limit` entries greater than x,
// limit - 1 when there is none.
int index_before_greater(const std::vector<float>& w, int limit, float x) {
    int i = 0;
    while (i < limit && !(w[i] > x)) ++i;
    return i - 1;
}

// One past the last entry less than x.
int one_past_last_less(const std::vector<float>& w, float x) {
    int last = -1;
    for (int i = 0; i < static_cast<int>(w.size()); ++i)
        if (w[i] < x) last = i;
    return last + 1;
}

// The triangle of weights over a window of diff + 1 source samples: 0.3 at
// both ends, rising by 1.39 / diff toward the middle.
void window_weights(int diff, std::vector<float>* wts) {
    wts->assign(static_cast<size_t>(diff) + 1, 0.0f);
    if (diff == 0) {
        (*wts)[0] = 0.99f;
        return;
    }
    if (diff == 1) {
        (*wts)[0] = (*wts)[1] = 0.3f;
        return;
    }
    const float k = 1.39f / static_cast<float>(diff);
    float step = k;
    (*wts)[0] = 0.3f;
    for (int q = 1; q <= diff; ++q) {
        float w = (*wts)[q - 1] + step;
        if (step > 0 && w > 1) {
            w -= diff % 2 == 0 ? 2 * k : k;
            step = -k;
        }
        (*wts)[q] = w;
    }
}

// The weighted average of s[from..to], nulls skipped; null when none counts.
float weighted_average(const float* s, int from, int to, std::vector<float>* wts) {
    window_weights(to - from, wts);
    double sum = 0, total = 0;
    for (int p = from; p <= to; ++p) {
        if (s[p] == null_value) continue;
        sum += (*wts)[p - from] * s[p];
        total += (*wts)[p - from];
    }
    return total > 0 ? static_cast<float>(sum / total) : null_value;
}

int leading_nulls(std::span<const float> out) {
    int k = 0;
    while (k < static_cast<int>(out.size()) && out[k] == null_value) ++k;
    return k;
}

// The walk through the table shared by logs and traces: for each time
// sample the source index at the depth of the next one, and the window
// from the index found two samples earlier.
struct walk {
    const table* t;
    int u_t, u_s;
    float z_s, dz;
    int n;           // source samples
    int h1, h2;      // the two previous indexes

    float next_depth(int i) const {
        const auto& w = t->w;
        const float next = i + 1 < static_cast<int>(w.size()) ? w[i + 1] : w[i];
        return conv_depth_units(u_t, next, u_s);
    }
    int index_at(float depth) const { return td::clamp_int(td::trunc_int((depth - z_s) / dz + 0.5), 0, n - 1); }
    // The window start for this sample; shifts the history.
    int window_start(int idx) {
        const int h = h2;
        h2 = h1;
        h1 = idx;
        return h;
    }
};

walk start_walk(const table* t, int u_t, int u_s, float z_s, float dz, int n) {
    const float first = conv_depth_units(u_t, t->w[0], u_s);
    const int d0 = td::clamp_int(td::trunc_int((first - z_s) / dz), 0, n - 1);
    return {t, u_t, u_s, z_s, dz, n, d0, d0};
}

// Above the log's first depth a sonic takes the slowness the table implies.
void slowness_fill(const well_log* S, const table& t, int u_t, int u_s, float z_s, float dt, std::span<float> out) {
    const auto& w = t.w;
    int k = 0;
    while (k < static_cast<int>(w.size()) && conv_depth_units(u_t, w[k], u_s) < z_s) ++k;
    for (int j = 0; j < k && j + 1 < static_cast<int>(w.size()); ++j) {
        const float span = w[j + 1] - w[j];
        if (!(span > 0)) continue;
        float v = (dt / 2) / span;
        if (S->desc.unit_system != u_t) v = S->desc.unit_system != 0 ? static_cast<float>(v * 3.28084) : static_cast<float>(v / 3.28084);
        out[j] = v;
    }
}

bool wants_slowness_fill(const well_log* S) {
    const int32_t f = S->desc.flags2;
    return (f & td::flag_start_from_a) && (f & td::flag_slowness) && !(f & td::flag_no_slowness_fill);
}

void copy_log_header(const well_log* S, well_log* T) {
    T->type = S->type;
    T->instance = S->instance;
    T->time_stamp = S->time_stamp;
    T->spare = S->spare;
    std::memcpy(T->desc.name, S->desc.name, sizeof T->desc.name);
    std::memcpy(T->desc.short_code, S->desc.short_code, sizeof T->desc.short_code);
    T->desc.unit_system = S->desc.unit_system;
    std::memcpy(T->desc.units, S->desc.units, sizeof T->desc.units);
    std::memcpy(T->desc.second_units, S->desc.second_units, sizeof T->desc.second_units);
    std::memcpy(T->desc.values, S->desc.values, 6 * sizeof(float));
    T->desc.flags1 = S->desc.flags1;
    T->desc.flags2 = S->desc.flags2;
    T->index_kind = td::index_time;
    td::time_start(T) = S->desc.top_depth;
    td::time_step(T) = S->desc.step;
}

bool table_given(const char* name, const well_log* S, const well_log* T, const well_log* Z) {
    if (!S || !T || !Z || !T->samples.empty() || !T->traces.empty()) {
        err_set(name, ERR_ARGUMENT, nullptr, nullptr);
        return false;
    }
    return true;
}

} // namespace

bool td_is_one_window_trace(int type) {
    switch (type) {
    case 5005: case 5016: case 5017: case 5018: case 5025: case 5033: case 5035: case 5036: return true;
    default: return false;
    }
}

bool td_is_window_trace(int type) { return type >= 5026 && type <= 5028; }

void td_dlog_2_tlog(const well_log* S, float a, float b, well_log* T, const well_log* Z, float dt) {
    if (!table_given("td_dlog_2_tlog", S, T, Z)) return;
    if (td::sample_count(Z) == 0) return;
    const float z_s = td::time_start(T);
    const float dz = td::time_step(T);
    const int u_s = S->desc.depth_units;
    const int u_t = Z->desc.unit_system;
    table t;
    if (!working_table(Z, z_s, S->desc.bottom_depth, u_s, &t)) {
        err_set("td_dlog_2_tlog", ERR_MEMORY, nullptr, nullptr);
        return;
    }
    const int N = td::sample_count(S);
    if (N == 0) {
        T->sample_count = 0;
        td::time_end(T) = td::time_start(T);
        td::time_step(T) = 0;
        return;
    }
    const int M = static_cast<int>(t.w.size());
    if (!td::try_assign(&T->samples, static_cast<size_t>(M) + 1, null_value)) {
        err_set("td_dlog_2_tlog", ERR_MEMORY, nullptr, nullptr);
        return;
    }
    T->sample_count = M;
    int F;
    if (S->desc.flags2 & td::flag_start_from_a)
        F = a == -1 ? 0 : index_before_greater(t.w, M, a);
    else
        F = index_before_greater(t.w, M - 1, conv_depth_units(u_s, z_s, u_t));
    F = td::clamp_int(F, 0, M - 1);
    const int E = b == -1 ? M : td::clamp_int(one_past_last_less(t.w, conv_depth_units(u_s, b, u_t)), 0, M);

    const float* s = S->samples.data();
    const bool lithology = (T->desc.flags1 & td::flag_lithology) != 0;
    walk wk = start_walk(&t, u_t, u_s, z_s, dz, N);
    std::vector<float> wts;
    int G = 0;
    for (int i = F; i < E; ++i, ++G) {
        const int idx = wk.index_at(wk.next_depth(i));
        const int h = wk.window_start(idx);
        if (idx < h) continue;
        T->samples[i] = lithology ? s[idx] : weighted_average(s, h, idx, &wts);
    }
    const int lead = leading_nulls(T->samples);
    const float base = t.g < 0 ? t.g : lead > 0 ? static_cast<float>(lead) * dt : t.g;
    td::time_start(T) = t.g;
    td::time_end(T) = base + static_cast<float>(G) * dt;
    if (wants_slowness_fill(S)) slowness_fill(S, t, u_t, u_s, z_s, dt, T->samples);
}

std::unique_ptr<well_log> td_make_time_log(const well_log* S, float a, float, const well_log* Z, float dt) {
    if (!S || !Z || td::sample_count(Z) == 0) {
        err_set("td_make_time_log", ERR_ARGUMENT, nullptr, nullptr);
        return nullptr;
    }
    std::unique_ptr<well_log> T(new (std::nothrow) well_log);
    if (!T) {
        err_set("td_make_time_log", ERR_MEMORY, nullptr, nullptr);
        return nullptr;
    }
    copy_log_header(S, T.get());
    td_dlog_2_tlog(S, a, S->desc.bottom_depth, T.get(), Z, dt);
    if (err_code()) {
        err_trace("td_make_time_log", "Error converting log data to time");
        return nullptr;
    }
    td::time_step(T.get()) = dt;
    return T;
}

void td_m_dlog_2_tlog(const well_log* S, float a, float b, well_log* T, const well_log* Z, float dt) {
    if (!table_given("td_m_dlog_2_tlog", S, T, Z)) return;
    if (td::sample_count(Z) == 0) return;
    const int traces = std::clamp<int>(S->trace_count, 0, static_cast<int>(S->traces.size()));
    try {
        T->traces.assign(static_cast<size_t>(traces), {});
    } catch (const std::exception&) {
        err_set("td_m_dlog_2_tlog", ERR_MEMORY, nullptr, nullptr);
        T->trace_count = 0;
        return;
    }
    T->trace_count = traces;
    const float z_s = td::time_start(T);
    const float dz = td::time_step(T);
    const float z_e = S->desc.bottom_depth;
    const int u_s = S->desc.depth_units;
    const int u_t = Z->desc.unit_system;
    table t;
    if (!working_table(Z, z_s, z_e, u_s, &t)) {
        err_set("td_m_dlog_2_tlog", ERR_MEMORY, nullptr, nullptr);
        T->traces.clear();
        T->trace_count = 0;
        return;
    }
    const int M = static_cast<int>(t.w.size());
    const int F = td::clamp_int(a == -1 ? 0 : index_before_greater(t.w, M, a), 0, M - 1);
    const int E = b == -1 ? M : td::clamp_int(one_past_last_less(t.w, conv_depth_units(u_s, b, u_t)), 0, M);
    T->sample_count = M;
    std::vector<float> wts;
    int G = 0, lead = 0;
    for (int tr = 0; tr < traces; ++tr) {
        const std::vector<float>& src = S->traces[tr];
        const int N = std::clamp<int>(S->sample_count, 0, static_cast<int>(src.size()));
        std::vector<float>& out = T->traces[tr];
        if (!td::try_assign(&out, static_cast<size_t>(M) + 1, null_value)) {
            err_set("td_m_dlog_2_tlog", ERR_MEMORY, nullptr, nullptr);
            T->sample_count = 0;
            return;
        }
        G = 0;
        if (N == 0) continue;
        walk wk = start_walk(&t, u_t, u_s, z_s, dz, N);
        for (int i = F; i < E; ++i) {
            const float next = wk.next_depth(i);
            if (next < 0) continue;
            if (next > z_e) break;
            ++G;
            const int idx = wk.index_at(next);
            const int h = wk.window_start(idx);
            if (idx >= h) out[i] = weighted_average(src.data(), h, idx, &wts);
        }
        if (const int l = leading_nulls(out); l > 0) lead = l;
    }
    const float base = t.g >= 0 ? static_cast<float>(lead) * dt : t.g;
    td::time_start(T) = t.g;
    td::time_end(T) = base + static_cast<float>(G) * dt;
}

std::unique_ptr<well_log> td_make_time_trace(const well_log* S, const well_log* Z, float dt) {
    if (!S || !Z || td::sample_count(Z) == 0) {
        err_set("td_make_time_trace", ERR_ARGUMENT, nullptr, nullptr);
        return nullptr;
    }
    std::unique_ptr<well_log> T(new (std::nothrow) well_log);
    if (!T) {
        err_set("td_make_time_trace", ERR_MEMORY, nullptr, nullptr);
        return nullptr;
    }
    copy_log_header(S, T.get());
    T->trace_int1 = S->trace_int1;
    std::copy(std::begin(S->trace_ints), std::end(S->trace_ints), std::begin(T->trace_ints));
    T->trace_int7 = S->trace_int7;
    if (S->type == 5005 || S->type == 5035 || S->type == 5036) {
        td_m_dlog_2_tlog(S, -1, -1, T.get(), Z, dt);
        // A partial conversion is not a curve: the caller gets none and the
        // fault stays on the stack.
        if (err_code()) {
            err_trace("td_make_time_trace", nullptr);
            return nullptr;
        }
    }
    td::time_step(T.get()) = dt;
    return T;
}
