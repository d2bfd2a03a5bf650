// Tops, TVD, check-shot and deviation records: codecs, readers, writers and
// the helpers that keep tops free of duplicates and check-shot sets named
// and numbered uniquely.
#include "store/well/well_records.h"

#include "store/base/errors.h"
#include "store/well/well_file.h"
#include "store/well/well_record_io.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

using layout::reader;
using layout::writer;

// Converts tops, TVD, check-shot and deviation data to and from record bytes and stores them under
// key 1 and a subkey. Each record type has field walkers that take either a writer or a reader,
// and the codecs run these over a zeroed header part and fixed-size rows. The public readers and
// writers put the codecs between well_io calls, inside a guard that turns a failed allocation into
// an error code. Tops and check shots exist in a new and an old form; tops are written in both,
// and the old one is read only when the new one is missing.
constexpr const char* default_source = "Velk";

// ---- text helpers ------------------------------------------------------------

std::string field_text(const char* text, size_t width) { return std::string(text, strnlen(text, width)); }

// Outer white space dropped, letters upper-cased: the form in which names
// and sources are compared.
std::string trimmed_upper(std::string s) {
    // The cast matters: isspace and toupper are undefined for negative values, which a plain char
    // above 127 can have.
    auto space = [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; };
    while (!s.empty() && space(s.back())) s.pop_back();
    size_t first = 0;
    while (first < s.size() && space(s[first])) ++first;
    s.erase(0, first);
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// Ignores case but not outer blanks, so "Sand" and "SAND" are equal while "Sand" and "Sand " are
// not; trimmed_upper treats all three alike. The size test comes first because std::equal would
// otherwise read past a shorter b.
bool equal_nocase(const std::string& a, const std::string& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::toupper(static_cast<unsigned char>(x)) == std::toupper(static_cast<unsigned char>(y));
           });
}

// Cuts the text to width - 1 characters and always ends it with a zero.
void set_text(char* field, size_t width, const char* text) { std::snprintf(field, width, "%s", text); }

// ---- tops ------------------------------------------------------------------------

template <class Io, class S> void tops_header_fields(Io& io, S& s) {
    using namespace tops_rec;
    // One walker serves both directions, so a field added here is stored and loaded together.
    io(tops_rec::units, s.units);
    io(value1, s.value1);
    io(time_stamp, s.time_stamp);
    io(text, s.text);
}

// Old and new rows share the fields up to the colour. Only a full row has a source and an
// occurrence; for old rows fill_old_form supplies them after reading.
template <class Io, class T> void top_fields(Io& io, T& t, bool full_row) {
    using namespace tops_rec;
    io(name, t.name);
    io(depth, t.depth);
    io(elevation, t.elevation);
    io(values, t.values);
    io(value9, t.value9);
    io(mark, t.mark);
    io(state, t.state);
    io(line_width, t.line_width);
    io(line_style, t.line_style);
    io(colour, t.colour);
    if (!full_row) return;
    io(source, t.source);
    io(occurrence, t.occurrence);
}

// Orders by depth; a depth that is not a number goes last, so the order is
// total whatever a damaged record holds.
bool depth_before(const top_entry& a, const top_entry& b) {
    // A plain < would make NaN equivalent to every depth, which breaks the ordering stable_sort
    // relies on. Here 100 comes before NaN, NaN never comes before 100, and two NaNs count as
    // equal.
    if (std::isnan(a.depth) || std::isnan(b.depth)) return !std::isnan(a.depth) && std::isnan(b.depth);
    return a.depth < b.depth;
}

// The stable sort keeps tops of equal depth in the order they had.
void sort_tops(tops_set& set) { std::stable_sort(set.tops.begin(), set.tops.end(), depth_before); }

// Applies to the new form only. A source of nothing but white space counts as missing, and the
// line width, style and colour just read from the row are replaced by fixed values; tops from the
// old form keep their stored ones.
void fill_source_and_display(top_entry& t) {
    if (trimmed_upper(field_text(t.source, sizeof t.source)).empty()) set_text(t.source, sizeof t.source, default_source);
    t.line_width = 0.0f;
    t.line_style = 1;
    t.colour = 255;
}

