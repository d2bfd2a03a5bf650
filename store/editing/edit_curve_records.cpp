// Editor curve records: the node's settings in front of a curve record's
// descriptor and data. The descriptor and the data part are made and read by
// the curve record codecs themselves, so the two kinds of record cannot drift
// apart.
#include "store/editing/edit_curve_records.h"

#include "store/base/errors.h"
#include "store/synthetics/p9_records.h"
#include "store/well/curve_records.h"
#include "store/well/well_file.h"
#include "store/well/well_record_io.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <optional>
#include <type_traits>

namespace {

using layout::field;
using layout::ftype;

// The caller's modes for writing and reading. Each triple must stay consecutive and in this order,
// because the argument checks test only the two ends; curve_mode and get_mode translate them into
// the codes of the curve record codecs.
constexpr int PUT_DESC = 2101, PUT_DATA = 2102, PUT_ALL = 2103;
constexpr int GET_DESC = 1098, GET_DATA = 1099, GET_ALL = 1100;
constexpr const char* put_name = "edwel_putcurve";
constexpr const char* get_name = "edwel_getcurve";
constexpr const char* write_failed = "Error writing curve record";

// A field of the part behind the variable part, placed at X.
field at(const field& f, int x) { return {f.offset + x, f.width, f.type, f.name}; }
// These three build fields for the two-dimensional block, whose positions depend on the trace
// count and so cannot be constants.
field i32_at(int offset) { return {offset, 4, ftype::i32, "int"}; }
field f32s_at(int offset, int n) { return {offset, 4 * n, ftype::f32, "floats"}; }
field u32s_at(int offset, int n) { return {offset, 4 * n, ftype::u32, "ints"}; }

// Callers make sure that four bytes are left at the offset before they ask.
int32_t i32_in(std::span<const uint8_t> bytes, size_t offset) {
    int32_t v = 0;
    layout::reader in(bytes);
    in(i32_at(static_cast<int>(offset)), v);
    return v;
}

// The node holds the wavelet as a void pointer; deleting it needs the real type back, which holds
// for wavelets made by decode_wavelet.
p9_wavelet* wavelet_of(const curve_node* node) { return static_cast<p9_wavelet*>(node->wavelet); }

// Whether the written curve carries its two per-trace arrays: full writes of
// two-dimensional curves only, sized by the curve itself.
// A curve without samples has no traces to describe (and its arrays have not
// been checked against its counts).
bool writes_2d_block(const well_log& curve, int mode) {
    return mode == PUT_ALL && crv_is_2d(curve.type) && curve.sample_count > 0;
}

// Bytes the per-trace arrays add to the header: four per trace for each array present, so 10
// traces with both arrays add 80. The block's two counts and two flags are not included here.
size_t array_bytes(const well_log& curve, int mode) {
    if (!writes_2d_block(curve, mode)) return 0;
    size_t n = static_cast<size_t>(std::max(curve.trace_count, 0));
    return 4 * n * ((curve.trace_values1 ? 1 : 0) + (curve.trace_lengths ? 1 : 0));
}

// ---- writing -------------------------------------------------------------------

void encode_wavelet(const p9_wavelet* w, layout::writer& out, std::span<uint8_t> header) {
    // Without a wavelet only the flag is written, and the fields behind it keep the zeros the
    // header was made with.
    int32_t flag = w ? 1 : 0;
    out(edit_rec::wavelet_flag, flag);
    if (!w) return;
    out(edit_rec::wavelet_kind, w->kind);
    out(edit_rec::wavelet_params, std::span<const float>(w->params));
    out(edit_rec::wavelet_value, w->value);
    out(edit_rec::wavelet_ivalue, w->ivalue);
    // Two kinds put data of varying length here; the others leave the part empty. The header was
    // sized with p9_size for the same wavelet, so that size and what is written here have to
    // agree.
    std::span<uint8_t> variable = header.subspan(edit_rec::variable_part);
    if (w->kind == WAVELET_TIME_VARIANT) put_timevariant(w, variable);
    if (w->kind == WAVELET_FILE) put_wavelet_file(w, variable);
}

// The control block keeps the values its kind uses: none of the first pair
// for kind 0, none of the curve for kind 1.
void encode_control(const p9_control* c, layout::writer& out, int x) {
    int32_t flag = c ? 1 : 0;
    out(at(edit_rec::control_flag, x), flag);
    if (!c) return;
    int32_t zero = 0;
    out(at(edit_rec::control_kind, x), c->kind);
    // Values the kind does not use are stored as 0 and come back as 0: a block of kind 1 with
    // curve code 5003 loses the code on a round trip, while a block of kind 2 keeps all four
    // values.
    out(at(edit_rec::control_value1, x), c->kind == 0 ? zero : c->value1);
    out(at(edit_rec::control_value2, x), c->kind == 0 ? zero : c->value2);
    out(at(edit_rec::control_code, x), c->kind == 1 ? zero : c->curve_code);
    out(at(edit_rec::control_instance, x), c->kind == 1 ? zero : c->curve_instance);
}

// The flag tells the reader whether to make a block at all, so a missing block and a block full of
// zeros stay distinct.
void encode_block3(const p9_block3* b, layout::writer& out, int x) {
    int32_t flag = b ? 1 : 0;
    out(at(edit_rec::block3_flag, x), flag);
    if (!b) return;
    out(at(edit_rec::block3_int, x), b->ivalue);
    out(at(edit_rec::block3_floats, x), std::span<const float>(b->floats));
}

// A missing text leaves its field zero, which stored_text turns back into a null pointer. An empty
// text therefore also comes back as null.
void encode_texts(const curve_node* node, layout::writer& out, int x) {
    const field fields[] = {edit_rec::file_name, edit_rec::text2, edit_rec::text3};
    for (int i = 0; i < 3; ++i)
        if (const char* text = node->texts[i]) out.text_as_is(at(fields[i], x), text, static_cast<size_t>(fields[i].width));
}

void encode_panel_values(const curve_node* node, layout::writer& out, int x) {
    out(at(edit_rec::edit_float, x), node->edit_float);
    out(at(edit_rec::first_trace, x), node->first_trace);
    out(at(edit_rec::last_trace, x), node->last_trace);
    out(at(edit_rec::amplitude_scale, x), node->amplitude_scale);
    out(at(edit_rec::traces_per_inch, x), node->traces_per_inch);
    out(at(edit_rec::panel_value, x), node->panel_value);
    out(at(edit_rec::trace_shift, x), node->trace_shift);
}

// Writes a presence flag and, when the array exists, its n values, moving pos along so that the
// next array follows without a gap. With n = 3 a present array takes 16 bytes and a missing one 4.
// The array must hold at least n values, which crv_encode has checked before any header is built.
template <typename T> void put_array(layout::writer& out, int& pos, const std::optional<std::vector<T>>& a, int n) {
    int32_t flag = a ? 1 : 0;
    out(i32_at(pos), flag);
    pos += 4;
    if (!a || n == 0) return;
    if constexpr (std::is_same_v<T, float>)
        out(f32s_at(pos, n), std::span<const float>(a->data(), static_cast<size_t>(n)));
    else
        out(u32s_at(pos, n), std::span<const uint32_t>(a->data(), static_cast<size_t>(n)));
    pos += 4 * n;
}

// Layout: sample count, trace count, then the two arrays, each behind its flag. For 3 traces with
// only the second array that is 8 + 4 + 4 + 12 = 28 bytes. copy_array reads the arrays back in
// this same order.
void encode_2d_block(const well_log& curve, layout::writer& out, int x) {
    int pos = x + edit_rec::block_2d;
    out(i32_at(pos), curve.sample_count);
    out(i32_at(pos + 4), curve.trace_count);
    pos += 8;
    put_array(out, pos, curve.trace_values1, curve.trace_count);
    put_array(out, pos, curve.trace_lengths, curve.trace_count);
}

// The header part. The curve's own record header supplies the descriptor.
std::vector<uint8_t> encode_header(const curve_node* node, const well_log& curve, int mode,
                                   const std::vector<uint8_t>& curve_header) {
    const p9_wavelet* w = wavelet_of(node);
    int v = p9_size(w);
    // Everything behind the wavelet's variable data shifts by its length v, so those fields are
    // placed relative to x. The reader has no stored x and finds it again by decoding the wavelet.
    int x = edit_rec::variable_part + v;
    // Filled with zeros because the encoders skip what is absent: a flag, text or count that is
    // not written must read as none.
    std::vector<uint8_t> header(static_cast<size_t>(edit_rec::fixed_size + v) + array_bytes(curve, mode), 0);
    layout::writer out(header);
    // The edge values are doubles in the node but floats in the record, so 0.1 comes back as about
    // 0.1000000015.
    out(edit_rec::right_value, static_cast<float>(node->right_value));
    out(edit_rec::left_value, static_cast<float>(node->left_value));
    out(edit_rec::edit_value, node->edit_value);
    encode_wavelet(w, out, header);
    encode_control(node->control, out, x);
    encode_block3(node->block3, out, x);
    encode_texts(node, out, x);
    encode_panel_values(node, out, x);
    out(at(edit_rec::index_kind, x), curve.index_kind);
    out(at(edit_rec::time_stamp, x), curve.time_stamp);
    out(at(edit_rec::spare, x), curve.spare);
    // Copied byte for byte from the header that crv_encode made, so the descriptor has one encoder
    // only.
    std::memcpy(header.data() + x + edit_rec::descriptor, curve_header.data() + crv_rec::descriptor,
                crv_rec::desc_area);
    if (writes_2d_block(curve, mode)) encode_2d_block(curve, out, x);
    return header;
}

// Whatever is neither of the first two modes counts as a full write; edwel_encode has checked the
// range before.
int curve_mode(int mode) { return mode == PUT_DESC ? CRV_PUT_DESC : mode == PUT_DATA ? CRV_PUT_DATA : CRV_PUT_ALL; }

// ---- reading -------------------------------------------------------------------

// X for a header part, or -1 when its wavelet does not fit in it.
int decode_wavelet(std::span<const uint8_t> header, curve_node* node) {
    // The fixed fields and the subspan below both rely on the header reaching at least to the
    // variable part.
    if (header.size() < static_cast<size_t>(edit_rec::variable_part)) return -1;
    layout::reader in(header);
    int32_t flag = 0;
    in(edit_rec::wavelet_flag, flag);
    if (!flag) return edit_rec::variable_part;
    auto* w = new p9_wavelet();
    // The node owns the wavelet before it is filled, so when the variable part turns out damaged
    // it is released together with the node.
    node->wavelet = w;
    in(edit_rec::wavelet_kind, w->kind);
    in(edit_rec::wavelet_params, w->params);
    in(edit_rec::wavelet_value, w->value);
    in(edit_rec::wavelet_ivalue, w->ivalue);
    std::span<const uint8_t> variable = header.subspan(edit_rec::variable_part);
    // Stays 0 for kinds without variable data. A negative length from either reader means the data
    // does not fit; a length of 40 puts x 40 bytes behind the start of the variable part.
    int v = 0;
    if (w->kind == WAVELET_TIME_VARIANT) v = get_timevariant(variable, w);
    if (w->kind == WAVELET_FILE) v = get_wavelet_file(variable, w);
    return v < 0 ? -1 : edit_rec::variable_part + v;
}

// Finds x for a data read. The caller's node already has its settings then, so the wavelet is
// decoded into a scratch node and dropped; decoding into the real node would overwrite its wavelet
// pointer and lose the old one.
int end_of_variable_part(std::span<const uint8_t> header) {
    curve_node scratch{};
    int x = decode_wavelet(header, &scratch);
    delete wavelet_of(&scratch);
    return x;
}

// Makes the two optional blocks the flags announce. A flag of 0 leaves the node's pointer alone,
// so the node has to arrive with null pointers, as getcurve provides.
void decode_blocks(layout::reader& in, curve_node* node, int x) {
    int32_t flag = 0;
    in(at(edit_rec::control_flag, x), flag);
    if (flag) {
        node->control = new p9_control();
        p9_control& c = *node->control;
        in(at(edit_rec::control_kind, x), c.kind);
        in(at(edit_rec::control_value1, x), c.value1);
        in(at(edit_rec::control_value2, x), c.value2);
        in(at(edit_rec::control_code, x), c.curve_code);
        in(at(edit_rec::control_instance, x), c.curve_instance);
    }
    flag = 0;
    in(at(edit_rec::block3_flag, x), flag);
    if (flag) {
        node->block3 = new p9_block3();
        in(at(edit_rec::block3_int, x), node->block3->ivalue);
        in(at(edit_rec::block3_floats, x), node->block3->floats);
    }
}

// A text is copied only when it is not empty, and never past its field.
char* stored_text(std::span<const uint8_t> header, const field& f) {
    const char* p = reinterpret_cast<const char*>(header.data() + f.offset);
    // One byte less than the width, so a field of 8 bytes without a NUL yields its first 7
    // characters.
    size_t n = strnlen(p, static_cast<size_t>(f.width) - 1);
    if (n == 0) return nullptr;
    // Made with malloc because edwel_free_node releases the texts with free.
    auto* text = static_cast<char*>(std::malloc(n + 1));
    if (!text) throw std::bad_alloc();
    std::memcpy(text, p, n);
    text[n] = 0;
    return text;
}

// Needs a header that reaches to x + block_2d, which edwel_decode checks first: stored_text reads
// the bytes directly. The texts are assigned without releasing earlier ones, so this is for fresh
// nodes only.
void decode_settings(std::span<const uint8_t> header, curve_node* node, int x) {
    layout::reader in(header);
    float right = 0, left = 0;
    in(edit_rec::right_value, right);
    in(edit_rec::left_value, left);
    node->right_value = right;
    node->left_value = left;
    in(edit_rec::edit_value, node->edit_value);
    decode_blocks(in, node, x);
    in(at(edit_rec::edit_float, x), node->edit_float);
    const field fields[] = {edit_rec::file_name, edit_rec::text2, edit_rec::text3};
    for (int i = 0; i < 3; ++i) node->texts[i] = stored_text(header, at(fields[i], x));
    in(at(edit_rec::first_trace, x), node->first_trace);
    in(at(edit_rec::last_trace, x), node->last_trace);
    in(at(edit_rec::amplitude_scale, x), node->amplitude_scale);
    in(at(edit_rec::traces_per_inch, x), node->traces_per_inch);
    in(at(edit_rec::panel_value, x), node->panel_value);
    in(at(edit_rec::trace_shift, x), node->trace_shift);
}

// Moves one per-trace array of the editor header into the curve record image.
// false when the count does not fit in the header.
bool copy_array(std::span<const uint8_t> header, size_t& from, std::vector<uint8_t>& image, size_t& to, size_t n) {
    // The min keeps the unsigned subtraction from wrapping when the position lies past the end;
    // the room is then 0 and the copy is refused.
    if (header.size() - std::min(header.size(), from) < 4) return false;
    std::memcpy(image.data() + to, header.data() + from, 4);
    int32_t flag = i32_in(header, from);
    from += 4;
    to += 4;
    // A missing array takes up only its flag in both layouts, so the next one follows directly.
    if (!flag) return true;
    // Dividing the room avoids an overflow that multiplying n could cause. With 10 bytes left
    // there is room for 2 values, so n = 3 is refused.
    if ((header.size() - from) / 4 < n) return false;
    std::memcpy(image.data() + to, header.data() + from, 4 * n);
    from += 4 * n;
    to += 4 * n;
    return true;
}

// The curve record's header part the editor header stands for: common start,
// descriptor and, for two-dimensional curves, a per-shape block with the two
// stored per-trace arrays and nothing else. Empty when the header's counts
// do not fit in it.
std::vector<uint8_t> curve_record_image(std::span<const uint8_t> header, int x, int type) {
    std::vector<uint8_t> image(static_cast<size_t>(crv_rec::header_size), 0);
    // Index kind, time stamp and spare value stand side by side in the editor header, 12 bytes in
    // all, but the curve record keeps the spare value at an offset of its own; hence two copies.
    size_t common = static_cast<size_t>(x + edit_rec::index_kind.offset);
    std::memcpy(image.data() + crv_rec::index_kind.offset, header.data() + common, 8);   // index kind, time stamp
    std::memcpy(image.data() + crv_rec::spare.offset, header.data() + common + 8, 4);
    std::memcpy(image.data() + crv_rec::descriptor, header.data() + x + edit_rec::descriptor, crv_rec::desc_area);
    // The type comes from the curve being filled, which was set from the index entry, not from the
    // header.
    if (!crv_is_2d(type)) return image;

    size_t from = static_cast<size_t>(x + edit_rec::block_2d);
    if (header.size() < from + 8) return image;   // no block: no traces either
    int32_t n = i32_in(header, from + 4);
    // Checked before the image grows, so a damaged count cannot ask for a huge buffer: a header of
    // 4000 bytes allows at most 1000 traces.
    if (n < 0 || static_cast<size_t>(n) > header.size() / 4) return {};
    // Room for both arrays whether or not they are present, so copy_array needs to check only its
    // source. Space left over stays zero.
    image.resize(image.size() + static_cast<size_t>(crv_rec::block_2d_fixed) + 8 * static_cast<size_t>(n), 0);
    size_t to = crv_rec::block_start;
    std::memcpy(image.data() + to, header.data() + from, 8);
    from += 8;
    to += 8;
    // The order matters: the first call moves both positions to the flag of the second array.
    if (!copy_array(header, from, image, to, static_cast<size_t>(n)) ||
        !copy_array(header, from, image, to, static_cast<size_t>(n)))
        return {};
    return image;
}

int get_mode(int mode) { return mode == GET_DESC ? CRV_GET_DESC : mode == GET_DATA ? CRV_GET_DATA : CRV_GET_ALL; }

} // namespace

