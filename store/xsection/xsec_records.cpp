// The cross section's own records: codecs, readers and writers.
//
// What must stay true: no decoder reads past its spans or allocates more
// than its record can fill (counts are checked against the bytes before any
// allocation); a decoder that fails leaves nothing allocated; a writer sizes
// its buffer from the data it walks, never from a count it was handed.
#include "store/xsection/xsec_records.h"

#include "store/base/dates.h"
#include "store/base/errors.h"
#include "store/well/well_display_records.h"
#include "store/well/well_dd_records.h"
#include "store/well/well_file.h"
#include "store/well/well_record_io.h"
#include "store/xsection/xsec_record_io.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>

namespace {

using layout::reader;
using layout::writer;
using xsec_io::holds;

// Subkey of the records a section holds once, always used here with key 1. Random annotations,
// tops sources and layouts take their subkey from the caller instead, so they must not use this
// constant.
constexpr int xsec_data_set = 0;

// One field list serves both directions: io is a writer in xsecinfo_buf and a reader in
// xsec_info_decode. A field added or moved here changes both at once, which keeps what is written
// readable.
template <class Io, class S> void info_fields(Io& io, S& s) {
    using namespace xsec_info_rec;
    io(name, s.name);
    io(text2, s.text2);
    io(xsec_info_rec::units, s.units);
    io(text3, s.text3);
    io(well_count, s.well_count);
    io(values, s.values);
    io(value, s.value);
    io(doubles, s.doubles);
    io(flag, s.flag);
    io(last_value, s.last_value);
}

// Shared by corr_decode and corr_encode in the same way as info_fields. The flags of a point are
// missing from this list because they are raw bytes; both callers must copy them separately with
// get_raw and put_raw.
template <class Io, class P> void point_fields(Io& io, P& p) {
    using namespace corr_rec;
    io(x, p.x);
    io(y, p.y);
    io(shift, p.shift);
    io(ints, p.ints);
    // The qualified name is the template that steps through the run two bytes per value; the plain
    // name in the arguments is the field from corr_rec. Dropping the qualifier would make the call
    // find the field.
    xsec_io::shorts(io, shorts, p.shorts);
    io(value, p.value);
    io(value2, p.value2);
}

// Reads both parts of the one record of a key into owned buffers.
struct raw_parts {
    // R3READ fills these pointers and the destructor releases them, so every early return of a
    // reader is free of leaks. Pass the struct by address: a copy would free the same buffers
    // twice.
    unsigned char* header = nullptr;
    int header_length = 0;
    unsigned char* data = nullptr;
    int data_length = 0;
    ~raw_parts() {
        std::free(header);
        std::free(data);
    }
    // A part that was not delivered becomes an empty span whatever its length says, so the size
    // checks in the decoders also cover a missing part.
    std::span<const uint8_t> head() const { return {header, header ? static_cast<size_t>(header_length) : 0}; }
    std::span<const uint8_t> body() const { return {data, data ? static_cast<size_t>(data_length) : 0}; }
};

// Returns R3READ's own code, or else whatever is on the error stack. A result of 0 therefore means
// both are clear, and a report left by an earlier call makes this fail even when the read itself
// worked.
int read_parts(r3_handle handle, int kind, int subkey, raw_parts* p) {
    int rc = R3READ(handle, kind, 1, subkey, &p->header, &p->header_length, &p->data, &p->data_length);
    return rc != 0 ? rc : err_code();
}

void unlink_all(cor_pts* p) {
    while (p) {
        // The link must be taken before the free, since the point that holds it is gone
        // afterwards.
        cor_pts* next = p->next;
        std::free(p);
        p = next;
    }
}

} // namespace

// ---- info ---------------------------------------------------------------------------

uint8_t* xsecinfo_buf(xsec_info* info) {
    // Zeroed memory matters: bytes of the header that no field covers are stored as zeros and not
    // as leftovers of the heap. The caller owns the buffer and releases it with std::free.
    auto* buffer = static_cast<uint8_t*>(std::calloc(xsec_info_rec::header_size, 1));
    if (!buffer) {
        err_set("xsecinfo_buf()", ERR_MEMORY, nullptr, nullptr);
        return nullptr;
    }
    writer w(std::span<uint8_t>(buffer, xsec_info_rec::header_size));
    info_fields(w, *info);
    return buffer;
}

