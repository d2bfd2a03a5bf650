// A random file's reading judged against its truth, through the open and
// both trace entry points: the open file's geometry (the whole range in one
// call, then one trace a call) and the handle alone. The verdict is
// "right" (every trace as written), "short" (every trace read right, fewer
// than written, the open's note saying why), "refused ..." (the open or a
// read refused, none wrong) or "wrong ..." (a trace read that differs from
// what was written, or more traces than were written).
#pragma once
#include "tests/display/segy/segy_random_files.h"

#include "display/segy/segy_file.h"
#include "display/segy/segy_traces.h"
#include "platform/sys/file_io.h"
#include "store/base/errors.h"

#include <string>
#include <vector>

namespace segyrand {

// The first difference between a trace read (its samples and header) and
// its truth, or empty. A trace read from another place is wrong even where
// its samples happen to be the same (a dead trace's zeros).
inline std::string trace_difference(const random_file& f, int64_t k, const float* got, const uint8_t* header) {
    // The trace the file was cut inside, where its first samples are whole,
    // reads as far as they go.
    if (k > static_cast<int64_t>(f.traces.size()) + (f.cut.values.size() >= static_cast<size_t>(f.samples)))
        return "wrong trace " + std::to_string(k) + ": past the traces written";
    const trace_truth& t = k <= static_cast<int64_t>(f.traces.size()) ? f.traces[static_cast<size_t>(k - 1)] : f.cut;
    if (std::memcmp(header, f.bytes.data() + t.offset, 240) != 0) return "wrong trace " + std::to_string(k) + " header";
    for (int i = 0; i < f.samples; ++i) {
        const float want = static_cast<size_t>(i) < t.values.size() ? t.values[static_cast<size_t>(i)] : NAN;
        if (!(got[i] == want))
            return "wrong trace " + std::to_string(k) + " sample " + std::to_string(i + 1) + ": " +
                   std::to_string(got[i]) + " for " + std::to_string(want);
    }
    return {};
}

inline std::string judge_reads(const random_file& f, int fh, int32_t traces, int32_t type, int32_t swap,
                               int64_t start, segy_geometry* g) {
    const int64_t n = f.samples;
    std::vector<float> all(static_cast<size_t>(traces) * static_cast<size_t>(n));
    std::vector<uint8_t> headers(static_cast<size_t>(traces) * 240);
    bool refused = false;
    const int whole = g ? segy_read_traces(*g, 1, traces, type, swap, all.data(), headers.data())
                        : segy_read_traces(fh, 1, traces, static_cast<int32_t>(n), segy_bytes_per_sample(type), type,
                                           swap, all.data(), headers.data(), start);
    err_clear();
    if (whole == 0) {
        for (int64_t k = 1; k <= traces; ++k)
            if (std::string d = trace_difference(f, k, all.data() + (k - 1) * n, headers.data() + (k - 1) * 240);
                !d.empty())
                return d + " (one call)";
    } else {
        refused = true;
    }
    if (g) {
        std::vector<float> one(static_cast<size_t>(n));
        uint8_t header[240];
        for (int64_t k = 1; k <= traces; ++k) {
            if (segy_read_traces(*g, k, 1, type, swap, one.data(), header) != 0) {
                err_clear();
                refused = true;
                continue;
            }
            if (std::string d = trace_difference(f, k, one.data(), header); !d.empty()) return d + " (one a call)";
        }
    }
    return refused ? "refused read" : traces < static_cast<int64_t>(f.traces.size()) ? "short" : "right";
}

// The verdict of a file written at path.
inline std::string judge(const random_file& f, const std::string& path) {
    int32_t type, traces, samples, interval, bytes, swap;
    segy_file_info info;
    const int fh = readsegy(path.c_str(), &type, &traces, &samples, &interval, &bytes, &swap, &info);
    err_clear();
    if (fh < 0) return "refused open";
    std::string verdict;
    const int64_t start = info.data_start;
    if (samples != f.samples) verdict = "wrong samples " + std::to_string(samples);
    else {
        const std::string through = judge_reads(f, fh, traces, type, swap, start, info.geometry.get());
        const std::string alone = judge_reads(f, fh, traces, type, swap, start, nullptr);
        // The two entry points agree, or the worse verdict stands.
        verdict = through.rfind("wrong", 0) == 0 ? through : alone.rfind("wrong", 0) == 0 ? alone + " (handle)" : through;
        if ((verdict == "right" || verdict == "short") && alone == "refused read") verdict = "refused read (handle)";
    }
    plat::file_layer().close(fh);
    return verdict;
}

// The verdict's kind: right, short, refused or wrong.
inline std::string kind_of(const std::string& verdict) { return verdict.substr(0, verdict.find(' ')); }

} // namespace segyrand
