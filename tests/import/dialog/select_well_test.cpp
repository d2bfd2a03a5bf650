// "Select Well...": the well to update comes from the work-area selector
// and its name, KB and units show read-only on the well information page.
#include "tests/import/dialog/dialog_fixture.h"
#include "tests/workarea/selector/selector_fixture.h"

#include "platform/ui/dialog.h"
#include "platform/ui/tab_control.h"
#include "platform/ui/window.h"
#include "workarea/list/workarea_list.h"

namespace {
using namespace fwtest;
using plat::testing::dialog_driver;
using watest::entry;

// Every test starts in a work area whose list names three wells while only two have a file, so one
// entry can be picked but not read.
class SelectWell : public ImportDialog {
  protected:
    void SetUp() override {
        ImportDialog::SetUp();
        byte_order_detect();
        // The closing slash stays in wa, so a file name is appended to it directly; the tests
        // expect well_path in the same form, wa + "bravo2.wr3".
        wa = work_area.path().string() + "/";
        std::string dd = work_area.path().string() + "/dd/";
        std::filesystem::create_directories(dd);
        write_sys_ini_key("K47", "DATA_DICT_PATH", dd.c_str(), nullptr);
        wa_dd_folder_reset();
        watest::write_dict(dd + "wcdn_twp.ddx", "Township", DD_WELL);
        seltest::make_well(wa + "alpha1.wr3", "ALPHA-1", "Alpha 1", {}, false);
        seltest::make_well(wa + "bravo2.wr3", "BRAVO-2", "Bravo 2", {}, false);
        // The order of these entries gives the numbers that pick takes: 0 is Alpha 1, 1 is Bravo 2
        // and 2 is Gone 3, for which no file is made.
        write_bytes(wa + wa_list_name,
                    watest::list_bytes(wa_tag_current,
                                       {entry("WELLNAME:", "Alpha 1", "wcdn_twp", "alpha1.wr3"),
                                        entry("WELLNAME:", "Bravo 2", "wcdn_twp", "bravo2.wr3"),
                                        entry("WELLNAME:", "Gone 3", "wcdn_twp", "gone3.wr3")}));
    }
    void TearDown() override {
        wa_dd_folder_reset();
        ImportDialog::TearDown();
    }

    // Queues a selector run that picks the given lines of the well list.
    static void pick(std::vector<int> lines) {
        // Call pick before the click that opens the selector, since the queued function answers
        // that dialog. The lines are captured by value because it runs after pick has returned.
        t::on_next_dialog([lines](dialog_driver& s) {
            // An index of -1 with a zero flag clears the whole multiple selection, so that just
            // the lines asked for are selected when OK is clicked.
            plat::send_dlg_item_message(s.handle(), WASL_LIST_MULTI, plat::lb_setsel, 0, -1);
            for (int line : lines)
                plat::send_dlg_item_message(s.handle(), WASL_LIST_MULTI, plat::lb_setsel, 1, line);
            s.click(plat::idc_ok);
        });
    }

