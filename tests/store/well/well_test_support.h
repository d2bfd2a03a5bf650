// Helpers of the well record tests: a scratch well file, raw little-endian
// access to stored record bytes (written independently of the code under
// test) and a look at the error stack.
#pragma once
#include "store/base/errors.h"
#include "store/records/record_store.h"
#include "store/well/well_file.h"
#include "tests/support/scratch.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace welltest {

using bytes = std::vector<uint8_t>;

// Builds the value from the highest byte down, so the bytes 78 56 34 12 give 0x12345678 on a host
// of either byte order. at() throws std::out_of_range when the record is too short, where plain
// indexing would read past its end.
inline uint32_t raw32(const bytes& b, size_t at) {
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = (v << 8) | b.at(at + static_cast<size_t>(i));
    return v;
}
inline int32_t i32_at(const bytes& b, size_t at) { return static_cast<int32_t>(raw32(b, at)); }
inline float f32_at(const bytes& b, size_t at) {
    uint32_t v = raw32(b, at);
    float f;
    std::memcpy(&f, &v, 4);
    return f;
}
inline double f64_at(const bytes& b, size_t at) {
    uint64_t v = 0;
    for (int i = 7; i >= 0; --i) v = (v << 8) | b.at(at + static_cast<size_t>(i));
    double d;
    std::memcpy(&d, &v, 8);
    return d;
}
inline int16_t i16_at(const bytes& b, size_t at) { return static_cast<int16_t>(b.at(at) | (b.at(at + 1) << 8)); }
// The caller must know that at + width lies inside b, because this pointer access has no bounds
// check. A field filled to its full width has no zero byte: find then gives npos and the whole
// field is returned.
inline std::string text_at(const bytes& b, size_t at, size_t width) {
    std::string s(reinterpret_cast<const char*>(b.data() + at), width);
    return s.substr(0, s.find('\0'));
}
// Checks the half-open range from..to and stops at the end of the bytes. A record shorter than
// from therefore counts as zero, so check the size first.
inline bool zero_from(const bytes& b, size_t from, size_t to) {
    for (size_t i = from; i < to && i < b.size(); ++i)
        if (b[i] != 0) return false;
    return true;
}
// Grows b with zeros when the four bytes do not fit, and otherwise overwrites in place without
// changing the size.
inline void put32(bytes& b, size_t at, uint32_t v) {
    if (b.size() < at + 4) b.resize(at + 4, 0);
    for (int i = 0; i < 4; ++i) b[at + static_cast<size_t>(i)] = static_cast<uint8_t>(v >> (8 * i));
}
inline void putf(bytes& b, size_t at, float f) {
    uint32_t v;
    std::memcpy(&v, &f, 4);
    put32(b, at, v);
}

// Both stored parts of a record, read straight from the store.
struct stored {
    bool found = false;
    bytes header, data;
};

// An absent record and a failed read both come back with found false and empty parts. The two
// parts are copied into vectors, so the malloc'd buffers can be freed here on either outcome.
inline stored raw_record(r3_handle h, int kind, int key, int subkey) {
    stored s;
    if (R3FIND(h, kind, key, subkey, nullptr) == 0) return s;
    unsigned char* hp = nullptr;
    unsigned char* dp = nullptr;
    int hl = 0, dl = 0;
    if (R3READ(h, kind, key, subkey, &hp, &hl, &dp, &dl) == 0) {
        s.found = true;
        if (hp) s.header.assign(hp, hp + hl);
        if (dp) s.data.assign(dp, dp + dl);
    }
    std::free(hp);
    std::free(dp);
    return s;
}

inline int live_records(r3_handle h) {
    r3_index_entry* list = nullptr;
    int n = R3LIST(h, &list);
    std::free(list);
    return n;
}

// The code and reporting name of stack entry i ("" when there is none).
inline int code_at(int i) { return err_entry_at(i) ? err_entry_at(i)->code : 0; }
inline std::string name_at(int i) { return err_entry_at(i) ? err_entry_at(i)->name : ""; }
inline bool stack_names(const char* name) {
    for (int i = 0; i < err_depth(); ++i)
        if (name_at(i) == name) return true;
    return false;
}

inline well_info sample_info() {
    // Every float set here is an exact binary fraction, so tests may compare it with == after a
    // round trip.
    well_info info{};
    std::strcpy(info.identifier, "100/01-02-003-04W5/0");
    std::strcpy(info.dict_name, "wcdn_twp");
    info.kb = 812.5f;
    info.units = 1;
    info.latitude = 51.25f;
    info.longitude = -114.5f;
    info.header_value = 7;
    info.value2 = 2.5f;
    info.value3 = -3;
    info.value4 = 4.75f;
    std::strcpy(info.name, "Fenwold Test Well 1");
    info.top_depth = 120.25f;
    info.bottom_depth = 2450.5f;
    return info;
}

// A fresh well file in a scratch folder, open read-write for the test.
class well_fixture : public ::testing::Test {
protected:
    void SetUp() override {
        // Errors left by an earlier test would otherwise trip the err_code() check below.
        err_clear();
        path = dir.file("test.wel");
        well_info info = sample_info();
        handle = well_create(path.c_str(), &info);
        ASSERT_GT(handle, 0);
        ASSERT_EQ(err_code(), 0);
    }
    void TearDown() override {
        // A test that closes the well itself must set handle to 0, or it would be closed a second
        // time here.
        if (handle > 0) well_close(handle);
        err_clear();
    }
    fwtest::scratch_dir dir;
    std::string path;
    r3_handle handle = 0;
};

} // namespace welltest