// Returns a code and reports nothing; putting it on the stack is left to the caller. The size
// check comes before the first field is read, so a refused header leaves info as it was.
int xsec_info_decode(std::span<const uint8_t> header, xsec_info* info) {
    // The stored tail after the last field is padding; a header that ends
    // inside the fields is damaged.
    if (header.size() < static_cast<size_t>(xsec_info_rec::last_value.offset + 4)) return ERR_CONTENT;
    reader r(header);
    info_fields(r, *info);
    return 0;
}

// There is no result to test: a caller learns of a failure only from the error stack, and info
// keeps its former contents in that case.
void xsec_getinfo(r3_handle handle, xsec_info* info) {
    if (!info) {
        err_set("xsec_getinfo", ERR_ARGUMENT, nullptr, nullptr);
        return;
    }
    raw_parts p;
    // Only the header part is requested, because every field of the info lies there.
    int rc = R3READ(handle, REC_XSEC_INFO, 1, xsec_data_set, &p.header, &p.header_length, nullptr, nullptr);
    if (rc != 0 || err_code()) {
        err_trace("xsec_getinfo", "%s", "");
        return;
    }
    if (int bad = xsec_info_decode(p.head(), info)) err_set("xsec_getinfo", bad, "Damaged cross section info record", nullptr);
}

void xsec_putinfo(r3_handle handle, xsec_info* info) {
    if (!info) {
        err_set("xsec_putinfo", ERR_ARGUMENT, nullptr, nullptr);
        return;
    }
    uint8_t* header = xsecinfo_buf(info);
    if (!header) {
        err_trace("xsec_putinfo", "%s", "Error initializing header buffer");
        return;
    }
    // The fields all fit in the header, so the record is written with no data part.
    int rc = R3WRITE(handle, REC_XSEC_INFO, 1, xsec_data_set, header, xsec_info_rec::header_size, nullptr, 0);
    std::free(header);
    if (rc != 0 || err_code()) err_trace("xsec_putinfo", "%s", "Error writing cross section info record");
}

// ---- correlation lines ----------------------------------------------------------------

void xsec_free_corr_list(corr_data* first) {
    // Releases each line's points before the line itself, following the next links only. It also
    // works on a half-built list, which is how corr_decode uses it after a failure, because zeroed
    // allocations end each chain with null.
    while (first) {
        corr_data* next = first->next;
        unlink_all(first->points);
        std::free(first);
        first = next;
    }
}

// The header gives the number of lines; the data holds each line's fixed row followed directly by
// its points. Two lines with 3 and 0 points take 2 x line_size + 3 x point_size bytes. Bytes after
// the last line are ignored. On failure the list is null and the count 0.
int corr_decode(std::span<const uint8_t> header, std::span<const uint8_t> data, corr_data** first, int* count) {
    using namespace corr_rec;
    *first = nullptr;
    *count = 0;
    // Four bytes are enough for the count; the time that corr_encode stores after it is not read
    // back.
    if (header.size() < 4) return ERR_CONTENT;
    int32_t n = 0;
    reader{header}(corr_rec::count, n);
    if (n < 0) return ERR_CONTENT;

    corr_data* head = nullptr;
    corr_data* tail = nullptr;
    size_t pos = 0;
    int code = 0;
    for (int32_t i = 0; i < n && code == 0; ++i) {
        // The line count has no upper bound of its own. This check on each pass supplies it: a
        // count far too large fails where the data ends, with no more lines allocated than the
        // data could hold.
        if (!holds(data, pos, line_size)) {
            code = ERR_CONTENT;
            break;
        }
        auto* c = static_cast<corr_data*>(std::calloc(1, sizeof(corr_data)));
        if (!c) {
            code = ERR_MEMORY;
            break;
        }
        // The line is linked in before anything else can fail, so the release at the end reaches
        // it together with the points it has so far.
        c->prev = tail;
        (tail ? tail->next : head) = c;
        tail = c;
        auto row = data.subspan(pos, line_size);
        xsec_io::get_raw(row, name, c->name);
        reader{row}(values, c->values);
        // This value is kept at 1 or more: a stored 0 or negative number comes back as 1, and
        // corr_encode applies the same rule before writing.
        if (c->values[corr_ninth_index] < 1) c->values[corr_ninth_index] = 1;
        pos += line_size;

        int32_t points = c->values[corr_point_count_index];
        // Dividing the bytes left avoids the overflow that multiplying a damaged count could
        // cause. With room for 4 points, a count of 5 is refused before any point is allocated.
        // The subtraction cannot wrap, because the row just passed was checked to lie inside the
        // data.
        if (points < 0 || static_cast<size_t>(points) > (data.size() - pos) / point_size) {
            code = ERR_CONTENT;
            break;
        }
        cor_pts* last = nullptr;
        for (int32_t j = 0; j < points; ++j) {
            auto* p = static_cast<cor_pts*>(std::calloc(1, sizeof(cor_pts)));
            if (!p) {
                // The break leaves only the point loop; the line loop then ends because its
                // condition tests the code.
                code = ERR_MEMORY;
                break;
            }
            // As with the lines, a point joins its chain as soon as it exists, so no failure can
            // lose it.
            p->prev = last;
            (last ? last->next : c->points) = p;
            last = p;
            auto bytes = data.subspan(pos, point_size);
            reader r(bytes);
            point_fields(r, *p);
            xsec_io::get_raw(bytes, flags, p->flags);
            pos += point_size;
        }
    }
    if (code) {
        xsec_free_corr_list(head);
        return code;
    }
    *first = head;
    *count = n;
    return 0;
}

