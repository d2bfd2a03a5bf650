// Several processes writing one list, and writers killed half way.
#include "workarea/list/wa_add.h"

#include "tests/workarea/list/wa_fixture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <fstream>
#include <random>
#include <set>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

using namespace watest;
using ListWriters = watest::work_area;

// A set hides duplicates, so a caller that must rule them out has to compare the number of entries
// as well.
std::set<std::string> entry_names(const wa_list_image& image) {
    std::set<std::string> out;
    wa_entry_head head;
    for (const auto& e : image.entries) {
        wa_parse_entry(e, &head);
        out.insert(head.name);
    }
    return out;
}

// Eight processes make 25 adds each, 200 in all. Not all of them need to succeed; what counts is
// that the list and the reported results agree.
TEST_F(ListWriters, ConcurrentAddsKeepEverySuccess) {
    put_list(list_bytes(wa_tag_current, {}));
    constexpr int children = 8, adds = 25;
    std::vector<pid_t> pids;
    for (int c = 0; c < children; ++c) {
        pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            // Each child records its successes in its own file, as memory is not shared after
            // fork. Every line is flushed at once because _exit does not flush streams.
            std::ofstream done(wa_dir + "done." + std::to_string(c));
            for (int i = 0; i < adds; ++i) {
                // A caller that meets a busy list may try again a little later.
                std::string name = "v" + std::to_string(c) + "_" + std::to_string(i);
                for (int attempt = 0; attempt < 20; ++attempt) {
                    // An error left from the last attempt would make a successful one look failed.
                    err_clear();
                    add_wa_entry(WA_WAVELET, name.c_str(), (name + ".wvl").c_str(), "",
                                 wa_dir.c_str(), nullptr, nullptr, nullptr);
                    if (err_code() == 0) {
                        done << name << "\n" << std::flush;
                        break;
                    }
                    // The wait differs by child, from 200 microseconds for the first to 1600 for
                    // the last, so that they do not all try again in step.
                    std::this_thread::sleep_for(std::chrono::microseconds(200 * (c + 1)));
                }
            }
            ::_exit(0);
        }
        pids.push_back(pid);
    }
    for (pid_t pid : pids) {
        int status = 0;
        ::waitpid(pid, &status, 0);
        EXPECT_TRUE(WIFEXITED(status));
    }
    std::set<std::string> succeeded;
    for (int c = 0; c < children; ++c) {
        std::ifstream done(wa_dir + "done." + std::to_string(c));
        for (std::string line; std::getline(done, line);)
            succeeded.insert(line);
    }
    wa_list_image image;
    ASSERT_EQ(wa_decode_list(list_file(), &image), wa_fault::none);
    EXPECT_EQ(entry_names(image), succeeded) << "every add that reported success, and no other";
    // Catches an entry listed twice, which the comparison of sets cannot see.
    EXPECT_EQ(image.entries.size(), succeeded.size());
    // Without this the test would also pass if every add had failed.
    EXPECT_GT(succeeded.size(), 0u);
    std::cout << succeeded.size() << " of " << children * adds << " adds succeeded\n";
}

// A file that cannot be opened gives an empty set.
std::set<std::string> lines_of(const std::string& path) {
    std::set<std::string> out;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);)
        out.insert(line);
    return out;
}

