// The printing box over a PDF printer.
#include "platform/testing/ui_driver.h"
#include "platform/ui/dialog.h"
#include "platform/ui/window.h"
#include "resources/resources.h"
#include "store/dialogs/dialogs.h"
#include "store/dialogs/print_abort.h"
#include "tests/support/scratch.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <string>

namespace {
using namespace plat;
namespace t = plat::testing;

intptr_t owner_proc(hwnd w, unsigned m, uintptr_t wp, intptr_t lp) {
    return def_window_proc(w, m, wp, lp);
}

// Each test gets its own owner window, scratch directory and PDF printer with the document already
// started, so a test has just to open the box and print pages.
class PrintBox : public ::testing::Test {
  protected:
    void SetUp() override {
        t::start_ui();
        instance_ = fenwold_resources_install();
        register_window_class("PrintOwner", owner_proc);
        owner_ = create_window("PrintOwner", "Work area", ws_visible, 0, 0, 200, 100, 0, 0,
                               instance_, 0);
        pdf_ = dir_.file("list.pdf");
        printer_ = create_printer_dc(pdf_.c_str());
        doc_info info{"Work area summary"};
        // A fatal failure here keeps the test body from running, so print_pages() can count on a
        // started document.
        ASSERT_GT(start_doc(printer_, &info), 0);
    }
    void TearDown() override {
        delete_dc(printer_);
        destroy_window(owner_);
    }
    // Prints pages until the printer refuses one; returns the pages printed.
    int print_pages(int pages) {
        for (int page = 1; page <= pages; ++page) {
            start_page(printer_);
            text_out(printer_, 200, 200, "Well", 4);
            // The box is looked up again for each page, as it may have been closed or may not have
            // opened at all. Integer division gives 33, 66 and 100 for three pages, so the last
            // page reports a full bar.
            send_message(current_modeless_dialog(), PRT_ABORT_MESSAGE, 1, page * 100 / pages);
            // A refused first page gives 0, and the early return leaves out end_doc().
            if (end_page(printer_) < 0) return page - 1;
        }
        end_doc(printer_);
        return pages;
    }
    fwtest::scratch_dir dir_;
    hinstance instance_ = nullptr;
    hwnd owner_ = 0;
    std::string pdf_;
    hdc printer_ = nullptr;
};

TEST_F(PrintBox, ShowsProgressWhilePrintingAndClosesAtTheEnd) {
    t::on_next_dialog([](t::dialog_driver&) {}); // the box is driven below
    prt_abort_init(owner_, "Printing well list", printer_);
    hwnd box = current_modeless_dialog();
    ASSERT_NE(box, 0u);
    EXPECT_FALSE(is_window_enabled(owner_));
    t::dialog_driver d(box);
    EXPECT_EQ(d.caption(), "Printing well list");
    EXPECT_EQ(print_pages(3), 3);
    EXPECT_EQ(d.progress(PRT_ABORT_BAR), 100);
    send_message(box, PRT_ABORT_MESSAGE, 2, reinterpret_cast<intptr_t>("Page 3 of 3"));
    EXPECT_EQ(d.text(PRT_ABORT_TEXT), "Page 3 of 3");
    d.save_png("store-print-box");
    // Message 0 turns the progress display into the cancel prompt: the text changes, and the bar
    // and its label are hidden.
    send_message(box, PRT_ABORT_MESSAGE, 0, 0);
    EXPECT_EQ(d.text(PRT_ABORT_TEXT), "Cancel Printing");
    EXPECT_FALSE(d.visible(PRT_ABORT_BAR));
    EXPECT_FALSE(d.visible(PRT_ABORT_LABEL));
    d.save_png("store-print-box-prompt");
    // Ending has to undo both effects of the init call: the box is destroyed and the owner takes
    // input again.
    prt_abort_end(owner_);
    EXPECT_FALSE(is_window(box));
    EXPECT_EQ(current_modeless_dialog(), 0u);
    EXPECT_TRUE(is_window_enabled(owner_));
    EXPECT_EQ(fwtest::read_bytes(pdf_).substr(0, 4), "%PDF");
}

TEST_F(PrintBox, CancelStopsPrintingAtTheNextPage) {
    t::on_next_dialog([](t::dialog_driver& d) { d.click(idc_cancel); });
    prt_abort_init(owner_, "Printing", printer_);
    // The driver takes the handle before the cancel has been waited for, so is_open() can still be
    // asked about this box afterwards.
    t::dialog_driver d(current_modeless_dialog());
    t::run_until([] { return prt_abort_user_abort() == 1; });
    EXPECT_EQ(prt_abort_user_abort(), 1);
    EXPECT_TRUE(is_window_enabled(owner_));
    EXPECT_FALSE(d.is_open());
    // The first end_page() fails, so 1 - 1 = 0 pages count as printed.
    EXPECT_EQ(print_pages(3), 0);
    EXPECT_FALSE(std::filesystem::exists(pdf_)) << "the cancelled document is gone";
    prt_abort_end(owner_); // nothing left to do
    EXPECT_TRUE(is_window_enabled(owner_));
}

TEST_F(PrintBox, WithoutItsTemplateNoAbortProcedureIsInstalled) {
    // Its address serves as a separate instance handle. An empty resource table is registered
    // under it, so the owner made with this handle has no box template to offer.
    static char no_templates;
    static constexpr resource_table empty{};
    register_resources(&no_templates, &empty);
    hwnd bare =
        create_window("PrintOwner", "Other", ws_visible, 0, 0, 50, 50, 0, 0, &no_templates, 0);
    prt_abort_init(bare, "Printing", printer_);
    ASSERT_EQ(t::boxes().size(), 1u);
    EXPECT_EQ(t::boxes()[0].text, "CreateDialogParam() call failed.");
    EXPECT_EQ(t::boxes()[0].caption, "prt_abort_init");
    EXPECT_EQ(print_pages(2), 2) << "printing goes on without the box";
    EXPECT_FALSE(is_window_enabled(bare)) << "until the end the owner stays disabled";
    prt_abort_end(bare);
    EXPECT_TRUE(is_window_enabled(bare));
    destroy_window(bare);
}

} // namespace