// Works in three walks: recount the points, add up the size, then fill. It changes the caller's
// list, since the point counts and the ninth value are written back. For a list of 3 lines, a
// count of 2 stores the first 2, while a count of 4 gives ERR_ARGUMENT.
int corr_encode(corr_data* first, int count, int32_t time, record_bytes* out) {
    using namespace corr_rec;
    if (count < 0) return ERR_ARGUMENT;
    for (corr_data* c = first; c; c = c->next) {
        int points = 0;
        for (cor_pts* p = c->points; p; p = p->next) ++points;
        // The count held in the line is replaced by the number of points actually linked. Both the
        // buffer size and the reader's way to the next line depend on it, so it must match the
        // walk below.
        c->values[corr_point_count_index] = points;
        if (c->values[corr_ninth_index] < 1) c->values[corr_ninth_index] = 1;
    }
    size_t size = 0;
    int lines = 0;
    for (corr_data* c = first; c && lines < count; c = c->next, ++lines)
        size += line_size + static_cast<size_t>(c->values[corr_point_count_index]) * point_size;
    // Refused before out is touched, so a failed call leaves the caller's buffers as they were.
    if (lines < count) return ERR_ARGUMENT;

    out->header.assign(header_size, 0);
    writer h(out->header);
    h(corr_rec::count, static_cast<int32_t>(count));
    h(corr_rec::time, time);
    out->data.assign(size, 0);
    std::span<uint8_t> data(out->data);
    size_t pos = 0;
    lines = 0;
    // This walk has to visit the same lines and points as the sizing walk, so that pos ends
    // exactly at size and each subspan stays inside the data.
    for (corr_data* c = first; c && lines < count; c = c->next, ++lines) {
        auto row = data.subspan(pos, line_size);
        xsec_io::put_raw(row, name, c->name);
        writer{row}(values, c->values);
        pos += line_size;
        for (cor_pts* p = c->points; p; p = p->next) {
            auto bytes = data.subspan(pos, point_size);
            writer w(bytes);
            point_fields(w, *p);
            xsec_io::put_raw(bytes, flags, p->flags);
            pos += point_size;
        }
    }
    return 0;
}

// Returns the number of lines, and 0 both when there are none and when the read fails; the error
// stack tells the two apart for a failed read or a damaged record. The caller owns the list and
// releases it with xsec_free_corr_list.
int xsec_getcorr(r3_handle handle, corr_data** first) {
    if (!first) {
        err_set("xsec_getcorr", ERR_ARGUMENT, nullptr, nullptr);
        return 0;
    }
    *first = nullptr;
    int found = R3FIND(handle, REC_XSEC_CORR, 1, xsec_data_set, nullptr);
    // Several records, or any error on the stack at this point, count as no lines, and the stack
    // is cleared. That includes a report left there before this call.
    if (err_code() || found > 1) {
        err_clear();
        return 0;
    }
    if (found == 0) return 0;
    raw_parts p;
    if (read_parts(handle, REC_XSEC_CORR, xsec_data_set, &p) != 0) {
        err_trace("xsec_getcorr", "%s", "");
        return 0;
    }
    int count = 0;
    if (int bad = corr_decode(p.head(), p.body(), first, &count)) {
        err_set("xsec_getcorr", bad, bad == ERR_MEMORY ? "corr_data" : "Damaged correlation record", nullptr);
        return 0;
    }
    return count;
}

