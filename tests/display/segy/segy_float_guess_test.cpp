// Telling IBM from IEEE floats by the samples: bands that IBM words read as
// IEEE never reach decide when their neighbours on both sides are
// populated, or words fill them above values of their sign; too few, or
// too few different, values, and words of one band with none below them
// (unnormalised IBM as well as IEEE), leave it to the caller.
#include "display/segy/segy_float_guess.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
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

struct guess_case {
    const char* what;
    const std::vector<uint32_t>& words;
    segy_float_kind kind;
};

// Each case's words, big-endian, judged as the case says.
template <size_t N> void expect_kinds(const guess_case (&cases)[N]) {
    for (const auto& c : cases) {
        const std::vector<uint8_t> raw = big_words(c.words);
        const auto n = static_cast<int64_t>(c.words.size());
        EXPECT_EQ(segy_guess_float_kind(raw.data(), n, true), c.kind)
            << c.what << ": log odds " << segy_float_log_odds(raw.data(), n, true);
    }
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
    const guess_case cases[] = {
        {"IEEE wave", wave_ieee, SEGY_FLOATS_IEEE},
        {"IBM wave", wave_ibm, SEGY_FLOATS_IBM},
        {"IEEE +-1 only: normal either way, too few different", ones, SEGY_FLOATS_UNSURE},
        {"ten words", few, SEGY_FLOATS_UNSURE},
        {"zeros", zeros, SEGY_FLOATS_UNSURE},
    };
    expect_kinds(cases);
    // The byte order is the file's.
    std::vector<uint8_t> little = big_words(wave_ibm);
    for (size_t i = 0; i < little.size(); i += 4) std::swap(little[i], little[i + 3]), std::swap(little[i + 1], little[i + 2]);
    EXPECT_EQ(segy_guess_float_kind(little.data(), 400, false), SEGY_FLOATS_IBM);
}

// Values spread evenly over a range, as words of one kind.
std::vector<uint32_t> spread(double from, double to, int n, bool as_ibm) {
    std::vector<uint32_t> out;
    for (int i = 0; i < n; ++i) {
        const double v = from + (to - from) * i / n;
        out.push_back(as_ibm ? ibm(v) : ieee(static_cast<float>(v)));
    }
    return out;
}

TEST(SegyFloatGuess, BitLevelCases) {
    std::vector<uint32_t> wave;
    for (int k = 0; k < 3000; ++k) wave.push_back(ibm(std::sin(k * 0.21) * std::exp(-k / 900.0) * 1234.5));
    // Dirty zeros: an exponent with a zero fraction, as dead traces hold them.
    std::vector<uint32_t> dirty = wave;
    dirty.insert(dirty.end(), 2000, 0x40000000u);
    dirty.insert(dirty.end(), 2000, 0xC1000000u);
    std::vector<uint32_t> only_dirty(4000, 0x40000000u);
    // One unnormalised IBM word (leading hex digit 0) among thousands.
    std::vector<uint32_t> one_stray = wave;
    one_stray.push_back(0x42012345u);
    // IEEE from the band's upper edge (2304 = 1.125 x 2048) up: no band is
    // reached from both sides. From below the edge the band at 2048 fills.
    const std::vector<uint32_t> from_edge = spread(2304, 8191, 4000, false);
    const std::vector<uint32_t> across = spread(1900, 8191, 4000, false);
    const std::vector<uint32_t> ibm_across = spread(1900, 8191, 4000, true);
    // IEEE inside one band only: impossible for normalised IBM, but what IBM
    // whole numbers written with one exponent (16^6, the fraction the
    // number, its leading hex digit 0) look like as well.
    const std::vector<uint32_t> inside = spread(2050, 2300, 500, false);
    // IEEE from below a band's edge into it (3.0e-5 to 3.1e-5; the edge is
    // 2^-15): nothing above the band, the words in it tell.
    const std::vector<uint32_t> into = spread(3.0e-5, 3.1e-5, 4000, false);
    // Two IEEE traces of 41 samples within -300..300: few words, whose bands
    // are reached from below but seldom from both sides.
    std::vector<uint32_t> short_traces;
    for (int t = 0; t < 2; ++t)
        for (int k = 0; k < 41; ++k) short_traces.push_back(ieee(static_cast<float>(std::sin(k * 0.37 + t) * 300)));
    std::vector<uint32_t> unnormalised;
    for (int k = 0; k < 4000; ++k) {
        const auto v = static_cast<int32_t>(std::lround(std::sin(k * 0.21) * 30000));
        unnormalised.push_back((v < 0 ? 0x80000000u : 0) | 0x46000000u | static_cast<uint32_t>(std::abs(v)));
    }
    // A few levels repeated many times weigh as the few levels they are.
    std::vector<uint32_t> levels;
    for (int k = 0; k < 4000; ++k) levels.push_back(ieee(static_cast<float>(k % 31 - 15)));
    // Whole numbers of eight bits: as IBM every word reads whole, as IEEE
    // many do not (IBM 17 reads 36.25). Up to 15 both readings are whole.
    std::vector<uint32_t> ibm_bytes, ieee_bytes, ibm_nibbles, ibm_bytes_in_wave = wave;
    for (int k = 0; k < 4000; ++k) {
        const int v = k % 255 - 127;
        ibm_bytes.push_back(ibm(v));
        ieee_bytes.push_back(ieee(static_cast<float>(v)));
        ibm_nibbles.push_back(ibm(k % 31 - 15));
    }
    // A few such words among a wave's are no levels.
    ibm_bytes_in_wave.insert(ibm_bytes_in_wave.end(), ibm_bytes.begin(), ibm_bytes.begin() + 255);
    const guess_case cases[] = {
        {"IBM wave with dirty zeros", dirty, SEGY_FLOATS_IBM},
        {"dirty zeros alone", only_dirty, SEGY_FLOATS_UNSURE},
        {"IBM wave with one unnormalised word", one_stray, SEGY_FLOATS_IBM},
        {"IEEE from a band's upper edge", from_edge, SEGY_FLOATS_UNSURE},
        {"IEEE across a band", across, SEGY_FLOATS_IEEE},
        {"IBM across the same band", ibm_across, SEGY_FLOATS_IBM},
        {"IEEE inside one band", inside, SEGY_FLOATS_UNSURE},
        {"IEEE from below a band's edge into it", into, SEGY_FLOATS_IEEE},
        {"two IEEE traces of 41 samples", short_traces, SEGY_FLOATS_IEEE},
        {"IBM whole numbers of one exponent", unnormalised, SEGY_FLOATS_UNSURE},
        {"IEEE integers -15..15", levels, SEGY_FLOATS_UNSURE},
        {"IBM integers -127..127", ibm_bytes, SEGY_FLOATS_IBM},
        {"IBM integers -15..15", ibm_nibbles, SEGY_FLOATS_UNSURE},
        {"IEEE integers -127..127", ieee_bytes, SEGY_FLOATS_IEEE},
        {"IBM wave with some integers", ibm_bytes_in_wave, SEGY_FLOATS_IBM},
    };
    expect_kinds(cases);
}

} // namespace
