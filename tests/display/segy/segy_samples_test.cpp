// Samples of SEG-Y traces: IBM conversion, byte order, header values,
// resampling and normalisation.
#include "display/segy/segy_file.h"
#include "display/segy/segy_samples.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstring>
#include <vector>

namespace {

constexpr float N = -9999.25f;

TEST(SegySamples, IbmToIeee) {
    struct {
        uint32_t ibm;
        float want;
    } cases[] = {
        {0x42640000u, 100.0f},    // sign 0, exponent 66, fraction 0.390625
        {0xC2640000u, -100.0f},
        {0x41100000u, 1.0f},
        {0x40800000u, 0.5f},
        {0x00000000u, 0.0f},
        {0x80000000u, 0.0f},      // a zero fraction is +0 whatever the sign
        {0x7FFFFFFFu, FLT_MAX},   // beyond the single range: saturated
        {0xFFFFFFFFu, -FLT_MAX},
    };
    for (const auto& c : cases) {
        const float f = segy_ibm_to_float(c.ibm);
        EXPECT_EQ(f, c.want) << std::hex << c.ibm;
        if (c.want == 0) {
            EXPECT_FALSE(std::signbit(f)) << std::hex << c.ibm;
        }
    }
    // Far below the single range: a zero of the same sign, never garbage.
    EXPECT_EQ(segy_ibm_to_float(0x00100000u), 0.0f);
    EXPECT_TRUE(std::signbit(segy_ibm_to_float(0x80100000u)));
    // Just below it: a subnormal close to the true value 16^-32 x 0.5.
    EXPECT_NEAR(segy_ibm_to_float(0x20800000u), std::ldexp(1.0, -129), std::ldexp(1.0, -149));
}

TEST(SegySamples, ConvertSwapsAndScales) {
    // Big-endian IBM 100.0 and int16 -32768 scaled by 1 and by 2.
    uint8_t ibm[4] = {0x42, 0x64, 0x00, 0x00};
    segy_convert_samples(SEGY_IBM_BIG, 1, ibm, 1, 1.0, 0.0);
    float f;
    std::memcpy(&f, ibm, 4);
    EXPECT_EQ(f, 100.0f);
    int16_t words[2] = {static_cast<int16_t>(0x0080), static_cast<int16_t>(0x0100)}; // -32768 and 1 big-endian
    segy_convert_samples(SEGY_INT16_BIG_ASCII, 1, words, 2, 1.0, 0.0);
    EXPECT_EQ(words[0], -32768);
    EXPECT_EQ(words[1], 1);
    segy_convert_samples(SEGY_INT16_LITTLE, 0, words, 2, 1.0, 1.0);
    EXPECT_EQ(words[0], -32767); // -32767 stays, the lowest value is kept off
    EXPECT_EQ(words[1], 2);
    float out[2];
    int8_t bytes[2] = {-128, 127};
    segy_samples_to_float(SEGY_INT8_LITTLE, bytes, 2, out);
    EXPECT_EQ(out[0], -128);
    EXPECT_EQ(out[1], 127);
}

// The one-pass conversion the trace reader uses gives what the two steps
// give, for every type and byte order, on words of every exponent.
TEST(SegySamples, OnePassEqualsConvertThenTake) {
    std::vector<uint8_t> raw(4096 * 4);
    uint32_t x = 12345;
    for (auto& b : raw) {
        x = x * 1103515245u + 12345u;
        b = static_cast<uint8_t>(x >> 16);
    }
    for (int type = 0; type <= 11; ++type) {
        for (int swap : {0, 1}) {
            const int64_t n = static_cast<int64_t>(raw.size()) / segy_bytes_per_sample(type);
            std::vector<uint8_t> copy = raw;
            std::vector<float> want(static_cast<size_t>(n)), got(static_cast<size_t>(n));
            if (swap && type <= 8) segy_convert_samples(type, swap, copy.data(), n, 1.0, 0.0);
            else if (type == 0) segy_convert_samples(type, 0, copy.data(), n, 1.0, 0.0);
            segy_samples_to_float(type, copy.data(), n, want.data());
            segy_raw_to_float(type, swap, raw.data(), n, got.data());
            ASSERT_EQ(std::memcmp(want.data(), got.data(), want.size() * 4), 0) << "type " << type << " swap " << swap;
        }
    }
}

// Words in the file's byte order: big-endian, or the host's (little) when
// the samples need no exchange.
std::vector<uint8_t> ibm_bytes(const std::vector<uint32_t>& words, bool big) {
    std::vector<uint8_t> raw(words.size() * 4);
    for (size_t i = 0; i < words.size(); ++i)
        for (int b = 0; b < 4; ++b) raw[4 * i + b] = static_cast<uint8_t>(words[i] >> (big ? 24 - 8 * b : 8 * b));
    return raw;
}

// The block conversion of IBM words, in both byte orders, gives bit for bit
// what the word by word conversion gives.
void expect_ibm_block_exact(const std::vector<uint32_t>& words) {
    for (const bool big : {true, false}) {
        const std::vector<uint8_t> raw = ibm_bytes(words, big);
        std::vector<float> got(words.size());
        segy_raw_to_float(SEGY_IBM_BIG, big ? 1 : 0, raw.data(), static_cast<int64_t>(words.size()), got.data());
        for (size_t i = 0; i < words.size(); ++i) {
            const float want = segy_ibm_to_float(words[i]);
            ASSERT_EQ(std::memcmp(&want, &got[i], 4), 0) << std::hex << words[i] << (big ? " big" : " little") << "-endian";
        }
    }
}

// Ordinary words: exponents 39 .. 96 (the single range whatever the
// fraction), any sign and fraction.
std::vector<uint32_t> ordinary_ibm_words(size_t count, uint32_t seed) {
    std::vector<uint32_t> words(count);
    for (auto& w : words) {
        seed = seed * 1103515245u + 12345u;
        const uint32_t e = 39 + (seed >> 8) % 58;
        seed = seed * 1103515245u + 12345u;
        w = (seed & 0x80000000u) | e << 24 | ((seed ^ seed >> 13) & 0xFFFFFFu);
    }
    return words;
}

// Zeros of any exponent and sign among values inside the single range keep
// the block on the single-precision path; it must give what the word by
// word conversion gives (+0 for every zero fraction).
TEST(SegySamples, ZerosOfAnyExponentKeepTheFastPathExact) {
    std::vector<uint32_t> words;
    for (uint32_t e = 0; e < 128; ++e) {
        words.push_back(e << 24);                           // +0 with exponent e
        words.push_back(0x80000000u | e << 24);             // -0 with exponent e
        words.push_back(0x41000000u | (e * 131071u & 0xFFFFFFu)); // ordinary values
        words.push_back(0xC2000000u | (e * 65537u & 0xFFFFFFu));
    }
    expect_ibm_block_exact(words);
    expect_ibm_block_exact(ordinary_ibm_words(100000, 7));
}

// One word of every exponent, sign and kind of fraction, alone among
// ordinary words at every place of a block (the vector steps and the
// tail): near either end of the single range it must come out as the word
// by word conversion has it (a subnormal or zero below, FLT_MAX above),
// never as infinity, and the ordinary words beside it unchanged.
TEST(SegySamples, EveryExponentAloneInABlockIsExact) {
    const uint32_t fractions[] = {0x000001u, 0x0FFFFFu, 0x100000u, 0xABCDEFu, 0xFFFFFFu};
    constexpr size_t block = 37;
    size_t place = 0;
    for (uint32_t e = 0; e < 128; ++e)
        for (const uint32_t sign : {0u, 0x80000000u})
            for (const uint32_t frac : fractions) {
                std::vector<uint32_t> words = ordinary_ibm_words(block, e);
                words[place++ % block] = sign | e << 24 | frac;
                expect_ibm_block_exact(words);
            }
    // Exponent 97 with a full fraction is 2^128 and more: past FLT_MAX.
    std::vector<uint32_t> words = ordinary_ibm_words(block, 1);
    words[20] = 0x61100000u;
    words[21] = 0xE5FFFFFFu;
    const std::vector<uint8_t> raw = ibm_bytes(words, true);
    std::vector<float> got(block);
    segy_raw_to_float(SEGY_IBM_BIG, 1, raw.data(), static_cast<int64_t>(block), got.data());
    EXPECT_EQ(got[20], FLT_MAX);
    EXPECT_EQ(got[21], -FLT_MAX);
}

TEST(SegySamples, HeaderValues) {
    const uint8_t field[4] = {0x42, 0x64, 0x00, 0x00};
    EXPECT_EQ(segy_header_value(field, 1, 4, 3), 100.0f);          // IBM float
    EXPECT_EQ(segy_header_value(field, 1, 4, 0), 0x42640000 * 1.0f); // int32
    EXPECT_EQ(segy_header_value(field, 1, 2, 0), 0x4264);
    EXPECT_EQ(segy_header_value(field, 0, 2, 0), 0x6442);
    EXPECT_EQ(segy_header_value(field, 2, 2, 0), 0x6442);           // only 1 exchanges
    EXPECT_EQ(segy_header_value(field, 1, 1, 0), 0x42);
    EXPECT_EQ(segy_header_value(field, 1, 8, 0), 0);
}

TEST(SegySamples, ResampleCounts) {
    std::vector<float> src{0, 10, 20, 30, 40};
    std::vector<float> dst(20, -1);
    int32_t n = 0;
    resample_curve(src.data(), dst.data(), 5, &n, 2, 1);
    ASSERT_EQ(n, 9);
    EXPECT_EQ(std::vector<float>(dst.begin(), dst.begin() + 9), (std::vector<float>{0, 5, 10, 15, 20, 25, 30, 35, 40}));
    resample_curve(src.data(), dst.data(), 5, &n, 1, 2);
    ASSERT_EQ(n, 3);
    EXPECT_EQ(std::vector<float>(dst.begin(), dst.begin() + 3), (std::vector<float>{0, 20, 40}));
    // A null neighbour makes the interpolated sample null; a hit keeps its value.
    std::vector<float> gap{0, N, 20};
    resample_curve(gap.data(), dst.data(), 3, &n, 2, 1);
    ASSERT_EQ(n, 5);
    EXPECT_EQ(std::vector<float>(dst.begin(), dst.begin() + 5), (std::vector<float>{0, N, N, N, 20}));
    resample_curve(gap.data(), dst.data(), 3, &n, 2, 0);
    EXPECT_EQ(n, 1); // a step that never moves ends at once
}

TEST(SegySamples, ScaleAndResampleForTheLoaders) {
    std::vector<float> s{1, 2, 3, 4};
    int32_t fresh = -1, count = 0;
    auto out = trace_scale_resample(&fresh, 2, 1, 4, 1, 4, s.data(), 1, &count);
    EXPECT_EQ(fresh, 1);
    EXPECT_EQ(count, 4);
    EXPECT_EQ(out, (std::vector<float>{-2, -4, -6, -8}));
    out = trace_scale_resample(&fresh, 2, 0, 2, 1, 4, s.data(), 0.5f, &count);
    EXPECT_EQ(fresh, 1);
    EXPECT_EQ(count, 8);
    EXPECT_EQ(out[1], 1.5f);
}

well_log traces_of(std::vector<std::vector<float>> traces) {
    well_log c;
    c.type = 5005;
    c.trace_count = static_cast<int>(traces.size());
    c.sample_count = static_cast<int>(traces[0].size());
    c.traces = std::move(traces);
    return c;
}

TEST(SegySamples, NormaliseByTheMiddleTrace) {
    well_log zeros = traces_of({{0, 0, 0}, {0, 0, 0}});
    EXPECT_EQ(trace_normalise(&zeros, 2, 0), 1);
    EXPECT_EQ(zeros.traces[1], (std::vector<float>{0, 0, 0}));

    // Zero-centred: gain 1000 / median magnitude (4), no bias.
    well_log centred = traces_of({{2, -2, 4, -4, 8}, {2, -2, 4, -4, 8}});
    well_log kept = centred;
    EXPECT_EQ(trace_normalise(&centred, 2, 0), 0);
    EXPECT_EQ(centred.traces[0], (std::vector<float>{500, -500, 1000, -1000, 2000}));
    EXPECT_EQ(trace_normalise(&kept, 2, 1), 0); // the file's own scalar is kept
    EXPECT_EQ(kept.traces[0], (std::vector<float>{2, -2, 4, -4, 8}));

    // One-signed: bias the mean of the 5-95 % range, gain 20000 / (hi - lo).
    well_log positive = traces_of({{10, 20, 30, 40}});
    EXPECT_EQ(trace_normalise(&positive, 1, 1), 1);
    // n = 4: lo = s[0] = 10, hi = s[3] = 40, bias = 25, gain = 20000 / 30.
    EXPECT_FLOAT_EQ(positive.traces[0][0], -15 * 20000.0f / 30);
    EXPECT_FLOAT_EQ(positive.traces[0][3], 15 * 20000.0f / 30);
}

TEST(SegySamples, TypesAndLabels) {
    EXPECT_STREQ(segy_format_label(0), "Workstation, 4-byte Float");
    EXPECT_STREQ(segy_format_label(5), "DOS, 4-byte Int");
    EXPECT_STREQ(segy_format_label(7), "Workstation, 2-byte Int");
    EXPECT_STREQ(segy_format_label(11), "DOS, 1-byte Char");
    for (int t = 0; t <= 11; ++t) EXPECT_EQ(segy_needs_swap(t), t == 2 || t == 5 || t == 8 || t == 11 ? 0 : 1) << t;
    for (int type : {5005, 5016, 5018, 5025, 5028, 5033, 5035, 5036}) EXPECT_EQ(is_trace_curve_type(type), 1) << type;
    for (int type : {5002, 5015, 5019, 5029, 5034}) EXPECT_EQ(is_trace_curve_type(type), 0) << type;
}

} // namespace