// The old form holds no source and no occurrence: every source is the
// default and a name's occurrence counts its earlier tops (case ignored).
void fill_old_form(tops_set& set) {
    // Stored tops "Sand", "SAND" and "sand" get occurrences 1, 2 and 3. This follows the stored
    // order, so it has to run before tops are removed or sorted. Repeats of a name end up with
    // different occurrences, which keeps them apart in the duplicate test even at one depth.
    for (size_t i = 0; i < set.tops.size(); ++i) {
        top_entry& t = set.tops[i];
        set_text(t.source, sizeof t.source, default_source);
        std::string name = field_text(t.name, sizeof t.name);
        t.occurrence = 1;
        for (size_t j = 0; j < i; ++j)
            if (equal_nocase(field_text(set.tops[j].name, sizeof t.name), name)) ++t.occurrence;
    }
}

// ---- TVD, check shots, deviation -----------------------------------------------------

template <class Io, class S> void tvd_header_fields(Io& io, S& s) {
    io(tvd_rec::units, s.units);
    io(tvd_rec::time_stamp, s.time_stamp);
    io(tvd_rec::text, s.text);
}

template <class Io, class R> void tvd_row_fields(Io& io, R& r) {
    io(tvd_rec::md, r.md);
    io(tvd_rec::tvd, r.tvd);
}

// The sample count is a separate argument because the set itself has only its vector: the encoder
// passes the vector's size, the decoder receives the stored count and checks it.
template <class Io, class S> void cshot_head_fields(Io& io, S& s, int32_t& samples) {
    using namespace cshot_rec;
    io(id, s.id);
    io(name, s.name);
    io(type, s.type);
    io(source, s.source);
    io(units, s.units);
    io(cshot_rec::samples, samples);
    io(value1, s.value1);
    io(value2, s.value2);
    io(datum1, s.datum1);
    io(datum2, s.datum2);
    io(time_stamp1, s.time_stamp1);
    io(comment, s.comment);
    io(time_stamp2, s.time_stamp2);
}

template <class Io, class S> void cshot_sample_fields(Io& io, S& s) {
    using namespace cshot_rec;
    io(s_depth, s.depth);
    io(s_time, s.time);
    io(s_value, s.value);
    io(s_flag, s.flag);
}

// The old record holds one set and only these header fields. The id, name, type and source are
// neither stored nor changed on reading.
template <class Io, class S> void old_cshot_fields(Io& io, S& s) {
    using namespace old_cshot_rec;
    io(units, s.units);
    io(value1, s.value1);
    io(datum1, s.datum1);
    io(datum2, s.datum2);
    io(time_stamp1, s.time_stamp1);
    io(comment, s.comment);
}

// As with check shots, the count travels beside the survey, since the survey keeps its stations in
// a vector.
template <class Io, class S> void deviation_fields(Io& io, S& s, int32_t& count) {
    using namespace deviation_rec;
    io(units, s.units);
    io(deviation_rec::count, count);
    io(kind, s.kind);
    io(time_stamp, s.time_stamp);
    io(value1, s.value1);
    io(value2, s.value2);
    io(text, s.text);
    io(byte1, s.byte1);
    io(byte2, s.byte2);
    io(short1, s.short1);
    io(values, s.values);
    io(byte3, s.byte3);
    io(byte4, s.byte4);
    io(double1, s.double1);
    io(double2, s.double2);
}

// Rows of a data part: as many whole rows as it holds.
template <class Row, class Fields>
void encode_rows(std::vector<Row>& rows, size_t row_size, std::vector<uint8_t>& data, Fields fields) {
    // The buffer gets its full size before any row is written, so the row spans stay valid and
    // bytes without a field are zero.
    data.assign(rows.size() * row_size, 0);
    for (size_t i = 0; i < rows.size(); ++i) {
        writer w(layout::row(std::span<uint8_t>(data), i, row_size));
        fields(w, rows[i]);
    }
}

template <class Row, class Fields>
void decode_rows(std::span<const uint8_t> data, size_t row_size, std::vector<Row>& rows, Fields fields) {
    // Replaces whatever the vector held. A tail shorter than one row is ignored, so no row is
    // built from part of its bytes.
    rows.assign(data.size() / row_size, Row{});
    for (size_t i = 0; i < rows.size(); ++i) {
        reader r(layout::row(data, i, row_size));
        fields(r, rows[i]);
    }
}

} // namespace

// ---- codecs --------------------------------------------------------------------------

int tops_compare_depth(const top_entry* a, const top_entry* b) {
    // A NaN depth fails both tests and compares equal to everything, unlike in depth_before, so
    // this is no ordering for tops that may hold NaN.
    if (a->depth < b->depth) return -1;
    if (a->depth > b->depth) return 1;
    return 0;
}

