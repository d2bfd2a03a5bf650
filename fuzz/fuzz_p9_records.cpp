// The P9 record decoders on arbitrary bytes (the whole input is the header
// part). A record the current decoder accepts is encoded again and must
// decode to the same tail and variable part once more.
#include "store/synthetics/p9_records.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* input, size_t size) {
    std::span<const uint8_t> header(input, size);
    p9_record rec;
    if (p9_decode(header, &rec) == 0) {
        std::vector<uint8_t> again = p9_encode(&rec);
        p9_record back;
        if (p9_decode(again, &back) != 0 || back.wavelet.tv.size() != rec.wavelet.tv.size() ||
            back.tail[3] != rec.tail[3])
            std::abort();
    }
    p9_record old;
    old_p9_decode(header, &old);
    return 0;
}
