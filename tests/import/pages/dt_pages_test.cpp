// The data-type pages other than the logs page, each filled as a user
// would: by typing and by dragging in the preview, with values the page
// takes and values it refuses; their template checks; the well information
// page; the check-shot time settings.
#include "tests/import/dialog/dialog_fixture.h"

#include "import/pages/dt_cshot.h"
#include "import/pages/dt_datum_pages.h"
#include "import/pages/dt_winfo.h"
#include "platform/ui/window.h"

#include <cstring>

namespace {
using namespace fwtest;
using plat::testing::dialog_driver;

// sample_log_text(40): 0 "WELL NAME: TEST 7", 1 "KB: 120.5",
// 2 "~A DEPTH GR RHOB", 3..42 "1000.0  40.00  2.300  0" ..., 43 "~TOPS",
// 44 "1003.5,Upper Sand", 45 "1010.0,Lower Shale", 46 "~END".
constexpr int first_row = 3;
// This is the end identifier's line in the dragged sections, which makes tops_line - 1, or 42, the
// last data row.
constexpr int tops_line = 43;
// The column of a character of each field of a data row.
constexpr int field_column[] = {2, 10, 17, 22};

const char* const no_ident = "Please enter an identifier that exists within the ASCII file.";
const char* const range = "Please enter a number from -99999 to 99999.";
const char* const line_number = "A Line Number is the number of a line of the file: type it in digits.";

// What the shared tests need to drive one section page. columns[i] belongs to descriptor 2 + i and
// datums[j] to datum_values()[j], so their order matters: for check shots the list 1308 comes
// before 1307. tag and last_column are the parts of a report line that differ from page to page.
struct page_spec {
    dt_tab tab;
    const char* name;
    int start_combo, start_edit, end_combo, end_edit;
    std::vector<int> columns; // in descriptor order
    std::vector<int> datums;  // the datum edits
    int units;
    const char* tag;
    const char* last_column; // its name in report lines
    const char* start_missing;
    const char* end_missing;
    int import_box;
};

// Some tests take tops and check shots by position, as entries 0 and 1, so a new page goes after
// those two. Check shots alone have a second datum; the deviation pages have three columns, the
// others two.
const page_spec section_pages[] = {
    {TAB_TOPS, "tops", 1150, 1152, 1151, 1153, {1155, 1156}, {1154}, 1157, "[TOPS]", "Labels",
     no_ident, no_ident, 1158},
    {TAB_CHECK_SHOTS, "check-shots", 1300, 1302, 1301, 1303, {1308, 1307}, {1304, 1305}, 1309,
     "[CHECKSHOTS]", "Time Values",
     "Please enter a start identifier that exists within the ASCII file.",
     "Please enter an end identifier that exists within the ASCII file.", 1310},
    {TAB_TVD, "tvd", 1320, 1324, 1321, 1325, {1322, 1323}, {1326}, 1328, "[TVD]",
     "True Vertical Depth", no_ident, no_ident, 1327},
    {TAB_DEV_XYZ, "deviation-xyz", 1200, 1202, 1201, 1203, {1205, 1206, 1207}, {1204}, 1208,
     "[DEVIATION (X,Y,Z)]", "Z", no_ident, no_ident, 1209},
    {TAB_DEV_IAD, "deviation-iad", 1250, 1252, 1251, 1253, {1255, 1256, 1257}, {1254}, 1258,
     "[DEVIATION (INCL,AZIM,MD)]", "Azimuth",
     "Please enter an identifier that exists within the ASCII file", no_ident, 1259},
};

// On a section page 0 is the start, 1 the end, and the columns follow. The well information test
// uses the same call with 0 for the name and 1 for the KB.
const dt_descriptor& desc(dt_page& p, size_t i) {
    return p.descriptors()[i];
}

class PageClasses : public ImportDialog {
  protected:
    void SetUp() override {
        ImportDialog::SetUp();
        path = write_file("well.txt", sample_log_text(40));
    }
    // Runs the steps on a loaded file.
    void loaded(const steps_t& steps) {
        // Each call loads the file anew, which resets the pages. Within a call the pages share one
        // dialog, so a test that leaves a slip in one page has to mend it before going on to the
        // next.
        run([&](dialog_driver& d, CFenwoldDlg& dlg) {
            load(d, path);
            settle(dlg);
            steps(d, dlg);
        });
    }
    static dialog_driver open_page(CFenwoldDlg& dlg, dt_tab tab) {
        t::pick_tab(dlg.tab_control(), tab);
        return dialog_driver(dlg.page(tab).handle());
    }
    // Drags over characters first..last of a line, scrolled into sight.
    static void drag_chars(CFenwoldDlg& dlg, int line, int first, int last) {
        // The scroll has to be done before px and py are asked where the characters are. last is
        // included: 4 to 8 on "KB: 120.5" picks "120.5", and first may equal last to pick one
        // character.
        dlg.preview().ensure_visible(true, line, 0);
        settle(dlg);
        t::drag(dlg.preview().handle(), px(dlg, first), py(dlg, line), px(dlg, last), py(dlg, line));
        t::pump();
    }
    std::string path;
};

TEST_F(PageClasses, EverySectionPageTakesWhatIsTyped) {
    loaded([&](dialog_driver& d, CFenwoldDlg& dlg) {
        for (const page_spec& s : section_pages) {
            SCOPED_TRACE(s.name);
            dt_page& page = dlg.page(s.tab);
            dialog_driver p = open_page(dlg, s.tab);
            p.select(s.start_combo, DT_CHOICE_IDENT);
            p.type(s.start_edit, "~A");
            p.select(s.end_combo, DT_CHOICE_LINE);
            p.type(s.end_edit, "20");
            p.focus(s.columns[0]);
            EXPECT_EQ(desc(page, 0).kind, DT_IDENT);
            EXPECT_EQ(desc(page, 0).line, first_row);
            EXPECT_EQ(desc(page, 0).end, 1) << "the identifier's last column";
            EXPECT_EQ(desc(page, 1).kind, DT_LINE);
            EXPECT_EQ(desc(page, 1).line, 19);
            for (size_t i = 0; i < s.columns.size(); ++i) {
                ASSERT_EQ(p.count(s.columns[i]), 4);
                // Column i takes field i + 1, so no choice equals the default field 0, and two
                // columns mixed up would show.
                p.select(s.columns[i], int(i) + 1);
            }
            p.select(s.units, 1);
            // 99999.5 is above the 99999 allowed for a first datum; the time datum takes it
            // because its own limit is 99999.9. The last value typed is read when the focus leaves
            // its edit.
            for (size_t j = 0; j < s.datums.size(); ++j)
                p.type(s.datums[j], j == 0 ? "-25.5" : "99999.5");
            p.focus(s.start_combo);
            for (size_t i = 0; i < s.columns.size(); ++i) {
                const dt_descriptor& c = desc(page, 2 + i);
                EXPECT_EQ(c.control, p.item(s.columns[i]));
                EXPECT_EQ(c.line, first_row);
                EXPECT_EQ(c.start, int(i) + 1);
                EXPECT_EQ(c.end, 19);
            }
            EXPECT_EQ(page.datum_values()[0], -25.5f);
            if (s.datums.size() > 1) {
                EXPECT_EQ(page.datum_values()[1], 99999.5f) << "the time datum";
            }
            EXPECT_EQ(*page.choice_of(s.units), 1);
            p.click(s.import_box);
            EXPECT_TRUE(page.imported());
            settle(dlg);
            d.save_png(std::string("import-page-") + s.name + "-typed");
            page.set_imported(false);
            EXPECT_FALSE(p.checked(s.import_box));
        }
    });
    // The message is built only when the check fails, so front() is not called on an empty list.
    EXPECT_TRUE(t::boxes().empty()) << t::boxes().front().text;
}

TEST_F(PageClasses, EverySectionPageTakesWhatIsDragged) {
    loaded([&](dialog_driver& d, CFenwoldDlg& dlg) {
        for (const page_spec& s : section_pages) {
            SCOPED_TRACE(s.name);
            dt_page& page = dlg.page(s.tab);
            dialog_driver p = open_page(dlg, s.tab);
            p.select(s.start_combo, DT_CHOICE_LINE);
            p.focus(s.start_edit);
            drag_chars(dlg, first_row, 4, 9);
            EXPECT_EQ(p.text(s.start_edit), "4");
            EXPECT_EQ(desc(page, 0).line, first_row);
            EXPECT_TRUE(p.has_focus(s.end_combo)) << "a pick moves on to the next field";

            p.select(s.end_combo, DT_CHOICE_IDENT);
            p.focus(s.end_edit);
            drag_chars(dlg, tops_line, 0, 4);
            EXPECT_EQ(p.text(s.end_edit), "~TOPS");
            // As with a typed identifier, the entry holds the line after it, 44, and end is the
            // last of the five characters.
            EXPECT_EQ(desc(page, 1).line, tops_line + 1);
            EXPECT_EQ(desc(page, 1).end, 4);

            // Each column from the last data row, the focus running on.
            const int row = tops_line - 1;
            for (size_t i = 0; i < s.columns.size(); ++i) {
                EXPECT_TRUE(p.has_focus(s.columns[i])) << i;
                // The fields are taken from the right, 3, 2, 1 for three columns and 2, 1 for two,
                // so their order differs from that of the lists and the default field 0 is not
                // among them.
                int field = int(s.columns.size() - i);
                drag_chars(dlg, row, field_column[field], field_column[field]);
                EXPECT_EQ(desc(page, 2 + i).start, field);
                EXPECT_EQ(desc(page, 2 + i).line, first_row);
                EXPECT_EQ(desc(page, 2 + i).end, row) << "the line before the end identifier's";
                EXPECT_EQ(p.selection(s.columns[i]), field);
            }
            // The datums from "KB: 120.5" and "WELL NAME: TEST 7".
            EXPECT_TRUE(p.has_focus(s.datums[0]));
            drag_chars(dlg, 1, 4, 8);
            // Character 16 of "WELL NAME: TEST 7" is the 7. The pick before has already moved the
            // focus on to the time datum, so nothing sets it here.
            if (s.datums.size() > 1) drag_chars(dlg, 0, 16, 16);
            EXPECT_TRUE(p.has_focus(s.units));
            EXPECT_EQ(page.datum_values()[0], 120.5f);
            if (s.datums.size() > 1) {
                EXPECT_EQ(page.datum_values()[1], 7.0f);
            }
            settle(dlg);
            d.save_png(std::string("import-page-") + s.name + "-dragged");

            // Text that is no number is refused and the datum keeps the focus.
            size_t before = t::boxes().size();
            p.focus(s.datums[0]);
            // Characters 11 to 14 are "TEST". The refusal leaves the 120.5 taken before in place.
            drag_chars(dlg, 0, 11, 14);
            ASSERT_EQ(t::boxes().size(), before + 1);
            EXPECT_EQ(t::boxes().back().text, "Please enter a number.");
            EXPECT_TRUE(p.has_focus(s.datums[0]));
            EXPECT_EQ(page.datum_values()[0], 120.5f);
            p.type(s.datums[0], "120.5"); // mended, so the next page starts clean
            p.focus(s.start_combo);
        }
    });
}

TEST_F(PageClasses, RefusedValuesShowThePagesMessageAndKeepTheFocus) {
    // A value to refuse, or to take when box is null. A section_combo of 0 marks a datum; choice
    // counts only for a start or end edit.
    struct bad_case {
        dt_tab tab;
        int edit;
        int section_combo; // chosen first (an identifier unless said); 0 for a datum
        const char* typed;
        const char* box; // none when the value is taken
        int choice = DT_CHOICE_IDENT;
    };
    // The time datum is tried on both sides of its limit: 99999.5 passes there but is refused as
    // the first datum, and 100000 gets the message that names 99999.9.
    const bad_case cases[] = {
        {TAB_TOPS, 1154, 0, "100000", range},
        {TAB_CHECK_SHOTS, 1304, 0, "99999.5", range},
        {TAB_CHECK_SHOTS, 1305, 0, "99999.5", nullptr},
        {TAB_CHECK_SHOTS, 1305, 0, "100000", "Please enter a number from -99999 to 99999.9."},
        {TAB_TVD, 1326, 0, "deep", "Please enter a number."},
        {TAB_DEV_XYZ, 1204, 0, "-100000", range},
        {TAB_DEV_IAD, 1254, 0, "1e6", range},
    };
    std::vector<bad_case> all(std::begin(cases), std::end(cases));
    // Each of the five pages adds four cases, which makes 27 with the seven above.
    for (const page_spec& s : section_pages) {
        all.push_back({s.tab, s.start_edit, s.start_combo, "~NOWHERE", s.start_missing});
        all.push_back({s.tab, s.end_edit, s.end_combo, "~NOWHERE", s.end_missing});
        // A line number that is no number is refused where it is typed.
        all.push_back({s.tab, s.start_edit, s.start_combo, "3rd", line_number, DT_CHOICE_LINE});
        all.push_back({s.tab, s.end_edit, s.end_combo, "~END LOGS", line_number, DT_CHOICE_LINE});
    }
    loaded([&](dialog_driver&, CFenwoldDlg& dlg) {
        for (const bad_case& c : all) {
            SCOPED_TRACE(std::to_string(c.edit) + " " + c.typed);
            dt_page& page = dlg.page(c.tab);
            dialog_driver p = open_page(dlg, c.tab);
            // The choice comes before the typing, since it decides whether the edit's text is read
            // as an identifier or as a line number.
            if (c.section_combo) p.select(c.section_combo, c.choice);
            size_t before = t::boxes().size();
            // datum_of gives null for an edit that is no datum, and the checks below use this to
            // tell the two apart. kept is a copy because the pointer shows the page's current
            // value.
            const float* datum = page.datum_of(c.edit);
            const float kept = datum ? *datum : 0.0f;
            p.type(c.edit, c.typed);
            p.focus(page.layout().start_combo);
            t::pump();
            // One case has no message, the time datum of 99999.5. Nothing has to be mended after
            // it, so the loop goes straight on.
            if (!c.box) {
                EXPECT_EQ(t::boxes().size(), before);
                EXPECT_EQ(*page.datum_of(c.edit), 99999.5f);
                continue;
            }
            ASSERT_EQ(t::boxes().size(), before + 1);
            EXPECT_EQ(t::boxes().back().text, c.box);
            if (!datum) {
                EXPECT_EQ(t::boxes().back().caption, "User Defined ASCII");
            }
            EXPECT_TRUE(p.has_focus(c.edit));
            EXPECT_EQ(p.selected_text(c.edit), c.typed) << "the refused text is selected";
            if (datum) {
                EXPECT_EQ(*datum, kept) << "the value is not taken";
            } else {
                EXPECT_FALSE(dt_resolved(desc(page, c.edit == page.layout().start_edit ? 0 : 1)));
            }
            // The slip is replaced by something the field takes: 0 for a datum, 20 for a line
            // number, "~A" for an identifier. A refused text left here could bring up another box
            // while the next case runs and upset its count.
            p.type(c.edit, !c.section_combo ? "0" : c.choice == DT_CHOICE_LINE ? "20" : "~A");
            p.focus(page.layout().start_combo);
        }
    });
}

// Closing the dialog from a field that holds a slip asks nothing: the user is
// leaving, whichever way out is taken. A click on Close that is not finished
// (the field left for the button, then taken back) still says it once when
// the field is left for somewhere else.
TEST_F(PageClasses, ClosingFromAFieldThatHoldsASlipShowsNoBox) {
    struct way_out {
        const char* name;
        void (*leave)(dialog_driver&);
    };
    const way_out ways[] = {
        {"Close", [](dialog_driver& d) { d.click(plat::idc_cancel); }},
        {"title bar", [](dialog_driver& d) { d.close(); }},
    };
    struct slip {
        const char* name;
        dt_tab tab;
        int combo; // the section choice made first; 0 for a datum
        int choice;
        int edit;
        const char* typed;
    };
    // Check shots word the start and end messages differently, so the box checked at the end of
    // the test shows which edit was refused.
    const page_spec& s = section_pages[1]; // its own start and end texts
    const slip slips[] = {
        {"an identifier", s.tab, s.start_combo, DT_CHOICE_IDENT, s.start_edit, "~NOWHERE"},
        {"a line number", s.tab, s.end_combo, DT_CHOICE_LINE, s.end_edit, "3rd"},
        {"a datum", TAB_TVD, 0, 0, 1326, "deep"},
    };
    // Two ways out and three slips make six runs, each with its own load because each one ends its
    // dialog.
    for (const way_out& w : ways) {
        for (const slip& x : slips) {
            SCOPED_TRACE(std::string(w.name) + ", " + x.name);
            // The count is taken outside the run, so a box raised while the dialog goes down after
            // the last step is caught too.
            const size_t before = t::boxes().size();
            loaded([&](dialog_driver& d, CFenwoldDlg& dlg) {
                dialog_driver p = open_page(dlg, x.tab);
                if (x.combo) p.select(x.combo, x.choice);
                p.type(x.edit, x.typed);
                // The slip is still unread here. Without the focus in the edit, closing would not
                // have to leave it and the run would show nothing.
                ASSERT_TRUE(p.has_focus(x.edit));
                w.leave(d);
                t::pump();
                EXPECT_FALSE(plat::is_window_visible(d.handle())) << "the dialog is ending";
            });
            EXPECT_EQ(t::boxes().size(), before);
        }
    }
    loaded([&](dialog_driver&, CFenwoldDlg& dlg) {
        dialog_driver p = open_page(dlg, s.tab);
        p.select(s.start_combo, DT_CHOICE_IDENT);
        p.type(s.start_edit, "~NOWHERE");
        const size_t before = t::boxes().size();
        // The focus goes to Close without a click, and the edit must be left in silence. The
        // button belongs to the main dialog, which is the page's parent.
        plat::set_focus(plat::get_dlg_item(plat::get_parent(p.handle()), plat::idc_cancel));
        t::pump();
        EXPECT_EQ(t::boxes().size(), before);
        // Back in the edit and out to another field: the slip passed over before is now reported,
        // once.
        p.focus(s.start_edit);
        p.focus(s.end_combo);
        t::pump();
        ASSERT_EQ(t::boxes().size(), before + 1);
        EXPECT_EQ(t::boxes().back().text, std::string(s.start_missing));
        EXPECT_TRUE(p.has_focus(s.start_edit));
        p.type(s.start_edit, "~A");
        p.focus(s.end_combo);
    });
}

TEST_F(PageClasses, TemplateChecksReportInThePagesOwnWords) {
    loaded([&](dialog_driver&, CFenwoldDlg& dlg) {
        for (const page_spec& s : section_pages) {
            SCOPED_TRACE(s.name);
            dt_page& page = dlg.page(s.tab);
            // The tab is not picked here, so the template has to fill the page's controls without
            // the test opening the page.
            dialog_driver p(page.handle());
            std::vector<dt_descriptor>& dd = page.descriptors();
            // Rows 4..21 with the last column in a fifth field the rows lack.
            dd[0].line = first_row;
            dd[1].line = 20;
            // The other columns get fields that exist, so a single line is reported. Three columns
            // take the fields 0, 1 and 4, two take 0 and 4; field 4 is the fifth, and the rows end
            // at field 3.
            for (size_t i = 0; i < s.columns.size(); ++i)
                dd[2 + i].start = i + 1 == s.columns.size() ? 4 : int32_t(i);
            std::string report;
            EXPECT_EQ(page.apply_section(report, DT_CHOICE_LINE, DT_CHOICE_LINE, "", ""), 0);
            EXPECT_EQ(report, std::string("   ") + s.tag + " The selected column for " +
                                  s.last_column + " does not exist in the ASCII file.\n");
            EXPECT_EQ(p.selection(s.columns.back()), 3) << "the last field there is";
            EXPECT_EQ(p.text(s.start_edit), "4");
            report.clear();
            // A report line has the same words on each page save for the tag, unlike the boxes for
            // a typed identifier, whose wording differs between pages.
            EXPECT_EQ(page.apply_section(report, DT_CHOICE_IDENT, DT_CHOICE_EDGE, "~GONE", ""), 0);
            EXPECT_EQ(report, std::string("   ") + s.tag +
                                  " The start identifier does not exist within the ASCII file.\n");
        }
    });
}

TEST_F(PageClasses, LeavingTheEndEditResetsTheCheckShotColumnsButKeepsTheTopsColumns) {
    loaded([&](dialog_driver&, CFenwoldDlg& dlg) {
        for (const page_spec& s : {section_pages[0], section_pages[1]}) {
            SCOPED_TRACE(s.name);
            dt_page& page = dlg.page(s.tab);
            dialog_driver p = open_page(dlg, s.tab);
            p.select(s.start_combo, DT_CHOICE_LINE);
            p.type(s.start_edit, "4");
            p.select(s.end_combo, DT_CHOICE_LINE);
            p.type(s.end_edit, "20");
            p.focus(s.columns[0]);
            // Fields 2 and 3 are chosen so that a reset to 0 can be told from a choice that was
            // kept.
            p.select(s.columns[0], 2);
            p.select(s.columns[1], 3);
            // The new end, stored as 29, reaches the column range on both pages. Whether the
            // chosen fields outlast it depends on the page: tops keep 2 and 3, check shots go back
            // to 0.
            p.type(s.end_edit, "30");
            p.focus(s.columns[0]);
            const bool reset = s.tab == TAB_CHECK_SHOTS;
            EXPECT_EQ(desc(page, 2).start, reset ? 0 : 2);
            EXPECT_EQ(desc(page, 3).start, reset ? 0 : 3);
            EXPECT_EQ(p.selection(s.columns[1]), reset ? 0 : 3);
            EXPECT_EQ(desc(page, 3).end, 29);
        }
    });
}

// Neither the time radios nor the unit lists convert anything: choosing
// again what is already chosen leaves every value as it was.
TEST_F(PageClasses, CheckShotTimeSettingsChangeNoValueAndARepeatedClickNothingAtAll) {
    loaded([&](dialog_driver&, CFenwoldDlg& dlg) {
        auto& page = dynamic_cast<DTcshot&>(dlg.page(TAB_CHECK_SHOTS));
        dialog_driver p = open_page(dlg, TAB_CHECK_SHOTS);
        p.type(1304, "100");
        p.type(1305, "2.5");
        // Leaving 1305 has the second datum read, so the copy of the entries is taken after both
        // values are in.
        p.focus(1300);
        const std::vector<dt_descriptor> descriptors = page.descriptors();
        // Besides the values and texts, each entry is compared byte for byte with its copy, so a
        // change to a field not named here shows as well.
        auto unchanged = [&](const char* step) {
            EXPECT_EQ(page.datum_values()[0], 100.0f) << step;
            EXPECT_EQ(page.datum_values()[1], 2.5f) << step;
            EXPECT_EQ(p.text(1304), "100") << step;
            EXPECT_EQ(p.text(1305), "2.5") << step;
            for (size_t i = 0; i < descriptors.size(); ++i)
                EXPECT_EQ(std::memcmp(&descriptors[i], &page.descriptors()[i], sizeof descriptors[i]), 0)
                    << step << " " << descriptors[i].key;
        };
        ASSERT_TRUE(page.one_way());
        p.click(CSHOT_ONE_WAY);
        EXPECT_TRUE(page.one_way());
        EXPECT_FALSE(p.checked(CSHOT_TWO_WAY));
        unchanged("one way again");
        // Two clicks in a row tell a radio from a toggle: if the second one switched, the page
        // would be back at one way.
        p.click(CSHOT_TWO_WAY);
        p.click(CSHOT_TWO_WAY);
        EXPECT_FALSE(page.one_way());
        EXPECT_TRUE(p.checked(CSHOT_TWO_WAY));
        unchanged("two way twice");
        // Unit 1, the same again, then back to 0. Entering and leaving the datum after each choice
        // gives the page the occasion to read its text again, where a conversion would show in the
        // value.
        for (int unit : {1, 1, 0}) {
            p.select(1309, unit);
            p.select(CSHOT_TIME_UNIT, unit);
            p.focus(1304);
            p.focus(1300);
            EXPECT_EQ(*page.choice_of(1309), unit);
            EXPECT_EQ(page.time_unit(), unit);
            unchanged("units");
        }
        // What a template sets.
        page.set_one_way(true);
        EXPECT_TRUE(p.checked(CSHOT_ONE_WAY));
        EXPECT_FALSE(p.checked(CSHOT_TWO_WAY));
        page.set_time_unit(1);
        EXPECT_EQ(p.selection(CSHOT_TIME_UNIT), 1);
        EXPECT_EQ(p.item_text(CSHOT_TIME_UNIT, 1), "milliseconds");
        EXPECT_EQ(p.count(1309), 3) << "Meters, Feet and an empty entry";
    });
    EXPECT_TRUE(t::boxes().empty()) << t::boxes().front().text;
}

// A datum typed on any datum page is the one the page keeps when the tab is
// left and shown again, however its KB elevation is set.
TEST_F(PageClasses, ATypedDatumOutlivesATabSwitch) {
    loaded([&](dialog_driver&, CFenwoldDlg& dlg) {
        dialog_driver winfo(dlg.page(TAB_WELL_INFO).handle());
        // No step leaves the KB edit by hand; opening the first page's tab must be enough for the
        // typed value to be read and passed on as that page's datum.
        winfo.type(WINFO_KB, "412.75");
        for (const page_spec& s : section_pages) {
            SCOPED_TRACE(s.name);
            dialog_driver p = open_page(dlg, s.tab);
            // From the second page on this also shows that the 250 typed on an earlier page stayed
            // there, since an unset datum still takes the KB.
            EXPECT_EQ(p.text(s.datums[0]), "412.75") << "an unset datum takes the KB";
            p.type(s.datums[0], "250");
            // The datum edit is left by the change of tab alone. On the way back the page must
            // treat its datum as set, or the KB's 412.75 would replace the 250.
            t::pick_tab(dlg.tab_control(), TAB_WELL_INFO);
            t::pick_tab(dlg.tab_control(), s.tab);
            EXPECT_EQ(p.text(s.datums[0]), "250");
            EXPECT_EQ(dlg.page(s.tab).datum_values()[0], 250.0f);
        }
    });
}

// The KB edit is read when the name edit is entered, so each elevation typed or picked below is
// followed by a focus on WINFO_NAME before kb_elevation() is checked for it.
TEST_F(PageClasses, WellInformationIsTakenWhenItsEditsAreEntered) {
    loaded([&](dialog_driver& d, CFenwoldDlg& dlg) {
        auto& page = dynamic_cast<DTwinfo&>(dlg.page(TAB_WELL_INFO));
        dialog_driver w(page.handle());
        const dt_descriptor& name = desc(page, 0);
        const dt_descriptor& kb = desc(page, 1);
        EXPECT_EQ(w.text(WINFO_KB), "0.0");

        // A KB out of range is refused once, when the name is entered.
        w.type(WINFO_KB, "123456");
        w.focus(WINFO_NAME);
        t::pump();
        ASSERT_EQ(t::boxes().size(), 1u);
        EXPECT_EQ(t::boxes()[0].text, range);
        EXPECT_TRUE(w.has_focus(WINFO_KB));
        EXPECT_EQ(page.kb_elevation(), 0.0f);
        EXPECT_EQ(dlg.preview().active(), &kb) << "the KB field is the one being mended";

        // Picked: the KB's characters go into its edit and are read when
        // the name is entered.
        drag_chars(dlg, 1, 4, 8);
        EXPECT_EQ(w.text(WINFO_KB), "120.5");
        EXPECT_EQ(kb.line, 2);
        EXPECT_EQ(kb.start, 4);
        EXPECT_EQ(kb.end, 8);
        EXPECT_TRUE(w.has_focus(WINFO_KB_UNITS));
        w.select(WINFO_KB_UNITS, 1);
        w.focus(WINFO_NAME);
        EXPECT_EQ(page.kb_elevation(), 120.5f);
        EXPECT_EQ(page.kb_units(), 1);
        EXPECT_EQ(dlg.preview().active(), &name);
        // The pick runs across a blank, so the name is the whole "TEST 7" and not one field of the
        // line.
        drag_chars(dlg, 0, 11, 16);
        EXPECT_EQ(w.text(WINFO_NAME), "TEST 7");
        EXPECT_EQ(name.line, 1);
        EXPECT_EQ(t::boxes().size(), 1u);
        settle(dlg);
        d.save_png("import-page-well-information-filled");

        // Typed, and back to its start with the next file.
        w.type(WINFO_KB, "-7.25");
        w.focus(WINFO_NAME);
        EXPECT_EQ(page.kb_elevation(), -7.25f);
        load(d, path);
        EXPECT_EQ(w.text(WINFO_KB), "0.0");
        EXPECT_EQ(page.kb_elevation(), 0.0f);
        EXPECT_EQ(page.kb_units(), 0);
        // The dialog has an elevation of its own beside the page's, and the load has to set both
        // back to 0.
        EXPECT_EQ(dlg.kb_elevation, 0.0f);
        EXPECT_FALSE(dt_resolved(name));
    });
}

} // namespace