// Keeps the first of each group of duplicates and the order of the rest, and returns how many were
// removed. For tops A, B, A, C the first pass drops the second A, moves C to index 2 and shrinks
// the list to three. The work grows with the square of the number of tops.
int tops_remove_duplicates(tops_set* set, bool normalise_state) {
    struct key {
        std::string name, source;
    };
    // The comparison forms are built once, since the pair loop would otherwise rebuild the strings
    // for every pair. keys[i] must always belong to tops[i], so each move and resize below is done
    // to both.
    std::vector<key> keys;
    keys.reserve(set->tops.size());
    for (const top_entry& t : set->tops)
        keys.push_back({trimmed_upper(field_text(t.name, sizeof t.name)),
                        trimmed_upper(field_text(t.source, sizeof t.source))});
    // State, elevation and the other values play no part, so tops differing only in those are
    // duplicates. Depths must match exactly, and a top with a NaN depth never matches another.
    auto duplicate = [&](size_t i, size_t j) {
        const top_entry& a = set->tops[i];
        const top_entry& b = set->tops[j];
        return keys[i].name == keys[j].name && keys[i].source == keys[j].source && a.occurrence == b.occurrence &&
               a.depth == b.depth;
    };
    int removed = 0;
    for (size_t i = 0; i < set->tops.size(); ++i) {
        // Every surviving top is visited once as i, so with normalise_state set each state ends up
        // as 0 or 1; other values become 1.
        if (normalise_state && set->tops[i].state != 0 && set->tops[i].state != 1) set->tops[i].state = 1;
        size_t kept = i + 1;
        for (size_t j = i + 1; j < set->tops.size(); ++j) {
            if (duplicate(i, j)) {
                ++removed;
                continue;
            }
            // Nothing has to move until a duplicate has opened a gap. The test also prevents a
            // string from being moved onto itself, which would leave its content unspecified.
            if (kept != j) {
                set->tops[kept] = set->tops[j];
                keys[kept] = std::move(keys[j]);
            }
            ++kept;
        }
        // Shrinking inside the loop matters: the slots past kept hold leftovers with moved-from
        // keys that the next pass must not compare.
        set->tops.resize(kept);
        keys.resize(kept);
    }
    return removed;
}

void tops_encode(tops_set* set, int row_size, record_bytes* out) {
    out->header.assign(tops_rec::header_size, 0);
    writer w(out->header);
    tops_header_fields(w, *set);
    // The row size doubles as the switch between the forms, so callers must pass one of the two
    // row sizes from tops_rec. Old rows lose the source and occurrence.
    bool full = row_size == tops_rec::row_size;
    out->data.assign(set->tops.size() * static_cast<size_t>(row_size), 0);
    for (size_t i = 0; i < set->tops.size(); ++i) {
        writer row(layout::row(std::span<uint8_t>(out->data), i, static_cast<size_t>(row_size)));
        top_fields(row, set->tops[i], full);
    }
}

int tops_decode(std::span<const uint8_t> header, std::span<const uint8_t> data, int row_size, tops_set* set) {
    reader r(header);
    tops_header_fields(r, *set);
    bool full = row_size == tops_rec::row_size;
    decode_rows(data, static_cast<size_t>(row_size), set->tops,
                [full](reader& io, top_entry& t) { top_fields(io, t, full); });
    // Sources are filled in before duplicates are sought because the source is part of the
    // comparison: a top with a blank source then matches an otherwise equal one that names the
    // default.
    if (full)
        for (top_entry& t : set->tops) fill_source_and_display(t);
    else
        fill_old_form(*set);
    tops_remove_duplicates(set, true);
    // Sorting comes last, so among duplicates the one stored first is the one that stays.
    sort_tops(*set);
    return 0;
}

void tvd_encode(tvd_data* tvd, record_bytes* out) {
    out->header.assign(tvd_rec::header_size, 0);
    writer w(out->header);
    tvd_header_fields(w, *tvd);
    // No row count goes into the header; the decoder works it out from the length of the data
    // part.
    encode_rows(tvd->rows, tvd_rec::row_size, out->data, [](writer& io, tvd_row& r) { tvd_row_fields(io, r); });
}

