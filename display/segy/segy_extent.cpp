// Extended textual headers, additional trace headers and trailer stanzas.
#include "display/segy/segy_extent.h"

#include "display/segy/segy_file.h"
#include "platform/sys/file_io.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace {

namespace L = segy_layout;

// Most additional trace headers a trace may carry: beyond it the field is
// not a count.
constexpr int32_t max_additional = 1000;

uint64_t bytes_in(const uint8_t* p, int n, bool big) {
    uint64_t v = 0;
    for (int i = 0; i < n; ++i) v = v << 8 | p[big ? i : n - 1 - i];
    return v;
}

bool ascii_text(uint8_t b) { return b >= 0x20 && b <= 0x7E; }

// The printable EBCDIC characters: letters, digits, blank and punctuation.
bool ebcdic_text(uint8_t b) {
    return b == 0x40 || (b >= 0x4A && b <= 0x50) || (b >= 0x5A && b <= 0x61) || (b >= 0x6A && b <= 0x6F) ||
           (b >= 0x79 && b <= 0x7F) || (b >= 0x81 && b <= 0x89) || (b >= 0x91 && b <= 0x99) ||
           (b >= 0xA1 && b <= 0xA9) || (b >= 0xC0 && b <= 0xC9) || (b >= 0xD0 && b <= 0xD9) || b == 0xE0 ||
           (b >= 0xE2 && b <= 0xE9) || (b >= 0xF0 && b <= 0xF9);
}

using stanza = std::array<uint8_t, L::extended_text>;

bool read_stanza(int fh, int64_t offset, stanza* s) {
    return plat::file_layer().read_at(fh, s->data(), s->size(), offset) == static_cast<long>(s->size());
}

// 3200 bytes of text cards, ASCII or EBCDIC.
bool is_text(const stanza& s) {
    return std::all_of(s.begin(), s.end(), ascii_text) || std::all_of(s.begin(), s.end(), ebcdic_text);
}

// The stanza that ends the extended textual headers, in either encoding.
bool is_end_stanza(const stanza& s) {
    static constexpr char ascii[] = "((SEG: EndText))";
    static constexpr uint8_t ebcdic[] = {0x4D, 0x4D, 0xE2, 0xC5, 0xC7, 0x7A, 0x40, 0xC5,
                                         0x95, 0x84, 0xE3, 0x85, 0xA7, 0xA3, 0x5D, 0x5D};
    static_assert(sizeof ebcdic == sizeof ascii - 1);
    const auto found = [&](const uint8_t* text) {
        return std::search(s.begin(), s.end(), text, text + sizeof ebcdic) != s.end();
    };
    return found(reinterpret_cast<const uint8_t*>(ascii)) || found(ebcdic);
}

std::string fault(const char* field, int64_t value, const char* why = nullptr) {
    std::string text = std::string(field) + " " + std::to_string(value);
    return why ? text + ": " + why : text;
}

// Stanzas from 3600 up to and including the ((SEG: EndText)) one; -1 when
// the text ends (or the file does) before it.
int64_t stanzas_to_end(int fh, int64_t size) {
    stanza s{};
    for (int64_t n = 0; L::first_trace + (n + 1) * L::extended_text <= size; ++n) {
        if (!read_stanza(fh, L::first_trace + n * L::extended_text, &s) || !is_text(s)) return -1;
        if (is_end_stanza(s)) return n + 1;
    }
    return -1;
}

// The count of extended textual headers, taken where the file has them; -1
// with the fault set.
int64_t extended_texts(int fh, const uint8_t* bin, bool big, int revision, int64_t size, std::string* why) {
    const int16_t raw = segy_i16_in(bin + L::extended_texts.offset, big);
    stanza s{};
    const bool cards_follow = size >= L::first_trace + L::extended_text && read_stanza(fh, L::first_trace, &s) && is_text(s);
    if (revision == 0 && !cards_follow) return 0;   // unassigned bytes of a revision-0 file
    if (raw == -1) {
        const int64_t n = stanzas_to_end(fh, size);
        if (n < 0) *why = fault(L::extended_texts.name, raw, "no ((SEG: EndText)) stanza follows");
        return n;
    }
    if (raw < 0 || L::first_trace + int64_t{raw} * L::extended_text > size) {
        *why = fault(L::extended_texts.name, raw);
        return -1;
    }
    return raw;
}

} // namespace

int16_t segy_i16_in(const uint8_t* p, bool big) { return static_cast<int16_t>(bytes_in(p, 2, big)); }
int32_t segy_i32_in(const uint8_t* p, bool big) { return static_cast<int32_t>(bytes_in(p, 4, big)); }

double segy_f64_in(const uint8_t* p, bool big) {
    const uint64_t bits = bytes_in(p, 8, big);
    double v;
    std::memcpy(&v, &bits, sizeof v);
    return v;
}

int segy_revision(const uint8_t* bin, bool big) {
    // Written as two bytes (major, minor) or as one 16-bit number in the
    // file's order: both put the major number in the high byte, except a
    // little-endian file written byte by byte.
    const int word = static_cast<uint16_t>(segy_i16_in(bin + L::revision.offset, big));
    int major = word >> 8;
    if (major == 0 && !big) major = word & 0xFF;
    return major == 1 || major == 2 ? major : 0;
}

int segy_order_from_constant(const uint8_t* bin) {
    const uint32_t as_big = static_cast<uint32_t>(segy_i32_in(bin + L::order_word.offset, true));
    if (as_big == L::order_constant) return 1;
    if (static_cast<uint32_t>(segy_i32_in(bin + L::order_word.offset, false)) == L::order_constant) return 0;
    return -1;
}

std::string segy_read_extent(int fh, const uint8_t* bin, bool big, int revision, int64_t size, segy_extent* e) {
    std::string why;
    const int64_t texts = extended_texts(fh, bin, big, revision, size, &why);
    if (texts < 0) return why;
    e->start = L::first_trace + texts * L::extended_text;
    if (revision < 2) return {};
    const int32_t additional = segy_i32_in(bin + L::additional_headers.offset, big);
    if (additional < 0 || additional > max_additional) return fault(L::additional_headers.name, additional);
    e->headers = 1 + additional;
    const int32_t trailers = segy_i32_in(bin + L::trailer_stanzas.offset, big);
    if (trailers < 0 || e->start + int64_t{trailers} * L::extended_text > size)
        return fault(L::trailer_stanzas.name, trailers, trailers < 0 ? "a count of stanzas that is not given" : nullptr);
    e->trailer_bytes = int64_t{trailers} * L::extended_text;
    return {};
}
