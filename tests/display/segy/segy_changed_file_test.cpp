// A SEG-Y file another program changes while it is open: the reads through
// the open's geometry serve the file as it is now (written in place or
// through a shared mapping), never samples kept from before the change nor
// traces past the end of a file cut since the open, and a read past that
// end says why.
#include "display/segy/segy_file.h"
#include "display/segy/segy_lengths.h"
#include "display/segy/segy_traces.h"
#include "platform/sys/file_io.h"
#include "store/base/error_stack.h"
#include "tests/display/segy/segy_open_support.h"
#include "tests/display/segy/segy_test_support.h"
#include "tests/support/settings_root.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>

namespace {

constexpr int samples = 500, traces = 469;
constexpr size_t trace_size = 240 + samples * 4;

// Sample k of trace t as make_lengths_file writes it, plus a shift.
std::string file_of(float shift) {
    std::string s = segytest::make_lengths_file(samples, std::vector<int16_t>(traces, samples));
    for (int t = 1; t <= traces; ++t)
        for (int k = 0; k < samples; ++k) {
            const float v = float(t) + float(k) / 1000.0f + shift;
            int32_t bits;
            std::memcpy(&bits, &v, 4);
            segytest::put32(s, 3600 + size_t(t - 1) * trace_size + 240 + size_t(k) * 4, bits, true);
        }
    return s;
}

class SegyChangedFile : public ::testing::Test {
protected:
    void SetUp() override {
        byte_order_detect();
        segytest::show_report_texts(root);
        err_clear();
        fwtest::write_bytes(path, file_of(0));
        fh = readsegy(path.c_str(), &type, &count, &n, &interval, &bytes, &swap, &info);
        ASSERT_GE(fh, 0);
        ASSERT_EQ(count, traces);
    }
    void TearDown() override {
        if (fh >= 0) plat::file_layer().close(fh);
        err_clear();
    }
    // Trace k's first sample read one trace a call, or NaN where refused
    // (the reason kept).
    float first_sample(int64_t k) {
        std::vector<float> out(samples);
        err_clear();
        if (segy_read_traces(*info.geometry, k, 1, type, swap, out.data()) != 0) {
            reason = err_depth() > 0 && err_entry_at(0)->message ? err_entry_at(0)->message : "";
            return NAN;
        }
        return out[0];
    }
    fwtest::temp_settings_root root;
    segytest::shown_boxes boxes;
    fwtest::scratch_dir dir;
    const std::string path = dir.file("changing.sgy");
    int fh = -1;
    int32_t type, count, n, interval, bytes, swap;
    segy_file_info info;
    std::string reason;
};

TEST_F(SegyChangedFile, SamplesRewrittenInPlaceAreReadAsTheyAreNow) {
    for (int k = 1; k <= 10; ++k) ASSERT_EQ(first_sample(k), float(k));
    {
        // Another program rewrites the samples in place (the size kept).
        std::fstream f(path, std::ios::in | std::ios::out | std::ios::binary);
        const std::string now = file_of(1000);
        f.write(now.data(), static_cast<std::streamsize>(now.size()));
    }
    for (const int k : {11, 2, 300, 469, 10}) EXPECT_EQ(first_sample(k), float(k) + 1000) << "trace " << k;
    EXPECT_TRUE(boxes.empty());
}

// Writes through another program's shared mapping move neither the size
// nor, page by page, the change time: each read still returns them, as it
// keeps no byte from one call to the next.
TEST_F(SegyChangedFile, SamplesWrittenThroughASharedMappingAreReadAsTheyAreNow) {
    for (int k = 1; k <= 10; ++k) ASSERT_EQ(first_sample(k), float(k));
    const int writer = ::open(path.c_str(), O_RDWR);
    ASSERT_GE(writer, 0);
    const std::string now = file_of(1000);
    void* view = ::mmap(nullptr, now.size(), PROT_READ | PROT_WRITE, MAP_SHARED, writer, 0);
    ASSERT_NE(view, MAP_FAILED);
    for (int round = 0; round < 2; ++round) {
        // The same pages written again: the second round moves nothing.
        std::memcpy(view, file_of(float(500 * (round + 1))).data(), now.size());
        for (const int k : {1, 2, 11, 300, 469, 10})
            EXPECT_EQ(first_sample(k), float(k) + float(500 * (round + 1))) << "trace " << k << ", round " << round;
    }
    ::munmap(view, now.size());
    ::close(writer);
    EXPECT_TRUE(boxes.empty());
}

TEST_F(SegyChangedFile, AFileCutAfterTheOpenReadsNoTracePastItsEndAndSaysWhy) {
    for (int k = 1; k <= 10; ++k) ASSERT_EQ(first_sample(k), float(k));
    std::filesystem::resize_file(path, 3600 + 100 * trace_size);
    for (const int k : {11, 50, 100}) EXPECT_EQ(first_sample(k), float(k)) << "trace " << k;
    for (const int k : {101, 102, 469}) {
        EXPECT_TRUE(std::isnan(first_sample(k))) << "trace " << k << " is past the end";
        EXPECT_NE(reason.find("the file was cut to " + std::to_string(3600 + 100 * trace_size) +
                              " bytes after it was opened, which hold 100 whole traces; trace " + std::to_string(k) +
                              " is gone"),
                  std::string::npos)
            << reason;
    }
    // A range over the end is refused as a whole.
    std::vector<float> out(size_t(samples) * 20);
    EXPECT_NE(segy_read_traces(*info.geometry, 90, 20, type, swap, out.data()), 0);
    EXPECT_TRUE(boxes.empty());
}

// A read that fails where the file still holds the trace names the read's
// own reason, not what the look at the file's size left behind.
TEST_F(SegyChangedFile, AFailedReadOfAWholeFileNamesTheReadsReason) {
    segytest::failing_reads layer;
    plat::scoped_file_layer use(layer);
    EXPECT_TRUE(std::isnan(first_sample(5)));
    EXPECT_NE(reason.find(std::string("the file does not read: ") + std::strerror(EIO)), std::string::npos) << reason;
}

} // namespace