// Decides which slot of a node a record is read into: time_copy for these types, curve for the
// others. The ranges leave a gap, so 5005 and 5015 belong to them but 5006 to 5014 do not.
int edwel_is_trace_code(int type) {
    return (type >= 5002 && type <= 5005) || (type >= 5015 && type <= 5019) || type == 5035 || type == 5036;
}

// Picks the curve that stands for the node in the file. A time copy of type 5015 to 5019 wins,
// even when the node has no curve. Otherwise the type of the curve decides: 5003 means that the
// time copy is stored, and null comes back if there is none; a type outside the trace ranges means
// the curve itself. Writers treat null as a bad argument.
well_log* edwel_record_curve(const curve_node* node) {
    if (!node) return nullptr;
    well_log* trace = node->time_copy;
    well_log* depth = node->curve;
    if (trace && trace->type >= 5015 && trace->type <= 5019) return trace;
    if (!depth) return nullptr;
    int t = depth->type;
    bool trace_kind = (t >= 5002 && t <= 5005) || t == 5035 || t == 5036;
    return trace_kind ? trace : depth;
}

// Builds the two parts of a record without touching a file. On an error the output is left as it
// was, since it is changed only after crv_encode has succeeded.
int edwel_encode(const curve_node* node, int mode, edit_parts* out) {
    well_log* curve = edwel_record_curve(node);
    if (!curve || mode < PUT_DESC || mode > PUT_ALL) return ERR_ARGUMENT;
    crv_parts parts;
    if (int bad = crv_encode(curve, curve_mode(mode), &parts)) return bad;
    // crv_encode has checked the per-trace arrays against the trace count.
    out->header.clear();
    // A data-only write has an empty header part.
    if (mode != PUT_DATA) out->header = encode_header(node, *curve, mode, parts.header);
    out->data = std::move(parts.data);
    return 0;
}

