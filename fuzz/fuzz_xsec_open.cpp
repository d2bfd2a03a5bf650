// Any bytes as a whole cross-section file, opened the way its readers open
// one: xsec_open with, for a file of an old revision, the conversion
// (convert_xsec_to_msd, which reads the section whole, rebuilds it and
// carries over what it does not read), then open_cross_section. The file
// lies in a folder of its own, since a conversion works beside it. A file
// the open accepts must open again as it is, without another conversion.
#include "fuzz/whole_file_env.h"
#include "store/base/errors.h"
#include "store/xsection/xsec_file.h"
#include "store/xsection/xsec_section.h"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string path = fwfuzz::fresh_file("xsec_open", "in.xsc", data, size);
    err_clear();
    r3_handle h = xsec_open(path.c_str(), R3_MODE_READWRITE);
    err_clear();
    if (h <= 0) return 0;
    xsec_close(h);
    err_clear();
    xs_dat* xs = nullptr;
    open_cross_section(path.c_str(), &xs);
    err_clear();
    if (xs) free_cross_section(&xs);
    // Whatever the first open converted stays converted.
    const size_t beside = fwfuzz::files_beside(path);
    h = xsec_open(path.c_str(), R3_MODE_READ);
    if (h <= 0 || fwfuzz::files_beside(path) != beside) std::abort();
    xsec_close(h);
    err_clear();
    return 0;
}
