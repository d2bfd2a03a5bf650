// The work-area selector: modes, captions, choosing, folders, the name
// edit, import formats and help.
#include "tests/workarea/selector/selector_fixture.h"

namespace {
using namespace seltest;
using namespace plat;

using WorkAreaSelector = selector_area;

// Up to 34 characters a folder is shown whole. A longer one keeps its first three characters, two
// dots and a tail that starts at a slash: in the 44 character example the tail from /projects
// would take 34 characters, so the label goes on from /north-sea, which takes 25.
TEST(WorkAreaSelectorText, FolderLabelShortensLongFolders) {
    struct {
        std::string folder, shown;
    } cases[] = {
        {"/data/wells/", "/data/wells/"},
        {std::string(34, 'a'), std::string(34, 'a')},
        {"/home/user/projects/north-sea/area-17/wells/", "/ho../north-sea/area-17/wells/"},
        {"/abcdefghijklmnopqrstuvwxyz0123456789/x/", "/ab../x/"},
    };
    for (auto& c : cases) {
        std::string shown = wasl_show_folder(c.folder);
        EXPECT_EQ(shown, c.shown) << c.folder;
        // The bound applies to shortened labels only, as a folder of 34 characters or fewer is
        // returned unchanged.
        if (c.folder.size() > 34) {
            EXPECT_LE(shown.size(), 3u + 3u + 31u) << c.folder;
        }
    }
}

TEST(WorkAreaSelectorText, CaptionsAndHelpPerMode) {
    struct {
        int mode;
        const char *window, *prompt, *info;
    } cases[] = {
        {1, "Well File Selector", "Select Well", "Well Information"},
        {2, "Cross Section Selector", "Select Cross Section", "Cross Section Information"},
        {4, "Wavelet Selector", "Select Wavelet", "Wavelet Information"},
        {8, "Data Dictionary Selector", "Select Data Dictionary", "Data Dictionary Information"},
        {16, "Create Cross Section Well File Selector", "Select Well", "Well Information"},
        {255, "Work Area Selector", "Select Item", "Information"},
        {1024, "Brisvane Synthetics Well File Selector", "Select Well", "Well Information"},
    };
    for (auto& c : cases) {
        wasl_captions got;
        ASSERT_TRUE(wasl_mode_captions(c.mode, &got)) << c.mode;
        EXPECT_STREQ(got.window, c.window);
        EXPECT_STREQ(got.prompt, c.prompt);
        EXPECT_STREQ(got.info, c.info);
    }
    // A mode without captions is reported through the return value, so callers must test it before
    // they use the structure.
    wasl_captions none;
    EXPECT_FALSE(wasl_mode_captions(32, &none));
    // The page depends on the flags as well as the mode: mode 8 gives 14025 or 14195 according to
    // which flag is set. Topic 0 comes back for mode 4 with no flag set.
    EXPECT_EQ(wasl_help_for(2, false, true, true).topic, 14196);
    EXPECT_EQ(wasl_help_for(8, true, false, false).topic, 14025);
    EXPECT_EQ(wasl_help_for(8, false, true, false).topic, 14195);
    EXPECT_EQ(wasl_help_for(4, false, false, false).topic, 0);
}

// One run per mode checks that a shared work area list is filtered by kind. Mode 9 combines 8 and
// 1 and narrows the two dictionaries to the one for wells.
TEST_F(WorkAreaSelector, ListsTheEntriesOfEachMode) {
    struct {
        int mode;
        std::vector<std::string> listed;
        std::vector<std::string> formats;
        const char* png;
    } cases[] = {
        {1, {"Alpha 1", "Bravo 2", "Charlie 3"}, {"Velk Well Files", "View Reformat Report"}, "wasel-wells"},
        {2, {"North Line"}, {"Cross Section Files"}, "wasel-cross-sections"},
        {4, {"Ricker 30"}, {"Velk Well Files", "View Reformat Report"}, "wasel-wavelets"},
        {8, {"Sections", "Township"}, {"Data Dictionary Files"}, "wasel-dictionaries"},
        {9, {"Township"}, {"Data Dictionary Files"}, "wasel-well-dictionaries"},
    };
    for (auto& c : cases) {
        // The format index is a global that outlives a run. Setting it to -1 makes the selector
        // choose its format afresh instead of carrying over the one from the previous case.
        wasl_format_index = -1;
        int r = run(c.mode, [&](t::dialog_driver& d) {
            wasl_captions cap;
            // Mode 9 is shown with the captions of mode 8, so the expected texts are taken from
            // there.
            wasl_mode_captions(c.mode == 9 ? 8 : c.mode, &cap);
            EXPECT_EQ(d.caption(), cap.window) << c.mode;
            EXPECT_EQ(d.text(WASL_PROMPT), cap.prompt);
            EXPECT_TRUE(d.visible(WASL_LIST_MULTI));
            EXPECT_FALSE(d.visible(WASL_LIST_SINGLE));
            std::vector<std::string> listed = items(d, WASL_LIST_MULTI);
            // The names are sorted before the comparison because this test is about which entries
            // are listed, not their order.
            std::sort(listed.begin(), listed.end());
            EXPECT_EQ(listed, c.listed) << c.mode;
            EXPECT_EQ(d.text(WASL_COUNT), "(" + std::to_string(c.listed.size()) + ")");
            std::vector<std::string> formats = items(d, WASL_FORMAT);
            // The expected formats name just the first and last line. Where a single one is given,
            // it has to be both.
            EXPECT_EQ(formats.front(), c.formats.front());
            EXPECT_EQ(formats.back(), c.formats.back());
            EXPECT_EQ(d.text(WASL_PATH_LABEL), wasl_show_folder(wa_dir));
            EXPECT_FALSE(d.visible(WASL_PROJECT_LABEL));
            // The information arrives from a background worker, so the picture would be taken too
            // early without this wait.
            wait_info(d, "FILENAME:");
            d.save_png(c.png);
            d.click(idc_cancel);
        });
        // Cancel must leave no trace of the line that was selected: no names and a count of zero.
        EXPECT_EQ(r, wasel_cancelled) << c.mode;
        EXPECT_TRUE(names.empty());
        EXPECT_EQ(count, 0);
    }
    EXPECT_TRUE(t::unexpected_dialogs().empty());
}

TEST_F(WorkAreaSelector, OkReturnsEverySelectedLineAsAPath) {
    int r = run(1, [](t::dialog_driver& d) {
        send_dlg_item_message(d.handle(), WASL_LIST_MULTI, lb_setsel, 1, 0);
        send_dlg_item_message(d.handle(), WASL_LIST_MULTI, lb_setsel, 1, 2);
        d.click(idc_ok);
    });
    EXPECT_EQ(r, 0);
    ASSERT_EQ(count, 2);
    EXPECT_EQ(names, (std::vector<std::string>{wa_dir + "alpha1.wr3", wa_dir + "charlie3.wr3"}))
        << "the count of 100 does not limit the choice and every path is whole";
    EXPECT_EQ(std::string(folder), wa_dir);
}

// The count works in both directions: -1 on the way in asks for the list with single selection,
// and on the way out the same variable holds the number of names chosen.
TEST_F(WorkAreaSelector, CountMinusOneGivesTheSingleListAndDoubleClickChooses) {
    int r = run(1, [](t::dialog_driver& d) {
        EXPECT_TRUE(d.visible(WASL_LIST_SINGLE));
        EXPECT_FALSE(d.visible(WASL_LIST_MULTI));
        d.double_click(WASL_LIST_SINGLE, 1);
    }, -1);
    EXPECT_EQ(r, 0);
    EXPECT_EQ(count, 1);
    EXPECT_EQ(names, std::vector<std::string>{wa_dir + "bravo2.wr3"});
}

TEST_F(WorkAreaSelector, OkWithNothingSelectedWarnsAndStaysOpen) {
    int r = run(1, [](t::dialog_driver& d) {
        // The selector opens with a line already selected, so the selection has to be cleared to
        // reach the warning.
        send_dlg_item_message(d.handle(), WASL_LIST_MULTI, lb_setsel, 0, -1);
        d.click(idc_ok);
        EXPECT_TRUE(d.is_open());
        ASSERT_EQ(t::boxes().size(), 1u);
        // The list still follows the selection afterwards.
        d.select(WASL_LIST_MULTI, 2);
        // Waiting for this file name proves that the information still follows the selection after
        // the warning box has been closed.
        EXPECT_TRUE(wait_info(d, "charlie3.wr3"));
        d.click(idc_cancel);
    });
    EXPECT_EQ(r, wasel_cancelled);
}

// The folder's list has a single well dictionary, so there is nothing to ask. No handler is passed
// to the run, and a dialog that opened anyway would be recorded as unexpected.
TEST_F(WorkAreaSelector, OneWellDictionaryIsChosenWithoutTheDialog) {
    int r = run(513, nullptr, 0, "OPEN DATA DICTIONARY");
    EXPECT_EQ(r, 0);
    EXPECT_EQ(count, 1);
    EXPECT_EQ(names, std::vector<std::string>{dd_dir + "wcdn_twp.ddx"});
    EXPECT_TRUE(t::unexpected_dialogs().empty()) << "no dialog was shown";
}

// Mode 10 combines 8 and 2 and leads to the cross section dictionary. The caption passed by the
// caller replaces the one of the mode, and the path is built on the dictionary folder instead of
// the work area folder.
TEST_F(WorkAreaSelector, DictionaryModeReturnsPathsInTheDictionaryFolder) {
    int r = run(10, [](t::dialog_driver& d) {
        EXPECT_EQ(d.caption(), "OPEN DATA DICTIONARY");
        EXPECT_FALSE(d.enabled(WASL_SORT));
        d.double_click(WASL_LIST_MULTI, 0);
    }, 0, "OPEN DATA DICTIONARY");
    EXPECT_EQ(r, 0);
    EXPECT_EQ(names, std::vector<std::string>{dd_dir + "xsec_sys.ddx"});
}

// Starts in a folder without a list, goes up to the parent and down into a folder that has one.
// The controls disabled at first must come back to life once entries are found.
TEST_F(WorkAreaSelector, AFolderWithoutListAndMovingIntoOne) {
    std::string empty = wa_dir + "empty/";
    std::string other = wa_dir + "other/";
    std::filesystem::create_directories(empty);
    std::filesystem::create_directories(other);
    make_well(other + "delta4.wr3", "DELTA-4", "Delta 4", {}, false);
    write_list({entry("WELLNAME:", "Delta 4", "wcdn_twp", "delta4.wr3")}, other);
    t::on_next_dialog([&](t::dialog_driver& d) {
        EXPECT_EQ(d.text(WASL_PROMPT), "Select File");
        EXPECT_EQ(d.text(WASL_INFO_CAPTION), "  ");
        EXPECT_FALSE(d.enabled(idc_ok));
        EXPECT_FALSE(d.enabled(WASL_DELETE));
        EXPECT_FALSE(d.enabled(WASL_SORT));
        EXPECT_EQ(items(d, WASL_INFO_LIST),
                  std::vector<std::string>{"No Work Area List in this directory"});
        d.save_png("wasel-no-list");
        std::vector<std::string> folders = items(d, WASL_FOLDER_LIST);
        // The line is looked up by its text, since its position depends on the folders that happen
        // to exist.
        auto at = std::find(folders.begin(), folders.end(), "..");
        ASSERT_NE(at, folders.end());
        d.double_click(WASL_FOLDER_LIST, int(at - folders.begin()));
        // The folder list is refilled after the move, so the test waits before it reads it again.
        // Positions found earlier no longer hold in the new folder.
        ASSERT_TRUE(t::run_until([&] { return d.count(WASL_FOLDER_LIST) > 2; }));
        folders = items(d, WASL_FOLDER_LIST);
        at = std::find(folders.begin(), folders.end(), "other");
        ASSERT_NE(at, folders.end());
        d.double_click(WASL_FOLDER_LIST, int(at - folders.begin()));
        ASSERT_TRUE(t::run_until([&] { return d.count(WASL_LIST_MULTI) == 1; }));
        EXPECT_EQ(d.text(WASL_PROMPT), "Select Well");
        EXPECT_TRUE(d.enabled(idc_ok));
        EXPECT_EQ(d.text(WASL_COUNT), "(1)");
        d.click(idc_ok);
    });
    // The buffer is both input and output: it has to hold the starting folder before the call and
    // holds the final one afterwards.
    std::snprintf(folder, sizeof folder, "%s", empty.c_str());
    count = 100;
    EXPECT_EQ(work_area_sel(0, 1, &count, folder, &names, nullptr), 0);
    EXPECT_EQ(names, std::vector<std::string>{other + "delta4.wr3"});
    EXPECT_EQ(std::string(folder), other) << "the folder the user ended in goes back";
}

TEST_F(WorkAreaSelector, TypingSelectsTheFirstEntryThatBeginsWithTheText) {
    run(1, [](t::dialog_driver& d) {
        d.type(WASL_NAME_EDIT, "ch");
        // Lower case "ch" finds Charlie 3, so the search ignores case. The count of one below
        // shows that the line selected before was released, although this list allows several.
        EXPECT_EQ(send_dlg_item_message(d.handle(), WASL_LIST_MULTI, lb_getsel, 2, 0), 1);
        EXPECT_EQ(send_dlg_item_message(d.handle(), WASL_LIST_MULTI, lb_getselcount, 0, 0), 1);
        EXPECT_EQ(d.text(WASL_NAME_EDIT), "ch") << "the typed text stays";
        EXPECT_TRUE(wait_info(d, "charlie3.wr3"));
        // Messages are run for a while longer, so that a late update from the new selection would
        // get its chance to replace the typed text before it is checked again.
        t::pump(400);
        EXPECT_EQ(d.text(WASL_NAME_EDIT), "ch");
        d.click(idc_cancel);
    });
}

TEST_F(WorkAreaSelector, StoredImportFormatAndItsButton) {
    struct {
        const char* stored;
        int index;
        const char* button;
    } cases[] = {{"View Reformat Report", 7, "View"}, {"no such format", 0, "Import..."}, {"LAS", 1, "Import..."}};
    for (auto& c : cases) {
        wasl_format_index = -1;
        write_sys_ini_key("K47", "CUR_WAIMPORT", c.stored, nullptr);
        run(1, [&](t::dialog_driver& d) {
            EXPECT_EQ(d.selection(WASL_FORMAT), c.index) << c.stored;
            EXPECT_EQ(d.text(WASL_IMPORT), c.button) << c.stored;
            d.select(WASL_FORMAT, 5);
            d.click(idc_cancel);
        });
        char saved[64] = "";
        read_sys_ini_key("K47", "CUR_WAIMPORT", "", saved, sizeof saved);
        EXPECT_STREQ(saved, "User Defined ASCII") << "Cancel keeps the chosen format";
    }
}

TEST_F(WorkAreaSelector, HelpShowsThePageOfTheMode) {
    run(2, [](t::dialog_driver& d) {
        d.click(WASL_HELP);
        d.click(idc_cancel);
    });
    ASSERT_FALSE(t::help_calls().empty());
    // The page differs from the 14196 that wasl_help_for gives for mode 2 with other flags, so the
    // state of the open dialog has a say in it.
    EXPECT_EQ(t::help_calls().back().data, 14017u);
}

TEST_F(WorkAreaSelector, AnInvalidFolderFallsBackToTheProgramFolder) {
    // The program folder is pointed at the sample work area, so the three wells in the list show
    // that the fallback took place. The folder passed in further down does not exist.
    write_sys_ini_key("K47", "PROGRAM_PATH", wa_dir.c_str(), nullptr);
    t::on_next_dialog([](t::dialog_driver& d) {
        EXPECT_EQ(d.count(WASL_LIST_MULTI), 3);
        d.click(idc_cancel);
    });
    std::snprintf(folder, sizeof folder, "%s", (wa_dir + "missing/").c_str());
    count = 0;
    EXPECT_EQ(work_area_sel(0, 1, &count, folder, &names, nullptr), wasel_cancelled);
    ASSERT_FALSE(t::boxes().empty());
}

} // namespace