void xsec_putcorr(r3_handle handle, corr_data* first, int count) {
    constexpr const char* name = "xsec_putcorr";
    // A null list returns without touching a stored record, so it does not delete the lines. A
    // list passed with a count of 0 does write, and stores a record of no lines.
    if (!first) return;
    well_io::guarded(name, [&] {
        int now = 0;
        time_now(&now);
        record_bytes bytes;
        if (int bad = corr_encode(first, count, now, &bytes)) {
            err_set(name, bad, "The correlation count does not match the list", nullptr);
            return;
        }
        well_io::replace(handle, REC_XSEC_CORR, 1, xsec_data_set, bytes.header, bytes.data, name,
                         "Error writing checkshot record");
    });
}

// ---- body fills -------------------------------------------------------------------------

int body_fills_decode(std::span<const uint8_t> header, int32_t* count, int16_t fills[xsec_body_fill_max]) {
    // The full header is required before either output is set, so a short record leaves the count
    // and the fills unchanged.
    if (header.size() < static_cast<size_t>(body_fill_rec::header_size)) return ERR_CONTENT;
    reader r(header);
    // The record keeps the count in 16 bits. It is read into a variable of that width and then
    // widened, which preserves its sign.
    int16_t stored = 0;
    r(body_fill_rec::count, stored);
    xsec_io::shorts(r, body_fill_rec::fills, fills);
    *count = stored;
    return 0;
}

void xsec_get_body_fills(r3_handle handle, int32_t* count, int16_t fills[xsec_body_fill_max]) {
    raw_parts p;
    int rc = R3READ(handle, REC_XSEC_BODY_FILLS, 1, xsec_data_set, &p.header, &p.header_length, nullptr, nullptr);
    if (rc != 0 || err_code()) {
        err_trace("xsec_get_body_fills", "%s", "");
        return;
    }
    if (int bad = body_fills_decode(p.head(), count, fills))
        err_set("xsec_get_body_fills", bad, "Damaged body fill record", nullptr);
}

void xsec_put_body_fills(r3_handle handle, int32_t count, const int16_t fills[xsec_body_fill_max]) {
    uint8_t header[body_fill_rec::header_size] = {};
    writer w(header);
    // Narrowed to the 16 bits of the record, so the count must fit an int16. The whole run of
    // fills is written whatever the count is, and the caller has to supply all of its elements.
    w(body_fill_rec::count, static_cast<int16_t>(count));
    xsec_io::shorts(w, body_fill_rec::fills, fills);
    int rc = R3WRITE(handle, REC_XSEC_BODY_FILLS, 1, xsec_data_set, header, sizeof header, nullptr, 0);
    if (rc != 0 || err_code()) err_trace("xsec_put_body_fills", "%s", "Error writing cross section body fill info.");
}

// ---- attribute entries -----------------------------------------------------------------

// The record has the layout of a well's attribute record.
int xsec_db_decode(std::span<const uint8_t> header, std::span<const uint8_t> data, ddinfo_entry** entries,
                   int* count) {
    return well_db_decode(header, data, entries, count);
}

int xsec_get_db(r3_handle handle, ddinfo_entry** entries) {
    if (!entries) {
        err_set("xsec_get_db", ERR_ARGUMENT, nullptr, nullptr);
        return 0;
    }
    *entries = nullptr;
    raw_parts p;
    if (read_parts(handle, REC_XSEC_DB, xsec_data_set, &p) != 0) {
        // A read that fails ends as 0 entries with a clear stack, so the caller cannot tell it
        // from an empty record. A record that was read but does not decode is reported.
        err_trace("xsec_get_db", "%s", "Error reading cross section data base info.");
        err_clear();
        return 0;
    }
    int count = 0;
    if (int bad = xsec_db_decode(p.head(), p.body(), entries, &count)) {
        err_set("xsec_get_db", bad, "Damaged cross section data base info.", nullptr);
        return 0;
    }
    return count;
}

