// Horizon files: reading, writing and releasing a curve node's horizons.
#include "display/seismic/horizon_files.h"

#include "platform/sys/file_io.h"
#include "platform/sys/files.h"
#include "store/base/errors.h"
#include "store/editing/curve_node.h"
#include "store/well/curve_records.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <span>

namespace {

namespace L = horizon_layout;
using layout::field;
using layout::ftype;

const char* const load_name = "load_horizons()";
const char* const save_name = "save_horizons()";

void report(const char* name, const std::string& message, const char* title) {
    err_set(name, ERR_CONTENT, message.c_str(), title);
}
void load_fault(const std::string& message) { report(load_name, message, "Error Loading Horizons"); }
void save_fault(const std::string& message) { report(save_name, message, "Error Saving Horizons"); }

// A record is its fixed part, four bytes for a time and four for a trace number per point, and the
// last value from version 2 on. Three points take 108 + 24 + 4 = 136 bytes in version 2 and 132 in
// version 1. The sum is 64-bit so that a damaged point count can be compared with the file size
// without overflowing.
int64_t record_size(int64_t points, int32_t version) {
    return L::record_fixed + 8 * points + (version >= 2 ? 4 : 0);
}

// The fields of a record that follow its fixed part.
field times_field(int at, int n) { return {at + L::record_fixed, 4 * n, ftype::f32, "times"}; }
// The point arrays lie one after the other, so each place depends on the point count: in a record
// at 0 with three points the times start at 108, the trace numbers at 120 and the last value at
// 132.
field traces_field(int at, int n) { return {at + L::record_fixed + 4 * n, 4 * n, ftype::i32, "trace numbers"}; }
field last_field(int at, int n) { return {at + L::record_fixed + 8 * n, 4, ftype::i32, "last value"}; }
field array_field(int at, int32_t traces) { return {at, 4 * traces, ftype::i32, "per-trace array"}; }

// A per-trace array of exactly `traces` entries (missing entries as 0).
std::vector<int32_t> fitted(const std::vector<int32_t>& v, int32_t traces) {
    // Cutting before padding handles both cases: five entries for three traces keep the first
    // three, two entries for four traces gain two zeros. A negative count would turn huge as
    // size_t, so horizon_encode clamps it first.
    std::vector<int32_t> out(v.begin(), v.begin() + std::min<size_t>(v.size(), size_t(traces)));
    out.resize(size_t(traces), 0);
    return out;
}

// The set of a node: its time copy's when that has one, else its curve's.
horizon_set* node_set(const curve_node* node, int32_t* owner) {
    // A time copy without horizons falls through to the curve, so owner is 1 only when the
    // returned set hangs from the time copy. save_horizons picks the trace count by it.
    if (node->time_copy && node->time_copy->horizons) {
        *owner = 1;
        return node->time_copy->horizons;
    }
    *owner = 0;
    return node->curve ? node->curve->horizons : nullptr;
}

// Only a failed open sets missing, which load_horizons takes as a curve without horizons. A failed
// seek or a short read returns false with missing clear and is reported as a fault.
bool read_whole(const std::string& path, std::vector<uint8_t>* out, bool* missing) {
    plat::file_ops& io = plat::file_layer();
    const int fh = io.open(path.c_str(), plat::f_read);
    *missing = fh < 0;
    if (fh < 0) return false;
    const int64_t size = io.seek(fh, 0, plat::seek_end);
    bool ok = size >= 0;
    if (ok && size > 0) {
        out->resize(size_t(size));
        ok = io.read_at(fh, out->data(), out->size(), 0) == static_cast<long>(size);
    }
    io.close(fh);
    return ok;
}

// Writes beside the file and renames over it, so a failed write leaves the
// horizons that were there.
bool write_whole(const std::string& segy_path, const std::vector<uint8_t>& bytes, std::string* message) {
    const std::string path = horizon_path(segy_path);
    plat::file_ops& io = plat::file_layer();
    const std::string temp = path + ".new";
    const int fh = io.open(temp.c_str(), plat::f_write | plat::f_create | plat::f_truncate);
    if (fh < 0) {
        *message = "Could not create horizon file for:\n " + segy_path;
        return false;
    }
    // A short write counts as a failure. The close is a statement of its own so that it runs even
    // after a failed write, and both results are checked before the new file may replace the old
    // one.
    const bool written = io.write(fh, bytes.data(), bytes.size()) == static_cast<long>(bytes.size());
    const bool closed = io.close(fh) == 0;
    if (!written || !closed || !plat::publish_file(temp, path)) {
        io.remove(temp.c_str());
        *message = "Could not write the horizon file " + path;
        return false;
    }
    return true;
}

// Decodes the record at *at and moves *at past it, which is how horizon_decode walks records of
// differing lengths.
bool decode_horizon(std::span<const uint8_t> all, int64_t* at, int32_t version, horizon* h) {
    layout::reader in(all);
    const int base = static_cast<int>(*at);
    in(field{base + L::name.offset, L::name.width, ftype::text, "name"}, h->name);
    in(field{base + L::values.offset, L::values.width, ftype::i32, "values"}, h->values);
    in(field{base + L::floats.offset, L::floats.width, ftype::f32, "floats"}, h->floats);
    int32_t n = 0;
    in(field{base + L::points.offset, 4, ftype::i32, "point count"}, n);
    // The whole record must fit before the vectors are sized; otherwise a damaged point count
    // could ask for far more memory than the file could fill.
    if (in.overran() || n < 0 || *at + record_size(n, version) > int64_t(all.size())) return false;
    h->times.resize(size_t(n));
    h->traces.resize(size_t(n));
    in(times_field(base, n), std::span<float>(h->times));
    in(traces_field(base, n), std::span<int32_t>(h->traces));
    // Version 1 records end after the trace numbers, so last becomes 1 for them. Saving writes
    // version 2 and stores that 1 in the file.
    if (version >= 2)
        in(last_field(base, n), h->last);
    else
        h->last = 1;
    *at += record_size(n, version);
    return !in.overran();
}

} // namespace

