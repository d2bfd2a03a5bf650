// Steps the cross-section record codecs share, beyond the field cursors of
// store/records/field_layout.h: fields carried as raw bytes, runs of 16-bit values,
// bounds of variable parts, and texts allocated with the C allocator.
// Internal to the cross-section record files.
#pragma once
#include "store/records/field_layout.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <span>

namespace xsec_io {

inline bool holds(std::span<const uint8_t> buffer, size_t offset, size_t width) {
    return offset <= buffer.size() && width <= buffer.size() - offset;
}

// A field of raw bytes (type i8, any width): copied as it stands. Outside the
// buffer nothing is copied and the destination is cleared.
inline void get_raw(std::span<const uint8_t> buffer, const layout::field& f, void* dest) {
    size_t width = static_cast<size_t>(f.width);
    if (holds(buffer, static_cast<size_t>(f.offset), width))
        std::memcpy(dest, buffer.data() + f.offset, width);
    else
        std::memset(dest, 0, width);
}
inline void put_raw(std::span<uint8_t> buffer, const layout::field& f, const void* src) {
    size_t width = static_cast<size_t>(f.width);
    if (holds(buffer, static_cast<size_t>(f.offset), width)) std::memcpy(buffer.data() + f.offset, src, width);
}

// A run of int16 values (type i16): element k at offset + 2k.
template <class Io, class T> void shorts(Io& io, const layout::field& run, T* values) {
    for (int k = 0; k < run.width / 2; ++k)
        io(layout::field{run.offset + 2 * k, 2, layout::ftype::i16, run.name}, values[k]);
}

// The text at the start of bytes, up to its NUL; the bytes used (text and
// NUL), or 0 when no NUL lies in the span.
inline size_t text_length(std::span<const uint8_t> bytes) {
    const void* nul = std::memchr(bytes.data(), 0, bytes.size());
    return nul ? static_cast<size_t>(static_cast<const uint8_t*>(nul) - bytes.data()) + 1 : 0;
}

// A C-allocated copy of n bytes of text, NUL-terminated; none when memory
// runs out.
inline char* copy_text(const void* text, size_t n) {
    char* out = static_cast<char*>(std::malloc(n + 1));
    if (!out) return nullptr;
    std::memcpy(out, text, n);
    out[n] = '\0';
    return out;
}

} // namespace xsec_io
