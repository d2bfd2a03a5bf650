// The FNV-1a hash of bytes: what tests keep of a file or a stream in place
// of the bytes themselves.
#pragma once
#include <cstdint>
#include <string_view>

namespace fwtest {

inline uint64_t fnv1a(std::string_view bytes) {
    uint64_t h = 14695981039346656037ull;
    for (unsigned char c : bytes) h = (h ^ c) * 1099511628211ull;
    return h;
}

} // namespace fwtest
