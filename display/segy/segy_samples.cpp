// Sample conversion, resampling and normalisation of SEG-Y traces.
#include "display/segy/segy_samples.h"

#include "display/segy/segy_file.h"
#include "platform/ui/dialog.h"
#include "platform/ui/window.h"
#include "store/base/build_variant.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>

namespace {

constexpr float null_value = -9999.25f;

uint32_t load32(const void* p) {
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

// In place, per sample: reverse 4-byte or exchange 2-byte words.
void reverse_words(uint8_t* p, int64_t count, int width) {
    if (width == 4) {
        for (int64_t i = 0; i < count; ++i) {
            uint32_t v;
            std::memcpy(&v, p + 4 * i, 4);
            v = __builtin_bswap32(v);
            std::memcpy(p + 4 * i, &v, 4);
        }
    } else if (width == 2) {
        for (int64_t i = 0; i < count; ++i) {
            uint16_t v;
            std::memcpy(&v, p + 2 * i, 2);
            v = __builtin_bswap16(v);
            std::memcpy(p + 2 * i, &v, 2);
        }
    }
}

void scale_in_place(int32_t type, uint8_t* p, int64_t count, double scale, double offset) {
    for (int64_t i = 0; i < count; ++i) {
        if (type <= 2) {
            float v;
            std::memcpy(&v, p + 4 * i, 4);
            v = static_cast<float>(offset + scale * v);
            std::memcpy(p + 4 * i, &v, 4);
        } else if (type <= 5) {
            int32_t v;
            std::memcpy(&v, p + 4 * i, 4);
            v = static_cast<int32_t>(std::clamp(offset + scale * v, -2147483648.0, 2147483647.0));
            std::memcpy(p + 4 * i, &v, 4);
        } else if (type <= 8) {
            int16_t v;
            std::memcpy(&v, p + 2 * i, 2);
            auto w = static_cast<int16_t>(static_cast<int32_t>(std::clamp(offset + scale * v, -2147483648.0, 2147483647.0)));
            if (w == -32768) w = -32767;
            std::memcpy(p + 2 * i, &w, 2);
        }
    }
}

float magnitude_of(float v) { return std::fabs(v); }

} // namespace

float segy_ibm_to_float(uint32_t ibm) {
    const uint32_t frac = ibm & 0x00FFFFFFu;
    const int e = static_cast<int>((ibm >> 24) & 0x7F);
    // value = frac x 16^(e - 64) / 2^24 = frac x 2^(4e - 280): the power of
    // two is built as a double (its exponent field 4e - 280 + 1023 always
    // lies in the normal range), so the product is exact and one rounding
    // to single follows.
    const uint64_t scale_bits = static_cast<uint64_t>(4 * e - 280 + 1023) << 52;
    double scale;
    std::memcpy(&scale, &scale_bits, 8);
    double d = static_cast<double>(static_cast<int32_t>(frac)) * scale;
    d = d < FLT_MAX ? d : FLT_MAX;
    const float magnitude = static_cast<float>(d);
    uint32_t bits;
    std::memcpy(&bits, &magnitude, 4);
    // A zero fraction is +0 whatever the sign.
    bits |= frac != 0 ? (ibm & 0x80000000u) : 0u;
    float f;
    std::memcpy(&f, &bits, 4);
    return f;
}

void segy_convert_samples(int32_t type, int32_t swap, void* buffer, int64_t count, double scale, double offset) {
    if (!buffer || count <= 0) return;
    auto* p = static_cast<uint8_t*>(buffer);
    const int width = segy_bytes_per_sample(type);
    if (swap && type <= 8) reverse_words(p, count, width);
    if (type == SEGY_IBM_BIG) {
        for (int64_t i = 0; i < count; ++i) {
            const float f = segy_ibm_to_float(load32(p + 4 * i));
            std::memcpy(p + 4 * i, &f, 4);
        }
    }
    if (scale == 1.0 && offset == 0.0) return;
    scale_in_place(type, p, count, scale, offset);
}

namespace {

// The conversion loops are built three times on x86-64, for AVX-512 (16
// samples a step), for AVX2 (8) and for the baseline, and the loader picks
// the one the processor runs. The byte swap of big-endian samples is what
// needs it: the baseline instruction set has no byte shuffle, so there
// those loops stay one sample at a time.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
#define SEGY_VECTOR_CLONES __attribute__((target_clones("arch=x86-64-v4", "avx2", "default")))
#else
#define SEGY_VECTOR_CLONES
#endif
#define SEGY_INLINE [[gnu::always_inline]] inline

// One loop per sample class and byte order, so that each runs without a
// test per sample and the compiler can vectorise it.
template <bool Swap> SEGY_INLINE uint32_t word32(const uint8_t* p) {
    uint32_t w;
    std::memcpy(&w, p, 4);
    return Swap ? __builtin_bswap32(w) : w;
}

// The common case in single precision: the fraction taken as a float is
// exact (24 bits), and multiplying it by 16^(e - 64) / 2^24 = 2^(4e - 280)
// is adding 4e - 280 to its exponent field. That is exact while the
// exponent byte e lies in 39 .. 96: below, the value may need a subnormal;
// above, it may pass FLT_MAX and must saturate. Words outside with a
// nonzero fraction are flagged and the block is done again word by word in
// double precision.
constexpr uint32_t ibm_exponent_low = 39;
constexpr uint32_t ibm_exponent_span = 96 - ibm_exponent_low;

template <bool Swap> SEGY_INLINE void ibm_to_floats(const uint8_t* p, int64_t count, float* out) {
    // The largest e - 39 met: exponents below 39 wrap round to large
    // numbers, so one unsigned maximum watches both ends.
    uint32_t outside = 0;
    for (int64_t i = 0; i < count; ++i) {
        const uint32_t w = word32<Swap>(p + 4 * i);
        const uint32_t frac = w & 0x00FFFFFFu;
        const uint32_t e = (w >> 24) & 0x7F;
        const float magnitude = static_cast<float>(static_cast<int32_t>(frac));
        uint32_t bits;
        std::memcpy(&bits, &magnitude, 4);
        // A zero fraction is +0 whatever the exponent: never outside.
        const uint32_t nonzero = 0u - static_cast<uint32_t>(frac != 0);
        bits = ((bits + (e << 25) - (280u << 23)) | (w & 0x80000000u)) & nonzero;
        outside = std::max(outside, (e - ibm_exponent_low) & nonzero);
        std::memcpy(out + i, &bits, 4);
    }
    if (outside > ibm_exponent_span)
        for (int64_t i = 0; i < count; ++i) out[i] = segy_ibm_to_float(word32<Swap>(p + 4 * i));
}

template <bool Swap> SEGY_INLINE void ieee_to_floats(const uint8_t* p, int64_t count, float* out) {
    for (int64_t i = 0; i < count; ++i) {
        const uint32_t w = word32<Swap>(p + 4 * i);
        std::memcpy(out + i, &w, 4);
    }
}

template <bool Swap> SEGY_INLINE void int32_to_floats(const uint8_t* p, int64_t count, float* out) {
    for (int64_t i = 0; i < count; ++i) out[i] = static_cast<float>(static_cast<int32_t>(word32<Swap>(p + 4 * i)));
}

template <bool Swap> SEGY_INLINE void int16_to_floats(const uint8_t* p, int64_t count, float* out) {
    for (int64_t i = 0; i < count; ++i) {
        uint16_t w;
        std::memcpy(&w, p + 2 * i, 2);
        out[i] = static_cast<int16_t>(Swap ? __builtin_bswap16(w) : w);
    }
}

} // namespace

SEGY_VECTOR_CLONES void segy_raw_to_float(int32_t type, int32_t swap, const void* raw, int64_t count, float* out) {
    const auto* p = static_cast<const uint8_t*>(raw);
    const bool exchange = swap && type <= 8;
    if (type == SEGY_IBM_BIG)
        exchange ? ibm_to_floats<true>(p, count, out) : ibm_to_floats<false>(p, count, out);
    else if (type <= 2)
        exchange ? ieee_to_floats<true>(p, count, out) : ieee_to_floats<false>(p, count, out);
    else if (type <= 5)
        exchange ? int32_to_floats<true>(p, count, out) : int32_to_floats<false>(p, count, out);
    else if (type <= 8)
        exchange ? int16_to_floats<true>(p, count, out) : int16_to_floats<false>(p, count, out);
    else
        for (int64_t i = 0; i < count; ++i) out[i] = static_cast<int8_t>(p[i]);
}

void segy_samples_to_float(int32_t type, const void* raw, int64_t count, float* out) {
    const auto* p = static_cast<const uint8_t*>(raw);
    if (type <= 2) {
        std::memcpy(out, p, static_cast<size_t>(count) * 4);
    } else if (type <= 5) {
        for (int64_t i = 0; i < count; ++i) {
            int32_t v;
            std::memcpy(&v, p + 4 * i, 4);
            out[i] = static_cast<float>(v);
        }
    } else if (type <= 8) {
        for (int64_t i = 0; i < count; ++i) {
            int16_t v;
            std::memcpy(&v, p + 2 * i, 2);
            out[i] = v;
        }
    } else {
        for (int64_t i = 0; i < count; ++i) out[i] = static_cast<int8_t>(p[i]);
    }
}

int32_t segy_header_int(const void* field, int32_t swap) {
    uint32_t v = load32(static_cast<const uint8_t*>(field));
    if (swap == 1) v = __builtin_bswap32(v);
    return static_cast<int32_t>(v);
}

float segy_header_value(const void* field, int32_t swap, int32_t width, int32_t kind) {
    const auto* p = static_cast<const uint8_t*>(field);
    if (width == 1) return static_cast<int8_t>(p[0]);
    if (width == 2) {
        uint16_t v;
        std::memcpy(&v, p, 2);
        if (swap == 1) v = __builtin_bswap16(v);
        return static_cast<int16_t>(v);
    }
    if (width == 3 || width == 4) {
        const int32_t v = segy_header_int(p, swap);
        if (width == 4 && kind == 3) return segy_ibm_to_float(static_cast<uint32_t>(v));
        return static_cast<float>(v);
    }
    return 0;
}

void resample_curve(const float* src, float* dst, int32_t count, int32_t* dst_count, float src_step, float dst_step) {
    *dst_count = 0;
    if (!src || !dst || count <= 0) return;
    dst[0] = src[0];
    *dst_count = 1;
    // A step that does not move forward would never end.
    if (!(dst_step > 0) || !(src_step > 0)) return;
    float d = 0;
    int i = 0;
    for (int j = 1;; ++j) {
        d += dst_step;
        while (i < count && d > 0) {
            d -= src_step;
            ++i;
        }
        if (i >= count) break;
        if (d == 0)
            dst[j] = src[i];
        else if (src[i] == null_value || src[i - 1] == null_value)
            dst[j] = null_value;
        else
            dst[j] = src[i] + d * (src[i] - src[i - 1]) / src_step;
        *dst_count = j + 1;
    }
}

std::vector<float> trace_scale_resample(int32_t* new_buffer, float old_scalar, int32_t reverse, float new_scalar,
                                        float old_step, int32_t count, const float* samples, float new_step,
                                        int32_t* out_count) {
    *new_buffer = 0;
    *out_count = count;
    if (!samples || count <= 0) return {};
    std::vector<float> out(samples, samples + count);
    float factor = 1;
    int changed = 0;
    if (std::fabs(old_scalar - new_scalar) >= 0.000001f) {
        factor = new_scalar / old_scalar;
        changed = 1;
    }
    if (reverse) {
        factor = -factor;
        changed = 1;
    }
    if (new_scalar == 0) return out;
    if (changed) {
        for (float& v : out) v *= factor;
        *new_buffer = 1;
    }
    if (std::fabs(old_step - new_step) >= 0.0001f && new_step > 0) {
        const int32_t n = static_cast<int32_t>(old_step * static_cast<float>(count) / new_step);
        std::vector<float> resampled(static_cast<size_t>(std::max(n, 0)) + 10);
        int32_t made = 0;
        resample_curve(out.data(), resampled.data(), count, &made, old_step, new_step);
        resampled.resize(static_cast<size_t>(std::max(made, n)));
        *out_count = n;
        *new_buffer = 1;
        return resampled;
    }
    return out;
}

int trace_normalise(well_log* curve, int32_t traces, int32_t keep) {
    if (!curve) return 1;
    traces = std::min<int32_t>(traces, static_cast<int32_t>(curve->traces.size()));
    if (traces <= 0) return 1;
    auto count_of = [&](int t) {
        int n = curve->sample_count;
        if (curve->trace_lengths && t < static_cast<int>(curve->trace_lengths->size()) && (*curve->trace_lengths)[t] != 0)
            n = static_cast<int>((*curve->trace_lengths)[t]);
        return std::clamp<int>(n, 0, static_cast<int>(curve->traces[t].size()));
    };
    const int mid = traces / 2;
    const std::vector<float>& m = curve->traces[mid];
    const int count = count_of(mid);
    int b = 0;
    while (b < count && !(std::fabs(m[b]) > 0.0001f)) ++b;
    if (b == count) b = 0;
    const int n = count - b;
    if (n <= 0) return 1;
    std::vector<float> mag(m.begin() + b, m.begin() + count), sig(m.begin() + b, m.begin() + count);
    std::transform(mag.begin(), mag.end(), mag.begin(), magnitude_of);
    const float peak = *std::max_element(mag.begin(), mag.end());
    std::sort(mag.begin(), mag.end());
    std::sort(sig.begin(), sig.end());
    const int i5 = static_cast<int>(n * 0.05), i95 = static_cast<int>(n * 0.95);
    const float lo = sig[i5], hi = sig[i95];
    const bool one_signed = (lo > 0 && hi > 0) || (lo < 0 && hi < 0) || peak < 1;
    if (keep && !one_signed) return 0;
    float bias = 0, gain = 1;
    if (one_signed) {
        double sum = 0;
        for (int k = i5; k <= i95; ++k) sum += sig[k];
        bias = static_cast<float>(sum / (i95 - i5 + 1));
        if (hi - lo > 0) gain = 20000 / (hi - lo);
    } else if (mag[n / 2] > 0) {
        gain = 1000 / mag[n / 2];
    }
    for (int t = 0; t < traces; ++t) {
        const int c = count_of(t);
        for (int k = 0; k < c; ++k) curve->traces[t][k] = (curve->traces[t][k] - bias) * gain;
    }
    return one_signed ? 1 : 0;
}

int is_trace_curve_type(int32_t type) {
    switch (type) {
    case 5005: case 5016: case 5017: case 5018: case 5025: case 5026: case 5027: case 5028: case 5033: case 5035:
    case 5036: return 1;
    default: return 0;
    }
}

const char* segy_format_label(int32_t type) {
    static const char* const labels[] = {
        "Workstation, 4-byte Float", "Workstation, 4-byte Float", "DOS, 4-byte Float",
        "Workstation, 4-byte Int",   "Workstation, 4-byte Int",   "DOS, 4-byte Int",
        "Workstation, 2-byte Int",   "Workstation, 2-byte Int",   "DOS, 2-byte Int",
        "Workstation, 1-byte Char",  "Workstation, 1-byte Char",  "DOS, 1-byte Char",
    };
    return type >= 0 && type <= 11 ? labels[type] : "";
}

void show_segy_format(plat::hwnd dialog, int32_t type) {
    plat::set_dlg_item_text(dialog, 13701, segy_format_label(type));
    // Float files of either byte order offer the IBM / IEEE choice.
    if (type > SEGY_IEEE_LITTLE) {
        plat::enable_window(plat::get_dlg_item(dialog, 13706), false);
        plat::enable_window(plat::get_dlg_item(dialog, 13707), false);
    } else {
        plat::check_dlg_button(dialog, type == SEGY_IBM_BIG ? 13706 : 13707, 1);
    }
    plat::check_dlg_button(dialog, 13709, 1);
    plat::check_dlg_button(dialog, 13710, 0);
    if constexpr (earlier_build) plat::enable_window(plat::get_dlg_item(dialog, 13711), false);
}
