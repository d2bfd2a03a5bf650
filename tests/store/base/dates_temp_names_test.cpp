/*
 * Checks the date texts and the makers of temporary file names, the latter in a scratch folder
 * that each test gets afresh. Tests that need a known second swap in a fixed clock, and the
 * fixture takes it out again afterwards. The name makers pass over files found in the folder and
 * also names they have handed out before, so the order of calls inside a test decides which names
 * it expects.
 */
#include "platform/sys/clock.h"
#include "store/base/dates.h"
#include "store/base/errors.h"
#include "store/base/temp_names.h"
#include "tests/support/scratch.h"

#include <cstdlib>
#include <ctime>
#include <gtest/gtest.h>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

int64_t clock_4096() { return 4096; }

class DatesAndNames : public ::testing::Test {
protected:
    void SetUp() override {
        err_clear();
        setenv("TZ", "UTC", 1);
        tzset();
    }
    void TearDown() override {
        plat::set_clock_source(nullptr);
        err_clear();
    }
    fwtest::scratch_dir dir;
    // Built from dir, so it has to be declared after it.
    std::string folder = dir.path().string() + "/";
};

TEST_F(DatesAndNames, TextForms) {
    const int t = 1286415323; // 2010-10-07 01:35:23 UTC
    char buffer[date_text_size];
    // Kind 7 expects the same text as kind 2.
    struct { int kind; const char* expected; } cases[] = {
        {0, "Oct-07-2010"}, {1, "Oct-07-2010 01:35:23"}, {2, "Oct07/10 01:35"}, {7, "Oct07/10 01:35"}};
    for (const auto& c : cases) {
        time_text(&t, buffer, c.kind);
        EXPECT_STREQ(buffer, c.expected) << c.kind;
    }
    date_text(&t, buffer);
    EXPECT_STREQ(buffer, "Oct-07-2010");
    datetime_text(&t, buffer);
    EXPECT_STREQ(buffer, "Oct-07-2010 01:35:23");
    short_datetime_text(&t, buffer);
    EXPECT_STREQ(buffer, "Oct07/10 01:35");
    // A null time gives a single space, not an empty text.
    date_text(nullptr, buffer);
    EXPECT_STREQ(buffer, " ");
}

TEST_F(DatesAndNames, ClockStamps) {
    plat::set_clock_source(clock_4096);
    int t = 0;
    time_now(&t);
    EXPECT_EQ(t, 4096);
    int* fresh = time_new();
    EXPECT_EQ(*fresh, 4096);
    std::free(fresh);
}

TEST_F(DatesAndNames, TempFileCountsUpFromTheClock) {
    plat::set_clock_source(clock_4096);
    char* name = nullptr;
    ASSERT_EQ(gettempfile(dir.path().string().c_str(), ".pal", &name), 1);
    // 4096 is 1000 in hexadecimal, which becomes the stem.
    EXPECT_EQ(std::string(name), folder + "1000.pal");
    std::free(name);
    fwtest::write_bytes(folder + "1001.PAL", "taken"); // found whatever its case
    ASSERT_EQ(gettempfile((folder).c_str(), "pal", &name), 1);
    EXPECT_EQ(std::string(name), folder + "1002.pal"); // 1000 was handed out already
    std::free(name);
}

TEST_F(DatesAndNames, TempNamesFromAStem) {
    char name[32];
    ASSERT_EQ(make_temp_name("WA", name, folder.c_str()), 1);
    const std::string first = name;
    // Two letters of stem, six filled in and four of extension make 12.
    ASSERT_EQ(first.size(), 12u);
    EXPECT_EQ(first.substr(0, 2), "wa");
    EXPECT_EQ(first.substr(8), ".000");
    for (char c : first.substr(2, 6)) EXPECT_TRUE(std::isdigit(c) || std::islower(c)) << first;

    ASSERT_EQ(make_temp_name("LongerStem", name, folder.c_str()), 1);
    EXPECT_STREQ(name, "longerst.000"); // cut to 8
    // For i = 10 this writes longerst.0010, so .010 is still free: .000 was handed out above and
    // .001 to .009 are now on disk.
    for (int i = 1; i <= 10; ++i) fwtest::write_bytes(folder + "longerst.00" + std::to_string(i), "");
    ASSERT_EQ(make_temp_name("longerst", name, folder.c_str()), 1);
    EXPECT_STREQ(name, "longerst.010");
    ASSERT_EQ(make_temp_name("longerst", name, folder.c_str()), 1);
    EXPECT_STREQ(name, "longerst.011");

    ASSERT_EQ(make_temp_name_ext("dd", name, folder.c_str(), ".DDX"), 1);
    EXPECT_EQ(std::string(name).substr(8), ".ddx");
    ASSERT_EQ(make_temp_name_ext("workarea", name, folder.c_str(), "ZAZ"), 1);
    EXPECT_STREQ(name, "workarea.zaz");
}

TEST_F(DatesAndNames, FullStemsEndInsteadOfLoopingForever) {
    char name[32];
    fwtest::write_bytes(folder + "workarea.zaz", "");
    // A stem of eight characters leaves no room for filling, and the extension is fixed, so the
    // one possible name is taken and the call must fail.
    EXPECT_EQ(make_temp_name_ext("workarea", name, folder.c_str(), "zaz"), 0);
    EXPECT_EQ(err_code(), ERR_CREATE);
    EXPECT_STREQ(name, "");

    err_clear();
    // Uses up .000 to .999, every number three digits can give.
    for (int i = 0; i < 1000; ++i) {
        char n[16];
        std::snprintf(n, sizeof n, "fullstem.%03d", i);
        fwtest::write_bytes(folder + n, "");
    }
    EXPECT_EQ(make_temp_name("fullstem", name, folder.c_str()), 0);
    EXPECT_EQ(err_code(), ERR_CREATE);
}

TEST_F(DatesAndNames, FiftyThreadsAtOnceGetDistinctNames) {
    plat::set_clock_source(clock_4096); // every call in the same second
    std::mutex lock;
    // A multiset keeps duplicates, so its size counts the names made (50 threads x 4 rounds x 3
    // names = 600), while the set built from it at the end counts the distinct ones.
    std::multiset<std::string> names;
    std::vector<std::thread> threads;
    for (int t = 0; t < 50; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 4; ++i) {
                char a[32], b[32];
                char* c = nullptr;
                make_temp_name("wa", a, folder.c_str());
                make_temp_name_ext("dd", b, folder.c_str(), "ddx");
                gettempfile(folder.c_str(), "npl", &c);
                // Taken only after the three names are made, so the lock guards the container and
                // the name makers still run against each other.
                std::lock_guard guard(lock);
                names.insert(a);
                names.insert(b);
                names.insert(c ? c : "");
                std::free(c);
            }
        });
    for (auto& t : threads) t.join();
    EXPECT_EQ(names.size(), 600u);
    EXPECT_EQ(std::set<std::string>(names.begin(), names.end()).size(), 600u);
}

} // namespace
