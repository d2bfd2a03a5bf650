// The selector's Sort, Delete and Print buttons, the well pickers of modes
// 16 and 1024, and a selector opened from inside another.
#include "tests/support/real_readers.h"
#include "tests/workarea/selector/selector_fixture.h"
#include "workarea/selector/wa_dialogs.h"
#include "workarea/selector/wa_print.h"

namespace {
using namespace seltest;
using namespace plat;

using SelectorActions = selector_area;

// The chosen order shows in the list even though the question about keeping it is answered No.
// Sorting the view and storing the order are separate steps.
TEST_F(SelectorActions, SortByADescendingKeyReordersTheList) {
    run(1, [](t::dialog_driver& d) {
        t::on_next_dialog([](t::dialog_driver& s) {
            EXPECT_EQ(s.caption(), "Sort Order");
            EXPECT_EQ(s.text(WA_SORT_TYPE_LABEL), "Well Type");
            EXPECT_EQ(s.item_text(WA_SORT_KEY_FIRST, 0), "NO ORDERING");
            // The first key is KB, descending.
            int kb = -1;
            // The position of KB is looked up by its text because the choices are the labels found
            // in the entries, so a fixed index would break when the sample entries change.
            for (int i = 0; i < s.count(WA_SORT_KEY_FIRST); ++i)
                if (s.item_text(WA_SORT_KEY_FIRST, i) == "KB") kb = i;
            // Position 0 is the NO ORDERING line and -1 means KB was not offered, so a usable
            // position is above zero. The assert leaves before a wrong line could be selected.
            ASSERT_GT(kb, 0);
            s.select(WA_SORT_KEY_FIRST, kb);
            s.click(WA_SORT_DESC_FIRST);
            s.save_png("wasel-sort-order");
            s.click(WA_SORT_OK);
        });
        // The answer is queued before the click, as is the dialog handler above, because the click
        // on Sort runs both the dialog and the question that follows before it returns.
        t::answer_next_box(id_no); // do not keep the order in the folder
        d.click(WASL_SORT);
        EXPECT_EQ(items(d, WASL_LIST_MULTI),
                  (std::vector<std::string>{"Alpha 1", "Charlie 3", "Bravo 2"}));
        d.click(idc_cancel);
    });
    EXPECT_FALSE(std::filesystem::exists(wa_dir + "wawell.srt"));
}

TEST_F(SelectorActions, SortKeptInTheFolderIsReadNextTime) {
    run(1, [](t::dialog_driver& d) {
        t::on_next_dialog([](t::dialog_driver& s) {
            s.click(WA_SORT_DESC_FIRST); // WELLNAME descending
            s.click(WA_SORT_OK);
        });
        t::answer_next_box(id_yes);
        d.click(WASL_SORT);
        d.click(idc_cancel);
    });
    // An assert, since the second run has no meaning unless the first one stored its order.
    ASSERT_TRUE(std::filesystem::exists(wa_dir + "wawell.srt"));
    // No sort input is given this time, so the reversed names must come from what the first run
    // kept.
    run(1, [](t::dialog_driver& d) {
        EXPECT_EQ(items(d, WASL_LIST_MULTI),
                  (std::vector<std::string>{"Charlie 3", "Bravo 2", "Alpha 1"}));
        d.click(idc_cancel);
    });
}

// Two wells are selected and answered differently, which shows that the question goes through the
// names one at a time and that an answer touches just its own well.
TEST_F(SelectorActions, DeleteAsksAndRemovesTheEntryAndItsFile) {
    run(1, [](t::dialog_driver& d) {
        send_dlg_item_message(d.handle(), WASL_LIST_MULTI, lb_setsel, 0, -1);
        send_dlg_item_message(d.handle(), WASL_LIST_MULTI, lb_setsel, 1, 0);
        send_dlg_item_message(d.handle(), WASL_LIST_MULTI, lb_setsel, 1, 1);
        t::on_next_dialog([](t::dialog_driver& q) {
            EXPECT_EQ(q.caption(), "File Deletion");
            EXPECT_EQ(q.text(WA_DELETE_TEXT), "Delete well file:  Alpha 1");
            EXPECT_TRUE(q.enabled(WA_DELETE_YES_ALL));
            q.save_png("wasel-delete-question");
            // No does not close the dialog: it moves on to the next selected name, so the same
            // driver sees the text change from Alpha 1 to Bravo 2. The answer to the last name
            // ends it.
            q.click(WA_DELETE_NO);
            EXPECT_EQ(q.text(WA_DELETE_TEXT), "Delete well file:  Bravo 2");
            EXPECT_FALSE(q.enabled(WA_DELETE_YES_ALL)) << "one name left";
            q.click(WA_DELETE_YES);
        });
        d.click(WASL_DELETE);
        EXPECT_EQ(items(d, WASL_LIST_MULTI), (std::vector<std::string>{"Alpha 1", "Charlie 3"}));
        EXPECT_EQ(d.text(WASL_COUNT), "(2)");
        EXPECT_EQ(d.text(WASL_NAME_EDIT), "Charlie 3") << "the line after the deleted one";
        d.click(idc_cancel);
    });
    EXPECT_FALSE(std::filesystem::exists(wa_dir + "bravo2.wr3"));
    EXPECT_TRUE(std::filesystem::exists(wa_dir + "alpha1.wr3"));
    // The list file is read back from disk, because the list box alone would not show whether the
    // entry had also gone from the file. The count is compared with the whole standard set, which
    // holds other kinds of entry besides wells.
    wa_list_image image;
    ASSERT_TRUE(wa_read_list(wa_dir.c_str(), &image));
    EXPECT_EQ(image.entries.size(), standard_entries().size() - 1);
}

// A name that still has a value afterwards is one to delete; No empties it. Cancel empties the
// current name and those after it but leaves earlier answers: Yes then Cancel on a, b, c gives a
// value, empty, empty.
TEST(DeleteQuestion, AnswersDecideWhichNamesStay) {
    // This test has no fixture, so it starts the user interface and installs the dialog resources
    // itself before a dialog can open.
    t::start_ui();
    fenwold_resources_install();
    using answers = std::vector<int>;
    struct {
        answers clicks;
        std::vector<bool> kept;
    } cases[] = {
        {{WA_DELETE_YES, WA_DELETE_NO, WA_DELETE_YES}, {true, false, true}},
        {{WA_DELETE_YES_ALL}, {true, true, true}},
        {{WA_DELETE_YES, idc_cancel}, {true, false, false}},
    };
    for (auto& c : cases) {
        std::vector<std::optional<std::string>> names = {"a", "b", "c"};
        t::on_next_dialog([&](t::dialog_driver& q) {
            for (int id : c.clicks)
                q.click(id);
        });
        // The result is 1 in the Cancel case too, so a caller has to look at the names and not at
        // the return value to learn what was refused.
        EXPECT_EQ(delete_question(nullptr, "well file", &names), 1);
        for (size_t i = 0; i < 3; ++i)
            EXPECT_EQ(names[i].has_value(), c.kept[i]) << i;
    }
    // With a single name there is nothing further for "yes to all" to cover, so that button is
    // disabled from the start and not just on the last of several names.
    std::vector<std::optional<std::string>> one = {"only"};
    t::on_next_dialog([](t::dialog_driver& q) {
        EXPECT_FALSE(q.enabled(WA_DELETE_YES_ALL));
        q.click(WA_DELETE_YES);
    });
    delete_question(nullptr, "well file", &one);
}

// The text of a PDF, through the poppler tools when they are installed.
std::string pdf_text(const std::string& pdf, const std::string& out) {
    // When the tool can't be run the result is an empty string, which the print test takes as its
    // reason to skip. The layout option keeps words on one printed line together in the text.
    if (!fwtest::run_program("pdftotext", {"-layout", pdf, out})) return {};
    return fwtest::read_bytes(out);
}

// Printing goes to a PDF of its own name, while a file that already has the default name of the
// text listing must come through unchanged.
TEST_F(SelectorActions, PrintMakesAPdfAndLeavesTheFoldersListFileAlone) {
    fwtest::write_bytes(wa_dir + "well_list.txt", "my own notes\n");
    run(1, [](t::dialog_driver& d) {
        t::on_next_dialog([](t::dialog_driver& o) {
            EXPECT_EQ(o.caption(), "Print Well List");
            EXPECT_TRUE(o.checked(WA_PRINT_TO_FILE));
            EXPECT_TRUE(o.checked(WA_PRINT_SHORT));
            EXPECT_FALSE(o.visible(WA_PRINT_NONE));
            o.save_png("wasel-print-options");
            // Choosing the printer makes the path meaningless, so its field is disabled as soon as
            // the button is clicked, before OK.
            o.click(WA_PRINT_TO_PRINTER);
            EXPECT_FALSE(o.enabled(WA_PRINT_PATH));
            o.click(WA_PRINT_LONG);
            o.click(idc_ok);
        });
        // Handlers are used up in the order they were queued: first the options, then the print
        // dialog, then the box shown while printing. All three must be in place before the click
        // on Print.
        t::on_next_dialog([](t::dialog_driver& p) { p.accept(); }); // the print dialog
        t::on_next_dialog([](t::dialog_driver& box) { box.save_png("wasel-printing"); });
        d.click(WASL_PRINT);
        d.click(idc_cancel);
    });
    EXPECT_EQ(fwtest::read_bytes(wa_dir + "well_list.txt"), "my own notes\n");
    std::string pdf = wa_dir + "well_list.pdf";
    // The signature is checked before the text, so a run without pdftotext still proves that a PDF
    // was made and skips just the check of its contents.
    ASSERT_EQ(fwtest::read_bytes(pdf).substr(0, 4), "%PDF");
    std::string text = pdf_text(pdf, dir.file("printed.txt"));
    if (text.empty()) GTEST_SKIP() << "pdftotext is not installed";
    for (const char* expected : {"Velk Work Area List", "Alpha 1", "Bravo 2", "Charlie 3", "alpha1.wr3",
                                 "GR", "1000.000 - 1500.000", "Page 1."})
        EXPECT_NE(text.find(expected), std::string::npos) << expected << "\n" << text;
}

TEST_F(SelectorActions, SaveToFileWritesTheListAndNamesIt) {
    // The blank in the file name makes sure the path is taken whole from the edit field and not
    // cut at the first space.
    std::string target = dir.file("saved list.txt");
    run(1, [&](t::dialog_driver& d) {
        t::on_next_dialog([&](t::dialog_driver& o) {
            EXPECT_EQ(o.text(WA_PRINT_PATH), wa_dir + "well_list.txt");
            o.type(WA_PRINT_PATH, target);
            o.click(idc_ok);
        });
        d.click(WASL_PRINT);
        d.click(idc_cancel);
    });
    std::string text = fwtest::read_bytes(target);
    // Searching backwards from position 0 can match only at the very start, so this is a prefix
    // test. What follows the two tabs is left unchecked.
    EXPECT_EQ(text.rfind("Velk Work Area List\t\t", 0), 0u);
    EXPECT_NE(text.find("Well Files  in  " + wa_dir + "\n"), std::string::npos);
    // The block is compared with its padding, tabs and closing blank line. A well without an
    // identifier keeps its UWI/API line with nothing after the label, so the number of lines stays
    // the same.
    EXPECT_NE(text.find("Alpha 1                         Filename:  alpha1.wr3\n"
                        "\tUWI/API:  \n"
                        "\tTops:  exist   Check Shots:  none   TVD:  none   Deviation:  none\n"
                        "\tSynthetics:  none\n"
                        "\tGR, DT\n\n"),
              std::string::npos)
        << text;
    ASSERT_FALSE(t::boxes().empty());
    EXPECT_EQ(t::boxes().back().text, "Finished printing Work Area list in:\n" + target);
}

TEST_F(SelectorActions, ListTextOfCrossSectionsAndDamagedFiles) {
    // The second name holds a printf conversion on purpose: used as a format it would ask for an
    // argument that isn't there, instead of coming out as the two characters %s.
    std::vector<wa_entry> xsecs = {entry("XSECNAME:", "North Line", "xsec_sys", "north.xs1"),
                                   entry("XSECNAME:", "Gone %s", "xsec_sys", "gone.xs1")};
    std::string none = wasl_list_text(wa_dir, 2, xsecs, WASL_CURVES_NONE, false, "now");
    EXPECT_NE(none.find("    Well 1    XW-1                            Depths:  1000.000 - 2000.000 M\n"),
              std::string::npos)
        << none;
    std::string long_form = wasl_list_text(wa_dir, 2, xsecs, WASL_CURVES_LONG, true, "now");
    EXPECT_NE(long_form.find("    Well 2    XW-2                          \n"), std::string::npos) << long_form;
    EXPECT_NE(none.find("Gone %s                         Filename:  gone.xs1\n"
                        "\tBad Data encountered in file: file may be corrupted\n"),
              std::string::npos)
        << "a name is written as text, never as a format";
}

TEST_F(SelectorActions, PrintWithoutEntriesSaysSo) {
    // No dialog is queued here, because an empty list is reported in a box before any options are
    // asked for.
    print_work_area(0, wa_dir, 1, {});
    ASSERT_EQ(t::boxes().size(), 1u);
    EXPECT_EQ(t::boxes()[0].text, "There currently are NO well files in this directory");
}

TEST_F(SelectorActions, CrossSectionPickerAddsWellsTwiceAndReturnsThem) {
    int r = run(16, [](t::dialog_driver& d) {
        EXPECT_TRUE(d.visible(WASL_LIST_SINGLE));
        EXPECT_FALSE(d.enabled(WASL_DELETE));
        EXPECT_FALSE(d.enabled(WASL_REMOVE));
        d.double_click(WASL_LIST_SINGLE, 2);
        d.double_click(WASL_LIST_SINGLE, 2);
        d.double_click(WASL_LIST_SINGLE, 0);
        EXPECT_EQ(items(d, WASL_CHOSEN), (std::vector<std::string>{"Charlie 3", "Charlie 3", "Alpha 1"}));
        d.save_png("wasel-cross-section-wells");
        d.select(WASL_CHOSEN, 1);
        EXPECT_TRUE(d.enabled(WASL_REMOVE));
        d.click(WASL_REMOVE);
        EXPECT_EQ(d.count(WASL_CHOSEN), 2);
        d.click(idc_ok);
    });
    EXPECT_EQ(r, 0);
    EXPECT_EQ(names, (std::vector<std::string>{wa_dir + "charlie3.wr3", wa_dir + "alpha1.wr3"}));
    EXPECT_STRNE(folder, "") << "the folder stays";
}

// A well passed in appears under a different name, BRAVO-2, from the Bravo 2 of the work area
// list, while one added from the list keeps its list name. Both come back as full paths, the given
// well first.
TEST_F(SelectorActions, SyntheticsPickerShowsTheWellsPassedIn) {
    std::vector<std::string> given = {wa_dir + "bravo2.wr3"};
    int r = run(1024, [](t::dialog_driver& d) {
        EXPECT_EQ(d.caption(), "Brisvane Synthetics Well File Selector");
        EXPECT_EQ(items(d, WASL_CHOSEN), std::vector<std::string>{"BRAVO-2"});
        send_dlg_item_message(d.handle(), WASL_LIST_MULTI, lb_setsel, 0, -1);
        send_dlg_item_message(d.handle(), WASL_LIST_MULTI, lb_setsel, 1, 0);
        d.click(WASL_ADD);
        EXPECT_EQ(items(d, WASL_CHOSEN), (std::vector<std::string>{"BRAVO-2", "Alpha 1"}));
        d.save_png("wasel-synthetics-wells");
        d.click(idc_ok);
    }, 1, nullptr, &given);
    EXPECT_EQ(r, 0);
    EXPECT_EQ(names, (std::vector<std::string>{wa_dir + "bravo2.wr3", wa_dir + "alpha1.wr3"}));
    std::vector<std::string> kept = given;
    // A second run on the same well, now cancelled. Elsewhere a cancelled selector hands back no
    // names, so this mode needs its own check.
    r = run(1024, [](t::dialog_driver& d) { d.click(idc_cancel); }, 1, nullptr, &kept);
    EXPECT_EQ(r, wasel_cancelled);
    EXPECT_EQ(names, given) << "mode 1024 leaves the caller's names on Cancel";
    EXPECT_EQ(count, 1);
}

TEST_F(SelectorActions, ASelectorOpenedFromInsideAnotherWorksAndClosesCleanly) {
    std::vector<std::string> inner_names;
    int inner_result = 0;
    int r = run(2, [&](t::dialog_driver& outer) {
        // The outer selector's information must have arrived before the inner one opens, so that
        // its background work is known to run at that point.
        ASSERT_TRUE(wait_info(outer, "FILENAME:"));
        // An import dialog run from the selector asks for a well.
        t::on_next_dialog([](t::dialog_driver& inner) {
            EXPECT_EQ(inner.caption(), "Well File Selector");
            inner.select(WASL_LIST_MULTI, 1);
            EXPECT_TRUE(wait_info(inner, "bravo2.wr3"));
            inner.double_click(WASL_LIST_MULTI, 1);
        });
        // The inner call writes its folder, count and names back to the caller, so it gets
        // variables of its own; sharing the fixture's would mix up the two results.
        char inner_folder[wasel_folder_size];
        std::snprintf(inner_folder, sizeof inner_folder, "%s", wa_dir.c_str());
        int inner_count = 100;
        // This call does not return until the inner selector has closed, so the lines after it see
        // the outer dialog as the inner one left it.
        inner_result = work_area_sel(outer.handle(), 1, &inner_count, inner_folder, &inner_names, nullptr);
        // The outer selector still has its threads and entries.
        ASSERT_TRUE(outer.is_open());
        EXPECT_EQ(items(outer, WASL_LIST_MULTI), std::vector<std::string>{"North Line"});
        outer.select(WASL_LIST_MULTI, 0);
        // The information list is emptied first. Otherwise the text from before the inner selector
        // could satisfy the wait below without the outer workers having answered the new request.
        send_dlg_item_message(outer.handle(), WASL_INFO_LIST, lb_resetcontent, 0, 0);
        state(outer).workers->wasl_post_request(outer.handle(), &state(outer).entries[0], 2, state(outer).folder, 1);
        EXPECT_TRUE(wait_info(outer, "XW-1"));
        outer.double_click(WASL_LIST_MULTI, 0);
    });
    EXPECT_EQ(inner_result, 0);
    EXPECT_EQ(inner_names, std::vector<std::string>{wa_dir + "bravo2.wr3"});
    EXPECT_EQ(r, 0);
    EXPECT_EQ(names, std::vector<std::string>{wa_dir + "north.xs1"});
}

} // namespace
