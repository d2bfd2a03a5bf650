// The P9 record: codecs of its three stored lengths, reader and writer, and
// the oldest revision's record.
#include "store/synthetics/p9_records.h"

#include "store/base/errors.h"
#include "store/records/field_layout.h"
#include "store/well/well_file.h"
#include "store/well/well_record_io.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {

using layout::field;
using layout::ftype;

// Pair counts above this are no extension any writer made.
constexpr int32_t max_pair_count = 1024;
// Replaces a value e of zero or less in p9_decode; old_p9_decode keeps the stored value.
constexpr float default_value_e = 10.0f;

// Offsets from the end of the variable part (D).
namespace at {
// These offsets count from D, the fixed size plus V, and not from the start of the record.
constexpr int control_kind = 0, control_value1 = 4, control_value2 = 8, curve_code = 12, curve_instance = 16;
constexpr int block3_int = 20, block3_floats = 24;
constexpr int value_a = 32, value_b = 36, value_c = 40, value_d = 44, value_e = 48, value_f = 52;
constexpr int short_tail = 56;              // the oldest length ends with the tail here
// Offset 56 has two meanings: the tail in the oldest length, the wavelet's ints in the longer
// ones. Offset 88 likewise holds either the later length's tail or the extension flag.
constexpr int wavelet_ints = 56, wavelet_f1 = 72, control_floats = 76, wavelet_f2 = 84;
constexpr int middle_tail = 88;             // the later length ends with the tail here
// The pair count is the last of the six ints at 132, thus at 152, directly before the pairs.
constexpr int ext_flag = 88, ext_ints1 = 92, ext_floats = 108, ext_ints2 = 132, ext_pairs = 156;
constexpr int no_ext_tail = 92;
constexpr int tail_size = 16;
} // namespace at

// Fields at offsets known only when the variable part has been read.
field i32_at(int offset) { return {offset, 4, ftype::i32, "int"}; }
field f32_at(int offset) { return {offset, 4, ftype::f32, "float"}; }
// The width is that of the whole run: ten floats make a field of 40 bytes.
field f32s_at(int offset, int n) { return {offset, 4 * n, ftype::f32, "floats"}; }
field i32s_at(int offset, int n) { return {offset, 4 * n, ftype::i32, "ints"}; }

// One template serves reader and writer, so the two cannot drift apart. The head takes 4 + 40 + 4
// + 4 = 52 bytes and appears both at the start of a record and at the start of each time-variant
// entry.
template <class Io, class W> void wavelet_head(Io& io, W& w, int base) {
    io(i32_at(base), w.kind);
    io(f32s_at(base + 4, 10), w.params);
    io(f32_at(base + 44), w.value);
    io(i32_at(base + 48), w.ivalue);
}

// Covers D+20 to D+55, which the three stored lengths share. The oldest revision has these fields
// 8 bytes earlier and reads them itself.
template <class Io, class B> void block3_and_values(Io& io, B& rec, int d) {
    io(i32_at(d + at::block3_int), rec.block3.ivalue);
    io(f32s_at(d + at::block3_floats, 2), rec.block3.floats);
    io(f32_at(d + at::value_a), rec.values.a);
    io(i32_at(d + at::value_b), rec.values.b);
    io(i32_at(d + at::value_c), rec.values.c);
    io(f32_at(d + at::value_d), rec.values.d);
    io(f32_at(d + at::value_e), rec.values.e);
    io(f32_at(d + at::value_f), rec.values.f);
}

// Writes no terminator and no padding, so the target must already be zeroed, as the buffer of
// p9_encode is.
void put_name(std::span<uint8_t> out, const char* name) {
    size_t n = strnlen(name, p9_file_name_size - 1);
    std::memcpy(out.data(), name, n);
}

// Clearing the target and copying at most one byte less than its size leaves the name terminated
// even when the stored bytes hold no zero.
void get_name(std::span<const uint8_t> in, char* name) {
    std::memset(name, 0, p9_file_name_size);
    size_t n = strnlen(reinterpret_cast<const char*>(in.data()), p9_file_name_size - 1);
    std::memcpy(name, in.data(), n);
}

// Reader and writer both place the tail by this clamped count, so they must keep using the same
// function.
int stored_pairs(int32_t count) { return std::clamp<int32_t>(count, 0, p9_max_pairs); }

void encode_extension(layout::writer& w, const p9_extension& e, int d) {
    w(i32s_at(d + at::ext_ints1, 4), std::span<const int32_t>(e.ints1));
    w(f32s_at(d + at::ext_floats, 6), std::span<const float>(e.floats));
    w(i32s_at(d + at::ext_ints2, 6), std::span<const int32_t>(e.ints2));
    // The count in ints2[5] may exceed the pairs present. The missing ones stay zero in the
    // cleared buffer, while the tail is still placed by ints2[5].
    int pairs = std::min<int>(stored_pairs(e.ints2[5]), static_cast<int>(e.pairs.size()));
    for (int i = 0; i < pairs; ++i)
        w(f32s_at(d + at::ext_pairs + 8 * i, 2), std::span<const float>(e.pairs[static_cast<size_t>(i)]));
}

