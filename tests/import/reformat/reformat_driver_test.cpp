// Reformat: the page check, the well read for an update, the problem report
// of a run that aborts (nothing written), and the result of a run.
#include "tests/import/dialog/dialog_fixture.h"

#include "import/ipc/ipc_link.h"
#include "import/reformat/reformat_state.h"
#include "platform/ui/dialog.h"
#include "store/records/record_store.h"
#include "store/well/well_file.h"


namespace {
using namespace fwtest;
using plat::testing::dialog_driver;

// Control ids on the pages of the dialog. The IMPORT_ boxes are ticked together with the tab of
// the page that holds them, so an id must stay paired with its own page.
enum : int {
    IMPORT_LOGS = 1364,
    IMPORT_TOPS = 1158,
    IMPORT_CSHOTS = 1310,
    IMPORT_TVD = 1327,
    IMPORT_DEV_IAD = 1259,
    IMPORT_DEV_XYZ = 1209,
    LOGS_COLUMN_MODE = 1358,
};

// Both titles are compared as part of the whole box text, line break included. They also tell the
// two stages apart: this one heads a refusal before the run starts, the next one a run that began
// and gave up.
const std::string page_check_title = "The following error(s) MUST be fixed to reformat:\n";
const std::string problems_title =
    "The following problems were encountered reformatting your file:\n";

// Tops on lines 4 to 6 and check shots on lines 8 to 11 (counted from 1 as
// the user sees them); the first field of line 6 and of line 11 is no number.
std::string faulty_text() {
    return "WELL NAME: RUN 1\n"
           "KB: 50\n"
           "~TOPS\n"
           "1000.5 Alpha\n"
           "1010.0 Beta\n"
           "oops Gamma\n"
           "~CSHOT\n"
           "1000 0.5\n"
           "1100 0.6\n"
           "1200 0.7\n"
           "1300\xC2\xA0 0.8\n" // a no-break space against the depth
           "~TVD\n"
           "1000 999\n"
           "1100 1090,5\n"
           "~END\n";
}

class Reformat : public ImportDialog {
  protected:
    // Works on the page's own window, not on the dialog, because the column combos belong to the
    // page. The tests pass 1 for the second field of a line.
    static void pick_column(CFenwoldDlg& dlg, dt_tab tab, int combo, int field) {
        dialog_driver p(dlg.page(tab).handle());
        p.select(combo, field);
        p.focus(combo);
    }
    // The dialog in update mode on a well file, as Select Well leaves it.
    static void choose_well(dialog_driver& d, CFenwoldDlg& dlg, const std::string& path,
                            const char* identifier) {
        // Fills the dialog's path and identifier buffers directly, so no well selection has to be
        // driven. snprintf cuts a text that is too long and still ends it with a zero.
        d.click(IDC_UPDATE_WELL);
        std::snprintf(dlg.well_path, sizeof dlg.well_path, "%s", path.c_str());
        std::snprintf(dlg.well_identifier, sizeof dlg.well_identifier, "%s", identifier);
    }
    // A well file with only its info record.
    std::string make_well(const std::string& name) {
        // The handle is closed before the error code is checked, so a failure while closing is
        // seen too, and the file is free for the test to damage or for the run to open.
        std::string path = work_area.file(name);
        well_info info{};
        std::snprintf(info.identifier, sizeof info.identifier, "%s", "W-7");
        std::snprintf(info.name, sizeof info.name, "%s", "SEVEN");
        info.kb = 250.0f;
        info.units = 1;
        r3_handle h = well_create(path.c_str(), &info);
        EXPECT_GT(h, 0);
        well_close(h);
        EXPECT_EQ(err_code(), 0);
        return path;
    }
    // Puts one raw record into an existing well file, which lets a test plant a header or data of
    // the wrong size. The asserts leave only this helper; the calling test goes on after a failure
    // here.
    static void write_record(const std::string& path, int kind, const std::string& header,
                             const std::string& data) {
        r3_handle h = 0;
        ASSERT_EQ(R3OPEN(path.c_str(), &h, R3_MODE_READWRITE), 0);
        // The result of the write is not looked at here; an error it leaves is caught by the
        // err_code check after the close. Empty data goes in as a null pointer with size 0.
        R3WRITE(h, kind, 1, 0, header.data(), int(header.size()),
                data.empty() ? nullptr : data.data(), int(data.size()));
        R3CLOSE(&h);
        ASSERT_EQ(err_code(), 0);
    }
    // The texts in the order the boxes came up, so one comparison checks their number, order and
    // wording.
    std::vector<std::string> box_texts() const {
        std::vector<std::string> out;
        for (const auto& b : t::boxes())
            out.push_back(b.text);
        return out;
    }
};

// Three refusals in a row: OK with no file loaded, OK with a file but nothing ticked, and the page
// check called directly. The last two give the same text, which shows that OK goes through the
// same check. The dialog has to stay open after a refused OK.
TEST_F(Reformat, NeedsAFileAndAtLeastOneImportBox) {
    std::string path = write_file("well.txt", sample_log_text(6));
    run([&](dialog_driver& d, CFenwoldDlg& dlg) {
        d.click(plat::idc_ok);
        load(d, path);
        d.click(plat::idc_ok);
        EXPECT_TRUE(d.is_open());
        EXPECT_EQ(dlg.ValidatePages(), 0);
    });
    const std::string none = page_check_title + "You have NO import options selected!\n";
    EXPECT_EQ(box_texts(),
              (std::vector<std::string>{"Please select an ASCII file first.", none, none}));
    EXPECT_EQ(t::boxes()[1].style, plat::mb_ok | plat::mb_iconinformation);
    EXPECT_EQ(t::boxes()[1].caption, "User Defined ASCII");
}

TEST_F(Reformat, ThePageCheckListsEveryColumnNotSet) {
    std::string path = write_file("well.txt", sample_log_text(6));
    run([&](dialog_driver& d, CFenwoldDlg& dlg) {
        load(d, path);
        // Both deviation pages are ticked on purpose, to get the message that they exclude each
        // other besides their own missing columns.
        for (auto [tab, box] : {std::pair{TAB_LOGS, IMPORT_LOGS}, {TAB_TOPS, IMPORT_TOPS},
                                {TAB_CHECK_SHOTS, IMPORT_CSHOTS}, {TAB_TVD, IMPORT_TVD},
                                {TAB_DEV_IAD, IMPORT_DEV_IAD}, {TAB_DEV_XYZ, IMPORT_DEV_XYZ}})
            tick(dlg, tab, box);
        t::pick_tab(dlg.tab_control(), TAB_LOGS);
        dialog_driver(dlg.page(TAB_LOGS).handle()).click(LOGS_COLUMN_MODE);
        d.click(plat::idc_ok);
        // Sections set: the columns are there, the logs still lack their
        // curves and both deviations are still refused.
        for (dt_tab tab : {TAB_LOGS, TAB_TOPS, TAB_CHECK_SHOTS, TAB_TVD, TAB_DEV_IAD, TAB_DEV_XYZ})
            line_section(dlg, tab, 4, 9);
        d.click(plat::idc_ok);
        // One deviation alone and no logs: the check passes.
        tick(dlg, TAB_DEV_XYZ, IMPORT_DEV_XYZ);
        // A second tick clears the box again. With the logs and X,Y,Z boxes off, the four
        // remaining pages have their sections and columns, so the check returns 1.
        tick(dlg, TAB_LOGS, IMPORT_LOGS);
        EXPECT_EQ(dlg.ValidatePages(), 1);
    });
    // The order is that of the check, not of the ticking above: the deviations come before the
    // check shots and the TVD. The message about both deviations follows the columns of the two
    // pages.
    const std::string all_missing =
        page_check_title + "[LOGS] Depth Value Column is NOT set\n"
                           "[LOGS] No Log/Curves have been defined\n"
                           "[TOPS] Depth Column is NOT set\n"
                           "[TOPS] Labels Column is NOT set\n"
                           "[DEVIATION MD,INC,AZIM] Measured Depth Column is NOT set\n"
                           "[DEVIATION MD,INC,AZIM] Inclination Column is NOT set\n"
                           "[DEVIATION MD,INC,AZIM] Azimuth Column is NOT set\n"
                           "[DEVIATION X,Y,Z] X Column is NOT set\n"
                           "[DEVIATION X,Y,Z] Y Column is NOT set\n"
                           "[DEVIATION X,Y,Z] Z Column is NOT set\n"
                           "[DEVIATION] You cannot import both XYZ and MD,INC,AZIM deviations\n"
                           "[CSHOT] Depths Column is NOT set\n"
                           "[CSHOT] Times Column is NOT set\n"
                           "[TVD] Measured Depth Column is NOT set\n"
                           "[TVD] True Vertical Depth Column is NOT set\n";
    const std::string left = page_check_title +
                             "[LOGS] No Log/Curves have been defined\n"
                             "[DEVIATION] You cannot import both XYZ and MD,INC,AZIM deviations\n";
    // Guards the two indexes below, which would otherwise read past the end if a box did not come
    // up.
    ASSERT_GE(t::boxes().size(), 2u);
    EXPECT_EQ(t::boxes()[0].text, all_missing);
    EXPECT_EQ(t::boxes()[1].text, left);
}

// A wrapped LAS file holds one depth's values over several lines: the page
// check says so instead of asking for curves the grid cannot offer.
TEST_F(Reformat, WrappedDataLinesAreNamedByThePageCheck) {
    const std::string wrapped = "~VERSION\n"
                                "VERS.   2.0 : CWLS LAS\n"
                                "WRAP.   YES : several lines per depth step\n"
                                "~A\n"
                                "1000.0\n"
                                "  40.1  2.31  0.25\n"
                                "  -50   12.5\n"
                                "1000.5\n"
                                "  41.1  2.32  0.26\n"
                                "  -51   12.6\n";
    // A file that says it wraps but holds one depth per line is read as
    // columns.
    const std::string declared_only = "WRAP. YES :\n~A\n1000.0 40.1 2.31\n1000.5 41.1 2.32\n";
    std::string path = write_file("wrapped.las", wrapped);
    std::string other = write_file("declared.las", declared_only);
    std::string semicolons = write_file("semicolons.txt", "1000.0;40.1;2.31\n1000.5;41.1;2.32\n");
    run([&](dialog_driver& d, CFenwoldDlg& dlg) {
        load(d, path);
        line_section(dlg, TAB_LOGS, 5, 10);
        // Ticked once for all four checks. The box stays set when another file is loaded, and
        // ticking it again would clear it.
        tick(dlg, TAB_LOGS, IMPORT_LOGS);
        EXPECT_EQ(dlg.ValidatePages(), 0);
        line_section(dlg, TAB_LOGS, 6, 10); // from inside a depth's lines
        EXPECT_EQ(dlg.ValidatePages(), 0);
        load(d, other);
        line_section(dlg, TAB_LOGS, 3, 4);
        EXPECT_EQ(dlg.ValidatePages(), 0);
        load(d, semicolons);
        line_section(dlg, TAB_LOGS, 1, 2);
        EXPECT_EQ(dlg.ValidatePages(), 0);
    });
    const std::string wrapped_text =
        page_check_title + "[LOGS] The data lines are wrapped (the values of one depth run over "
                           "several lines) and cannot be read as columns\n";
    const std::string no_curves = page_check_title + "[LOGS] No Log/Curves have been defined\n";
    // The note comes after the message about the curves and quotes the whole line, since without a
    // known separator the three values make up one field.
    const std::string semicolon_note = no_curves + "[LOGS] Line 1 holds \"1000.0;40.1;2.31\": "
                                                   "values parted by semicolons are read as one field\n";
    EXPECT_EQ(box_texts(),
              (std::vector<std::string>{wrapped_text, wrapped_text, no_curves, semicolon_note}));
}

// Faults of the well an update reads: each ends the run with its box and
// leaves the file as it was.
TEST_F(Reformat, AnUnreadableUpdateWellEndsTheRunWithItsBox) {
    std::string text = write_file("well.txt", faulty_text());
    struct well_case {
        const char* what;
        std::function<void(Reformat&, const std::string&)> damage;
        // Null stands for the case where the file cannot be opened as a well at all; its box is
        // checked by icon and log entry instead of by text.
        const char* box; // none: the error stack's box
    };
    const well_case cases[] = {
        {"not a well file", [](Reformat&, const std::string& p) { write_bytes(p, "not a well"); },
         nullptr},
        {"header damaged",
         [](Reformat&, const std::string& p) { write_record(p, REC_HEADER, "short", ""); },
         "Error reading new well header."},
        {"location list damaged",
         [](Reformat&, const std::string& p) {
             // A header of 1828 bytes gets the run past the header step, so that the two-byte
             // record written next is what stops it. With the short header of the case before, the
             // run would end one step earlier with the other box.
             write_record(p, REC_HEADER, std::string(1828, '\0'), "");
             write_record(p, REC_DDHEADER, "ab", "");
         },
         "Error reading data dictionary info to new well header."},
        {"dictionary damaged",
         [](Reformat&, const std::string& p) {
             // The zeros are added as a counted string, because a plain literal would end at the
             // first zero and give a shorter record header.
             write_record(p, REC_WELL_DD, std::string("A2") + std::string(13, '\0'),
                          std::string(7, '\xff'));
         },
         "Error reading data dictionary records."},
    };
    for (const well_case& c : cases) {
        SCOPED_TRACE(c.what);
        // Drops the boxes of the case before, so that the count of one below holds for this case
        // alone.
        t::reset();
        std::string well = make_well("w.wel");
        c.damage(*this, well);
        // Read after the damage is done: the run must leave the file exactly as it found it,
        // damaged record included.
        std::string before = read_bytes(well);
        run([&](dialog_driver& d, CFenwoldDlg& dlg) {
            load(d, text);
            choose_well(d, dlg, well, "W-7");
            // Only the good tops lines are chosen, so the one box can come only from the well and
            // not from the text.
            line_section(dlg, TAB_TOPS, 4, 5);
            tick(dlg, TAB_TOPS, IMPORT_TOPS);
            d.click(plat::idc_ok);
        });
        ASSERT_EQ(t::boxes().size(), 1u);
        if (c.box) {
            EXPECT_EQ(t::boxes()[0].text, c.box);
            EXPECT_EQ(t::boxes()[0].style, plat::mb_ok | plat::mb_iconinformation);
        } else {
            // The style is masked because only the icon matters here; other flags may be set
            // beside it.
            EXPECT_EQ(t::boxes()[0].style & plat::mb_iconerror, plat::mb_iconerror);
            EXPECT_NE(read_bytes(settings.log_file()).find("FUNCTION   : ReformatUpdate()"),
                      std::string::npos);
        }
        EXPECT_EQ(read_bytes(well), before);
        // Each case uses the same file name, so the next one must not find the damaged file.
        std::filesystem::remove(well);
    }
}

// Two pages fail: one report lists both and aborts; the well file, the
// work area and the link stay as they were.
TEST_F(Reformat, ProblemsOfEveryPageMakeOneAbortingReport) {
    // The well is sound this time and the faults sit in the text, on three pages. Each page must
    // add its failure to the report instead of ending the run at the first one.
    std::string text = write_file("well.txt", faulty_text());
    std::string well = make_well("w.wel");
    std::string before = read_bytes(well);
    run([&](dialog_driver& d, CFenwoldDlg& dlg) {
        load(d, text);
        choose_well(d, dlg, well, "W-7");
        line_section(dlg, TAB_TOPS, 4, 6);
        pick_column(dlg, TAB_TOPS, 1156, 1);
        tick(dlg, TAB_TOPS, IMPORT_TOPS);
        line_section(dlg, TAB_CHECK_SHOTS, 8, 11);
        pick_column(dlg, TAB_CHECK_SHOTS, 1307, 1);
        tick(dlg, TAB_CHECK_SHOTS, IMPORT_CSHOTS);
        line_section(dlg, TAB_TVD, 13, 14);
        pick_column(dlg, TAB_TVD, 1323, 1);
        tick(dlg, TAB_TVD, IMPORT_TVD);
        // The link is joined before the run, so that the slot can be compared afterwards. An
        // assert that fails inside the lambda leaves the lambda only.
        ASSERT_EQ(ipc_attach(dlg.handle(), 23), ipc_ok);
        // Clears whatever came up during the set-up, leaving the report as the only box.
        t::reset();
        d.click(plat::idc_ok);
        EXPECT_EQ(ipc_own_slot(), 23) << "an aborted run keeps its place in the link";
        ipc_detach();
    });
    ASSERT_EQ(t::boxes().size(), 1u);
    const std::string report = t::boxes()[0].text;
    EXPECT_EQ(report, problems_title +
                          "[TOPS] error reading tops data column @ line 6, column 1\n"
                          "[CHECKSHOTS] error reading checkshots data column @ line 11, column 1\n"
                          "[CHECKSHOTS] Line 11 holds \"1300\" with a no-break space (U+00A0) "
                          "against it, which the preview does not show: a number may not touch "
                          "it; remove it\n"
                          "[TVD] error reading TVD data column @ line 14, column 2\n"
                          "[TVD] Line 14 holds \"1090,5\": numbers written with a decimal comma "
                          "are not read; write them with a decimal point\n"
                          "ABORTING...");
    EXPECT_EQ(t::boxes()[0].style, plat::mb_ok | plat::mb_iconinformation);
    EXPECT_EQ(read_bytes(well), before);
    EXPECT_FALSE(std::filesystem::exists(work_area.file("workarea.lst")));
}

TEST_F(Reformat, EveryRoadLeavesTheRunStateEmpty) {
    std::string text = write_file("well.txt", faulty_text());
    std::string well = make_well("w.wel");
    run([&](dialog_driver& d, CFenwoldDlg& dlg) {
        load(d, text);
        choose_well(d, dlg, well, "W-7");
        line_section(dlg, TAB_TOPS, 4, 5);
        tick(dlg, TAB_TOPS, IMPORT_TOPS);
        d.click(plat::idc_ok);
    });
    // Looked at after the dialog has ended, because this state is shared and anything left in it
    // would reach the next run.
    const reformat_state& s = the_reformat_state();
    EXPECT_EQ(s.header, nullptr);
    EXPECT_EQ(s.entries, nullptr);
    EXPECT_EQ(s.dict.fields, nullptr);
    // Capacity, not size: a vector that was merely cleared has size 0 but still holds its memory,
    // and would fail here.
    EXPECT_EQ(s.curves.capacity(), 0u);
    EXPECT_EQ(s.tops.tops.capacity(), 0u);
    EXPECT_EQ(s.cshots.sets.capacity(), 0u);
    EXPECT_EQ(s.tvd.rows.capacity(), 0u);
    EXPECT_EQ(s.survey.stations.capacity(), 0u);
    EXPECT_EQ(s.report[0], '\0');
    EXPECT_EQ(s.abort, 0);
}

} // namespace
