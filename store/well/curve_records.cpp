// Curve records: descriptor codecs, the three stored shapes, the readers,
// the writer and the companion lookups.
#include "store/well/curve_records.h"

#include "store/base/errors.h"
#include "store/records/byte_order.h"
#include "store/well/well_file.h"
#include "store/well/well_record_io.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {

using layout::field;
using layout::ftype;

constexpr const char* log_exists = "Log structure exists";

// ---- descriptor ----------------------------------------------------------

// The fields both forms store alike; values, the four words at 96 and the
// display ints differ by form and are passed in.
template <class Io, class D, class Values, class Display>
void desc_fields(Io& io, D& d, Values values, Display display_rest) {
    using namespace crv_rec;
    // Io is either layout::writer or layout::reader, so this one list of calls both packs and
    // unpacks. A field added here reaches both directions and both forms at once.
    io(d_name, d.name);
    io(d_short_code, d.short_code);
    io(d_unit_system, d.unit_system);
    io(d_units, d.units);
    io(d_second_units, d.second_units);
    io(d_values, values);
    io(d_display1, d.display[0]);
    io(d_display_rest, display_rest);
    io(d_text1, d.text1);
    io(d_int1, d.int1);
    io(d_int2, d.int2);
    io(d_text2, d.text2);
    io(d_text3, d.text3);
}

// Form A is the one used when index_kind is 0. Its five further display ints live in display[6] to
// display[10], and it carries the depth range and step. It leaves display[1] to display[5] and
// values[6] to values[9] alone in either direction.
template <class Io, class D> void desc_fields_a(Io& io, D& d) {
    using namespace crv_rec;
    desc_fields(io, d, std::span<float>(d.values, 6), std::span<int32_t>(d.display + 6, 5));
    io(d_depth_units, d.depth_units);
    io(d_top_depth, d.top_depth);
    io(d_bottom_depth, d.bottom_depth);
    io(d_step, d.step);
}

// Form B serves a nonzero index_kind. It keeps ten values, the last four at their own offset, and
// uses display[1] to display[5]. It has no depth range or step, so unpacking it leaves those
// members as they were.
template <class Io, class D> void desc_fields_b(Io& io, D& d) {
    using namespace crv_rec;
    desc_fields(io, d, std::span<float>(d.values, 6), std::span<int32_t>(d.display + 1, 5));
    io(d_values_b, std::span<float>(d.values + 6, 4));
}

void pack_flags(const crv_desc& d, layout::writer& w) {
    // Only the bits inside the stored masks go to the file; flags above them exist in memory alone
    // and are dropped here.
    int32_t f1 = d.flags1 & crv_rec::flags1_stored;
    int32_t f2 = d.flags2 & crv_rec::flags2_stored;
    w(crv_rec::d_flags1, f1);
    w(crv_rec::d_flags2, f2);
}

// Stored bits replace the low bits; the higher bits stay as they were.
void unpack_flags(crv_desc& d, layout::reader& r) {
    int32_t f1 = 0, f2 = 0;
    r(crv_rec::d_flags1, f1);
    r(crv_rec::d_flags2, f2);
    // Both sides are masked, so a bit in the file outside the stored mask cannot change a flag
    // that lives only in memory.
    d.flags1 = (d.flags1 & ~crv_rec::flags1_stored) | (f1 & crv_rec::flags1_stored);
    d.flags2 = (d.flags2 & ~crv_rec::flags2_stored) | (f2 & crv_rec::flags2_stored);
}

// ---- sequential fields of the two-dimensional block and text items -------

// Moves fields one after another through the layout cursors; a field that
// does not fit marks the cursor as overrun.
class seq_writer {
public:
    seq_writer(std::span<uint8_t> buffer, size_t at) : buf_(buffer), pos_(at) {}
    template <typename T> void put(T value, ftype type) {
        layout::writer w(buf_);
        w(field{static_cast<int>(pos_), static_cast<int>(sizeof(T)), type, "item"}, value);
        // The position moves on by the field's size in any case, so the buffer has to be sized for
        // the whole run beforehand; block_size_2d does that for the two-dimensional header.
        pos_ += sizeof(T);
    }
    void i32(int32_t v) { put(v, ftype::i32); }
    void f32(float v) { put(v, ftype::f32); }
    void u32(uint32_t v) { put(v, ftype::u32); }
    void bytes(const void* p, size_t n) {
        // The room is tested by subtraction after the position check, so a large n cannot wrap the
        // sum and pass.
        if (pos_ <= buf_.size() && n <= buf_.size() - pos_) std::memcpy(buf_.data() + pos_, p, n);
        pos_ += n;
    }
    // Skipped bytes keep what the buffer held, so padding is zero only because the callers
    // zero-fill first.
    void skip(size_t n) { pos_ += n; }
    size_t pos() const { return pos_; }

private:
    std::span<uint8_t> buf_;
    size_t pos_;
};

