// Arbitrary bytes as a palette file: a header the reader takes holds 3 to
// 240 colours and a name of 1 to 79 characters, and the colours it then
// reads stay inside the file.
#include "fuzz/memory_file.h"
#include "graphics/palette/palette_files.h"
#include "store/base/errors.h"

#include <cstdlib>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    err_clear();
    fwfuzz::memory_file file("fuzz.npl", data, size);
    plat::scoped_file_layer layer(file);
    const int fh = plat::file_layer().open("fuzz.npl", plat::f_read);
    palette_file_header header;
    if (read_palette_file_header(fh, &header)) {
        const size_t length = std::strlen(header.description);
        if (header.count < 3 || header.count > 240 || length < 1 || length > 79) std::abort();
        std::vector<uint8_t> words(size_t(4 * header.count));
        const long got = plat::file_layer().read(fh, words.data(), words.size());
        if (got > long(words.size()) || size < 168) std::abort();
    }
    plat::file_layer().close(fh);
    err_clear();
    return 0;
}
