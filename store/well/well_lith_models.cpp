// Mixed-lithology and shaly-sand models: converters, set codecs, readers and
// writers. Both kinds share one walker over their shape.
#include "store/well/well_lith_models.h"

#include "store/base/errors.h"
#include "store/well/well_file.h"
#include "store/well/well_record_io.h"

#include <algorithm>
#include <iterator>

namespace {

using layout::field;
using layout::ftype;

// Moves sets of lithology models between memory and their stored records. A shape holds the sizes,
// offsets and runs in which the two kinds differ; the templates work from a shape and a model
// type, and the public functions at the end only pair the two. Writing encodes a set into a header
// part and equal-sized model rows for well_io, and reading goes the other way. Both directions run
// through model_fields, with a writer or a reader, so the stored and loaded layouts cannot drift
// apart. A shape must go with its own model type, because its counts index that model's arrays.
struct model_shape {
    int size;
    int names;
    int block_b;
    field int_a;
    field int_b;
    std::span<const field> runs;
};

constexpr model_shape mix_shape{lith_rec::mix_size,  lith_rec::mix_names, lith_rec::mix_block_b,
                                lith_rec::mix_int_a, lith_rec::mix_int_b, lith_rec::mix_runs};
constexpr model_shape sh_shape{lith_rec::sh_size,  lith_rec::sh_names, lith_rec::sh_block_b,
                               lith_rec::sh_int_a, lith_rec::sh_int_b, lith_rec::sh_runs};

// Counts the values of one type as run width over type width. The mixed runs begin with 4 bytes of
// int, 56 bytes of doubles and 20 bytes of ints, which gives 1 + 5 = 6 ints and 7 doubles so far.
template <size_t N> constexpr size_t values_of(const field (&runs)[N], ftype type) {
    size_t n = 0;
    for (const field& f : runs)
        if (f.type == type) n += static_cast<size_t>(f.width / layout::type_width(type));
    return n;
}
// model_fields walks the arrays by these totals without a bounds check of its own, so they must
// match the array lengths: 26 ints and 60 doubles for mixed lithology, 20 and 72 for shaly sand. A
// run added to a table without growing its array stops the build here.
static_assert(values_of(lith_rec::mix_runs, ftype::i32) == std::size(mixlith_model{}.ints));
static_assert(values_of(lith_rec::mix_runs, ftype::f64) == std::size(mixlith_model{}.doubles));
static_assert(values_of(lith_rec::sh_runs, ftype::i32) == std::size(shsand_model{}.ints));
static_assert(values_of(lith_rec::sh_runs, ftype::f64) == std::size(shsand_model{}.doubles));

template <class Io, class M> void model_fields(Io& io, M& m, const model_shape& s) {
    using namespace lith_rec;
    io(lith_rec::name, m.name);
    io(float_a, m.a);
    io(float_b, m.b);
    // Name k starts at 36 + 40 x k. The last of the 16 mixed names lies at 636 and ends at 676,
    // where the first run begins.
    for (int k = 0; k < s.names; ++k)
        io(field{block_a + name_size * k, name_size, ftype::text, "name"}, m.names[k]);
    // Next free place in each array. In the mixed model the first run fills ints[0], the second
    // doubles[0] to doubles[6], and the third goes on at ints[1], so the order of the run table
    // fixes which element holds which stored value.
    size_t ints = 0, doubles = 0;
    for (const field& f : s.runs) {
        if (f.type == ftype::i32) {
            size_t n = static_cast<size_t>(f.width) / 4;
            io(f, std::span<int32_t>(m.ints + ints, n));
            ints += n;
        } else {
            size_t n = static_cast<size_t>(f.width) / 8;
            io(f, std::span<double>(m.doubles + doubles, n));
            doubles += n;
        }
    }
    for (int k = 0; k < 5; ++k) {
        // Stored entries are interleaved, while memory keeps one array per member. For shaly sand,
        // entry 2 starts at 1340 + 120 = 1460, with its int at 1500 and its doubles at 1504 and
        // 1512.
        int at = s.block_b + block_b_entry * k;
        io(field{at, name_size, ftype::text, "block B name"}, m.block_b.names[k]);
        io(field{at + 40, 4, ftype::i32, "block B int"}, m.block_b.ints[k]);
        io(field{at + 44, 8, ftype::f64, "block B double 1"}, m.block_b.first[k]);
        io(field{at + 52, 8, ftype::f64, "block B double 2"}, m.block_b.second[k]);
    }
    // The two ints follow block B directly. The last 24 bytes of a model have no field in either
    // kind, so nothing here reads or writes them.
    io(s.int_a, m.int_a);
    io(s.int_b, m.int_b);
}

template <class M> void pack(M* model, std::span<uint8_t> bytes, const model_shape& s) {
    // A span longer than one model is cut to the model's size, so the writer cannot reach into
    // whatever follows it.
    layout::writer w(bytes.first(std::min(bytes.size(), static_cast<size_t>(s.size))));
    model_fields(w, *model, s);
}

template <class M> void unpack(std::span<const uint8_t> bytes, M* model, const model_shape& s) {
    layout::reader r(bytes.first(std::min(bytes.size(), static_cast<size_t>(s.size))));
    model_fields(r, *model, s);
}

template <class M>
void set_encode(lith_model_set<M>* set, record_bytes* out, const model_shape& s) {
    out->header.assign(lith_rec::header_size, 0);
    layout::writer w(out->header);
    w(lith_rec::value, set->value);
    w(lith_rec::text, set->text);
    // Zero filling gives the bytes that no field covers a fixed value, so equal sets encode to
    // equal bytes.
    out->data.assign(set->models.size() * static_cast<size_t>(s.size), 0);
    for (size_t i = 0; i < set->models.size(); ++i)
        pack(&set->models[i],
             layout::row(std::span<uint8_t>(out->data), i, static_cast<size_t>(s.size)), s);
}

template <class M>
int set_decode(std::span<const uint8_t> header, std::span<const uint8_t> data,
               lith_model_set<M>* set, const model_shape& s) {
    layout::reader r(header);
    r(lith_rec::value, set->value);
    r(lith_rec::text, set->text);
    // A short header is refused before any model is sized. The value and text may already have
    // been touched by then, so the set must not be used after a nonzero return.
    if (r.overran()) return ERR_CONTENT;
    // The data part's length decides the count, and a tail shorter than one model is dropped: 4000
    // bytes of mixed models give 2 models and leave 560 bytes unread.
    set->models.assign(data.size() / static_cast<size_t>(s.size), M{});
    for (size_t i = 0; i < set->models.size(); ++i)
        unpack(layout::row(data, i, static_cast<size_t>(s.size)), &set->models[i], s);
    return 0;
}

template <class M>
std::unique_ptr<lith_model_set<M>> get_set(r3_handle handle, int kind, int subkey, const char* name,
                                           const model_shape& s) {
    using set_type = lith_model_set<M>;
    // Null stands for a missing record as well as for a fault; only the error stack tells them
    // apart.
    return well_io::guarded(name, std::unique_ptr<set_type>{}, [&] {
        return well_io::read_decoded<set_type>(handle, kind, 1, subkey, name,
                                               "Damaged model record",
                                               [&s](const well_io::parts& p, set_type* set) {
                                                   return set_decode(p.header, p.data, set, s);
                                               });
    });
}

template <class M>
void put_set(r3_handle handle, int kind, lith_model_set<M>* set, int subkey, const char* name,
             const char* text, const model_shape& s) {
    if (!set) {
        err_set(name, ERR_ARGUMENT, nullptr, nullptr);
        return;
    }
    well_io::guarded(name, [&] {
        // An empty set has no row to store, so the whole record goes, and the set's value and text
        // go with it.
        if (set->models.empty()) {
            if (well_io::remove(handle, kind, 1, subkey) != 0) err_trace(name, "%s", text);
            return;
        }
        record_bytes bytes;
        set_encode(set, &bytes, s);
        // The result is not passed on: a caller learns of a failed write from the error stack
        // alone.
        well_io::write(handle, kind, 1, subkey, bytes.header, bytes.data, name, text);
    });
}

} // namespace

