// Entity records of cross-section layouts: block codecs, record codecs,
// readers and writers.
//
// What must stay true: no decoder reads past its record; text lines always
// end within their 128-byte slot; an entity written without lines reads
// back without lines (the stale data part of an earlier record is dropped).
#include "store/xsection/xsec_entities.h"

#include "store/base/errors.h"
#include "store/well/well_file.h"
#include "store/well/well_record_io.h"
#include "store/xsection/xsec_record_io.h"
#include "store/xsection/xsec_records.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

using layout::reader;
using layout::writer;
using ent_layout_rec::kind_layout;

// None for a kind without an entry in the table. The callers treat that differently: encoding
// reports ERR_ARGUMENT, decoding succeeds without touching the entity, and xsec_putentity returns
// 1 without writing.
const kind_layout* layout_of(int kind) {
    for (const kind_layout& k : ent_layout_rec::kinds)
        if (k.kind == kind) return &k;
    return nullptr;
}

// One field list serves both directions: Io is the writer with a const entity or the reader with a
// mutable one, so the two cannot drift apart. The line block and the second colour are handled by
// the callers.
template <class Io, class E> void common_fields(Io& io, E& e) {
    using namespace ent_common_rec;
    io(p1, e.p1);
    io(p3, e.p3);
    io(p2, e.p2);
    io(p4, e.p4);
    io(number, e.number);
    io(value1, e.value1);
    io(value2, e.value2);
}

// Branches on the entity's kind, not on the layout in use, so kind must be set before a header is
// decoded. Other kinds have no prefix fields, and nothing is read or written for them.
template <class Io, class E> void prefix_fields(Io& io, E& e) {
    using namespace ent_layout_rec;
    if (e.kind == 1) {
        io(q1, e.q1);
        io(q3, e.q3);
        io(q2, e.q2);
        io(q4, e.q4);
    } else if (e.kind == 6) {
        io(k6_f1, e.k6_f1);
        io(k6_f2, e.k6_f2);
        io(k6_int, e.k6_int);
    }
}

// Whole slots only: 300 bytes give 2 lines, and the 44 bytes left over are ignored. This rounding
// down keeps ent_unpack_lines within the data part.
int line_count_of(std::span<const uint8_t> data) { return static_cast<int>(data.size() / ent_text_slot); }

// Replaces the entity's lines with those of a data part.
int take_lines(xsec_entity* e, std::span<const uint8_t> data) {
    // The old lines go first, while line_count still gives the length of the old array; the count
    // is overwritten just below.
    for (int i = 0; e->lines && i < e->line_count; ++i) std::free(e->lines[i]);
    std::free(e->lines);
    e->lines = nullptr;
    // Must be set before the unpacking, which takes the number of slots from the entity.
    e->line_count = line_count_of(data);
    e->longest_line = 0;
    return e->line_count > 0 ? ent_unpack_lines(e, data.data()) : 0;
}

// The header starts as zeros at its full size, so bytes that no field covers are stored as 0. The
// prefix lies at the start; the layout gives the places of the common block and the entity header.
void encode_head(const kind_layout& k, const xsec_entity* e, std::vector<uint8_t>* header) {
    header->assign(static_cast<size_t>(k.header_size), 0);
    writer w(*header);
    prefix_fields(w, *e);
    ent_put_common(header->data() + k.common_at, e);
    put_ent_header(header->data() + k.header_at, &e->header, e->header_value);
}

void encode_lines(const xsec_entity* e, std::vector<uint8_t>* data) {
    data->clear();
    if (e->line_count <= 0 || !e->lines) return;
    // The zero fill matters: ent_pack_lines writes neither terminators nor missing lines, so both
    // come from here.
    data->assign(static_cast<size_t>(e->line_count) * ent_text_slot, 0);
    ent_pack_lines(data->data(), e);
}

