// Walking the words of a blank-delimited line, eight bytes at a time where
// the machine allows it. Shared by the text store's field location and its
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

} // namespace text_scan
