// Attribute entries and the data dictionary record: codecs, readers and
// writers.
#include "store/well/well_dd_records.h"

#include "store/records/byte_order.h"
#include "store/base/errors.h"
#include "store/well/well_file.h"
#include "store/well/well_record_io.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <numeric>

namespace {

using layout::reader;
using layout::writer;

constexpr const char* db_read_text = "Error reading well data base info.";
constexpr const char* db_write_text = "Error writing well data base info.";
// Dictionaries stored before the current version get this name as the code of their first field
// when they describe a cross section; dd_rec_decode puts it there.
constexpr const char* xsec_dd_name = "XSEC-NAME:";

// The buffers R3READ hands back are released with free, so a plain unique_ptr with its delete
// would not do.
struct c_free {
    void operator()(void* p) const { std::free(p); }
};
using c_bytes = std::unique_ptr<unsigned char, c_free>;

bool dictionary_kind(int kind) {
    return kind == REC_WELL_DD || kind == REC_XSEC_DD;
}

// Versions v3 and v4 share the current field and header sizes. They are still told apart because
// dd_rec_decode renames the first field of a cross-section dictionary only below v4.
dd_form form_of(dd_rec_version v) {
    switch (v) {
    case dd_rec_version::v1:
        return dd_form::oldest;
    case dd_rec_version::v2:
        return dd_form::old;
    default:
        return dd_form::current;
    }
}

// Does no bounds check of its own: the caller must have made sure that the four bytes from this
// position lie inside the record.
int32_t int_at(std::span<const uint8_t> bytes, size_t at) {
    int32_t v;
    swap_copy_int(&v, bytes.data() + at);
    return v;
}

// A dictionary being decoded: released on every path that does not hand it
// over.
struct dict_holder {
    data_dict d{};
    ~dict_holder() { dd_free(&d); }
    // Copies the dictionary out first and then clears the pointers here, so the destructor's
    // dd_free finds none of the arrays that now belong to the caller. Without the clearing they
    // would be released twice.
    data_dict release() {
        data_dict out = d;
        d.fields = nullptr;
        d.boxes = nullptr;
        d.display_next = nullptr;
        d.position_order = nullptr;
        d.header.field_count = 0;
        return out;
    }
};

// Asks for at least one element, because malloc may return null for a size of zero and the callers
// would take that for a failed allocation. The C allocator is used because dd_free releases the
// array later.
int32_t* new_ints(size_t n) {
    return static_cast<int32_t*>(std::malloc(sizeof(int32_t) * std::max<size_t>(n, 1)));
}

// Reads the fields; *pos moves behind the last one and its choices.
int decode_fields(std::span<const uint8_t> data, size_t* pos, dd_form form, int count,
                  data_dict* d) {
    const size_t body = form == dd_form::current ? dd_field_body_size : dd_old_field_body_size;
    // Dividing the bytes left by the body size avoids a multiplication that could overflow, and
    // refuses an absurd count before anything is allocated for it. The caller must pass a count
    // that is not negative and a position inside the data.
    if (static_cast<uint64_t>(count) > (data.size() - *pos) / body) return ERR_CONTENT;
    if (count == 0) return 0;
    d->fields = static_cast<dd_field*>(std::calloc(static_cast<size_t>(count), sizeof(dd_field)));
    if (!d->fields) return ERR_MEMORY;
    // Set before the loop, so that a fault halfway through leaves the holder with an array and a
    // count that belong together. The fields not yet reached are zero from calloc.
    d->header.field_count = count;
    const uint8_t* end = data.data() + data.size();
    for (int i = 0; i < count; ++i) {
        // The check before the loop counted the bodies only. The choice lists in between take
        // bytes of their own, so the room for each body has to be checked again.
        if (data.size() - *pos < body) return ERR_CONTENT;
        dd_field& f = d->fields[i];
        dd_decode_field_body(data.data() + *pos, form, &f);
        *pos += body;
        // A choice list follows the body only for a text field with a positive count. For other
        // fields the count is cleared and the next body is read straight after this one.
        if (f.kind != DD_TEXT || f.choice_count <= 0) {
            f.choice_count = 0;
            continue;
        }
        int wanted = f.choice_count;
        // The count stays 0 while the list is unpacked and is restored only on success, so a field
        // whose list is damaged never claims choices it may not have.
        f.choice_count = 0;
        const uint8_t* next = dd_unpack_choices(data.data() + *pos, end, &f.choices, wanted);
        if (!next) return ERR_CONTENT;
        f.choice_count = wanted;
        *pos = static_cast<size_t>(next - data.data());
    }
    return 0;
}

int decode_boxes(std::span<const uint8_t> data, size_t* pos, int count, data_dict* d) {
    if (static_cast<uint64_t>(count) > (data.size() - *pos) / dd_box_size) return ERR_CONTENT;
    if (count == 0) return 0;
    d->boxes = static_cast<dd_index_entry*>(
        std::calloc(static_cast<size_t>(count), sizeof(dd_index_entry)));
    if (!d->boxes) return ERR_MEMORY;
    // Follows the allocation, so the header names boxes only once the array for them exists.
    d->header.box_count = count;
    for (int i = 0; i < count; ++i, *pos += dd_box_size)
        dd_decode_box(data.data() + *pos, &d->boxes[i]);
    return 0;
}

// Each entry is a field's successor or -1.
int decode_display_next(std::span<const uint8_t> data, size_t* pos, int count, data_dict* d) {
    // The array has one entry for each field and no count of its own in the record, which is why
    // the field count is passed in.
    if (static_cast<uint64_t>(count) > (data.size() - *pos) / dd_rec::int_size) return ERR_CONTENT;
    if (count == 0) return 0;
    d->display_next = new_ints(static_cast<size_t>(count));
    if (!d->display_next) return ERR_MEMORY;
    for (int i = 0; i < count; ++i, *pos += dd_rec::int_size) {
        int32_t next = int_at(data, *pos);
        if (next < -1 || next >= count) return ERR_CONTENT;
        d->display_next[i] = next;
    }
    return 0;
}

// Field indices up to and including the first -1, which must come within
// count + 1 entries; every index names a field.
int decode_position_order(std::span<const uint8_t> data, size_t* pos, int count, data_dict* d) {
    // The stored length is known only when the -1 is met, so the entries are gathered here and
    // copied to an array of the exact size afterwards.
    std::vector<int32_t> order;
    // With 3 fields the list may be 2, 0, 1, -1, which takes all four passes, or 1, -1, which ends
    // after two. With no fields the loop still runs once, and that single entry must be -1.
    for (int n = 0; n <= count; ++n) {
        if (data.size() - *pos < dd_rec::int_size) return ERR_CONTENT;
        int32_t index = int_at(data, *pos);
        *pos += dd_rec::int_size;
        order.push_back(index);
        // Tested before the range check, which would otherwise refuse the end mark as a negative
        // index.
        if (index == -1) break;
        if (index < 0 || index >= count) return ERR_CONTENT;
    }
    if (order.empty() || order.back() != -1) return ERR_CONTENT;
    d->position_order = new_ints(order.size());
    if (!d->position_order) return ERR_MEMORY;
    std::copy(order.begin(), order.end(), d->position_order);
    return 0;
}

// The display order of a dictionary that carries none: fields by entry row,
// then entry column, ties in field order, as a successor list.
std::vector<int32_t> display_order_of(const dd_field* fields, int count) {
    std::vector<int32_t> order(static_cast<size_t>(count));
    std::iota(order.begin(), order.end(), 0);
    // Fields at (row, column) (2,0), (1,5) and (1,3) sort to the order 2, 1, 0. The successor list
    // built below is then -1, 0, 1: field 2 is followed by 1, field 1 by 0, and field 0 ends the
    // list.
    std::stable_sort(order.begin(), order.end(), [fields](int32_t a, int32_t b) {
        if (fields[a].entry_row != fields[b].entry_row)
            return fields[a].entry_row < fields[b].entry_row;
        return fields[a].entry_column < fields[b].entry_column;
    });
    std::vector<int32_t> next(static_cast<size_t>(count), -1);
    // Comparing k + 1 with the size, not k with the size less one, keeps an empty order from
    // wrapping around. The last field in the order keeps the -1 it was filled with.
    for (size_t k = 0; k + 1 < order.size(); ++k)
        next[static_cast<size_t>(order[k])] = order[k + 1];
    return next;
}

// The two orders as they will be stored, checked as the reader checks them.
bool stored_orders(const data_dict& dict, std::vector<int32_t>* next,
                   std::vector<int32_t>* position) {
    const int count = dict.header.field_count;
    if (dict.display_next) {
        // The caller's array must hold field_count entries, since the length is taken from the
        // header.
        next->assign(dict.display_next, dict.display_next + count);
        for (int32_t v : *next)
            if (v < -1 || v >= count) return false;
    } else {
        *next = display_order_of(dict.fields, count);
    }
    position->clear();
    if (!dict.position_order) {
        // The end mark is stored even for an empty order, because decode_position_order refuses a
        // record without one.
        position->push_back(-1);
        return true;
    }
    // Reads the caller's array no further than its -1, and at most count + 1 entries. Running out
    // of passes without the mark means the reader would refuse the list too.
    for (int n = 0; n <= count; ++n) {
        int32_t index = dict.position_order[n];
        position->push_back(index);
        if (index == -1) return true;
        if (index < 0 || index >= count) return false;
    }
    return false;
}

// Writes without checking for room; dd_rec_encode has sized the data part to include both orders.
void put_ints(std::vector<uint8_t>& data, size_t* pos, const std::vector<int32_t>& values) {
    for (int32_t v : values) {
        swap_copy_int(data.data() + *pos, &v);
        *pos += dd_rec::int_size;
    }
}

} // namespace

