// Opening a SEG-Y file: headers, sample type, byte order, trace geometry,
// and the extension fields of our own writer.
#include "display/segy/segy_file.h"

#include "display/segy/segy_extent.h"
#include "display/segy/segy_float_guess.h"
#include "display/segy/segy_lengths.h"
#include "display/segy/segy_text.h"

#include "platform/sys/file_io.h"
#include "store/base/build_variant.h"
#include "store/base/errors.h"
#include "store/records/byte_order.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <climits>
#include <cerrno>
#include <cmath>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

namespace L = segy_layout;

// A 16-bit field as the host reads it: little-endian unless the host (or a
// test standing in for one) is big-endian.
int16_t host_i16(const uint8_t* p) {
    const uint16_t v = byte_order_swap() ? static_cast<uint16_t>(p[0] << 8 | p[1]) : static_cast<uint16_t>(p[1] << 8 | p[0]);
    return static_cast<int16_t>(v);
}

int32_t host_i32(const uint8_t* p) {
    uint32_t v = byte_order_swap() ? uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]
                                   : uint32_t(p[3]) << 24 | uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
    return static_cast<int32_t>(v);
}

void exchange2(uint8_t* p) { std::swap(p[0], p[1]); }

// The type of a format code read on a little-endian host; -1 for a code
// that is not known.
int type_little_host(int code, bool ascii, int samples_as_read) {
    switch (code) {
    case 1: case 5: return SEGY_IEEE_LITTLE;
    case 2: return SEGY_INT32_LITTLE;
    case 3: return SEGY_INT16_LITTLE;
    case 256: return ascii ? SEGY_IEEE_BIG : SEGY_IBM_BIG;
    case 512: return ascii ? SEGY_INT32_BIG_ASCII : SEGY_INT32_BIG_EBCDIC;
    case 768: return ascii ? SEGY_INT16_BIG_ASCII : SEGY_INT16_BIG_EBCDIC;
    case 1280: return SEGY_IEEE_BIG;
    case 8: return ascii ? SEGY_INT8_LITTLE : SEGY_INT8_EBCDIC;
    case 2048: return ascii ? SEGY_INT8_BIG_ASCII : SEGY_INT8_EBCDIC;
    case 0:
        if (!ascii) return SEGY_INT8_EBCDIC;
        return samples_as_read >= 1 && samples_as_read <= L::max_samples ? SEGY_INT8_LITTLE : SEGY_INT8_BIG_ASCII;
    default: return -1;
    }
}

int type_big_host(int code, bool ascii, int samples_as_read) {
    switch (code) {
    case 1: return ascii ? SEGY_IEEE_BIG : SEGY_IBM_BIG;
    case 2: return ascii ? SEGY_INT32_BIG_ASCII : SEGY_INT32_BIG_EBCDIC;
    case 3: return ascii ? SEGY_INT16_BIG_ASCII : SEGY_INT16_BIG_EBCDIC;
    case 5: return SEGY_IEEE_BIG;
    case 256: case 1280: return SEGY_IEEE_LITTLE;
    case 512: return SEGY_INT32_LITTLE;
    case 768: return SEGY_INT16_LITTLE;
    case 8: return ascii ? SEGY_INT8_BIG_ASCII : SEGY_INT8_EBCDIC;
    case 2048: return ascii ? SEGY_INT8_LITTLE : SEGY_INT8_EBCDIC;
    case 0:
        if (!ascii) return SEGY_INT8_EBCDIC;
        return samples_as_read >= 1 && samples_as_read <= L::max_samples ? SEGY_INT8_BIG_ASCII : SEGY_INT8_LITTLE;
    default: return -1;
    }
}

// The earlier build knows neither code of IEEE samples (5, 1280).
bool known_to_this_build(int code) { return !earlier_build || (code != 5 && code != 1280); }

bool read_exact(int fh, void* buffer, size_t size, int64_t offset) {
    return plat::file_layer().read_at(fh, buffer, size, offset) == static_cast<long>(size);
}

int64_t file_size(int fh) { return plat::file_layer().seek(fh, 0, plat::seek_end); }

// A header fault: shown at once, the file closed, no handle.
int refuse(int fh, const char* path, const char* text) {
    plat::file_layer().close(fh);
    err_warn_clear("readsegy", ERR_CONTENT, path, text);
    return SEGY_NO_HANDLE;
}

// Samples per trace, with the byte order corrected when the count only makes
// sense the other way round; 0 or below when it makes sense neither way.
int samples_per_trace(uint8_t* bin, int32_t* swap) {
    uint8_t* interval = bin + L::interval.offset;
    uint8_t* samples = bin + L::samples.offset;
    int n = host_i16(samples);
    if (n > 0) return n;
    exchange2(interval);
    exchange2(samples);
    const int other = host_i16(samples);
    if (other > 0) {
        *swap = !*swap;
        return other;
    }
    exchange2(interval);
    exchange2(samples);
    return n;
}

int16_t i16_in(const uint8_t* p, bool big) { return segy_i16_in(p, big); }

// A 2-byte count: unsigned where the signed reading is negative, which no
// count can be (revision 2 makes the field unsigned).
int count_in(const uint8_t* p, bool big) { return segy_u16_in(p, big); }

// What a format code of the standard holds; null for a code it does not
// define. Code 0 is the one-byte code of the older writers.
const char* code_meaning(int code) {
    switch (code) {
    case 0: case 8: return "1-byte integer";
    case 1: return "4-byte IBM float";
    case 2: return "4-byte integer";
    case 3: return "2-byte integer";
    case 4: return "4-byte fixed point with gain";
    case 5: return "4-byte IEEE float";
    case 6: return "8-byte IEEE float";
    case 7: return "3-byte integer";
    case 9: return "8-byte integer";
    case 10: return "4-byte unsigned integer";
    case 11: return "2-byte unsigned integer";
    case 12: return "8-byte unsigned integer";
    case 15: return "3-byte unsigned integer";
    case 16: return "1-byte unsigned integer";
    default: return nullptr;
    }
}

