// The import dialog: what it shows when it opens, loading a file, the tabs
// and their pages, scrolling the preview, help, the ways it ends.
#include "tests/import/dialog/dialog_fixture.h"

#include "platform/ui/scroll_bar.h"
#include "platform/ui/tab_control.h"
#include "platform/ui/window.h"
#include "store/dialogs/help.h"
#include "store/base/settings.h"

#include <filesystem>

namespace {
using namespace fwtest;
using plat::testing::dialog_driver;

// Indexed by tab number, in the order of dt_tab, and used to name the picture saved for each tab.
// The loop that reads it runs to dt_tab_count, so a tab added there needs an entry here as well,
// or the index runs past the end.
const char* const tab_names[] = {"well-information", "logs", "tops", "check-shots",
                                 "tvd",              "deviation-xyz", "deviation-iad"};

// Copies out the message box texts in the order recorded. Comparing the whole list with an
// expected one checks the number and order of the boxes as well as their wording.
std::vector<std::string> box_texts() {
    std::vector<std::string> out;
    for (const auto& b : t::boxes())
        out.push_back(b.text);
    return out;
}

// The steps run before any file is chosen, so this pins down the bare starting state. Loading a
// file is what enables the pages.
TEST_F(ImportDialog, OpensWithSevenDisabledPagesAndANewWell) {
    int result = run([this](dialog_driver& d, CFenwoldDlg& dlg) {
        EXPECT_EQ(d.caption(), "Import User Defined ASCII");
        EXPECT_EQ(t::tab_texts(d.item(IDC_TABS)),
                  (std::vector<std::string>{"Well Information", "Logs", "Tops", "Check Shots",
                                            "TVD", "Deviation (x,y,z)",
                                            "Deviation (incl,azim,md)"}));
        for (int tab = 0; tab < dt_tab_count; ++tab) {
            plat::hwnd page = dlg.page(dt_tab(tab)).handle();
            EXPECT_FALSE(plat::is_window_enabled(page)) << "page " << tab;
            // The expected value is itself a comparison: true for the first page, false for the
            // other six. Hidden pages already exist as windows, which is why their controls can be
            // read below without changing tabs.
            EXPECT_EQ(plat::is_window_visible(page), tab == TAB_WELL_INFO) << "page " << tab;
        }
        EXPECT_TRUE(d.checked(IDC_NEW_WELL));
        EXPECT_FALSE(d.checked(IDC_UPDATE_WELL));
        EXPECT_FALSE(d.enabled(IDC_SELECT_WELL));
        EXPECT_EQ(d.text(IDC_WELL_ID), "New Velk Well");
        dialog_driver cshot(dlg.page(TAB_CHECK_SHOTS).handle());
        EXPECT_TRUE(cshot.checked(CSHOT_ONE_WAY));
        EXPECT_FALSE(cshot.checked(CSHOT_TWO_WAY));
        EXPECT_EQ(dlg.preview().handle(), d.item(IDC_PREVIEW)) << "the view took the frame's place";
        std::string root = settings.root();
        EXPECT_EQ(std::string(dlg.user_folder), root + "User/");
        EXPECT_EQ(std::string(dlg.import_folder), root + "import/");
        d.save_png("import-dialog-start");
        // The dialog is closed here by the test itself; run() then finds it no longer open and
        // skips its own cancel. Cancelling makes the export return 0.
        d.click(plat::idc_cancel);
    });
    EXPECT_EQ(result, 0);
    EXPECT_TRUE(t::boxes().empty()) << t::boxes().front().text;
}

// With no file loaded, both Enter and the idc_ok click are answered by a message box and leave the
// dialog up. Only Escape ends it, with the same result of 0 as a cancel.
TEST_F(ImportDialog, ReformatAndEnterNeverEndTheDialogWhileCloseAndEscapeDo) {
    bool open_after_enter = false;
    EXPECT_EQ(run([&](dialog_driver& d, CFenwoldDlg&) {
                  d.focus(IDC_NEW_WELL); // Enter on a push button would press that one
                  d.press_enter();
                  d.click(plat::idc_ok);
                  // Noted before Escape, since the dialog is gone by the time run() returns.
                  open_after_enter = d.is_open();
                  d.press_escape();
              }),
              0);
    EXPECT_TRUE(open_after_enter);
    // Two copies of the same text, one for Enter and one for the click. A single box would mean
    // that one of them never reached the check for a file.
    EXPECT_EQ(box_texts(), (std::vector<std::string>(2, "Please select an ASCII file first.")));
}

// Tries both sides of the limit: 1023 characters come through whole, while 1500 are cut to their
// first 1023. Neither string is a real folder, so opening the dialog must not depend on the work
// area existing.
TEST_F(ImportDialog, TheWorkAreaFolderIsKeptUpTo1023Characters) {
    std::string exact(1023, 'a'), longer(1500, 'b');
    std::string seen_exact, seen_longer;
    // The folder is copied into a string of the test while the steps run, because the dialog
    // object is only at hand inside them.
    run([&](dialog_driver&, CFenwoldDlg& dlg) { seen_exact = dlg.work_area_folder; }, exact);
    run([&](dialog_driver&, CFenwoldDlg& dlg) { seen_longer = dlg.work_area_folder; }, longer);
    EXPECT_EQ(seen_exact, exact);
    EXPECT_EQ(seen_longer, longer.substr(0, 1023));
}

TEST_F(ImportDialog, TheRadiosSwitchBetweenANewAndAnExistingWell) {
    std::string path = write_file("well.txt", sample_log_text(4));
    run([&](dialog_driver& d, CFenwoldDlg& dlg) {
        load(d, path); // the page's controls count as enabled once the page is
        dialog_driver winfo(dlg.page(TAB_WELL_INFO).handle());
        d.click(IDC_UPDATE_WELL);
        EXPECT_EQ(dlg.update_flag, 1);
        EXPECT_TRUE(d.enabled(IDC_SELECT_WELL));
        EXPECT_EQ(d.text(IDC_WELL_ID), "None currently selected.");
        // In update mode the well's own fields are locked, even while no well is selected yet.
        // Going back to a new well must unlock the same three, which the second loop checks.
        for (int id : {WINFO_NAME, WINFO_KB, WINFO_KB_UNITS})
            EXPECT_FALSE(winfo.enabled(id)) << id;
        d.click(IDC_NEW_WELL);
        EXPECT_EQ(dlg.update_flag, 0);
        EXPECT_FALSE(d.enabled(IDC_SELECT_WELL));
        EXPECT_EQ(d.text(IDC_WELL_ID), "New Velk Well");
        for (int id : {WINFO_NAME, WINFO_KB, WINFO_KB_UNITS})
            EXPECT_TRUE(winfo.enabled(id)) << id;
    });
}

TEST_F(ImportDialog, SelectAsciiLoadsTheFileAndEnablesEveryPage) {
    std::string path = write_file("well.txt", sample_log_text(40));
    run([&](dialog_driver& d, CFenwoldDlg& dlg) {
        load(d, path);
        EXPECT_EQ(d.text(IDC_ASCII_PATH), path);
        // 3 header lines, 40 data rows and 4 lines of the tops block make 47. The line break that
        // ends the file does not count as a further, empty line.
        EXPECT_EQ(dlg.preview().line_count(), 47u);
        // The import folder follows the chosen file and keeps its closing slash.
        EXPECT_EQ(std::string(dlg.import_folder), files.path().string() + "/");
        for (int tab = 0; tab < dt_tab_count; ++tab)
            EXPECT_TRUE(plat::is_window_enabled(dlg.page(dt_tab(tab)).handle())) << tab;
        dialog_driver winfo(dlg.page(TAB_WELL_INFO).handle());
        // The file has a line "KB: 120.5", yet the field stays at 0.0: loading does not take
        // values out of the header, the user picks them.
        EXPECT_EQ(winfo.text(WINFO_KB), "0.0");
        EXPECT_EQ(dlg.kb_elevation, 0.0f);
        EXPECT_EQ(plat::tab_get_cur_sel(dlg.tab_control()), 0);
        settle(dlg);
        d.save_png("import-dialog-loaded");
    });
}

TEST_F(ImportDialog, ANewFileStartsANewWellWithoutTheLastOnesValues) {
    std::string first = write_file("first.txt", sample_log_text(4));
    std::string second = write_file("second.txt", sample_log_text(6));
    run([&](dialog_driver& d, CFenwoldDlg& dlg) {
        load(d, first);
        dialog_driver winfo(dlg.page(TAB_WELL_INFO).handle());
        winfo.type(WINFO_NAME, "First Well");
        winfo.type(WINFO_KB, "88.5");
        // Index 1 differs from the default 0, so the reset after the second load can be seen.
        winfo.select(WINFO_KB_UNITS, 1);
        // The page and its controls outlive a load, so the same driver reads the cleared fields.
        load(d, second);
        EXPECT_EQ(winfo.text(WINFO_NAME), "") << "the last file's well name stayed";
        EXPECT_EQ(winfo.text(WINFO_KB), "0.0");
        EXPECT_EQ(winfo.selection(WINFO_KB_UNITS), 0);
        EXPECT_EQ(dlg.kb_elevation, 0.0f);
    });
}

TEST_F(ImportDialog, ARefusedFileChangesNothing) {
    std::string good = write_file("well.txt", sample_log_text(10));
    std::string tiny = write_file("tiny.txt", "123456789");
    run([&](dialog_driver& d, CFenwoldDlg& dlg) {
        load(d, good);
        dialog_driver tops(dlg.page(TAB_TOPS).handle());
        // Gives the page a section start that differs from a fresh page, so that a reset by the
        // refused load would show in descriptors()[0].
        tops.select(1150, DT_CHOICE_EDGE);
        load(d, tiny);
        EXPECT_EQ(d.text(IDC_ASCII_PATH), good);
        EXPECT_EQ(dlg.preview().file_path(), good);
        // Still the good file's count: 3 header lines, 10 rows and 4 lines of tops.
        EXPECT_EQ(dlg.preview().line_count(), 17u);
        EXPECT_EQ(dlg.page(TAB_TOPS).descriptors()[0].line, dt_file_edge) << "the page kept its section";
    });
    EXPECT_EQ(box_texts(), std::vector<std::string>{"Please select a valid ASCII file."});
}

TEST_F(ImportDialog, EachTabShowsItsPageAndDatumsTakeTheKb) {
    std::string path = write_file("well.txt", sample_log_text(40));
    run([&](dialog_driver& d, CFenwoldDlg& dlg) {
        load(d, path);
        dialog_driver winfo(dlg.page(TAB_WELL_INFO).handle());
        // The KB and its units are entered before the other tabs are visited, because a page takes
        // them over when it is shown.
        winfo.type(WINFO_KB, "412.75");
        winfo.select(WINFO_KB_UNITS, 1);
        for (int tab = 0; tab < dt_tab_count; ++tab) {
            t::pick_tab(dlg.tab_control(), tab);
            EXPECT_EQ(dlg.current_tab, tab);
            // Checks all pages against each tab, so a page left visible under the new one is
            // caught as well as one that fails to appear.
            for (int other = 0; other < dt_tab_count; ++other)
                EXPECT_EQ(plat::is_window_visible(dlg.page(dt_tab(other)).handle()), other == tab)
                    << "tab " << tab << ", page " << other;
            settle(dlg);
            d.save_png(std::string("import-dialog-tab-") + std::to_string(tab) + "-" +
                       tab_names[tab]);
        }
        EXPECT_FLOAT_EQ(dlg.kb_elevation, 412.75f);
        EXPECT_EQ(dlg.kb_units, 1);
        // Datums still unset take the KB; the check-shot time datum takes no units.
        struct datum_case {
            // One datum field: its page, the edit that holds the value and the combo box of its
            // units, where 0 means there is none to check.
            dt_tab tab;
            int edit;
            int units;
        };
        for (auto c : {datum_case{TAB_TOPS, 1154, 1157}, datum_case{TAB_TVD, 1326, 1328},
                       datum_case{TAB_DEV_XYZ, 1204, 1208}, datum_case{TAB_DEV_IAD, 1254, 1258},
                       datum_case{TAB_CHECK_SHOTS, 1304, 1309},
                       datum_case{TAB_CHECK_SHOTS, 1305, 0}}) {
            dialog_driver p(dlg.page(c.tab).handle());
            EXPECT_EQ(p.text(c.edit), "412.75") << c.edit;
            if (c.units) {
                EXPECT_EQ(p.selection(c.units), 1) << c.units;
            }
        }
        // A datum once set keeps its value on the next visit.
        dialog_driver tops(dlg.page(TAB_TOPS).handle());
        t::pick_tab(dlg.tab_control(), TAB_TOPS);
        // The edit held 412.75 from the first visit. Typing 10 makes it the user's own value, so
        // the later KB of 99 must not replace it when the tab is shown again.
        tops.type(1154, "10");
        t::pick_tab(dlg.tab_control(), TAB_WELL_INFO);
        winfo.type(WINFO_KB, "99");
        t::pick_tab(dlg.tab_control(), TAB_TOPS);
        EXPECT_EQ(tops.text(1154), "10");
    });
}

// Scrolling by the bars, with 100 lines of which the view shows V.
TEST_F(ImportDialog, TheScrollBarsMoveThePreview) {
    // 93 rows and the 7 lines around them give the 100 lines.
    std::string path = write_file("long.txt", sample_log_text(93));
    run([&](dialog_driver& d, CFenwoldDlg& dlg) {
        load(d, path);
        settle(dlg);
        AsciiView& view = dlg.preview();
        const int64_t total = view.line_count(), visible = view.visible_lines();
        ASSERT_EQ(total, 100);
        ASSERT_GT(visible, 1);
        ASSERT_LT(visible * 2, total);
        // The top line at which the last line of the file sits at the bottom of the view; it is
        // also the upper end of the bar's range.
        const int64_t last = total - visible;
        plat::hwnd vbar = d.item(IDC_PREVIEW_VBAR);
        int lo = -1, hi = -1;
        t::scroll_range(vbar, &lo, &hi);
        EXPECT_EQ(lo, 0);
        EXPECT_EQ(hi, last);
        struct step {
            unsigned request;
            int64_t expected;
        };
        // The steps build on each other, each starting where the one before stopped, so their
        // order matters. Requests at an end are included on purpose: a line up at 0 stays at 0, a
        // page up from 1 stops at 0, and moves down from the last page stay there.
        const step steps[] = {
            {plat::sb_lineup, 0},          {plat::sb_linedown, 1},
            {plat::sb_pagedown, 1 + visible}, {plat::sb_pageup, 1},
            {plat::sb_pageup, 0},          {plat::sb_bottom, last},
            {plat::sb_linedown, last},     {plat::sb_pagedown, last},
            {plat::sb_top, 0},
        };
        for (const step& s : steps) {
            t::scroll(vbar, s.request);
            EXPECT_EQ(view.top_line(), s.expected) << "request " << s.request;
            // The view and the bar's thumb are checked separately, as one could move without the
            // other.
            EXPECT_EQ(t::scroll_position(vbar), s.expected) << "request " << s.request;
        }
        t::scroll(vbar, plat::sb_thumbtrack, 40);
        EXPECT_EQ(view.top_line(), 40u);
        // Near the end a page down stops at the last page.
        t::scroll(vbar, plat::sb_thumbtrack, int(last - visible / 2));
        // With 20 visible lines, for example, the last page starts at 80 and the drag went to 70;
        // a full page down would reach 90 but must give 80.
        t::scroll(vbar, plat::sb_pagedown);
        EXPECT_EQ(view.top_line(), uint32_t(last));
        settle(dlg);
        d.save_png("import-dialog-scrolled");

        plat::hwnd hbar = d.item(IDC_PREVIEW_HBAR);
        t::scroll(hbar, plat::sb_linedown);
        EXPECT_EQ(view.left_column(), 0u) << "every line fits across";
    });
}

// A TAB is drawn as four blanks, so a tab-separated line reaches that far
// to the right, and the last page across shows its last field.
TEST_F(ImportDialog, ATabSeparatedLineScrollsToItsLastField) {
    std::string line = "F01";
    // Builds F01 to F40, each three characters wide, with a zero put before the numbers below 10.
    for (int field = 2; field <= 40; ++field)
        line += "\t" + std::string(field < 10 ? "F0" : "F") + std::to_string(field);
    std::string path = write_file("tabs.txt", line + "\r\n" + line + "\r\n");
    run([&](dialog_driver& d, CFenwoldDlg& dlg) {
        load(d, path);
        settle(dlg);
        AsciiView& view = dlg.preview();
        const std::string drawn(view.line(0));
        // The first field takes 3 characters, and each of the 39 others takes 4 blanks for its TAB
        // plus 3 of its own: 3 + 39 * 7 = 276.
        ASSERT_EQ(drawn.size(), 3u + 39u * 7u);
        // On a horizontal bar the bottom request means the far right end.
        t::scroll(d.item(IDC_PREVIEW_HBAR), plat::sb_bottom);
        // The view's right edge falls exactly on the end of the line, with no field cut off and no
        // empty columns after it.
        EXPECT_EQ(view.left_column() + view.visible_columns(), drawn.size());
        settle(dlg);
        d.save_png("import-dialog-tabs-scrolled-across");
    });
}

TEST_F(ImportDialog, WithoutAFileOrWithAShortOneScrollingChangesNothing) {
    std::string path = write_file("short.txt", "one line\r\ntwo\r\nthree\r\n");
    run([&](dialog_driver& d, CFenwoldDlg& dlg) {
        // Scrolled first with nothing loaded, where there are no lines to move over, then with
        // three lines that all fit in the view.
        plat::hwnd vbar = d.item(IDC_PREVIEW_VBAR);
        t::scroll(vbar, plat::sb_linedown);
        t::scroll(vbar, plat::sb_bottom);
        EXPECT_EQ(dlg.preview().top_line(), 0u);
        load(d, path);
        settle(dlg);
        t::scroll(vbar, plat::sb_linedown);
        t::scroll(vbar, plat::sb_pagedown);
        EXPECT_EQ(dlg.preview().top_line(), 0u);
        EXPECT_EQ(t::scroll_position(vbar), 0);
    });
}

// Help and F1 open our help window at the dialog's page, from the help
// pages a new settings root is given.
TEST_F(ImportDialog, HelpShowsTheDialogsTopic) {
    t::show_help_window(true);
    const std::string page = settings.root() + "help/reformat/import_dialog.htm";
    run([&](dialog_driver& d, CFenwoldDlg&) {
        d.focus(IDC_SELECT_ASCII);
        d.key(plat::vk_f1);
        EXPECT_EQ(plat::help_window_page(), page);
        d.click(IDC_HELP_BUTTON);
        // The page is the same one F1 opened, so this alone does not show that the button worked;
        // the count of two help calls after the run does.
        EXPECT_EQ(plat::help_window_page(), page);
        EXPECT_EQ(plat::help_window_title(), "The import dialog");
        t::save_help_png("help-import-dialog");
    });
    ASSERT_EQ(t::help_calls().size(), 2u) << "F1, then the Help button";
    for (const plat::help_call& call : t::help_calls()) {
        EXPECT_EQ(call.data, 1209u);
        EXPECT_EQ(call.file, settings.root() + "help/reformat.chm");
    }
    EXPECT_TRUE(t::boxes().empty()) << t::boxes().front().text;
}

// A topic the help does not hold says so; it is never silent.
TEST_F(ImportDialog, AMissingHelpTopicShowsItsBox) {
    t::show_help_window(true);
    const std::string map = settings.root() + "help/reformat/topics.map";
    std::string topics = read_bytes(map);
    // Removes the topic's whole line, its line break included. If the line were the last and had
    // no break, the count would wrap to a huge number and erase to the end. If the topic were not
    // in the map, erase would throw and fail the test.
    topics.erase(topics.find("1209="), topics.find('\n', topics.find("1209=")) + 1 - topics.find("1209="));
    write_bytes(map, topics);
    run([](dialog_driver& d, CFenwoldDlg&) { d.click(IDC_HELP_BUTTON); });
    ASSERT_EQ(t::boxes().size(), 1u);
    EXPECT_EQ(t::boxes()[0].caption, "Help");
    EXPECT_NE(t::boxes()[0].text.find("has no page for topic 1209"), std::string::npos)
        << t::boxes()[0].text;
    // The box takes the place of the help window, which shows no page.
    EXPECT_EQ(plat::help_window_page(), "");
}

TEST_F(ImportDialog, AMissingSettingsFolderIsReportedAndTheDialogStillOpens) {
    ASSERT_EQ(write_sys_ini_key("K47", "USER_PATH", "", nullptr), 1);
    bool opened = false;
    run([&](dialog_driver&, CFenwoldDlg& dlg) {
        // Set from inside the steps, because they run only if the dialog comes up.
        opened = true;
        EXPECT_EQ(dlg.user_folder[0], '\0');
    });
    EXPECT_TRUE(opened);
    ASSERT_EQ(t::boxes().size(), 1u);
    EXPECT_NE(t::boxes()[0].text.find("Error: reading USER_PATH from mdl_sys.ini"),
              std::string::npos)
        << t::boxes()[0].text;
}

// A help set-up that fails with a report pending ends the dialog with the
// cancel id; the caller's own loop goes on.
TEST_F(ImportDialog, AStartUpFaultEndsTheDialogNotTheCallersLoop) {
    bool ended = false;
    int result = run([&](dialog_driver& d, CFenwoldDlg& dlg) {
        // Leaves a report pending by hand, so that the failed set-up has something to show.
        err_set("help_init", ERR_SETTING, "no help topics", nullptr);
        EXPECT_FALSE(dlg.check_help_setup(-1));
        // Lets the dialog handle its own ending before its window is looked at.
        t::pump();
        ended = !plat::is_window_visible(d.handle());
    });
    EXPECT_EQ(result, 0);
    EXPECT_TRUE(ended);
    EXPECT_EQ(err_code(), 0) << "the report was shown and cleared";
    ASSERT_EQ(t::boxes().size(), 1u);
    // The test's own loop still delivers what is posted to it.
    bool delivered = false;
    // A bare window whose procedure sets the flag its window data points to. Messages sent during
    // creation arrive before that pointer is set, so it may be followed for wm_user only.
    plat::register_window_class("LoopProbe", [](plat::hwnd w, unsigned m, uintptr_t wp,
                                                intptr_t lp) -> intptr_t {
        if (m == plat::wm_user) *reinterpret_cast<bool*>(plat::get_window_data(w)) = true;
        return plat::def_window_proc(w, m, wp, lp);
    });
    plat::hwnd probe = plat::create_window("LoopProbe", "", 0, 0, 0, 10, 10, 0, 0, nullptr, 0);
    plat::set_window_data(probe, reinterpret_cast<intptr_t>(&delivered));
    // Posted, not sent: a sent message would go straight to the procedure and prove nothing about
    // the loop. A quit message left behind by the dialog would show up here as a flag that is
    // never set.
    plat::post_message(probe, plat::wm_user, 0, 0);
    EXPECT_TRUE(t::run_until([&] { return delivered; }, 2000));
    // The window holds a pointer to a local variable, so it has to go before the test returns.
    plat::destroy_window(probe);
}

} // namespace

