// Stored record layouts as tables of fields (offset, width, type, name) and
// the two cursors that move a structure's fields into and out of a record
// buffer. A record's reader and writer walk one field list over one table, so
// each offset is written down once; every number goes through the byte-order
// routines, so files are little-endian on any host.
//
// Fixed blocks of plain structures that are always read whole (the record
// file's header and index, trace-file blocks) use store/records/record_store_layout.h
// instead: its tables also name each field's member, so they can be walked
// without code of their own.
//
// What must stay true: a cursor never touches a byte outside its buffer. A
// field that does not fit (a short buffer) reads as zero and writes nothing,
// and the cursor remembers that it overran so a caller can refuse the record.
#pragma once
#include "store/records/byte_order.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>

namespace layout {

enum class ftype : uint8_t { i8, i16, i32, u32, f32, f64, text };

struct field {
    int offset;
    int width;
    ftype type;
    const char* name;
};

constexpr int type_width(ftype t) {
    switch (t) {
    case ftype::i8: return 1;
    case ftype::i16: return 2;
    case ftype::f64: return 8;
    case ftype::text: return 1;
    default: return 4;
    }
}

// A table is sound when each width is a whole number of its type's width,
// the fields come in offset order without overlapping, and all lie within
// the record size. Checked at compile time for every table.
template <size_t N> constexpr bool table_fits(const field (&table)[N], int size) {
    int end = 0;
    for (const field& f : table) {
        if (f.offset < end || f.width <= 0 || f.width % type_width(f.type) != 0) return false;
        end = f.offset + f.width;
    }
    return end <= size;
}

// Fills a record buffer from a structure. Texts are cut in the caller's field
// first (a NUL at width - 1), then copied up to their NUL; bytes behind the
// NUL stay as the buffer holds them (zero in a cleared buffer).
class writer {
public:
    explicit writer(std::span<uint8_t> buffer) : buf_(buffer) {}

    void operator()(const field& f, const int32_t& v) { put(f, ftype::i32, &v, swap_copy_int); }
    void operator()(const field& f, const uint32_t& v) { put(f, ftype::u32, &v, swap_copy_ulong); }
    void operator()(const field& f, const float& v) { put(f, ftype::f32, &v, swap_copy_float); }
    void operator()(const field& f, const double& v) { put(f, ftype::f64, &v, swap_copy_double); }
    void operator()(const field& f, const int16_t& v) { put(f, ftype::i16, &v, swap_copy_short); }
    void operator()(const field& f, const char& v) {
        if (uint8_t* p = at(f, ftype::i8)) *p = static_cast<uint8_t>(v);
    }
    void operator()(const field& f, std::span<const int32_t> v) { put_run(f, ftype::i32, v, swap_copy_int); }
    void operator()(const field& f, std::span<const float> v) { put_run(f, ftype::f32, v, swap_copy_float); }
    void operator()(const field& f, std::span<const double> v) { put_run(f, ftype::f64, v, swap_copy_double); }
    void operator()(const field& f, std::span<const uint32_t> v) { put_run(f, ftype::u32, v, swap_copy_ulong); }
    template <size_t N> void operator()(const field& f, int32_t (&v)[N]) { (*this)(f, std::span<const int32_t>(v)); }
    template <size_t N> void operator()(const field& f, float (&v)[N]) { (*this)(f, std::span<const float>(v)); }
    template <size_t N> void operator()(const field& f, double (&v)[N]) { (*this)(f, std::span<const double>(v)); }

    template <size_t N> void operator()(const field& f, char (&text)[N]) {
        static_assert(N > 0);
        size_t cut = static_cast<size_t>(f.width) < N ? static_cast<size_t>(f.width) : N;
        text[cut - 1] = '\0';
        put_text(f, text, N);
    }

    // A text copied as it stands (the caller's field is not changed): at most
    // width - 1 characters of it, NUL-terminated.
    void text_as_is(const field& f, const char* text, size_t capacity) { put_text(f, text, capacity); }