namespace {
// Import is offered only while something is installed to run the chosen
// format; a button that would do nothing is never enabled.
TEST_F(WorkAreaSelector, ImportIsEnabledOnlyWithItsRunnerInstalled) {
    wasl_format_index = 0; // the suite's own files
    // Runner and launcher are process-wide settings, so both are emptied first instead of relying
    // on what an earlier test left.
    wasl_set_import_runner(nullptr);
    wasl_set_import_launcher({});
    run(1, [](t::dialog_driver& d) {
        EXPECT_FALSE(d.enabled(WASL_IMPORT)) << "no import runner";
        d.select(WASL_FORMAT, 1);
        EXPECT_FALSE(d.enabled(WASL_IMPORT)) << "no launcher for the other formats";
        d.click(idc_cancel);
    });
    // The runner returns nothing because it isn't meant to be run: its presence alone enables the
    // button for format 0, and the other formats still need a launcher.
    wasl_set_import_runner([](plat::hwnd, int, int*, const std::string&, const std::string&) {
        return std::unique_ptr<wa_import_result>();
    });
    // The first run ended on format 1, so the index is put back for the second run to open on the
    // format that has a runner.
    wasl_format_index = 0;
    run(1, [](t::dialog_driver& d) {
        EXPECT_TRUE(d.enabled(WASL_IMPORT));
        d.select(WASL_FORMAT, 1);
        EXPECT_FALSE(d.enabled(WASL_IMPORT)) << "the launchers are still missing";
        d.select(WASL_FORMAT, 0);
        EXPECT_TRUE(d.enabled(WASL_IMPORT));
        d.click(idc_cancel);
    });
    // The runner is removed again so that later tests don't find Import enabled by this one.
    wasl_set_import_runner(nullptr);
}
} // namespace
