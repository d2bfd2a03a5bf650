// The display amplitude range of trace curves, from which the colour
// displays scale their colours. The earlier build has no colour displays
// and is built without this file.
#include "display/timedepth/td_axes.h"
#include "display/timedepth/td_convert.h"

#include <algorithm>
#include <cmath>

namespace {

bool is_amp_trace_type(int type) {
    return type == 5005 || type == 5026 || type == 5027 || type == 5035 || type == 5036;
}

// The samples of trace i that count: its own count when the curve keeps
// one per trace, else the curve's, never more than the trace holds.
int counted_samples(const well_log* curve, int i) {
    const int held = static_cast<int>(curve->traces[i].size());
    if (curve->trace_lengths && i < static_cast<int>(curve->trace_lengths->size()) && (*curve->trace_lengths)[i] > 0)
        return std::min<int>(static_cast<int>((*curve->trace_lengths)[i]), held);
    return std::clamp<int>(curve->sample_count, 0, held);
}

} // namespace

int32_t trace_amp_range(const well_log* curve, int32_t* high, int32_t* low) {
    double sum = 0;
    int64_t n = 0;
    if (curve && is_amp_trace_type(curve->type)) {
        const int traces = std::clamp<int>(curve->trace_count, 0, static_cast<int>(curve->traces.size()));
        const int step = std::max(1, traces / 20);
        for (int i = 0; i < traces; i += step) {
            const int count = counted_samples(curve, i);
            for (int k = 0; k < count; ++k) {
                const float m = std::fabs(curve->traces[i][k]);
                if (m >= 0.0001f && m <= 32767.0f) {
                    sum += m;
                    ++n;
                }
            }
        }
    } else if (curve && curve->type == CRV_SYNTHETIC) {
        const int count = td::sample_count(curve);
        for (int k = 0; k < count; ++k) {
            const float m = std::fabs(curve->samples[k]);
            if (m >= 0.0001f) {
                sum += m;
                ++n;
            }
        }
    }
    int32_t h = 4000;
    if (n > 0) h = static_cast<int32_t>(std::min(32767.0, std::trunc(3 * sum / static_cast<double>(n))));
    if (high) *high = h;
    if (low) *low = -h;
    return -h;
}
