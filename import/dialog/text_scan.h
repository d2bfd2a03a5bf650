// Walking the words of a blank-delimited line, eight bytes at a time where
// the machine allows it, and reading the plain decimals most of them are.
// Shared by the text store's field location and number reading and its
// section reader; nothing outside the text store uses it.
#pragma once
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace text_scan {

constexpr uint64_t blanks8 = 0x2020202020202020ull;
constexpr bool swar_ok = std::endian::native == std::endian::little;

inline uint64_t load8(const char* p) {
    uint64_t x;
    std::memcpy(&x, p, 8);
    return x;
}

// The first blank at or after i, or the end.
inline size_t next_blank(std::string_view line, size_t i) {
    if constexpr (swar_ok) {
        for (; i + 8 <= line.size(); i += 8) {
            uint64_t y = load8(line.data() + i) ^ blanks8; // zero bytes where blanks were
            uint64_t zero = (y - 0x0101010101010101ull) & ~y & 0x8080808080808080ull;
            if (zero) return i + size_t(std::countr_zero(zero)) / 8;
        }
    }
    while (i < line.size() && line[i] != ' ')
        ++i;
    return i;
}

// The first character after a run of blanks at i, or the end.
inline size_t skip_blanks(std::string_view line, size_t i) {
    if constexpr (swar_ok) {
        for (; i + 8 <= line.size(); i += 8) {
            uint64_t y = load8(line.data() + i) ^ blanks8;
            if (y) return i + size_t(std::countr_zero(y)) / 8;
        }
    }
    while (i < line.size() && line[i] == ' ')
        ++i;
    return i;
}

// Plain decimals (digits with at most one point, no exponent) of up to 15
// significant digits and 22 decimals are read exactly with one division:
// both operands are exact doubles and the division rounds once. Reads from
// p up to last at most; false when the text there is no such decimal.
inline bool plain_decimal(const char* p, const char* last, double& value, const char*& end) {
    static constexpr double powers[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                        1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                        1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    auto digit = [](char c) { return unsigned(c - '0') < 10; };
    uint64_t mantissa = 0;
    int digits = 0, decimals = 0;
    for (; p < last && digit(*p); ++p, ++digits)
        mantissa = mantissa * 10 + uint64_t(*p - '0');
    if (p < last && *p == '.') {
        for (++p; p < last && digit(*p); ++p, ++digits, ++decimals)
            mantissa = mantissa * 10 + uint64_t(*p - '0');
    }
    if (digits == 0 || digits > 15 || decimals > 22) return false;
    if (p < last && (*p == 'e' || *p == 'E')) return false;
    value = double(mantissa) / powers[decimals];
    end = p;
    return true;
}

// A plain decimal with its sign ('-' or '+'), from p up to last at most.
inline bool signed_plain_decimal(const char* p, const char* last, double& value, const char*& end) {
    const bool negative = p < last && *p == '-';
    if (p < last && (*p == '-' || *p == '+')) ++p;
    double v = 0;
    if (!plain_decimal(p, last, v, end)) return false;
    value = negative ? -v : v;
    return true;
}

// The word of a blank-delimited line that starts at `start`, read in the
// same walk that finds its end, when it is a plain decimal with its sign
// and nothing else: its value and the index just past it. False for any
// other word; the value it gives is the one the text store's number reader
// gives the same word.
inline bool plain_word(std::string_view line, size_t start, double& value, size_t& end) {
    const char* const last = line.data() + line.size();
    const char* stop = nullptr;
    double v = 0;
    if (!signed_plain_decimal(line.data() + start, last, v, stop) || (stop != last && *stop != ' '))
        return false;
    value = v;
    end = size_t(stop - line.data());
    return true;
}

} // namespace text_scan
