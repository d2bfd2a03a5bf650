// The binary encoding of metafile elements: a parameter list built in
// memory, then written behind its element header. Everything is
// big-endian: 16-bit integers, indexes, VDC and colours, 32-bit reals,
// strings as a count byte and the characters. A list of 31 bytes or more
// (or one that asks for it) goes in the long form: header length 31 and a
// 15-bit length word; an odd list is followed by one uncounted zero byte.
#pragma once
#include "platform/ui/messages.h"

#include <cstdint>
#include <cstdio>
#include <string>

// The longest parameter list one element can carry.
constexpr int cgm_max_params = 32767;

// Writes n values of s bytes each, each value's bytes reversed into
// big-endian order (single bytes go out as they are).
void cgm_write_be(FILE* out, const void* values, int s, int n);

class cgm_params {
  public:
    cgm_params& u8(int v);
    cgm_params& i16(int v);
    cgm_params& i32(int32_t v);
    cgm_params& real(float v);
    cgm_params& text(const char* s); // count byte and at most 254 characters
    cgm_params& point(int x, int y) { return i16(x).i16(y); }
    // n points, each as two 16-bit integers: one growth of the list for all.
    cgm_params& points(const plat::point* p, int n);
    const std::string& bytes() const { return bytes_; }
    size_t size() const { return bytes_.size(); }
    void clear() { bytes_.clear(); }

  private:
    std::string bytes_;
};

// The bytes of an element's header before a parameter list of n bytes.
size_t cgm_header_size(size_t n, bool long_form = false);

// Writes one element; returns 0, or -1 when the list is too long for one
// element (nothing is written then).
int cgm_put(FILE* out, int cls, int id, const cgm_params& p, bool long_form = false);
