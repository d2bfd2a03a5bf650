// Building a time-depth function: gap filling, clipping, integration of the
// sonic and the inversion into the time-to-depth table.
#include "display/timedepth/time_depth.h"

#include "display/timedepth/td_axes.h"
#include "store/base/build_variant.h"
#include "store/base/errors.h"
#include "store/well/view_coords.h"

#include <cstring>
#include <type_traits>

namespace {

using td::null_value;

void drop_samples(well_log* c) {
    c->samples.clear();
    c->samples.shrink_to_fit();
    c->sample_count = 0;
}

bool arguments_ok(const td_info* td, const TD_sonic* sonic, const int32_t* mode, const cshot_set* cshot,
                  const align_data* align) {
    if (!td || !sonic || !mode || td::sample_count(sonic) == 0 || td->sample_interval <= 0) return false;
    if (*mode == TD_MODE_CHECKSHOT && !cshot) return false;
    if (*mode == TD_MODE_ALIGN && !align) return false;
    return true;
}

// Runs the correction the mode asks for and records it on the function:
// the mode written back, its flag bit and the two elevations.
void apply_correction(well_log* f, int32_t* mode, float ref_elevation, int32_t ref_unit, const cshot_set* cshot,
                      const align_data* align, float* z0) {
    const int unit = f->desc.depth_units;
    if (*mode == TD_MODE_ALIGN) {
        int ok = do_align(f, ref_elevation, ref_unit, align, z0);
        if (err_code()) return;
        *mode = ok ? TD_MODE_ALIGN : TD_MODE_NONE;
        if (!ok) {
            f->desc.flags2 &= ~td::flag_aligned;
            return;
        }
        f->desc.flags2 |= td::flag_aligned;
        f->datum_elevation = conv_depth_units(align->units, align->value1, unit);
        f->reference_elevation = conv_depth_units(ref_unit, ref_elevation, unit);
    } else if (*mode == TD_MODE_CHECKSHOT) {
        int ok = do_chkst(f, ref_elevation, ref_unit, cshot, z0);
        if (err_code()) return;
        *mode = ok ? TD_MODE_CHECKSHOT : TD_MODE_NONE;
        if (!ok) {
            f->desc.flags2 &= ~td::flag_cshot_corrected;
            return;
        }
        f->desc.flags2 |= td::flag_cshot_corrected;
        f->datum_elevation = conv_depth_units(cshot->units, cshot->datum2, unit);
        f->reference_elevation = conv_depth_units(ref_unit, ref_elevation, unit);
    }
}

void fill_time_to_depth_header(const td_info* td, well_log* z, int m, int depth_unit) {
    z->index_kind = td::index_time;
    z->sample_count = m;
    td::time_start(z) = 0;
    td::time_end(z) = static_cast<float>(m - 1) * static_cast<float>(td->sample_interval);
    td::time_step(z) = static_cast<float>(td->sample_interval);
    td::time_shift(z) = 0;
    z->desc.unit_system = depth_unit;
}

} // namespace

std::unique_ptr<td_info> td_init_td_info() {
    std::unique_ptr<td_info> td(new (std::nothrow) td_info);
    if (!td) err_set("td_init_td_info", ERR_MEMORY, nullptr, nullptr);
    return td;
}

std::unique_ptr<TD_sonic> td_init_TD_sonic(const well_log* sonic) {
    if (!sonic) {
        err_set("td_init_TD_sonic", ERR_ARGUMENT, nullptr, nullptr);
        return nullptr;
    }
    try {
        auto copy = std::make_unique<TD_sonic>(*sonic);
        copy->type = TD_SONIC_TYPE;
        copy->instance = 1;
        copy->index_kind = td::index_depth;
        std::memset(copy->desc.name, 0, sizeof copy->desc.name);
        std::strcpy(copy->desc.name, "T/D SONIC");
        return copy;
    } catch (const std::bad_alloc&) {
        err_set("td_init_TD_sonic", ERR_MEMORY, nullptr, nullptr);
        return nullptr;
    }
}

