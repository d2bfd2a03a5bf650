// The selector's worker threads and the summary they write: debouncing,
// following the selection, closing while a file is being read, and the
// summary lines.
#include "platform/sys/event.h"
#include "tests/workarea/selector/selector_fixture.h"
#include "workarea/selector/wa_detail.h"
#include "workarea/selector/wa_workers.h"

#include <atomic>
#include <chrono>
#include <random>

namespace {
using namespace seltest;
using namespace plat;

TEST(SelectorWorkers, TenQuickRequestsAreReadOnce) {
    // A long interval, so that the ten requests surely come within it.
    wasl_workers w(1, 1500);
    w.start();
    std::string entry = "[MWELLNAME:A\x7fMTYPE:x\x7fMFILENAME:a.wr3\x7f]";
    const auto posted_from = std::chrono::steady_clock::now();
    for (int i = 0; i < 10; ++i)
        w.wasl_post_request(0, &entry, 8, "/nowhere/", 1);
    // On a machine so loaded that posting ten requests outlasted the
    // interval, more than one read is right; nothing is proved then.
    if (std::chrono::steady_clock::now() - posted_from > std::chrono::milliseconds(1000))
        GTEST_SKIP() << "posting took longer than the debounce interval";
    // Polls every 10 milliseconds for up to about 30 seconds but returns as soon as the count is
    // reached, so a slow machine only makes the test longer. The last comparison decides the
    // result after a timeout.
    auto reads = [&](int n) {
        for (int i = 0; i < 3000 && w.detail_runs() < n; ++i)
            sleep_ms(10);
        return w.detail_runs() >= n;
    };
    ASSERT_TRUE(reads(1));
    EXPECT_EQ(w.detail_request_read(), 10u) << "the last of the ten is read";
    // The next read is of the next request, not the ten again.
    w.wasl_post_request(0, &entry, 8, "/nowhere/", 1);
    ASSERT_TRUE(reads(2));
    // Requests are numbered from 1 in the order they are posted, so the eleventh post must be read
    // as 11. A value of 10 would mean that the old request had been taken again.
    EXPECT_EQ(w.detail_request_read(), 11u) << "a request was read twice";
    EXPECT_EQ(w.detail_runs(), 2);
    w.stop();
    w.wait_ended();
}

TEST(SelectorWorkers, StopEndsIdleThreads) {
    wasl_workers w(1);
    w.start();
    w.stop();
    w.wait_ended();
    // No request was ever posted, so the thread has to wake for the stop alone. After the end the
    // quit flag stays set, while started() goes back to false.
    EXPECT_TRUE(w.quit());
    EXPECT_FALSE(w.started());
}

using SelectorThreads = selector_area;

TEST_F(SelectorThreads, DetailsFollowTheSelectionAndAStormEndsWithTheLast) {
    run(1, [](t::dialog_driver& d) {
        ASSERT_TRUE(wait_info(d, "alpha1.wr3"));
        // In the summary test below, the deviation line comes after the formation tops line.
        // Waiting for it first means the lines checked next should already be there.
        ASSERT_TRUE(wait_info(d, "Deviation Data:"));
        EXPECT_TRUE(info_has(d, "     GR\t1000.000 - 1500.000 M"));
        EXPECT_TRUE(info_has(d, "     Formation tops:  exist"));
        d.select(WASL_LIST_MULTI, 1);
        ASSERT_TRUE(wait_info(d, "bravo2.wr3"));
        ASSERT_TRUE(wait_info(d, "Deviation Data:"));
        EXPECT_TRUE(info_has(d, "No curves in well file"));
        // Reads made so far are subtracted later, so that only those caused by the storm count.
        int before = state(d).workers->detail_runs();
        // The fixed seed gives the same sequence of rows and pauses on each run, so a failure can
        // be repeated. Rows run from 0 to 2 and pauses from 0 to 14.
        std::mt19937 pick(7);
        for (int i = 0; i < 60; ++i) {
            d.select(WASL_LIST_MULTI, int(pick() % 3));
            t::pump(int(pick() % 15));
        }
        // The random picks may end on any row. This explicit selection makes the expected final
        // text known.
        d.select(WASL_LIST_MULTI, 2);
        ASSERT_TRUE(wait_info(d, "charlie3.wr3"));
        ASSERT_TRUE(wait_info(d, "RHOB"));
        // Gives a late result of an earlier selection time to arrive, which would then wrongly
        // replace the text checked below.
        t::pump(500);
        EXPECT_TRUE(info_has(d, "charlie3.wr3")) << "the last change is what stays shown";
        EXPECT_FALSE(info_has(d, "alpha1.wr3"));
        // The storm makes 60 selections and the final one makes 61. Fewer than 61 reads shows that
        // at least one selection was passed over for a later one.
        EXPECT_LT(state(d).workers->detail_runs() - before, 61);
        d.click(idc_cancel);
    });
}

TEST_F(SelectorThreads, CrossSectionDetailsListItsWells) {
    run(2, [](t::dialog_driver& d) {
        ASSERT_TRUE(wait_info(d, "        Depth:\t1001.000 - 2000.000 M"));
        EXPECT_TRUE(info_has(d, "    Well(1):\tXW-1"));
        EXPECT_TRUE(info_has(d, "        Filename:\talpha1.wr3"));
        EXPECT_TRUE(info_has(d, "        Filename:\tNot Available"));
        EXPECT_TRUE(info_has(d, "        Depth:\t1001.000 - 2000.000 M"));
        d.click(idc_cancel);
    });
}

// Well files whose attribute reading waits until the selector is closing.
class slow_items : public wa_item_files {
  public:
    bool get_db(int, int, std::vector<ddinfo_entry>*) override {
        // Set before the wait begins, so that the test can hold back its cancel until a read is
        // really under way.
        entered = true;
        // The test stores the workers pointer only once the dialog runs, and the reader may get
        // here earlier. A null pointer therefore counts as not closing yet.
        auto closing = [this] {
            wasl_workers* w = workers.load();
            return w && w->quit();
        };
        // Waits at most about 5 seconds, so a dialog that never closes fails the test instead of
        // hanging it.
        for (int i = 0; i < 500 && !closing(); ++i)
            sleep_ms(10);
        // Asked again after the loop, because the loop also ends on timeout and only a seen quit
        // proves that closing overlapped the read.
        saw_quit = closing();
        return false;
    }
    well_header* get_header(int) override {
        // Counts calls so that the test can prove this later step was not reached after the quit.
        ++headers;
        return nullptr;
    }
    // These members are atomic because the reading thread and the thread that runs the dialog both
    // use them while the dialog is open.
    std::atomic<wasl_workers*> workers{nullptr};
    std::atomic<bool> entered{false}, saw_quit{false};
    std::atomic<int> headers{0};
};

TEST_F(SelectorThreads, ClosingWhileAFileIsReadStopsTheReading) {
    slow_items items;
    wa_set_items(&items);
    int r = run(1, [&](t::dialog_driver& d) {
        items.workers = state(d).workers.get();
        // Cancelling before the reader has entered get_db would close an idle selector and prove
        // nothing about a read in progress.
        ASSERT_TRUE(t::run_until([&] { return items.entered.load(); }));
        d.click(idc_cancel);
    });
    EXPECT_EQ(r, wasel_cancelled);
    EXPECT_TRUE(items.saw_quit) << "the reader was still at work when the dialog closed";
    EXPECT_EQ(items.headers, 0) << "the reading stopped at its next step";
    // Takes the pointer to the local object out of use before that object goes out of scope.
    wa_set_items(nullptr);
}

// Well files with attributes, a stored dictionary and a header.
class full_items : public wa_item_files {
  public:
    bool get_db(int, int, std::vector<ddinfo_entry>* list) override {
        *list = {watest::attr("WELLNAME:", "x"), watest::attr("KB:", "1"),
                 watest::attr("KB_UNITS:", "F"), watest::attr("LONGITUDE:", "0"),
                 watest::attr("LATITUDE:", "0")};
        return true;
    }
    bool get_dd(int, int, data_dict* dict) override {
        *dict = watest::make_dict("Township", DD_WELL);
        return true;
    }
    well_header* get_header(int) override {
        well_header* h = well_newheader();
        // The well identifier and the UWI differ on purpose: the test expects the first in the
        // name edit and the second in the UWI/API line, so a mix-up of the two would show.
        std::snprintf(h->well_id, sizeof h->well_id, "100/01-02-003-04W5");
        std::snprintf(h->uwi_api, sizeof h->uwi_api, "UWI-77");
        std::snprintf(h->comments, sizeof h->comments, "%s", "short note");
        return h;
    }
};

TEST_F(SelectorThreads, TheHeaderShowsAndItsIdentifierFillsTheNameEdit) {
    full_items items;
    wa_set_items(&items);
    run(1, [](t::dialog_driver& d) {
        ASSERT_TRUE(wait_info(d, "Number of Runs:"));
        EXPECT_TRUE(info_has(d, "UWI/API:                 \tUWI-77"));
        EXPECT_TRUE(info_has(d, "Comments:                \tshort note"));
        // The edit is polled because it need not be filled at the same moment as the summary text.
        EXPECT_TRUE(t::run_until([&] { return d.text(WASL_NAME_EDIT) == "100/01-02-003-04W5"; }));
        d.save_png("wasel-well-header");
        d.click(idc_cancel);
    });
    wa_set_items(nullptr);
}

TEST(SelectorSummary, WellWithoutCurvesAndItsRecords) {
    wasl_detail d;
    d.tvd = 1;
    auto lines = wa_summary_lines(d);
    std::vector<std::string> text;
    for (auto& l : lines)
        text.push_back(l.text);
    // Comparing the whole list also fixes the order and the absence of other lines. Only tvd was
    // set, so it alone reads "exist".
    EXPECT_EQ(text, (std::vector<std::string>{"No curves in well file", "Well Data:",
                                              "     Synthetics:  none", "     TVD:  exist",
                                              "     Formation tops:  none", "     Checkshots:  none",
                                              "     Deviation Data:  none"}));
}

TEST(SelectorSummary, LocationLinesOfSystem13AreCutTo40) {
    wasl_detail d;
    d.header = well_newheader();
    d.header->loc_list->system = 13;
    // With a count of 6 the last valid index is 5, so fields 4 and 5, which supply the two
    // description lines, are both in range.
    d.header->loc_list->count = 6;
    std::snprintf(d.header->loc_list->fields[4].value, 192, "%s", std::string(50, 'a').c_str());
    std::snprintf(d.header->loc_list->fields[5].value, 192, "short");
    std::vector<std::string> text;
    for (auto& l : wa_summary_lines(d))
        text.push_back(l.text);
    auto has = [&](const std::string& s) { return std::find(text.begin(), text.end(), s) != text.end(); };
    EXPECT_TRUE(has("Location Description 1:  \t" + std::string(40, 'a')));
    // Short values are padded as well as long ones cut: "short" has 5 characters and gets 35
    // blanks, which makes 40.
    EXPECT_TRUE(has("Location Description 2:  \tshort" + std::string(35, ' ')));
    wasl_free_data(&d);
}

TEST(SelectorSummary, CommentsAreCutAtWhiteSpace) {
    std::string forty(40, 'x');
    // Exactly 40 characters still fit in one piece, even without a blank to cut at.
    EXPECT_EQ(wa_summary_comment_pieces(forty), std::vector<std::string>{forty});
    // A blank at position 35: the piece ends there and the blank goes.
    std::string spaced = std::string(35, 'a') + " " + std::string(10, 'b');
    EXPECT_EQ(wa_summary_comment_pieces(spaced),
              (std::vector<std::string>{std::string(35, 'a'), std::string(10, 'b')}));
    // No blank among positions 31 to 40: a piece of 30.
    std::string solid(45, 'c');
    EXPECT_EQ(wa_summary_comment_pieces(solid),
              (std::vector<std::string>{std::string(30, 'c'), std::string(15, 'c')}));
}

} // namespace