int tvd_decode(std::span<const uint8_t> header, std::span<const uint8_t> data, tvd_data* tvd) {
    reader r(header);
    tvd_header_fields(r, *tvd);
    decode_rows(data, tvd_rec::row_size, tvd->rows, [](reader& io, tvd_row& row) { tvd_row_fields(io, row); });
    return 0;
}

// Lays the sets end to end, each as a head followed directly by its samples. With head size H and
// sample size S, sets of 2 and 0 samples put their heads at 0 and H + 2S, and the data part is 2H
// + 2S long.
void cshot_list_encode(cshot_list* list, record_bytes* out) {
    out->header.assign(cshot_rec::header_size, 0);
    writer w(out->header);
    int32_t count = static_cast<int32_t>(list->sets.size());
    w(cshot_rec::count, count);
    w(cshot_rec::active_id, list->active_id);
    size_t size = 0;
    // This sum must follow the same layout as the loop below, which takes its spans from a buffer
    // of exactly this size.
    for (const cshot_set& s : list->sets) size += cshot_rec::head_size + s.samples.size() * cshot_rec::sample_size;
    out->data.assign(size, 0);
    size_t pos = 0;
    for (cshot_set& s : list->sets) {
        writer head(std::span<uint8_t>(out->data).subspan(pos, cshot_rec::head_size));
        int32_t samples = static_cast<int32_t>(s.samples.size());
        cshot_head_fields(head, s, samples);
        pos += cshot_rec::head_size;
        auto rows = std::span<uint8_t>(out->data).subspan(pos, s.samples.size() * cshot_rec::sample_size);
        for (size_t i = 0; i < s.samples.size(); ++i) {
            writer row(layout::row(rows, i, cshot_rec::sample_size));
            cshot_sample_fields(row, s.samples[i]);
        }
        pos += rows.size();
    }
}

// Walks the sets in sequence, since each one's place depends on the sample counts before it.
// Nonzero means the counts do not fit the data; the list may then hold the sets decoded so far and
// must be dropped. Bytes after the last set are ignored.
int cshot_list_decode(std::span<const uint8_t> header, std::span<const uint8_t> data, cshot_list* list) {
    reader r(header);
    int32_t count = 0;
    r(cshot_rec::count, count);
    r(cshot_rec::active_id, list->active_id);
    list->sets.clear();
    // The stored counts must fit the data part before anything is sized by them.
    if (count < 0 || static_cast<uint64_t>(count) > data.size() / cshot_rec::head_size) return ERR_CONTENT;
    size_t pos = 0;
    for (int32_t n = 0; n < count; ++n) {
        // The check above assumed sets without samples. Earlier samples have used up space, so
        // each head is tested again; pos never passes the end, so the subtraction cannot wrap.
        if (data.size() - pos < static_cast<size_t>(cshot_rec::head_size)) return ERR_CONTENT;
        cshot_set s;
        int32_t samples = 0;
        reader head(data.subspan(pos, cshot_rec::head_size));
        cshot_head_fields(head, s, samples);
        // The stored value is read to keep the walker in step but is not used: value2 is 0 in
        // every set loaded from a list.
        s.value2 = 0;
        pos += cshot_rec::head_size;
        // Dividing the bytes that remain, rather than multiplying the stored count, keeps a huge
        // count from overflowing the test.
        if (samples < 0 || static_cast<uint64_t>(samples) > (data.size() - pos) / cshot_rec::sample_size)
            return ERR_CONTENT;
        size_t length = static_cast<size_t>(samples) * cshot_rec::sample_size;
        decode_rows(data.subspan(pos, length), cshot_rec::sample_size, s.samples,
                    [](reader& io, cshot_sample& x) { cshot_sample_fields(io, x); });
        pos += length;
        list->sets.push_back(std::move(s));
    }
    return 0;
}

void old_cshot_encode(cshot_set* set, record_bytes* out) {
    out->header.assign(old_cshot_rec::header_size, 0);
    writer w(out->header);
    old_cshot_fields(w, *set);
    // Old and new check-shot records share one sample layout, so both use the same sample walker.
    encode_rows(set->samples, cshot_rec::sample_size, out->data,
                [](writer& io, cshot_sample& s) { cshot_sample_fields(io, s); });
}

int old_cshot_decode(std::span<const uint8_t> header, std::span<const uint8_t> data, cshot_set* set) {
    reader r(header);
    old_cshot_fields(r, *set);
    decode_rows(data, cshot_rec::sample_size, set->samples, [](reader& io, cshot_sample& s) { cshot_sample_fields(io, s); });
    return 0;
}

