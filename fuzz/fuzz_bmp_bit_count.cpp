// Arbitrary bytes as the bitmap file whose bit count is asked for: an answer
// of 0 or more comes only from a file that starts with "BM" and holds both
// headers, and is the info header's bit count; otherwise the answer is one
// of the reader's faults.
#include "fuzz/memory_file.h"
#include "graphics/combo/combo_bitmap.h"
#include "store/base/errors.h"
#include "store/records/byte_order.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    err_clear();
    fwfuzz::memory_file file("fuzz.btm", data, size);
    plat::scoped_file_layer layer(file);
    const int bits = get_bmp_bit_count("fuzz.btm");
    if (bits >= 0) {
        if (size < 54 || data[0] != 'B' || data[1] != 'M') std::abort();
        uint16_t stored = 0;
        swap_from_ushort(data + 28, &stored);
        if (bits != stored) std::abort();
    } else if (bits < -6) {
        std::abort();
    }
    err_clear();
    return 0;
}