// How much of the binary header makes sense read in one byte order: a
// format code the standard defines (read or not), a positive sample count,
// an interval that is not negative (0: the trace headers give it); 0 to 3.
int sense_in(const uint8_t* bin, bool big) {
    return (code_meaning(i16_in(bin + L::format.offset, big)) != nullptr) + (i16_in(bin + L::samples.offset, big) > 0) +
           (i16_in(bin + L::interval.offset, big) >= 0);
}

bool plausible_in(const uint8_t* bin, bool big) { return sense_in(bin, big) == 3; }

// The type of a format code this reader reads, in a known byte order; -1
// for any other code. Code 1 is taken as the cards suggest here; the
// samples may overrule it later.
int type_of_code(int code, bool big, bool ascii) {
    switch (code) {
    case 1: return big ? (ascii ? SEGY_IEEE_BIG : SEGY_IBM_BIG) : SEGY_IEEE_LITTLE;
    case 5: return big ? SEGY_IEEE_BIG : SEGY_IEEE_LITTLE;
    case 2: return big ? (ascii ? SEGY_INT32_BIG_ASCII : SEGY_INT32_BIG_EBCDIC) : SEGY_INT32_LITTLE;
    case 3: return big ? (ascii ? SEGY_INT16_BIG_ASCII : SEGY_INT16_BIG_EBCDIC) : SEGY_INT16_LITTLE;
    case 0: case 8:
        if (!ascii) return SEGY_INT8_EBCDIC;
        return big ? SEGY_INT8_BIG_ASCII : SEGY_INT8_LITTLE;
    default: return -1;
    }
}

// What the binary header says, in the byte order it was written in.
struct header_reading {
    int type = -1;
    int code = 0;        // the format code as the file means it
    bool big = true;     // byte order of the header and the samples
    int32_t swap = 0;
    int samples = 0;
    std::string fault;   // why the header is refused, or empty
};

// The code to name in a refusal: the reading the standard defines, else
// the one in the order in which more of the header makes sense.
int code_to_name(const uint8_t* bin) {
    const int big = i16_in(bin + L::format.offset, true), little = i16_in(bin + L::format.offset, false);
    if (code_meaning(big) || code_meaning(little)) return code_meaning(big) ? big : little;
    return sense_in(bin, true) >= sense_in(bin, false) ? big : little;
}

// A code this reader does not read, named with what it holds where the
// standard defines it.
std::string code_fault(int code) {
    const char* meaning = code_meaning(code);
    return std::string(L::format.name) + " " + std::to_string(code) +
           (meaning ? " (" + std::string(meaning) + ")" : std::string()) + " is not read";
}

// A byte-order constant that gives the order in which the binary header
// makes less sense.
std::string constant_fault(const uint8_t* bin, bool big) {
    const auto in_order = [&](const layout::field& f) {
        return std::string(f.name) + " " + std::to_string(i16_in(bin + f.offset, big));
    };
    return std::string(L::order_word.name) + " gives " + (big ? "big" : "little") + "-endian order, in which " +
           in_order(L::format) + ", " + in_order(L::samples) + " and " + in_order(L::interval) +
           "; the binary header makes more sense in the other order";
}

// The header read in the byte order that is settled.
header_reading settled_reading(uint8_t* bin, bool big, bool ascii) {
    header_reading h;
    h.big = big;
    h.code = i16_in(bin + L::format.offset, big);
    h.type = type_of_code(h.code, big, ascii);
    if (h.type < 0) h.fault = code_fault(h.code);
    h.swap = big != (byte_order_swap() != 0);
    h.samples = count_in(bin + L::samples.offset, big);
    if (h.swap) {
        exchange2(bin + L::interval.offset);
        exchange2(bin + L::samples.offset);
    }
    return h;
}

// A count the file holds one trace of at least.
bool holds_a_trace(const header_reading& h, int64_t size) {
    const int64_t trace = L::trace_header + int64_t{h.samples} * segy_bytes_per_sample(h.type);
    return h.samples > 0 && L::first_trace + trace <= size;
}

// A count that reads as none in the code's order (0, or above 32,767 with
// no trace of it in the file) while it reads as one the file holds in the
// other: that order is the count's and the interval's, and the samples'
// (the type stays).
void count_in_other_order(uint8_t* bin, header_reading* h, int64_t size) {
    header_reading other = *h;
    exchange2(bin + L::samples.offset);
    other.samples = host_i16(bin + L::samples.offset);
    if (!holds_a_trace(other, size)) {
        exchange2(bin + L::samples.offset);
        return;
    }
    exchange2(bin + L::interval.offset);
    h->samples = other.samples;
    h->swap = !h->swap;
    h->big = !h->big;
}

// The byte order in which the format code is one the standard defines
// while the other reading is none: 1 big-endian, 0 little, -1 when the code
// does not settle it (0 reads 0 either way).
int order_from_code(const uint8_t* bin) {
    const bool big = code_meaning(i16_in(bin + L::format.offset, true)) != nullptr,
               little = code_meaning(i16_in(bin + L::format.offset, false)) != nullptr;
    return big == little ? -1 : big ? 1 : 0;
}