// The extension, or false for a pair count no writer made.
bool decode_extension(layout::reader& r, p9_extension* e, int d) {
    r(i32s_at(d + at::ext_ints1, 4), e->ints1);
    r(f32s_at(d + at::ext_floats, 6), e->floats);
    r(i32s_at(d + at::ext_ints2, 6), e->ints2);
    int32_t count = e->ints2[5];
    // Must come before the assign: a negative count would turn into a huge size. Counts between
    // p9_max_pairs and the limit are accepted, and the vector then keeps the full count.
    if (count < 0 || count > max_pair_count) return false;
    e->pairs.assign(static_cast<size_t>(count), {0.0f, 0.0f});   // pairs not stored stay zero
    for (int i = 0; i < stored_pairs(count); ++i) {
        float pair[2] = {};
        r(f32s_at(d + at::ext_pairs + 8 * i, 2), pair);
        e->pairs[static_cast<size_t>(i)] = {pair[0], pair[1]};
    }
    return true;
}

void encode_tail(layout::writer& w, const int32_t* tail, int offset) {
    w(i32s_at(offset, 4), std::span<const int32_t>(tail, 4));
}

// The variable part of either record form: V, or -1 when it does not fit.
int decode_variable(std::span<const uint8_t> header, p9_wavelet* w) {
    // The caller must have checked that p9_fixed_size bytes are there, since subspan does not.
    // Kinds other than the two below have no variable part, so V is 0.
    std::span<const uint8_t> rest = header.subspan(p9_fixed_size);
    if (w->kind == WAVELET_TIME_VARIANT) return get_timevariant(rest, w);
    if (w->kind == WAVELET_FILE) return get_wavelet_file(rest, w);
    return 0;
}

} // namespace

// Gives V, the length of the variable part, which fixes where D lies. Two time-variant entries,
// one of them of kind WAVELET_FILE, take 4 + 2 x 52 bytes plus one file name.
int p9_size(const p9_wavelet* w) {
    if (!w) return 0;
    if (w->kind == WAVELET_FILE) return p9_file_name_size;
    if (w->kind != WAVELET_TIME_VARIANT) return 0;
    int size = 4;
    for (const p9_tv_entry& e : w->tv) size += p9_entry_size + (e.kind == WAVELET_FILE ? p9_file_name_size : 0);
    return size;
}

// Needs a wavelet of kind WAVELET_TIME_VARIANT, because p9_size counts entries for that kind
// alone. Returns the bytes used, or -1 before anything is written.
int put_timevariant(const p9_wavelet* w, std::span<uint8_t> out) {
    if (out.size() < static_cast<size_t>(p9_size(w))) return -1;
    layout::writer wr(out);
    // The count comes from the vector and not from tv_count, so it agrees with the entries that
    // follow.
    int32_t count = static_cast<int32_t>(w->tv.size());
    wr(i32_at(0), count);
    int offset = 4;
    for (const p9_tv_entry& e : w->tv) {
        wavelet_head(wr, e, offset);
        offset += p9_entry_size;
        if (e.kind == WAVELET_FILE) {
            put_name(out.subspan(static_cast<size_t>(offset)), e.file_name);
            offset += p9_file_name_size;
        }
    }
    return offset;
}

int put_wavelet_file(const p9_wavelet* w, std::span<uint8_t> out) {
    if (out.size() < static_cast<size_t>(p9_file_name_size)) return -1;
    put_name(out, w->file_name);
    return p9_file_name_size;
}

int get_timevariant(std::span<const uint8_t> in, p9_wavelet* w) {
    layout::reader r(in);
    int32_t count = 0;
    // The overrun test has to stand first in the condition below: with fewer than 4 bytes
    // in.size() - 4 would wrap round.
    r(i32_at(0), count);
    // Every entry takes at least 52 bytes: a count the record cannot hold is
    // refused before anything is allocated.
    if (r.overran() || count < 0 || static_cast<size_t>(count) > (in.size() - 4) / p9_entry_size) return -1;
    std::vector<p9_tv_entry> entries(static_cast<size_t>(count));
    size_t offset = 4;
    for (p9_tv_entry& e : entries) {
        // The count check assumed 52 bytes an entry, but file names take more, so the room is
        // checked again here. As offset never passes in.size(), the subtraction cannot wrap.
        if (in.size() - offset < static_cast<size_t>(p9_entry_size)) return -1;
        wavelet_head(r, e, static_cast<int>(offset));
        offset += p9_entry_size;
        if (e.kind == WAVELET_FILE) {
            if (in.size() - offset < static_cast<size_t>(p9_file_name_size)) return -1;
            get_name(in.subspan(offset), e.file_name);
            offset += p9_file_name_size;
        }
    }
    // The wavelet's count and entries change only now, so a refused record leaves them as they
    // were.
    w->tv_count = count;
    w->tv = std::move(entries);
    return static_cast<int>(offset);
}