void td_create(td_info* td, TD_sonic* sonic, int32_t* mode, float ref_elevation, int32_t ref_unit,
               const cshot_set* cshot, const align_data* align) {
    if (!arguments_ok(td, sonic, mode, cshot, align)) {
        err_set("td_create", ERR_ARGUMENT, nullptr, nullptr);
        return;
    }
    well_log* f = &td->depth_to_time;
    well_log* z = &td->time_to_depth;
    drop_samples(f);
    drop_samples(z);
    const int count = td::sample_count(sonic);

    gaprmv(count, sonic->samples.data());
    if (err_code()) {
        err_trace("td_create", "Error filling gap in TD_sonic %s", sonic->desc.name);
        return;
    }
    if (sonic->desc.unit_system != 0)
        clip_curve_range(count, sonic->samples.data(), 60.0f, 3000.0f);
    else
        clip_curve_range(count, sonic->samples.data(), 20.0f, 1000.0f);

    f->sample_count = tz_comp(sonic->samples.data(), &f->samples, count, sonic->desc.step, sonic->desc.unit_system,
                              sonic->desc.depth_units);
    if (f->sample_count < 0 || err_code()) {
        err_trace("td_create", "Error computing t2d data");
        drop_samples(f);
        return;
    }
    f->desc.top_depth = sonic->desc.top_depth;
    f->desc.bottom_depth = sonic->desc.bottom_depth;
    f->desc.step = sonic->desc.step;
    f->desc.flags2 &= ~(td::flag_cshot_corrected | td::flag_aligned);
    f->desc.depth_units = sonic->desc.depth_units;
    const int unit = f->desc.depth_units;

    float z0 = conv_depth_units(unit, sonic->desc.top_depth, ref_unit);
    apply_correction(f, mode, ref_elevation, ref_unit, cshot, align, &z0);
    if (err_code()) {
        err_trace("td_create", nullptr);
        return;
    }

    const int n = f->sample_count;
    const float t_last = f->samples[n - 1];
    const int m = std::max(8, 8 + td::trunc_int(2.0 * t_last / td->sample_interval));
    if (!td::try_assign(&z->samples, static_cast<size_t>(m), 0.0f)) {
        err_set("td_create", ERR_MEMORY, nullptr, nullptr);
        drop_samples(f);
        return;
    }
    // The inversion takes the start of the function itself: a check-shot cut
    // may have moved it below the sonic's first depth.
    z_to_t(n, f->samples.data(), m, z->samples.data(), static_cast<float>(td->sample_interval), f->desc.step,
           f->desc.top_depth, conv_depth_units(ref_unit, z0, unit));
    if (err_code()) {
        err_trace("td_create", "Error creating depth->time function.");
        drop_samples(f);
        drop_samples(z);
        return;
    }
    fill_time_to_depth_header(td, z, m, unit);
}

void gaprmv(int count, float* s) {
    if (count <= 0 || !s) {
        err_set("gaprmv", ERR_ARGUMENT, nullptr, nullptr);
        return;
    }
    // A lone last sample behind a gap is not trusted.
    if (count >= 3 && s[count - 1] != null_value && s[count - 2] == null_value && s[count - 3] == null_value)
        s[count - 1] = null_value;
    int first = 0;
    while (first < count && s[first] == null_value) ++first;
    if (first == count) {
        err_set("gaprmv", ERR_ARGUMENT, "Entire curve has gap value", nullptr);
        return;
    }
    for (int i = 0; i < first; ++i) s[i] = s[first];
    for (int i = first + 1; i < count; ++i) {
        if (s[i] != null_value) continue;
        const float a = s[i - 1];
        int e = i;
        while (e < count && s[e] == null_value) ++e;
        if (e == count) {
            for (int k = i; k < count; ++k) s[k] = a;
            return;
        }
        const float inc = (s[e] - a) / static_cast<float>(e - i + 1);
        for (int k = i; k < e; ++k) s[k] = s[k - 1] + inc;
        i = e;
    }
}