int edwel_decode(std::span<const uint8_t> header, std::span<const uint8_t> data, int mode, curve_node* node,
                 well_log* curve) {
    // Only a data read leaves the node's settings alone; the other modes fill the wavelet here and
    // the rest below. After an error the node may be partly filled, and the caller releases it.
    int x = mode == GET_DATA ? end_of_variable_part(header) : decode_wavelet(header, node);
    // The size is checked against x because the settings move with the wavelet's length; a header
    // long enough without a wavelet may be too short with one.
    if (x < 0 || header.size() < static_cast<size_t>(x + edit_rec::block_2d)) return ERR_CONTENT;
    if (mode != GET_DATA) decode_settings(header, node, x);
    // Needed for a data read as well, since crv_decode takes the header along with the data.
    std::vector<uint8_t> image = curve_record_image(header, x, curve->type);
    if (image.empty()) return ERR_CONTENT;
    return crv_decode(image, mode == GET_DESC ? std::span<const uint8_t>() : data, get_mode(mode), curve);
}

// ---- writer ---------------------------------------------------------------------

namespace {

// A positive count alone is not enough: the container that belongs to the curve's kind must also
// hold something.
bool has_samples(const well_log& log) {
    if (log.sample_count <= 0) return false;
    if (crv_is_2d(log.type)) return !log.traces.empty();
    if (log.type == CRV_TEXT) return !log.text_items.empty();
    return !log.samples.empty();
}

int putcurve(r3_handle handle, int mode, curve_node* node, int subkey) {
    well_log* curve = edwel_record_curve(node);
    if (mode < PUT_DESC || mode > PUT_ALL || !curve) {
        err_set(put_name, ERR_ARGUMENT, nullptr, nullptr);
        return -1;
    }
    // A data-only write without samples is refused, while a full write of such a curve is allowed
    // and goes through replace.
    if (mode == PUT_DATA && !has_samples(*curve)) {
        err_set(put_name, ERR_WELL_RECORD, nullptr, nullptr);
        return -1;
    }
    edit_parts parts;
    if (int bad = edwel_encode(node, mode, &parts)) {
        err_set(put_name, bad, "Curve arrays do not match their counts", nullptr);
        return -1;
    }
    // A full write of a curve without samples drops the stored samples too.
    int rc = mode == PUT_ALL ? well_io::replace(handle, curve->type, curve->instance, subkey, parts.header, parts.data,
                                                put_name, write_failed)
                             : well_io::write(handle, curve->type, curve->instance, subkey, parts.header, parts.data,
                                              put_name, write_failed);
    return rc == 0 ? 0 : -1;
}

} // namespace

