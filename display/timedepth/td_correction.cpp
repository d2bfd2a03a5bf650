// Corrections of a depth-to-time function: to a check-shot set (a shift per
// shot, interpolated by model time between shots) and to an old alignment
// table (a shift per point, ramped by sample index). Both work in the depth
// unit of the set or table and hand back the depth at which time is zero.
#include "display/timedepth/td_axes.h"
#include "display/timedepth/time_depth.h"
#include "store/base/errors.h"
#include "store/well/view_coords.h"

#include <cmath>

namespace {

// The function's frame in the unit of the correction's depths.
struct frame {
    float w;  // reference elevation
    float Z;  // start depth
    float D;  // depth step
};

frame frame_in(const well_log* f, float ref_elevation, int32_t ref_unit, int unit) {
    return {conv_depth_units(ref_unit, ref_elevation, unit), conv_depth_units(f->desc.depth_units, f->desc.top_depth, unit),
            conv_depth_units(f->desc.depth_units, f->desc.step, unit)};
}

// Model time at position r (index j = trunc(r)) of the function.
float model_time(const float* T, int n, int j, float r) {
    if (j == n - 1) return static_cast<float>(td::trunc_int(T[n - 1]));
    return static_cast<float>(td::trunc_int(T[j] + (r - static_cast<float>(j)) * (T[j + 1] - T[j])));
}

bool check_function(const char* name, const well_log* f, const float* z0) {
    if (!f || !z0) {
        err_set(name, ERR_ARGUMENT, nullptr, nullptr);
        return false;
    }
    if (td::sample_count(f) == 0) {
        err_set(name, ERR_INTERNAL, nullptr, nullptr);
        return false;
    }
    return true;
}

// Removes the samples that lie above the time datum; the start becomes the
// depth of the first sample kept. At least one sample stays.
void cut_above_datum(well_log* f, frame* fr, float Dt) {
    const float e = fr->w - fr->Z - Dt;
    const int n = td::sample_count(f);
    const int F = td::clamp_int(td::trunc_int(e / fr->D), 0, n - 1);
    if (F == 0) return;
    f->samples.erase(f->samples.begin(), f->samples.begin() + F);
    f->sample_count = n - F;
    f->desc.top_depth += static_cast<float>(F) * f->desc.step;
    fr->Z += static_cast<float>(F) * fr->D;
}

// The first used shot: shift the top down to it and taper a negative top
// back to zero, leaving T[j] where the shift put it.
void shift_top(float* T, int j, float s) {
    for (int l = 0; l <= j; ++l) T[l] += s;
    if (T[0] >= 0) return;
    if (j == 0) {
        T[0] = 0;
        return;
    }
    const float q = std::fabs(T[0] / static_cast<float>(j));
    for (int l = 0; l <= j; ++l) T[l] = static_cast<float>(td::trunc_int(T[l] + q * static_cast<float>(j - l)));
}

struct used_shot {
    int j;
    float s;
    float c;
};

// A later shot: each sample between the two shots gains the shift
// interpolated by its model time. Two shots at one model time leave no span
// to interpolate over; the samples up to the later one take its shift.
void shift_between(float* T, const used_shot& prev, const used_shot& next) {
    const float M = T[prev.j] - prev.s;
    for (int l = prev.j + 1; l <= next.j; ++l) {
        if (next.c == prev.c)
            T[l] += next.s;
        else
            T[l] += static_cast<float>(td::trunc_int(prev.s + (next.s - prev.s) / (next.c - prev.c) * (T[l] - M)));
    }
}

} // namespace

void chkst_drop_reversals(cshot_set* cshot) {
    if (!cshot) return;
    std::vector<cshot_sample> kept;
    kept.reserve(cshot->samples.size());
    for (const cshot_sample& s : cshot->samples)
        if (kept.empty() || s.time >= kept.back().time) kept.push_back(s);
    cshot->samples = std::move(kept);
}

int do_chkst(well_log* f, float ref_elevation, int32_t ref_unit, const cshot_set* cshot, float* z0) {
    if (!check_function("do_chkst", f, z0)) return 0;
    if (!cshot || cshot->samples.empty()) {
        *z0 = conv_depth_units(f->desc.depth_units, 0.0f, ref_unit);
        return 0;
    }
    cshot_set shots = *cshot;
    chkst_drop_reversals(&shots);
    const int unit = shots.units;
    frame fr = frame_in(f, ref_elevation, ref_unit, unit);
    const float Dd = shots.datum1;
    const float Dt = shots.datum2;
    if (Dt < fr.w - fr.Z) cut_above_datum(f, &fr, Dt);

    float* T = f->samples.data();
    const int n = td::sample_count(f);
    bool used = false;
    used_shot last{};
    for (const cshot_sample& k : shots.samples) {
        const float g = fr.w + k.depth - Dd;
        const float r = (g - fr.Z) / fr.D;
        const int j = td::trunc_int(r);
        if (j < 0 || j >= n) {
            if (used) break;
            continue;
        }
        if (used && j <= last.j) continue;
        const float c = model_time(T, n, j, r);
        const used_shot now{j, static_cast<float>(k.time) - c, c};
        if (!used)
            shift_top(T, j, now.s);
        else
            shift_between(T, last, now);
        used = true;
        last = now;
    }
    if (!used) {
        *z0 = conv_depth_units(unit, fr.Z, ref_unit);
        return 0;
    }
    for (int l = last.j + 1; l < n; ++l) T[l] += last.s;
    *z0 = conv_depth_units(unit, fr.w - Dt, ref_unit);
    return 1;
}

int do_align(well_log* f, float ref_elevation, int32_t ref_unit, const align_data* align, float* z0) {
    if (!check_function("do_align", f, z0)) return 0;
    // No table, no points or no point inside the function: nothing is
    // aligned, and the caller is told so.
    if (!align || align->rows.empty()) {
        *z0 = 0;
        return 0;
    }
    const int unit = align->units;
    const frame fr = frame_in(f, ref_elevation, ref_unit, unit);
    const float Dr = align->value1;
    float* T = f->samples.data();
    const int n = td::sample_count(f);
    const size_t points = align->rows.size();

    int L = 0;
    bool started = false;
    bool ended = false;
    float v = 0;
    for (size_t k = 0; k < points; ++k) {
        const float g = fr.w + align->rows[k].depth - Dr;
        const float r = (g - fr.Z) / fr.D;
        const int j = td::trunc_int(r);
        if (j < 0 || j >= n) {
            if (started) {
                ended = true;
                break;
            }
            continue;
        }
        const float s = static_cast<float>(align->rows[k].time) - model_time(T, n, j, r);
        if (points == 1) {
            for (int l = 0; l < n; ++l) T[l] += s;
            *z0 = conv_depth_units(unit, fr.w - Dr, ref_unit);
            return 1;
        }
        if (j == 0 && L == 0) {
            T[0] += s;
            L = 1;
            started = true;
            v = s;
        } else if (j <= L) {
            // ignored: the remembered shift stays
        } else if (started) {
            for (int i = L; i < j; ++i)
                T[i] += static_cast<float>(td::trunc_int(v + (s - v) * static_cast<float>(i - L) / static_cast<float>(j - L)));
            L = j;
            v = s;
        } else {
            v = s;
        }
        if (k + 1 == points) ended = true;
    }
    if (!ended) {
        *z0 = conv_depth_units(unit, fr.Z, ref_unit);
        return 0;
    }
    for (int l = L; l < n; ++l) T[l] += v;
    *z0 = conv_depth_units(unit, fr.w - Dr, ref_unit);
    return 1;
}