// The size is checked before anything is read, so a short header leaves the entity as it was. A
// longer header is accepted and its excess ignored.
int decode_head(const kind_layout& k, std::span<const uint8_t> header, xsec_entity* e) {
    if (header.size() < static_cast<size_t>(k.header_size)) return ERR_CONTENT;
    reader r(header);
    prefix_fields(r, *e);
    ent_get_common(header.data() + k.common_at, e);
    e->header_value = get_ent_header(&e->header, header.data() + k.header_at);
    return 0;
}

// The records of one entity kind, each read into a new cleared entity at
// the end of the caller's array. Faults are reported under "xsec_get_bitmap_ent"
// for both kinds.
template <class Decode>
int get_numbered(r3_handle handle, int record, int kind, xsec_entity** array, int* count, Decode decode) {
    constexpr const char* name = "xsec_get_bitmap_ent";
    if (!array || !count) {
        err_set(name, ERR_ARGUMENT, nullptr, nullptr);
        return 0;
    }
    r3_index_entry* list = nullptr;
    int found = R3FIND(handle, record, r3_any, r3_any, &list);
    if (err_code()) {
        std::free(list);
        err_set(name, ERR_XSEC_RECORD, nullptr, nullptr);
        return 0;
    }
    // No records is no fault, yet it returns 0 like a failure; the caller has to look at the error
    // stack to tell the two apart.
    if (found <= 0 || !list) {
        std::free(list);
        return 0;
    }
    auto* grown = static_cast<xsec_entity*>(
        std::realloc(*array, (static_cast<size_t>(*count) + static_cast<size_t>(found)) * sizeof(xsec_entity)));
    // After a failed realloc the caller's old array is still valid, and neither *array nor *count
    // has been changed.
    if (!grown) {
        std::free(list);
        err_set(name, ERR_MEMORY, nullptr, nullptr);
        return 0;
    }
    *array = grown;
    xsec_entity* fresh = grown + *count;
    // Clearing is required: the decoders free the entity's old lines or file name before setting
    // new ones. It also keeps the array releasable after a failure. With 2 entities held, 3 found
    // and the second of them damaged, *count is 5 and the last entity is still all zeros, which
    // xsec_free_entities handles.
    std::memset(fresh, 0, static_cast<size_t>(found) * sizeof(xsec_entity));
    *count += found;

    int ok = 1;
    for (int i = 0; i < found && ok; ++i) {
        well_io::parts p;
        if (well_io::read_one(handle, record, list[i].key, list[i].subkey, name, &p) != well_io::found::one) {
            ok = 0;
            break;
        }
        // Set before decoding because prefix_fields looks at it.
        fresh[i].kind = kind;
        if (int bad = decode(p.header, p.data, &fresh[i])) {
            err_set(name, bad, "Damaged entity record", nullptr);
            ok = 0;
        }
    }
    std::free(list);
    return ok;
}

} // namespace

// ---- blocks ----------------------------------------------------------------------------

void ent_put_common(uint8_t* bytes, const xsec_entity* e) {
    // Writes fields only and does not clear the bytes between them; the callers here pass a zeroed
    // buffer of at least ent_common_size bytes from this address.
    writer w(std::span<uint8_t>(bytes, ent_common_size));
    common_fields(w, *e);
    ent_put_line(bytes + ent_common_rec::line_at, e);
    put_rgb16(bytes + ent_common_rec::colour2.offset, e->colour2);
}

void ent_get_common(const uint8_t* bytes, xsec_entity* e) {
    reader r(std::span<const uint8_t>(bytes, ent_common_size));
    common_fields(r, *e);
    ent_get_line(bytes + ent_common_rec::line_at, e);
    e->colour2 = get_rgb16(bytes + ent_common_rec::colour2.offset);
}

void ent_put_line(uint8_t* bytes, const xsec_entity* e) {
    writer w(std::span<uint8_t>(bytes, ent_line_size));
    w(ent_line_rec::int1, e->line_int1);
    put_rgb16(bytes + ent_line_rec::colour.offset, e->line_colour);
    w(ent_line_rec::int2, e->line_int2);
    w(ent_line_rec::value, e->line_float);
}

