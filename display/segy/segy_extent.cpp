// Extended textual headers, additional trace headers and trailer stanzas.
#include "display/segy/segy_extent.h"

#include "display/segy/segy_file.h"
#include "display/segy/segy_text.h"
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

using stanza = std::array<uint8_t, L::extended_text>;

bool read_stanza(int fh, int64_t offset, stanza* s) {
    return plat::file_layer().read_at(fh, s->data(), s->size(), offset) == static_cast<long>(s->size());
}

// 3200 bytes of text cards, ASCII or EBCDIC, padded or not.
bool is_text(const stanza& s) { return segy_is_text_stanza(s.data(), s.size()); }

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

// A revision-0 layout whose first trace header agrees with the binary
// header: its sample count, and a whole number of traces to the end.
bool layout_agrees(int fh, const segy_trace_shape& t, int64_t start) {
    const int64_t trace = L::trace_header + int64_t{t.samples} * t.bytes;
    uint8_t raw[2];
    if (start + L::trace_header > t.size || (t.size - start) % trace != 0) return false;
    if (plat::file_layer().read_at(fh, raw, 2, start + L::tr_samples.offset) != 2) return false;
    return segy_i16_in(raw, t.big) == t.samples;
}

// How well the file shows trace 1 at the offset: a header naming the
// binary header's count there, revision 2's first-trace offset naming it,
// whole traces from it to the end.
int trace_evidence(int fh, const uint8_t* bin, const segy_trace_shape& t, int revision, int64_t start) {
    const int64_t trace = L::trace_header + int64_t{t.samples} * t.bytes;
    if (start + trace > t.size) return 0;
    uint8_t raw[2];
    const bool named = plat::file_layer().read_at(fh, raw, 2, start + L::tr_samples.offset) == 2 &&
                       segy_u16_in(raw, t.big) == (t.samples & 0xFFFF);
    const bool offset = revision >= 2 && segy_u64_in(bin + L::first_trace_offset.offset, t.big) == static_cast<uint64_t>(start);
    return 2 * named + 2 * offset + ((t.size - start) % trace == 0);
}

// The count of extended textual headers, taken where the file has them; -1
// with the fault set. A revision-0 count is the unassigned bytes' unless
// text cards follow; where only the other layout's first trace header
// agrees with the binary header, that layout is taken.
int64_t extended_texts(int fh, const uint8_t* bin, const segy_trace_shape& t, int revision, std::string* why) {
    const int16_t raw = segy_i16_in(bin + L::extended_texts.offset, t.big);
    stanza s{};
    const int64_t size = t.size;
    const bool cards_follow = size >= L::first_trace + L::extended_text && read_stanza(fh, L::first_trace, &s) && is_text(s);
    const bool in_file = raw > 0 && L::first_trace + int64_t{raw} * L::extended_text <= size;
    if (revision == 0 && !cards_follow) {
        const bool counted = in_file && !layout_agrees(fh, t, L::first_trace) &&
                             layout_agrees(fh, t, L::first_trace + int64_t{raw} * L::extended_text);
        return counted ? raw : 0;
    }
    if (raw == -1) {
        const int64_t n = stanzas_to_end(fh, size);
        if (n < 0) *why = fault(L::extended_texts.name, raw, "no ((SEG: EndText)) stanza follows");
        return n;
    }
    if (raw < 0 || L::first_trace + int64_t{raw} * L::extended_text > size) {
        *why = fault(L::extended_texts.name, raw);
        return -1;
    }
    // A count of stanzas that are not there (no text at 3600, which itself
    // tells against the count), where the file shows trace 1 at 3600 about
    // as well as where the count puts it: the file holds none.
    if (raw > 0 && !cards_follow &&
        trace_evidence(fh, bin, t, revision, L::first_trace) + 1 >=
            trace_evidence(fh, bin, t, revision, L::first_trace + int64_t{raw} * L::extended_text))
        return 0;
    if (revision == 0 && raw > 0 && !layout_agrees(fh, t, L::first_trace + int64_t{raw} * L::extended_text) &&
        layout_agrees(fh, t, L::first_trace))
        return 0;
    return raw;
}

} // namespace

int16_t segy_i16_in(const uint8_t* p, bool big) { return static_cast<int16_t>(bytes_in(p, 2, big)); }
int32_t segy_i32_in(const uint8_t* p, bool big) { return static_cast<int32_t>(bytes_in(p, 4, big)); }
uint16_t segy_u16_in(const uint8_t* p, bool big) { return static_cast<uint16_t>(bytes_in(p, 2, big)); }
uint64_t segy_u64_in(const uint8_t* p, bool big) { return bytes_in(p, 8, big); }

double segy_f64_in(const uint8_t* p, bool big) {
    const uint64_t bits = bytes_in(p, 8, big);
    double v;
    std::memcpy(&v, &bits, sizeof v);
    return v;
}

int segy_revision(const uint8_t* bin) {
    // Two one-byte numbers, major then minor, in either byte order. Older
    // writers that stored the major number as a 16-bit word leave it in the
    // second byte of a big-endian word (00 01): minor 1 of revision 0 is
    // no revision, so that reading is unambiguous.
    const uint8_t major = bin[L::revision.offset], minor = bin[L::revision.offset + 1];
    if (major == 1 || major == 2) return major;
    return major == 0 && (minor == 1 || minor == 2) ? minor : 0;
}

int segy_order_from_constant(const uint8_t* bin) {
    const uint32_t as_big = static_cast<uint32_t>(segy_i32_in(bin + L::order_word.offset, true));
    if (as_big == L::order_constant) return 1;
    if (static_cast<uint32_t>(segy_i32_in(bin + L::order_word.offset, false)) == L::order_constant) return 0;
    return -1;
}

std::string segy_read_extent(int fh, const uint8_t* bin, const segy_trace_shape& t, int revision, segy_extent* e) {
    std::string why;
    const bool big = t.big;
    const int64_t size = t.size;
    const int64_t texts = extended_texts(fh, bin, t, revision, &why);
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
