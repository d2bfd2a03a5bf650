// Random SEG-Y files with their truth, and a reference reader that walks
// each trace header's own count. A file is drawn from a seed: byte order,
// revision 0 to 2 and its fields (filled, zero or contradicting), text kind,
// extended textual headers, sample format, a first trace of its own
// length, dead traces with headers of zeros anywhere, lengths that change
// anywhere or in realigning pairs, a last trace of another length, and
// files cut inside their last trace. The truth is the traces as written;
// every header whose trace has another length than the binary header's
// names that length, so walking the counts from the first trace finds
// them (segy_reference_walk).
#pragma once
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace segyrand {

struct trace_truth {
    int64_t offset = 0;   // of its header
    int count = 0;        // samples
    std::vector<float> values;
};

struct random_file {
    std::string bytes;
    std::string what;   // the draws, for a failure's message
    int samples = 0;    // the binary header's count
    int bytes_per_sample = 4;
    int64_t data_start = 3600;
    std::vector<trace_truth> traces;   // as written, whole
    trace_truth cut;   // a last trace the file was cut inside: its samples left whole
    int64_t trailer_at = -1;   // a stanza of text after the traces
    bool lengths_vary = false;
};

inline void put(std::string& s, size_t at, uint64_t v, int size, bool big) {
    for (int i = 0; i < size; ++i) s[at + i] = static_cast<char>(v >> (big ? 8 * (size - 1 - i) : 8 * i));
}

inline uint64_t get(const std::string& s, size_t at, int size, bool big) {
    uint64_t v = 0;
    for (int i = 0; i < size; ++i) {
        const auto b = static_cast<uint8_t>(s[at + (big ? i : size - 1 - i)]);
        v = v << 8 | b;
    }
    return v;
}

// An IBM float word of a value it holds exactly.
inline uint32_t ibm_word(float v) {
    if (v == 0) return 0;
    uint32_t sign = v < 0 ? 0x80000000u : 0;
    double m = std::fabs(double{v});
    int e = 64;
    while (m >= 1) { m /= 16; ++e; }
    while (m < 1.0 / 16) { m *= 16; --e; }
    return sign | uint32_t(e) << 24 | static_cast<uint32_t>(std::lround(m * 16777216.0));
}

enum { code_ibm = 1, code_int32 = 2, code_int16 = 3, code_ieee = 5, code_int8 = 8 };

inline int width_of(int code) { return code == code_int16 ? 2 : code == code_int8 ? 1 : 4; }

// The sample words of a value in the format.
inline uint64_t word_of(float v, int code) {
    switch (code) {
    case code_ibm: return ibm_word(v);
    case code_ieee: {
        uint32_t w;
        std::memcpy(&w, &v, 4);
        return w;
    }
    default: return static_cast<uint64_t>(static_cast<int64_t>(v));
    }
}

inline std::string text_header(int kind, std::mt19937_64& rng) {
    // 0 EBCDIC cards, 1 ASCII cards, 2 blank.
    std::string t(3200, kind == 0 ? '\x40' : kind == 1 ? ' ' : '\0');
    if (kind == 2) return t;
    static const char ebcdic_c = '\xC3', ebcdic_digits = '\xF0';
    for (int card = 0; card < 40; ++card) {
        t[card * 80] = kind == 0 ? ebcdic_c : 'C';
        for (int i = 4; i < 40; ++i)
            if (rng() % 3 == 0) t[card * 80 + i] = kind == 0 ? char(ebcdic_digits + rng() % 10) : char('A' + rng() % 26);
    }
    return t;
}

// An extended textual header stanza; the last one of a count of -1 ends it.
inline std::string stanza(bool ebcdic, bool end) {
    std::string t(3200, ebcdic ? '\x40' : ' ');
    const std::string text = end ? "((SEG: EndText))" : "((SEG: Location Data ver 1.0))";
    for (size_t i = 0; i < text.size(); ++i) t[i] = text[i];
    if (ebcdic) {
        // Only the stanza's own characters are needed: the reader looks for
        // the end stanza in either code; ASCII stanzas under EBCDIC cards
        // are common, so the stanza stays ASCII.
        std::memset(t.data() + text.size(), ' ', 3200 - text.size());
    }
    return t;
}

inline random_file make_random_file(uint64_t seed) {
    std::mt19937_64 rng(seed);
    const auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<uint64_t>(n)); };
    random_file f;
    const bool big = pick(4) != 0;
    const int revision = pick(3);
    static const int codes[] = {code_ibm, code_ieee, code_int32, code_int16, code_int8};
    const int code = big ? codes[pick(5)] : codes[1 + pick(4)];   // IBM written big-endian only
    const int text_kind = code == code_ibm ? 0 : pick(3);
    const int n = pick(4) == 0 ? 1 + pick(40) : 50 + pick(550);
    const int traces = pick(5) == 0 ? 1 + pick(4) : 5 + pick(400);
    const int16_t interval = static_cast<int16_t>(500 * (1 + pick(8)));
    const bool counts_told = pick(5) != 0;   // else every header leaves its count 0
    f.samples = n;
    f.bytes_per_sample = width_of(code);
    f.what = "seed " + std::to_string(seed) + ": " + (big ? "big" : "little") + " rev " + std::to_string(revision) +
             " code " + std::to_string(code) + " text " + std::to_string(text_kind) + " n " + std::to_string(n) +
             " traces " + std::to_string(traces) + (counts_told ? "" : " counts 0");

    // Lengths: the binary count but where a change is drawn (only where the
    // headers tell counts, which is how a reader can know of it).
    std::vector<int> lengths(static_cast<size_t>(traces), n);
    if (counts_told && traces >= 2 && n >= 2 && pick(2) == 0) {
        const int kind = pick(4);
        const int d = 1 + pick(std::min(30, n - 1));
        const int sign = pick(2) ? 1 : -1;
        const size_t j = kind == 0 ? 0 : static_cast<size_t>(pick(traces));
        {
            lengths[j] = n + sign * d;
            if (kind == 2 && j + 1 < lengths.size()) lengths[j + 1] = n - sign * d;   // a realigning pair
            f.lengths_vary = true;
            f.what += " length " + std::to_string(lengths[j]) + " at " + std::to_string(j + 1) + (kind == 2 ? " pair" : "");
        }
    }
    // Dead traces with headers of zeros: a few anywhere, or most of the first 16.
    std::vector<bool> dead(static_cast<size_t>(traces), false);
    const int dead_kind = pick(4);
    for (size_t k = 0; k < dead.size(); ++k)
        if (lengths[k] == n && ((dead_kind == 1 && pick(20) == 0) || (dead_kind == 2 && k > 0 && k < 16 && pick(3) != 0)))
            dead[k] = true;
    if (dead_kind) f.what += " dead " + std::to_string(dead_kind);

    // Headers: text, binary, extended stanzas.
    f.bytes = text_header(text_kind, rng);
    std::string bin(400, '\0');
    put(bin, 16, static_cast<uint16_t>(pick(8) == 0 ? 0 : interval), 2, big);
    put(bin, 20, static_cast<uint16_t>(n), 2, big);
    put(bin, 24, static_cast<uint16_t>(code), 2, big);
    int extended = 0;
    if (revision >= 1) {
        put(bin, 300, revision == 1 ? 0x0100 : 0x0200, 2, big);
        put(bin, 302, f.lengths_vary ? 0 : pick(2), 2, big);
        extended = pick(3) == 0 ? 1 + pick(2) : 0;
        const bool until_end = extended > 0 && pick(3) == 0;
        put(bin, 304, static_cast<uint16_t>(until_end ? -1 : extended), 2, big);
        if (extended) f.what += " ext " + std::to_string(until_end ? -1 : extended);
    }
    // A count of one extended textual header that the file does not hold.
    const bool phantom = revision >= 1 && extended == 0 && pick(6) == 0;
    if (phantom) put(bin, 304, 1, 2, big), f.what += " phantom stanza";
    // Revision 2: bytes between the headers and trace 1 that only the
    // offset field tells of.
    const int padding = revision == 2 && !phantom && pick(4) == 0 ? 4 * (1 + pick(100)) : 0;
    f.data_start = 3600 + 3200 * int64_t{extended} + padding;
    if (revision == 2) {
        if (!big || pick(2) == 0) put(bin, 96, 0x01020304, 4, big);
        if (padding || pick(2) == 0) put(bin, 320, static_cast<uint64_t>(f.data_start), 8, big), f.what += " offset";
        if (pick(2) == 0) put(bin, 312, static_cast<uint64_t>(traces), 8, big), f.what += " count";
        if (padding) f.what += " padding " + std::to_string(padding);
    }
    f.bytes += bin;
    for (int e = 0; e < extended; ++e) f.bytes += stanza(text_kind == 0, e == extended - 1 && get(bin, 304, 2, big) == 0xFFFF);
    f.bytes += std::string(static_cast<size_t>(padding), '\0');

    // Traces.
    const bool numbered = pick(2) == 0;
    const bool junk = pick(3) == 0;   // other header fields filled
    const bool no_interval = pick(4) == 0;   // the headers leave the interval 0
    if (no_interval) f.what += " interval 0";
    for (size_t k = 0; k < lengths.size(); ++k) {
        trace_truth t;
        t.offset = static_cast<int64_t>(f.bytes.size());
        t.count = lengths[k];
        std::string h(240, '\0');
        if (!dead[k]) {
            if (junk)
                for (int i = 120; i < 232; i += 4) put(h, static_cast<size_t>(i), rng() & 0x7FFF7FFF, 4, big);
            if (numbered) put(h, 0, k + 1, 4, big);
            put(h, 114, counts_told ? static_cast<uint16_t>(lengths[k]) : 0, 2, big);
            put(h, 116, no_interval ? 0 : static_cast<uint16_t>(interval), 2, big);
            put(h, 68, static_cast<uint16_t>(-10), 2, big);
            put(h, 70, static_cast<uint16_t>(-100), 2, big);
        }
        std::string s(static_cast<size_t>(t.count) * f.bytes_per_sample, '\0');
        for (int i = 0; i < t.count; ++i) {
            float v = 0;
            if (!dead[k]) {
                const int level = static_cast<int>((k * 37 + static_cast<size_t>(i) * 11) % 251) - 125;
                v = code == code_int8 ? float(level) : code == code_int16 || code == code_int32 ? float(level * 97)
                                                                                                 : float(level * 97 + i) / 256.0f;
            }
            t.values.push_back(v);
            put(s, static_cast<size_t>(i) * f.bytes_per_sample, word_of(v, code), f.bytes_per_sample, big);
        }
        f.bytes += h + s;
        f.traces.push_back(std::move(t));
    }
    // A stanza of text after the traces that the binary header does not
    // count, a trace long where the samples make a trace 3200 bytes.
    if (revision == 1 && pick(6) == 0) {
        std::string trailer = stanza(false, false);
        trailer[0] = 'C';
        f.trailer_at = static_cast<int64_t>(f.bytes.size());
        f.bytes += trailer;
        f.what += " text trailer";
    } else if (traces >= 2 && pick(8) == 0) {
        // A file cut inside its last trace: the last is no trace.
        const trace_truth& last = f.traces.back();
        const int64_t keep = last.offset + 1 + pick(static_cast<int>(240 + last.count * f.bytes_per_sample - 1));
        f.bytes.resize(static_cast<size_t>(keep));
        f.cut = last;
        const int64_t whole = std::max<int64_t>(0, (keep - last.offset - 240) / f.bytes_per_sample);
        f.cut.values.resize(static_cast<size_t>(std::min<int64_t>(whole, last.count)));
        f.traces.pop_back();
        f.what += " cut";
    }
    return f;
}

// The reference reader: from the first trace, each header's own count (0:
// the binary header's) leads to the next header; a trace is one whose
// samples the file holds whole. The offsets and counts it finds.
inline std::vector<std::pair<int64_t, int>> segy_reference_walk(const random_file& f, bool big) {
    std::vector<std::pair<int64_t, int>> out;
    const auto size = static_cast<int64_t>(f.bytes.size());
    for (int64_t at = f.data_start; at + 240 <= size;) {
        int count = static_cast<int>(get(f.bytes, static_cast<size_t>(at) + 114, 2, big));
        if (count == 0) count = f.samples;
        if (at == f.trailer_at) break;   // a text stanza after the traces
        const int64_t end = at + 240 + int64_t{count} * f.bytes_per_sample;
        if (end > size) break;
        out.emplace_back(at, count);
        at = end;
    }
    return out;
}

} // namespace segyrand
