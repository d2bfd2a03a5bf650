// IBM or IEEE floats, judged from the samples.
#include "display/segy/segy_float_guess.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace {

// Words needed before anything is decided, and different words that must
// all pass as IBM before an IBM reading wins over an IEEE one that passes
// too: (15/16)^128 is the chance that IEEE samples would.
constexpr int64_t min_words = 16;
constexpr size_t min_distinct = 128;
// Largest power of two (either way) of a sensible sample.
constexpr int max_exponent = 100;

uint32_t word_at(const uint8_t* p, bool big) {
    return big ? uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]
               : uint32_t(p[3]) << 24 | uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
}

bool ibm_normal(uint32_t w) {
    const uint32_t frac = w & 0x00FFFFFFu;
    const int power = 4 * (static_cast<int>((w >> 24) & 0x7F) - 64);
    return (frac & 0x00F00000u) != 0 && std::abs(power) <= max_exponent;
}

bool ieee_normal(uint32_t w) {
    const int e = static_cast<int>((w >> 23) & 0xFF);
    return e != 0 && e != 0xFF && std::abs(e - 127) <= max_exponent;
}

} // namespace

segy_float_kind segy_guess_float_kind(const uint8_t* words, int64_t count, bool big) {
    int64_t n = 0, ibm_bad = 0, ieee_bad = 0;
    std::vector<uint32_t> seen;
    for (int64_t i = 0; i < count; ++i) {
        const uint32_t w = word_at(words + 4 * i, big);
        if ((w & 0x7FFFFFFFu) == 0) continue;   // a zero is a zero either way
        ++n;
        ibm_bad += !ibm_normal(w);
        ieee_bad += !ieee_normal(w);
        seen.push_back(w);
    }
    if (n < min_words) return SEGY_FLOATS_UNSURE;
    // A damaged sample or two does not count against a reading.
    const bool ibm_ok = ibm_bad * 100 <= n, ieee_ok = ieee_bad * 100 <= n;
    if (ibm_ok != ieee_ok) return ibm_ok ? SEGY_FLOATS_IBM : SEGY_FLOATS_IEEE;
    if (!ibm_ok || ibm_bad != 0) return SEGY_FLOATS_UNSURE;
    std::sort(seen.begin(), seen.end());
    const auto distinct = static_cast<size_t>(std::unique(seen.begin(), seen.end()) - seen.begin());
    return distinct >= min_distinct ? SEGY_FLOATS_IBM : SEGY_FLOATS_UNSURE;
}
