// Reading and converting whole traces of an open SEG-Y file.
#include "display/segy/segy_traces.h"

#include "display/segy/segy_extent.h"
#include "display/segy/segy_file.h"
#include "display/segy/segy_lengths.h"
#include "display/segy/segy_samples.h"
#include "platform/sys/file_io.h"
#include "platform/sys/file_lock.h"
#include "store/base/errors.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

// Bytes read at once: large enough that the system's read-ahead streams,
// small enough to stay near the cache.
constexpr int64_t chunk_bytes = 1 << 20;

// The read buffer, kept per thread from one call to the next: a trace loader
// calls in blocks, and a fresh buffer each time would be paged in again.
std::vector<uint8_t>& read_buffer(size_t size) {
    thread_local std::vector<uint8_t> buffer;
    if (buffer.size() < size) buffer.resize(size);
    return buffer;
}

// The first trace of another length before trace k, else k.
int64_t first_other_length(segy_geometry& g, int64_t k) {
    const int64_t earlier = g.known < k - 1 ? segy_first_varying(g.headers, g.known + 1, k - 1) : 0;
    return earlier > 0 ? earlier : k;
}

int64_t refusal_at(segy_geometry& g, const uint8_t* header, int64_t k);

// A dead trace's header at trace k's place vouches for no place: where the
// headers tell no counts but something else tells a header (the caller
// asks), the live header before its run does, at its own place (past a
// trace of another length a place may fall among dead traces that lie
// elsewhere). Looked at once a run. The trace to name in a refusal, or 0.
int64_t refusal_before_run(segy_geometry& g, int64_t k) {
    segy_header_reader& r = g.headers;
    const segy_trace_layout& t = r.layout();
    const int64_t first = r.first_dead(t.place(k));
    if (first == g.run_checked) return g.run_named;
    const int64_t before = (first - t.start) / t.trace_size();
    uint8_t header[segy_layout::trace_header];
    int64_t named = 0;
    if (before >= 2 && plat::file_layer().read_at(r.handle(), header, sizeof header, t.place(before)) ==
                           static_cast<long>(sizeof header))
        named = refusal_at(g, header, before);
    g.run_checked = first;
    return g.run_named = named;
}

// Trace k (from 1), whose header the read buffer holds, is read where it
// lies at its place, or no trace before it varies; and when it begins no
// traces of varying length itself. The trace to name in a refusal, or 0.
// A header that names the binary header's count and is like this file's
// costs two comparisons; the traces walked to judge a place are walked
// once for the open file.
// Where the headers tell no counts but keep fields that tell a header, a
// place that holds none of them is refused as well: the trace before the
// first such place is of another length (a negative trace number names it).
int64_t refusal_at(segy_geometry& g, const uint8_t* header, int64_t k) {
    segy_header_reader& r = g.headers;
    const segy_trace_layout& t = r.layout();
    const segy_header_marks m = segy_marks_of(header, t.big);
    if (m.count != t.samples || !r.like_file(m) || r.stranger_at(m, k)) {
        if (m.count != t.samples && segy_count_tells(m.count, t.samples) && r.length_varies(t.place(k), m.count))
            return first_other_length(g, k);
        if (g.known < k - 1 && !r.in_place(k)) {
            if (const int64_t earlier = segy_first_varying(r, g.known + 1, k - 1); earlier > 0) return earlier;
        }
        if (k > 1 && m.blank() && !r.counts_told() && r.marks_tell() && (m.dead || m.zeros())) {
            if (const int64_t named = refusal_before_run(g, k); named != 0) return named;
        }
        // Counts that tell nothing find no trace of another length: the
        // fields the file keeps tell that its place holds no header (a
        // dead trace's header, of zeros or with the dead code, keeps none).
        // A dead trace's header at its place that the place after it does
        // not vouch for is of another length itself.
        if (k > 1 && !r.counts_told() && r.stranger_at(m, k) && !m.zeros() &&
            !r.dead_at_place(m, k))
            return r.dead_coded(m, k) ? -k : -(segy_first_without_fields(r, k) - 1);
        if (g.known < k - 1 && !r.in_place(k)) g.known = k - 1;
    }
    if (g.known == k - 1) g.known = k;
    return 0;
}

// k < 0: trace -k, found by its shifted successor.
void refuse(segy_header_reader& r, int64_t k) {
    const int count = k > 0 ? r.marks(r.layout().place(k)).count : 0;
    const std::string text =
        k > 0 ? segy_varying_text(k, count, r.layout().samples) : segy_shifted_text(-k, r.layout().samples);
    err_set("segy_read_traces", ERR_CONTENT, "Error reading SEGY traces:", text.c_str());
}

