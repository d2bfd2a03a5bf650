// The batch rewrite of a work area's list: what it replaces and appends,
// and a writer killed half way, which leaves the old list or the new one.
#include "workarea/importing/wa_import_batch.h"

#include "tests/workarea/list/wa_fixture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <random>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

using namespace watest;
using ImportBatch = watest::work_area;

// The files are named k0.wr3, k1.wr3 and so on, which is what the two clashing names in add_twelve
// rely on. The list must hold at least ten wells for both clashes to happen.
std::vector<std::string> many_wells(int n) {
    std::vector<std::string> entries;
    for (int i = 0; i < n; ++i)
        entries.push_back(entry("WELLNAME:", "well number " + std::to_string(i), "wcdn_twp",
                                "k" + std::to_string(i) + ".wr3"));
    return entries;
}

// Twelve wells, two of whose file names the list names already.
void add_twelve(wa_import_batch& batch) {
    for (int i = 0; i < 12; ++i) {
        // Wells 3 and 8 meet k5.wr3 and k9.wr3 of the list, the first in capitals, so names are
        // compared without regard to case. The other ten are new.
        std::string file = i == 3 ? "K5.WR3" : i == 8 ? "k9.wr3" : "n" + std::to_string(i) + ".wr3";
        batch.add("New " + std::to_string(i), "wcdn_twp", file, {}, nullptr, nullptr);
    }
}

TEST_F(ImportBatch, ReplacesByFileNameAndAppendsTheRest) {
    put_list(list_bytes(wa_tag_current, many_wells(20)));
    wa_import_batch batch;
    ASSERT_TRUE(batch.load(wa_dir, WA_WELL));
    add_twelve(batch);
    ASSERT_TRUE(batch.write_back());
    EXPECT_EQ(batch.replaced(), 2);
    EXPECT_EQ(batch.appended(), 10);
    wa_list_image after = list_image();
    // A replaced entry does not keep its place: two of the 20 go and all twelve new ones are put
    // at the end, 20 - 2 + 12 = 30. "well number 19" thus moves from index 19 to 17, and the last
    // new well stands at 29.
    ASSERT_EQ(after.entries.size(), 30u);
    for (const std::string& e : after.entries) {
        EXPECT_EQ(e.find("well number 5" + del()), std::string::npos) << "replaced: " << e;
        EXPECT_EQ(e.find("well number 9" + del()), std::string::npos) << "replaced: " << e;
    }
    EXPECT_NE(after.entries[17].find("well number 19"), std::string::npos) << "the rest keep their order";
    EXPECT_NE(after.entries[29].find("MWELLNAME:New 11"), std::string::npos);
    EXPECT_NE(after.entries[29].find("OLatitude:0.00   " + del() + "OLongitude:0.00   " + del() + "]"),
              std::string::npos)
        << after.entries[29];
}

// Loading fails both for a missing list and for one that cannot be read, and the second is not
// rewritten or replaced.
TEST_F(ImportBatch, NoBatchWithoutAReadableList) {
    wa_import_batch batch;
    EXPECT_FALSE(batch.load(wa_dir, WA_WELL));
    put_list("not a list at all");
    EXPECT_FALSE(batch.load(wa_dir, WA_WELL));
    EXPECT_EQ(list_file(), "not a list at all") << "a damaged list is left as it is";
}

TEST_F(ImportBatch, KilledWriterLeavesTheOldListOrTheNewOneWhole) {
    put_list(list_bytes(wa_tag_current, many_wells(8000)));
    auto timed = [&] {
        wa_import_batch batch;
        batch.load(wa_dir, WA_WELL);
        add_twelve(batch);
        return batch.write_back();
    };
    const std::string original = list_file();
    auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(timed());
    // The kill comes at a random moment within one and a half times the length of a measured run:
    // if that took 40 ms, the delay lies between 0 and 60 ms, so some kills come after the end.
    // Adding 1 keeps the divisor of the modulo from being 0.
    auto window = std::chrono::duration_cast<std::chrono::microseconds>(
                      (std::chrono::steady_clock::now() - start) * 3 / 2).count() + 1;
    const std::string rewritten = list_file();

    // A fixed seed repeats the same random numbers from run to run, though the window itself
    // follows the measured time.
    std::mt19937 random(4711);
    int old_seen = 0, new_seen = 0;
    for (int round = 0; round < 30; ++round) {
        // Both the list and the temporary file are reset, as a writer killed in the round before
        // may have changed one or left the other.
        put_list(original);
        std::filesystem::remove(wa_dir + "workarea.tmp");
        pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            // The child leaves through _exit, so it does not go on with the parent's tests or
            // flush the output it inherited.
            timed();
            ::_exit(0);
        }
        std::this_thread::sleep_for(std::chrono::microseconds(random() % window));
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
        // The list is read after waitpid, when the child is gone and can change nothing more.
        const std::string now = list_file();
        if (now == original) ++old_seen;
        else if (now == rewritten) ++new_seen;
        else FAIL() << "round " << round << ": a list that is neither the old nor the new one";
    }
    // How the kills divide depends on timing, so the counts are printed and not checked.
    std::cout << "killed batch writers: " << old_seen << " left the old list, " << new_seen << " the new one\n";
}

} // namespace
