// Traces read where the places computed for them hold no headers: after a
// trace of another length, before the one that realigns the traces. The
// display's trace source and the pre-stack reader refuse such a read
// whatever trace it starts at, and read the traces past the realigning one
// as written. The files are written byte by byte by tests/display/segy's
// script, in both byte orders, with their true samples.
#include "display/seismic/prestack_traces.h"
#include "display/seismic/segy_trace_source.h"

#include "platform/ui/message_box.h"
#include "tests/display/segy/segy_open_support.h"
#include "tests/display/seismic/seismic_test_support.h"
#include "tests/support/settings_root.h"

#include <cstdlib>
#include <filesystem>

namespace {

using namespace seistest;

class SegyShiftedReads : public segytest::generated_kinds<SegyShiftedReads> {
protected:
    static void SetUpTestSuite() { make_kinds("shifts lengths"); }
    static std::string true_samples(const std::string& name) { return fwtest::read_bytes(ref_path(name)); }

    fwtest::temp_settings_root root;
    segytest::shown_boxes boxes;
};

// In both files traces of 500 samples lie where the binary header puts
// them again past the realigning trace: trace k's true samples start at
// (k - 1) x 500.
constexpr int samples = 500;

TEST_F(SegyShiftedReads, TheDisplaysTraceSourceRefusesARangeThatStartsInsideAShiftedStretch) {
    const struct {
        const char* name;
        int32_t first, last;
        bool read;
    } cases[] = {
        {"cancel_early", 60, 200, false},   // trace 50 holds 490 samples, trace 300 510
        {"cancel_early", 101, 101, false},
        {"cancel_early", 301, 400, true},
        {"realigned", 101, 101, false},   // 480 samples at trace 100, 520 at 101
        {"realigned", 102, 200, true},
    };
    for (const auto& c : cases)
        for (const std::string order : {"_big", "_little"}) {
            const std::string name = c.name + order;
            segy_source f;
            ASSERT_EQ(open_trace_source("load_segy", path(name).c_str(), -1, c.first, c.last, &f), 0) << name;
            raw_traces raw;
            err_clear();
            const int read = read_trace_range("load_segy", path(name).c_str(), f, c.first, c.last, false, &raw);
            EXPECT_EQ(read, c.read ? 0 : -1) << name << " from " << c.first;
            EXPECT_EQ(err_code() != 0, !c.read) << name;
            if (!c.read) continue;
            const std::string truth = true_samples(name);
            EXPECT_EQ(std::memcmp(raw.samples.data(), truth.data() + size_t(c.first - 1) * samples * 4,
                                  raw.samples.size() * 4),
                      0)
                << name << " from " << c.first;
        }
    EXPECT_TRUE(boxes.empty());
}

// A 2D index of one CDP group holding one trace (counted from 0).
std::vector<uint8_t> one_trace_index(int32_t trace) {
    std::vector<uint8_t> b(1024, 0);
    auto add = [&](int32_t v) {
        b.resize(b.size() + 4);
        swap_copy_int(b.data() + b.size() - 4, &v);
    };
    int32_t groups = 1;
    swap_copy_int(b.data() + 4 * 20, &groups);
    add(0);   // the table of one word before the groups
    b.resize(b.size() + 4);
    float key = 200.0f;
    swap_copy_float(b.data() + b.size() - 4, &key);
    add(1);
    add(trace);
    return b;
}

TEST_F(SegyShiftedReads, ThePrestackReaderRefusesATraceWhosePlaceHoldsNoHeader) {
    const xs_well well = well_with_td();
    for (const std::string order : {"_big", "_little"})
        for (const auto& [trace, read] : {std::pair{100, false}, std::pair{101, true}}) {
            prestack_request request;
            request.path = path("realigned" + order);
            request.first_cdp = 200;
            request.cdp_groups = 1;
            request.reload = 0;
            psk_header header{};
            request.cached = prestack_index_decode(one_trace_index(trace), &header);
            request.header = header;
            ASSERT_TRUE(request.cached);
            prestack_curves out;
            err_clear();
            EXPECT_EQ(prestack_read_curves(0, &request, 4000.0f, &well.curves[0].log, 1.0f, &out), read ? 0 : -1)
                << order << " trace " << trace + 1;
            EXPECT_EQ(err_code() != 0, !read) << order;
            if (read) {
                EXPECT_EQ(out.time.trace_count, 1);
            }
            free_prestack_index(request.cached, 0);
        }
    EXPECT_TRUE(boxes.empty());
}

} // namespace