// The byte order the revision-2 constant gives (a header that makes more
// sense in the other order is refused naming the constant), else the one
// in which format, count and interval make sense, when just one does, else
// the one the format code settles, every field read in it unless the count
// reads as none there and as one in the other order; otherwise the host's
// reading of the format code, with the count telling the order of the
// other fields.
header_reading read_binary_header(uint8_t* bin, bool ascii, int64_t size) {
    const bool host_big = byte_order_swap() != 0;
    if (const int order = segy_order_from_constant(bin); order >= 0) {
        const bool big = order == 1;
        const std::string fault = sense_in(bin, big) < sense_in(bin, !big) ? constant_fault(bin, big) : "";
        header_reading h = settled_reading(bin, big, ascii);
        if (!fault.empty()) h.fault = fault;
        return h;
    }
    const bool big_ok = plausible_in(bin, true), little_ok = plausible_in(bin, false);
    if (big_ok != little_ok) return settled_reading(bin, big_ok, ascii);
    if (const int order = order_from_code(bin); order >= 0) {
        header_reading h = settled_reading(bin, order == 1, ascii);
        if (h.samples == 0 || (h.samples > INT16_MAX && !holds_a_trace(h, size))) count_in_other_order(bin, &h, size);
        return h;
    }
    header_reading h;
    const int code = host_i16(bin + L::format.offset);
    const int as_read = host_i16(bin + L::samples.offset);
    h.type = host_big ? type_big_host(code, ascii, as_read) : type_little_host(code, ascii, as_read);
    h.code = code == 256 || code == 512 || code == 768 || code == 1280 || code == 2048 ? code >> 8 : code;
    if (h.type < 0) {
        h.code = code_to_name(bin);
        h.fault = code_fault(h.code);
        return h;
    }
    h.swap = segy_needs_swap(h.type);
    if (h.swap) {
        exchange2(bin + L::interval.offset);
        exchange2(bin + L::samples.offset);
    }
    h.samples = samples_per_trace(bin, &h.swap);
    h.big = host_big != (h.swap != 0);
    return h;
}

std::string format_fault(const char* what, int value) {
    return "Error reading SEGY format: " + std::string(what) + " " + std::to_string(value);
}

int refuse(int fh, const char* path, const std::string& text) { return refuse(fh, path, text.c_str()); }

// Where the traces lie: the first one, the bytes of each trace's headers
// and samples, and the bytes the traces take (the file less its trailer).
struct trace_geometry {
    int64_t start = L::first_trace;
    int32_t headers = 1;
    int samples = 0, bytes = 4;
    int64_t room = 0;
    int64_t trailers = 0;   // stanzas after the last trace
    int64_t header_bytes() const { return int64_t{L::trace_header} * headers; }
    int64_t trace_size() const { return header_bytes() + int64_t{samples} * bytes; }
    int64_t count() const { return room / trace_size(); }
};

// A length that is no whole number of traces, where the trace headers and
// the length agree on another count or sample width, or fit traces without
// the additional headers the binary header counts: the binary header is
// wrong and its traces would be garbage. The fault's text, or empty (a file
// cut inside its last trace).
std::string geometry_fault(int fh, const header_reading& h, const trace_geometry& g) {
    const int64_t rest = g.room;
    if (rest < g.header_bytes() || rest % g.trace_size() == 0) return {};
    const int first = segy_count_at(fh, g.start, h.big);
    // The layout fits the length, and the second trace's header confirms it.
    auto fits = [&](int n, int b, int64_t headers) {
        const int64_t trace = headers + int64_t{n} * b;
        return rest % trace == 0 && (rest / trace < 2 || segy_count_at(fh, g.start + trace, h.big) == first);
    };
    if (first > 0 && first != g.samples && fits(first, g.bytes, g.header_bytes()))
        return "Samples per trace disagree: " + std::to_string(g.samples) + " in the binary header, " +
               std::to_string(first) + " in the trace headers";
    if (g.headers > 1 && fits(g.samples, g.bytes, L::trace_header))
        return std::string(L::additional_headers.name) + " " + std::to_string(g.headers - 1) +
               ": the traces hold none";
    if (g.trailers > 0)
        return std::string(L::trailer_stanzas.name) + " " + std::to_string(g.trailers) +
               ": the length does not add up to whole traces before them";
    if (first != g.samples) return {};
    for (const int b : {4, 2, 1})
        if (b != g.bytes && fits(g.samples, b, g.header_bytes()))
            return "Sample format code " + std::to_string(h.code) + " gives " + std::to_string(g.bytes) +
                   "-byte samples, the traces hold " + std::to_string(b) + "-byte samples";
    return {};
}

// The evidence for IBM or IEEE: whole live traces from several places
// across the file, within a bounded read. Under EBCDIC cards, which decide
// unless the samples contradict them beyond doubt, a smaller read does:
// samples that contradict the cards do so in any part of the file.
constexpr int64_t evidence_bytes = 4 << 20;
constexpr int64_t evidence_against_cards = 512 << 10;
constexpr int64_t evidence_places = 16;

// The sample words of the live traces of a run read at once: dead traces
// and traces of one repeated word left out.
// First trace: the run's first (from 1).
void take_live_words(const uint8_t* run, int64_t size, int64_t first_trace, const trace_geometry& g, bool big,
                     bool counted, segy_header_reader& r, std::vector<uint8_t>* words) {
    for (int64_t at = 0; at + g.header_bytes() < size; at += g.trace_size()) {
        const uint8_t* header = run + at;
        if (i16_in(header + L::tr_id.offset, big) == L::dead_trace) continue;
        // Where trace 1's header names the count, a place whose header does
        // not holds no trace of this length: past a change of length its
        // bytes are headers and samples out of step, no evidence. Where the
        // headers keep fields or number their traces, so is a place whose
        // header does not hold them as this file's do.
        if (counted && segy_u16_in(header + L::tr_samples.offset, big) != g.samples) continue;
        if (!counted && !r.fields_at_place(first_trace + at / g.trace_size())) continue;
        const uint8_t* first = header + g.header_bytes();
        const uint8_t* end = run + std::min(size, at + g.trace_size());
        end -= (end - first) % 4;
        // Each word equal to the next: one repeated word.
        const bool constant = end - first > 4 && std::memcmp(first, first + 4, static_cast<size_t>(end - first - 4)) == 0;
        if (!constant) words->insert(words->end(), first, end);
    }
}