class seq_reader {
public:
    explicit seq_reader(std::span<const uint8_t> buffer, size_t at = 0) : buf_(buffer), pos_(at) {}
    // Gives 0 when the start lies past the end, where the unsigned subtraction would wrap to a
    // huge size. A header shorter than the block start therefore fails on its first read.
    size_t left() const { return pos_ <= buf_.size() ? buf_.size() - pos_ : 0; }
    bool bad() const { return bad_; }
    template <typename T> T get(ftype type) {
        T v{};
        // A read that does not fit returns zero and leaves the position in place. The bad mark is
        // never cleared, so a caller may read several fields and test bad() once at the end.
        if (left() < sizeof(T)) {
            bad_ = true;
            return v;
        }
        layout::reader r(buf_);
        r(field{static_cast<int>(pos_), static_cast<int>(sizeof(T)), type, "item"}, v);
        pos_ += sizeof(T);
        return v;
    }
    int32_t i32() { return get<int32_t>(ftype::i32); }
    float f32() { return get<float>(ftype::f32); }
    uint32_t u32() { return get<uint32_t>(ftype::u32); }
    // A run of n values; refused (bad, nothing read) when it does not fit.
    bool fits(int64_t n, size_t width) {
        // Dividing what is left avoids overflow in n * width: with 10 bytes left and a width of 4,
        // two values fit and three are refused. An earlier failed read also makes this return
        // false.
        if (n < 0 || static_cast<uint64_t>(n) > left() / width) bad_ = true;
        return !bad_;
    }
    std::span<const uint8_t> take(size_t n) {
        if (left() < n) {
            bad_ = true;
            return {};
        }
        auto s = buf_.subspan(pos_, n);
        pos_ += n;
        return s;
    }

private:
    std::span<const uint8_t> buf_;
    size_t pos_;
    bool bad_ = false;
};

} // namespace

// ---- public codecs ---------------------------------------------------------

int crv_is_2d(int type) {
    // These types carry the extra header block and the trace matrix; other types are handled as
    // text or as one-dimensional samples. Header sizing, encoding and decoding all branch on this
    // list, so changing it changes how stored records of that type are read.
    switch (type) {
    case 5005: case 5016: case 5017: case 5018: case 5025: case 5026:
    case 5027: case 5028: case 5033: case 5035: case 5036:
        return 1;
    default:
        return 0;
    }
}

namespace {

int32_t extra_length(const well_log& log) { return log.extra_list ? log.extra_list->stored_length() : 0; }

// Must agree with what encode_2d writes: 4 bytes per trace for each array present, 4 per extra
// value and 7 floats per trace of geometry. Ten traces with two arrays and geometry add 80 + 280 =
// 360 bytes to the fixed part, which has to cover the 15 words written in every case.
int64_t block_size_2d(const well_log& log) {
    // This runs before consistent_2d has refused a negative count, so the count is raised to 0
    // here. The sum is 64-bit because 28 bytes times a large trace count passes the int range.
    int64_t n = std::max(log.trace_count, 0);
    int64_t size = crv_rec::block_2d_fixed;
    for (bool present : {log.trace_values1.has_value(), log.trace_lengths.has_value(),
                         log.trace_values2.has_value(), log.trace_values3.has_value(), log.trace_flags.has_value()})
        if (present) size += 4 * n;
    size += 4 * int64_t{std::max(extra_length(log), 0)};
    if (log.trace_geometry) size += 28 * n;
    return size;
}

} // namespace

int crv_2d_block_size(const well_log* log) {
    // A null log and a type without a two-dimensional block both give 0.
    if (!log || !crv_is_2d(log->type)) return 0;
    // A size beyond the int range is reported as INT32_MAX instead of wrapping to a small or
    // negative number.
    return static_cast<int>(std::min<int64_t>(block_size_2d(*log), INT32_MAX));
}

// The offsets count from the start of the descriptor area, not of the header, so dest must be that
// area alone.
void crv_desc_pack_a(crv_desc* desc, std::span<uint8_t> dest) {
    layout::writer w(dest);
    desc_fields_a(w, *desc);
    pack_flags(*desc, w);
}

void crv_desc_pack_b(crv_desc* desc, std::span<uint8_t> dest) {
    layout::writer w(dest);
    desc_fields_b(w, *desc);
    pack_flags(*desc, w);
}

// Only the members form A stores are overwritten; start from a cleared descriptor if leftovers
// from an earlier curve would matter.
void crv_desc_unpack_a(crv_desc* dest, std::span<const uint8_t> src) {
    layout::reader r(src);
    desc_fields_a(r, *dest);
    unpack_flags(*dest, r);
}

void crv_desc_unpack_b(crv_desc* dest, std::span<const uint8_t> src) {
    layout::reader r(src);
    desc_fields_b(r, *dest);
    unpack_flags(*dest, r);
}

