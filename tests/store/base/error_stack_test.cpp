/*
 * Checks the error stack by itself, without boxes or a log. err_set starts it with a report,
 * err_trace adds entries above that, and err_code and err_get go on answering with the report's
 * code. Every thread has a stack of its own; the main thread's outlives a test, so the fixture
 * clears it on both sides.
 */
#include "store/base/errors.h"

#include <gtest/gtest.h>
#include <string>
#include <thread>

namespace {

class ErrorStack : public ::testing::Test {
protected:
    void SetUp() override { err_clear(); }
    void TearDown() override { err_clear(); }
};

TEST_F(ErrorStack, PassThroughCodeOnlyClears) {
    err_set("R3OPEN", ERR_OPEN, "a.r3", nullptr);
    // A pass code given to err_set empties the stack and adds no entry.
    err_set("R3OPEN", ERR_PASS, nullptr, nullptr);
    EXPECT_EQ(err_code(), 0);
    EXPECT_EQ(err_depth(), 0);
}

TEST_F(ErrorStack, ReportIsTracedOnTheWayOut) {
    err_set("R3OPEN", ERR_OPEN, "a.r3", nullptr);
    err_trace("WELL_OPEN", "After R3OPEN(%s)", "a.r3");
    err_trace("caller", nullptr);
    EXPECT_EQ(err_code(), ERR_OPEN);
    ASSERT_EQ(err_depth(), 3);
    EXPECT_EQ(err_entry_at(1)->code, ERR_PASS);
    EXPECT_STREQ(err_entry_at(1)->message, "After R3OPEN(a.r3)");
    // A null format leaves the entry without a message.
    EXPECT_EQ(err_entry_at(2)->message, nullptr);
    char* message = nullptr;
    EXPECT_EQ(err_get(&message), ERR_OPEN);
    EXPECT_STREQ(message, "HVX Error Code: 1000501");
}

TEST_F(ErrorStack, FullStackDropsFurtherTracesAndLongNamesAreCut) {
    err_set(std::string(60, 'n').c_str(), ERR_READ, nullptr, nullptr);
    for (int i = 0; i < 30; ++i) err_trace("t", "%d", i);
    EXPECT_EQ(err_depth(), err_stack_size);
    // Entry 0 is the report, so trace 14 sits at index 15, the last place; traces 15 to 29 are
    // dropped.
    EXPECT_STREQ(err_entry_at(15)->message, "14");
    EXPECT_EQ(std::string(err_entry_at(0)->name).size(), 39u);
}

TEST_F(ErrorStack, EachThreadHasItsOwnStack) {
    err_set("dialog", ERR_WRITE, nullptr, nullptr);
    std::thread worker([] {
        EXPECT_EQ(err_code(), 0);
        err_set("worker", ERR_READ, nullptr, nullptr);
        err_clear();
    });
    worker.join();
    // The worker's err_clear must not have touched this thread's report.
    EXPECT_EQ(err_code(), ERR_WRITE);
}

} // namespace

namespace {
// Run under LeakSanitizer: a worker that ends with an unshown report must
// not leak its messages.
TEST(ErrorStackThreads, EndingThreadFreesItsReports) {
    std::thread worker([] {
        err_set("worker", ERR_READ, nullptr, nullptr);
        err_trace("worker", "after %s", "read");
    });
    worker.join();
    EXPECT_EQ(err_code(), 0);
}
} // namespace
