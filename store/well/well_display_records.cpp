// Track layout, annotation texts and curve fills: codecs, readers, writers.
#include "store/well/well_display_records.h"

#include "store/base/errors.h"
#include "store/well/well_file.h"
#include "store/well/well_record_io.h"

#include <algorithm>
#include <climits>
#include <cstring>

namespace {

using layout::reader;
using layout::writer;

// Shared by the reader and the writer, so both sides cannot drift apart on which member goes to
// which field. The code member is left out because it may fill its field without a NUL; put_code
// and get_code carry it.
template <class Io, class L> void layout_header_fields(Io& io, L& l) {
    using namespace layout_rec;
    io(text1, l.text1);
    io(text2, l.text2);
    io(text3, l.text3);
    io(int1, l.int1);
    io(floats1_3, l.floats1_3);
    io(ints2_8, l.ints2_8);
    io(float4, l.float4);
    io(int9, l.int9);
    io(int10, l.int10);
}

// The code is copied as a bounded string of 12 bytes: up to its NUL, the
// rest zero, with no room kept for a NUL of its own.
void put_code(std::span<uint8_t> header, const char (&code)[12]) {
    // Stops after 12 bytes, since a full code has no NUL to stop at. Shorter codes rely on the
    // header being zeroed beforehand for their tail.
    size_t n = strnlen(code, sizeof code);
    std::memcpy(header.data() + layout_rec::code.offset, code, n);
}
// Reads bytes 432 to 443 without a check, so the header must already be known to reach that far;
// well_layout_decode makes sure of it by testing for an overrun first.
void get_code(std::span<const uint8_t> header, char (&code)[12]) {
    const char* at = reinterpret_cast<const char*>(header.data() + layout_rec::code.offset);
    std::memset(code, 0, sizeof code);
    std::memcpy(code, at, strnlen(at, sizeof code));
}

// Serves both directions, like the layout fields. Members marked as not stored are skipped, so the
// 64-byte row is not an image of the struct and must not be copied as one.
template <class Io, class F> void fill_fields(Io& io, F& f) {
    using namespace crvfill_rec;
    io(ints1_2, f.ints1_2);
    io(ints3_4, f.ints3_4);
    io(float1, f.float1);
    io(ints5_6, f.ints5_6);
    io(int7, f.int7);
    io(floats2_3, f.floats2_3);
    io(int8, f.int8);
    io(deleted, f.deleted);
    io(int9, f.int9);
}

// Calls R3WRITE directly and adds no report of its own to a failed write. With no text the data
// part is passed as null with length 0.
void put_ann(r3_handle handle, int kind, const char* text, int subkey, const char* name) {
    well_io::guarded(name, [&] {
        record_bytes bytes;
        ann_encode(text, &bytes);
        R3WRITE(handle, kind, 1, subkey, bytes.header.data(), static_cast<int>(bytes.header.size()),
                bytes.data.empty() ? nullptr : bytes.data.data(),
                static_cast<int>(bytes.data.size()));
    });
}

std::optional<std::string> get_ann(r3_handle handle, int kind, int subkey, const char* name) {
    return well_io::guarded(name, std::optional<std::string>{},
                            [&]() -> std::optional<std::string> {
                                // There are two levels of none here: the outer one for no record
                                // or a fault, the inner one for a record that holds no text.
                                // Callers see both as none and must look at the error stack to
                                // tell a fault.
                                auto text = well_io::read_decoded<std::optional<std::string>>(
                                    handle, kind, 1, subkey, name, "Damaged annotation record",
                                    [](const well_io::parts& p, std::optional<std::string>* t) {
                                        return ann_decode(p.header, p.data, t);
                                    });
                                return text ? *text : std::nullopt;
                            });
}

} // namespace

// ---- track layout ------------------------------------------------------------------

void well_layout_encode(well_layout* l, record_bytes* out) {
    // The fields end at byte 452; the remaining 56 bytes of the header part are written as zero.
    out->header.assign(layout_rec::header_size, 0);
    writer w(out->header);
    layout_header_fields(w, *l);
    put_code(out->header, l->code);
    // The header carries no row count. The reader works it out from the length of this part, so
    // three rows must give exactly 384 bytes.
    out->data.assign(l->rows.size() * layout_rec::row_size, 0);
    for (size_t i = 0; i < l->rows.size(); ++i) {
        writer r(layout::row(std::span<uint8_t>(out->data), i, layout_rec::row_size));
        r(layout_rec::row_text, l->rows[i].text);
    }
}