void clip_curve_range(int count, float* s, float low, float high) {
    if (!s) return;
    if (high < low) std::swap(low, high);
    for (int i = 0; i < count; ++i) {
        if (s[i] == null_value) continue;
        if (s[i] < low) s[i] = low;
        else if (s[i] > high) s[i] = high;
    }
}

namespace {
// Feet to metres: the earlier build multiplies by 0.3048.
float metres_of_feet(float step) {
    if constexpr (earlier_build) return static_cast<float>(step * 0.3048);
    return static_cast<float>(step / 3.28084);
}
} // namespace

int tz_comp(const float* sonic, curve_samples* out, int count, float step, int value_unit, int depth_unit) {
    if (!sonic || !out || !out->empty() || count <= 0) {
        err_set("tz_comp", ERR_ARGUMENT, nullptr, nullptr);
        return -1;
    }
    // The step in the depth unit of the slowness.
    if (value_unit != depth_unit) step = value_unit == 1 ? metres_of_feet(step) : static_cast<float>(step * 3.28084);
    if (!td::try_assign(out, static_cast<size_t>(count) + 1, 0.0f)) {
        err_set("tz_comp", ERR_MEMORY, nullptr, nullptr);
        return -1;
    }
    // The running sum: a 32-bit float at every sample, or in the earlier
    // build kept in extended precision.
    using running_sum = std::conditional_t<earlier_build, long double, float>;
    running_sum sum = 0;
    for (int i = 0; i < count; ++i) {
        sum = sum + step * static_cast<running_sum>(sonic[i]);
        (*out)[i + 1] = static_cast<float>(td::trunc_int(static_cast<double>(sum + 0.5)));
    }
    return count + 1;
}

void z_to_t(int n, const float* T, int m, float* Z, float time_step, float dz, float z_start, float z0) {
    if (!T || !Z || n <= 0 || m <= 0) {
        err_set("z_to_t", ERR_ARGUMENT, nullptr, nullptr);
        return;
    }
    const float h = time_step / 2;
    // Sample i of the table stands for one-way time i x h: the first one
    // after the function's first time is k0, whatever that time is.
    const int k0 = td::trunc_int(T[0] / h) + 1;
    float tau = static_cast<float>(k0) * h;
    int i = k0;
    // A function whose first time lies a step or more before zero (an
    // alignment can move it there) starts the table inside the function:
    // the samples before table index 0 are passed over in the same frame.
    while (i < 0) {
        tau += h;
        ++i;
    }
    int j = 0;
    while (j < n && i < m) {
        if (T[j] < tau) {
            ++j;
            continue;
        }
        Z[i] = z_start + dz * (static_cast<float>(j - 1) + (tau - T[j - 1]) / (T[j] - T[j - 1]));
        ++i;
        tau += h;
    }
    // Above the first time: a straight line from the zero-time depth.
    if (k0 > 0) {
        const float top = k0 < m ? Z[k0] : z0;
        for (int k = 0; k < k0 && k < m; ++k) Z[k] = z0 + static_cast<float>(k) * (top - z0) / static_cast<float>(k0);
    }
    if (i >= m) return;
    // Below the log: the last slowness step continued, never faster than
    // 20 microseconds a depth step. u is the time at depth index o.
    float delta = 20;
    if (j >= 2) delta = std::max(20.0f, T[j - 1] - T[j - 2]);
    float u = T[std::max(j - 1, 0)];
    int o = std::max(j - 1, 0);
    while (i < m) {
        if (u >= tau) {
            Z[i] = z_start + dz * (static_cast<float>(o - 1) + (tau - (u - delta)) / delta);
            ++i;
            tau += h;
        } else {
            u += delta;
            ++o;
        }
    }
}
