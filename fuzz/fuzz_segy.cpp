// Arbitrary bytes as a SEG-Y file: its headers, our writer's extension
// fields, the traces read into floats, and the sample routines run on them.
#include "display/segy/segy_file.h"
#include "display/segy/segy_samples.h"
#include "display/segy/segy_traces.h"
#include "fuzz/memory_file.h"
#include "platform/ui/message_box.h"
#include "store/base/errors.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace {

constexpr int64_t max_floats = 1 << 20;

void exercise_traces(int32_t type, int32_t traces, int32_t samples, int32_t swap, const segy_file_info& at) {
    const int64_t count = std::min<int64_t>(traces, std::max<int64_t>(1, max_floats / samples));
    std::vector<float> out(static_cast<size_t>(count * samples));
    std::vector<uint8_t> headers(static_cast<size_t>(count) * 240);
    // The count came from the file's size, so every trace is there; the
    // read stops only at a trace that begins traces of varying length (the
    // open looks at some trace headers, the read at each one).
    // Through the open's geometry, as the readers read.
    if (segy_read_traces(*at.geometry, 1, count, type, swap, out.data(), headers.data()) != 0) {
        if (err_code() != ERR_CONTENT) std::abort();
        return;
    }
    for (int64_t t = 0; t < count; ++t) {
        const uint8_t* h = headers.data() + t * 240;
        segy_header_value(h + 102, swap, 2, 0);
        segy_header_value(h + 80, swap, 4, 3);
        segy_header_value(h + 12, swap, 4, 0);
    }
    well_log curve;
    curve.type = 5005;
    curve.sample_count = samples;
    curve.trace_count = static_cast<int32_t>(count);
    for (int64_t t = 0; t < count; ++t)
        curve.traces.emplace_back(out.begin() + t * samples, out.begin() + (t + 1) * samples);
    trace_normalise(&curve, curve.trace_count, 0);
    std::vector<float> dst(static_cast<size_t>(samples) * 2 + 20);
    int32_t made = 0;
    resample_curve(curve.traces[0].data(), dst.data(), samples, &made, 2, 1);
    if (made > samples * 2 + 1) std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool quiet = [] {
        plat::set_message_box_handler([](const plat::message_box_request&) { return plat::id_ok; });
        return true;
    }();
    (void)quiet;
    fwfuzz::memory_file file("in.sgy", data, size);
    plat::scoped_file_layer use(file);
    err_clear();
    int32_t type, traces, samples, interval, bytes, swap;
    segy_file_info at;
    const int fh = readsegy("in.sgy", &type, &traces, &samples, &interval, &bytes, &swap, &at);
    if (fh < 0) {
        if (type != -1 || traces != -1 || samples != -1) std::abort();
        return 0;
    }
    if (type < 0 || type > 11 || traces < 1 || samples < 1 || bytes != segy_bytes_per_sample(type)) std::abort();
    float scalar = 0, start = 0;
    valid_start_time(fh, "in.sgy", swap, 0, samples, &scalar, bytes);
    segy_maker_fields(fh, "in.sgy", 0, samples, &start, &scalar, swap, bytes);
    exercise_traces(type, traces, samples, swap, at);
    plat::file_layer().close(fh);
    err_clear();
    return 0;
}