void xsec_put_db(r3_handle handle, const ddinfo_entry* entries, int count) {
    constexpr const char* name = "xsec_put_db";
    // Nothing is written for an empty list, so an earlier record is not emptied by this call.
    if (count <= 0) return;
    well_io::guarded(name, [&] {
        record_bytes bytes;
        // Uses the well's encoder because xsec_db_decode uses the well's decoder; the two must
        // stay a pair.
        if (int bad = well_db_encode(entries, count, &bytes)) {
            err_set(name, bad, nullptr, nullptr);
            return;
        }
        well_io::write(handle, REC_XSEC_DB, 1, xsec_data_set, bytes.header, bytes.data, name,
                       "Error writing cross section data base info.");
    });
}

// ---- random annotations ---------------------------------------------------------------

void xsec_free_rnd_annot(rnd_annot* annots, int count) {
    // The count must be the length of the array. Texts that were never filled are null, which
    // std::free accepts, so the decoder can hand over a partly filled array with its full length.
    if (!annots) return;
    for (int i = 0; i < count; ++i) {
        std::free(annots[i].text1);
        std::free(annots[i].text2);
    }
    std::free(annots);
}

// Each annotation is stored as its first text, its second text, both with their NUL, and then a
// fixed tail of values. The texts "AB" and "" take 3 + 1 + tail_size bytes, so positions are known
// only by walking from the start.
int rnd_annot_decode(std::span<const uint8_t> header, std::span<const uint8_t> data, rnd_annot** annots,
                     int* count) {
    using namespace rnd_annot_rec;
    *annots = nullptr;
    *count = 0;
    if (header.size() < 4) return ERR_CONTENT;
    int32_t n = 0;
    reader{header}(rnd_annot_rec::count, n);
    // Each annotation takes at least its two NULs and the fixed tail.
    if (n < 0 || static_cast<size_t>(n) > data.size() / (tail_size + 2)) return ERR_CONTENT;
    if (n == 0) return 0;
    auto* out = static_cast<rnd_annot*>(std::calloc(static_cast<size_t>(n), sizeof(rnd_annot)));
    if (!out) return ERR_MEMORY;
    size_t pos = 0;
    for (int32_t i = 0; i < n; ++i) {
        char** texts[2] = {&out[i].text1, &out[i].text2};
        for (char** text : texts) {
            // The length includes the NUL: "AB" gives 3, of which 2 characters are copied, and pos
            // moves on by 3. An empty text gives 1 and becomes an allocated empty string. Only a
            // missing NUL gives 0, and it must be caught before 1 is subtracted.
            size_t used = xsec_io::text_length(data.subspan(pos));
            if (used == 0) {
                xsec_free_rnd_annot(out, n);
                return ERR_CONTENT;
            }
            *text = xsec_io::copy_text(data.data() + pos, used - 1);
            if (!*text) {
                xsec_free_rnd_annot(out, n);
                return ERR_MEMORY;
            }
            pos += used;
        }
        // The check on the count assumed empty texts. Longer ones may have used up that room, so
        // each tail is tested again.
        if (!holds(data, pos, tail_size)) {
            xsec_free_rnd_annot(out, n);
            return ERR_CONTENT;
        }
        reader{data.subspan(pos, tail_size)}(values, out[i].values);
        pos += tail_size;
    }
    *annots = out;
    *count = n;
    return 0;
}

void xsec_put_rnd_annot(r3_handle handle, int count, const rnd_annot* annots, int subkey) {
    using namespace rnd_annot_rec;
    constexpr const char* name = "xsec_put_rnd_annot";
    well_io::guarded(name, [&] {
        // A null array or a count of 0 or less still writes a record, one that holds no
        // annotations.
        int32_t n = annots && count > 0 ? count : 0;
        std::vector<uint8_t> header(header_size, 0);
        writer{header}(rnd_annot_rec::count, n);
        std::vector<uint8_t> data;
        for (int32_t i = 0; i < n; ++i) {
            for (const char* text : {annots[i].text1, annots[i].text2}) {
                // A null text is stored as an empty one, so it reads back as an empty string and
                // not as null.
                const char* t = text ? text : "";
                data.insert(data.end(), t, t + std::strlen(t) + 1);
            }
            size_t at = data.size();
            data.resize(at + tail_size, 0);
            // The span is made after the resize, because growing the vector may move its bytes.
            writer{std::span<uint8_t>(data).subspan(at)}(values, annots[i].values);
        }
        well_io::replace(handle, REC_XSEC_RND_ANNOT, 1, subkey, header, data, name,
                         "Error writing random annotations");
    });
}

