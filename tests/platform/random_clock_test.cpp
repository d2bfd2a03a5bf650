/*
 * Checks the 15-bit random generator for its range, repeatability and known first draw, and the
 * clock for a time source that tests can replace.
 */
#include "platform/sys/clock.h"
#include "platform/sys/random15.h"

#include <gtest/gtest.h>
#include <set>

namespace {

TEST(Random15, StaysInTheClassicRangeAndRepeatsForASeed) {
    plat::rand15 a(7), b(7);
    int low = plat::rand15::max, high = 0;
    for (int i = 0; i < 100000; ++i) {
        int r = a.next();
        ASSERT_EQ(r, b.next());
        low = std::min(low, r);
        high = std::max(high, r);
    }
    EXPECT_EQ(low, 0);
    EXPECT_EQ(high, 32767);
    plat::rand15 c(1);
    EXPECT_EQ(c.next(), 16838); // the classic first draw of seed 1
}

TEST(Random15, SeedsDifferBetweenCalls) {
    std::set<uint32_t> seeds;
    for (int i = 0; i < 100; ++i) seeds.insert(plat::random_seed());
    EXPECT_EQ(seeds.size(), 100u);
}

int64_t fixed_clock() { return 4096; }

TEST(Clock, TestsCanFixTheClock) {
    plat::set_clock_source(fixed_clock);
    EXPECT_EQ(plat::clock_seconds(), 4096);
    // A null source brings back the real clock, so the fixed one does not reach later tests.
    plat::set_clock_source(nullptr);
    EXPECT_GT(plat::clock_seconds(), 1600000000);
    std::tm tm{};
    ASSERT_TRUE(plat::local_time(0, tm));
    // Second 0 is the start of 1970 in UTC; west of Greenwich it is still 1969.
    EXPECT_TRUE(tm.tm_year == 70 || tm.tm_year == 69);
}

} // namespace