namespace {

// ---- the header's common start ----------------------------------------------

void encode_common(well_log& log, std::span<uint8_t> header) {
    layout::writer w(header);
    w(crv_rec::index_kind, log.index_kind);
    w(crv_rec::time_stamp, log.time_stamp);
    w(crv_rec::spare, log.spare);
    auto area = header.subspan(crv_rec::descriptor, crv_rec::desc_area);
    // The form must follow the same index_kind that was just written, because decode_common has
    // nothing else to tell the two forms apart.
    if (log.index_kind != 0)
        crv_desc_pack_b(&log.desc, area);
    else
        crv_desc_pack_a(&log.desc, area);
}

void decode_common(std::span<const uint8_t> header, well_log& log) {
    layout::reader r(header);
    // index_kind has to be read first: it decides below which descriptor form the area is unpacked
    // as.
    r(crv_rec::index_kind, log.index_kind);
    r(crv_rec::time_stamp, log.time_stamp);
    r(crv_rec::spare, log.spare);
    // A short header reads as if its missing bytes were zero.
    std::vector<uint8_t> area(crv_rec::desc_area, 0);
    // The test also keeps the unsigned subtraction in the next step from wrapping when the header
    // ends before the descriptor.
    if (header.size() > static_cast<size_t>(crv_rec::descriptor)) {
        size_t n = std::min<size_t>(header.size() - crv_rec::descriptor, crv_rec::desc_area);
        std::memcpy(area.data(), header.data() + crv_rec::descriptor, n);
    }
    if (log.index_kind != 0)
        crv_desc_unpack_b(&log.desc, area);
    else
        crv_desc_unpack_a(&log.desc, area);
}

// ---- one-dimensional curves ------------------------------------------------------

template <class Io, class Ext> void ext_fields(Io& io, Ext& e) {
    using namespace crv_rec;
    io(ext_int0, e.int0);
    io(ext_int1, e.int1);
    io(ext_int2, e.int2);
    io(ext_double3, e.double3);
    io(ext_int4, e.int4);
    io(ext_int5, e.int5);
    io(ext_int6, e.int6);
}

// The header part of a one-dimensional curve, and its data part unless the
// samples are lent (written from where they lie: see lends_samples).
int encode_1d(well_log& log, std::span<uint8_t> header, std::vector<uint8_t>& data, bool lent) {
    size_t n = static_cast<size_t>(log.sample_count);
    // Without this check the block copy below would read past the end of the vector. encode has
    // already refused a negative sample_count.
    if (log.samples.size() < n) return ERR_ARGUMENT;
    layout::writer w(header);
    w(crv_rec::owner_instance, log.owner_instance);
    w(crv_rec::set_id, log.set_id);
    // The flag word tells decode_1d whether the extension fields mean anything; without an
    // extension they stay zero from the header's fill.
    int32_t flag = log.link_ext ? 1 : 0;
    w(crv_rec::ext_flag, flag);
    if (log.link_ext) ext_fields(w, *log.link_ext);
    // The data part stays empty in this case, and putcurve hands the writer a view of log.samples
    // in its place.
    if (lent) return 0;
    // One block copy of the samples, then put in the file's byte order.
    const auto* samples = reinterpret_cast<const uint8_t*>(log.samples.data());
    data.assign(samples, samples + n * sizeof(float));
    // The swap works on the copy, so the caller's samples stay in host order.
    swap_inplace_floats(data.data(), n);
    return 0;
}

void decode_1d(std::span<const uint8_t> header, std::span<const uint8_t> data, well_log& log) {
    layout::reader r(header);
    r(crv_rec::owner_instance, log.owner_instance);
    r(crv_rec::set_id, log.set_id);
    int32_t flag = 0;
    r(crv_rec::ext_flag, flag);
    // Cleared first so that a log being refilled does not keep an extension the record does not
    // have.
    log.link_ext.reset();
    if (flag) {
        log.link_ext.emplace();
        ext_fields(r, *log.link_ext);
    }
    // Only whole floats count: 10 bytes give 2 samples and the last 2 bytes are ignored.
    const size_t n = data.size() / sizeof(float);
    log.samples.resize(n);
    if (n > 0) std::memcpy(log.samples.data(), data.data(), n * sizeof(float));
    swap_inplace_floats(log.samples.data(), n);
}

// ---- two-dimensional curves --------------------------------------------------------

// The length trace i is stored with: its own when its entry is above 0, else
// the full samples-per-trace count.
int64_t trace_length(const well_log& log, size_t i) {
    if (log.trace_lengths && i < log.trace_lengths->size()) {
        // With sample_count 100, an entry of 40 gives 40 and an entry of 0 gives 100. An entry
        // above INT32_MAX turns negative in the cast and also falls back to the full count.
        int32_t own = static_cast<int32_t>((*log.trace_lengths)[i]);
        if (own > 0) return own;
    }
    return log.sample_count;
}

// An absent array passes, since nothing of it will be stored; a present one may be longer than n,
// and only its first n entries are used.
template <typename T> bool holds(const std::optional<std::vector<T>>& a, size_t n) { return !a || a->size() >= n; }

// The arrays hold what the counts promise, and no trace is longer than the
// samples-per-trace count: otherwise the curve is refused.
bool consistent_2d(const well_log& log) {
    if (log.trace_count < 0 || log.sample_count < 0) return false;
    size_t n = static_cast<size_t>(log.trace_count);
    // Capping the product at 268435455 samples keeps the data part, at 4 bytes each, inside the
    // int range. For example, 20000 samples on 15000 traces make 300000000 and are refused.
    if (n > INT32_MAX || int64_t{log.sample_count} * static_cast<int64_t>(n) > INT32_MAX / 8) return false;
    if (log.traces.size() < n || !holds(log.trace_values1, n) || !holds(log.trace_lengths, n) ||
        !holds(log.trace_values2, n) || !holds(log.trace_values3, n) || !holds(log.trace_flags, n) ||
        !holds(log.trace_geometry, n))
        return false;
    int32_t k = extra_length(log);
    // block_size_2d counts a negative length as 0, so it is refused here before encode_2d writes
    // that length into the block.
    if (k < 0 || (log.extra_list && log.extra_list->values.size() < static_cast<size_t>(k))) return false;
    for (size_t i = 0; i < n; ++i) {
        // Uses the same length rule as the encoder's copy loop, so each index that loop touches
        // has been checked here.
        int64_t len = trace_length(log, i);
        if (len > log.sample_count || log.traces[i].size() < static_cast<size_t>(len)) return false;
    }
    return true;
}

template <typename T> void put_array(seq_writer& out, const std::optional<std::vector<T>>& a, size_t n) {
    // A presence word of 1 or 0 comes first, and the n values follow only after a 1. get_array
    // reads the same pattern.
    out.i32(a ? 1 : 0);
    if (!a) return;
    for (size_t i = 0; i < n; ++i) out.put((*a)[i], std::is_same_v<T, float> ? ftype::f32 : ftype::u32);
}

int encode_2d(well_log& log, std::span<uint8_t> header, std::vector<uint8_t>& data) {
    // Has to come first: the writing below indexes the arrays by the counts without further
    // checks.
    if (!consistent_2d(log)) return ERR_ARGUMENT;
    size_t n = static_cast<size_t>(log.trace_count);
    seq_writer out(header, crv_rec::block_start);
    out.i32(log.sample_count);
    out.i32(log.trace_count);
    put_array(out, log.trace_values1, n);
    put_array(out, log.trace_lengths, n);
    out.i32(log.trace_int1);
    put_array(out, log.trace_values2, n);
    put_array(out, log.trace_values3, n);
    put_array(out, log.trace_flags, n);
    // The order 0, trace_int7, 1, 2, 4 is the stored order, and trace_ints[3] has no place in it.
    // decode_2d repeats the same list, so the two must change together.
    for (int32_t v : {log.trace_ints[0], log.trace_int7, log.trace_ints[1], log.trace_ints[2], log.trace_ints[4]})
        out.i32(v);
    int32_t k = extra_length(log);
    out.i32(k);
    for (int32_t i = 0; i < k; ++i) out.i32(log.extra_list->values[static_cast<size_t>(i)]);
    // The presence word for the geometry is the trace count itself, not 1, and decode_2d refuses
    // any other nonzero value.
    out.i32(log.trace_geometry ? log.trace_count : 0);
    if (log.trace_geometry)
        for (size_t i = 0; i < n; ++i)
            for (float v : (*log.trace_geometry)[i]) out.f32(v);

    // The part is sized for full traces, but the traces are packed end to end at their own
    // lengths, with no gap after a short one. With sample_count 4 and lengths 2 and 4, the samples
    // fill 24 of the 32 bytes and the last 8 stay zero.
    data.assign(static_cast<size_t>(log.sample_count) * n * 4, 0);
    seq_writer samples(data, 0);
    for (size_t i = 0; i < n; ++i)
        for (int64_t j = 0, len = trace_length(log, i); j < len; ++j) samples.f32(log.traces[i][static_cast<size_t>(j)]);
    return 0;
}

template <typename T> bool get_array(seq_reader& in, std::optional<std::vector<T>>& a, size_t n) {
    a.reset();
    // A presence word that could not be read also comes back as 0, so bad() separates a truncated
    // block from an absent array.
    if (in.i32() == 0) return !in.bad();
    // Checked before the vector is created, so a false count cannot cause a large allocation.
    if (!in.fits(static_cast<int64_t>(n), 4)) return false;
    a.emplace(n);
    for (T& v : *a) v = in.get<T>(std::is_same_v<T, float> ? ftype::f32 : ftype::u32);
    return true;
}

int decode_2d(std::span<const uint8_t> header, std::span<const uint8_t> data, well_log& log) {
    seq_reader in(header, crv_rec::block_start);
    int32_t spt = in.i32();
    int32_t n = in.i32();
    // Every count is checked against the record before anything is sized by
    // it. Samples come only with at least one trace of at least one sample,
    // so the data part bounds both counts.
    if (in.bad() || spt < 1 || n < 1 || int64_t{spt} * n > static_cast<int64_t>(data.size() / 4)) return ERR_CONTENT;
    // Replaces the provisional count crv_decode took from the data size. It must be set before
    // trace_length is called, since that falls back on it.
    log.sample_count = spt;
    log.trace_count = n;
    size_t count = static_cast<size_t>(n);
    if (!get_array(in, log.trace_values1, count) || !get_array(in, log.trace_lengths, count)) return ERR_CONTENT;
    log.trace_int1 = in.i32();
    if (!get_array(in, log.trace_values2, count) || !get_array(in, log.trace_values3, count) ||
        !get_array(in, log.trace_flags, count))
        return ERR_CONTENT;
    for (int32_t* v : {&log.trace_ints[0], &log.trace_int7, &log.trace_ints[1], &log.trace_ints[2], &log.trace_ints[4]})
        *v = in.i32();
    int32_t k = in.i32();
    log.extra_list.reset();
    if (k != 0) {
        // A negative k fails here as well, before it can reach the resize as a huge unsigned size.
        if (!in.fits(k, 4)) return ERR_CONTENT;
        log.extra_list.emplace();
        log.extra_list->words[5] = k;   // the length the stored-length rule picks
        log.extra_list->values.resize(static_cast<size_t>(k));
        for (int32_t& v : log.extra_list->values) v = in.i32();
    }
    int32_t g = in.i32();
    log.trace_geometry.reset();
    if (g != 0) {
        // Each trace has a row of seven floats, so the geometry must match the trace count and fit
        // in what is left of the header.
        if (g != n || !in.fits(int64_t{n} * 7, 4)) return ERR_CONTENT;
        log.trace_geometry.emplace(count);
        for (auto& row : *log.trace_geometry)
            for (float& v : row) v = in.f32();
    }
    // Catches any of the single words above that ran past the end, since those reads are not
    // tested one by one.
    if (in.bad()) return ERR_CONTENT;

    seq_reader samples(data);
    // Rows all get the full length, so a trace shorter than that ends in zeros. The size is
    // bounded by the data part through the check on spt and n above.
    log.traces.assign(count, std::vector<float>(static_cast<size_t>(spt), 0.0f));
    for (size_t i = 0; i < count; ++i) {
        int64_t len = trace_length(log, i);
        // A stored length above the row size would write past the row, so the record is refused.
        if (len > spt) return ERR_CONTENT;
        for (int64_t j = 0; j < len; ++j) log.traces[i][static_cast<size_t>(j)] = samples.f32();
    }
    return samples.bad() ? ERR_CONTENT : 0;
}

// ---- text curves ------------------------------------------------------------------

float item_count(const well_log& log) { return log.index_kind != 0 ? log.desc.values[9] : log.desc.step; }

int encode_text(well_log& log, std::vector<uint8_t>& data) {
    // For a text curve sample_count is the size of the item area in 4-byte units, not a number of
    // items.
    size_t area = static_cast<size_t>(log.sample_count) * 4;
    if (area > INT32_MAX / 2) return ERR_ARGUMENT;
    // Every item the curve writes must fit the item area whole.
    size_t pos = 0;
    float count = item_count(log);
    // Stops at the descriptor's count or at the end of the list, whichever comes first. A count of
    // 2.5 admits indexes 0, 1 and 2, so three items; decode_text rounds the same way.
    for (size_t i = 0; static_cast<float>(i) < count && i < log.text_items.size(); ++i) {
        const crv_text_item& item = log.text_items[i];
        // The min keeps the unsigned subtraction from wrapping. Taking the head as the 12 bytes
        // written below, a 100-byte area with a 20-byte text has 68 bytes left, so a second item
        // with 60 bytes of text needs 72 and is refused.
        if (item.length < 0 || area - std::min(area, pos) < crv_rec::text_item_head + static_cast<size_t>(item.length))
            return ERR_ARGUMENT;
        pos += crv_rec::text_item_head + static_cast<size_t>(item.length);
    }
    data.assign(area, 0);
    seq_writer out(data, 0);
    for (size_t i = 0; static_cast<float>(i) < count && i < log.text_items.size(); ++i) {
        const crv_text_item& item = log.text_items[i];
        out.i32(item.length);
        out.f32(item.depth);
        out.f32(item.time);
        size_t len = static_cast<size_t>(item.length);
        // The stored length rules, not the string's: with length 8, "abc" is followed by 5 zero
        // bytes, and a 10-character text loses its last 2.
        size_t text = std::min(item.text.size(), len);
        out.bytes(item.text.data(), text);
        out.skip(len - text);   // the rest of the item stays zero
    }
    return 0;
}

int decode_text(std::span<const uint8_t> data, well_log& log) {
    seq_reader in(data);
    float count = item_count(log);
    log.text_items.clear();
    // A float counter would stop growing at 16777216, while a double stays exact far beyond that.
    // Each pass uses up at least the item head or fails, so an absurd count ends in ERR_CONTENT
    // instead of running on.
    for (double i = 0; i < count; ++i) {
        crv_text_item item;
        item.length = in.i32();
        item.depth = in.f32();
        item.time = in.f32();
        // A width of 1 makes this a plain byte check, and it refuses a negative length before the
        // cast to size_t.
        if (in.bad() || !in.fits(item.length, 1)) return ERR_CONTENT;
        auto text = in.take(static_cast<size_t>(item.length));
        const char* p = reinterpret_cast<const char*>(text.data());
        // The text ends at the first zero byte or at the stored length, so padding does not enter
        // the string. item.length keeps the full stored length, which lets the item be written
        // back at the same size.
        item.text.assign(p, strnlen(p, text.size()));
        log.text_items.push_back(std::move(item));
    }
    return 0;
}

} // namespace