int get_wavelet_file(std::span<const uint8_t> in, p9_wavelet* w) {
    if (in.size() < static_cast<size_t>(p9_file_name_size)) return -1;
    get_name(in, w->file_name);
    return p9_file_name_size;
}

// The result always has V + p9_written_tail bytes, with or without an extension. Bytes not written
// below stay zero, which the names and missing pairs rely on.
std::vector<uint8_t> p9_encode(const p9_record* rec) {
    const p9_wavelet& wv = rec->wavelet;
    int v = p9_size(&wv);
    std::vector<uint8_t> out(static_cast<size_t>(v + p9_written_tail), 0);
    layout::writer w(out);
    wavelet_head(w, wv, 0);
    std::span<uint8_t> variable = std::span<uint8_t>(out).subspan(p9_fixed_size);
    if (wv.kind == WAVELET_TIME_VARIANT) put_timevariant(&wv, variable);
    if (wv.kind == WAVELET_FILE) put_wavelet_file(&wv, variable);

    int d = p9_fixed_size + v;
    const p9_control& c = rec->control;
    int32_t zero = 0;
    // Kind 0 stores the curve code and instance and zeroes the two values; kind 1 does the
    // reverse. Other kinds store all four as given.
    w(i32_at(d + at::control_kind), c.kind);
    w(i32_at(d + at::control_value1), c.kind == 0 ? zero : c.value1);
    w(i32_at(d + at::control_value2), c.kind == 0 ? zero : c.value2);
    w(i32_at(d + at::curve_code), c.kind == 1 ? zero : c.curve_code);
    w(i32_at(d + at::curve_instance), c.kind == 1 ? zero : c.curve_instance);
    block3_and_values(w, *rec, d);
    w(i32s_at(d + at::wavelet_ints, 4), std::span<const int32_t>(wv.ints));
    w(f32_at(d + at::wavelet_f1), wv.f1);
    w(f32s_at(d + at::control_floats, 2), std::span<const float>(c.floats));
    w(f32_at(d + at::wavelet_f2), wv.f2);
    int32_t flag = wv.ext ? 1 : 0;
    w(i32_at(d + at::ext_flag), flag);
    // Without an extension the tail follows the flag directly; with one it follows the stored
    // pairs, so 3 pairs put it at D + 156 + 24 = D + 180.
    int tail = d + at::no_ext_tail;
    if (wv.ext) {
        encode_extension(w, *wv.ext, d);
        tail = d + at::ext_pairs + 8 * stored_pairs(wv.ext->ints2[5]);
    }
    encode_tail(w, rec->tail, tail);
    return out;
}

// Decodes into a local record and moves it to out at the end, so a refused record leaves out
// unchanged.
int p9_decode(std::span<const uint8_t> header, p9_record* out) {
    if (header.size() < static_cast<size_t>(p9_fixed_size)) return ERR_CONTENT;
    p9_record rec;
    layout::reader r(header);
    wavelet_head(r, rec.wavelet, 0);
    int v = decode_variable(header, &rec.wavelet);
    if (v < 0) return ERR_CONTENT;
    int d = p9_fixed_size + v;
    size_t length = header.size();

    p9_control& c = rec.control;
    r(i32_at(d + at::control_kind), c.kind);
    r(i32_at(d + at::control_value1), c.value1);
    r(i32_at(d + at::control_value2), c.value2);
    r(i32_at(d + at::curve_code), c.curve_code);
    r(i32_at(d + at::curve_instance), c.curve_instance);
    block3_and_values(r, rec, d);
    // Because of this, a record stored with e at zero comes back as 10 and is written that way if
    // put again.
    if (rec.values.e <= 0) rec.values.e = default_value_e;

    // The length tells the form: the oldest ends with its tail at D+56, the
    // later one at D+88, the current one carries the extension flag there.
    int tail;
    // The oldest form ends at D + 56 + 16 = D + 72. Anything longer has the wavelet's ints where
    // its tail would be.
    if (length <= static_cast<size_t>(d + at::short_tail + at::tail_size)) {
        tail = d + at::short_tail;
    } else {
        r(i32s_at(d + at::wavelet_ints, 4), rec.wavelet.ints);
        r(f32_at(d + at::wavelet_f1), rec.wavelet.f1);
        r(f32s_at(d + at::control_floats, 2), c.floats);
        r(f32_at(d + at::wavelet_f2), rec.wavelet.f2);
        // This limit counts from the start of the record plus V, unlike the D-based one above.
        if (length <= static_cast<size_t>(v + 200)) {
            tail = d + at::middle_tail;
        } else {
            int32_t flag = 0;
            r(i32_at(d + at::ext_flag), flag);
            tail = d + at::no_ext_tail;
            // A flag other than 1 is taken as no extension.
            if (flag == 1) {
                p9_extension e;
                if (!decode_extension(r, &e, d)) return ERR_CONTENT;
                // Must match the tail position in p9_encode, including the clamp.
                tail = d + at::ext_pairs + 8 * stored_pairs(e.ints2[5]);
                rec.wavelet.ext = std::move(e);
            }
        }
    }
    // Read last, as its place depends on the form and on the pair count.
    r(i32s_at(tail, 4), rec.tail);
    *out = std::move(rec);
    return 0;
}

