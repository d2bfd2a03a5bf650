// The shared area of a slot and the packet file, as byte layouts, and the
// circular data of an area: where a writer puts a payload and where a
// reader finds it. Everything a reader takes from another process (the
// area's write offset, a message's offset and length) is checked here
// against the area before any byte moves.
#pragma once
#include "store/records/field_layout.h"

#include <cstdint>
#include <span>

namespace ipc_area {
using layout::field;
using layout::ftype;
inline constexpr int size = 65536;
inline constexpr int data_at = 8;
inline constexpr int data_size = size - data_at; // 65528
inline constexpr int payload_max = 8192;         // larger payloads go by packet file
inline constexpr field owner{0, 4, ftype::u32, "owner window"};
inline constexpr field write_offset{4, 4, ftype::i32, "write offset"};
inline constexpr field header[] = {owner, write_offset};
static_assert(layout::table_fits(header, data_at));

uint32_t get_owner(std::span<const uint8_t> area);
void set_owner(std::span<uint8_t> area, uint32_t window);
int32_t get_write_offset(std::span<const uint8_t> area);
void set_write_offset(std::span<uint8_t> area, int32_t offset);

// Copies a payload of 1 to payload_max bytes into the circular data at the
// area's write offset, wrapping at its end, and moves the offset on. An
// offset outside the data (a damaged area) starts again at 0. Returns the
// offset the payload starts at, or -1 when the area or length is unusable.
int32_t put(std::span<uint8_t> area, const void* payload, int length);

// True when (offset, length) of a message describe a payload of the
// circular data: offset 0 to data_size, length 1 to payload_max.
bool valid_payload(uintptr_t offset, intptr_t length);
// Copies the payload (offset, length) out of the circular data, wrapping as
// the writer did; false (nothing copied) when it is not valid_payload.
bool get(std::span<const uint8_t> area, uintptr_t offset, intptr_t length, uint8_t* out);
} // namespace ipc_area

namespace ipc_packet {
using layout::field;
using layout::ftype;
inline constexpr int header_size = 4;
inline constexpr field length{0, 4, ftype::i32, "payload length"};
inline constexpr field header[] = {length};
static_assert(layout::table_fits(header, header_size));
} // namespace ipc_packet