// ---- attribute entries -----------------------------------------------------------

int well_db_encode(const ddinfo_entry* entries, int count, record_bytes* out) {
    using namespace well_db_rec;
    // The limit keeps the byte size well inside an int, which the record lengths use: with
    // 200-byte slots it allows 5368709 entries.
    if (count < 0 || (count > 0 && !entries) || count > INT_MAX / 2 / slot_size)
        return ERR_ARGUMENT;
    out->header.assign(header_size, 0);
    writer{out->header}(well_db_rec::count, static_cast<int32_t>(count));
    // The code and value fill the first 100 bytes of a slot; the other 100 stay zero from this
    // assignment.
    out->data.assign(static_cast<size_t>(count) * slot_size, 0);
    for (int i = 0; i < count; ++i) {
        writer w(layout::row(std::span<uint8_t>(out->data), static_cast<size_t>(i), slot_size));
        w.text_as_is(code, entries[i].code, sizeof entries[i].code);
        w.text_as_is(value, entries[i].value, sizeof entries[i].value);
    }
    return 0;
}

int well_db_decode(std::span<const uint8_t> header, std::span<const uint8_t> data,
                   ddinfo_entry** entries, int* count) {
    using namespace well_db_rec;
    *entries = nullptr;
    *count = 0;
    if (header.size() < header_size) return ERR_CONTENT;
    int32_t n = 0;
    reader{header}(well_db_rec::count, n);
    // The count must fit the bytes present: 450 bytes hold two whole slots, so a count of 3 is
    // refused. Bytes beyond the counted slots are ignored.
    if (n < 0 || static_cast<uint64_t>(n) > data.size() / slot_size) return ERR_CONTENT;
    if (n == 0) return 0;
    auto* list =
        static_cast<ddinfo_entry*>(std::calloc(static_cast<size_t>(n), sizeof(ddinfo_entry)));
    if (!list) return ERR_MEMORY;
    for (int32_t i = 0; i < n; ++i) {
        reader r(layout::row(data, static_cast<size_t>(i), slot_size));
        r(code, list[i].code);
        r(value, list[i].value);
    }
    *entries = list;
    *count = n;
    return 0;
}