namespace {

// Whether a curve's data part is its samples as they lie in memory: a
// one-dimensional curve with samples, on a host whose byte order is the
// file's.
bool lends_samples(const well_log& log) {
    // When there are too few samples this is false, so the curve takes the normal path and
    // encode_1d refuses it.
    return !crv_is_2d(log.type) && log.type != CRV_TEXT && !byte_order_swap() &&
           log.sample_count > 0 && log.samples.size() >= static_cast<size_t>(log.sample_count);
}

// A view, not a copy: log.samples must not be changed or freed while it is in use. It covers
// sample_count samples even if the vector holds more.
std::span<const uint8_t> sample_bytes(const well_log& log) {
    return {reinterpret_cast<const uint8_t*>(log.samples.data()),
            static_cast<size_t>(log.sample_count) * sizeof(float)};
}

int encode(well_log* log, int mode, crv_parts* out, bool lent) {
    // Writing everything with no samples gives just the common start, and for a two-dimensional
    // type a block of zeros behind it.
    bool data_too = mode == CRV_PUT_DATA || (mode == CRV_PUT_ALL && log->sample_count > 0);
    int64_t header_size = crv_rec::header_size + (crv_is_2d(log->type) ? block_size_2d(*log) : 0);
    if (header_size > INT32_MAX / 2) return ERR_ARGUMENT;
    out->header.assign(static_cast<size_t>(header_size), 0);
    out->data.clear();
    // In data mode the common start stays zero here; putcurve fills it from the stored record
    // before writing.
    if (mode != CRV_PUT_DATA) encode_common(*log, out->header);
    if (!data_too) return 0;
    // Only data mode can get here with a negative count, because the full mode asks for data only
    // above 0.
    if (log->sample_count < 0) return ERR_ARGUMENT;
    if (crv_is_2d(log->type)) return encode_2d(*log, out->header, out->data);
    if (log->type == CRV_TEXT) return encode_text(*log, out->data);
    return encode_1d(*log, out->header, out->data, lent);
}

} // namespace

