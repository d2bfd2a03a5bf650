// Arbitrary bytes as a .btm file: a file the header reader takes holds its
// colour table and every pixel row its header promises.
#include "fuzz/memory_file.h"
#include "graphics/palette/palette_files.h"
#include "store/base/errors.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    err_clear();
    fwfuzz::memory_file file("fuzz.btm", data, size);
    plat::scoped_file_layer layer(file);
    const int fh = plat::file_layer().open("fuzz.btm", plat::f_read);
    btm_info_header info;
    const uint32_t offset = read_btm_file_header(fh, &info);
    if (offset) {
        const uint64_t row = (uint64_t(info.width) * 8 + 31) / 32 * 4;
        if (info.width <= 0 || info.height <= 0 || info.colours_used != 256 ||
            offset + row * uint64_t(info.height) > size || offset <= 54)
            std::abort();
    }
    plat::file_layer().close(fh);
    err_clear();
    return 0;
}