void deviation_encode(deviation* survey, record_bytes* out) {
    out->header.assign(deviation_rec::header_size, 0);
    writer w(out->header);
    // Stored for readers of the header; deviation_decode itself goes by the length of the data
    // part.
    int32_t count = static_cast<int32_t>(survey->stations.size());
    deviation_fields(w, *survey, count);
    encode_rows(survey->stations, deviation_rec::row_size, out->data,
                [](writer& io, deviation_station& s) { io(deviation_rec::station, s.v); });
}

int deviation_decode(std::span<const uint8_t> header, std::span<const uint8_t> data, deviation* survey) {
    reader r(header);
    int32_t stored_count = 0;   // the data part decides the count
    deviation_fields(r, *survey, stored_count);
    decode_rows(data, deviation_rec::row_size, survey->stations,
                [](reader& io, deviation_station& s) { io(deviation_rec::station, s.v); });
    return 0;
}

// ---- readers ---------------------------------------------------------------------------

namespace {

// Reads the one record (kind, 1, subkey) and decodes it. None for a missing
// record (no fault) and on any fault.
template <class T, class Decode>
std::unique_ptr<T> read_record(r3_handle handle, int kind, int subkey, const char* name, const char* what,
                               Decode decode) {
    // Differs from well_io::read_decoded in that the text goes with any decoder code, not only
    // with a damaged record.
    well_io::parts p;
    if (well_io::read_one(handle, kind, 1, subkey, name, &p) != well_io::found::one) return nullptr;
    auto out = std::make_unique<T>();
    // On a decoder fault the half-filled object is released here, so callers never see it.
    if (int bad = decode(p, out.get())) {
        err_set(name, bad, what, nullptr);
        return nullptr;
    }
    return out;
}

std::unique_ptr<tops_set> get_tops(r3_handle handle, int subkey, int kind, int row_size, const char* name) {
    return read_record<tops_set>(handle, kind, subkey, name, "Damaged tops record",
                                 [&](const well_io::parts& p, tops_set* set) {
                                     return tops_decode(p.header, p.data, row_size, set);
                                 });
}

// Changes the caller's set: duplicates are removed for good, and the rest is sorted only if some
// were found. A set without duplicates is written in the caller's own order, with its states as
// they are.
void put_tops(r3_handle handle, tops_set* set, int subkey, int kind, int row_size, const char* name) {
    if (!set) {
        err_set(name, ERR_ARGUMENT, nullptr, nullptr);
        return;
    }
    if (tops_remove_duplicates(set, false) > 0) sort_tops(*set);
    record_bytes bytes;
    tops_encode(set, row_size, &bytes);
    // Without tops the record is deleted, and the units, time stamp and text of the header are not
    // kept.
    if (bytes.data.empty()) {
        if (well_io::remove(handle, kind, 1, subkey) != 0) err_trace(name, "%s", "Error writing tops record");
        return;
    }
    well_io::write(handle, kind, 1, subkey, bytes.header, bytes.data, name, "Error writing tops record");
}

} // namespace

std::unique_ptr<tops_set> well_gettops(r3_handle handle, int subkey) {
    return well_io::guarded("well_gettops", std::unique_ptr<tops_set>{}, [&]() -> std::unique_ptr<tops_set> {
        well_io::parts p;
        well_io::found f = well_io::read_one(handle, REC_TOPS, 1, subkey, "well_gettops", &p);
        // Only a missing record leads to the old form. A fault ends in null instead, so older tops
        // do not silently stand in for a new record that could not be read.
        if (f == well_io::found::none) return well_gettops_r3r_tops(handle, subkey);
        // A record without a header part also gives null, but with no code on the stack.
        if (f == well_io::found::fault || !p.has_header) return nullptr;
        auto set = std::make_unique<tops_set>();
        // The result can be ignored because tops_decode returns 0 on every path.
        tops_decode(p.header, p.data, tops_rec::row_size, set.get());
        return set;
    });
}

std::unique_ptr<tops_set> well_gettops_r3r_tops(r3_handle handle, int subkey) {
    constexpr const char* name = "well_gettops_r3r_tops";
    return well_io::guarded(name, std::unique_ptr<tops_set>{}, [&] {
        return get_tops(handle, subkey, REC_TOPS_OLD, tops_rec::old_row_size, name);
    });
}

