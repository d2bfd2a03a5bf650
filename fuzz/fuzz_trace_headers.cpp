// Arbitrary bytes as a SEG-Y trace header and the values the trace loaders
// read it with: the 240-byte header (short inputs padded with zeros), then
// one byte whose low bit is the swap flag, then the file's sample interval
// (int32), the target time step (float) and the resampled count (int32),
// each 4 bytes, little-endian. The annotation values are finite, and a
// trace's own sample count never exceeds the resampled count.
#include "display/seismic/trace_headers.h"
#include "display/segy/segy_file.h"
#include "store/records/byte_order.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    constexpr size_t header = segy_layout::trace_header;
    uint8_t in[header + 13] = {};
    std::memcpy(in, data, std::min(size, sizeof in));
    const int32_t swap = in[header] & 1;
    int32_t interval = 0, limit = 0;
    float step = 0;
    swap_from_int(in + header + 1, &interval);
    swap_from_float(in + header + 5, &step);
    swap_from_int(in + header + 9, &limit);

    for (float v : segy_trace_annotation(in, swap))
        if (!std::isfinite(v)) std::abort();
    segy_trace_numbers(in, swap);
    if (!std::isfinite(segy_trace_static(in, swap))) std::abort();
    const uint32_t samples = segy_trace_samples(in, swap, interval, step, limit);
    if (samples > 0 && int64_t(samples) > int64_t(limit)) std::abort();
    return 0;
}