rnd_annot* xsec_get_rnd_annot(r3_handle handle, int subkey, int* count) {
    constexpr const char* name = "xsec_get_rnd_annot";
    *count = 0;
    return well_io::guarded(name, static_cast<rnd_annot*>(nullptr), [&]() -> rnd_annot* {
        well_io::parts p;
        // Any outcome other than exactly one record gives null with a count of 0. An array that is
        // returned belongs to the caller, who releases it with xsec_free_rnd_annot.
        if (well_io::read_one(handle, REC_XSEC_RND_ANNOT, 1, subkey, name, &p) != well_io::found::one) return nullptr;
        rnd_annot* annots = nullptr;
        if (int bad = rnd_annot_decode(p.header, p.data, &annots, count)) {
            err_set(name, bad, "Damaged random annotation record", nullptr);
            return nullptr;
        }
        return annots;
    });
}

// ---- tops sources -------------------------------------------------------------------

void xsec_free_tops_sources(char** names, int count) {
    if (!names) return;
    for (int i = 0; i < count; ++i) std::free(names[i]);
    std::free(names);
}

int tops_sources_decode(std::span<const uint8_t> header, std::span<const uint8_t> data, char*** names, int* count) {
    *names = nullptr;
    *count = 0;
    if (header.size() < 4) return ERR_CONTENT;
    int32_t n = 0;
    reader{header}(tops_sources_rec::count, n);
    // A count of 0 or less, or an empty data part, is a valid record without names. This is more
    // lenient than the annotation decoder, which refuses a negative count.
    if (n <= 0 || data.empty()) return 0;
    if (static_cast<size_t>(n) > data.size()) return ERR_CONTENT;   // each name takes its NUL at least
    auto** out = static_cast<char**>(std::calloc(static_cast<size_t>(n), sizeof(char*)));
    if (!out) return ERR_MEMORY;
    size_t pos = 0;
    for (int32_t i = 0; i < n; ++i) {
        size_t used = xsec_io::text_length(data.subspan(pos));
        int code = used == 0 ? ERR_CONTENT : 0;
        // The code is tested first on purpose: with no NUL found, used - 1 would wrap to a huge
        // length.
        if (!code && !(out[i] = xsec_io::copy_text(data.data() + pos, used - 1))) code = ERR_MEMORY;
        if (code) {
            xsec_free_tops_sources(out, n);
            return code;
        }
        pos += used;
    }
    *names = out;
    *count = n;
    return 0;
}

void xsec_put_tops_sources(r3_handle handle, int count, char* const* names, int subkey) {
    constexpr const char* name = "xsec_put_tops_sources";
    well_io::guarded(name, [&] {
        // Null names or a count of 0 or less store an empty record, which the decoder returns as
        // no names.
        int32_t n = names && count > 0 ? count : 0;
        std::vector<uint8_t> header(tops_sources_rec::header_size, 0);
        writer{header}(tops_sources_rec::count, n);
        std::vector<uint8_t> data;
        for (int32_t i = 0; i < n; ++i) {
            const char* t = names[i] ? names[i] : "";
            data.insert(data.end(), t, t + std::strlen(t) + 1);
        }
        well_io::replace(handle, REC_XSEC_TOPS_SOURCES, 1, subkey, header, data, name,
                         "Error writing tops sources");
    });
}

char** xsec_get_tops_sources(r3_handle handle, int subkey, int* count) {
    constexpr const char* name = "xsec_get_tops_sources()";
    *count = 0;
    // Searching first separates the cases: no record returns null without a report, while several
    // records, or an error on the stack, are reported as ERR_WELL_RECORD.
    int found = R3FIND(handle, REC_XSEC_TOPS_SOURCES, 1, subkey, nullptr);
    if (err_code() || found > 1) {
        err_set(name, ERR_WELL_RECORD, nullptr, nullptr);
        return nullptr;
    }
    if (found == 0) return nullptr;
    raw_parts p;
    if (read_parts(handle, REC_XSEC_TOPS_SOURCES, subkey, &p) != 0) {
        err_trace(name, "%s", "");
        return nullptr;
    }
    char** names = nullptr;
    if (int bad = tops_sources_decode(p.head(), p.body(), &names, count)) {
        err_set(name, bad, bad == ERR_MEMORY ? nullptr : "Damaged tops source record", nullptr);
        return nullptr;
    }
    return names;
}

// ---- comment ---------------------------------------------------------------------------

