// What the inter-process tests and their peer process agree on.
#pragma once
#include <cstdint>
#include <vector>

namespace ipc_peer {

constexpr unsigned msg_payload = 0x8000 + 200; // a payload for the receiver
constexpr unsigned msg_echo = 0x8000 + 201;    // the payload sent back

// A made-up payload: the same bytes for the same size and seed in both.
inline std::vector<char> made_up(int size, int seed) {
    std::vector<char> bytes(static_cast<size_t>(size));
    for (int i = 0; i < size; ++i)
        bytes[static_cast<size_t>(i)] = static_cast<char>((seed * 31 + i * 7 + i / 251) & 0xFF);
    return bytes;
}

// FNV-1a of a payload, to tell payloads apart in a log line.
inline uint32_t checksum(const char* data, int length) {
    uint32_t h = 2166136261u;
    for (int i = 0; i < length; ++i)
        h = (h ^ static_cast<uint8_t>(data[i])) * 16777619u;
    return h;
}

} // namespace ipc_peer
