// Traces of varying length against stray counts.
#include "display/segy/segy_lengths.h"

#include "display/segy/segy_extent.h"
#include "display/segy/segy_file.h"
#include "platform/sys/file_io.h"

#include <algorithm>
#include <cstring>

namespace {

namespace L = segy_layout;

constexpr int marks_first = L::tr_elevation_scalar.offset;
constexpr int marks_size = L::tr_interval.offset + 2 - marks_first;

// Traces up to this size are read a window at a time when their headers
// are walked; longer ones one header at a time.
constexpr int64_t short_trace = 4096;
constexpr int64_t window_bytes = 256 << 10;
// The first traces whose headers judge whether the counts are told.
constexpr int64_t judged_traces = 16;

segy_header_marks marks_in(const uint8_t* raw, bool big) {
    const auto field = [&](const layout::field& f) { return segy_i16_in(raw + (f.offset - marks_first), big); };
    segy_header_marks m;
    m.read = true;
    m.count = segy_u16_in(raw + (L::tr_samples.offset - marks_first), big);
    m.interval = field(L::tr_interval);
    m.elevation_scalar = field(L::tr_elevation_scalar);
    m.coordinate_scalar = field(L::tr_coordinate_scalar);
    return m;
}

} // namespace

segy_header_marks segy_marks_of(const uint8_t* header, bool big) { return marks_in(header + marks_first, big); }

bool segy_count_tells(int count, int samples) {
    return samples <= UINT16_MAX && count > 0 && (count <= INT16_MAX || count == samples);
}

segy_header_reader::segy_header_reader(int fh, const segy_trace_layout& t) : fh_(fh), t_(t) {}

const segy_trace_layout& segy_header_reader::layout() {
    if (t_.end < 0) t_.end = plat::file_layer().seek(fh_, 0, plat::seek_end);
    return t_;
}

void segy_header_reader::lend(const uint8_t* data, int64_t at, int64_t size) {
    lent_ = data;
    lent_at_ = at;
    lent_size_ = size;
}

segy_header_marks segy_header_reader::marks(int64_t offset, bool ahead) {
    const int64_t end = layout().end;
    if (offset < 0 || offset + L::trace_header > end) return {};
    const int64_t first = offset + marks_first;
    if (lent_ && first >= lent_at_ && first + marks_size <= lent_at_ + lent_size_)
        return marks_in(lent_ + (first - lent_at_), t_.big);
    const auto held = static_cast<int64_t>(window_.size());
    if (window_at_ < 0 || first < window_at_ || first + marks_size > window_at_ + held) {
        const int64_t want = ahead && t_.trace_size() <= short_trace ? std::min(window_bytes, end - first) : marks_size;
        window_.resize(static_cast<size_t>(std::max<int64_t>(want, marks_size)));
        window_at_ = -1;
        if (plat::file_layer().read_at(fh_, window_.data(), window_.size(), first) != static_cast<long>(window_.size()))
            return {};
        window_at_ = first;
    }
    return marks_in(window_.data() + (first - window_at_), t_.big);
}

bool segy_header_reader::counts_told() {
    if (told_ < 0) {
        int64_t telling = 0, judged = 0;
        for (int64_t k = 1; k <= judged_traces; ++k) {
            const segy_header_marks m = marks(t_.place(k), true);
            if (!m.read) break;
            ++judged;
            telling += m.count == t_.samples;
        }
        told_ = judged > 0 && 2 * telling > judged;
    }
    return told_ == 1;
}

bool segy_header_reader::header_at(int64_t offset, const segy_header_marks& before) {
    if (offset == layout().end) return true;
    const segy_header_marks m = marks(offset);
    if (!m.read || !m.same_fields(before)) return false;
    if (!counts_told()) return true;
    return segy_count_tells(m.count, t_.samples) && offset + t_.header_bytes + int64_t{m.count} * t_.bytes <= t_.end;
}

bool segy_header_reader::like(int64_t offset, int64_t reference) {
    const segy_header_marks before = marks(reference);
    return before.read && offset != layout().end && header_at(offset, before);
}

bool segy_header_reader::holds_header(int64_t k) { return k == 1 || like(t_.place(k), t_.place(1)); }

bool segy_header_reader::length_varies(int64_t at, int count) {
    const segy_header_marks here = marks(at);
    if (!here.read || count <= 0) return false;
    const int64_t samples_at = at + t_.header_bytes;
    // Where the binary count finds the next header, the count is a stray.
    return !header_at(samples_at + int64_t{t_.samples} * t_.bytes, here) &&
           header_at(samples_at + int64_t{count} * t_.bytes, here);
}

bool segy_header_reader::trace_varies(int64_t k) {
    const int64_t at = t_.place(k);
    const segy_header_marks m = marks(at, true);
    return m.read && m.count != t_.samples && segy_count_tells(m.count, t_.samples) && length_varies(at, m.count);
}

int segy_count_at(int fh, int64_t offset, bool big) {
    uint8_t raw[2];
    if (plat::file_layer().read_at(fh, raw, sizeof raw, offset + L::tr_samples.offset) != 2) return 0;
    return segy_u16_in(raw, big);
}

int64_t segy_first_varying(segy_header_reader& r, int64_t first, int64_t last) {
    for (int64_t k = first; k <= last; ++k)
        if (r.trace_varies(k)) return k;
    return 0;
}

int64_t segy_first_other_length(segy_header_reader& r, int64_t known, int64_t found) {
    const int samples = r.layout().samples;
    const auto at_place = [&](int64_t k) { return r.holds_header(k) && r.marks(r.layout().place(k)).count == samples; };
    int64_t lo = known, hi = found;
    while (hi - lo > 1) {
        const int64_t mid = lo + (hi - lo) / 2;
        (at_place(mid) ? lo : hi) = mid;
    }
    return hi < found && r.trace_varies(hi) ? hi : found;
}

std::string segy_varying_text(int64_t trace, int count, int samples) {
    return "trace " + std::to_string(trace) + " holds " + std::to_string(count) + " samples, the binary header " +
           std::to_string(samples) + "; traces of varying length are not read";
}