int xsec_putcomment(r3_handle handle, const char* buffer) {
    if (!buffer) {
        err_set("xsec_putcomment", ERR_ARGUMENT, nullptr, nullptr);
        return 0;
    }
    // Writes the full xsec_comment_size bytes without looking for a NUL, so the buffer must be at
    // least that large even for a short text.
    int rc = R3WRITE(handle, REC_XSEC_COMMENT, 1, xsec_data_set, buffer, xsec_comment_size, nullptr, 0);
    if (rc != 0 || err_code()) {
        err_trace("xsec_putcomment", "%s", "Error writing XSec Comment Information");
        return 0;
    }
    return 1;
}

int xsec_getcomment(r3_handle handle, char* buffer) {
    constexpr const char* name = "xsec_getcomment";
    if (!buffer) {
        err_set(name, ERR_ARGUMENT, nullptr, nullptr);
        return 0;
    }
    // Cleared before the read, so a failure leaves an empty text and a shorter record is followed
    // by zeros. The buffer must hold xsec_comment_size bytes; a longer record is cut there.
    std::memset(buffer, 0, xsec_comment_size);
    return well_io::guarded(name, 0, [&] {
        well_io::parts p;
        if (well_io::read_one(handle, REC_XSEC_COMMENT, 1, xsec_data_set, name, &p) != well_io::found::one) return 0;
        if (!p.header.empty())   // an empty comment record holds no bytes to copy
            std::memcpy(buffer, p.header.data(), std::min<size_t>(p.header.size(), xsec_comment_size));
        return 1;
    });
}

// ---- entity records ---------------------------------------------------------------

void xsec_remove_ent(r3_handle handle, int kind) {
    // 5 and 20 select the records of plot annotations and bitmaps. Any other value is taken as the
    // record type itself, so layout entities go by 109 and not by their own kind.
    int record = kind == 5 ? REC_XSEC_PLOTANNOT_ENT : kind == 20 ? REC_XSEC_BITMAP_ENT : kind;
    r3_index_entry* list = nullptr;
    int found = R3FIND(handle, record, r3_any, r3_any, &list);
    if (err_code()) {
        std::free(list);
        err_set("xsec_remove_ent", ERR_XSEC_RECORD, nullptr, nullptr);
        return;
    }
    // Each record found goes by its own key and subkey, so a numbering with
    // gaps (or the layout kinds' subkeys) leaves nothing behind.
    for (int i = 0; i < found && list; ++i) {
        R3DELETE(handle, record, list[i].key, list[i].subkey);
        // Clearing after each delete lets the loop go on to the remaining records; a delete that
        // fails is therefore not reported.
        err_clear();
    }
    std::free(list);
}

// ---- track layout ---------------------------------------------------------------------

// The well's layout record under another kind; ints 9 and 10 are neither
// written nor read.
std::unique_ptr<well_layout> xsec_getlayout(r3_handle handle, int subkey) {
    constexpr const char* name = "well_getlayout";
    auto layout = well_io::guarded(name, std::unique_ptr<well_layout>{}, [&] {
        return well_io::read_decoded<well_layout>(
            handle, REC_XSEC_LAYOUT, 1, subkey, name, "Damaged layout record",
            [](const well_io::parts& p, well_layout* l) {
                return well_layout_decode(p.header, p.data, l);
            });
    });
    // More than one layout record under the slot is the cross section's own
    // fault, not the well layer's.
    if (err_code() == ERR_WELL_RECORD) err_set(name, ERR_XSEC_RECORD, nullptr, nullptr);
    // Cleared on reading too, so values that a stored record may hold there never reach the
    // caller.
    if (layout) layout->int9 = layout->int10 = 0;
    return layout;
}

int xsec_putlayout(r3_handle handle, well_layout* layout, int subkey) {
    constexpr const char* name = "well_putlayout";
    if (!layout) {
        err_set(name, ERR_ARGUMENT, nullptr, nullptr);
        return -1;
    }
    return well_io::guarded(name, -1, [&] {
        // The two ints are cleared in a copy, so the caller's layout keeps its own values.
        well_layout stored = *layout;
        stored.int9 = stored.int10 = 0;
        record_bytes bytes;
        well_layout_encode(&stored, &bytes);
        int rc = well_io::replace(handle, REC_XSEC_LAYOUT, 1, subkey, bytes.header, bytes.data,
                                  name, "Error writing layout record");
        // Every nonzero code becomes -1, so the result tells only success from failure.
        return rc == 0 ? 0 : -1;
    });
}
