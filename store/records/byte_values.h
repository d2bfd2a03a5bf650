// Values read from stored little-endian bytes, returned rather than written
// through a pointer: the form readers of bitmap and palette files use.
#pragma once
#include "store/records/byte_order.h"

#include <cstdint>

inline uint16_t stored_u16(const uint8_t* at) {
    uint16_t v;
    swap_from_ushort(at, &v);
    return v;
}
inline uint32_t stored_u32(const uint8_t* at) {
    uint32_t v;
    swap_from_ulong(at, &v);
    return v;
}
inline int32_t stored_i32(const uint8_t* at) {
    int32_t v;
    swap_from_int(at, &v);
    return v;
}