std::string horizon_path(const std::string& segy_path) {
    const size_t slash = segy_path.find_last_of("/\\");
    const size_t name = slash == std::string::npos ? 0 : slash + 1;
    // The search starts behind the last slash: in /d.1/line.a.sgy the name starts at 5 and the dot
    // is found at 9, which gives /d.1/line.hor.
    const size_t dot = segy_path.find('.', name);
    if (dot == std::string::npos) return segy_path + ".hor";
    return segy_path.substr(0, dot) + ".hor";
}

std::vector<uint8_t> horizon_encode(const horizon_set& set, int32_t traces) {
    traces = std::max(traces, 0);
    // Covers the header, both per-trace arrays, the horizon count and four closing bytes, which
    // stay zero from the buffer's fill. With 10 traces and no horizons that is 244 + 80 + 4 + 4 =
    // 332 bytes.
    int64_t size = L::arrays + 8 * int64_t{traces} + 4 + 4;
    for (const horizon& h : set.horizons) size += record_size(int64_t(h.times.size()), L::written_version);
    std::vector<uint8_t> bytes(size_t(size), 0);
    layout::writer out(bytes);
    out.text_as_is(L::signature, L::signature_text, 40);
    out(L::version, L::written_version);
    out.text_as_is(L::text1, set.text1, sizeof set.text1);
    out.text_as_is(L::text2, set.text2, sizeof set.text2);
    out.text_as_is(L::text3, set.text3, sizeof set.text3);
    out(L::value, set.value);
    out(L::owner, set.owner);
    const std::vector<int32_t> a = fitted(set.a, traces), b = fitted(set.b, traces);
    out(array_field(L::arrays, traces), std::span<const int32_t>(a));
    out(array_field(L::arrays + 4 * traces, traces), std::span<const int32_t>(b));
    int at = L::arrays + 8 * traces;
    out(field{at, 4, ftype::i32, "horizon count"}, static_cast<int32_t>(set.horizons.size()));
    at += 4;
    for (const horizon& h : set.horizons) {
        const int n = static_cast<int>(std::min(h.times.size(), h.traces.size()));
        out.text_as_is(field{at, 64, ftype::text, "name"}, h.name, sizeof h.name);
        out(field{at + L::values.offset, L::values.width, ftype::i32, "values"}, std::span<const int32_t>(h.values));
        out(field{at + L::floats.offset, L::floats.width, ftype::f32, "floats"}, std::span<const float>(h.floats));
        out(field{at + L::points.offset, 4, ftype::i32, "point count"}, static_cast<int32_t>(h.times.size()));
        out(times_field(at, n), std::span<const float>(h.times.data(), size_t(n)));
        out(traces_field(at, n), std::span<const int32_t>(h.traces.data(), size_t(n)));
        out(last_field(at, n), h.last);
        at += static_cast<int>(record_size(int64_t(h.times.size()), L::written_version));
    }
    return bytes;
}

