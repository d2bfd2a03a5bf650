// Reading and converting whole traces of an open SEG-Y file.
#include "display/segy/segy_traces.h"

#include "display/segy/segy_extent.h"
#include "display/segy/segy_file.h"
#include "display/segy/segy_lengths.h"
#include "display/segy/segy_samples.h"
#include "platform/sys/file_io.h"
#include "store/base/errors.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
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

// The lengths of the traces as a read meets them: traces 1 .. known begin
// no traces of varying length, and trace 1's header is what every other
// trace's header is compared with.
struct trace_lengths {
    segy_header_reader headers;
    segy_header_marks first;
    int64_t known = 0;
};

// The first trace of another length before trace k, else k.
int64_t first_other_length(trace_lengths& l, int64_t k) {
    const int64_t earlier = l.known < k - 1 ? segy_first_varying(l.headers, l.known + 1, k - 1) : 0;
    return earlier > 0 ? earlier : k;
}

// Trace k (from 1), whose header the read buffer holds, is read where its
// place holds a header like this file's trace headers, or no trace before
// it varies; and when it begins no traces of varying length itself. The
// trace to name in a refusal, or 0. A header that names the binary
// header's count and is like trace 1's costs two comparisons.
int64_t refusal_at(trace_lengths& l, const uint8_t* header, int64_t k) {
    const segy_trace_layout& t = l.headers.layout();
    const int64_t at = t.place(k);
    const segy_header_marks m = segy_marks_of(header, t.big);
    if (m.count != t.samples || !m.same_fields(l.first)) {
        if (m.count != t.samples && segy_count_tells(m.count, t.samples) && l.headers.length_varies(at, m.count))
            return first_other_length(l, k);
        if (l.known < k - 1 && (!l.first.read || !l.headers.header_at(at, l.first))) {
            if (const int64_t earlier = segy_first_varying(l.headers, l.known + 1, k - 1); earlier > 0) return earlier;
            l.known = k - 1;
        }
    }
    if (l.known == k - 1) l.known = k;
    return 0;
}

void refuse(trace_lengths& l, int64_t k) {
    const int count = l.headers.marks(l.headers.layout().place(k)).count;
    err_set("segy_read_traces", ERR_CONTENT, "Error reading SEGY traces:",
            segy_varying_text(k, count, l.headers.layout().samples).c_str());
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

int64_t segy_trace_offset(int64_t k, int32_t samples, int32_t bytes, int64_t data_start, int32_t trace_headers) {
    return segy_traces_layout(samples, bytes, data_start, trace_headers, 0).place(k);
}

int segy_read_traces(int fh, int64_t first, int64_t count, int32_t samples, int32_t bytes, int32_t type, int32_t swap,
                     float* out, uint8_t* headers, int64_t data_start, int32_t trace_headers) {
    if (first < 1 || data_start < segy_layout::first_trace || count < 0 || samples <= 0 || trace_headers < 1 ||
        bytes != segy_bytes_per_sample(type) || !out) {
        err_set("segy_read_traces", ERR_ARGUMENT, nullptr, nullptr);
        return -1;
    }
    const segy_trace_layout layout = segy_traces_layout(samples, bytes, data_start, trace_headers, swap);
    const int64_t header_size = layout.header_bytes;
    const int64_t trace_size = layout.trace_size();
    const int64_t per_chunk = std::max<int64_t>(1, chunk_bytes / trace_size);
    trace_lengths lengths{segy_header_reader(fh, layout), {}, 0};
    std::vector<uint8_t>& buffer = read_buffer(static_cast<size_t>(std::min(per_chunk, std::max<int64_t>(count, 1)) * trace_size));
    for (int64_t done = 0; done < count;) {
        const int64_t n = std::min(per_chunk, count - done);
        const auto size = static_cast<size_t>(n * trace_size);
        const int64_t at = layout.place(first + done);
        if (plat::file_layer().read_at(fh, buffer.data(), size, at) != static_cast<long>(size)) {
            err_set("segy_read_traces", ERR_CONTENT, "Error reading SEGY traces", nullptr);
            return -1;
        }
        lengths.headers.lend(buffer.data(), at, static_cast<int64_t>(size));
        if (done == 0) lengths.first = lengths.headers.marks(layout.start);
        for (int64_t t = 0; t < n; ++t) {
            uint8_t* trace = buffer.data() + t * trace_size;
            if (const int64_t k = refusal_at(lengths, trace, first + done + t); k > 0) {
                refuse(lengths, k);
                return -1;
            }
            if (headers) std::memcpy(headers + (done + t) * segy_layout::trace_header, trace, segy_layout::trace_header);
            segy_raw_to_float(type, swap, trace + header_size, samples, out + (done + t) * samples);
        }
        done += n;
    }
    return 0;
}