int crv_encode(well_log* log, int mode, crv_parts* out) {
    // Passing false means the caller gets the samples in out->data on any host.
    return encode(log, mode, out, false);
}

int crv_decode(std::span<const uint8_t> header, std::span<const uint8_t> data, int mode, well_log* log) {
    // In data mode the log keeps the descriptor it already has, and text decoding takes its item
    // count from there. log->type must be set by the caller in each mode, as it picks the shape
    // and is not read from the header.
    if (mode != CRV_GET_DATA) decode_common(header, *log);
    if (mode == CRV_GET_DESC) return 0;
    // 400 data bytes give 100. That is final for samples and text, while decode_2d replaces it
    // with the count from its block.
    log->sample_count = static_cast<int32_t>(std::min<size_t>(data.size() / 4, INT32_MAX));
    log->samples.clear();
    log->text_items.clear();
    log->traces.clear();
    // With no data part the per-shape fields in the header are not read either, so those members
    // keep their earlier values.
    if (data.empty()) return 0;
    int rc = 0;
    if (crv_is_2d(log->type))
        rc = decode_2d(header, data, *log);
    else if (log->type == CRV_TEXT)
        rc = decode_text(data, *log);
    else
        decode_1d(header, data, *log);
    return rc;
}

// ---- readers -----------------------------------------------------------------------

