// Traces of varying length against stray sample counts.
#include "display/segy/segy_lengths.h"

#include "display/segy/segy_extent.h"
#include "display/segy/segy_file.h"
#include "platform/sys/file_io.h"

namespace {

namespace L = segy_layout;

// The fields of a trace header read to tell it from samples: its count,
// and the fields a writer keeps the same from trace to trace (the sample
// interval and the two scalars).
struct header_marks {
    bool read = false;
    int count = 0;
    int16_t interval = 0, elevation_scalar = 0, coordinate_scalar = 0;
};

constexpr int marks_first = L::tr_elevation_scalar.offset;
constexpr int marks_size = L::tr_interval.offset + 2 - marks_first;

header_marks marks_at(int fh, int64_t offset, const segy_trace_layout& t) {
    header_marks m;
    uint8_t raw[marks_size];
    if (offset < 0 || offset + L::trace_header > t.end ||
        plat::file_layer().read_at(fh, raw, sizeof raw, offset + marks_first) != static_cast<long>(sizeof raw))
        return m;
    const auto field = [&](const layout::field& f) { return segy_i16_in(raw + (f.offset - marks_first), t.big); };
    m.read = true;
    m.count = field(L::tr_samples);
    m.interval = field(L::tr_interval);
    m.elevation_scalar = field(L::tr_elevation_scalar);
    m.coordinate_scalar = field(L::tr_coordinate_scalar);
    return m;
}

// At the offset the traces end, or a header lies that is like the one read
// before: a count whose trace fits, the same interval and scalars.
bool next_header_at(int fh, const segy_trace_layout& t, int64_t offset, const header_marks& before) {
    if (offset == t.end) return true;
    const header_marks m = marks_at(fh, offset, t);
    return m.read && m.count > 0 && offset + t.header_bytes + int64_t{m.count} * t.bytes <= t.end &&
           m.interval == before.interval && m.elevation_scalar == before.elevation_scalar &&
           m.coordinate_scalar == before.coordinate_scalar;
}

} // namespace

int segy_count_at(int fh, int64_t offset, bool big) {
    uint8_t raw[2];
    if (plat::file_layer().read_at(fh, raw, sizeof raw, offset + L::tr_samples.offset) != 2) return 0;
    return segy_i16_in(raw, big);
}

bool segy_header_like(int fh, const segy_trace_layout& t, int64_t offset, int64_t reference) {
    const header_marks before = marks_at(fh, reference, t);
    return before.read && offset != t.end && next_header_at(fh, t, offset, before);
}

bool segy_length_varies(int fh, const segy_trace_layout& t, int64_t at, int count) {
    const header_marks here = marks_at(fh, at, t);
    if (!here.read || count <= 0) return false;
    const int64_t samples_at = at + t.header_bytes;
    return next_header_at(fh, t, samples_at + int64_t{count} * t.bytes, here) &&
           !next_header_at(fh, t, samples_at + int64_t{t.samples} * t.bytes, here);
}

std::string segy_varying_text(int64_t trace, int count, int samples) {
    return "trace " + std::to_string(trace) + " holds " + std::to_string(count) + " samples, the binary header " +
           std::to_string(samples) + "; traces of varying length are not read";
}