int well_get_db(r3_handle handle, ddinfo_entry** entries) {
    constexpr const char* name = "well_get_db";
    if (!entries) {
        err_set(name, ERR_ARGUMENT, nullptr, nullptr);
        return 0;
    }
    *entries = nullptr;
    unsigned char* h = nullptr;
    unsigned char* d = nullptr;
    int hl = 0;
    int dl = 0;
    int rc = R3READ(handle, REC_WELL_DB, 1, WELL_DATA_SET, &h, &hl, &d, &dl);
    // Takes ownership before the result is looked at, so the buffers are released on the failing
    // returns as well.
    c_bytes header(h), data(d);
    // A code standing on the error stack counts as a failed read even when the call itself
    // returned 0.
    if (rc != 0 || err_code()) {
        err_trace(name, "%s", db_read_text);
        return 0;
    }
    int count = 0;
    // A missing part becomes an empty span whatever length came with it, and the decoder then
    // refuses a header that is too short.
    int bad = well_db_decode(std::span<const uint8_t>(h, h ? static_cast<size_t>(hl) : 0),
                             std::span<const uint8_t>(d, d ? static_cast<size_t>(dl) : 0), entries,
                             &count);
    if (bad) {
        err_set(name, bad, bad == ERR_CONTENT ? "Damaged well data base info." : nullptr, nullptr);
        return 0;
    }
    return count;
}

