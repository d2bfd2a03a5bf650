// Every well record decoder on arbitrary bytes. The input is a 2-byte
// little-endian header length, then the header part, then the data part.
// Whatever a decoder accepts is encoded again and decoded once more, so the
// writers also meet every structure a damaged file can produce.
#include "store/well/curve_records.h"
#include "store/well/well_align_record.h"
#include "store/well/well_audit_records.h"
#include "store/well/well_dd_records.h"
#include "store/well/well_display_records.h"
#include "store/well/well_file.h"
#include "store/well/well_header_records.h"
#include "store/well/well_lith_models.h"
#include "store/well/well_records.h"
#include "store/well/well_segy_refs.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace {

// Decodes the same bytes once for each pairing of curve type and read mode. Only a full read that
// was accepted goes on to be encoded and decoded again, with the same type set on the second log
// beforehand.
void curves(std::span<const uint8_t> header, std::span<const uint8_t> data) {
    for (int type : {5001, 5005, CRV_TEXT, 5036})
        for (int mode : {CRV_GET_DESC, CRV_GET_DATA, CRV_GET_ALL}) {
            well_log log;
            log.type = type;
            if (crv_decode(header, data, mode, &log) != 0 || mode != CRV_GET_ALL) continue;
            crv_parts parts;
            // A refusal by the curve encoder is tolerated here, unlike in dictionary_records,
            // where a refused encode traps.
            if (crv_encode(&log, CRV_PUT_ALL, &parts) != 0) continue;
            well_log again;
            again.type = type;
            crv_decode(parts.header, parts.data, CRV_GET_ALL, &again);
        }
    // The two descriptor unpackers also get the raw parts directly, whether or not crv_decode
    // accepted them.
    crv_desc desc{};
    crv_desc_unpack_a(&desc, header);
    crv_desc_unpack_b(&desc, data);
}

// Zero from decode means accepted; anything else ends the trip. The second decode's result is
// neither checked nor compared with the first, so a record that changes on the way through goes
// unreported here. T must be default-constructible, and both callables take pointers.
template <class T, class Decode, class Encode>
void round_trip(std::span<const uint8_t> header, std::span<const uint8_t> data, Decode decode, Encode encode) {
    T value;
    if (decode(header, data, &value) != 0) return;
    record_bytes bytes;
    encode(&value, &bytes);
    T again;
    decode(bytes.header, bytes.data, &again);
}

// The attribute, dictionary, header and location records hand out C
// allocations; each is released after its round trip.
void dictionary_records(std::span<const uint8_t> header, std::span<const uint8_t> data) {
    // The entries come back as one block that the caller owns and releases with std::free, after
    // the encoder has read it.
    ddinfo_entry* entries = nullptr;
    int count = 0;
    if (well_db_decode(header, data, &entries, &count) == 0) {
        record_bytes bytes;
        well_db_encode(entries, count, &bytes);
        std::free(entries);
    }
    // Zeroed first because dd_free below runs on it even when the decode refused the input.
    data_dict dict{};
    if (dd_rec_decode(header, data, &dict) == 0) {
        record_bytes bytes;
        // Whatever the reader accepts, the writer stores so that it reads back.
        if (dd_rec_encode(&dict, &bytes) != 0) __builtin_trap();
        data_dict again{};
        if (dd_rec_decode(bytes.header, bytes.data, &again) != 0) __builtin_trap();
        dd_free(&again);
    }
    dd_free(&dict);
    well_header* h = nullptr;
    if (header_decode(header, data, &h) == 0) {
        record_bytes bytes;
        if (header_encode(h, &bytes) != 0) __builtin_trap();
        well_freeheader(h);
    }
    // Like the well header above, an accepted list must encode without error, and it is released
    // only after the encoder has used it.
    loc_list* list = nullptr;
    if (ddheader_decode(header, data, &list) == 0) {
        record_bytes bytes;
        if (ddheader_encode(list, &bytes) != 0) __builtin_trap();
        well_free_loc_list(list);
    }
}

void further_records(std::span<const uint8_t> header, std::span<const uint8_t> data) {
    round_trip<align_data>(header, data, align_decode, align_encode);
    round_trip<well_layout>(header, data, well_layout_decode, well_layout_encode);
    round_trip<mixlith_set>(header, data, mixlith_set_decode, mixlith_set_encode);
    round_trip<shsand_set>(header, data, shsand_set_decode, shsand_set_encode);
    round_trip<audit_set>(header, data, audit_decode, audit_encode);
    round_trip<kv_interpreter>(header, data, kv_decode, kv_encode);
    // An absent text reaches the encoder as a null pointer, an empty one as a pointer to an empty
    // string, so both cases are exercised.
    std::optional<std::string> text;
    if (ann_decode(header, data, &text) == 0) {
        record_bytes bytes;
        ann_encode(text ? text->c_str() : nullptr, &bytes);
    }
    std::vector<crv_fill> fills;
    if (crvfill_decode(header, data, &fills) == 0) {
        record_bytes bytes;
        crvfill_encode(fills.data(), static_cast<int>(fills.size()), &bytes);
    }
    // This decoder takes the header part alone; the data part plays no role.
    segy_ref ref;
    if (segy_decode(header, &ref) == 0) {
        record_bytes bytes;
        segy_encode(&ref, &bytes);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* input, size_t size) {
    // Without two bytes there is no length to read, and size - 2 would wrap around.
    if (size < 2) return 0;
    // Low byte first: bytes 5 and 1 give 5 + 256 = 261.
    size_t split = static_cast<size_t>(input[0] | (input[1] << 8));
    std::span<const uint8_t> rest(input + 2, size - 2);
    // A length past the end is cut to what is left, since first and subspan require it in range.
    // With 261 asked and 100 bytes left, the header gets all 100 and the data part is empty.
    if (split > rest.size()) split = rest.size();
    std::span<const uint8_t> header = rest.first(split);
    std::span<const uint8_t> data = rest.subspan(split);

    // The fields start at zero, and packing runs on whatever the unpacker left in them.
    well_info info{};
    well_info_unpack(header, &info);
    well_info_pack(&info);

    curves(header, data);
    // Tops rows come in two sizes. The lambdas capture the row size to fit the callable shape
    // round_trip expects, and use the same size for reading and writing so that the second decode
    // meets the layout just written.
    for (int row : {tops_rec::row_size, tops_rec::old_row_size})
        round_trip<tops_set>(
            header, data, [row](auto h, auto d, tops_set* s) { return tops_decode(h, d, row, s); },
            [row](tops_set* s, record_bytes* b) { tops_encode(s, row, b); });
    round_trip<tvd_data>(header, data, tvd_decode, tvd_encode);
    round_trip<cshot_list>(header, data, cshot_list_decode, cshot_list_encode);
    round_trip<cshot_set>(header, data, old_cshot_decode, old_cshot_encode);
    round_trip<deviation>(header, data, deviation_decode, deviation_encode);
    dictionary_records(header, data);
    further_records(header, data);
    return 0;
}