std::vector<uint8_t> evidence_words(int fh, const trace_geometry& g, bool big, int64_t budget, segy_header_reader& r) {
    const int64_t count = g.count(), trace = g.trace_size();
    const int64_t places = count * trace <= budget ? 1 : std::min(evidence_places, count);
    const int64_t per_place = std::max(trace, budget / places);
    const int64_t run = std::clamp<int64_t>(per_place / trace, 1, count);
    const int64_t read = std::min({run * trace, per_place, budget});
    std::vector<uint8_t> raw(static_cast<size_t>(read)), words;
    const bool counted = g.samples <= UINT16_MAX && segy_count_at(fh, g.start, big) == g.samples;
    words.reserve(static_cast<size_t>(read * places));
    for (int64_t p = 0; p < places; ++p) {
        const int64_t first = places > 1 ? (count - run) * p / (places - 1) : 0;
        if (!read_exact(fh, raw.data(), raw.size(), g.start + first * trace)) continue;
        const segy_lent_bytes lent{r};
        r.lend(raw.data(), g.start + first * trace, read);
        take_live_words(raw.data(), read, first + 1, g, big, counted, r, &words);
    }
    return words;
}

// Format code 1. Samples that decide beyond doubt are read as they show,
// whatever the header says. Otherwise the code rules, and the basis says
// so where the samples read either way: EBCDIC cards of a big-endian file
// mean IBM, any other file IBM assumed.
int float_type(int fh, const header_reading& h, const trace_geometry& g, segy_text_kind text, segy_header_reader& r,
               segy_format_basis* basis) {
    const bool cards_say_ibm = h.type == SEGY_IBM_BIG && text == SEGY_TEXT_EBCDIC;
    const std::vector<uint8_t> words =
        evidence_words(fh, g, h.big, cards_say_ibm ? evidence_against_cards : evidence_bytes, r);
    const segy_float_kind kind = segy_guess_float_kind(words.data(), static_cast<int64_t>(words.size() / 4), h.big);
    if (kind == SEGY_FLOATS_IEEE) {
        *basis = cards_say_ibm ? SEGY_FORMAT_CONTRADICTED : SEGY_FORMAT_SAMPLES;
        return h.big ? SEGY_IEEE_BIG : SEGY_IEEE_LITTLE;
    }
    if (cards_say_ibm) {
        *basis = kind == SEGY_FLOATS_IBM ? SEGY_FORMAT_CARDS : SEGY_FORMAT_CARDS_ASSUMED;
        return SEGY_IBM_BIG;
    }
    if (kind == SEGY_FLOATS_IBM) {
        *basis = SEGY_FORMAT_SAMPLES;
        return SEGY_IBM_BIG;
    }
    // Code 1 is IBM as the standard defines it: a file whose samples read
    // either way is read so in either byte order, whatever its text header
    // holds (the swap flag keeps the order).
    *basis = SEGY_FORMAT_ASSUMED_IBM;
    return SEGY_IBM_BIG;
}

// Traces of varying length. Trace headers at their fixed places across the
// file that name another count make the file suspect, and so does a
// fixed-length flag of 0 in revision 1 or more; then the first traces are
// looked at one by one. Past them, where a place no longer holds a header
// like the first trace's (a length that changes moves every header after
// it), the last place that does is found by halving. Each header there
// that names another count is looked past (segy_header_reader). The trace
// readers look past every header they read as well, so a change between
// the places looked at here is refused when its traces are read. Empty, or
// the fault naming the trace.
constexpr int64_t header_places = 64;
constexpr int64_t walk_limit = 4096;

// Trace numbers (from 1) of the first traces, then of places spread across
// the file, in order.
std::vector<int64_t> header_sample(int64_t count) {
    constexpr int64_t half = header_places / 2;
    std::vector<int64_t> places;
    for (int64_t p = 0; p < std::min(count, header_places); ++p)
        places.push_back(1 + (p < half ? p : (count - 1) * (p - half) / (half - 1)));
    std::sort(places.begin(), places.end());
    places.erase(std::unique(places.begin(), places.end()), places.end());
    return places;
}

struct length_walk {
    segy_header_reader& r;
    int samples;
    int count(int64_t k) const { return r.marks(r.layout().place(k)).count; }
    bool names_another(int n) const { return n != samples && segy_count_tells(n, samples); }
    // Trace k holds a header like this file's.
    bool like_file(int64_t k) const { return r.holds_header(k); }
    std::string fault_at(int64_t k) const {
        return r.trace_varies(k) ? segy_varying_text(k, count(k), samples) : std::string();
    }
};

// The last trace of those from the walk's end to a sampled place past it
// that still holds a header like this file's; 0 when every sampled place
// does, or the walk's last trace does not.
int64_t last_like_file(const length_walk& w, const std::vector<int64_t>& places, int64_t from) {
    if (!w.like_file(from)) return 0;
    int64_t lo = from, hi = 0;
    for (const int64_t k : places)
        if (k > from && !w.like_file(k)) {
            hi = k;
            break;
        }
    if (hi == 0) return 0;
    while (hi - lo > 1) {
        const int64_t mid = lo + (hi - lo) / 2;
        (w.like_file(mid) ? lo : hi) = mid;
    }
    return lo;
}