void ent_get_line(const uint8_t* bytes, xsec_entity* e) {
    reader r(std::span<const uint8_t>(bytes, ent_line_size));
    r(ent_line_rec::int1, e->line_int1);
    e->line_colour = get_rgb16(bytes + ent_line_rec::colour.offset);
    r(ent_line_rec::int2, e->line_int2);
    r(ent_line_rec::value, e->line_float);
}

void ent_pack_lines(uint8_t* bytes, const xsec_entity* e) {
    // Copies at most 127 bytes of a line into its 128-byte slot, so a line of 200 characters is
    // cut and the last byte keeps the buffer's zero. The buffer must therefore be cleared
    // beforehand.
    for (int i = 0; e->lines && i < e->line_count; ++i)
        if (const char* line = e->lines[i])
            std::memcpy(bytes + static_cast<size_t>(i) * ent_text_slot, line, strnlen(line, ent_text_slot - 1));
}

int ent_unpack_lines(xsec_entity* e, const uint8_t* bytes) {
    // Takes the count from the entity and overwrites the lines pointer without freeing it, so
    // earlier lines must already be released, as take_lines does.
    int n = e->line_count;
    e->lines = nullptr;
    e->longest_line = 0;
    if (n <= 0) return 0;
    // Zeroed so that the clean-up below can free all n entries, including those not reached.
    auto** lines = static_cast<char**>(std::calloc(static_cast<size_t>(n), sizeof(char*)));
    bool ok = lines != nullptr;
    for (int i = 0; ok && i < n; ++i) {
        lines[i] = static_cast<char*>(std::calloc(ent_text_slot, 1));
        if (!lines[i]) {
            ok = false;
            break;
        }
        const char* slot = reinterpret_cast<const char*>(bytes) + static_cast<size_t>(i) * ent_text_slot;
        // A slot without a terminator yields 127 characters instead of running into the next slot;
        // the zeroed copy supplies the end.
        size_t length = strnlen(slot, ent_text_slot - 1);
        std::memcpy(lines[i], slot, length);
        if (static_cast<int>(length) > e->longest_line) e->longest_line = static_cast<int>(length);
    }
    // All or nothing: when memory runs out, the lines made so far are freed and the entity is left
    // with no lines and a count of 0, so the count never exceeds what exists.
    if (!ok) {
        for (int i = 0; lines && i < n; ++i) std::free(lines[i]);
        std::free(lines);
        e->line_count = 0;
        e->longest_line = 0;
        return ERR_MEMORY;
    }
    e->lines = lines;
    return 0;
}

int ent_put_style(uint8_t* bytes, const ent_style* s) {
    using namespace ent_style_rec;
    // Clears the block itself, so unlike ent_put_common it needs no zeroed buffer. The returned
    // figure varies with what put_line_attr reports for the two lines, while the block's size is
    // fixed.
    std::memset(bytes, 0, ent_style_size);
    writer w(std::span<uint8_t>(bytes, ent_style_size));
    int length = put_line_attr(bytes + line1.offset, s->line1_colour, s->line1_width, s->line1_style);
    w(f1, s->f1);
    w(i1, s->i1);
    w(i2, s->i2);
    length += put_line_attr(bytes + line2.offset, s->line2_colour, s->line2_width, s->line2_style);
    w(f2, s->f2);
    w(b1, s->b1);
    w(i3, s->i3);
    put_rgb16(bytes + colour.offset, s->colour);
    w(i4, s->i4);
    put_ent_header(bytes + header1.offset, &s->header1, s->header1_value);
    put_ent_header(bytes + header2.offset, &s->header2, s->header2_value);
    return 159 + length;
}

