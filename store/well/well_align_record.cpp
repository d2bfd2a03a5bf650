// Old alignment table: codec, reader and writer.
#include "store/well/well_align_record.h"

#include "store/base/errors.h"
#include "store/well/well_file.h"
#include "store/well/well_record_io.h"

#include <algorithm>

namespace {

// Both codecs run through this one list, with a writer in align_encode and a reader in
// align_decode, so the two directions cannot drift apart. The table is taken by non-const
// reference because a reader fills it.
template <class Io, class T> void align_header_fields(Io& io, T& t, int32_t& count) {
    using namespace align_rec;
    io(align_rec::units, t.units);
    // The count is qualified because the parameter of the same name hides the field description.
    io(align_rec::count, count);
    io(value1, t.value1);
    io(value2, t.value2);
    io(value3, t.value3);
    io(text, t.text);
}

template <class Io, class R> void align_row_fields(Io& io, R& r) {
    io(align_rec::depth, r.depth);
    io(align_rec::time, r.time);
}

// Picks the row spacing from the data length alone. 114 bytes divide by 38 but not by 40, so they
// are three old rows; 120 bytes are three current ones. A length that fits neither falls back to
// 40.
size_t row_step(size_t length) {
    if (length % align_rec::row_size != 0 && length % align_rec::old_row_size == 0)
        return align_rec::old_row_size;
    return align_rec::row_size;
}

} // namespace

void align_encode(align_data* table, record_bytes* out) {
    // The fields end at byte 100 of 224; zero filling gives the remaining bytes a fixed value.
    out->header.assign(align_rec::header_size, 0);
    layout::writer w(out->header);
    int32_t count = static_cast<int32_t>(table->rows.size());
    align_header_fields(w, *table, count);
    out->data.assign(table->rows.size() * align_rec::row_size, 0);
    for (size_t i = 0; i < table->rows.size(); ++i) {
        layout::writer r(layout::row(std::span<uint8_t>(out->data), i, align_rec::row_size));
        align_row_fields(r, table->rows[i]);
    }
}

int align_decode(std::span<const uint8_t> header, std::span<const uint8_t> data,
                 align_data* table) {
    // Older files may hold a shorter header part: what it lacks reads as zero.
    std::vector<uint8_t> full(align_rec::header_size, 0);
    std::copy_n(header.begin(), std::min(header.size(), full.size()), full.begin());
    layout::reader r(full);
    int32_t stored_count = 0;
    // The stored count is read only because the shared field list includes it; the rows are
    // counted from the data length below.
    align_header_fields(r, *table, stored_count);
    const size_t step = row_step(data.size());
    // The division drops an incomplete last row: 100 bytes give two rows of 40, and the last 20
    // bytes are ignored.
    table->rows.assign(data.size() / step, align_row{});
    for (size_t i = 0; i < table->rows.size(); ++i) {
        layout::reader row(layout::row(data, i, step));
        align_row_fields(row, table->rows[i]);
    }
    return 0;
}

std::unique_ptr<align_data> well_getalign(r3_handle handle, int subkey) {
    constexpr const char* name = "well_getalign";
    return well_io::guarded(name, std::unique_ptr<align_data>{},
                            [&]() -> std::unique_ptr<align_data> {
                                well_io::parts p;
                                if (well_io::read_one(handle, REC_ALIGN_OLD, 1, subkey, name, &p) !=
                                    well_io::found::one)
                                    return nullptr;
                                // A header part of 30 to 99 bytes passes here and is padded with
                                // zeros by align_decode.
                                if (p.header.size() < align_rec::min_header || p.data.empty())
                                    return nullptr;
                                auto table = std::make_unique<align_data>();
                                align_decode(p.header, p.data, table.get());
                                return table;
                            });
}

void well_putalign(r3_handle handle, align_data* table, int subkey) {
    constexpr const char* name = "well_putalign";
    well_io::guarded(name, [&] {
        if (!table) {
            err_set(name, ERR_ARGUMENT, nullptr, nullptr);
            return;
        }
        record_bytes bytes;
        align_encode(table, &bytes);
        well_io::replace(handle, REC_ALIGN_OLD, 1, subkey, bytes.header, bytes.data, name,
                         "Error writing alignment record");
    });
}
