// The data-type page framework: sections by line number, identifier or the
// file's edges, the column lists, the column check, templates, resets.
#include "tests/import/dialog/dialog_fixture.h"

#include "import/pages/dt_column_list.h"
#include "platform/ui/window.h"

namespace {
using namespace fwtest;
using plat::testing::dialog_driver;

// sample_log_text(40): 47 lines; "~A DEPTH GR RHOB" is line 2, data rows
// are lines 3..42, "~TOPS" is line 43, the tops lines 44 and 45 hold one
// comma each, "~END" is line 46.
class Pages : public ImportDialog {
  protected:
    void SetUp() override {
        ImportDialog::SetUp();
        path = write_file("well.txt", sample_log_text(40));
    }
    // Runs the steps on the TVD page (two columns, one datum) of a loaded file.
    void on_tvd(const std::function<void(dialog_driver&, dt_page&, CFenwoldDlg&)>& steps) {
        // path is read when this runs, so a test may point it at another file first, as the
        // wide-file test does. The load comes before the tab is picked, because loading resets the
        // pages. p drives the page's own window, where the numbered controls are.
        run([&](dialog_driver& d, CFenwoldDlg& dlg) {
            load(d, path);
            t::pick_tab(dlg.tab_control(), TAB_TVD);
            dt_page& page = dlg.page(TAB_TVD);
            dialog_driver p(page.handle());
            steps(p, page, dlg);
        });
    }
    std::string path;
};

// This refers to the page's live entry, not a copy, so reading it again after an action shows the
// new state and its address can be compared with the preview's active field.
const dt_descriptor& start_of(dt_page& p) {
    return p.descriptors()[0];
}
const dt_descriptor& end_of(dt_page& p) {
    return p.descriptors()[1];
}
const dt_descriptor& column(dt_page& p, int i) {
    return p.descriptors()[size_t(2 + i)];
}

// The user types one-based numbers and the page stores zero-based indexes, so "5" becomes 4, and "
// 7 " becomes 6 with its blanks ignored. Numbers outside the file are clamped, not refused: "-3"
// gives 0 and "9999" gives 46, the last line.
TEST_F(Pages, TypedLineNumbersAreKeptWithinTheFile) {
    struct line_case {
        const char* typed;
        int32_t line;
    };
    // Text that is no number is refused (dt_pages_test).
    const line_case cases[] = {{"5", 4}, {"0", 0}, {"-3", 0}, {" 7 ", 6}, {"9999", 46}};
    on_tvd([&](dialog_driver& p, dt_page& page, CFenwoldDlg&) {
        p.select(1320, DT_CHOICE_LINE);
        for (const line_case& c : cases) {
            p.type(1324, c.typed);
            p.focus(1326); // leaving the edit resolves it
            EXPECT_EQ(start_of(page).line, c.line) << c.typed;
            EXPECT_EQ(start_of(page).start, 0) << c.typed;
            EXPECT_EQ(start_of(page).end, 0) << c.typed;
        }
    });
}

TEST_F(Pages, LineNumbersGiveTheColumnsTheirRangeAndLists) {
    on_tvd([&](dialog_driver& p, dt_page& page, CFenwoldDlg&) {
        p.select(1320, DT_CHOICE_LINE);
        p.type(1324, "4");
        p.select(1321, DT_CHOICE_LINE);
        p.type(1325, "20");
        p.focus(1322);
        EXPECT_EQ(end_of(page).line, 19);
        for (int i = 0; i < 2; ++i) {
            EXPECT_EQ(column(page, i).line, 3) << i;
            EXPECT_EQ(column(page, i).end, 19) << "the 20th line is in the section";
            EXPECT_EQ(column(page, i).start, 0) << i;
        }
        // A data row such as "1000.0  40.00  2.300  0" has two blanks between fields, and a run of
        // blanks counts as one delimiter, which gives four fields. The list texts are one-based,
        // the selection zero-based.
        EXPECT_EQ(page.field_count(), 4);
        EXPECT_EQ(page.delimiter(), ' ');
        ASSERT_EQ(p.count(1322), 4);
        EXPECT_EQ(p.item_text(1322, 0), "1");
        EXPECT_EQ(p.item_text(1322, 3), "4");
        EXPECT_EQ(p.selection(1322), 0);
    });
}

TEST_F(Pages, IdentifiersStartAfterTheirLineAndEndBeforeIt) {
    on_tvd([&](dialog_driver& p, dt_page& page, CFenwoldDlg&) {
        p.select(1320, DT_CHOICE_IDENT);
        p.type(1324, "~A");
        p.select(1321, DT_CHOICE_IDENT);
        p.type(1325, "~TOPS");
        p.focus(1322);
        EXPECT_EQ(start_of(page).line, 3) << "the line after the identifier's";
        EXPECT_EQ(start_of(page).start, 0);
        EXPECT_EQ(start_of(page).end, 1);
        EXPECT_EQ(end_of(page).line, 44);
        EXPECT_EQ(column(page, 0).line, 3);
        EXPECT_EQ(column(page, 0).end, 42) << "the line before the end identifier's";
        EXPECT_EQ(page.field_count(), 4);
    });
    EXPECT_TRUE(t::boxes().empty());
}

TEST_F(Pages, EnteringAResolvedFieldScrollsThePreviewToIt) {
    on_tvd([&](dialog_driver& p, dt_page& page, CFenwoldDlg& dlg) {
        settle(dlg);
        p.select(1320, DT_CHOICE_IDENT);
        p.type(1324, "~TOPS");
        p.focus(1326);
        ASSERT_EQ(start_of(page).line, 44);
        AsciiView& view = dlg.preview();
        ASSERT_EQ(view.top_line(), 0u);
        p.focus(1324);
        // Together the two checks say top <= 43 < top + visible, without fixing where in the view
        // the line lands. With 20 visible lines, a top from 24 to 43 would pass.
        EXPECT_LE(view.top_line(), 43u);
        EXPECT_GT(view.top_line() + view.visible_lines(), 43u) << "the identifier's line is shown";
        EXPECT_EQ(t::scroll_position(dlg.item(IDC_PREVIEW_VBAR)), int(view.top_line()));
    });
}

// A refused text is remembered, so that leaving the edit again with it brings up no further box.
// Over the steps below the box count goes 1, 1, 2, 2, 3.
TEST_F(Pages, AnIdentifierNotInTheFileIsRefusedAndTheEditKeepsTheFocus) {
    on_tvd([&](dialog_driver& p, dt_page& page, CFenwoldDlg& dlg) {
        p.select(1320, DT_CHOICE_IDENT);
        p.type(1324, "~NOWHERE");
        p.focus(1326);
        t::pump();
        EXPECT_FALSE(dt_resolved(start_of(page)));
        EXPECT_TRUE(p.has_focus(1324));
        EXPECT_EQ(p.selected_text(1324), "~NOWHERE");
        EXPECT_EQ(dlg.preview().active(), &start_of(page)) << "the field stays active";
        EXPECT_EQ(t::boxes().size(), 1u);
        // Leaving it again with the same text is the same slip: no second box.
        p.focus(1326);
        t::pump();
        EXPECT_EQ(t::boxes().size(), 1u);
        // Another text not in the file is another slip.
        p.focus(1324);
        p.type(1324, "~ELSEWHERE");
        p.focus(1326);
        t::pump();
        EXPECT_EQ(t::boxes().size(), 2u);
        // Once a text in the file was taken, the same slip made again is said
        // again.
        p.focus(1324);
        p.type(1324, "~A");
        p.focus(1326);
        t::pump();
        EXPECT_TRUE(dt_resolved(start_of(page)));
        p.focus(1324);
        // "~ELSEWHERE" was also the last text refused; it gets a box again because the accepted
        // "~A" came in between.
        p.type(1324, "~ELSEWHERE");
        p.focus(1326);
        t::pump();
        EXPECT_EQ(t::boxes().size(), 3u);
    });
    ASSERT_GE(t::boxes().size(), 1u);
    EXPECT_EQ(t::boxes()[0].text, "Please enter an identifier that exists within the ASCII file.");
    EXPECT_EQ(t::boxes()[0].caption, "User Defined ASCII");
}

// An edge needs no text, so each choice takes effect at once and no edit has to be left. The
// columns carry the marker dt_file_edge for both ends rather than the indexes 0 and 46.
TEST_F(Pages, TheFilesEdgesMakeTheWholeFileTheSection) {
    on_tvd([&](dialog_driver& p, dt_page& page, CFenwoldDlg&) {
        p.select(1320, DT_CHOICE_EDGE);
        EXPECT_FALSE(p.enabled(1324));
        p.select(1321, DT_CHOICE_EDGE);
        for (int i = 0; i < 2; ++i) {
            EXPECT_EQ(column(page, i).line, dt_file_edge);
            EXPECT_EQ(column(page, i).end, dt_file_edge);
        }
        // The first line splits at its blanks into WELL, NAME:, TEST and 7. A data row has four
        // fields as well, so the number alone does not tell the two lines apart.
        EXPECT_EQ(page.field_count(), 4) << "taken from line 0, \"WELL NAME: TEST 7\"";
        // Choosing an identifier instead forgets the columns.
        p.select(1320, DT_CHOICE_IDENT);
        EXPECT_TRUE(p.enabled(1324));
        EXPECT_EQ(column(page, 0).line, dt_unset);
        EXPECT_EQ(p.count(1322), 0);
    });
}

TEST_F(Pages, EnteringAColumnChecksEveryLineOfTheSection) {
    on_tvd([&](dialog_driver& p, dt_page&, CFenwoldDlg&) {
        // Rows 3..42 and the "~TOPS" line: the fourth field is missing there.
        p.select(1320, DT_CHOICE_LINE);
        p.type(1324, "4");
        p.select(1321, DT_CHOICE_LINE);
        p.type(1325, "44");
        p.focus(1326);
        p.select(1323, 3);
        p.focus(1323);
        t::pump();
        EXPECT_TRUE(p.has_focus(1320)) << "the focus went to the start choice";
    });
    ASSERT_EQ(t::boxes().size(), 1u);
    EXPECT_EQ(t::boxes()[0].text, "WARNING:\n   Line:44\nDoes not conform to your definitions of\n"
                                  "start and end of the data section!");
}

TEST_F(Pages, TypingInAResolvedEditUnresolvesItUntilItIsLeft) {
    on_tvd([&](dialog_driver& p, dt_page& page, CFenwoldDlg& dlg) {
        p.select(1320, DT_CHOICE_LINE);
        p.type(1324, "4");
        p.focus(1326);
        ASSERT_TRUE(dt_resolved(start_of(page)));
        p.type(1324, "7");
        EXPECT_FALSE(dt_resolved(start_of(page)));
        EXPECT_EQ(dlg.preview().active(), &start_of(page));
        p.focus(1326);
        EXPECT_EQ(start_of(page).line, 6);
        EXPECT_NE(dlg.preview().active(), &start_of(page)) << "leaving the field releases it";
    });
}

// In a dialog Enter normally presses the default button and Escape cancels. The page sits inside
// the main dialog, so neither key may close that dialog or alter the edit.
TEST_F(Pages, EnterAndEscapeInsideAPageChangeNothing) {
    on_tvd([&](dialog_driver& p, dt_page& page, CFenwoldDlg& dlg) {
        p.select(1320, DT_CHOICE_LINE);
        p.type(1324, "4");
        p.key(plat::vk_return);
        p.key(plat::vk_escape);
        EXPECT_TRUE(plat::is_window_visible(dlg.handle()));
        EXPECT_EQ(p.text(1324), "4");
        EXPECT_EQ(page.start_choice(), DT_CHOICE_LINE);
    });
    EXPECT_TRUE(t::boxes().empty());
}

// The limit itself belongs to the range: 99999 is taken, 100000 is not. The focus is checked after
// a pump, because its return to the edit may wait for queued messages.
TEST_F(Pages, ADatumOutOfRangeIsRefused) {
    on_tvd([&](dialog_driver& p, dt_page& page, CFenwoldDlg&) {
        p.type(1326, "100000");
        p.focus(1320);
        EXPECT_NE(page.datum_values()[0], 100000.0f);
        t::pump();
        EXPECT_TRUE(p.has_focus(1326)) << "back to the value refused";
        p.type(1326, "99999");
        p.focus(1320);
        EXPECT_EQ(page.datum_values()[0], 99999.0f);
    });
    ASSERT_GE(t::boxes().size(), 1u);
    EXPECT_EQ(t::boxes()[0].text, "Please enter a number from -99999 to 99999.");
}

// A second load needs the main dialog's driver, so this test calls run itself instead of on_tvd.
// Loading the same path again still counts as a new file.
TEST_F(Pages, ANewFileResetsEveryPage) {
    run([&](dialog_driver& d, CFenwoldDlg& dlg) {
        load(d, path);
        dt_page& page = dlg.page(TAB_TVD);
        dialog_driver p(page.handle());
        t::pick_tab(dlg.tab_control(), TAB_TVD);
        p.select(1320, DT_CHOICE_LINE);
        p.type(1324, "4");
        p.select(1321, DT_CHOICE_EDGE);
        load(d, path);
        EXPECT_EQ(page.start_choice(), -1);
        EXPECT_EQ(page.end_choice(), -1);
        EXPECT_EQ(p.selection(1320), -1);
        EXPECT_EQ(p.text(1324), "");
        EXPECT_FALSE(p.enabled(1324));
        EXPECT_EQ(p.selection(1322), -1);
        // A reset clears the positions but keeps each entry tied to its control. The start entry
        // goes back to the kind DT_BOF_EOF although a line number had been chosen.
        for (const dt_descriptor& desc : page.descriptors()) {
            EXPECT_FALSE(dt_resolved(desc)) << desc.key;
            EXPECT_NE(desc.control, 0u) << desc.key;
        }
        EXPECT_EQ(start_of(page).kind, DT_BOF_EOF);
        EXPECT_EQ(column(page, 0).kind, DT_COLUMN);
    });
}

// A line of 12000 fields: the lists offer the first ten thousand, and any
// field is reached by typing its number.
TEST_F(Pages, ColumnListsAreBoundedAndFarFieldsAreTyped) {
    std::string row;
    for (int i = 1; i <= 12000; ++i)
        row += std::to_string(i) + (i < 12000 ? " " : "\r\n");
    path = write_file("wide.txt", "WIDE\r\n" + row + row + row);
    on_tvd([&](dialog_driver& p, dt_page& page, CFenwoldDlg&) {
        p.select(1320, DT_CHOICE_LINE);
        p.type(1324, "2");
        p.focus(1326);
        p.select(1321, DT_CHOICE_EDGE);
        EXPECT_EQ(page.field_count(), 12000);
        ASSERT_EQ(p.count(1323), dt_column_list_limit);
        EXPECT_EQ(p.item_text(1323, dt_column_list_limit - 1),
                  std::to_string(dt_column_list_limit));
        // Typed numbers are one-based: "11321" becomes field 11320, past the list's entries, and
        // "12000" is the last field there is. "12001" and "0" leave the column unset instead of
        // being clamped as line numbers are.
        struct {
            const char* typed;
            int32_t field;
        } cases[] = {{"11321", 11320}, {"12000", 11999}, {"12", 11}, {"12001", dt_unset},
                     {"0", dt_unset}, {"x", dt_unset}};
        for (const auto& c : cases) {
            SCOPED_TRACE(c.typed);
            p.type(1323, c.typed);
            EXPECT_EQ(column(page, 1).start, c.field);
        }
        p.select(1323, 7);
        EXPECT_EQ(column(page, 1).start, 7) << "a listed field is still picked";

        // A template's far field is shown as its number.
        std::vector<dt_descriptor>& desc = page.descriptors();
        // The positions go into the entries before apply_section is called; the choices and
        // identifier texts are its arguments. Field 10999 has no list entry, so its one-based
        // number is shown as text and the list does not grow.
        desc[0].line = 1;
        desc[2].start = 0;
        desc[3].start = 10999;
        std::string report;
        EXPECT_EQ(page.apply_section(report, DT_CHOICE_LINE, DT_CHOICE_EDGE, "", ""), 1) << report;
        EXPECT_EQ(p.count(1323), dt_column_list_limit);
        EXPECT_EQ(p.text(1323), "11000");
        EXPECT_EQ(desc[3].start, 10999);
    });
}

TEST_F(Pages, TemplatesFillTheSectionOrReportWhatDoesNotFit) {
    on_tvd([&](dialog_driver& p, dt_page& page, CFenwoldDlg&) {
        std::vector<dt_descriptor>& desc = page.descriptors();
        // The template's positions: rows 4..21, the TVD in the sixth field.
        desc[0].line = 3;
        desc[1].line = 20;
        desc[2].start = 0;
        desc[3].start = 5;
        std::string report;
        EXPECT_EQ(page.apply_section(report, DT_CHOICE_LINE, DT_CHOICE_LINE, "", ""), 0);
        EXPECT_EQ(report, "   [TVD] The selected column for True Vertical Depth does not exist in "
                          "the ASCII file.\n");
        EXPECT_EQ(desc[3].start, 3) << "the last field there is";
        EXPECT_EQ(p.selection(1323), 3);
        EXPECT_EQ(p.text(1324), "4");
        EXPECT_EQ(p.text(1325), "21");
        EXPECT_TRUE(p.enabled(1325));
        EXPECT_EQ(page.start_choice(), DT_CHOICE_LINE);
        EXPECT_FALSE(page.busy());

        // Identifiers are looked up again in the file; one that is missing
        // stops the page with its line.
        report.clear();
        EXPECT_EQ(page.apply_section(report, DT_CHOICE_IDENT, DT_CHOICE_IDENT, "~A", "~MISSING"), 0);
        EXPECT_EQ(report, "   [TVD] The end identifier does not exist within the ASCII file.\n");
        EXPECT_EQ(desc[0].line, 3);
        report.clear();
        desc[1].line = 47;
        EXPECT_EQ(page.apply_section(report, DT_CHOICE_EDGE, DT_CHOICE_LINE, "", ""), 0);
        EXPECT_EQ(report, "   [TVD] The ending data row is past the end of the ASCII file.\n");
        EXPECT_FALSE(page.busy()) << "the page answers its user again";
        p.select(1320, DT_CHOICE_EDGE);
        EXPECT_EQ(desc[0].line, dt_file_edge);
    });
}

} // namespace