void well_puttops(r3_handle handle, tops_set* set, int subkey) {
    well_io::guarded("well_puttops", [&] {
        // The first call has already removed duplicates from the set, so the second finds none and
        // both records hold the same tops in the same order. An empty set deletes both, which is
        // needed: with only the new record gone, well_gettops would bring back the old tops. A
        // null set or a failed first write leaves the old record alone.
        put_tops(handle, set, subkey, REC_TOPS, tops_rec::row_size, "well_puttops");
        // The old form goes beside the new one for older readers.
        if (!err_code()) well_puttops_r3r_tops(handle, set, subkey);
    });
}

void well_puttops_r3r_tops(r3_handle handle, tops_set* set, int subkey) {
    constexpr const char* name = "well_puttops_r3r_tops";
    well_io::guarded(name, [&] { put_tops(handle, set, subkey, REC_TOPS_OLD, tops_rec::old_row_size, name); });
}

std::unique_ptr<tvd_data> well_gettvd(r3_handle handle, int subkey) {
    return well_io::guarded("well_gettvd", std::unique_ptr<tvd_data>{}, [&] {
        return read_record<tvd_data>(handle, REC_TVD, subkey, "well_gettvd", "Damaged tvd record",
                                     [](const well_io::parts& p, tvd_data* t) { return tvd_decode(p.header, p.data, t); });
    });
}

void well_puttvd(r3_handle handle, tvd_data* tvd, int subkey) {
    well_io::guarded("well_puttvd", [&] {
        if (!tvd) {
            err_set("well_puttvd", ERR_ARGUMENT, nullptr, nullptr);
            return;
        }
        record_bytes bytes;
        tvd_encode(tvd, &bytes);
        // A TVD without rows still keeps its header: replace deletes the old record and writes one
        // with no data part, which reads back with zero rows.
        well_io::replace(handle, REC_TVD, 1, subkey, bytes.header, bytes.data, "well_puttvd", "Error writing tvd record");
    });
}

std::unique_ptr<cshot_list> well_getallcshot(r3_handle handle, int subkey, std::unique_ptr<cshot_set>* active) {
    constexpr const char* name = "well_getallcshot";
    // Cleared before anything can fail, so the caller never keeps an active set from an earlier
    // call.
    if (active) active->reset();
    return well_io::guarded(name, std::unique_ptr<cshot_list>{}, [&]() -> std::unique_ptr<cshot_list> {
        auto list = read_record<cshot_list>(handle, REC_CSHOT, subkey, name, "Damaged checkshot record",
                                            [](const well_io::parts& p, cshot_list* l) {
                                                return cshot_list_decode(p.header, p.data, l);
                                            });
        // A stored list without sets looks the same to the caller as a missing record: null and no
        // error.
        if (!list || list->sets.empty()) return nullptr;
        // Id 0 means that no set is active. The id is looked up only when the caller asks for the
        // active set; otherwise it is returned as stored, matched or not.
        if (active && list->active_id != 0) {
            auto it = std::find_if(list->sets.begin(), list->sets.end(),
                                   [&](const cshot_set& s) { return s.id == list->active_id; });
            // An id that matches no set is reset in the returned list only; the record keeps it
            // until the list is written again.
            if (it == list->sets.end())
                list->active_id = 0;
            else
                *active = std::make_unique<cshot_set>(*it);
        }
        return list;
    });
}

void well_putallcshot(r3_handle handle, cshot_list* list, int subkey) {
    constexpr const char* name = "well_putallcshot";
    well_io::guarded(name, [&] {
        if (!list) {
            err_set(name, ERR_ARGUMENT, nullptr, nullptr);
            return;
        }
        // Writing an empty list would leave the stored sets in place, because an empty data part
        // does not replace them; the record is deleted instead.
        if (list->sets.empty()) {
            if (well_io::remove(handle, REC_CSHOT, 1, subkey) != 0) err_trace(name, "%s", "Error writing checkshot record");
            return;
        }
        record_bytes bytes;
        cshot_list_encode(list, &bytes);
        well_io::write(handle, REC_CSHOT, 1, subkey, bytes.header, bytes.data, name, "Error writing checkshot record");
    });
}

std::unique_ptr<cshot_set> well_getcshot(r3_handle handle, int subkey) {
    return well_io::guarded("well_getcshot", std::unique_ptr<cshot_set>{}, [&] {
        // Reads the old single-set record only; it does not look at the list that well_getallcshot
        // reads.
        return read_record<cshot_set>(handle, REC_CSHOT_OLD, subkey, "well_getcshot", "Damaged checkshot record",
                                      [](const well_io::parts& p, cshot_set* s) {
                                          return old_cshot_decode(p.header, p.data, s);
                                      });
    });
}

