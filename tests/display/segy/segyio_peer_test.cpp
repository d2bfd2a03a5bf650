// Our SEG-Y reading against segyio's on the same files: every format segyio
// writes, both byte orders, EBCDIC and ASCII cards. A script of ours makes
// the files and segyio's reading of their samples.
#include "display/segy/segy_file.h"
#include "display/segy/segy_traces.h"
#include "platform/sys/file_io.h"
#include "store/base/errors.h"
#include "store/records/byte_order.h"

#include "tests/support/scratch.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// Runs make_segy.py to fill a scratch folder with pairs of files, a .sgy and a .ref of raw floats,
// then reads each .sgy through readsegy and segy_read_traces and compares the samples with the
// .ref one by one. The script has to finish first, since each case opens files it made. The
// interpreter is /usr/bin/python3 if that exists, otherwise the python3 the shell finds.
std::string python() { return std::filesystem::exists("/usr/bin/python3") ? "/usr/bin/python3" : "python3"; }

TEST(SegyioPeer, EverySampleMatchesSegyio) {
    byte_order_detect();
    fwtest::scratch_dir dir;
    const std::string script = std::string(FENWOLD_TEST_DATA) + "/../display/segy/make_segy.py";
    const std::string command = "'" + python() + "' '" + script + "' '" + dir.path().string() + "'";
    ASSERT_EQ(std::system(command.c_str()), 0) << "segyio (python3-segyio) is needed: " << command;
    // The type readsegy must report for each file. Big-endian integers get different types for
    // EBCDIC and ASCII cards (3 and 4 for int32), while both big-endian IEEE files give 1.
    struct {
        const char* name;
        int type;
    } cases[] = {
        {"ibm_big_ebcdic", 0},   {"ieee_big_ebcdic", 1},   {"ieee_big_ascii", 1},   {"ieee_little", 2},
        {"int32_big_ebcdic", 3}, {"int32_big_ascii", 4},   {"int32_little", 5},     {"int16_big_ebcdic", 6},
        {"int16_big_ascii", 7},  {"int16_little", 8},      {"int8_big_ebcdic", 9},  {"int8_big_ascii", 10},
        {"int8_little_ascii", 11},
    };
    for (const auto& c : cases) {
        const std::string path = dir.file(std::string(c.name) + ".sgy");
        int32_t type, traces, samples, interval, bytes, swap;
        const int fh = readsegy(path.c_str(), &type, &traces, &samples, &interval, &bytes, &swap);
        ASSERT_GE(fh, 0) << c.name;
        EXPECT_EQ(type, c.type) << c.name;
        EXPECT_EQ(traces, 7) << c.name;
        EXPECT_EQ(samples, 200) << c.name;
        EXPECT_EQ(interval, 4000) << c.name;
        std::vector<float> ours(static_cast<size_t>(traces) * samples);
        EXPECT_EQ(segy_read_traces(fh, 1, traces, samples, bytes, type, swap, ours.data()), 0) << c.name;
        plat::file_layer().close(fh);
        const std::string ref = fwtest::read_bytes(dir.file(std::string(c.name) + ".ref"));
        // A wrong size has to stop the test here, because the memcpy below copies ref.size() bytes
        // into theirs: 7 traces of 200 samples are 1400 floats, or 5600 bytes.
        ASSERT_EQ(ref.size(), ours.size() * 4) << c.name;
        std::vector<float> theirs(ours.size());
        std::memcpy(theirs.data(), ref.data(), ref.size());
        int differ = 0;
        // Samples must be exactly equal, with no tolerance. Every mismatch is counted, but only
        // the first three are printed.
        for (size_t i = 0; i < ours.size(); ++i)
            if (ours[i] != theirs[i] && differ++ < 3)
                ADD_FAILURE() << c.name << " sample " << i << ": ours " << ours[i] << ", segyio " << theirs[i];
        EXPECT_EQ(differ, 0) << c.name;
        // Every sample varies, so the comparison says something.
        EXPECT_NE(theirs[1], theirs[2]) << c.name;
    }
    EXPECT_EQ(err_code(), 0);
}

} // namespace