void ent_get_style(const uint8_t* bytes, ent_style* s) {
    using namespace ent_style_rec;
    // Mirror of ent_put_style; the caller must supply ent_style_size readable bytes, as no length
    // is passed in.
    reader r(std::span<const uint8_t>(bytes, ent_style_size));
    get_line_attr(&s->line1_colour, &s->line1_width, &s->line1_style, bytes + line1.offset);
    r(f1, s->f1);
    r(i1, s->i1);
    r(i2, s->i2);
    get_line_attr(&s->line2_colour, &s->line2_width, &s->line2_style, bytes + line2.offset);
    r(f2, s->f2);
    r(b1, s->b1);
    r(i3, s->i3);
    s->colour = get_rgb16(bytes + colour.offset);
    r(i4, s->i4);
    s->header1_value = get_ent_header(&s->header1, bytes + header1.offset);
    s->header2_value = get_ent_header(&s->header2, bytes + header2.offset);
}

// ---- record codecs -------------------------------------------------------------------

int ent_layout_encode(xsec_entity* e, std::vector<uint8_t>* header, std::vector<uint8_t>* data) {
    const kind_layout* k = layout_of(e->kind);
    if (!k) return ERR_ARGUMENT;
    // Changes the caller's entity, not just the record, which is why e is not const.
    if (e->kind == 1 || e->kind == 6) e->ints[0] = e->ints[1] = 0;
    encode_head(*k, e, header);
    if (k->lines)
        encode_lines(e, data);
    else
        data->clear();
    return 0;
}

int ent_layout_decode(std::span<const uint8_t> header, std::span<const uint8_t> data, xsec_entity* e) {
    const kind_layout* k = layout_of(e->kind);
    if (!k) return 0;   // stored, but nothing of it is decoded
    // A damaged header ends the decoding before the entity's present lines are released.
    if (int bad = decode_head(*k, header, e)) return bad;
    // For a kind without lines the data part is ignored and the entity's lines are left alone.
    return k->lines ? take_lines(e, data) : 0;
}

int ent_plotannot_decode(std::span<const uint8_t> header, std::span<const uint8_t> data, xsec_entity* e) {
    if (int bad = decode_head(ent_layout_rec::plot_annot, header, e)) return bad;
    return take_lines(e, data);
}

int ent_bitmap_decode(std::span<const uint8_t> header, std::span<const uint8_t> data, xsec_entity* e) {
    // This record's header is the common block alone, with no prefix and no entity header, so
    // decode_head is not used.
    if (header.size() < static_cast<size_t>(ent_common_size)) return ERR_CONTENT;
    ent_get_common(header.data(), e);
    std::free(e->bitmap_file);
    e->bitmap_file = nullptr;
    if (data.empty()) return 0;
    // The stored name need not end in a zero: the scan stops at the end of the data or one byte
    // short of the slot, whichever comes first.
    size_t length = strnlen(reinterpret_cast<const char*>(data.data()),
                            std::min<size_t>(data.size(), ent_bitmap_name_size - 1));
    e->bitmap_file = xsec_io::copy_text(data.data(), length);
    return e->bitmap_file ? 0 : ERR_MEMORY;
}

// ---- readers and writers ------------------------------------------------------------

int xsec_putentity(r3_handle handle, xsec_entity* e) {
    constexpr const char* name = "xsec_putentity";
    if (!e) {
        err_set(name, ERR_ARGUMENT, nullptr, nullptr);
        return 0;
    }
    // These two kinds are stored as numbered records by their own functions; here they return 0
    // without a fault.
    if (e->kind == ENT_PLOT_ANNOT || e->kind == ENT_BITMAP) return 0;
    if (!layout_of(e->kind)) return 1;
    return well_io::guarded(name, 0, [&] {
        std::vector<uint8_t> header, data;
        // The result can be ignored: an unknown kind is its only failure, and that was ruled out
        // above.
        ent_layout_encode(e, &header, &data);
        if (well_io::replace(handle, REC_XSEC_LAYOUT_ENT, 1, e->kind, header, data, name,
                             "Error writing layout record") != 0)
            return 0;
        return 1;
    });
}