// Two writers add wells, each with its dictionary, once each and without
// trying again, while a reader reads the list over and over: every add that
// reported success is listed, every one that reported failure is not, and
// the reader never meets a list it cannot read.
TEST_F(ListWriters, WellsAddedByTwoWritersAreListedExactlyWhenReportedAdded) {
    write_dict(dd_dir + "wcdn_twp.ddx", "DLS", DD_WELL);
    data_dict dict = make_dict("DLS", DD_WELL);
    fake_items items;
    // Set before the forks, so each child inherits its own copy of the items and the dictionary.
    wa_set_items(&items);
    constexpr int writers = 2, adds = 40, rounds = 3;
    for (int round = 0; round < rounds; ++round) {
        put_list(list_bytes(wa_tag_current, {}));
        for (int c = 0; c < writers; ++c)
            for (int i = 0; i < adds; ++i) {
                auto& w = items.add(wa_dir + "w" + std::to_string(c) + "_" + std::to_string(i) +
                                        ".wr3", WA_WELL);
                w.db = {attr("WELLNAME:", "well")};
                w.has_db = true;
            }
        const std::string stop = wa_dir + "stop";
        std::filesystem::remove(stop);
        // The reader starts before the writers and reads until the stop file appears. It decodes
        // the list's raw bytes itself, so it passes only if a new list replaces the old one in a
        // single step.
        pid_t reader = ::fork();
        ASSERT_GE(reader, 0);
        if (reader == 0) {
            while (!std::filesystem::exists(stop)) {
                wa_list_image image;
                if (wa_decode_list(fwtest::read_bytes(list_path()), &image) != wa_fault::none)
                    ::_exit(1);
            }
            ::_exit(0);
        }
        std::vector<pid_t> pids;
        for (int c = 0; c < writers; ++c) {
            pid_t pid = ::fork();
            ASSERT_GE(pid, 0);
            if (pid == 0) {
                // Opening truncates the files, so results from an earlier round are not counted
                // again.
                std::ofstream added(wa_dir + "added." + std::to_string(c));
                std::ofstream failed(wa_dir + "failed." + std::to_string(c));
                for (int i = 0; i < adds; ++i) {
                    std::string name = "w" + std::to_string(c) + "_" + std::to_string(i);
                    err_clear();
                    add_wa_entry(WA_WELL, name.c_str(), (name + ".wr3").c_str(), "wcdn_twp",
                                 wa_dir.c_str(), nullptr, &dict, nullptr);
                    (err_code() == 0 ? added : failed) << name << "\n" << std::flush;
                }
                ::_exit(0);
            }
            pids.push_back(pid);
        }
        for (pid_t pid : pids) {
            int status = 0;
            ::waitpid(pid, &status, 0);
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        }
        // Written only after both writers have ended, so the reader covers all of their work.
        std::ofstream(stop).put('x');
        int status = 0;
        ::waitpid(reader, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the reader met a torn list";

        std::set<std::string> added, failed;
        for (int c = 0; c < writers; ++c) {
            added.merge(lines_of(wa_dir + "added." + std::to_string(c)));
            failed.merge(lines_of(wa_dir + "failed." + std::to_string(c)));
        }
        // Each of the 2 * 40 = 80 adds must be reported exactly once, as added or as failed.
        EXPECT_EQ(added.size() + failed.size(), size_t{writers * adds});
        std::set<std::string> listed = entry_names(list_image());
        // The dictionary is taken out so that only wells are compared. It must be listed exactly
        // when at least one well was added, as both go in with the same rewrite.
        const bool dictionary_listed = listed.erase("DLS") == 1;
        EXPECT_EQ(listed, added) << "round " << round;
        EXPECT_EQ(dictionary_listed, !added.empty()) << "round " << round;
        std::cout << "round " << round << ": " << added.size() << " wells added, " << failed.size()
                  << " reported busy\n";
    }
    dd_free(&dict);
}

TEST_F(ListWriters, KilledWriterLeavesTheOldOrTheNewList) {
    // A list large enough that writing it takes a while.
    std::vector<std::string> entries;
    // With 8000 entries an add lasts long enough for a kill to land in the middle of it.
    for (int i = 0; i < 8000; ++i)
        entries.push_back(entry("WVLTNAME:", "wavelet number " + std::to_string(i), " ",
                                "w" + std::to_string(i)));
    put_list(list_bytes(wa_tag_current, entries));

    auto start = std::chrono::steady_clock::now();
    add_wa_entry(WA_WAVELET, "timing", "timing.wvl", "", wa_dir.c_str(), nullptr, nullptr, nullptr);
    ASSERT_EQ(err_code(), 0);
    auto one_add = std::chrono::steady_clock::now() - start;
    // Kills are spread over one and a half times the length of a measured add. If that took 10 ms,
    // the delay is 0 to 15000 microseconds, so some kills come during the write and some after it.
    // The added 1 keeps the modulo below from dividing by zero.
    auto window =
        std::chrono::duration_cast<std::chrono::microseconds>(one_add * 3 / 2).count() + 1;

    // The fixed seed repeats the same random numbers, but the delays still vary with the measured
    // window.
    std::mt19937 random(12345);
    int old_seen = 0, new_seen = 0;
    for (int round = 0; round < 30; ++round) {
        const std::string before = list_file();
        const size_t count = decode(before).entries.size();
        // A writer killed in the last round may have left a whole copy, and the next add would
        // stop to ask about it.
        std::filesystem::remove(wa_dir + "workarea.tmp");
        const std::string name = "crash " + std::to_string(round);
        pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            std::string file = "c" + std::to_string(round) + ".wvl";
            add_wa_entry(WA_WAVELET, name.c_str(), file.c_str(), "", wa_dir.c_str(), nullptr,
                         nullptr, nullptr);
            ::_exit(0);
        }
        std::this_thread::sleep_for(std::chrono::microseconds(random() % window));
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);

        wa_list_image after;
        // Whatever the moment of the kill, the list must decode; a torn one fails here before it
        // is sorted into old or new.
        ASSERT_EQ(wa_decode_list(list_file(), &after), wa_fault::none) << "round " << round;
        if (list_file() == before) {
            ++old_seen;
            continue;
        }
        ++new_seen;
        // A changed list must be the complete result: all earlier entries in their old order and
        // the new one at the end.
        ASSERT_EQ(after.entries.size(), count + 1) << "round " << round;
        EXPECT_TRUE(std::equal(after.entries.begin(), after.entries.begin() + count,
                               decode(before).entries.begin()));
        wa_entry_head head;
        wa_parse_entry(after.entries.back(), &head);
        EXPECT_EQ(std::string(head.name), name) << "round " << round;
    }
    // The two counts are only printed, since timing decides how the rounds divide.
    std::cout << "killed writers: " << old_seen << " left the old list, " << new_seen
              << " the new one\n";
}

} // namespace
