// Audit entries, record 93 and interpreter codes: codecs, readers, writers.
#include "store/well/well_audit_records.h"

#include "store/well/curve_records.h"
#include "store/base/errors.h"
#include "store/well/well_file.h"
#include "store/well/well_record_io.h"

namespace {

using layout::reader;
using layout::writer;

// Shared by audit_encode and audit_decode, so a change to the entry layout here reaches both
// directions.
template <class Io, class E> void audit_row_fields(Io& io, E& e) {
    io(audit_rec::entry_text, e.text);
    io(audit_rec::entry_ints, e.ints);
}

} // namespace

// ---- audit entries -------------------------------------------------------------------

void audit_encode(audit_set* set, record_bytes* out) {
    out->header.assign(audit_rec::header_size, 0);
    writer w(out->header);
    w(audit_rec::value, set->value);
    w(audit_rec::text, set->text);
    // Text and ints fill 1040 of the 1120 bytes in a row; the other 80 stay zero.
    out->data.assign(set->entries.size() * audit_rec::row_size, 0);
    for (size_t i = 0; i < set->entries.size(); ++i) {
        writer r(layout::row(std::span<uint8_t>(out->data), i, audit_rec::row_size));
        audit_row_fields(r, set->entries[i]);
    }
}

int audit_decode(std::span<const uint8_t> header, std::span<const uint8_t> data, audit_set* set) {
    reader r(header);
    r(audit_rec::value, set->value);
    r(audit_rec::text, set->text);
    // A header too short for both fields is refused before any entry is touched, though the value
    // and text of the set may already have been assigned. Unlike the alignment table, nothing is
    // padded here.
    if (r.overran()) return ERR_CONTENT;
    // No count is stored in this record, so the data length decides: 2300 bytes give two entries,
    // and the 60 bytes left over are ignored.
    set->entries.assign(data.size() / audit_rec::row_size, audit_entry{});
    for (size_t i = 0; i < set->entries.size(); ++i) {
        reader row(layout::row(data, i, audit_rec::row_size));
        audit_row_fields(row, set->entries[i]);
    }
    return 0;
}

std::unique_ptr<audit_set> well_getaudit(r3_handle handle, int subkey) {
    constexpr const char* name = "well_getaudit";
    return well_io::guarded(name, std::unique_ptr<audit_set>{}, [&] {
        // The lambda only adapts the record's two parts to audit_decode, whose non-zero result
        // marks the content as unusable.
        return well_io::read_decoded<audit_set>(handle, REC_AUDIT, 1, subkey, name,
                                                "Damaged audit record",
                                                [](const well_io::parts& p, audit_set* s) {
                                                    return audit_decode(p.header, p.data, s);
                                                });
    });
}

void well_putaudit(r3_handle handle, audit_set* set, int subkey) {
    constexpr const char* name = "well_putaudit";
    constexpr const char* text = "Error writing audit record";
    if (!set) {
        err_set(name, ERR_ARGUMENT, nullptr, nullptr);
        return;
    }
    well_io::guarded(name, [&] {
        // Entries alone decide whether the record exists, so a set that has only a value or text
        // is deleted as well.
        if (set->entries.empty()) {
            if (well_io::remove(handle, REC_AUDIT, 1, subkey) != 0) err_trace(name, "%s", text);
            return;
        }
        record_bytes bytes;
        audit_encode(set, &bytes);
        well_io::write(handle, REC_AUDIT, 1, subkey, bytes.header, bytes.data, name, text);
    });
}

// ---- record 93 -------------------------------------------------------------------------

int well_put_rec93(r3_handle handle, float f1, float f2, int i1) {
    // The three values take the first 12 bytes of the 52; the rest is written as zeros, and the
    // record has no data part.
    std::vector<uint8_t> header(rec93_rec::header_size, 0);
    writer w(header);
    w(rec93_rec::float1, f1);
    w(rec93_rec::float2, f2);
    w(rec93_rec::int1, static_cast<int32_t>(i1));
    int rc = R3WRITE(handle, REC_93, 1, WELL_DATA_SET, header.data(),
                     static_cast<int>(header.size()), nullptr, 0);
    // Either a non-zero result or a pending error code counts as failure. The stack is cleared
    // afterwards, so the return value is the caller's only sign of it.
    if (rc != 0 || err_code()) {
        err_clear();
        return -1;
    }
    return 0;
}