// Shares the head and variable part with p9_decode, but has no curve code or instance, so from
// block 3 on the fields lie 8 bytes nearer to D. It reads no tail, wavelet ints or extension;
// those members keep their initial values.
int old_p9_decode(std::span<const uint8_t> header, p9_record* out) {
    if (header.size() < static_cast<size_t>(p9_fixed_size)) return ERR_CONTENT;
    p9_record rec;
    layout::reader r(header);
    wavelet_head(r, rec.wavelet, 0);
    int v = decode_variable(header, &rec.wavelet);
    if (v < 0) return ERR_CONTENT;
    int d = p9_fixed_size + v;
    r(i32_at(d), rec.control.kind);
    r(i32_at(d + 4), rec.control.value1);
    r(i32_at(d + 8), rec.control.value2);
    r(i32_at(d + 12), rec.block3.ivalue);
    r(f32s_at(d + 16, 2), rec.block3.floats);
    r(f32_at(d + 24), rec.values.a);
    r(i32_at(d + 28), rec.values.b);
    r(i32_at(d + 32), rec.values.c);
    r(f32_at(d + 36), rec.values.d);
    r(f32_at(d + 40), rec.values.e);
    r(f32_at(d + 44), rec.values.f);
    *out = std::move(rec);
    return 0;
}

namespace {

// Copies the malloc'd header into the vector and frees it before looking at the result, so the
// error return has nothing to release. An error reported by err_code() fails the read even when rc
// is 0.
int read_header(r3_handle handle, int key, int subkey, const char* name, std::vector<uint8_t>* out) {
    unsigned char* header = nullptr;
    int length = 0;
    int rc = R3READ(handle, REC_P9, key, subkey, &header, &length, nullptr, nullptr);
    if (header && length > 0) out->assign(header, header + length);
    std::free(header);
    if (rc != 0 || err_code()) {
        err_trace(name, nullptr);
        return -1;
    }
    return 0;
}

// Both getters run through here and differ in the decoder and key they pass. A failed read is
// traced by read_header, so just the decode failure sets an error of its own.
template <class Decode>
int get_record(r3_handle handle, p9_record* rec, int key, int subkey, const char* name, Decode decode) {
    if (!rec) {
        err_set(name, ERR_ARGUMENT, nullptr, nullptr);
        return -1;
    }
    return well_io::guarded(name, -1, [&] {
        std::vector<uint8_t> header;
        if (read_header(handle, key, subkey, name, &header) != 0) return -1;
        if (decode(header, rec) != 0) {
            err_set(name, ERR_CONTENT, "Damaged P9 record", nullptr);
            return -1;
        }
        return 0;
    });
}

} // namespace

// Returns 0 or -1. The result is moved into rec, which must therefore be a constructed record and
// not raw memory.
int WELL_GETP9RECORD(r3_handle handle, p9_record* rec, int key, int subkey) {
    return get_record(handle, rec, key, subkey, "WELL_GETP9RECORD", p9_decode);
}

// The key is fixed at 1; callers choose the subkey alone.
int old_well_getp9record(r3_handle handle, p9_record* rec, int subkey) {
    return get_record(handle, rec, 1, subkey, "old_well_getp9record", old_p9_decode);
}

// Writes the current form whatever form the record was read from, so getting and putting an older
// record converts it.
int WELL_PUTP9RECORD(r3_handle handle, const p9_record* rec, int key, int subkey) {
    if (!rec) {
        err_set("WELL_PUTP9RECORD", ERR_ARGUMENT, nullptr, nullptr);
        return -1;
    }
    return well_io::guarded("WELL_PUTP9RECORD", -1, [&] {
        std::vector<uint8_t> header = p9_encode(rec);
        // No data part: a longer record written before must not leave its
        // tail behind as one.
        int rc = well_io::replace(handle, REC_P9, key, subkey, header, {}, "WELL_PUTP9RECORD", "Error writing P9 record");
        return rc ? -1 : 0;
    });
}