void well_putcshot(r3_handle handle, cshot_set* set, int subkey) {
    well_io::guarded("well_putcshot", [&] {
        if (!set) {
            err_set("well_putcshot", ERR_ARGUMENT, nullptr, nullptr);
            return;
        }
        record_bytes bytes;
        old_cshot_encode(set, &bytes);
        // As for TVD, a set without samples is stored as a header alone, with the old samples
        // gone.
        well_io::replace(handle, REC_CSHOT_OLD, 1, subkey, bytes.header, bytes.data, "well_putcshot",
                         "Error writing checkshot record");
    });
}

std::unique_ptr<deviation> well_getdeviation(r3_handle handle, int subkey) {
    return well_io::guarded("well_getdeviation", std::unique_ptr<deviation>{}, [&] {
        return read_record<deviation>(handle, REC_DEVIATION, subkey, "well_getdeviation", "Damaged deviation record",
                                      [](const well_io::parts& p, deviation* d) {
                                          return deviation_decode(p.header, p.data, d);
                                      });
    });
}

void well_putdeviation(r3_handle handle, deviation* survey, int subkey) {
    well_io::guarded("well_putdeviation", [&] {
        if (!survey) {
            err_set("well_putdeviation", ERR_ARGUMENT, nullptr, nullptr);
            return;
        }
        record_bytes bytes;
        deviation_encode(survey, &bytes);
        // A survey without stations keeps its header fields in the record, while the stations
        // stored before are removed.
        well_io::replace(handle, REC_DEVIATION, 1, subkey, bytes.header, bytes.data, "well_putdeviation",
                         "Error writing deviation record");
    });
}

// ---- check-shot set helpers --------------------------------------------------------------

int next_cshot_id(const cshot_list* list) {
    // Ids start at 1, which leaves 0 free to mean no active set.
    if (!list || list->sets.empty()) return 1;
    int32_t largest = 0;
    // Negative ids count as 0: ids 3, 7 and -2 give 7, so the next id is 8.
    for (const cshot_set& s : list->sets) largest = std::max(largest, std::max(s.id, 0));
    // At the top of the range numbering starts again at 1, since adding one would overflow.
    return largest == INT32_MAX ? 1 : largest + 1;
}

int cshot_name_unique(const cshot_list* list, const char* name, int id) {
    if (!list || !name) return 1;
    // Names are compared without outer blanks and case, so " main " clashes with "MAIN". The set
    // with the given id is skipped, which lets a set keep its own name when it is edited.
    std::string wanted = trimmed_upper(name);
    for (const cshot_set& s : list->sets)
        if (s.id != id && trimmed_upper(field_text(s.name, sizeof s.name)) == wanted) return 0;
    return 1;
}

int make_cshot_name(const cshot_list* list, char (&name)[25], int id) {
    // Twenty characters of the name leave room for a blank and three digits: 20 + 1 + 3 = 24, plus
    // the closing zero in the 25-byte field.
    std::string base = field_text(name, 20);
    if (base.empty()) base = "Checkshots";
    // A number is always added, even to a name that is free: "Survey" becomes "Survey 1", or
    // "Survey 2" if that is taken. Passing "Survey 1" gives "Survey 1 1".
    std::string candidate = base + " 1";
    if (list)
        for (int n = 2; !cshot_name_unique(list, candidate.c_str(), id) && n < INT_MAX; ++n)
            candidate = base + " " + std::to_string(n);
    // The name is written back over the input only here, after base has taken its copy. The return
    // value is 1 in every case.
    std::snprintf(name, sizeof name, "%.24s", candidate.c_str());
    return 1;
}

std::unique_ptr<cshot_list> copy_cshot_list(const cshot_list* list) {
    // Null in gives null out with no error, while null from a failed allocation comes with a code
    // on the stack.
    if (!list) return nullptr;
    return well_io::guarded("copy_cshot_list", std::unique_ptr<cshot_list>{},
                            [&] { return std::make_unique<cshot_list>(*list); });
}

// Leaves the caller's pointer null, so a second call does nothing.
void free_cshot_list(std::unique_ptr<cshot_list>& list) { list.reset(); }