    bool overran() const { return overran_; }

private:
    uint8_t* at(const field& f, ftype expect) {
        if (f.type != expect || f.offset < 0 || static_cast<size_t>(f.offset) + f.width > buf_.size()) {
            overran_ = true;
            return nullptr;
        }
        return buf_.data() + f.offset;
    }
    template <typename T> void put(const field& f, ftype t, const T* v, void (*copy)(void*, const void*)) {
        if (f.width != static_cast<int>(sizeof(T))) { overran_ = true; return; }
        if (uint8_t* p = at(f, t)) copy(p, v);
    }
    template <typename T>
    void put_run(const field& f, ftype t, std::span<const T> v, void (*copy)(void*, const void*)) {
        if (static_cast<size_t>(f.width) != v.size() * sizeof(T)) { overran_ = true; return; }
        if (uint8_t* p = at(f, t))
            for (size_t i = 0; i < v.size(); ++i) copy(p + i * sizeof(T), &v[i]);
    }
    void put_text(const field& f, const char* text, size_t capacity) {
        uint8_t* p = at(f, ftype::text);
        if (!p) return;
        size_t limit = static_cast<size_t>(f.width) - 1;
        if (capacity < limit) limit = capacity;
        size_t n = strnlen(text, limit);
        std::memcpy(p, text, n);
        p[n] = 0;
    }

    std::span<uint8_t> buf_;
    bool overran_ = false;
};

// Fills a structure from a record buffer. Texts are cut at width - 1 and
// copied up to their NUL; the rest of the caller's field is cleared.
class reader {
public:
    explicit reader(std::span<const uint8_t> buffer) : buf_(buffer) {}

    void operator()(const field& f, int32_t& v) { get(f, ftype::i32, &v, swap_from_int); }
    void operator()(const field& f, uint32_t& v) { get(f, ftype::u32, &v, swap_from_ulong); }
    void operator()(const field& f, float& v) { get(f, ftype::f32, &v, swap_from_float); }
    void operator()(const field& f, double& v) { get(f, ftype::f64, &v, swap_from_double); }
    void operator()(const field& f, int16_t& v) { get(f, ftype::i16, &v, swap_from_short); }
    void operator()(const field& f, char& v) {
        const uint8_t* p = at(f, ftype::i8);
        v = p ? static_cast<char>(*p) : 0;
    }
    void operator()(const field& f, std::span<int32_t> v) { get_run(f, ftype::i32, v, swap_from_int); }
    void operator()(const field& f, std::span<float> v) { get_run(f, ftype::f32, v, swap_from_float); }
    void operator()(const field& f, std::span<double> v) { get_run(f, ftype::f64, v, swap_from_double); }
    void operator()(const field& f, std::span<uint32_t> v) { get_run(f, ftype::u32, v, swap_from_ulong); }
    template <size_t N> void operator()(const field& f, int32_t (&v)[N]) { (*this)(f, std::span<int32_t>(v)); }
    template <size_t N> void operator()(const field& f, float (&v)[N]) { (*this)(f, std::span<float>(v)); }
    template <size_t N> void operator()(const field& f, double (&v)[N]) { (*this)(f, std::span<double>(v)); }

    template <size_t N> void operator()(const field& f, char (&text)[N]) {
        std::memset(text, 0, N);
        const uint8_t* p = at(f, ftype::text);
        if (!p) return;
        size_t limit = static_cast<size_t>(f.width) - 1;
        if (N - 1 < limit) limit = N - 1;
        size_t n = strnlen(reinterpret_cast<const char*>(p), limit);
        std::memcpy(text, p, n);
    }

    bool overran() const { return overran_; }

private:
    const uint8_t* at(const field& f, ftype expect) {
        if (f.type != expect || f.offset < 0 || static_cast<size_t>(f.offset) + f.width > buf_.size()) {
            overran_ = true;
            return nullptr;
        }
        return buf_.data() + f.offset;
    }
    template <typename T> void get(const field& f, ftype t, T* v, void (*copy)(const void*, void*)) {
        *v = T{};
        if (f.width != static_cast<int>(sizeof(T))) { overran_ = true; return; }
        if (const uint8_t* p = at(f, t)) copy(p, v);
    }
    template <typename T>
    void get_run(const field& f, ftype t, std::span<T> v, void (*copy)(const void*, void*)) {
        for (T& x : v) x = T{};
        if (static_cast<size_t>(f.width) != v.size() * sizeof(T)) { overran_ = true; return; }
        if (const uint8_t* p = at(f, t))
            for (size_t i = 0; i < v.size(); ++i) copy(p + i * sizeof(T), &v[i]);
    }

    std::span<const uint8_t> buf_;
    bool overran_ = false;
};

// Row `index` of a part made of fixed-size rows; the caller keeps index
// below the part's size / row size.
inline std::span<const uint8_t> row(std::span<const uint8_t> all, size_t index, size_t size) {
    return all.subspan(index * size, size);
}
inline std::span<uint8_t> row(std::span<uint8_t> all, size_t index, size_t size) {
    return all.subspan(index * size, size);
}

} // namespace layout