int well_layout_decode(std::span<const uint8_t> header, std::span<const uint8_t> data,
                       well_layout* l) {
    reader r(header);
    layout_header_fields(r, *l);
    // Tested after the fields were read, so on a fault the layout may be partly filled and must
    // not be used.
    if (r.overran()) return ERR_CONTENT;
    get_code(header, l->code);
    // Only whole rows count: 300 bytes give two rows and the last 44 bytes are ignored.
    l->rows.assign(data.size() / layout_rec::row_size, layout_row{});
    for (size_t i = 0; i < l->rows.size(); ++i) {
        reader row(layout::row(data, i, layout_rec::row_size));
        row(layout_rec::row_text, l->rows[i].text);
    }
    return 0;
}

std::unique_ptr<well_layout> well_getlayout(r3_handle handle, int subkey) {
    constexpr const char* name = "well_getlayout";
    return well_io::guarded(name, std::unique_ptr<well_layout>{}, [&] {
        return well_io::read_decoded<well_layout>(
            handle, REC_LAYOUT, 1, subkey, name, "Damaged layout record",
            [](const well_io::parts& p, well_layout* l) {
                return well_layout_decode(p.header, p.data, l);
            });
    });
}

int well_putlayout(r3_handle handle, well_layout* layout, int subkey) {
    constexpr const char* name = "well_putlayout";
    if (!layout) {
        err_set(name, ERR_ARGUMENT, nullptr, nullptr);
        return -1;
    }
    return well_io::guarded(name, -1, [&] {
        record_bytes bytes;
        well_layout_encode(layout, &bytes);
        // Replaces the record instead of writing over it, because the row count follows from the
        // data length and rows left from a longer layout would be read as current.
        int rc = well_io::replace(handle, REC_LAYOUT, 1, subkey, bytes.header, bytes.data, name,
                                  "Error writing layout record");
        return rc == 0 ? 0 : -1;
    });
}

// ---- annotation header and footer ----------------------------------------------------

void ann_encode(const char* text, record_bytes* out) {
    out->header.assign(ann_rec::header_size, 0);
    out->data.clear();
    // No text leaves the length at 0 and the data part empty, which ann_decode reads back as none.
    if (!text) return;
    // Keeps the length within what the stored 32-bit count can hold; a longer text is cut, not
    // refused.
    size_t length = std::min<size_t>(std::strlen(text), INT_MAX / 4);
    out->data.assign(text, text + length);
    // The NUL is counted in the stored length: "abc" gives four data bytes and a length of 4. A
    // text without characters is thus stored with length 1 and stays distinct from no text.
    out->data.push_back(0);
    writer{out->header}(ann_rec::length, static_cast<int32_t>(out->data.size()));
}

int ann_decode(std::span<const uint8_t> header, std::span<const uint8_t> data,
               std::optional<std::string>* text) {
    *text = std::nullopt;
    if (header.size() < ann_rec::header_size) return ERR_CONTENT;
    int32_t length = 0;
    reader{header}(ann_rec::length, length);
    // The stored length only tells whether there is a text. Where it ends is taken from the data
    // itself, so a length of 10 over the four bytes of "abc" and its NUL still gives "abc".
    if (length <= 0 || data.empty()) return 0;
    const char* at = reinterpret_cast<const char*>(data.data());
    *text = std::string(at, strnlen(at, data.size()));
    return 0;
}

void well_put_ann_header(r3_handle handle, const char* text, int subkey) {
    put_ann(handle, REC_ANN_HEADER, text, subkey, "well_put_ann_header");
}
void well_put_ann_footer(r3_handle handle, const char* text, int subkey) {
    put_ann(handle, REC_ANN_FOOTER, text, subkey, "well_put_ann_footer");
}
std::optional<std::string> well_get_ann_header(r3_handle handle, int subkey) {
    return get_ann(handle, REC_ANN_HEADER, subkey, "well_get_ann_header");
}
std::optional<std::string> well_get_ann_footer(r3_handle handle, int subkey) {
    return get_ann(handle, REC_ANN_FOOTER, subkey, "well_get_ann_footer");
}

