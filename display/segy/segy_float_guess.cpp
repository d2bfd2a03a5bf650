// IBM or IEEE floats, judged from the samples.
#include "display/segy/segy_float_guess.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cmath>
#include <cstring>
#include <vector>

namespace {

// Share of unnormalised words an IBM writer may leave among its samples.
constexpr double stray_ibm = 0.01;

uint32_t word_at(const uint8_t* p, bool big) {
    return big ? uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]
               : uint32_t(p[3]) << 24 | uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
}

// The leading hex digit of the IBM fraction: 0 is the band, 1 its upper
// neighbour, 14 and 15 (one IBM exponent lower) its lower neighbour. Read
// as IEEE, each of the three spans an eighth of 2^(2k+1).
uint32_t digit(uint32_t w) { return (w >> 20) & 0xF; }
bool in_play(uint32_t w) { return (w & 0x00FFFFFFu) != 0 && (digit(w) <= 1 || digit(w) >= 14); }

// Distinct words per band (sign and IBM exponent): in it, above it, below it.
struct band_counts {
    std::array<int64_t, 256> in{}, above{}, below{};
};

band_counts count_bands(std::vector<uint32_t>& words) {
    std::sort(words.begin(), words.end());
    words.erase(std::unique(words.begin(), words.end()), words.end());
    band_counts c;
    for (const uint32_t w : words) {
        const uint32_t key = w >> 24;
        if (digit(w) == 0) ++c.in[key];
        else if (digit(w) == 1) ++c.above[key];
        else if ((key & 0x7F) != 0x7F) ++c.below[key + 1];   // the next band up, same sign
    }
    return c;
}

// The IBM reading of a word is a whole number in -127..127: value =
// fraction x 2^(4 x (exponent - 64) - 24), whole when the bits below the
// point are clear.
bool ibm_small_whole(uint32_t w) {
    const uint32_t fraction = w & 0x00FFFFFFu;
    const int below_point = 24 - 4 * (static_cast<int>((w >> 24) & 0x7F) - 64);
    if (fraction == 0 || below_point <= 0 || below_point >= 24) return false;
    return (fraction & ((1u << below_point) - 1)) == 0 && (fraction >> below_point) <= 127;
}

bool ieee_whole(uint32_t w) {
    float f;
    std::memcpy(&f, &w, sizeof f);
    return std::isfinite(f) && f == std::trunc(f);
}

// Whole numbers of eight bits stored as IBM (levels of a quantised trace):
// every word read as IBM is a whole number in -127..127, while read as
// IEEE many are not whole. IEEE samples give such a word only as a stray,
// so where nearly all words are IBM whole numbers, each distinct word that
// only the IBM reading makes whole counts as the band test's stray does.
// Words that both readings make whole (levels up to 15) tell nothing.
double whole_number_odds(const uint8_t* words, int64_t count, bool big) {
    int64_t filled = 0;
    std::vector<uint32_t> whole;
    for (int64_t i = 0; i < count; ++i) {
        const uint32_t w = word_at(words + 4 * i, big);
        if ((w & 0x00FFFFFFu) == 0) continue;
        ++filled;
        if (ibm_small_whole(w)) whole.push_back(w);
    }
    if (whole.empty() || static_cast<double>(whole.size()) < (1.0 - stray_ibm) * static_cast<double>(filled)) return 0;
    std::sort(whole.begin(), whole.end());
    whole.erase(std::unique(whole.begin(), whole.end()), whole.end());
    const auto only_ibm = std::count_if(whole.begin(), whole.end(), [](uint32_t w) { return !ieee_whole(w); });
    return -static_cast<double>(only_ibm) * std::log(stray_ibm);
}

} // namespace

double segy_float_log_odds(const uint8_t* words, int64_t count, bool big) {
    std::vector<uint32_t> play;
    // The least magnitude of either sign (a word without its sign bit).
    std::array<uint32_t, 2> least{UINT32_MAX, UINT32_MAX};
    for (int64_t i = 0; i < count; ++i) {
        const uint32_t w = word_at(words + 4 * i, big);
        if ((w & 0x00FFFFFFu) == 0) continue;
        least[w >> 31] = std::min(least[w >> 31], w & 0x7FFFFFFFu);
        if (in_play(w)) play.push_back(w);
    }
    const band_counts c = count_bands(play);
    // Each band's count is Poisson: under IEEE about what a neighbour of the
    // same width holds, under IBM a small share of that. The lesser
    // neighbour stands for both: a range that ends at the band's edge says
    // nothing about an empty band. Words in the band count for IEEE as well
    // where values of its sign lie below it (a range that ends inside it),
    // as IBM words give them only as strays; not where none do, as
    // unnormalised IBM words of one exponent fill the band and the ones
    // above, never one below.
    double odds = 0;
    for (size_t key = 0; key < c.in.size(); ++key) {
        const auto expected = static_cast<double>(std::min(c.above[key], c.below[key]));
        const bool values_below = least[key >> 7] < (static_cast<uint32_t>(key & 0x7F) << 24);
        if (expected > 0 || values_below)
            odds += expected * (1.0 - stray_ibm) + static_cast<double>(c.in[key]) * std::log(stray_ibm);
    }
    return odds + whole_number_odds(words, count, big);
}

segy_float_kind segy_guess_float_kind(const uint8_t* words, int64_t count, bool big) {
    const double odds = segy_float_log_odds(words, count, big);
    if (odds >= segy_float_decisive) return SEGY_FLOATS_IBM;
    if (odds <= -segy_float_decisive) return SEGY_FLOATS_IEEE;
    return SEGY_FLOATS_UNSURE;
}
