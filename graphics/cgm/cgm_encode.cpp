#include "graphics/cgm/cgm_encode.h"

#include <bit>
#include <cstring>

namespace {

// A 16-bit integer, two's complement, high byte first.
void put_i16(char* to, int v) {
    const auto u = uint16_t(int16_t(v));
    to[0] = char(u >> 8);
    to[1] = char(u & 0xFF);
}

// A point: x then y, each as put_i16 puts it. The four bytes are built as
// one word, turned high byte first on a host that keeps words low byte
// first, and stored whole: a form the compiler turns into one swap and
// one store, or into vector lanes for a run of points.
void put_point(char* to, plat::point p) {
    uint32_t word = uint32_t(uint16_t(p.x)) << 16 | uint16_t(p.y);
    if constexpr (std::endian::native == std::endian::little)
        word = word >> 24 | (word >> 8 & 0xFF00) | (word << 8 & 0xFF0000) | word << 24;
    std::memcpy(to, &word, 4);
}

// The element header: one word, or the long form's two.
size_t put_header(char* to, int cls, int id, size_t n, bool long_form) {
    const unsigned head = unsigned(cls & 0xF) << 12 | unsigned(id & 0x7F) << 5;
    if (cgm_header_size(n, long_form) == 2) {
        put_i16(to, int(head | unsigned(n)));
        return 2;
    }
    put_i16(to, int(head | 31));
    put_i16(to + 2, int(n)); // one partition: bit 15 stays clear
    return 4;
}

} // namespace

size_t cgm_header_size(size_t n, bool long_form) {
    return n < 31 && !long_form ? 2 : 4;
}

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
    char word[2];
    put_i16(word, v);
    bytes_.append(word, 2);
    return *this;
}

cgm_params& cgm_params::points(const plat::point* p, int n) {
    if (!p || n <= 0) return *this;
    const size_t at = bytes_.size();
    bytes_.resize(at + 4 * size_t(n));
    char* to = bytes_.data() + at;
    for (int i = 0; i < n; ++i, to += 4) put_point(to, p[i]);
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
    const size_t n = p.size();
    if (n > size_t(cgm_max_params)) return -1;
    // A short element goes to the stream in one write; a long list goes
    // from where it is, not copied once more behind its header.
    char element[64];
    const size_t head = put_header(element, cls, id, n, long_form);
    const size_t whole = head + n + n % 2;
    if (whole <= sizeof element) {
        std::memcpy(element + head, p.bytes().data(), n);
        if (n % 2) element[head + n] = 0;
        std::fwrite(element, 1, whole, out);
        return 0;
    }
    std::fwrite(element, 1, head, out);
    std::fwrite(p.bytes().data(), 1, n, out);
    if (n % 2) std::fputc(0, out);
    return 0;
}