// The fault naming the first trace of another length, or empty; the traces
// walked one by one without one are known to the geometry.
std::string varying_fault(segy_geometry& geo, const trace_geometry& g, bool may_vary) {
    // A trace header's two bytes cannot hold a longer count.
    if (g.samples > UINT16_MAX) return {};
    const length_walk w{geo.headers, g.samples};
    const int64_t count = g.count();
    const std::vector<int64_t> places = header_sample(count);
    const int64_t walked = std::min(count, walk_limit);
    if (may_vary || std::any_of(places.begin(), places.end(), [&](int64_t k) { return w.names_another(w.count(k)); })) {
        if (const int64_t k = segy_first_varying(w.r, 1, walked); k > 0) return w.fault_at(k);
        geo.known = walked;
    }
    const int64_t last = walked < count ? last_like_file(w, places, walked) : 0;
    // Past the walk the halving may stop where shifted places fall on
    // headers again: the first trace of another length lies before it.
    return last > 0 && w.r.trace_varies(last) ? w.fault_at(segy_first_other_length(w.r, walked, last))
                                              : std::string();
}

// The sample interval: revision 2's extended one where it is given and a
// number of microseconds (exact, and the nearest whole one), else the
// binary header's, else the first trace header's (0 when none gives one).
// Revision 2 makes the 2-byte fields unsigned; in older revisions a binary
// header's field above 32,767 is refused (a trace header's gives none).
// Empty, or the fault naming the field.
int32_t interval_in(const uint8_t* raw, bool big, int revision) {
    return revision >= 2 ? int32_t{segy_u16_in(raw, big)} : int32_t{segy_i16_in(raw, big)};
}

std::string sample_interval(int fh, const uint8_t* bin, const header_reading& h, int revision, int64_t start,
                            int32_t* step, double* exact) {
    // The binary header's interval is held in the host's order by now.
    *step = revision >= 2 ? int32_t{static_cast<uint16_t>(host_i16(bin + L::interval.offset))}
                          : int32_t{host_i16(bin + L::interval.offset)};
    if (revision >= 2) {
        const double extended = segy_f64_in(bin + L::ext_interval.offset, h.big);
        const bool valid = std::isfinite(extended) && extended >= 0.5 && extended < INT32_MAX;
        if (extended != 0 && valid) {
            *step = static_cast<int32_t>(std::lround(extended));
            *exact = extended;
            return {};
        }
        if (extended != 0 && *step == 0) return std::string(L::ext_interval.name) + " " + std::to_string(extended);
    }
    const auto above = [&](const layout::field& f, int32_t value) {
        return std::string(f.name) + " " + std::to_string(static_cast<uint16_t>(value)) +
               ": above 32,767, which only revision 2 reads (unsigned)";
    };
    if (*step < 0) return above(L::interval, *step);
    if (*step == 0) {
        uint8_t raw[2];
        // Junk in an older revision's trace header gives none, as before.
        if (read_exact(fh, raw, 2, start + L::tr_interval.offset)) *step = std::max(0, interval_in(raw, h.big, revision));
    }
    *exact = *step;
    return {};
}

// Whether a trace header of the file lies at the offset: one whose count
// names the binary header's (its low 16 bits where it is longer), or, in a
// file whose headers leave the count 0, whose interval is the binary
// header's.
bool trace_header_at(int fh, bool big, const trace_geometry& g, int64_t offset, int32_t interval) {
    const int64_t end = g.start + g.room;
    if (offset + g.header_bytes() > end) return false;
    const int count = segy_count_at(fh, offset, big);
    if (count != 0) return count == (g.samples & 0xFFFF);
    uint8_t raw[2];
    return interval > 0 && read_exact(fh, raw, 2, offset + L::tr_interval.offset) && segy_u16_in(raw, big) == interval;
}

// Bytes of zeros from the start to the offset, short of a trace: padding
// that only the offset tells of.
bool padding_before(int fh, int64_t start, int64_t at) {
    constexpr int64_t most = 64 << 10;
    if (at <= start || at - start > most) return false;
    std::vector<uint8_t> raw(static_cast<size_t>(at - start));
    return read_exact(fh, raw.data(), raw.size(), start) &&
           std::all_of(raw.begin(), raw.end(), [](uint8_t b) { return b == 0; });
}

