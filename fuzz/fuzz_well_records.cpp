// Every well record decoder on arbitrary bytes. The input is a 2-byte
// little-endian header length, then the header part, then the data part.
// Whatever a decoder accepts is encoded again and decoded once more, so the
// writers also meet every structure a damaged file can produce.
#include "store/curve_records.h"
#include "store/well_file.h"
#include "store/well_records.h"

#include <cstddef>
#include <cstdint>
#include <span>

namespace {

void curves(std::span<const uint8_t> header, std::span<const uint8_t> data) {
    for (int type : {5001, 5005, CRV_TEXT, 5036})
        for (int mode : {CRV_GET_DESC, CRV_GET_DATA, CRV_GET_ALL}) {
            well_log log;
            log.type = type;
            if (crv_decode(header, data, mode, &log) != 0 || mode != CRV_GET_ALL) continue;
            crv_parts parts;
            if (crv_encode(&log, CRV_PUT_ALL, &parts) != 0) continue;
            well_log again;
            again.type = type;
            crv_decode(parts.header, parts.data, CRV_GET_ALL, &again);
        }
    crv_desc desc{};
    crv_desc_unpack_a(&desc, header);
    crv_desc_unpack_b(&desc, data);
}

template <class T, class Decode, class Encode>
void round_trip(std::span<const uint8_t> header, std::span<const uint8_t> data, Decode decode, Encode encode) {
    T value;
    if (decode(header, data, &value) != 0) return;
    record_bytes bytes;
    encode(&value, &bytes);
    T again;
    decode(bytes.header, bytes.data, &again);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* input, size_t size) {
    if (size < 2) return 0;
    size_t split = static_cast<size_t>(input[0] | (input[1] << 8));
    std::span<const uint8_t> rest(input + 2, size - 2);
    if (split > rest.size()) split = rest.size();
    std::span<const uint8_t> header = rest.first(split);
    std::span<const uint8_t> data = rest.subspan(split);

    well_info info{};
    well_info_unpack(header, &info);
    well_info_pack(&info);

    curves(header, data);
    for (int row : {tops_rec::row_size, tops_rec::old_row_size})
        round_trip<tops_set>(
            header, data, [row](auto h, auto d, tops_set* s) { return tops_decode(h, d, row, s); },
            [row](tops_set* s, record_bytes* b) { tops_encode(s, row, b); });
    round_trip<tvd_data>(header, data, tvd_decode, tvd_encode);
    round_trip<cshot_list>(header, data, cshot_list_decode, cshot_list_encode);
    round_trip<cshot_set>(header, data, old_cshot_decode, old_cshot_encode);
    round_trip<deviation>(header, data, deviation_decode, deviation_encode);
    return 0;
}
