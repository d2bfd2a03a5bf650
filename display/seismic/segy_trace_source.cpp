// The opening steps the trace readers share.
#include "display/seismic/segy_trace_source.h"

#include "display/segy/segy_samples.h"
#include "display/segy/segy_traces.h"
#include "platform/sys/file_io.h"
#include "store/base/dates.h"
#include "store/base/errors.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <stdexcept>

namespace {

// Most samples one resampled trace may hold: beyond it the file's interval
// and the target step do not belong together.
constexpr double max_trace_samples = 10'000'000;

} // namespace

// A negative handle means that nothing was opened. Copying is deleted in the class, so no second
// object can close the same handle.
segy_source::~segy_source() {
    if (fh >= 0) plat::file_layer().close(fh);
}

int open_trace_source(const char* reader, const char* path, int32_t sample_choice, int32_t first, int32_t last,
                      segy_source* f) {
    if (!path || !*path) {
        err_set(reader, ERR_INTERNAL, nullptr, nullptr);
        return -1;
    }
    const int fh =
        readsegy(path, &f->type, &f->traces, &f->samples, &f->interval, &f->bytes, &f->swap, &f->at);
    // Only this value gets a fault stacked here; the other negative results were already shown to
    // the user and must not be reported twice.
    if (fh == SEGY_INVALID_HANDLE) {
        err_set(reader, ERR_INTERNAL, path, nullptr);
        return -1;
    }
    if (fh < 0) return -1;   // the header's fault has been shown
    // Stored before the remaining checks, so that the destructor closes the file when one of them
    // fails.
    f->fh = fh;
    f->type = segy_apply_float_choice(f->type, f->swap, sample_choice);
    // Both ends are inclusive: in a file of 100 traces, 1 to 100 passes and 1 to 101 is refused.
    if (first < 1 || last < first || last > f->traces) {
        err_set(reader, ERR_INTERNAL, path, "The trace range is not in the file.");
        return -1;
    }
    if (f->interval <= 0) {
        err_set(reader, ERR_CONTENT, path, "The sample interval is 0 or below.");
        return -1;
    }
    return 0;
}

int read_trace_range(const char* reader, const char* path, const segy_source& f, int32_t first, int32_t last,
                     bool with_headers, raw_traces* out) {
    // Inclusive count: 5 to 5 is one trace. It relies on open_trace_source having checked the
    // range.
    out->count = last - first + 1;
    try {
        // Widened before multiplying, because the product can pass 32 bits: 100000 traces of 30000
        // samples make 3000000000.
        out->samples.resize(size_t(out->count) * size_t(f.samples));
        if (with_headers) out->headers.resize(size_t(out->count) * segy_layout::trace_header);
    } catch (const std::exception&) {
        err_set(reader, ERR_MEMORY, "Error allocating memory for trace samples array.", nullptr);
        return -1;
    }
    if (segy_read_traces(*f.at.geometry, first, out->count, f.type, f.swap, out->samples.data(),
                         with_headers ? out->headers.data() : nullptr) != 0) {
        // The trace reader's own reason stays first on the stack.
        if (err_code()) err_trace(reader, "%s %s", path, "Error reading trace data");
        else err_set(reader, ERR_CONTENT, path, "Error reading trace data");
        return -1;
    }
    return 0;
}

bool resample_trace(const char* reader, const float* src, int32_t samples, float from, float to,
                    std::vector<float>* out, int32_t* count) {
    // Never less than the source length, plus 20 spare: 1000 samples from step 2 to 1 get 2020
    // places, from step 1 to 2 they get 1020.
    const double wanted = std::max<double>(samples, std::trunc(samples * double{from} / to)) + 20;
    try {
        // Tested before the conversion to size_t, which an infinite value from a zero target step
        // would not survive. The throw lands in the handler below and is reported like a failed
        // allocation.
        if (!(wanted <= max_trace_samples)) throw std::length_error("trace");
        out->assign(static_cast<size_t>(wanted), 0.0f);
    } catch (const std::exception&) {
        err_set(reader, ERR_MEMORY, "Error allocating memory for trace samples array.", nullptr);
        return false;
    }
    // count receives the samples made; the vector keeps its spare zeros, so its size is not the
    // sample count.
    resample_curve(src, out->data(), samples, count, from, to);
    return true;
}

well_log new_trace_curve(int32_t type, const char* name, int instance, int index_kind, int32_t traces) {
    well_log c;
    c.type = type;
    c.instance = instance;
    c.index_kind = index_kind;
    time_now(&c.time_stamp);
    const size_t n = strnlen(name, sizeof c.desc.name - 1);   // the mnemonic keeps 39
    // No terminator is written, so the copy relies on a fresh well_log having a zeroed name.
    std::memcpy(c.desc.name, name, n);
    c.desc.flags2 |= 0x1;   // drawn on a linear scale
    c.trace_count = traces;
    c.traces.resize(size_t(traces));
    return c;
}
