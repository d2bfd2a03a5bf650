// Windows, messages across threads, painting, timers and printing.
#include "platform/gdi/gdi.h"
#include "platform/testing/ui_driver.h"
#include "platform/ui/dialog.h"
#include "platform/ui/window.h"
#include "tests/support/scratch.h"

#include <atomic>
#include <gtest/gtest.h>
#include <set>
#include <thread>

namespace {
using namespace plat;
using namespace plat::ctl;
namespace t = plat::testing;

constexpr unsigned msg_ping = wm_app + 1;
constexpr unsigned msg_ask = wm_app + 2;

// Shared by the window procedure and the tests, so SetUp sets the three counters back to 0.
// ping_on_ui is left as it was; the one test that reads it does so after its own ping.
struct window_log {
    std::atomic<int> pings{0};
    std::atomic<bool> ping_on_ui{false};
    std::atomic<int> timers{0};
    std::atomic<int> paints{0};
} wlog;

intptr_t test_window_proc(hwnd w, unsigned m, uintptr_t wp, intptr_t lp) {
    switch (m) {
    case msg_ping:
        // Stored before the count goes up, so whoever sees the new count also sees this answer.
        wlog.ping_on_ui = on_ui_thread();
        wlog.pings += int(wp);
        return 0;
    case msg_ask: {
        // A worker asks for an answer from the user: a modal dialog here.
        static constexpr control_template controls[] = {
            ltext(-1, "Go on?", 6, 6, 80, 9),
            defpushbutton(idc_ok, "Yes", 6, 20, 40, 14),
            pushbutton(idc_cancel, "No", 50, 20, 40, 14),
        };
        static constexpr dialog_template ask{
            "ASK", "Question", 0, 0, 100, 40, ds_modalframe | ws_caption, 8, controls};
        auto proc = [](hwnd d, unsigned m2, uintptr_t wp2, intptr_t) -> intptr_t {
            // Either button ends the dialog with its control id as the result, or -7 if the
            // command came in on a wrong thread. That result goes back through dialog_box_indirect
            // and send_message to the worker.
            if (m2 == wm_command) end_dialog(d, on_ui_thread() ? intptr_t(loword(wp2)) : -7);
            return m2 == wm_initdialog || m2 == wm_command;
        };
        // Returns only when the dialog has ended, which keeps the sender waiting until then.
        return dialog_box_indirect(nullptr, ask, w, proc, 0);
    }
    case wm_timer:
        // wp carries the timer's id, so the procedure can stop the timer itself on the third tick.
        if (++wlog.timers == 3) kill_timer(w, wp);
        return 0;
    case wm_paint: {
        ++wlog.paints;
        paint_struct ps;
        hdc dc = begin_paint(w, &ps);
        hbrush red = create_solid_brush(rgb(255, 0, 0));
        // Takes in the point 15, 15 and leaves out 5, 5, the two points that
        // PaintMessagesDrawIntoTheWindow looks at.
        rect r{10, 10, 30, 20};
        fill_rect(dc, &r, red);
        delete_object(red);
        set_text_color(dc, rgb(0, 0, 255));
        set_bk_mode(dc, bk_transparent);
        text_out(dc, 10, 30, "Fenwold", 7);
        end_paint(w, &ps);
        return 0;
    }
    default:
        return def_window_proc(w, m, wp, lp);
    }
}

class Windows : public ::testing::Test {
  protected:
    void SetUp() override {
        t::start_ui();
        // Runs before each test, so the same class is registered again and again; the result is
        // not looked at.
        register_window_class("FenwoldTestWindow", test_window_proc);
        wlog.pings = 0;
        wlog.timers = 0;
        wlog.paints = 0;
        window_ = create_window("FenwoldTestWindow", "Test", ws_visible, 0, 0, 200, 100, 0, 0,
                                nullptr, 0);
        ASSERT_NE(window_, 0u);
    }
    // Tests that destroy the window themselves set window_ to 0, so that its old handle is not
    // destroyed a second time here.
    void TearDown() override { destroy_window(window_); }
    hwnd window_ = 0;
};

TEST_F(Windows, HandlesAreDistinctThirtyTwoBitNumbers) {
    std::set<hwnd> handles{window_};
    for (int i = 0; i < 20; ++i) {
        hwnd h = create_window("FenwoldTestWindow", "", 0, 0, 0, 10, 10, window_, i, nullptr, 0);
        // The set already holds the owner's handle, so a child that repeated it would fail as
        // well.
        EXPECT_TRUE(handles.insert(h).second);
        EXPECT_GE(h, 0x10000u);
    }
    destroy_window(window_);
    for (hwnd h : handles)
        EXPECT_FALSE(is_window(h)) << "owned windows go with their owner";
    window_ = 0;
}

TEST_F(Windows, WorkerPostsAndSendsAreHandledOnTheUserInterfaceThread) {
    std::atomic<intptr_t> answer{-1};
    std::atomic<bool> done{false};
    hwnd w = window_;
    // Set up before the worker starts, because the dialog opens while this thread is inside
    // run_until and something has to press its button.
    t::on_next_dialog([](t::dialog_driver& d) {
        EXPECT_EQ(d.caption(), "Question");
        d.save_png("platform-worker-question");
        d.click(idc_ok);
    });
    std::thread worker([&] {
        EXPECT_FALSE(on_ui_thread());
        EXPECT_TRUE(post_message(w, msg_ping, 5, 0));
        // Blocks the worker until the dialog is answered, so done is set only once the answer is
        // stored.
        answer = send_message(w, msg_ask, 0, 0);
        done = true;
    });
    // This thread has to keep handling messages. Joining the worker first would leave both
    // waiting: the worker for an answer, this thread for the worker.
    EXPECT_TRUE(t::run_until([&] { return done.load() && wlog.pings == 5; }));
    worker.join();
    EXPECT_TRUE(wlog.ping_on_ui);
    EXPECT_EQ(answer, idc_ok);
}

TEST_F(Windows, PostingToAMissingWindowFails) {
    hwnd gone = window_;
    destroy_window(gone);
    window_ = 0;
    EXPECT_FALSE(post_message(gone, msg_ping, 1, 0));
    EXPECT_EQ(send_message(gone, msg_ping, 1, 0), 0);
}

TEST_F(Windows, TimersTickUntilKilled) {
    ASSERT_TRUE(set_timer(window_, 7, 5));
    EXPECT_TRUE(t::run_until([] { return wlog.timers >= 3; }));
    // Time for about ten more ticks at 5 ms each; the count must stay at 3.
    t::pump(50);
    EXPECT_EQ(wlog.timers, 3);
    // The window procedure has already stopped timer 7, so there is nothing left to kill.
    EXPECT_FALSE(kill_timer(window_, 7));
}

TEST_F(Windows, PaintMessagesDrawIntoTheWindow) {
    // Marks the whole window as needing paint, so that a paint message is due whatever has been
    // drawn before.
    invalidate_rect(window_, nullptr, true);
    update_window(window_);
    EXPECT_TRUE(t::run_until([] { return wlog.paints >= 1; }));
    std::string png = t::save_png(window_, "platform-painted-window");
    ASSERT_FALSE(png.empty());
    EXPECT_EQ(t::png_pixel(png, 15, 15), rgb(255, 0, 0));
    EXPECT_EQ(t::png_pixel(png, 5, 5), get_sys_color(color_window))
        << "the background is erased to the window colour";
}

TEST_F(Windows, DrawingOnAMinimisedWindowMakesItsIcon) {
    show_window(window_, sw_minimize);
    t::pump(10);
    ASSERT_TRUE(is_iconic(window_));
    hdc dc = get_dc(window_);
    // The size of an icon here, the 32 that get_system_metrics gives for sm_cxicon. The probe at
    // 16, 16 is its middle.
    rect r{0, 0, 32, 32};
    fill_rect(dc, &r, get_stock_object(black_brush));
    release_dc(window_, dc);
    std::string png = t::save_icon_png(window_, "platform-minimised-icon");
    ASSERT_FALSE(png.empty());
    EXPECT_EQ(t::png_pixel(png, 16, 16), rgb(0, 0, 0));
}

TEST_F(Windows, FontsHaveMetricsAndCapsDescribeTheScreen) {
    hdc dc = get_dc(window_);
    int dpi = get_device_caps(dc, logpixelsy);
    EXPECT_EQ(dpi, 96);
    // A negative height asks for the size of the characters without the leading inside the cell.
    // Eight points at 96 dpi are 768 / 72, cut to 10 pixels, which is why the cell height below
    // must be at least 10.
    hfont font =
        create_font(-8 * dpi / 72, 0, 0, 0, fw_normal, 0, 0, 0, 0, 0, 0, 0, 0, "MS Sans Serif");
    hgdiobj old = select_object(dc, font);
    text_metrics tm;
    ASSERT_TRUE(get_text_metrics(dc, &tm));
    EXPECT_GE(tm.height, 10);
    EXPECT_EQ(tm.height, tm.ascent + tm.descent);
    EXPECT_GT(tm.ave_char_width, 0);
    int32_t cx = 0, cy = 0;
    get_text_extent(dc, "WWWW", 4, &cx, &cy);
    EXPECT_GT(cx, 2 * tm.ave_char_width);
    // The old font goes back first, since a font must not be deleted while it is selected into a
    // device context.
    select_object(dc, old);
    delete_object(font);
    release_dc(window_, dc);
    EXPECT_EQ(get_system_metrics(sm_cxicon), 32);
}

// A font asked for with an average character width is drawn that wide,
// whatever the face would have by itself; the faces named by the code are
// drawn in faces of their metrics.
TEST_F(Windows, FontsHonourTheirRequestedWidth) {
    hdc dc = get_dc(window_);
    const char letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
    struct {
        int32_t height, width, weight;
        const char* face;
    } cases[] = {{15, 6, fw_bold, "Arial"}, {15, 12, fw_normal, "Arial"}, {-11, 4, fw_normal, "MS Sans Serif"},
                 {20, 9, fw_normal, "Courier New"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.face) + " width " + std::to_string(c.width));
        hfont font = create_font(c.height, c.width, 0, 0, c.weight, 0, 0, 0, 0, 0, 0, 0, 0, c.face);
        hgdiobj old = select_object(dc, font);
        int32_t cx = 0, cy = 0;
        get_text_extent(dc, letters, 52, &cx, &cy);
        // The string has 52 letters, so cx / 52 is their average width. For a width of 6 the whole
        // line must measure between 260 and 364 pixels.
        EXPECT_NEAR(cx / 52.0, c.width, 1.0);
        select_object(dc, old);
        delete_object(font);
    }
    release_dc(window_, dc);
}

