#include "graphics/cgm/cgm_encode.h"

#include <cstring>

void cgm_write_be(FILE* out, const void* values, int s, int n) {
    if (!out || !values || s <= 0 || n <= 0) return;
    const auto* from = static_cast<const unsigned char*>(values);
    std::string buffer(size_t(s) * size_t(n), '\0');
    for (int v = 0; v < n; ++v)
        for (int b = 0; b < s; ++b)
            buffer[size_t(v) * s + b] = char(from[size_t(v) * s + (s - 1 - b)]);
    std::fwrite(buffer.data(), 1, buffer.size(), out);
}

cgm_params& cgm_params::u8(int v) {
    bytes_.push_back(char(uint8_t(v)));
    return *this;
}

cgm_params& cgm_params::i16(int v) {
    auto u = uint16_t(int16_t(v));
    bytes_.push_back(char(u >> 8));
    bytes_.push_back(char(u & 0xFF));
    return *this;
}

cgm_params& cgm_params::i32(int32_t v) {
    auto u = uint32_t(v);
    for (int shift = 24; shift >= 0; shift -= 8)
        bytes_.push_back(char((u >> shift) & 0xFF));
    return *this;
}

cgm_params& cgm_params::real(float v) {
    uint32_t u;
    std::memcpy(&u, &v, sizeof u);
    return i32(int32_t(u));
}

cgm_params& cgm_params::text(const char* s) {
    size_t n = s ? std::strlen(s) : 0;
    if (n > 254) n = 254; // 255 would announce a long string
    bytes_.push_back(char(n));
    bytes_.append(s ? s : "", n);
    return *this;
}

int cgm_put(FILE* out, int cls, int id, const cgm_params& p, bool long_form) {
    if (!out) return 0;
    size_t n = p.size();
    if (n > size_t(cgm_max_params)) return -1;
    std::string element;
    element.reserve(n + 5);
    auto word = [&](unsigned w) {
        element.push_back(char((w >> 8) & 0xFF));
        element.push_back(char(w & 0xFF));
    };
    unsigned head = unsigned(cls & 0xF) << 12 | unsigned(id & 0x7F) << 5;
    if (n < 31 && !long_form) {
        word(head | unsigned(n));
    } else {
        word(head | 31);
        word(unsigned(n)); // one partition: bit 15 stays clear
    }
    element += p.bytes();
    if (n % 2) element.push_back('\0');
    std::fwrite(element.data(), 1, element.size(), out);
    return 0;
}
