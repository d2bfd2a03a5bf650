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

// The traces' layout and where they lie, for the headers that name another
// count than the binary header.
struct trace_lengths {
    int fh;
    segy_trace_layout t;   // its end the file's size, taken where it is first needed
    int64_t data_start, trace_size;
};

// Trace k (from 1), whose header is read, begins traces of varying length;
// the fault is on the stack. A header that names the binary header's count,
// or none, costs one comparison.
bool varies_at(trace_lengths& lengths, const uint8_t* header, int64_t k) {
    segy_trace_layout& t = lengths.t;
    const int n = segy_i16_in(header + segy_layout::tr_samples.offset, t.big);
    if (n <= 0 || n == t.samples || t.samples > INT16_MAX) return false;
    if (t.end < 0) t.end = plat::file_layer().seek(lengths.fh, 0, plat::seek_end);
    if (!segy_length_varies(lengths.fh, t, lengths.data_start + (k - 1) * lengths.trace_size, n)) return false;
    err_set("segy_read_traces", ERR_CONTENT, "Error reading SEGY traces:", segy_varying_text(k, n, t.samples).c_str());
    return true;
}

} // namespace

int64_t segy_trace_offset(int64_t k, int32_t samples, int32_t bytes, int64_t data_start, int32_t trace_headers) {
    return data_start + (k - 1) * (int64_t{segy_layout::trace_header} * trace_headers + int64_t{samples} * bytes);
}

int segy_read_traces(int fh, int64_t first, int64_t count, int32_t samples, int32_t bytes, int32_t type, int32_t swap,
                     float* out, uint8_t* headers, int64_t data_start, int32_t trace_headers) {
    if (first < 1 || data_start < segy_layout::first_trace || count < 0 || samples <= 0 || trace_headers < 1 ||
        bytes != segy_bytes_per_sample(type) || !out) {
        err_set("segy_read_traces", ERR_ARGUMENT, nullptr, nullptr);
        return -1;
    }
    const int64_t header_size = int64_t{segy_layout::trace_header} * trace_headers;
    const int64_t trace_size = header_size + int64_t{samples} * bytes;
    const int64_t per_chunk = std::max<int64_t>(1, chunk_bytes / trace_size);
    trace_lengths lengths{fh, segy_trace_layout{segy_samples_big_endian(swap), header_size, samples, bytes, -1},
                          data_start, trace_size};
    std::vector<uint8_t>& buffer = read_buffer(static_cast<size_t>(std::min(per_chunk, std::max<int64_t>(count, 1)) * trace_size));
    for (int64_t done = 0; done < count;) {
        const int64_t n = std::min(per_chunk, count - done);
        const auto size = static_cast<size_t>(n * trace_size);
        if (plat::file_layer().read_at(fh, buffer.data(), size, segy_trace_offset(first + done, samples, bytes, data_start, trace_headers)) !=
            static_cast<long>(size)) {
            err_set("segy_read_traces", ERR_CONTENT, "Error reading SEGY traces", nullptr);
            return -1;
        }
        for (int64_t t = 0; t < n; ++t) {
            uint8_t* trace = buffer.data() + t * trace_size;
            if (varies_at(lengths, trace, first + done + t)) return -1;
            if (headers) std::memcpy(headers + (done + t) * segy_layout::trace_header, trace, segy_layout::trace_header);
            segy_raw_to_float(type, swap, trace + header_size, samples, out + (done + t) * samples);
        }
        done += n;
    }
    return 0;
}