int edwel_putcurve(r3_handle handle, int mode, curve_node* node, int subkey) {
    return well_io::guarded(put_name, -1, [&] { return putcurve(handle, mode, node, subkey); });
}

// ---- readers --------------------------------------------------------------------

namespace {

// Owns the entry array from R3FIND and frees it on every way out, also when copying the entries
// throws. It must not be copied, or the array would be freed twice.
struct record_list {
    r3_index_entry* entries = nullptr;
    int count = 0;
    ~record_list() { std::free(entries); }
};

// Returns copies of the entries that are neither free nor deleted. An empty result can mean no
// records or a failed search, so callers look at fault first.
std::vector<r3_index_entry> live_records(r3_handle handle, int type, int key, int subkey, bool* fault) {
    record_list list;
    list.count = R3FIND(handle, type, key, subkey, &list.entries);
    *fault = err_code() != 0;
    std::vector<r3_index_entry> found;
    for (int i = 0; i < list.count; ++i)
        if (list.entries[i].type != r3_type_free && list.entries[i].type != r3_type_deleted)
            found.push_back(list.entries[i]);
    return found;
}

bool read_mode_ok(const char* name, int mode, const std::vector<curve_node>* nodes, const char* exists) {
    if (mode < GET_DESC || mode > GET_ALL || !nodes) {
        err_set(name, ERR_ARGUMENT, nullptr, nullptr);
        return false;
    }
    // A data read needs existing nodes and the other modes need an empty vector; the two sides are
    // equal exactly when that is violated.
    if ((mode == GET_DATA) == nodes->empty()) {
        err_set(name, ERR_ARGUMENT, exists, nullptr);
        return false;
    }
    return true;
}

// The node's curve that a record of this entry goes into: a new one for the
// two reading modes, the node's own (which must name the record) for data.
well_log* target_curve(curve_node* node, int mode, const r3_index_entry& e) {
    // A reference, so that a new curve lands in the node at once and is released with it if the
    // read fails later.
    well_log*& slot = edwel_is_trace_code(e.type) ? node->time_copy : node->curve;
    if (mode == GET_DATA) {
        // Keeps samples from going into the wrong curve when the nodes are in another order than
        // the records.
        if (!slot || slot->type != e.type || slot->instance != e.key) {
            err_set(get_name, ERR_WELL_RECORD, "Log structure index mismatch", nullptr);
            return nullptr;
        }
        return slot;
    }
    slot = new well_log();
    slot->type = e.type;
    slot->instance = e.key;
    return slot;
}

bool read_listed(r3_handle handle, int mode, const r3_index_entry& e, curve_node* node) {
    well_log* curve = target_curve(node, mode, e);
    if (!curve) return false;
    unsigned char* header = nullptr;
    unsigned char* data = nullptr;
    int header_length = 0;
    int data_length = 0;
    bool want_data = mode != GET_DESC;
    // Null pointers in place of the data arguments keep a description read from asking for the
    // samples.
    int rc = R3READ(handle, e.type, e.key, e.subkey, &header, &header_length, want_data ? &data : nullptr,
                    want_data ? &data_length : nullptr);
    // The buffers from R3READ are copied and freed before the result is checked, so the error
    // return below has nothing left to release.
    std::vector<uint8_t> h, d;
    if (header && header_length > 0) h.assign(header, header + header_length);
    if (data && data_length > 0) d.assign(data, data + data_length);
    std::free(header);
    std::free(data);
    if (rc != 0 || err_code()) {
        err_trace(get_name, nullptr);
        return false;
    }
    int bad = edwel_decode(h, d, mode, node, curve);
    if (bad) err_set(get_name, bad, "Damaged curve record", nullptr);
    return bad == 0;
}

// Returns the number of records read. Finding none is a plain 0 for the two modes that make nodes,
// but an error for a data read, whose nodes claim that records exist.
int getcurve(r3_handle handle, int mode, int type, int key, std::vector<curve_node>* nodes, int subkey) {
    bool fault = false;
    std::vector<r3_index_entry> found = live_records(handle, type, key, subkey, &fault);
    if (fault) {
        err_trace(get_name, nullptr);
        return -1;
    }
    if (found.empty()) {
        if (mode != GET_DATA) return 0;
        err_set(get_name, ERR_WELL_RECORD, "Record Missing from file", nullptr);
        return -1;
    }
    // Records and nodes are paired by position, so the counts must match; target_curve then
    // compares type and instance for each pair.
    if (mode == GET_DATA && nodes->size() != found.size()) {
        err_set(get_name, ERR_WELL_RECORD, "Log structure index mismatch", nullptr);
        return -1;
    }
    // Sets every pointer in the nodes to null, which both the decoders and a release after a
    // failure depend on.
    if (mode != GET_DATA) nodes->assign(found.size(), curve_node{});
    for (size_t i = 0; i < found.size(); ++i)
        if (!read_listed(handle, mode, found[i], &(*nodes)[i])) return -1;
    return static_cast<int>(found.size());
}

} // namespace

