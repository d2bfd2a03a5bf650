// SEG-Y files made byte by byte in the tests: text cards, a binary header in
// either byte order and traces of a given size.
#pragma once
#include "platform/sys/file_io.h"

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace segytest {

struct file_spec {
    bool ascii = true;         // 'C' cards, else EBCDIC
    bool big = true;           // byte order of the binary header
    int16_t format = 5;
    int16_t samples = 50;
    int16_t interval = 4000;
    int bytes = 4;             // per sample
    int traces = 3;
};

inline void put16(std::string& s, size_t at, int16_t v, bool big) {
    const auto u = static_cast<uint16_t>(v);
    s[at] = static_cast<char>(big ? u >> 8 : u & 0xFF);
    s[at + 1] = static_cast<char>(big ? u & 0xFF : u >> 8);
}

inline void put32(std::string& s, size_t at, int32_t v, bool big) {
    const auto u = static_cast<uint32_t>(v);
    for (int i = 0; i < 4; ++i) s[at + i] = static_cast<char>(u >> (big ? 24 - 8 * i : 8 * i));
}

inline std::string make_file(const file_spec& f) {
    const size_t trace = 240 + static_cast<size_t>(f.samples > 0 ? f.samples : 0) * f.bytes;
    std::string s(3600 + trace * static_cast<size_t>(f.traces), '\0');
    const char card = f.ascii ? 'C' : static_cast<char>(0xC3);
    std::memset(s.data(), f.ascii ? ' ' : 0x40, 3200);
    s[0] = s[80] = card;
    put16(s, 3216, f.interval, f.big);
    put16(s, 3220, f.samples, f.big);
    put16(s, 3224, f.format, f.big);
    return s;
}

// A big-endian IEEE file whose traces hold the counts given, under a
// binary header of samples; each trace header holds the trace's number
// from 1, its own count and the interval. Sample k of trace t is
// t + k / 1000.
inline std::string make_lengths_file(int16_t samples, const std::vector<int16_t>& lengths) {
    file_spec f;
    f.samples = samples;
    f.traces = 0;
    std::string s = make_file(f);
    for (size_t t = 0; t < lengths.size(); ++t) {
        std::string trace(240 + size_t(lengths[t]) * 4, '\0');
        put32(trace, 0, int32_t(t + 1), true);
        put16(trace, 114, lengths[t], true);
        put16(trace, 116, f.interval, true);
        for (int k = 0; k < lengths[t]; ++k) {
            const float v = float(t + 1) + float(k) / 1000.0f;
            int32_t bits;
            std::memcpy(&bits, &v, 4);
            put32(trace, 240 + size_t(k) * 4, bits, true);
        }
        s += trace;
    }
    return s;
}

// 200 traces of 500 samples but traces 100 and 101, of 480 and 520: the
// traces after the pair lie where the binary header puts them again, so
// the file opens and only a range over trace 100 is refused.
inline std::vector<int16_t> realigned_lengths() {
    std::vector<int16_t> lengths(200, 500);
    lengths[99] = 480;
    lengths[100] = 520;
    return lengths;
}

// Our writer's extension fields.
inline void put_maker_fields(std::string& s, bool big, int16_t traces, int16_t start_ms, int16_t scalar,
                             int32_t marker = -999997) {
    put16(s, 3260, traces, big);
    put16(s, 3268, start_ms, big);
    put16(s, 3278, scalar, big);
    put32(s, 3280, marker, big);
}

// A file layer whose reads fail as a failing disk's do; its other calls,
// the look at a file's size among them, go through as they would.
class failing_reads : public plat::file_ops_forward {
  public:
    failing_reads() : file_ops_forward(plat::posix_file_ops()) {}
    long read_at(int, void*, size_t, int64_t) override {
        errno = EIO;
        return -1;
    }
};

// A file layer that counts the positional reads made through it.
class counting_reads : public plat::file_ops_forward {
  public:
    counting_reads() : file_ops_forward(plat::posix_file_ops()) {}
    long read_at(int fh, void* buffer, size_t size, int64_t offset) override {
        ++reads;
        return next_.read_at(fh, buffer, size, offset);
    }
    int reads = 0;
};

} // namespace segytest
