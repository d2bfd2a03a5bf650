// Arbitrary bytes as a curve type list, read through an open handle (so
// the maker-line upgrade writes into the same bytes).
#include "fuzz/memory_file.h"
#include "store/well/curve_types.h"
#include "store/base/errors.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fwfuzz::memory_file file("crvtype.prm", data, size);
    plat::scoped_file_layer use(file);
    err_clear();
    int fh = plat::file_layer().open("crvtype.prm", plat::f_readwrite);
    crvtype_list list{};
    if (get_curves_hf(fh, &list)) {
        if (list.count <= 0 || !list.entries) std::abort();
        for (int i = 0; i < list.count; ++i) {
            // Any code the file holds, moved out of its own range (wrapping
            // rather than overflowing).
            find_curve_type(&list, static_cast<int>(static_cast<uint32_t>(list.entries[i].code) + 10000u));
            find_curve_type_by_name(&list, list.entries[i].name);
        }
        crvtype_base_code(&list, 25000);
    } else if (list.entries || list.count) {
        std::abort();
    }
    crvtype_list_free(&list);
    plat::file_layer().close(fh);
    err_clear();
    return 0;
}
