// Well header and location description records: codecs, readers, writers.
#include "store/well/well_header_records.h"

#include "store/base/errors.h"
#include "store/well/well_file.h"
#include "store/well/well_record_io.h"

#include <cstdlib>

namespace {

using layout::reader;
using layout::writer;

// One field list serves both directions: header_encode passes a writer and header_decode a reader,
// so a field added here is stored and loaded alike. The structure is not const when writing, since
// texts too long for their field are cut in the caller's copy.
template <class Io, class H> void header_fields(Io& io, H& h) {
    using namespace header_rec;
    io(name, h.name);
    io(operator_name, h.operator_name);
    io(uwi_api, h.uwi_api);
    io(well_id, h.well_id);
    io(loc_description, h.loc_description);
    io(comments, h.comments);
    io(licence_date, h.licence_date);
    io(rig_release_date, h.rig_release_date);
    io(header_rec::units, h.units);
    io(value_a, h.value_a);
    io(value_b, h.value_b);
    io(kb, h.kb);
    io(value_c, h.value_c);
    io(td_drilled, h.td_drilled);
    io(td_logged, h.td_logged);
    io(deepest_formation, h.deepest_formation);
    io(symbol_id, h.symbol_id);
    io(field_name, h.field_name);
    io(pool_name, h.pool_name);
    io(zone_name, h.zone_name);
    io(ground_elevation, h.ground_elevation);
    io(extra_int, h.extra_int);
    io(longitude, h.longitude);
    io(latitude, h.latitude);
    io(units2, h.units2);
    io(extra_flag2, h.extra_flag2);
    io(extra_flag3, h.extra_flag3);
    io(extra_text1, h.extra_text1);
    io(extra_text2, h.extra_text2);
}

// values[2] is stored twice; reading takes the second copy.
template <class Io, class B> void block_fields(Io& io, B& b) {
    using namespace header_rec;
    io(text1, b.text1);
    io(text2, b.text2);
    io(value1, b.value1);
    io(value2, b.value2);
    io(text3, b.text3);
    io(text4, b.text4);
    io(flag, b.flag);
    io(value3, b.value3);
    io(value4, b.value4);
    io(value5, b.value5);
    io(text5, b.text5);
    io(text6, b.text6);
    // The 14 values are stored as indices 0 to 5, then index 2 again, then 6 to 13. The repeat has
    // to come after the first group, or reading would leave the first copy in values[2].
    io(values_0_5, std::span<float>(b.values, 6));
    io(values_2_again, b.values[2]);
    io(values_6_13, std::span<float>(b.values + 6, 8));
}

// Shared by ddheader_encode and ddheader_decode, one call per stored row.
template <class Io, class F> void loc_field_fields(Io& io, F& f) {
    io(ddheader_rec::id, f.id);
    io(ddheader_rec::code, f.code);
    io(ddheader_rec::value, f.value);
}

// The part of the data that holds block i. subspan does not check its range, so data must already
// be sized for all blocks and i must be below run_count. The cast makes the multiplication run in
// size_t rather than int.
std::span<uint8_t> block_at(std::vector<uint8_t>& data, int i) {
    return std::span<uint8_t>(data).subspan(static_cast<size_t>(header_rec::block_step) * i,
                                            header_rec::block_used);
}

} // namespace

// The caller owns the result and releases it with well_free_loc_list, or through well_freeheader
// once it is attached to a header.
loc_list* well_new_loc_list() {
    auto* list = static_cast<loc_list*>(std::calloc(1, sizeof(loc_list)));
    if (!list) return nullptr;
    list->fields = static_cast<loc_field*>(std::calloc(loc_list_capacity, sizeof(loc_field)));
    if (!list->fields) {
        std::free(list);
        return nullptr;
    }
    list->system = -1;
    return list;
}

void well_free_loc_list(loc_list* list) {
    if (!list) return;
    std::free(list->fields);
    std::free(list);
}

// ---- codecs ---------------------------------------------------------------------------