namespace {
// On a fresh settings root the first Select ASCII opens in the import
// folder, which holds the sample the work area's README walks through.
TEST_F(ImportDialog, TheFirstSelectAsciiShowsTheSample) {
    std::string folder;
    std::vector<std::string> listed;
    run([&](dialog_driver& d, CFenwoldDlg&) {
        // Queued before the click, since the file dialog takes its steps when it opens. They only
        // look and cancel, so no file is loaded.
        t::on_next_file_dialog([&](t::file_dialog_driver& f) {
            folder = f.folder();
            listed = f.listed();
            EXPECT_TRUE(f.columns_show_whole());
            f.save_png("select-ascii");
            f.cancel();
        });
        d.click(IDC_SELECT_ASCII);
        t::pump();
    });
    EXPECT_EQ(std::filesystem::path(folder), std::filesystem::path(settings.root() + "import"));
    EXPECT_NE(std::find(listed.begin(), listed.end(), "fenwold_demo_1.txt"), listed.end());
    // Climbs two levels from the test data folder to reach the examples. The macro must not end in
    // a slash, or the first step up would only remove that slash.
    const std::filesystem::path sample =
        std::filesystem::path(FENWOLD_TEST_DATA).parent_path().parent_path() / "examples" /
        "workarea" / "fenwold_demo_1.txt";
    // Compares the two files byte for byte, so the sample given to a new settings root cannot
    // drift from the one in the examples.
    EXPECT_EQ(read_bytes(settings.root() + "import/fenwold_demo_1.txt"), read_bytes(sample.string()))
        << "the seeded sample is the work area's";
}
} // namespace