namespace {

struct record_list {
    r3_index_entry* entries = nullptr;
    int count = 0;
    // Frees the array R3FIND handed over on each way out of the scope. Do not copy this struct, or
    // the same array would be freed twice.
    ~record_list() { std::free(entries); }
};

bool read_mode_ok(const char* name, int mode, const std::vector<well_log>* logs) {
    if (mode < CRV_GET_DESC || mode > CRV_GET_ALL || !logs) {
        err_set(name, ERR_ARGUMENT, nullptr, nullptr);
        return false;
    }
    // One comparison covers two rules: data mode fills logs that exist, so the list must not be
    // empty, while the other modes create them, so it must be empty.
    if ((mode == CRV_GET_DATA) == logs->empty()) {
        err_set(name, ERR_ARGUMENT, log_exists, nullptr);
        return false;
    }
    return true;
}

// Reads one listed record into log. false with the fault on the stack.
bool read_listed(r3_handle handle, int mode, const r3_index_entry& e, well_log& log) {
    // The shape is chosen from log.type, so filling a log that belongs to another record would
    // decode the samples wrongly.
    if (mode == CRV_GET_DATA && (log.type != e.type || log.instance != e.key)) {
        err_set("WELL_GETCURVE", ERR_WELL_RECORD, "Log structure index mismatch", nullptr);
        return false;
    }
    log.type = e.type;
    log.instance = e.key;
    unsigned char* header = nullptr;
    unsigned char* data = nullptr;
    int header_length = 0;
    int data_length = 0;
    int rc = R3READ(handle, e.type, e.key, e.subkey, &header, &header_length,
                    mode == CRV_GET_DESC ? nullptr : &data, mode == CRV_GET_DESC ? nullptr : &data_length);
    // Both parts are copied and the raw buffers freed before the first return, so the failure path
    // releases them too.
    std::vector<uint8_t> h, d;
    if (header && header_length > 0) h.assign(header, header + header_length);
    if (data && data_length > 0) d.assign(data, data + data_length);
    std::free(header);
    std::free(data);
    if (rc != 0 || err_code()) return false;
    if (h.empty()) return true;   // a record without a header part is passed over
    int bad = crv_decode(h, d, mode, &log);
    if (bad) err_set("WELL_GETCURVE", bad, "Damaged curve record", nullptr);
    return bad == 0;
}

int getcurve(r3_handle handle, int mode, int type, int instance, std::vector<well_log>* logs, int subkey) {
    if (!read_mode_ok("WELL_GETCURVE", mode, logs)) return -1;
    record_list list;
    list.count = R3FIND(handle, type, instance, subkey, &list.entries);
    if (err_code()) {
        err_trace("WELL_GETCURVE", nullptr);
        return -1;
    }
    // Wildcard searches also list free and deleted entries; only records count.
    std::vector<r3_index_entry> found;
    for (int i = 0; i < list.count; ++i)
        if (list.entries[i].type != r3_type_free && list.entries[i].type != r3_type_deleted)
            found.push_back(list.entries[i]);
    // Finding nothing is a plain 0 when looking up descriptors, but an error in data mode, where
    // the caller holds logs that should have records.
    if (found.empty()) {
        if (mode != CRV_GET_DATA) return 0;
        err_set("WELL_GETCURVE", ERR_WELL_RECORD, "Record Missing from file", nullptr);
        return -1;
    }
    // Data mode pairs logs and records by position, so their number must agree. The error falls
    // through to the common exit below.
    if (mode == CRV_GET_DATA && logs->size() != found.size()) {
        err_set("WELL_GETCURVE", ERR_WELL_RECORD, "Log structure index mismatch", nullptr);
    } else {
        if (mode != CRV_GET_DATA) logs->resize(found.size());
        for (size_t i = 0; i < found.size(); ++i)
            if (!read_listed(handle, mode, found[i], (*logs)[i])) break;
    }
    if (err_code()) {
        err_trace("WELL_GETCURVE", nullptr);
        // One bad record drops the whole list, including logs the caller passed in for data mode,
        // so no half-filled result remains.
        logs->clear();
        return -1;
    }
    return static_cast<int>(found.size());
}

// The list readers: every selected record of the data set, one curve each.
template <class Select>
int getcurves(const char* name, r3_handle handle, int mode, std::vector<well_log>* logs, int subkey, Select select,
              size_t exact) {
    if (!read_mode_ok(name, mode, logs)) return -1;
    record_list list;
    list.count = R3FIND(handle, r3_any, r3_any, subkey, &list.entries);
    if (err_code()) {
        err_trace(name, nullptr);
        return -1;
    }
    std::vector<r3_index_entry> chosen;
    for (int i = 0; i < list.count; ++i)
        if (select(list.entries[i].type)) chosen.push_back(list.entries[i]);
    // An exact of 0 accepts any number of records; otherwise a different number gives 0 with
    // nothing read.
    if (chosen.empty() || (exact && chosen.size() != exact)) return 0;
    int read = 0;
    for (const r3_index_entry& e : chosen) {
        // getcurve creates logs only in an empty list, so each record is read into its own and
        // then moved over.
        std::vector<well_log> fresh;
        int n = getcurve(handle, mode, e.type, e.key, &fresh, subkey);
        // Type and key should name one record. More than one is an error that getcurve does not
        // report itself, so it is set here. The curves read before the break stay in logs.
        if (n < 0 || n > 1) {
            if (!err_code()) err_set(name, ERR_WELL_RECORD, nullptr, nullptr);
            err_trace(name, nullptr);
            break;
        }
        if (n == 1) {
            logs->push_back(std::move(fresh[0]));
            ++read;
        }
    }
    return read;
}

} // namespace