void mixlith_pack(mixlith_model* model, std::span<uint8_t> bytes) {
    pack(model, bytes, mix_shape);
}
void mixlith_unpack(std::span<const uint8_t> bytes, mixlith_model* model) {
    unpack(bytes, model, mix_shape);
}
void shsand_pack(shsand_model* model, std::span<uint8_t> bytes) {
    pack(model, bytes, sh_shape);
}
void shsand_unpack(std::span<const uint8_t> bytes, shsand_model* model) {
    unpack(bytes, model, sh_shape);
}

void mixlith_set_encode(mixlith_set* set, record_bytes* out) {
    set_encode(set, out, mix_shape);
}
int mixlith_set_decode(std::span<const uint8_t> header, std::span<const uint8_t> data,
                       mixlith_set* set) {
    return set_decode(header, data, set, mix_shape);
}
void shsand_set_encode(shsand_set* set, record_bytes* out) {
    set_encode(set, out, sh_shape);
}
int shsand_set_decode(std::span<const uint8_t> header, std::span<const uint8_t> data,
                      shsand_set* set) {
    return set_decode(header, data, set, sh_shape);
}

std::unique_ptr<mixlith_set> well_getmixlith(r3_handle handle, int subkey) {
    return get_set<mixlith_model>(handle, REC_MIXLITH, subkey, "well_getmixlith", mix_shape);
}
void well_putmixlith(r3_handle handle, mixlith_set* set, int subkey) {
    put_set(handle, REC_MIXLITH, set, subkey, "well_putmixlith",
            "Error writing KTRB mixed lith record", mix_shape);
}
std::unique_ptr<shsand_set> well_getshsand(r3_handle handle, int subkey) {
    return get_set<shsand_model>(handle, REC_SHSAND, subkey, "well_getshsand", sh_shape);
}
void well_putshsand(r3_handle handle, shsand_set* set, int subkey) {
    put_set(handle, REC_SHSAND, set, subkey, "well_putshsand",
            "Error writing KTRB shaly sand record", sh_shape);
}