    std::string wa;
};

// Returns the texts alone, so one comparison checks the number of boxes, their order and their
// wording.
std::vector<std::string> box_texts() {
    std::vector<std::string> out;
    for (const auto& b : t::boxes())
        out.push_back(b.text);
    return out;
}

TEST_F(SelectWell, OneWellFillsTheInformationPageReadOnly) {
    std::string path = write_file("well.txt", sample_log_text(4));
    run([&](dialog_driver& d, CFenwoldDlg& dlg) {
        load(d, path);
        d.click(IDC_UPDATE_WELL);
        // Starting from the tops tab makes the later checks mean something: picking a well must
        // itself bring the well information tab and page to the front.
        plat::tab_set_cur_sel(dlg.tab_control(), TAB_TOPS);
        dlg.show_page(TAB_TOPS);
        // Both answers are queued before the single click: the run with two wells leads to the
        // message box, and the selector that opens again takes the second answer.
        pick({0, 1}); // two wells: asked again
        pick({1});
        d.click(IDC_SELECT_WELL);
        EXPECT_EQ(box_texts(), std::vector<std::string>{"Please select only 1 Velk well to update."});
        EXPECT_EQ(std::string(dlg.well_path), wa + "bravo2.wr3");
        EXPECT_EQ(std::string(dlg.well_identifier), "BRAVO-2");
        EXPECT_EQ(d.text(IDC_WELL_ID), "BRAVO-2");
        EXPECT_EQ(plat::tab_get_cur_sel(dlg.tab_control()), TAB_WELL_INFO);
        EXPECT_TRUE(plat::is_window_visible(dlg.page(TAB_WELL_INFO).handle()));
        EXPECT_FALSE(plat::is_window_visible(dlg.page(TAB_TOPS).handle()));
        dialog_driver winfo(dlg.page(TAB_WELL_INFO).handle());
        EXPECT_EQ(winfo.text(WINFO_NAME), "Bravo 2");
        EXPECT_EQ(winfo.text(WINFO_KB), "100.50");
        EXPECT_EQ(winfo.selection(WINFO_KB_UNITS), 0) << "a metric well shows Meters";
        // Read-only here means that the three controls are disabled, not merely filled in.
        for (int id : {WINFO_NAME, WINFO_KB, WINFO_KB_UNITS})
            EXPECT_FALSE(winfo.enabled(id)) << id;
        d.save_png("import-dialog-well-selected");
    });
}

// The picked well's values belong to it: a new well starts without them,
// while a new file loaded for the picked well keeps showing them.
TEST_F(SelectWell, APickedWellsValuesStayWithItsUpdateOnly) {
    std::string first = write_file("first.txt", sample_log_text(4));
    std::string second = write_file("second.txt", sample_log_text(6));
    run([&](dialog_driver& d, CFenwoldDlg& dlg) {
        load(d, first);
        d.click(IDC_UPDATE_WELL);
        pick({1});
        d.click(IDC_SELECT_WELL);
        dialog_driver winfo(dlg.page(TAB_WELL_INFO).handle());
        ASSERT_EQ(winfo.text(WINFO_NAME), "Bravo 2");

        // No selector run is queued for this load, so the name and KB that still show come from
        // the earlier pick.
        load(d, second);
        EXPECT_EQ(winfo.text(WINFO_NAME), "Bravo 2") << "the well to update is still chosen";
        EXPECT_EQ(winfo.text(WINFO_KB), "100.50");
        EXPECT_EQ(dlg.kb_elevation, 100.5f);

        d.click(IDC_NEW_WELL);
        EXPECT_EQ(winfo.text(WINFO_NAME), "") << "the picked well's name stayed for a new well";
        EXPECT_EQ(winfo.text(WINFO_KB), "0.0");
        EXPECT_EQ(winfo.selection(WINFO_KB_UNITS), 0);
        EXPECT_EQ(std::string(dlg.well_path), "");
        // Switching back to updating does not bring Bravo 2 back; the well has to be selected
        // again.
        d.click(IDC_UPDATE_WELL);
        EXPECT_EQ(winfo.text(WINFO_NAME), "");
    });
}

TEST_F(SelectWell, CancelAndAnUnreadableWellLeaveTheDialogAsItWas) {
    run([&](dialog_driver& d, CFenwoldDlg& dlg) {
        d.click(IDC_UPDATE_WELL);
        t::on_next_dialog([](dialog_driver& s) { s.click(plat::idc_cancel); });
        d.click(IDC_SELECT_WELL);
        // Cancelling shows no box, so the count of one further down belongs to the missing file
        // alone.
        EXPECT_TRUE(t::boxes().empty());
        pick({2}); // listed, but the file is missing
        d.click(IDC_SELECT_WELL);
        ASSERT_EQ(t::boxes().size(), 1u) << "the read fault is shown";
        EXPECT_EQ(std::string(dlg.well_path), "");
        EXPECT_EQ(d.text(IDC_WELL_ID), "None currently selected.");
        // The read fault must not stay behind as a pending error once its box has been shown.
        EXPECT_EQ(err_code(), 0);
    });
}

} // namespace
