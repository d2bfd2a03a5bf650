// Opening a SEG-Y file: headers, sample type, byte order, trace geometry,
// and the extension fields of our own writer.
#include "display/segy/segy_file.h"

#include "platform/sys/file_io.h"
#include "store/base/build_variant.h"
#include "store/base/errors.h"
#include "store/records/byte_order.h"

#include <array>
#include <climits>
#include <utility>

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

bool is_c(uint8_t b) { return b == 'C' || b == 'c'; }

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
    if (n > 0 && n <= L::max_samples) return n;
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

} // namespace

int segy_needs_swap(int32_t type) {
    const bool little_type = type == SEGY_IEEE_LITTLE || type == SEGY_INT32_LITTLE || type == SEGY_INT16_LITTLE ||
                             type == SEGY_INT8_LITTLE;
    return byte_order_swap() ? little_type : !little_type;
}

int segy_bytes_per_sample(int32_t type) { return type <= 5 ? 4 : type <= 8 ? 2 : 1; }

int readsegy(const char* path, int32_t* type, int32_t* traces, int32_t* samples, int32_t* interval, int32_t* bytes,
             int32_t* swap) {
    *type = *traces = *samples = *interval = *bytes = *swap = -1;
    const int fh = path ? plat::file_layer().open(path, plat::f_read) : -1;
    if (fh < 0) {
        // The earlier build reports a file it cannot open at once.
        if constexpr (earlier_build) err_warn_clear("readsegy", ERR_OPEN, path, nullptr);
        return SEGY_INVALID_HANDLE;
    }
    std::array<uint8_t, L::text_read> text{};
    if (!read_exact(fh, text.data(), text.size(), L::text_header)) return refuse(fh, path, "Error reading ASCII Header");
    const bool ascii = is_c(text[0]) && is_c(text[80]);
    std::array<uint8_t, L::binary_size> bin{};
    if (!read_exact(fh, bin.data(), bin.size(), L::binary_header)) return refuse(fh, path, "Error reading BINARY Header");

    const int code = host_i16(bin.data() + L::format.offset);
    const int as_read = host_i16(bin.data() + L::samples.offset);
    const int t = byte_order_swap() ? type_big_host(code, ascii, as_read) : type_little_host(code, ascii, as_read);
    if (t < 0 || !known_to_this_build(code)) return refuse(fh, path, "Error reading SEGY format");
    const int b = segy_bytes_per_sample(t);
    int32_t sw = segy_needs_swap(t);
    if (sw) {
        exchange2(bin.data() + L::interval.offset);
        exchange2(bin.data() + L::samples.offset);
    }
    const int n = samples_per_trace(bin.data(), &sw);
    if (n <= 0) return refuse(fh, path, "Error reading SEGY format");
    const int64_t size = file_size(fh);
    if (size < 0) return refuse(fh, path, "Error reading SEGY format");
    const int64_t count = (size - L::first_trace) / (L::trace_header + int64_t{n} * b);
    if (count <= 0) return refuse(fh, path, "SEGY file holds no complete trace");

    *type = t;
    *traces = static_cast<int32_t>(std::min<int64_t>(count, INT32_MAX));
    *samples = n;
    *interval = host_i16(bin.data() + L::interval.offset);
    *bytes = b;
    *swap = sw;
    return fh;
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