// ---- curve fills -----------------------------------------------------------------------

int crvfill_encode(const crv_fill* entries, int count, record_bytes* out) {
    using namespace crvfill_rec;
    if (count < 0 || (count > 0 && !entries)) return ERR_ARGUMENT;
    // Deleted entries are dropped before the count is written, so the header counts stored rows,
    // not the entries passed in: five entries with two deleted give a count of 3 and 192 bytes.
    std::vector<crv_fill> live;
    for (int i = 0; i < count; ++i)
        if (entries[i].deleted == 0) live.push_back(entries[i]);
    if (live.size() > INT_MAX / 2 / row_size) return ERR_ARGUMENT;
    out->header.assign(header_size, 0);
    writer{out->header}(crvfill_rec::count, static_cast<int32_t>(live.size()));
    out->data.assign(live.size() * row_size, 0);
    for (size_t i = 0; i < live.size(); ++i) {
        writer w(layout::row(std::span<uint8_t>(out->data), i, row_size));
        fill_fields(w, live[i]);
    }
    return 0;
}

int crvfill_decode(std::span<const uint8_t> header, std::span<const uint8_t> data,
                   std::vector<crv_fill>* fills) {
    using namespace crvfill_rec;
    fills->clear();
    // Asks only for the four bytes of the count, although the writer makes the header part eight
    // bytes long.
    if (header.size() < static_cast<size_t>(crvfill_rec::count.width)) return ERR_CONTENT;
    int32_t n = 0;
    reader{header}(crvfill_rec::count, n);
    // Checked by division before any row is read: 200 bytes hold three whole rows, so a count of 4
    // is refused.
    if (n < 0 || static_cast<uint64_t>(n) > data.size() / row_size) return ERR_CONTENT;
    for (int32_t i = 0; i < n; ++i) {
        // Starts from zero, so the members that are not stored come back as zero and not as
        // leftovers of the row before.
        crv_fill f{};
        reader r(layout::row(data, static_cast<size_t>(i), row_size));
        fill_fields(r, f);
        // A record may hold rows flagged as deleted, so the result can be shorter than the stored
        // count; callers must go by the size of the vector.
        if (f.deleted == 0) fills->push_back(f);
    }
    return 0;
}

std::vector<crv_fill> well_getcrvfill(r3_handle handle, int* count, int subkey) {
    constexpr const char* name = "well_getcrvfill";
    // Cleared first, so a missing record or a fault leaves 0 there and not the caller's old value.
    if (count) *count = 0;
    auto fills = well_io::guarded(name, std::unique_ptr<std::vector<crv_fill>>{}, [&] {
        return well_io::read_decoded<std::vector<crv_fill>>(
            handle, REC_CRVFILL, 1, subkey, name, "Damaged crvfill record",
            [](const well_io::parts& p, std::vector<crv_fill>* f) {
                return crvfill_decode(p.header, p.data, f);
            });
    });
    // A missing record and a fault both end here and give an empty list; only the error stack
    // tells them apart.
    if (!fills) return {};
    if (count) *count = static_cast<int>(fills->size());
    return std::move(*fills);
}

void well_putcrvfill(r3_handle handle, int count, const crv_fill* entries, int subkey) {
    constexpr const char* name = "well_putcrvfill";
    // Refuses a null array even with a count of 0, which crvfill_encode by itself would accept. To
    // store an empty list the caller must pass a non-null pointer.
    if (!entries) {
        err_set(name, ERR_ARGUMENT, nullptr, nullptr);
        return;
    }
    well_io::guarded(name, [&] {
        record_bytes bytes;
        if (int bad = crvfill_encode(entries, count, &bytes)) {
            err_set(name, bad, nullptr, nullptr);
            return;
        }
        // With no live entries a record with a count of 0 still takes the place of the earlier
        // one, so deleting the last fill does reach the file.
        well_io::replace(handle, REC_CRVFILL, 1, subkey, bytes.header, bytes.data, name,
                         "Error writing crvfill record");
    });
}