int header_encode(well_header* h, record_bytes* out) {
    using namespace header_rec;
    // Everything is checked before out is touched. A null loc_blocks is accepted when run_count is
    // 0, which is how well_newheader_list leaves a header.
    if (!h || h->run_count < 0 || h->run_count > max_blocks || (h->run_count > 0 && !h->loc_blocks))
        return ERR_ARGUMENT;
    // Starting from zeros gives any byte that no field covers a fixed value.
    out->header.assign(header_size, 0);
    writer w(out->header);
    header_fields(w, *h);
    // The block count is not written as a field: it is carried by the length of the data part,
    // from which header_decode works it out again. Without blocks the data part is empty.
    out->data.assign(static_cast<size_t>(h->run_count) * block_size, 0);
    for (int i = 0; i < h->run_count; ++i) {
        writer b(block_at(out->data, i));
        block_fields(b, h->loc_blocks[i]);
    }
    return 0;
}

// On success the caller owns the header and releases it with well_freeheader; on failure *out
// stays null. loc_list is left null, because the location list lives in a record of its own.
int header_decode(std::span<const uint8_t> header, std::span<const uint8_t> data,
                  well_header** out) {
    using namespace header_rec;
    *out = nullptr;
    if (header.size() < header_size) return ERR_CONTENT;
    // Integer division counts whole blocks only, so data two and a half blocks long gives 2 and
    // the rest is ignored.
    size_t blocks = data.size() / block_size;
    // Tested before the allocation, so a damaged length cannot ask for a huge array.
    if (blocks > max_blocks) return ERR_CONTENT;
    auto* h = static_cast<well_header*>(std::calloc(1, sizeof(well_header)));
    if (!h) return ERR_MEMORY;
    // Skipped for zero blocks, because calloc of nothing may return null and would then look like
    // a lack of memory.
    if (blocks > 0) {
        h->loc_blocks = static_cast<well_loc_block*>(std::calloc(blocks, sizeof(well_loc_block)));
        if (!h->loc_blocks) {
            std::free(h);
            return ERR_MEMORY;
        }
    }
    h->run_count = static_cast<int32_t>(blocks);
    reader r(header);
    header_fields(r, *h);
    for (size_t i = 0; i < blocks; ++i) {
        reader b(data.subspan(block_step * i, block_used));
        block_fields(b, h->loc_blocks[i]);
    }
    *out = h;
    return 0;
}

int ddheader_encode(loc_list* list, record_bytes* out) {
    using namespace ddheader_rec;
    // Fields beyond count are not stored, and an empty list may have a null field array.
    if (!list || list->count < 0 || list->count > loc_list_capacity ||
        (list->count > 0 && !list->fields))
        return ERR_ARGUMENT;
    out->header.assign(header_size, 0);
    // The system number is the one value put in the header part; the rest stays zero.
    writer{out->header}(ddheader_rec::system, list->system);
    // Three fields make three rows, and ddheader_decode gets the 3 back by dividing the data
    // length by row_size.
    out->data.assign(static_cast<size_t>(list->count) * row_size, 0);
    for (int i = 0; i < list->count; ++i) {
        writer w(layout::row(std::span<uint8_t>(out->data), static_cast<size_t>(i), row_size));
        loc_field_fields(w, list->fields[i]);
    }
    return 0;
}

int ddheader_decode(std::span<const uint8_t> header, std::span<const uint8_t> data,
                    loc_list** out) {
    using namespace ddheader_rec;
    *out = nullptr;
    // Only the bytes of the system number are required, so a header part shorter than header_size
    // is still read, unlike in header_decode.
    if (header.size() < static_cast<size_t>(ddheader_rec::system.width)) return ERR_CONTENT;
    int32_t stored = 0;
    reader{header}(ddheader_rec::system, stored);
    // For system_without_fields any stored data is ignored and the list comes back empty.
    size_t count = stored == system_without_fields ? 0 : data.size() / row_size;
    // A new list has room for 16 fields, so a record with 17 rows is refused before the loop could
    // write past the array.
    if (count > static_cast<size_t>(loc_list_capacity)) return ERR_CONTENT;
    loc_list* list = well_new_loc_list();
    if (!list) return ERR_MEMORY;
    // Readers never see system_folded: it is replaced on loading, and well_putddheader refuses to
    // write it.
    list->system = stored == system_folded ? system_folded_into : stored;
    list->count = static_cast<int32_t>(count);
    for (size_t i = 0; i < count; ++i) {
        reader r(layout::row(data, i, row_size));
        loc_field_fields(r, list->fields[i]);
    }
    *out = list;
    return 0;
}