// Revision 2's layout fields where they are given: the first trace's byte
// offset overrides the start the extended textual headers give where it
// lies past them and a trace header lies there (an offset inside the 3600
// bytes of headers or past the traces' end is none; any other is named in
// the note and not followed), and the trace count ends the traces where
// the file holds that many (what follows is no trace). The binary header's
// interval is held in the host's order by now.
void stated_layout(int fh, const uint8_t* bin, bool big, int revision, trace_geometry* g, std::string* note) {
    if (revision < 2) return;
    const uint64_t offset = segy_u64_in(bin + L::first_trace_offset.offset, big);
    const uint64_t end = static_cast<uint64_t>(g->start + g->room);
    if (offset >= L::first_trace && offset < end && offset != static_cast<uint64_t>(g->start)) {
        const auto at = static_cast<int64_t>(offset);
        // Where the headers leave count and interval 0, the traces the
        // offset gives filling the file to its end, as those from the start
        // do not, show it right.
        const auto fills = [&](int64_t from) { return (static_cast<int64_t>(end) - from) % g->trace_size() == 0; };
        const auto interval = static_cast<uint16_t>(host_i16(bin + L::interval.offset));
        // A header naming a count of its own there, where the start the
        // extended textual headers give holds none (bytes before trace 1
        // that only the offset tells of), shows it right too.
        const auto no_header = [&](int64_t from) {
            return !trace_header_at(fh, big, *g, from, interval) && !segy_count_tells(segy_count_at(fh, from, big), g->samples);
        };
        // As many traces from it as the binary header counts ending where
        // the file does, as those from the start do not, show it right too.
        const uint64_t stated = segy_u64_in(bin + L::trace_count.offset, big);
        const auto counted = [&](int64_t from) {
            return stated > 0 && stated <= static_cast<uint64_t>(INT64_MAX / g->trace_size()) &&
                   from + static_cast<int64_t>(stated) * g->trace_size() == static_cast<int64_t>(end);
        };
        const int count = segy_count_at(fh, at, big);
        // The chain of headers from the offset holds where the one from the
        // start does not (dead traces' zeros stepped over).
        segy_header_reader chain(fh, segy_trace_layout{big, g->header_bytes(), g->samples, g->bytes,
                                                       static_cast<int64_t>(end), g->start});
        const bool header = trace_header_at(fh, big, *g, at, interval) || (count == 0 && fills(at) && !fills(g->start)) ||
                            (segy_count_tells(count, g->samples) && no_header(g->start)) ||
                            (counted(at) && !counted(g->start)) ||
                            (!chain.chain_holds(g->start) && (chain.chain_holds(at) || padding_before(fh, g->start, at)));
        const char* why = at < g->start ? "inside the extended textual headers"
                          : !header ? "no trace header lies there"
                                    : nullptr;
        if (why) {
            *note = std::string(L::first_trace_offset.name) + " " + std::to_string(offset) + ": " + why +
                    "; the traces are read from " + std::to_string(g->start);
        } else {
            g->start = at;
            g->room = static_cast<int64_t>(end - offset);
        }
    }
    // Less than a trace past the stated ones is no proof that nothing
    // follows them: a trace of another length leaves as much, and is found
    // from where the file ends.
    const uint64_t stated = segy_u64_in(bin + L::trace_count.offset, big);
    if (stated > 0 && stated <= static_cast<uint64_t>(g->count()) &&
        g->room - static_cast<int64_t>(stated) * g->trace_size() >= g->trace_size())
        g->room = static_cast<int64_t>(stated) * g->trace_size();
}

// A stanza of text cards where the last trace would lie (a trailer the
// binary header does not count: revision 1 writers put them there) is no
// trace. The note naming it, or empty.
std::string text_trailer_note(int fh, trace_geometry* g) {
    if (g->room < g->trace_size() + L::extended_text) return {};
    std::array<uint8_t, L::extended_text> s{};
    if (!read_exact(fh, s.data(), s.size(), g->start + g->room - L::extended_text)) return {};
    // A card or a stanza's name begins it, in ASCII or EBCDIC.
    const bool begins = s[0] == 'C' || s[0] == '(' || s[0] == 0xC3 || s[0] == 0x4D;
    if (!begins || !segy_is_text_stanza(s.data(), s.size())) return {};
    g->room -= L::extended_text;
    return "a stanza of text after trace " + std::to_string(g->count()) + " is no trace: it is not read";
}

// A last trace of another length, whose own count ends it where the file's
// traces end: a long one is read as far as the binary header's count goes
// (what is past it no trace), a short one is not read, the traces before it
// are. The note naming it, or the bytes after the whole traces where no
// count names them; empty where the traces fill the file.
std::string last_trace_note(int fh, bool big, trace_geometry* g) {
    const int64_t whole = g->count(), rest = g->room % g->trace_size();
    if (rest == 0 || g->samples > INT16_MAX) return {};
    const auto named = [&](int64_t k, int n, const char* what) {
        return "trace " + std::to_string(k) + ", the last, holds " + std::to_string(n) + " samples, the binary header " +
               std::to_string(g->samples) + ": " + what;
    };
    if (whole >= 2) {
        const int64_t at = g->start + (whole - 1) * g->trace_size();
        const int n = segy_count_at(fh, at, big);
        if (n > g->samples && g->header_bytes() + int64_t{n} * g->bytes == g->trace_size() + rest) {
            g->room -= rest;
            return named(whole, n, "its first samples are read");
        }
    }
    const int n = rest >= g->header_bytes() ? segy_count_at(fh, g->start + whole * g->trace_size(), big) : 0;
    if (whole >= 1 && n > 0 && n < g->samples && g->header_bytes() + int64_t{n} * g->bytes == rest)
        return named(whole + 1, n, "it is not read");
    // No count says what the bytes are.
    return whole >= 1 ? std::to_string(rest) + " bytes after trace " + std::to_string(whole) +
                            " make no whole trace: they are not read"
                      : std::string();
}

// Revision 2: a non-zero extended sample count overrides the two-byte one.
// Where the length leaves part of a trace with it and whole traces with
// the two-byte count, the refusal says so.
std::string extended_misfit(const header_reading& h, int two_byte, const trace_geometry& g) {
    if (two_byte <= 0 || two_byte == h.samples || g.room % g.trace_size() == 0) return {};
    if (g.room % (g.header_bytes() + int64_t{two_byte} * g.bytes) != 0) return {};
    return std::string(L::ext_samples.name) + " " + std::to_string(h.samples) + " leaves part of a trace, " +
           L::samples.name + " " + std::to_string(two_byte) +
           " would fit the file's length; revision 2 reads the extended count";
}

// Where the trace headers from 3600 name one count along a chain that ends
// where the file does, and the binary header's count (or none) is named at
// none of its places: the headers' count, else 0.
int headers_count(int fh, const header_reading& h, int64_t size) {
    if (h.type < 0 || size <= L::first_trace) return 0;
    const segy_trace_layout t{h.big, L::trace_header, std::max(h.samples, 0), segy_bytes_per_sample(h.type), size,
                              L::first_trace};
    return segy_headers_count(fh, t);
}

} // namespace