void well_put_db(r3_handle handle, const ddinfo_entry* entries, int count) {
    constexpr const char* name = "well_put_db";
    // Leaves a record already in the file as it is; passing no entries does not clear it.
    if (count == 0) return;
    well_io::guarded(name, [&] {
        record_bytes bytes;
        if (int bad = well_db_encode(entries, count, &bytes)) {
            err_set(name, bad, nullptr, nullptr);
            return;
        }
        well_io::write(handle, REC_WELL_DB, 1, WELL_DATA_SET, bytes.header, bytes.data, name,
                       db_write_text);
    });
}

// ---- data dictionary ---------------------------------------------------------------

dd_rec_version dd_rec_version_of(std::span<const uint8_t> header) {
    // The version text ends at its first NUL, at 15 bytes or at the end of the header part,
    // whichever comes first. The "A2" that dd_rec_encode writes matches none of the three old
    // names and so falls to v4, as does an empty header.
    size_t n = 0;
    while (n < header.size() && n < dd_rec::header_size && header[n] != 0)
        ++n;
    std::string version(reinterpret_cast<const char*>(header.data()), n);
    if (version == "1.0") return dd_rec_version::v1;
    if (version == "A") return dd_rec_version::v2;
    if (version == "A1") return dd_rec_version::v3;
    return dd_rec_version::v4;
}

int dd_rec_decode(std::span<const uint8_t> header, std::span<const uint8_t> data, data_dict* dict) {
    *dict = data_dict{};
    const dd_rec_version version = dd_rec_version_of(header);
    const dd_form form = form_of(version);
    const size_t block = form == dd_form::current ? dd_header_block_size : dd_old_header_block_size;
    if (data.size() < block) return ERR_CONTENT;
    // Decoding fills this holder and not the caller's dictionary, so each early return below
    // releases whatever arrays were built so far.
    dict_holder h;
    dd_decode_header(data.data(), static_cast<int>(block), &h.d.header);
    const int fields = h.d.header.field_count;
    const int boxes = h.d.header.box_count;
    // The stored counts move to locals and the header starts at zero, since no arrays exist yet.
    // The decoders set each count again once its array is allocated, and the copy handed to the
    // caller just below therefore shows zero counts if decoding fails.
    h.d.header.field_count = 0;
    h.d.header.box_count = 0;
    dict->header = h.d.header;
    if (fields < 0 || boxes < 0) return ERR_CONTENT;

    size_t pos = block;
    int bad = decode_fields(data, &pos, form, fields, &h.d);
    // Needs the fields decoded first, and a dictionary without any has no entry to rename.
    if (!bad && version != dd_rec_version::v4 && h.d.header.kind == DD_XSEC && fields > 0)
        std::snprintf(h.d.fields[0].code, sizeof h.d.fields[0].code, "%s", xsec_dd_name);
    // The pieces carry no offsets: each decoder starts where the one before it left pos. The order
    // here must stay the order in which dd_rec_encode writes them.
    if (!bad) bad = decode_boxes(data, &pos, boxes, &h.d);
    if (!bad) bad = decode_display_next(data, &pos, fields, &h.d);
    if (!bad) bad = decode_position_order(data, &pos, fields, &h.d);
    if (bad) return bad;
    *dict = h.release();
    dict->header.field_count = fields;
    return 0;
}