// ---- readers and writers ------------------------------------------------------------------

well_header* well_getheader(r3_handle handle, int subkey) {
    constexpr const char* name = "well_getheader";
    return well_io::guarded(name, static_cast<well_header*>(nullptr), [&]() -> well_header* {
        well_io::parts p;
        // A missing record also gives null, but with an empty error stack, so callers need
        // err_code to tell it from a fault.
        if (well_io::read_one(handle, REC_HEADER, 1, subkey, name, &p) != well_io::found::one)
            return nullptr;
        well_header* h = nullptr;
        if (int bad = header_decode(p.header, p.data, &h)) {
            err_set(name, bad, bad == ERR_CONTENT ? "Damaged well header record" : nullptr,
                    nullptr);
            return nullptr;
        }
        return h;
    });
}

int well_putheader(r3_handle handle, well_header* header, int subkey) {
    constexpr const char* name = "well_putheader";
    if (!header) {
        err_set(name, ERR_ARGUMENT, nullptr, nullptr);
        return ERR_ARGUMENT;
    }
    // Tested ahead of header_encode to give this case its own text; a negative count or missing
    // blocks are caught there and reported by code alone.
    if (header->run_count > header_rec::max_blocks) {
        err_set(name, ERR_ARGUMENT, "A well header holds at most 32 location blocks", nullptr);
        return ERR_ARGUMENT;
    }
    // ERR_MEMORY is the result when memory runs out while the record bytes are built.
    return well_io::guarded(name, int{ERR_MEMORY}, [&] {
        record_bytes bytes;
        if (int bad = header_encode(header, &bytes)) {
            err_set(name, bad, nullptr, nullptr);
            return bad;
        }
        // A header without blocks keeps no blocks of an earlier write.
        return well_io::replace(handle, REC_HEADER, 1, subkey, bytes.header, bytes.data, name,
                                "Error writing Well Header Information");
    });
}

// The list belongs to the caller. Null means either no record or a reported fault, as in
// well_getheader.
loc_list* well_getddheader(r3_handle handle, int subkey) {
    constexpr const char* name = "well_getddheader";
    return well_io::guarded(name, static_cast<loc_list*>(nullptr), [&]() -> loc_list* {
        well_io::parts p;
        if (well_io::read_one(handle, REC_DDHEADER, 1, subkey, name, &p) != well_io::found::one)
            return nullptr;
        loc_list* list = nullptr;
        if (int bad = ddheader_decode(p.header, p.data, &list)) {
            err_set(name, bad, bad == ERR_CONTENT ? "Damaged location header record" : nullptr,
                    nullptr);
            return nullptr;
        }
        return list;
    });
}

int well_putddheader(r3_handle handle, loc_list* list, int subkey) {
    constexpr const char* name = "well_putddheader";
    if (!list) {
        err_set(name, ERR_ARGUMENT, nullptr, nullptr);
        return ERR_ARGUMENT;
    }
    // A list stored under this number would come back from ddheader_decode as system_folded_into,
    // so it is refused before anything is written.
    if (list->system == ddheader_rec::system_folded) {
        err_set(name, ERR_INTERNAL, nullptr, nullptr);
        return ERR_INTERNAL;
    }
    return well_io::guarded(name, int{ERR_MEMORY}, [&] {
        record_bytes bytes;
        if (int bad = ddheader_encode(list, &bytes)) {
            err_set(name, bad, "A location list holds at most 16 fields", nullptr);
            return bad;
        }
        // A list without fields keeps no fields of an earlier write.
        return well_io::replace(handle, REC_DDHEADER, 1, subkey, bytes.header, bytes.data, name,
                                "Error writing Data Dictionary Header Information");
    });
}