bool segy_samples_big_endian(int32_t swap) { return (byte_order_swap() != 0) != (swap != 0); }

int32_t segy_apply_float_choice(int32_t type, int32_t swap, int32_t choice) {
    if (type < SEGY_IBM_BIG || type > SEGY_IEEE_LITTLE || (choice != SEGY_IBM_BIG && choice != SEGY_IEEE_BIG))
        return type;
    if (choice == SEGY_IBM_BIG) return SEGY_IBM_BIG;
    return segy_samples_big_endian(swap) ? SEGY_IEEE_BIG : SEGY_IEEE_LITTLE;
}

int segy_needs_swap(int32_t type) {
    const bool little_type = type == SEGY_IEEE_LITTLE || type == SEGY_INT32_LITTLE || type == SEGY_INT16_LITTLE ||
                             type == SEGY_INT8_LITTLE;
    return byte_order_swap() ? little_type : !little_type;
}

int segy_bytes_per_sample(int32_t type) { return type <= 5 ? 4 : type <= 8 ? 2 : 1; }

int readsegy(const char* path, int32_t* type, int32_t* traces, int32_t* samples, int32_t* interval, int32_t* bytes,
             int32_t* swap, segy_file_info* info) {
    *type = *traces = *samples = *interval = *bytes = *swap = -1;
    const int fh = path ? plat::file_layer().open(path, plat::f_read) : -1;
    if (fh < 0) {
        // The earlier build reports a file it cannot open at once.
        if constexpr (earlier_build) err_warn_clear("readsegy", ERR_OPEN, path, nullptr);
        return SEGY_INVALID_HANDLE;
    }
    std::array<uint8_t, L::text_size> text{};
    if (!read_exact(fh, text.data(), L::text_read, L::text_header)) return refuse(fh, path, "Error reading ASCII Header");
    read_exact(fh, text.data() + L::text_read, text.size() - L::text_read, L::text_header + L::text_read);
    const segy_text_kind text_kind = segy_text_encoding(text.data(), text.size());
    const bool ascii = text_kind == SEGY_TEXT_ASCII;
    std::array<uint8_t, L::binary_size> bin{};
    if (!read_exact(fh, bin.data(), bin.size(), L::binary_header)) return refuse(fh, path, "Error reading BINARY Header");

    const int64_t size = file_size(fh);
    if (size < 0) return refuse(fh, path, "Error reading SEGY format: the file's size is not known");
    header_reading h = read_binary_header(bin.data(), ascii, size);
    if (!h.fault.empty()) return refuse(fh, path, "Error reading SEGY format: " + h.fault);
    if (!known_to_this_build(h.code)) return refuse(fh, path, format_fault(L::format.name, h.code));
    const int revision = segy_revision(bin.data());
    const int two_byte = h.samples;
    if (revision >= 2) {
        const int32_t extended = segy_i32_in(bin.data() + L::ext_samples.offset, h.big);
        if (extended > 0) h.samples = extended;
        if (h.samples == 0) return refuse(fh, path, format_fault(L::ext_samples.name, extended));
        // A count no reader could hold a trace of is refused here, before
        // any reader allocates for it.
        if (extended > L::most_samples)
            return refuse(fh, path, format_fault(L::ext_samples.name, extended) + ": more than the " +
                                        std::to_string(L::most_samples) + " samples a trace is read with");
    }
    std::string note;
    if (const int own = headers_count(fh, h, size); own > 0) {
        note = "every trace header names " + std::to_string(own) + " samples, the binary header " +
               std::to_string(std::max(h.samples, 0)) + ": the traces are read as the headers lay them out";
        h.samples = own;
    }
    if (h.samples <= 0) return refuse(fh, path, format_fault(L::samples.name, h.samples));
    segy_extent extent;
    const segy_trace_shape shape{h.big, size, h.samples, segy_bytes_per_sample(h.type)};
    if (const std::string fault = segy_read_extent(fh, bin.data(), shape, revision, &extent); !fault.empty())
        return refuse(fh, path, "Error reading SEGY format: " + fault);
    trace_geometry g;
    g.start = extent.start;
    g.headers = extent.headers;
    g.samples = h.samples;
    g.bytes = shape.bytes;
    g.room = size - extent.start - extent.trailer_bytes;
    g.trailers = extent.trailer_bytes / L::extended_text;
    stated_layout(fh, bin.data(), h.big, revision, &g, &note);
    if (const std::string fault = extended_misfit(h, two_byte, g); !fault.empty())
        return refuse(fh, path, "Error reading SEGY format: " + fault);
    if (const std::string trailer = text_trailer_note(fh, &g); !trailer.empty())
        note = note.empty() ? trailer : note + "; " + trailer;
    if (const std::string last = last_trace_note(fh, h.big, &g); !last.empty())
        note = note.empty() ? last : note + "; " + last;
    if (const std::string fault = geometry_fault(fh, h, g); !fault.empty())
        return refuse(fh, path, "Error reading SEGY format: " + fault);
    const int64_t count = g.count();
    // A count above 32,767 was read unsigned: where not one trace of it fits,
    // the refusal names it.
    if (count <= 0 && h.samples == two_byte && two_byte > INT16_MAX)
        return refuse(fh, path, format_fault(L::samples.name, two_byte) + " leaves no whole trace");
    if (count <= 0) return refuse(fh, path, "SEGY file holds no complete trace");
    const bool may_vary = revision >= 1 && segy_i16_in(bin.data() + L::fixed_length.offset, h.big) == 0;
    const segy_trace_layout layout{h.big, g.header_bytes(), g.samples, g.bytes, g.start + g.room, g.start};
    auto geometry = std::make_shared<segy_geometry>(fh, layout);
    if (const std::string fault = varying_fault(*geometry, g, may_vary); !fault.empty())
        return refuse(fh, path, "Error reading SEGY format: " + fault);
    segy_format_basis basis = SEGY_FORMAT_STATED;
    if (h.code == 1) h.type = float_type(fh, h, g, text_kind, geometry->headers, &basis);
    if (const int64_t own = geometry->headers.header_inside(1, segy_floats(h.type)); own > 0)
        return refuse(fh, path, "Error reading SEGY format: " + segy_varying_text(1, static_cast<int>(own), g.samples));
    int32_t step = 0;
    double exact = 0;
    if (const std::string fault = sample_interval(fh, bin.data(), h, revision, g.start, &step, &exact); !fault.empty())
        return refuse(fh, path, "Error reading SEGY format: " + fault);

    *type = h.type;
    *traces = static_cast<int32_t>(std::min<int64_t>(count, INT32_MAX));
    *samples = h.samples;
    *interval = step;
    *bytes = g.bytes;
    *swap = h.swap;
    if (info) *info = segy_file_info{g.start, g.headers, basis, exact, std::move(geometry), note};
    return fh;
}