// A read that met the end of the file before the bytes of trace last: the
// file was cut since the open counted its traces. The refusal names the cut
// where the file now ends before that trace, else the read's own failure
// (`error`, the errno the read left), never one of the look at the size.
void refuse_short(segy_header_reader& r, int64_t last, int error) {
    const segy_trace_layout& t = r.layout();
    const int64_t size = plat::file_layer().seek(r.handle(), 0, plat::seek_end);
    std::string text;
    if (size >= 0 && size < t.place(last) + t.trace_size()) {
        const int64_t whole = size > t.start ? (size - t.start) / t.trace_size() : 0;
        text = "the file was cut to " + std::to_string(size) + " bytes after it was opened, which hold " +
               std::to_string(whole) + " whole traces; trace " + std::to_string(last) + " is gone";
    } else {
        text = std::string("the file does not read: ") + (error ? std::strerror(error) : "no reason given");
    }
    err_set("segy_read_traces", ERR_CONTENT, "Error reading SEGY traces:", text.c_str());
}

// A run of dead traces' headers after the last trace a read returns
// vouches for no length: the first header after the run does, looked at as
// a read of it looks at it (one whose place the run leaves no whole trace,
// or a stanza of text where the traces end, is none). The run walked last
// is kept with the open file's headers, so traces read one a call walk it
// once. The trace to name in a refusal, or 0.
int64_t refusal_past_dead(segy_geometry& g, int64_t next, int64_t last) {
    segy_header_reader& r = g.headers;
    const segy_trace_layout& t = r.layout();
    const int64_t size = t.trace_size();
    const int64_t after = r.last_zeros(next) + size;
    if (after + size > t.end || r.text_after(after)) return 0;
    uint8_t header[segy_layout::trace_header];
    if (plat::file_layer().read_at(r.handle(), header, sizeof header, after) != static_cast<long>(sizeof header)) return 0;
    const int64_t k = (after - t.start) / size + 1;
    const int64_t named = refusal_at(g, header, k);
    // The header after the run begins a trace of another length itself:
    // the run and the trace before it lie where they are read.
    if (named == k || named == -k) return 0;
    return std::abs(named) > last ? -last : named;
}

// Where the headers tell no counts but keep fields that tell a header, a
// trace's own header does not vouch for its length: the one after it does
// (held: its bytes, read with the read's last block; null where the file
// now ends inside it), looked at as a read of the traces after it looks at
// it (a stanza of text where the traces end is none). The file's last
// trace, with no header after it, is vouched for by none numbered next
// inside it. The trace to name in a refusal of the read's last trace, or 0.
int64_t refusal_after(segy_geometry& g, int64_t last, const uint8_t* held, bool floats) {
    segy_header_reader& r = g.headers;
    const segy_trace_layout& t = r.layout();
    const int64_t next = t.place(last + 1);
    if (r.text_after(next)) return 0;
    if (next + t.trace_size() > t.end) return r.header_inside(last, floats) > 0 ? -last : 0;
    if (r.dead_run_at(next)) return refusal_past_dead(g, next, last);
    if (r.counts_told() || !r.marks_tell() || !held) return 0;
    const int64_t k = refusal_at(g, held, last + 1);
    return k == last + 1 || k == -(last + 1) ? 0 : k;
}

} // namespace

segy_trace_layout segy_traces_layout(int32_t samples, int32_t bytes, int64_t data_start, int32_t trace_headers,
                                      int32_t swap) {
    segy_trace_layout t;
    t.big = segy_samples_big_endian(swap);
    t.header_bytes = int64_t{segy_layout::trace_header} * trace_headers;
    t.samples = samples;
    t.bytes = bytes;
    t.end = -1;
    t.start = data_start;
    return t;
}