int well_get_rec93(r3_handle handle, float* f1, float* f2, int* i1) {
    // Each output pointer may be null, and the zeros stand whenever -1 is returned.
    if (f1) *f1 = 0;
    if (f2) *f2 = 0;
    if (i1) *i1 = 0;
    well_io::parts p;
    bool one = well_io::read_one(handle, REC_93, 1, WELL_DATA_SET, "well_get_rec93", &p) ==
               well_io::found::one;
    // Cleared whatever the outcome, so a missing record leaves no error behind; the result of the
    // read was saved in one beforehand.
    err_clear();
    // Only the bytes actually read are required, offset 8 plus width 4, so a header part of 12
    // bytes is accepted even though the writer stores 52.
    if (!one ||
        p.header.size() < static_cast<size_t>(rec93_rec::int1.offset + rec93_rec::int1.width))
        return -1;
    reader r(p.header);
    // Locals receive the fields because the reader needs real variables while the caller may have
    // passed null pointers.
    float a = 0, b = 0;
    int32_t c = 0;
    r(rec93_rec::float1, a);
    r(rec93_rec::float2, b);
    r(rec93_rec::int1, c);
    if (f1) *f1 = a;
    if (f2) *f2 = b;
    if (i1) *i1 = c;
    return 0;
}

// ---- interpreter codes -------------------------------------------------------------------

void kv_encode(kv_interpreter* list, record_bytes* out) {
    out->header.assign(kv_rec::header_size, 0);
    writer w(out->header);
    // Unlike the audit entries, the number of codes is stored in the header, and kv_decode relies
    // on it.
    w(kv_rec::count, static_cast<int32_t>(list->codes.size()));
    w(kv_rec::value, list->value);
    out->data.assign(list->codes.size() * kv_rec::row_size, 0);
    for (size_t i = 0; i < list->codes.size(); ++i)
        writer{layout::row(std::span<uint8_t>(out->data), i, kv_rec::row_size)}(
            kv_rec::code, list->codes[i].code);
}

int kv_decode(std::span<const uint8_t> header, std::span<const uint8_t> data,
              kv_interpreter* list) {
    reader r(header);
    int32_t count = 0;
    r(kv_rec::count, count);
    r(kv_rec::value, list->value);
    // The negative test comes before the cast, which would turn -1 into a huge count. Dividing the
    // data length instead of multiplying the count avoids overflow: with 32 data bytes at most
    // four codes fit, so a count of 5 is refused.
    if (r.overran() || count < 0 || static_cast<uint64_t>(count) > data.size() / kv_rec::row_size)
        return ERR_CONTENT;
    // The stored count wins over the data length: a count of 3 with 32 bytes reads three codes and
    // ignores the last 8 bytes.
    list->codes.assign(static_cast<size_t>(count), kv_code{});
    for (size_t i = 0; i < list->codes.size(); ++i)
        reader{layout::row(data, i, kv_rec::row_size)}(kv_rec::code, list->codes[i].code);
    return 0;
}

void well_putKVInterpreter(r3_handle handle, int mode, kv_interpreter* list, int subkey) {
    constexpr const char* name = "well_putKVInterpreter";
    // The mode is only checked and never passed on: each accepted mode writes the header and all
    // codes together.
    if (!list || mode < CRV_PUT_DESC || mode > CRV_PUT_ALL) {
        err_set(name, ERR_ARGUMENT, nullptr, nullptr);
        return;
    }
    // Must come before the deletion below, so that a request to store data without codes reports
    // an error and leaves the existing record alone. The other two modes go on to delete it.
    if (mode == CRV_PUT_DATA && list->codes.empty()) {
        err_set(name, ERR_WELL_RECORD, nullptr, nullptr);
        return;
    }
    well_io::guarded(name, [&] {
        if (list->codes.empty()) {
            if (well_io::remove(handle, REC_KV_INTERP, 1, subkey) != 0) err_trace(name, nullptr);
            return;
        }
        record_bytes bytes;
        kv_encode(list, &bytes);
        well_io::write(handle, REC_KV_INTERP, 1, subkey, bytes.header, bytes.data, name,
                       "Error writing interpreter record");
    });
}

std::unique_ptr<kv_interpreter> well_getKVInterpreter(r3_handle handle, int subkey) {
    constexpr const char* name = "well_gettops";
    return well_io::guarded(name, std::unique_ptr<kv_interpreter>{}, [&] {
        return well_io::read_decoded<kv_interpreter>(
            handle, REC_KV_INTERP, 1, subkey, name, "Damaged interpreter record",
            [](const well_io::parts& p, kv_interpreter* l) {
                return kv_decode(p.header, p.data, l);
            });
    });
}
