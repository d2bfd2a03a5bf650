// Any bytes as a whole well file, opened the way every reader opens one:
// WELL_OPEN, with its check-shot upgrade and, for a file of an old
// revision, the conversion (convert_to_msd). The file lies in a folder of
// its own, since a conversion works beside it. A file the open accepts
// must open again as it is, without another conversion.
#include "fuzz/whole_file_env.h"
#include "store/base/errors.h"
#include "store/well/curve_records.h"
#include "store/well/well_file.h"
#include "store/well/well_records.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

void read_well(r3_handle h) {
    well_info info{};
    WELL_GETINFO(h, &info, WELL_DATA_SET);
    err_clear();
    std::vector<well_log> logs;
    WELL_GETALLCURVE(h, CRV_GET_ALL, &logs, WELL_DATA_SET);
    err_clear();
    well_gettops(h, WELL_DATA_SET);
    err_clear();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string path = fwfuzz::fresh_file("well_open", "in.wel", data, size);
    err_clear();
    r3_handle h = WELL_OPEN(path.c_str(), R3_MODE_READWRITE);
    err_clear();
    if (h <= 0) return 0;
    read_well(h);
    well_close(h);
    err_clear();
    // Whatever the first open converted stays converted.
    const size_t beside = fwfuzz::files_beside(path);
    h = WELL_OPEN(path.c_str(), R3_MODE_READ);
    if (h <= 0 || fwfuzz::files_beside(path) != beside) std::abort();
    read_well(h);
    well_close(h);
    err_clear();
    return 0;
}