int abort_after = 0;
// Returns zero, which means stop, once the count is used up. Starting from 2, the first call
// leaves 1 and lets printing go on; the second leaves 0 and cancels.
int counting_abort(hdc, int) {
    return --abort_after > 0;
}

TEST_F(Windows, PrinterWritesAPdfAndAnAbortCancelsIt) {
    fwtest::scratch_dir dir;
    std::string path = dir.file("page.pdf");
    hdc printer = create_printer_dc(path.c_str());
    ASSERT_NE(printer, nullptr);
    EXPECT_EQ(get_device_caps(printer, logpixelsx), 300);
    EXPECT_GT(get_device_caps(printer, horzres), 2000);
    doc_info info{"Well list"};
    ASSERT_GT(start_doc(printer, &info), 0);
    for (int page = 0; page < 2; ++page) {
        ASSERT_GT(start_page(printer), 0);
        EXPECT_TRUE(text_out(printer, 100, 100, "Page", 4));
        ASSERT_GT(end_page(printer), 0);
    }
    ASSERT_GT(end_doc(printer), 0);
    delete_dc(printer);
    // Read only after the document has ended and its context is deleted; a PDF file begins with
    // these four characters.
    EXPECT_EQ(fwtest::read_bytes(path).substr(0, 4), "%PDF");

    std::string cancelled = dir.file("cancelled.pdf");
    printer = create_printer_dc(cancelled.c_str());
    EXPECT_EQ(set_abort_proc(printer, counting_abort), 1);
    // Lets the first page through, so the abort comes in the middle of a document that already has
    // output.
    abort_after = 2;
    ASSERT_GT(start_doc(printer, &info), 0);
    start_page(printer);
    EXPECT_GT(end_page(printer), 0);
    start_page(printer);
    EXPECT_EQ(end_page(printer), sp_appabort);
    EXPECT_EQ(end_doc(printer), sp_error) << "the document is already gone";
    delete_dc(printer);
    // An aborted document must leave no partial file under the chosen name.
    EXPECT_FALSE(std::filesystem::exists(cancelled));
    hdc screen = get_dc(window_);
    // A window's context has no print job to abort, so the procedure is refused.
    EXPECT_EQ(set_abort_proc(screen, counting_abort), sp_error);
    release_dc(window_, screen);
}

} // namespace
