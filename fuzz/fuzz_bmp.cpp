// Arbitrary bytes as a bitmap file: a file the reader takes must hold every
// pixel row its header promises.
#include "graphics/bitmap/bmp_files.h"
#include "store/base/errors.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    err_clear();
    size_t length = 0;
    uint8_t* dib = dib_from_file_bytes(data, size, &length, "fuzz.bmp");
    if (dib) {
        size_t pixels = size_t(dib_stride(dib_width(dib), dib_bit_count(dib))) * size_t(dib_height(dib));
        const uint8_t* bits = dib_bits(dib);
        if (bits < dib || size_t(bits - dib) + pixels > length) std::abort();
        unsigned sum = 0;
        for (size_t i = 0; i < pixels; ++i) sum += bits[i];
        (void)sum;
        std::free(dib);
    }
    err_clear();
    return 0;
}
