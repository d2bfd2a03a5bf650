// Wells that two programs write at once, and wells a read must leave as they
// are: the second writer waits for the first or is told the well is busy,
// so each round ends with one writer's curves whole; a read-only open of a
// damaged well changes no byte.
#include "store/well/curve_records.h"
#include "store/well/well_file.h"

#include "tests/store/well/well_test_support.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

using namespace welltest;

constexpr int curve_count = 6;

// Curve i of a writer: its samples name the writer and the round, and their
// count differs between writers, so that a replacement moves the record.
well_log writer_curve(int i, int writer, int round) {
    well_log log;
    log.type = 5500 + 10 * i;
    log.instance = 1;
    std::snprintf(log.desc.name, sizeof log.desc.name, "C%d", i);
    log.desc.depth_units = 1;
    log.desc.top_depth = 1000;
    log.desc.step = 0.5f;
    const int samples = 40 * writer + 7 * i + round % 5;
    log.desc.bottom_depth = 1000 + 0.5f * float(samples - 1);
    log.sample_count = samples;
    log.samples.assign(static_cast<size_t>(samples), float(1000 * writer + round));
    return log;
}

// A child's whole run: open, replace every curve, close. 0 done, 2 refused
// as busy, 1 anything else.
[[noreturn]] void replace_all(const std::string& path, int writer, int round, int go) {
    char c;
    (void)!read(go, &c, 1);  // both start when the pipe closes
    r3_handle h = WELL_OPEN(path.c_str(), R3_MODE_READWRITE);
    if (h <= 0) _exit(err_code() == ERR_OPEN && r3_writer_busy(path.c_str()) ? 2 : 1);
    for (int i = 1; i <= curve_count; ++i) {
        well_log log = writer_curve(i, writer, round);
        if (well_putcurve(h, CRV_PUT_ALL, &log, WELL_DATA_SET) != 0 || err_code()) _exit(1);
    }
    well_close(h);
    _exit(err_code() ? 1 : 0);
}

class WellWriters : public well_fixture {};

TEST_F(WellWriters, TwoProcessesReplacingCurvesEndEachRoundWithOneWritersCurvesWhole) {
    for (int i = 1; i <= curve_count; ++i) {
        well_log log = writer_curve(i, 0, 0);
        ASSERT_EQ(well_putcurve(handle, CRV_PUT_ALL, &log, WELL_DATA_SET), 0);
    }
    well_close(handle);
    handle = 0;
    int refused = 0;
    for (int round = 1; round <= 40; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        int go[2];
        ASSERT_EQ(pipe(go), 0);
        pid_t children[2];
        for (int w = 0; w < 2; ++w) {
            children[w] = fork();
            ASSERT_GE(children[w], 0);
            if (children[w] == 0) {
                close(go[1]);
                replace_all(path, w + 1, round, go[0]);
            }
        }
        close(go[0]);
        close(go[1]);
        int result[2];
        for (int w = 0; w < 2; ++w) {
            int status = 0;
            waitpid(children[w], &status, 0);
            ASSERT_TRUE(WIFEXITED(status));
            result[w] = WEXITSTATUS(status);
            EXPECT_TRUE(result[w] == 0 || result[w] == 2) << "writer " << w + 1 << " failed";
        }
        ASSERT_TRUE(result[0] == 0 || result[1] == 0) << "one writer always gets through";
        refused += (result[0] == 2) + (result[1] == 2);

        r3_handle h = WELL_OPEN(path.c_str(), R3_MODE_READ);
        ASSERT_GT(h, 0);
        std::vector<well_log> logs;
        ASSERT_EQ(WELL_GETALLCURVE(h, CRV_GET_ALL, &logs, WELL_DATA_SET), curve_count) << "no curve lost";
        well_close(h);
        const int writer = int(logs[0].samples.at(0)) / 1000;
        ASSERT_TRUE(writer == 1 || writer == 2);
        EXPECT_EQ(result[writer - 1], 0);
        for (int i = 1; i <= curve_count; ++i)
            EXPECT_EQ(logs[size_t(i - 1)].samples, writer_curve(i, writer, round).samples)
                << "curve " << i << " is writer " << writer << "'s whole";
    }
    RecordProperty("refused", refused);
}

// A damaged index: a curve's entry claims another curve's key, and neither
// carries the mark of a replacement.
TEST_F(WellWriters, AReadOnlyOpenOfADamagedWellChangesNoByte) {
    for (int i = 1; i <= 2; ++i) {
        well_log log = writer_curve(i, 1, 0);
        ASSERT_EQ(well_putcurve(handle, CRV_PUT_ALL, &log, WELL_DATA_SET), 0);
    }
    r3_index_entry* list = nullptr;
    const int n = R3LISTALL(handle, &list);
    int position = -1;
    for (int i = 0; i < n; ++i)
        if (list[i].type == 5520) position = list[i].position;
    std::free(list);
    well_close(handle);
    handle = 0;
    ASSERT_GT(position, 0);
    std::string damaged = fwtest::read_bytes(path);
    damaged[size_t(position)] = char(5510 & 0xff);  // the type 5520 becomes 5510
    fwtest::write_bytes(path, damaged);

    r3_handle h = WELL_OPEN(path.c_str(), R3_MODE_READ);
    ASSERT_GT(h, 0);
    well_info info{};
    WELL_GETINFO(h, &info, WELL_DATA_SET);
    EXPECT_EQ(err_code(), 0);
    std::vector<well_log> logs;
    EXPECT_EQ(WELL_GETALLCURVE(h, CRV_GET_ALL, &logs, WELL_DATA_SET), 1) << "the first of the pair shown";
    well_close(h);
    EXPECT_EQ(fwtest::read_bytes(path), damaged) << "a read changes no byte";

    EXPECT_EQ(WELL_OPEN(path.c_str(), R3_MODE_READWRITE), -1);
    EXPECT_EQ(code_at(0), R3_ERR_DAMAGED) << "a writer is told, not left to choose";
    EXPECT_EQ(fwtest::read_bytes(path), damaged);
}

} // namespace