int xsec_getentity(r3_handle handle, xsec_entity* e) {
    constexpr const char* name = "xsec_getentity";
    if (!e) {
        err_set(name, ERR_ARGUMENT, nullptr, nullptr);
        return 0;
    }
    if (e->kind == ENT_PLOT_ANNOT || e->kind == ENT_BITMAP) return 0;
    // The kind serves as the subkey, so a file holds at most one layout record per kind; a second
    // one is treated as a fault.
    int found = R3FIND(handle, REC_XSEC_LAYOUT_ENT, 1, e->kind, nullptr);
    if (err_code() || found > 1) {
        err_set(name, ERR_XSEC_RECORD, nullptr, nullptr);
        return 0;
    }
    // Returns 0 without a fault: the file simply has no entity of this kind.
    if (found == 0) return 0;
    return well_io::guarded(name, 0, [&] {
        well_io::parts p;
        if (well_io::read_one(handle, REC_XSEC_LAYOUT_ENT, 1, e->kind, name, &p) != well_io::found::one) return 0;
        if (int bad = ent_layout_decode(p.header, p.data, e)) {
            err_set(name, bad, "Error loading entity record", nullptr);
            return 0;
        }
        return 1;
    });
}

int xsec_put_bitmap_ent(r3_handle handle, const xsec_entity* e, int n) {
    constexpr const char* name = "xsec_put_bitmap_ent";
    if (!e) {
        err_set(name, ERR_ARGUMENT, nullptr, nullptr);
        return 0;
    }
    return well_io::guarded(name, 0, [&] {
        std::vector<uint8_t> header(ent_common_size, 0);
        ent_put_common(header.data(), e);
        // Has its full size even without a bitmap file, so a record written here does not take the
        // empty-data path of ent_bitmap_decode. The copy stops one byte short, which leaves a
        // terminating zero.
        std::vector<uint8_t> data(ent_bitmap_name_size, 0);
        if (e->bitmap_file)
            std::memcpy(data.data(), e->bitmap_file, strnlen(e->bitmap_file, ent_bitmap_name_size - 1));
        return well_io::write(handle, REC_XSEC_BITMAP_ENT, 1, n, header, data, name, "Error writing bitmap record") == 0
                   ? 1
                   : 0;
    });
}

int xsec_put_plotannot_ent(r3_handle handle, const xsec_entity* e, int n) {
    constexpr const char* name = "xsec_put_plotannot_ent";
    if (!e) {
        err_set(name, ERR_ARGUMENT, nullptr, nullptr);
        return 0;
    }
    return well_io::guarded(name, 0, [&] {
        std::vector<uint8_t> header, data;
        // Uses the plot annotation layout directly, as ent_plotannot_decode does, so the table
        // search by kind plays no part.
        encode_head(ent_layout_rec::plot_annot, e, &header);
        encode_lines(e, &data);
        return well_io::replace(handle, REC_XSEC_PLOTANNOT_ENT, 1, n, header, data, name,
                                "Error writing plot annotation record") == 0
                   ? 1
                   : 0;
    });
}

int xsec_get_bitmap_ent(r3_handle handle, xsec_entity** array, int* count) {
    return get_numbered(handle, REC_XSEC_BITMAP_ENT, ENT_BITMAP, array, count, ent_bitmap_decode);
}

int xsec_get_plotannot_ent(r3_handle handle, xsec_entity** array, int* count) {
    return get_numbered(handle, REC_XSEC_PLOTANNOT_ENT, ENT_PLOT_ANNOT, array, count, ent_plotannot_decode);
}

// Releases what the entity holds, not the entity itself. The pointers and counts are reset, so a
// second call does nothing harmful.
void xsec_free_entity(xsec_entity* e) {
    if (!e) return;
    for (int i = 0; e->lines && i < e->line_count; ++i) std::free(e->lines[i]);
    std::free(e->lines);
    std::free(e->bitmap_file);
    e->lines = nullptr;
    e->line_count = 0;
    e->longest_line = 0;
    e->bitmap_file = nullptr;
}

void xsec_free_entities(xsec_entity* array, int count) {
    for (int i = 0; array && i < count; ++i) xsec_free_entity(&array[i]);
    // The array itself must come from the C allocator, as the one grown by get_numbered does.
    std::free(array);
}