segy_presence segy_probe(const char* path, std::string* why) {
    why->clear();
    errno = 0;
    const int fh = path ? plat::file_layer().open(path, plat::f_read) : -1;
    if (fh < 0) {
        const int error = errno;
        if (!path || error == ENOENT || error == ENOTDIR) return SEGY_MISSING;
        *why = error ? std::strerror(error) : "the file does not open";
        return SEGY_UNOPENED;
    }
    // Only a file too short for the headers is no SEG-Y by its size; a
    // size or read the system refuses keeps the reference, with its reason.
    std::array<uint8_t, L::binary_size> bin{};
    const int64_t size = file_size(fh);
    errno = 0;
    const long got = size >= L::first_trace ? plat::file_layer().read_at(fh, bin.data(), bin.size(), L::binary_header) : 0;
    const int error = errno;
    plat::file_layer().close(fh);
    if (size >= 0 && size < L::first_trace) return SEGY_NOT_SEGY;
    if (size < 0 || got != static_cast<long>(bin.size())) {
        *why = error ? std::strerror(error) : "the file does not read whole";
        return SEGY_UNOPENED;
    }
    const bool coded = code_meaning(i16_in(bin.data() + L::format.offset, true)) ||
                       code_meaning(i16_in(bin.data() + L::format.offset, false));
    return coded ? SEGY_PRESENT : SEGY_NOT_SEGY;
}

const char* segy_format_note(segy_format_basis basis) {
    switch (basis) {
    case SEGY_FORMAT_ASSUMED: return "IEEE assumed: choose IBM if the traces look wrong";
    case SEGY_FORMAT_ASSUMED_IBM: return "IBM assumed: choose IEEE if the traces look wrong";
    case SEGY_FORMAT_CARDS_ASSUMED: return "IBM as the EBCDIC cards say: choose IEEE if the traces look wrong";
    case SEGY_FORMAT_CONTRADICTED: return "IEEE samples under a header that says IBM";   // the IBM choice beside it
    default: return "";
    }
}

int valid_start_time(int fh, const char* path, int32_t swap, int32_t, int32_t samples, float* scalar, int32_t bytes) {
    *scalar = 0;
    const int64_t size = file_size(fh);
    if (size < 0) {
        err_warn_clear("valid_start_time", ERR_SETTING, "Invalid SEGY filename: ", path);
        return 0;
    }
    uint8_t raw[4];
    if (!read_exact(fh, raw, 2, L::ext_traces.offset)) {
        err_warn_clear("valid_start_time", ERR_CONTENT, path, "Error reading number of traces");
        return 0;
    }
    if (swap) exchange2(raw);
    const int64_t count = host_i16(raw);
    // In 64 bits, so that files of 2 GiB and more are recognised too.
    if (size != L::first_trace + count * (L::trace_header + int64_t{samples} * bytes)) return 0;
    if (!read_exact(fh, raw, 4, L::ext_marker.offset)) {
        err_warn_clear("valid_start_time", ERR_CONTENT, path, "Error reading valid file flag");
        return 0;
    }
    if (swap) {
        std::swap(raw[0], raw[3]);
        std::swap(raw[1], raw[2]);
    }
    const int32_t marker = host_i32(raw);
    if (marker != L::marker_a && marker != L::marker_b) return 0;
    if (!read_exact(fh, raw, 2, L::ext_scalar.offset)) {
        err_warn_clear("valid_start_time", ERR_CONTENT, path, "Error reading amplitude scalar");
        return 0;
    }
    if (swap) exchange2(raw);
    const int value = host_i16(raw);
    if (value >= 1 && value <= 20000) *scalar = static_cast<float>(value) / 100.0f;
    return 1;
}

void segy_maker_fields(int fh, const char* path, int32_t unused, int32_t samples, float* start_ms, float* scalar,
                       int32_t swap, int32_t bytes) {
    *start_ms = 0;
    *scalar = 0;
    uint8_t raw[2];
    if (!read_exact(fh, raw, 2, L::ext_start_ms.offset)) return;
    if (swap) exchange2(raw);
    const int start = host_i16(raw);
    if (!valid_start_time(fh, path, swap, unused, samples, scalar, bytes) || start > 8000 || start < -8000) return;
    *start_ms = static_cast<float>(start);
}