int WELL_GETCURVE(r3_handle handle, int mode, int type, int instance, std::vector<well_log>* logs, int subkey) {
    return well_io::guarded("WELL_GETCURVE", -1, [&] {
        int n = getcurve(handle, mode, type, instance, logs, subkey);
        return n;
    });
}

int WELL_GETALLCURVE(r3_handle handle, int mode, std::vector<well_log>* logs, int subkey) {
    auto curves = [](int type) { return type >= CRV_FIRST_TYPE && type != CRV_TD_DEPTH && type != CRV_TD_TIME; };
    return well_io::guarded("WELL_GETALLCURVE", -1,
                            [&] { return getcurves("WELL_GETALLCURVE", handle, mode, logs, subkey, curves, 0); });
}

int well_gettdcurve(r3_handle handle, int mode, std::vector<well_log>* logs, int subkey) {
    return well_io::guarded("well_gettdcurve", -1, [&] {
        if (!read_mode_ok("well_gettdcurve", mode, logs)) return -1;
        // Without an entry pointer R3FIND is used just for its count, so there is no list to free.
        int depth = R3FIND(handle, CRV_TD_DEPTH, r3_any, subkey, nullptr);
        int time = R3FIND(handle, CRV_TD_TIME, r3_any, subkey, nullptr);
        if (err_code()) {
            err_trace("well_gettdcurve", nullptr);
            return -1;
        }
        // The pair is one curve of each type, nothing else.
        if (depth != 1 || time != 1) return 0;
        auto pair = [](int type) { return type == CRV_TD_DEPTH || type == CRV_TD_TIME; };
        return getcurves("well_gettdcurve", handle, mode, logs, subkey, pair, 2);
    });
}

// ---- writer ------------------------------------------------------------------------

