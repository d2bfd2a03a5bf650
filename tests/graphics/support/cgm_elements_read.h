// Splits a binary metafile into its elements, so that tests can check what
// was written element by element.
#pragma once
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace fwtest {

// An element without its header and padding; params holds just the bytes its length counts.
struct cgm_element {
    int cls = 0, id = 0;
    std::string params;
    // Reads a signed number, high byte first, from a byte offset: FF 38 gives -200. Both bytes
    // must lie inside params.
    int i16(size_t at) const {
        return int16_t(uint16_t(uint8_t(params[at]) << 8 | uint8_t(params[at + 1])));
    }
    int points() const { return int(params.size() / 4); }
};

inline std::vector<cgm_element> cgm_split(const std::string& bytes) {
    std::vector<cgm_element> out;
    size_t at = 0;
    auto word = [&](size_t i) { return unsigned(uint8_t(bytes[i])) << 8 | uint8_t(bytes[i + 1]); };
    while (at + 2 <= bytes.size()) {
        unsigned head = word(at);
        at += 2;
        // The header packs class, id and length into 4, 7 and 5 bits: 0x4082 is class 4, id 4,
        // length 2. A length of 31 means the real one follows in the low 15 bits of the next word.
        size_t length = head & 31;
        if (length == 31) {
            length = word(at) & 0x7FFF;
            at += 2;
        }
        cgm_element e{int(head >> 12), int((head >> 5) & 0x7F), bytes.substr(at, length)};
        out.push_back(e);
        // Elements start on even bytes, so 5 bytes of parameters take up 6.
        at += length + (length % 2);
    }
    return out;
}

// What the writer put into a stream of its own.
inline std::string cgm_capture(const std::function<void(FILE*)>& write) {
    FILE* f = std::tmpfile();
    write(f);
    std::fflush(f);
    std::string bytes;
    std::rewind(f);
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) bytes.append(buffer, n);
    std::fclose(f);
    return bytes;
}

inline std::string hex(const std::string& bytes) {
    std::string out;
    char b[4];
    for (unsigned char c : bytes) {
        std::snprintf(b, sizeof b, "%02X ", c);
        out += b;
    }
    // Drops the space after the last byte.
    if (!out.empty()) out.pop_back();
    return out;
}

} // namespace fwtest
