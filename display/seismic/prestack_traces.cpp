// Pre-stack gathers read from the traces an index lists.
#include "display/seismic/prestack_traces.h"

#include "display/seismic/trace_headers.h"
#include "display/segy/segy_file.h"
#include "display/segy/segy_samples.h"
#include "display/segy/segy_traces.h"
#include "display/timedepth/td_axes.h"
#include "display/timedepth/td_convert.h"
#include "platform/sys/file_io.h"
#include "store/base/dates.h"
#include "store/base/errors.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <stdexcept>

namespace {

// Turns a request for a run of pre-stack groups into a gather curve in time and a copy of it in
// depth. prestack_read_curves gets the index, has it list the trace numbers, opens the SEG-Y file,
// then reads and resamples the traces one by one before normalising them and making the depth
// copy. The index must come first: reading it fills the request's header, which supplies the
// annotation positions, start time and curve name. With a cached index that header must already be
// filled. Destructors release an index read here and the file handle.
const char* const reader = "get_prestack_traces";
constexpr int CRV_PRESTACK = 5035;
constexpr double max_trace_samples = 10'000'000;

// The index a request reads with, released when it was read here.
class request_index {
public:
    request_index(plat::hwnd owner, prestack_request* r) : request_(r) {
        if (r->reload) {
            index_ = read_prestack_index(owner, r);
            owned_ = true;
        } else {
            index_ = r->cached;
        }
    }
    // is_3d tells which item shape is to be freed, so the header must not change while this object
    // lives.
    ~request_index() {
        if (owned_) free_prestack_index(index_, request_->header.is_3d);
    }
    request_index(const request_index&) = delete;
    request_index& operator=(const request_index&) = delete;
    const prestack_index* get() const { return index_; }

private:
    prestack_request* request_;
    prestack_index* index_ = nullptr;
    bool owned_ = false;
};

// Owns the open file handle, so pass it by pointer or reference: a copy would close the same
// handle twice.
struct segy_source {
    int fh = -1;
    int32_t type = -1, traces = -1, samples = -1, interval = -1, bytes = -1, swap = -1;
    segy_file_info at;
    double exact_interval() const { return at.interval > 0 ? at.interval : interval; }
    ~segy_source() {
        if (fh >= 0) plat::file_layer().close(fh);
    }
};

// The folder is cut first, so a dot in it is not taken for an extension: x.y/line7 gives line7,
// and a.b.sgy gives a.b.
std::string base_name(const std::string& path) {
    const size_t slash = path.find_last_of("/\\");
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    const size_t dot = name.find_last_of('.');
    return dot == std::string::npos ? name : name.substr(0, dot);
}

const char* layout_text(const psk_header& h) {
    if (!h.is_3d) return "2D SEGY, CDP Groups";
    return h.crossline_selected ? "3D x-line selected, in-line groups" : "3D in-line selected, x-line groups";
}

// A 4-byte trace-header field at a byte position counted from 1; 0 for a
// position outside the header.
float header_int(const uint8_t* header, int32_t position, int32_t swap) {
    // The field needs four bytes, so in a 240-byte header the last position accepted is 237.
    if (position < 1 || position > segy_layout::trace_header - 3) return 0;
    return segy_header_value(header + position - 1, swap, 4, 0);
}

trace_annotation annotation(const uint8_t* header, const psk_header& h) {
    // The index header's own flag sets the byte order here; the samples use the order readsegy
    // gave.
    const int32_t swap = h.header_swap == 1 ? 1 : 0;
    return {header_int(header, 13, swap),
            header_int(header, 17, swap),
            header_int(header, h.annotation2_at, swap),
            header_int(header, h.annotation3_at, swap),
            header_int(header, h.annotation4_at, swap),
            0.0f,
            0.0f};
}

int open_source(const std::string& path, segy_source* f) {
    const int fh = readsegy(path.c_str(), &f->type, &f->traces, &f->samples, &f->interval, &f->bytes, &f->swap,
                            &f->at);
    if (fh == SEGY_INVALID_HANDLE) {
        err_set(reader, ERR_INTERNAL, path.c_str(), nullptr);
        return -1;
    }
    if (fh < 0) return -1;
    // Stored before the interval check, so that a refused file is still closed by the destructor.
    f->fh = fh;
    if (f->interval <= 0) {
        err_set(reader, ERR_CONTENT, path.c_str(), "The sample interval is 0 or below.");
        return -1;
    }
    return 0;
}

// One listed trace read, converted and resampled into the curve.
int read_one(const segy_source& f, const prestack_request& r, int32_t t, size_t i, bool maker, float step,
             std::vector<float>* raw, std::vector<uint8_t>* header, well_log* c) {
    // t comes from the index and may not fit this SEG-Y file, so its range is tested before the
    // read, which counts traces from 1.
    if (t < 0 || t >= f.traces ||
        segy_read_traces(*f.at.geometry, int64_t{t} + 1, 1, f.type, f.swap, raw->data(), header->data()) != 0) {
        // The trace reader's own reason stays first on the stack.
        if (err_code()) err_trace(reader, "%s %s", r.path.c_str(), "Error reading trace data");
        else err_set(reader, ERR_CONTENT, r.path.c_str(), "Error reading trace data");
        return -1;
    }
    (*c->trace_geometry)[i] = annotation(header->data(), r.header);
    if (maker) (*c->trace_values1)[i] = segy_trace_static(header->data(), f.swap);
    // Room for the larger of the input and output counts, plus 20: 1001 samples at 4000 resampled
    // to 2000 give 2002, so 2022 are made.
    const double wanted = std::max<double>(f.samples, std::trunc(f.samples * f.exact_interval() / step)) + 20;
    try {
        // A tiny step can ask for a huge count; it is refused before the cast to size_t and
        // reported like a failed allocation.
        if (!(wanted <= max_trace_samples)) throw std::length_error("trace");
        c->traces[i].assign(size_t(wanted), 0.0f);
    } catch (const std::exception&) {
        err_set(reader, ERR_MEMORY, "Error allocating memory for trace samples array.", nullptr);
        return -1;
    }
    int32_t made = 0;
    resample_curve(raw->data(), c->traces[i].data(), f.samples, &made, float(f.exact_interval() / 1000.0), step / 1000.0f);
    (*c->trace_lengths)[i] = uint32_t(made);
    // Overwritten by each trace, so the curve ends with the last one's count; trace_lengths keeps
    // them singly.
    c->sample_count = made;
    return 0;
}

int read_listed(const segy_source& f, const prestack_request& r, const std::vector<int32_t>& list, bool maker,
                float step, well_log* c) {
    std::vector<float> raw;
    std::vector<uint8_t> header(segy_layout::trace_header);
    try {
        raw.resize(size_t(f.samples));
        // The per-trace arrays are sized once here, as read_one writes them by index;
        // trace_values1 is made only under the same maker flag that read_one tests.
        c->traces.resize(list.size());
        c->trace_geometry.emplace(list.size(), trace_annotation{});
        c->trace_lengths.emplace(list.size(), 0u);
        if (maker) c->trace_values1.emplace(list.size(), 0.0f);
    } catch (const std::exception&) {
        err_set(reader, ERR_MEMORY, "Error allocating memory for trace annotation array.", nullptr);
        return -1;
    }
    for (size_t i = 0; i < list.size(); ++i)
        if (read_one(f, r, list[i], i, maker, step, &raw, &header, c) != 0) return -1;
    return 0;
}

} // namespace