namespace {

// What reads by the handle alone learned of a file's headers (never its
// bytes), kept on this thread for the read that follows on from the last
// one (its first trace the one after the last read) through the same
// handle and layout, of the same file as large as it is now: a file read
// in blocks this way learns its headers once, not once a block. Any other
// read learns them anew.
struct learned_by_handle {
    int fh = -1;
    plat::file_identity file;
    int64_t size = -1, next = 0;
    segy_trace_layout layout;
    std::unique_ptr<segy_geometry> geometry;
    bool follows(int h, const plat::file_identity& id, int64_t bytes, const segy_trace_layout& t, int64_t first) const {
        return geometry && fh == h && file == id && size == bytes && next == first && layout.big == t.big &&
               layout.header_bytes == t.header_bytes && layout.samples == t.samples && layout.bytes == t.bytes &&
               layout.start == t.start;
    }
};

segy_geometry& handle_geometry(int fh, const segy_trace_layout& t, int64_t first, int64_t count) {
    thread_local learned_by_handle last;
    plat::file_identity id;
    const int64_t size = plat::file_layer().seek(fh, 0, plat::seek_end);
    if (!plat::identify_file(fh, id) || !last.follows(fh, id, size, t, first)) {
        last.geometry = std::make_unique<segy_geometry>(fh, t);
        last.fh = fh;
        last.file = id;
        last.size = size;
        last.layout = t;
    }
    last.next = first + count;
    return *last.geometry;
}

} // namespace

int64_t segy_trace_offset(int64_t k, int32_t samples, int32_t bytes, int64_t data_start, int32_t trace_headers) {
    return segy_traces_layout(samples, bytes, data_start, trace_headers, 0).place(k);
}

int segy_read_traces(int fh, int64_t first, int64_t count, int32_t samples, int32_t bytes, int32_t type, int32_t swap,
                     float* out, uint8_t* headers, int64_t data_start, int32_t trace_headers) {
    if (data_start < segy_layout::first_trace || samples <= 0 || trace_headers < 1) {
        err_set("segy_read_traces", ERR_ARGUMENT, nullptr, nullptr);
        return -1;
    }
    segy_geometry& g = handle_geometry(fh, segy_traces_layout(samples, bytes, data_start, trace_headers, swap), first, count);
    return segy_read_traces(g, first, count, type, swap, out, headers);
}

int segy_read_traces(segy_geometry& g, int64_t first, int64_t count, int32_t type, int32_t swap, float* out,
                     uint8_t* headers) {
    segy_header_reader& r = g.headers;
    if (first < 1 || count < 0 || r.layout().bytes != segy_bytes_per_sample(type) || !out) {
        err_set("segy_read_traces", ERR_ARGUMENT, nullptr, nullptr);
        return -1;
    }
    // Each read looks at the file as it is now: no byte of it is kept from
    // an earlier read.
    r.forget_bytes();
    const segy_trace_layout& layout = r.layout();
    const int64_t header_size = layout.header_bytes;
    const int64_t trace_size = layout.trace_size();
    const int64_t per_chunk = std::max<int64_t>(1, chunk_bytes / trace_size);
    // The last block is read with the header after it, where one fits
    // before the end: the header that vouches for the read's last trace.
    const int64_t after_bytes = segy_layout::trace_header;
    std::vector<uint8_t>& buffer =
        read_buffer(static_cast<size_t>(std::min(per_chunk, std::max<int64_t>(count, 1)) * trace_size + after_bytes));
    const segy_lent_bytes lent{r};
    const uint8_t* held = nullptr;   // the header after the last trace
    for (int64_t done = 0; done < count;) {
        const int64_t n = std::min(per_chunk, count - done);
        const int64_t size = n * trace_size;
        const int64_t at = layout.place(first + done);
        const bool with_after = done + n == count && at + size + after_bytes <= layout.end;
        errno = 0;
        const long got = plat::file_layer().read_at(r.handle(), buffer.data(), static_cast<size_t>(size + (with_after ? after_bytes : 0)), at);
        if (got < size) {
            refuse_short(r, first + count - 1, errno);
            return -1;
        }
        const uint8_t* data = buffer.data();
        if (with_after && got >= size + after_bytes) held = data + size;
        r.lend(data, at, got);
        for (int64_t t = 0; t < n; ++t) {
            const uint8_t* trace = data + t * trace_size;
            if (const int64_t k = refusal_at(g, trace, first + done + t); k != 0) {
                refuse(r, k);
                return -1;
            }
            if (headers) std::memcpy(headers + (done + t) * segy_layout::trace_header, trace, segy_layout::trace_header);
            segy_raw_to_float(type, swap, trace + header_size, layout.samples, out + (done + t) * layout.samples);
        }
        done += n;
    }
    if (const int64_t k = count > 0 ? refusal_after(g, first + count - 1, held, segy_floats(type)) : 0; k != 0) {
        refuse(r, k);
        return -1;
    }
    return 0;
}