// Each count is checked against the bytes left before anything is sized by it. When the result is
// not 0, out may be partly filled and must be dropped, as load_horizons does.
int horizon_decode(const std::vector<uint8_t>& bytes, int32_t curve_traces, int32_t time_traces, horizon_set* out) {
    const std::span<const uint8_t> all(bytes);
    layout::reader in(all);
    int32_t version = 0;
    in(L::version, version);
    if (in.overran()) {
        load_fault("The horizon file is too short to hold its header.");
        return 1;
    }
    if (version < 1) return -1;
    in(L::text1, out->text1);
    in(L::text2, out->text2);
    in(L::text3, out->text3);
    in(L::value, out->value);
    in(L::owner, out->owner);
    // Only 1 selects the time copy; other values mean the curve. On a node without a time copy an
    // owner of 1 gives -1 here and is refused by the next check.
    const int32_t traces = out->owner == 1 ? time_traces : curve_traces;
    if (traces < 0 || L::arrays + 8 * int64_t{traces} + 4 > int64_t(all.size())) {
        load_fault("The horizon file does not match the traces of its curve.");
        return 1;
    }
    out->a.resize(size_t(traces));
    out->b.resize(size_t(traces));
    in(array_field(L::arrays, traces), std::span<int32_t>(out->a));
    in(array_field(L::arrays + 4 * traces, traces), std::span<int32_t>(out->b));
    int32_t count = 0;
    in(field{L::arrays + 8 * traces, 4, ftype::i32, "horizon count"}, count);
    int64_t at = L::arrays + 8 * int64_t{traces} + 4;
    // Each horizon takes at least its fixed part, so a count the file cannot
    // hold is known before anything is made for it.
    if (count < 0 || count > (int64_t(all.size()) - at) / record_size(0, version)) {
        load_fault("The horizon file is shorter than its horizon count.");
        return 1;
    }
    out->horizons.resize(size_t(count));
    for (horizon& h : out->horizons)
        if (!decode_horizon(all, &at, version, &h)) {
            load_fault("The horizon file is shorter than its horizons.");
            return 1;
        }
    return 0;
}

int load_horizons(curve_node* node) {
    if (!node || !node->curve || !node->texts[0]) return 0;
    const std::string path = horizon_path(node->texts[0]);
    std::vector<uint8_t> bytes;
    bool missing = false;
    if (!read_whole(path, &bytes, &missing)) {
        if (missing) return 0;
        load_fault("Could not read the horizon file " + path);
        return 1;
    }
    if (bytes.empty()) return 0;
    // The file is decoded into a separate set, so a refused file leaves the horizons the node
    // already has untouched.
    auto set = std::make_unique<horizon_set>();
    const int32_t time_traces = node->time_copy ? node->time_copy->trace_count : -1;
    const int rc = horizon_decode(bytes, node->curve->trace_count, time_traces, set.get());
    if (rc != 0) return rc < 0 ? 0 : 1;
    free_horizons(node);
    // The node owns the set from here, and both curves get the same pointer. Whoever replaces or
    // releases it must treat both together, as free_horizons does.
    horizon_set* shared = set.release();
    node->curve->horizons = shared;
    if (node->time_copy) node->time_copy->horizons = shared;
    return 0;
}

int save_horizons(curve_node* node) {
    if (!node) return 0;
    int32_t owner = 0;
    horizon_set* set = node_set(node, &owner);
    if (!set) return 0;
    if (!node->texts[0]) {
        save_fault("The curve has no SEG-Y file to keep its horizons beside.");
        return 1;
    }
    // The flag is written to the file and tells a later load whose trace count the arrays follow,
    // so it must be set before encoding.
    set->owner = owner;
    const well_log* curve = owner ? node->time_copy : node->curve;
    std::string message;
    std::vector<uint8_t> bytes;
    try {
        bytes = horizon_encode(*set, curve->trace_count);
    } catch (const std::bad_alloc&) {
        save_fault("Could not allocate memory to write the horizon file.");
        return 1;
    }
    if (!write_whole(node->texts[0], bytes, &message)) {
        save_fault(message);
        return 1;
    }
    return 0;
}

void free_horizons(curve_node* node) {
    if (!node) return;
    horizon_set* sets[2] = {node->curve ? node->curve->horizons : nullptr,
                            node->time_copy ? node->time_copy->horizons : nullptr};
    delete sets[0];
    // After load_horizons both pointers name one set, which must be deleted once. Clearing both
    // afterwards lets a second call find nothing to delete.
    if (sets[1] != sets[0]) delete sets[1];
    if (node->curve) node->curve->horizons = nullptr;
    if (node->time_copy) node->time_copy->horizons = nullptr;
}