std::string prestack_mnemonic(const prestack_request& r) {
    const std::string name = base_name(r.path);
    if (!r.header.is_3d) return name + " CDPs";
    const int line = static_cast<int>(std::trunc(r.selected_line));
    return name + (r.header.crossline_selected ? " x-line " : " in-line ") + std::to_string(line);
}

int64_t prestack_trace_offset(int32_t t, int32_t samples, int32_t bytes) {
    return segy_trace_offset(int64_t{t} + 1, samples, bytes);
}

int prestack_read_curves(plat::hwnd owner, prestack_request* request, float time_step, const well_log* depth_to_time,
                         float depth_step, prestack_curves* out) {
    // Written as a negation so that a NaN step is refused too; read_one divides by the step.
    if (!request || !out || !depth_to_time || !(time_step > 0)) {
        err_set(reader, ERR_INTERNAL, nullptr, nullptr);
        return -1;
    }
    if (!request->reload && !request->cached) {
        err_set(reader, ERR_INTERNAL, "No pre-stack index was given to read with.", nullptr);
        return -1;
    }
    request_index index(owner, request);
    if (!index.get()) return -1;
    std::vector<int32_t> list;
    if (prestack_trace_list(index.get(), request, &list) == 0) return -1;
    segy_source f;
    if (open_source(request->path, &f) != 0) return -1;
    float scalar = 0;
    const bool maker = valid_start_time(f.fh, request->path.c_str(), f.swap, 0, f.samples, &scalar, f.bytes) == 1;

    well_log& c = out->time;
    // From here a failure can leave the curve partly filled, so out counts only after a return of
    // 0.
    c = well_log{};
    c.type = CRV_PRESTACK;
    c.index_kind = td::index_time;
    time_now(&c.time_stamp);
    const std::string name = prestack_mnemonic(*request);
    // copy adds no terminator: the closing zero has to come from the reset above.
    name.copy(c.desc.name, sizeof c.desc.name - 1);
    c.desc.flags2 |= 0x1;
    c.trace_int1 = 1;
    c.trace_count = static_cast<int32_t>(list.size());
    td::time_start(&c) = request->header.start_time;
    td::time_end(&c) = request->header.start_time + float(f.samples * f.exact_interval());
    td::time_step(&c) = time_step;
    if (read_listed(f, *request, list, maker, time_step, &c) != 0) return -1;
    // Must run before the depth copy, which is made from this curve.
    out->one_signed = trace_normalise(&c, c.trace_count, scalar >= 0.01f);
    out->layout_text = layout_text(request->header);
    out->depth = td_make_depth_trace(&c, depth_to_time, depth_step);
    if (!out->depth || err_code()) {
        err_trace(reader, "%s", "Error making depth trace");
        return -1;
    }
    return 0;
}
