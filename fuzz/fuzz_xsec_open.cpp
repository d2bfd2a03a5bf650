// Any bytes as a whole cross-section file, opened the way its readers open
// one: xsec_open with, for a file of an old revision, the conversion
// (convert_xsec_to_msd, which reads the section whole, rebuilds it and
// carries over what it does not read), then open_cross_section. The file
// lies in a folder of its own, since a conversion works beside it. A file
// the open accepts must open again as it is, without another conversion.
#include "fuzz/fuzz_env.h"
#include "store/base/errors.h"
#include "store/xsection/xsec_file.h"
#include "store/xsection/xsec_section.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

namespace {

size_t files_in(const std::string& dir) {
    std::error_code ec;
    size_t n = 0;
    for (std::filesystem::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) ++n;
    return n;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string dir = fwfuzz::home().dir() + "/xsec_open/";
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
    std::filesystem::create_directories(dir);
    const std::string path = dir + "in.xsc";
    fwfuzz::put_file(path, data, size);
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
    const size_t beside = files_in(dir);
    h = xsec_open(path.c_str(), R3_MODE_READ);
    if (h <= 0 || files_in(dir) != beside) std::abort();
    xsec_close(h);
    err_clear();
    return 0;
}
