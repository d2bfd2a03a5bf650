// Telling IBM from IEEE floats by the samples: words that only one reading
// takes as normal values decide; too few, or too few different, leave it to
// the caller.
#include "display/segy/segy_float_guess.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace {

std::vector<uint8_t> big_words(const std::vector<uint32_t>& words) {
    std::vector<uint8_t> out;
    for (uint32_t w : words)
        for (int s = 24; s >= 0; s -= 8) out.push_back(static_cast<uint8_t>(w >> s));
    return out;
}

uint32_t ieee(float f) {
    uint32_t w;
    std::memcpy(&w, &f, 4);
    return w;
}

// The IBM word of a value: a normalised hex fraction.
uint32_t ibm(double v) {
    if (v == 0) return 0;
    const uint32_t sign = v < 0 ? 0x80000000u : 0;
    v = std::fabs(v);
    int e = 64;
    while (v >= 1) v /= 16, ++e;
    while (v < 1.0 / 16) v *= 16, --e;
    return sign | uint32_t(e) << 24 | uint32_t(v * (1 << 24));
}

TEST(SegyFloatGuess, OnlyWhatOneReadingAloneTakesDecides) {
    std::vector<uint32_t> wave_ieee, wave_ibm, ones, few;
    for (int k = 0; k < 400; ++k) {
        const double v = std::sin(k * 0.21) * std::exp(-k / 150.0) * 1234.5;
        wave_ieee.push_back(ieee(static_cast<float>(v)));
        wave_ibm.push_back(ibm(v));
        ones.push_back(ieee(k % 2 ? 1.0f : -1.0f));
    }
    few.assign(wave_ibm.begin(), wave_ibm.begin() + 10);
    std::vector<uint32_t> zeros(400, 0);
    const struct {
        const char* what;
        const std::vector<uint32_t>& words;
        segy_float_kind kind;
    } cases[] = {
        {"IEEE wave", wave_ieee, SEGY_FLOATS_IEEE},
        {"IBM wave", wave_ibm, SEGY_FLOATS_IBM},
        {"IEEE +-1 only: normal either way, too few different", ones, SEGY_FLOATS_UNSURE},
        {"ten words", few, SEGY_FLOATS_UNSURE},
        {"zeros", zeros, SEGY_FLOATS_UNSURE},
    };
    for (const auto& c : cases) {
        const std::vector<uint8_t> raw = big_words(c.words);
        EXPECT_EQ(segy_guess_float_kind(raw.data(), static_cast<int64_t>(c.words.size()), true), c.kind) << c.what;
    }
    // The byte order is the file's.
    std::vector<uint8_t> little = big_words(wave_ibm);
    for (size_t i = 0; i < little.size(); i += 4) std::swap(little[i], little[i + 3]), std::swap(little[i + 1], little[i + 2]);
    EXPECT_EQ(segy_guess_float_kind(little.data(), 400, false), SEGY_FLOATS_IBM);
}

} // namespace