// A failure after the argument check releases the nodes and empties the vector. In a data read
// these are the nodes the caller passed in, so pointers kept to their curves are no longer valid
// afterwards.
int edwel_getcurve(r3_handle handle, int mode, int type, int key, std::vector<curve_node>* nodes, int subkey) {
    // Nodes given by mistake stay the caller's.
    if (!read_mode_ok(get_name, mode, nodes, "Log structure exists")) return -1;
    int n = well_io::guarded(get_name, -1, [&] { return getcurve(handle, mode, type, key, nodes, subkey); });
    // No partly read node array is handed back.
    if (n < 0) edwel_free_nodes(nodes);
    return n;
}

// Reads the curves one by one and returns how many were added. -1 is for bad arguments or a failed
// search; an error on the way stops the loop but keeps the curves already read, so the caller must
// check the error code as well as the count.
int edwel_getallcurve(r3_handle handle, int mode, std::vector<curve_node>* nodes, int subkey) {
    constexpr const char* name = "edwel_getallcurve";
    if (mode != GET_DESC && mode != GET_ALL) {
        err_set(name, ERR_ARGUMENT, nullptr, nullptr);
        return -1;
    }
    if (!nodes || !nodes->empty()) {
        err_set(name, ERR_ARGUMENT, nodes ? "Curve structure exists" : nullptr, nullptr);
        return -1;
    }
    bool fault = false;
    std::vector<r3_index_entry> all = live_records(handle, r3_any, r3_any, subkey, &fault);
    if (fault) {
        err_trace(name, nullptr);
        return -1;
    }
    int read = 0;
    for (const r3_index_entry& e : all) {
        if (e.type < CRV_FIRST_TYPE || e.type == CRV_TD_DEPTH || e.type == CRV_TD_TIME) continue;
        std::vector<curve_node> fresh;
        int n = edwel_getcurve(handle, mode, e.type, e.key, &fresh, subkey);
        // Each index entry must yield exactly one node. Two live records with the same type, key
        // and subkey give 2 and end the loop, as does 0; neither sets an error in itself, hence
        // the one set below.
        if (n != 1) {
            if (!err_code()) err_set(name, ERR_WELL_RECORD, nullptr, nullptr);
            err_trace(name, nullptr);
            edwel_free_nodes(&fresh);
            break;
        }
        // Copies the raw pointers, which hands ownership to the result vector. The fresh node is
        // released only if this fails; doing so after a success would free the curve just added.
        well_io::guarded(name, [&] { nodes->push_back(fresh[0]); });
        if (err_code()) {
            edwel_free_nodes(&fresh);
            break;
        }
        ++read;
    }
    return read;
}

// ---- release ---------------------------------------------------------------------

void edwel_free_node(curve_node* node) {
    if (!node) return;
    // A reversed node shows another node's buffers; they are released there.
    if (node->reverse == 0) {
        // Tracks, fills, header rows, x scales, text1, text2 and the marker line are not released
        // here. The readers above leave them null; a node that has them needs its own release for
        // those first.
        delete node->curve;
        delete node->companion;
        delete node->time_copy;
        delete wavelet_of(node);
        for (char* text : node->texts) std::free(text);
        delete node->control;
        delete node->block3;
        delete node->ref_values;
    }
    // Cleared for reversed nodes too, so borrowed pointers do not linger and a second call finds
    // nothing to release.
    node->curve = node->companion = node->time_copy = nullptr;
    node->wavelet = nullptr;
    for (char*& text : node->texts) text = nullptr;
    node->control = nullptr;
    node->block3 = nullptr;
    node->ref_values = nullptr;
}

void edwel_free_nodes(std::vector<curve_node>* nodes) {
    if (!nodes) return;
    // A reversed node only drops its pointers without following them, so it may stand before or
    // after the node whose data it shows.
    for (curve_node& node : *nodes) edwel_free_node(&node);
    nodes->clear();
}
