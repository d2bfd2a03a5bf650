// Arbitrary bytes as a horizon file, read for owner curves of a few trace
// counts; a set read is written and read again and must come back the same.
#include "display/seismic/horizon_files.h"
#include "store/base/errors.h"

#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

bool same(const horizon_set& a, const horizon_set& b) {
    if (a.a != b.a || a.b != b.b || a.horizons.size() != b.horizons.size() || a.value != b.value) return false;
    for (size_t i = 0; i < a.horizons.size(); ++i)
        if (a.horizons[i].traces != b.horizons[i].traces || a.horizons[i].times.size() != b.horizons[i].times.size() ||
            std::memcmp(a.horizons[i].values, b.horizons[i].values, sizeof a.horizons[i].values) != 0)
            return false;
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::vector<uint8_t> bytes(data, data + size);
    for (int32_t traces : {0, 2, 5}) {
        err_clear();
        horizon_set set;
        if (horizon_decode(bytes, traces, traces, &set) != 0) continue;
        if (set.a.size() != size_t(traces) || set.b.size() != size_t(traces)) std::abort();
        horizon_set again;
        if (horizon_decode(horizon_encode(set, traces), traces, traces, &again) != 0 || !same(set, again)) std::abort();
    }
    err_clear();
    return 0;
}