namespace {

// Each shape keeps its samples in a different member, so the count alone does not show that there
// is something to write.
bool has_samples(const well_log& log) {
    if (log.sample_count <= 0) return false;
    if (crv_is_2d(log.type)) return log.trace_count > 0 && !log.traces.empty();
    if (log.type == CRV_TEXT) return !log.text_items.empty();
    return !log.samples.empty();
}

// The stored header part of the curve's record, empty when there is none.
std::vector<uint8_t> stored_header(r3_handle handle, const well_log& log, int subkey, bool* fault) {
    std::vector<uint8_t> out;
    *fault = false;
    // A count of 0 can mean no record or a failed search; the error code tells which, and the
    // caller treats the two differently.
    if (R3FIND(handle, log.type, log.instance, subkey, nullptr) == 0) {
        *fault = err_code() != 0;
        return out;
    }
    unsigned char* header = nullptr;
    int length = 0;
    int rc = R3READ(handle, log.type, log.instance, subkey, &header, &length, nullptr, nullptr);
    if (header && length > 0) out.assign(header, header + length);
    std::free(header);
    *fault = rc != 0 || err_code() != 0;
    return out;
}

void putcurve(r3_handle handle, int mode, well_log* log, int subkey) {
    constexpr const char* name = "well_putcurve";
    constexpr const char* failed = "Error writing curve record";
    if (mode < CRV_PUT_DESC || mode > CRV_PUT_ALL || !log) {
        err_set(name, ERR_ARGUMENT, nullptr, nullptr);
        return;
    }
    if (mode == CRV_PUT_DATA && !has_samples(*log)) {
        err_set(name, ERR_WELL_RECORD, nullptr, nullptr);
        return;
    }
    // A whole record's samples are written from where they lie when they
    // are in the file's order already.
    const bool lent = mode == CRV_PUT_ALL && lends_samples(*log);
    crv_parts parts;
    // Encoding comes before any write, so a curve with wrong counts leaves the stored record
    // untouched.
    if (int bad = encode(log, mode, &parts, lent)) {
        err_set(name, bad, "Curve arrays do not match their counts", nullptr);
        return;
    }
    if (mode == CRV_PUT_ALL) {
        // A curve without samples replaces the stored samples too.
        well_io::replace(handle, log->type, log->instance, subkey, parts.header,
                         lent ? sample_bytes(*log) : std::span<const uint8_t>(parts.data), name,
                         failed);
        return;
    }
    // The single-part modes keep what the other mode owns: the descriptor
    // write keeps the stored per-shape block and samples, the data write the
    // stored common start.
    bool fault = false;
    std::vector<uint8_t> stored = stored_header(handle, *log, subkey, &fault);
    if (fault) {
        err_trace(name, "%s", failed);
        return;
    }
    if (mode == CRV_PUT_DESC) {
        if (stored.size() > static_cast<size_t>(crv_rec::block_start)) {
            // Cuts off the zeroed block that encode added for a two-dimensional type, then appends
            // the stored bytes from block_start on. If the stored header has nothing past that
            // point, the new header is written as encoded.
            parts.header.resize(crv_rec::block_start);
            parts.header.insert(parts.header.end(), stored.begin() + crv_rec::block_start, stored.end());
        }
        well_io::write(handle, log->type, log->instance, subkey, parts.header, {}, name, failed);
        return;
    }
    // The data write takes its common start from the stored record, so that record must exist
    // already.
    if (stored.empty()) {
        err_set(name, ERR_WELL_RECORD, "Record Missing from file", nullptr);
        return;
    }
    // Fills the start that encode left zero in this mode. The min keeps a short stored header from
    // being read past its end, and the rest then stays zero.
    std::copy_n(stored.begin(), std::min<size_t>(stored.size(), crv_rec::block_start), parts.header.begin());
    well_io::write(handle, log->type, log->instance, subkey, parts.header, parts.data, name, failed);
}

} // namespace

int well_putcurve(r3_handle handle, int mode, well_log* log, int subkey) {
    well_io::guarded("well_putcurve", [&] { putcurve(handle, mode, log, subkey); });
    // putcurve returns nothing, so success is judged from the error state it leaves behind.
    return err_code() ? -1 : 0;
}

// ---- companion lookups ---------------------------------------------------------------

namespace {

// Returns an index into logs, not an instance number; with several matches the lowest index wins,
// and -1 means none.
template <class Match> int find_first(std::span<const well_log> logs, Match match) {
    for (size_t i = 0; i < logs.size(); ++i)
        if (match(logs[i])) return static_cast<int>(i);
    return -1;
}

int find_companion(std::span<const well_log> logs, int type, int instance, int set_id) {
    return find_first(logs, [&](const well_log& c) {
        if (c.type != type) return false;
        // A set_id of -1 matches the companion by its own instance number. Any other value matches
        // by owner_instance and set_id together, and the companion's own instance is then ignored.
        if (set_id == -1) return c.instance == instance;
        return c.owner_instance == instance && c.set_id == set_id;
    });
}

} // namespace

int find_base_curve(std::span<const well_log> logs, int type, int instance) {
    // Types up to 10000 have no base type, as the subtraction would give 0 or less. Type 15005
    // looks for 5005 with the same instance, passing over curves with bit 0x10 set in flags2.
    if (type <= 10000) return -1;
    return find_first(logs, [&](const well_log& c) {
        return c.type == type - 10000 && c.instance == instance && (c.desc.flags2 & 0x10) == 0;
    });
}

int find_companion_10000(std::span<const well_log> logs, int type, int instance, int set_id) {
    // The reverse step of find_base_curve: type 5005 looks for 15005.
    return find_companion(logs, type + 10000, instance, set_id);
}

int find_companion_20000(std::span<const well_log> logs, int type, int instance, int set_id) {
    // Same search one step further: type 5005 looks for 25005.
    return find_companion(logs, type + 20000, instance, set_id);
}

int find_flagged_curve(std::span<const well_log> logs, int set_id) {
    return find_first(logs, [&](const well_log& c) {
        // A set_id of -1 accepts the first curve with the 0x400 bit from any set.
        return (c.desc.flags1 & 0x400) != 0 && (set_id == -1 || c.set_id == set_id);
    });
}
