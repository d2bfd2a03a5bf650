// The shared area's header fields and its circular data.
#include "import/ipc/ipc_area.h"

#include <cstring>

namespace ipc_area {
namespace {

// Moves payloads through a circular run of bytes that follows an eight-byte header in a shared
// area. The writer's put takes the write offset from the header, copies, moves the offset on and
// returns where the payload starts; that offset and the length are what a reader hands to get,
// which copies the same one or two pieces out. No lock is taken here, so writers must hold the
// slot's mutex around put.
bool whole(std::span<const uint8_t> area) {
    return area.size() >= static_cast<size_t>(size);
}

// The two pieces of a payload at `offset`: up to the end of the data, then
// from its start.
struct pieces {
    size_t first;
    size_t rest;
};

// With 65528 data bytes, offset 65520 leaves room for 8, so a length of 20 splits into 8 and 12.
pieces split(int32_t offset, int length) {
    size_t room = static_cast<size_t>(data_size - offset);
    size_t n = static_cast<size_t>(length);
    return n <= room ? pieces{n, 0} : pieces{room, n - room};
}

} // namespace

uint32_t get_owner(std::span<const uint8_t> area) {
    uint32_t v = 0;
    layout::reader{area}(owner, v);
    return v;
}

void set_owner(std::span<uint8_t> area, uint32_t window) {
    layout::writer{area}(owner, window);
}

int32_t get_write_offset(std::span<const uint8_t> area) {
    int32_t v = 0;
    layout::reader{area}(write_offset, v);
    return v;
}

void set_write_offset(std::span<uint8_t> area, int32_t offset) {
    layout::writer{area}(write_offset, offset);
}

int32_t put(std::span<uint8_t> area, const void* payload, int length) {
    if (!whole(area) || !payload || length < 1 || length > payload_max) return -1;
    int32_t o = get_write_offset(area);
    if (o < 0 || o > data_size) o = 0;
    pieces p = split(o, length);
    uint8_t* data = area.data() + data_at;
    const auto* bytes = static_cast<const uint8_t*>(payload);
    std::memcpy(data + o, bytes, p.first);
    std::memcpy(data, bytes + p.first, p.rest);
    // A payload that just fits leaves the offset at data_size, which put and get accept: the next
    // one has an empty first piece.
    set_write_offset(area, p.rest ? static_cast<int32_t>(p.rest) : o + length);
    return o;
}

bool valid_payload(uintptr_t offset, intptr_t length) {
    return offset <= static_cast<uintptr_t>(data_size) && length >= 1 && length <= payload_max;
}

bool get(std::span<const uint8_t> area, uintptr_t offset, intptr_t length, uint8_t* out) {
    if (!whole(area) || !out || !valid_payload(offset, length)) return false;
    pieces p = split(static_cast<int32_t>(offset), static_cast<int>(length));
    const uint8_t* data = area.data() + data_at;
    std::memcpy(out, data + offset, p.first);
    std::memcpy(out + p.first, data, p.rest);
    return true;
}

} // namespace ipc_area