int dd_rec_encode(const data_dict* dict, record_bytes* out) {
    if (!dict) return ERR_ARGUMENT;
    const dd_header& h = dict->header;
    if (h.field_count < 0 || h.box_count < 0 || (h.field_count > 0 && !dict->fields) ||
        (h.box_count > 0 && !dict->boxes))
        return ERR_ARGUMENT;
    std::vector<int32_t> next, position;
    // Both orders are settled before anything is built, because their lengths enter the size below
    // and an order the reader would refuse must stop the write.
    if (!stored_orders(*dict, &next, &position)) return ERR_ARGUMENT;

    // Summed in 64 bits, so that large counts reach the limit check below instead of overflowing.
    uint64_t size = dd_header_block_size +
                    uint64_t{dd_box_size} * static_cast<uint64_t>(h.box_count) +
                    uint64_t{dd_rec::int_size} * (next.size() + position.size());
    for (int i = 0; i < h.field_count; ++i)
        size += dd_field_body_size + static_cast<uint64_t>(dd_choices_size(dict->fields[i]));
    if (size > INT_MAX / 2) return ERR_ARGUMENT;

    out->header.assign(dd_rec::header_size, 0);
    // The length includes the NUL, three bytes for "A2"; the rest of the 15-byte header part is
    // already zero.
    writer{out->header}.text_as_is(dd_rec::version, dd_rec::written_version,
                                   std::strlen(dd_rec::written_version) + 1);
    out->data.assign(static_cast<size_t>(size), 0);
    uint8_t* at = out->data.data();
    dd_encode_header(h, at);
    at += dd_header_block_size;
    for (int i = 0; i < h.field_count; ++i) {
        const dd_field& f = dict->fields[i];
        dd_encode_field_body(f, at);
        at += dd_field_body_size;
        // Uses the same size function as the sum above, so a field that added no bytes there
        // writes none here. If the two disagreed, the pointer would leave the space reserved.
        if (dd_choices_size(f) > 0) dd_pack_choices(&at, f.choices, f.choice_count);
    }
    for (int i = 0; i < h.box_count; ++i, at += dd_box_size)
        dd_encode_box(dict->boxes[i], at);
    size_t pos = static_cast<size_t>(at - out->data.data());
    put_ints(out->data, &pos, next);
    put_ints(out->data, &pos, position);
    return 0;
}

int DD_GET_REC(r3_handle handle, int kind, data_dict* dict) {
    constexpr const char* name = "DD_GET_REC";
    if (!dict || !dictionary_kind(kind)) {
        err_set(name, ERR_ARGUMENT, nullptr, nullptr);
        return ERR_ARGUMENT;
    }
    return well_io::guarded(name, int{ERR_MEMORY}, [&] {
        well_io::parts p;
        well_io::found f = well_io::read_one(handle, kind, 1, WELL_DATA_SET, name, &p);
        if (f == well_io::found::none) return 0;
        if (f == well_io::found::fault) return err_code();
        // Decoded into a local, so the caller's dictionary changes only once a record has been
        // found and looked at.
        data_dict read{};
        if (int bad = dd_rec_decode(p.header, p.data, &read)) {
            err_set(name, bad, bad == ERR_CONTENT ? "Damaged data dictionary record" : nullptr,
                    nullptr);
            *dict = read; // the header as read, no fields and no arrays
            return bad;
        }
        *dict = read;
        return 0;
    });
}

int DD_PUT_REC(r3_handle handle, int kind, const data_dict* dict) {
    constexpr const char* name = "DD_PUT_REC";
    // Comes before the kind check, so an empty dictionary returns 0 without a report even for a
    // kind that is not a dictionary record.
    if (!dict || dict->header.field_count <= 0) return 0;
    if (!dictionary_kind(kind)) {
        err_set(name, ERR_ARGUMENT, nullptr, nullptr);
        return ERR_ARGUMENT;
    }
    return well_io::guarded(name, int{ERR_MEMORY}, [&] {
        record_bytes bytes;
        if (int bad = dd_rec_encode(dict, &bytes)) {
            err_set(name, bad, "Data dictionary cannot be stored", nullptr);
            return bad;
        }
        const char* text = kind == REC_WELL_DD
                               ? "Error writing well data base format info."
                               : "Error writing cross section data base format info.";
        return well_io::write(handle, kind, 1, WELL_DATA_SET, bytes.header, bytes.data, name, text);
    });
}
