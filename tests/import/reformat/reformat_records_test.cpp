// The tops, check-shot, TVD and deviation builders over a small file whose
// pages are set directly, and the TVD computed from a survey record.
#include "import/reformat/reformat_records.h"
#include "import/reformat/reformat_steps.h"
#include "tests/import/dialog/dialog_fixture.h"

#include <cmath>
#include <numbers>
#include <utility>

namespace fwtest {
namespace {

// Lines counted from 0: the bad depth "abc" sits on line 22.
const char* const records_text = "WELL: T1\r\n"
                                 "~TOPS\r\n"
                                 "1000,Top A\r\n"
                                 "1010.5,top a \r\n"
                                 "1020, TOP A\r\n"
                                 "1030,Base\r\n"
                                 "1040, base\r\n"
                                 "~TVD\r\n"
                                 "1000,999\r\n"
                                 "1100,1090\r\n"
                                 "1200,1180\r\n"
                                 "~CSHOT\r\n"
                                 "100,1000.0\r\n"
                                 "200,0.7\r\n"
                                 "~XYZ\r\n"
                                 "0,0,0\r\n"
                                 "3,4,10\r\n"
                                 "~IAD\r\n"
                                 "0,0,0\r\n"
                                 "100,30,45\r\n"
                                 "~BAD\r\n"
                                 "1000,Top A\r\n"
                                 "abc,Top B\r\n"
                                 "~END\r\n";

constexpr int32_t FEET = 0, METRES = 1; // well unit flags
// The page choices count the other way round from the well flags: metres is 0 on a page but 1 in a
// well. Both are plain integers, so the compiler does not catch one used for the other.
constexpr int32_t IDX_METERS = 0, IDX_FEET = 1, IDX_NONE = -1;

// Sets the value behind a combo without touching the control. The page must have that choice,
// since choice_of gives null for a combo of another page and the result is used unchecked.
void set_choice(dt_page& p, int combo, int32_t value) {
    *p.choice_of(combo) = value;
}

// The same for a datum edit field; the pointer is used unchecked here too, so the id has to belong
// to the page.
void set_datum(dt_page& p, int edit, float value) {
    *p.datum_of(edit) = value;
}

// The section between two identifiers and the field of each column.
void set_section(dt_page& p, const char* start, const char* end,
                 std::initializer_list<std::pair<int, int>> columns) {
    // The first two descriptors mark the start and the end of the section; both are found by an
    // identifier text, not by a line number.
    p.descriptors()[0].kind = DT_IDENT;
    p.descriptors()[1].kind = DT_IDENT;
    // Fields count from 0 here, while a read failure reports them from 1: column 0 set here comes
    // back as field 1.
    for (auto [control, field] : columns)
        p.descriptor_of(control)->start = field;
    std::string report;
    // The marker lines themselves are not data: "~TOPS" to "~TVD" gives the five lines between
    // them. As this is a helper, a failed assert returns to the test, which carries on with the
    // page as it stands.
    ASSERT_EQ(p.apply_section(report, DT_CHOICE_IDENT, DT_CHOICE_IDENT, start, end), 1) << report;
}

// Gives the builders a real dialog with a loaded file but sets the pages through their data, so a
// test can choose units and datums freely and call one builder at a time.
class RecordBuilders : public ImportDialog {
  protected:
    // Loads the file and runs the steps on the dialog.
    void with_pages(const std::function<void(CFenwoldDlg&)>& steps) {
        std::string path = write_file("records.txt", records_text);
        run([&](t::dialog_driver& d, CFenwoldDlg& dlg) {
            load(d, path);
            // The KB unit serves as fallback for a page without a unit. It is switched off here,
            // so that a unit taken from it shows up only where a test sets it.
            set_choice(dlg.page(TAB_WELL_INFO), WINFO_KB_UNITS, IDX_NONE);
            steps(dlg);
        });
    }
};

TEST_F(RecordBuilders, TopsUnitsDatumsNamesAndFailures) {
    with_pages([](CFenwoldDlg& dlg) {
        dt_page& p = dlg.page(TAB_TOPS);
        set_section(p, "~TOPS", "~TVD", {{1155, 0}, {1156, 1}});
        // The depth is converted to the well's unit and then moved by KB minus datum. With KB 100
        // and datum 90, 1000 becomes 1010; with no shift, 1000 ft in a metre well becomes 304.8.
        // The result column holds the plain codes: -1 for a finished build, -4 when neither the
        // page nor the KB gives a unit.
        struct {
            const char* name;
            int32_t page_unit, kb_unit, well_unit;
            float kb, datum;
            int result;
            float first_depth;
        } cases[] = {
            {"datum at KB: depths as read", IDX_METERS, IDX_NONE, METRES, 100, 100, -1, 1000},
            {"datum 10 below KB adds 10", IDX_METERS, IDX_NONE, METRES, 100, 90, -1, 1010},
            {"feet page into a metre well", IDX_FEET, IDX_NONE, METRES, 0, 0, -1, 304.8f},
            {"no page unit: the KB unit", IDX_NONE, IDX_FEET, FEET, 0, 0, -1, 1000},
            {"no unit anywhere", IDX_NONE, IDX_NONE, METRES, 0, 0, -4, 0},
        };
        // The pages keep their values from one pass to the next, so every pass sets the page unit,
        // the KB unit and the datum anew.
        for (const auto& c : cases) {
            SCOPED_TRACE(c.name);
            set_choice(p, 1157, c.page_unit);
            set_choice(dlg.page(TAB_WELL_INFO), WINFO_KB_UNITS, c.kb_unit);
            set_datum(p, TOPS_DATUM, c.datum);
            tops_set tops;
            read_failure failing{-7, -7, {}, 0};
            ASSERT_EQ(ReformatTops(dlg, tops, c.well_unit, c.kb, failing), c.result);
            // Without a unit there are no depths to compare, so the pass ends here.
            if (c.result != REFORMAT_DONE) continue;
            ASSERT_EQ(tops.tops.size(), 5u);
            EXPECT_NEAR(tops.tops[0].depth, c.first_depth, 1e-3);
            // Elevation counts upwards from the datum of the well: KB 100 and depth 1010 give
            // -910.
            EXPECT_NEAR(tops.tops[0].elevation, c.kb - c.first_depth, 1e-3);
            EXPECT_EQ(tops.units, c.well_unit);
        }

        // Names trimmed, counted ignoring case.
        set_choice(p, 1157, IDX_METERS);
        tops_set tops;
        read_failure failing;
        ASSERT_EQ(ReformatTops(dlg, tops, METRES, 100, failing), REFORMAT_DONE);
        // The file has "top a " and " TOP A" with blanks around them. They go, the letters keep
        // their case, and the count still treats the three as one name: 1, 2, 3, then 1, 2 for the
        // two spellings of "Base".
        const char* names[] = {"Top A", "top a", "TOP A", "Base", "base"};
        const int occurrences[] = {1, 2, 3, 1, 2};
        for (size_t i = 0; i < 5; ++i) {
            EXPECT_STREQ(tops.tops[i].name, names[i]) << i;
            EXPECT_EQ(tops.tops[i].occurrence, occurrences[i]) << i;
            EXPECT_EQ(tops.tops[i].state, 1);
            EXPECT_STREQ(tops.tops[i].source, "");
        }
        EXPECT_STREQ(tops.text, "FNW import");
        EXPECT_NE(tops.time_stamp, 0);

        // A field that is no number: -3 with its line and field.
        set_section(p, "~BAD", "~END", {{1155, 0}, {1156, 1}});
        ASSERT_EQ(ReformatTops(dlg, tops, METRES, 100, failing), REFORMAT_READ_FAILED);
        EXPECT_EQ(failing.line, 23);
        EXPECT_EQ(failing.field, 1);
        // A bad field is told through the result and the failure record only; nothing is left on
        // the error stack.
        EXPECT_EQ(err_code(), 0);
    });
}

// Times are stored one-way in microseconds, whatever the page's unit, and the datums are converted
// like depths but do not move them.
TEST_F(RecordBuilders, CheckShotsTimesAndDatums) {
    with_pages([](CFenwoldDlg& dlg) {
        dt_page& p = dlg.page(TAB_CHECK_SHOTS);
        set_section(p, "~CSHOT", "~XYZ", {{1308, 0}, {1307, 1}});
        set_choice(p, 1309, IDX_METERS);
        set_datum(p, 1304, 10);
        set_datum(p, 1305, 5);

        // One set with id 3 is there already. The builder must append to the list and give the new
        // set the next id, 4, instead of replacing or reusing anything.
        cshot_list list;
        list.sets.resize(1);
        list.sets[0].id = 3;
        std::snprintf(list.sets[0].name, sizeof list.sets[0].name, "Existing");
        read_failure failing;

        // Milliseconds, two-way: halved.
        set_choice(p, 1306, 1);
        // One-way or two-way is read from the radio buttons of the page, not from a choice value,
        // so the control itself has to be set.
        plat::check_radio_button(p.handle(), CSHOT_ONE_WAY, CSHOT_TWO_WAY, CSHOT_TWO_WAY);
        ASSERT_EQ(ReformatCheckShots(dlg, list, FEET, 0, failing), REFORMAT_DONE);
        ASSERT_EQ(list.sets.size(), 2u);
        const cshot_set& ms = list.sets[1];
        EXPECT_EQ(ms.id, 4);
        EXPECT_STRNE(ms.name, "");
        EXPECT_STREQ(ms.comment, "Imported from ASCII file records.txt");
        // 10 m and 5 m on the page become 32.8084 and 16.4042 ft in this feet well.
        EXPECT_NEAR(ms.datum1, 32.8084, 1e-3);
        EXPECT_NEAR(ms.datum2, 16.4042, 1e-3);
        ASSERT_EQ(ms.samples.size(), 2u);
        // 100 m is 328.084 ft; the datums of 10 and 5 leave it alone.
        EXPECT_NEAR(ms.samples[0].depth, 328.084, 1e-2); // no datum shift
        // 1000 ms two-way is 500 ms one-way, or 500000 microseconds. The second time, 0.7 ms,
        // gives 350, which a store in whole milliseconds would lose.
        EXPECT_EQ(ms.samples[0].time, 500000);
        EXPECT_EQ(ms.samples[1].time, 350);

        // Seconds, one-way.
        set_choice(p, 1306, 0);
        plat::check_radio_button(p.handle(), CSHOT_ONE_WAY, CSHOT_TWO_WAY, CSHOT_ONE_WAY);
        ASSERT_EQ(ReformatCheckShots(dlg, list, FEET, 0, failing), REFORMAT_DONE);
        // The same 0.7 read as seconds and not halved: 700000 microseconds.
        EXPECT_EQ(list.sets[2].samples[1].time, 700000);
        // Both sets come from the same file, yet their names must differ.
        EXPECT_STRNE(list.sets[2].name, list.sets[1].name);

        // No time unit.
        set_choice(p, 1306, -1);
        // The list keeps its three sets: a build that fails adds nothing to it, not even an empty
        // set.
        EXPECT_EQ(ReformatCheckShots(dlg, list, FEET, 0, failing), REFORMAT_NO_UNIT);
        EXPECT_EQ(list.sets.size(), 3u);
    });
}

TEST_F(RecordBuilders, TvdAndDeviationTables) {
    with_pages([](CFenwoldDlg& dlg) {
        read_failure failing;
        dt_page& tp = dlg.page(TAB_TVD);
        set_section(tp, "~TVD", "~CSHOT", {{1322, 0}, {1323, 1}});
        set_choice(tp, 1328, IDX_METERS);
        // KB 100 against a datum of 90 shifts by 10. In the TVD table both columns are depths, so
        // both move: 1100 and 1090 become 1110 and 1100.
        set_datum(tp, 1326, 90);
        tvd_data tvd;
        ASSERT_EQ(ReformatTVD(dlg, tvd, METRES, 100, failing), REFORMAT_DONE);
        ASSERT_EQ(tvd.rows.size(), 3u);
        EXPECT_FLOAT_EQ(tvd.rows[1].md, 1110);
        EXPECT_FLOAT_EQ(tvd.rows[1].tvd, 1100);
        EXPECT_STREQ(tvd.text, "FNW import");
        set_choice(tp, 1328, IDX_NONE);
        // The KB unit was switched off when the pages were set up, so no fallback is left and the
        // build is refused.
        EXPECT_EQ(ReformatTVD(dlg, tvd, METRES, 100, failing), REFORMAT_NO_UNIT);

        // X, Y, Z: only Z moves with the datum.
        dt_page& xp = dlg.page(TAB_DEV_XYZ);
        set_section(xp, "~XYZ", "~IAD", {{1205, 0}, {1206, 1}, {1207, 2}});
        set_choice(xp, 1208, IDX_METERS);
        set_datum(xp, 1204, 90);
        deviation xyz;
        ASSERT_EQ(ReformatDeviation(dlg, 2, xyz, METRES, 100, failing), REFORMAT_DONE);
        ASSERT_EQ(xyz.stations.size(), 2u);
        EXPECT_EQ(xyz.kind, 2);
        EXPECT_FLOAT_EQ(xyz.value2, 1000.0f);
        const float expect[2][3] = {{0, 0, 10}, {3, 4, 20}};
        for (int i = 0; i < 2; ++i)
            for (int k = 0; k < 3; ++k)
                EXPECT_FLOAT_EQ(xyz.stations[i].v[k], expect[i][k]) << i << "," << k;

        // Inclination, azimuth, MD: angles as read, MD shifted, feet well.
        dt_page& ip = dlg.page(TAB_DEV_IAD);
        // The file has the measured depth first, but a station stores inclination, azimuth and
        // depth in that order. The row 100,30,45 therefore ends up as 30, 45 and 110, the depth
        // moved by KB 10 over datum 0.
        set_section(ip, "~IAD", "~BAD", {{1255, 0}, {1256, 1}, {1257, 2}});
        set_choice(ip, 1258, IDX_FEET);
        set_datum(ip, 1254, 0);
        deviation iad;
        ASSERT_EQ(ReformatDeviation(dlg, 1, iad, FEET, 10, failing), REFORMAT_DONE);
        ASSERT_EQ(iad.stations.size(), 2u);
        EXPECT_EQ(iad.kind, 1);
        EXPECT_FLOAT_EQ(iad.value2, 120.0f);
        EXPECT_FLOAT_EQ(iad.stations[1].v[0], 30);
        EXPECT_FLOAT_EQ(iad.stations[1].v[1], 45);
        EXPECT_FLOAT_EQ(iad.stations[1].v[2], 110);
        EXPECT_STREQ(iad.text, "FNW import");

        // Rows are read whole: the first row's inclination is no number.
        set_section(ip, "~BAD", "~END", {{1255, 0}, {1256, 1}, {1257, 1}});
        EXPECT_EQ(ReformatDeviation(dlg, 1, iad, FEET, 10, failing), REFORMAT_READ_FAILED);
        EXPECT_EQ(failing.line, 22);
        EXPECT_EQ(failing.field, 2);
    });
}

// A survey pasted from a report writes its minus signs as dashes: the
// well stays south-west of its surface location. A byte the text cannot
// hold left inside a coordinate stops the read at its line and field.
TEST_F(RecordBuilders, PastedMinusSignsKeepTheSurveyWhereItIs) {
    // Three spellings of the minus: U+2212 and the en dash U+2013 in UTF-8, and the en dash as the
    // single byte 0x96. The literals are split after each escape because a hex escape would
    // otherwise swallow the digits that follow it.
    std::string path = write_file("pasted.txt", "~XYZ\r\n"
                                                "0,0,0\r\n"
                                                "\xE2\x88\x92" "120.5,\x96" "80,950\r\n"
                                                "\xE2\x88\x92" "300,\xE2\x80\x93" "210.25,1875\r\n"
                                                "~XYZ SPACED\r\n"
                                                "0,0,0\r\n"
                                                "10,1\xC2\xA0" "200,50\r\n"
                                                "~END\r\n");
    run([&](t::dialog_driver& d, CFenwoldDlg& dlg) {
        load(d, path);
        dt_page& xp = dlg.page(TAB_DEV_XYZ);
        set_section(xp, "~XYZ", "~XYZ SPACED", {{1205, 0}, {1206, 1}, {1207, 2}});
        set_choice(xp, 1208, IDX_METERS);
        // Datum and KB are both 0, so the expected values are the numbers of the file with nothing
        // added.
        set_datum(xp, 1204, 0);
        deviation xyz;
        read_failure failing;
        ASSERT_EQ(ReformatDeviation(dlg, 2, xyz, METRES, 0, failing), REFORMAT_DONE);
        ASSERT_EQ(xyz.stations.size(), 3u);
        // A dash that was dropped instead of read as a minus would give the same numbers without
        // their sign and put the well on the opposite side of its surface location.
        const float expect[3][3] = {{0, 0, 0}, {-120.5f, -80, 950}, {-300, -210.25f, 1875}};
        for (int i = 0; i < 3; ++i)
            for (int k = 0; k < 3; ++k)
                EXPECT_FLOAT_EQ(xyz.stations[i].v[k], expect[i][k]) << i << "," << k;

        set_section(xp, "~XYZ SPACED", "~END", {{1205, 0}, {1206, 1}, {1207, 2}});
        EXPECT_EQ(ReformatDeviation(dlg, 2, xyz, METRES, 0, failing), REFORMAT_READ_FAILED);
        EXPECT_EQ(failing.line, 7);
        EXPECT_EQ(failing.field, 2);
    });
}

// A cell that holds nothing but a character the preview does not show (a
// form feed alone between blanks, a mark alone between TABs) is empty: the
// run names the line, the field and the character.
TEST_F(RecordBuilders, AnEmptyCellNamesWhatItHeld) {
    // In both rows a good number follows the odd cell. The cell must still count as the second
    // field; if it were skipped, 1095 would slide into its place and be imported without a word.
    const struct {
        const char* row;
        char32_t dropped;
        const char* note;
    } cases[] = {
        {"1100 \f 1095", U'\f', "[TVD] Line 3 holds a form feed (byte 0x0C) alone in the cell"},
        {"1100\t\u200B\t1095", U'\u200B',
         "[TVD] Line 3 holds a zero-width space (U+200B) alone in the cell"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.row);
        const std::string path = write_file(
            "cell.txt", std::string("~TVD\r\n1000 999\r\n") + c.row + "\r\n1200 1190\r\n~END\r\n");
        run([&](t::dialog_driver& d, CFenwoldDlg& dlg) {
            load(d, path);
            dt_page& p = dlg.page(TAB_TVD);
            set_section(p, "~TVD", "~END", {{1322, 0}, {1323, 1}});
            set_choice(p, 1328, IDX_METERS);
            tvd_data tvd;
            read_failure failing;
            ASSERT_EQ(ReformatTVD(dlg, tvd, METRES, 0, failing), REFORMAT_READ_FAILED);
            EXPECT_EQ(failing.line, 3);
            EXPECT_EQ(failing.field, 2);
            // The failure carries the character that was taken out of the cell, since the value
            // left over is empty and could not explain itself.
            EXPECT_EQ(failing.dropped, c.dropped);
            // The note is made from the failure as it came back, with the preview to look the line
            // up in and the page tag to put in front.
            const std::string note =
                field_note(dlg.preview(), failing.line, failing.value, failing.dropped, "[TVD]");
            // Only the beginning is compared; the note may go on after the part given in the
            // table.
            EXPECT_EQ(note.rfind(c.note, 0), 0u) << note;
        });
    }
}

// One page's builder over the page as set; the rows it made (0 when it
// made no record).
int build_page(CFenwoldDlg& dlg, dt_tab tab, read_failure& failing, size_t& rows) {
    // The records live only inside the switch, so the caller learns of them through the row count
    // alone. It is taken after a failure as well, which lets a test see that nothing was left
    // behind. With KB 0 and a metre well, no shift enters by the KB.
    rows = 0;
    int result = 0;
    switch (tab) {
    case TAB_TOPS: {
        tops_set tops;
        result = ReformatTops(dlg, tops, METRES, 0, failing);
        rows = tops.tops.size();
        break;
    }
    case TAB_CHECK_SHOTS: {
        cshot_list list;
        result = ReformatCheckShots(dlg, list, METRES, 0, failing);
        // The list starts empty, so the builder's set is the first one. After a failure there may
        // be no set at all, and indexing it would be out of range.
        rows = list.sets.empty() ? 0 : list.sets[0].samples.size();
        break;
    }
    case TAB_TVD: {
        tvd_data tvd;
        result = ReformatTVD(dlg, tvd, METRES, 0, failing);
        rows = tvd.rows.size();
        break;
    }
    default: {
        deviation survey;
        // Both deviation pages share one builder: 1 stands for inclination, azimuth and depth, 2
        // for X, Y, Z. Any tab not named above ends up here.
        result = ReformatDeviation(dlg, tab == TAB_DEV_IAD ? 1 : 2, survey, METRES, 0, failing);
        rows = survey.stations.size();
        break;
    }
    }
    return result;
}

// An empty cell, a missing last field and a line of one field on each of
// the four pages: the run names the line and the field that is missing
// (beside a line's single field, the first column asking for another), and
// makes no record.
// The same sections with the cells filled import whole.
TEST_F(RecordBuilders, EmptyOrMissingFieldsAreReportedNeverWritten) {
    // Both files must have the same section names, as one table serves for both. Each section ends
    // at the name where the next begins, so renaming one means changing two entries.
    const std::string data = std::string(FENWOLD_TEST_DATA) + "/import/";
    struct {
        const char* name;
        dt_tab tab;
        const char* start;
        const char* end;
        std::initializer_list<std::pair<int, int>> columns;
        // Line and field count from 1 and hold for gaps.txt only. A deviation line with a single
        // field is reported at field 2, the first one lacking, although field 3 is absent as well.
        int32_t line, field; // where the gaps file fails
        size_t rows;         // what the filled file gives
    } cases[] = {
        {"tops: empty depth", TAB_TOPS, "~TOPS EMPTY DEPTH", "~TOPS NO NAME",
         {{1155, 0}, {1156, 1}}, 3, 1, 3},
        {"tops: a line without a name", TAB_TOPS, "~TOPS NO NAME", "~TOPS EMPTY NAME",
         {{1155, 0}, {1156, 1}}, 7, 2, 3},
        {"tops: empty name", TAB_TOPS, "~TOPS EMPTY NAME", "~CSHOT MISSING TIME",
         {{1155, 0}, {1156, 1}}, 11, 2, 2},
        {"check shots: missing time", TAB_CHECK_SHOTS, "~CSHOT MISSING TIME", "~CSHOT ONE FIELD",
         {{1308, 0}, {1307, 1}}, 14, 2, 3},
        {"check shots: one field", TAB_CHECK_SHOTS, "~CSHOT ONE FIELD", "~TVD MISSING LAST",
         {{1308, 0}, {1307, 1}}, 18, 2, 3},
        {"TVD: missing last field", TAB_TVD, "~TVD MISSING LAST", "~TVD DECIMAL COMMA",
         {{1322, 0}, {1323, 1}}, 22, 2, 2},
        {"TVD: decimal comma", TAB_TVD, "~TVD DECIMAL COMMA", "~DEV MISSING AZIMUTH",
         {{1322, 0}, {1323, 1}}, 25, 2, 2},
        {"deviation: missing azimuth", TAB_DEV_IAD, "~DEV MISSING AZIMUTH", "~DEV ONE FIELD",
         {{1255, 0}, {1256, 1}, {1257, 2}}, 28, 3, 3},
        {"deviation: one field", TAB_DEV_IAD, "~DEV ONE FIELD", "~XYZ EMPTY Y",
         {{1255, 0}, {1256, 1}, {1257, 2}}, 32, 2, 2},
        {"deviation x,y,z: empty y", TAB_DEV_XYZ, "~XYZ EMPTY Y", "~END",
         {{1205, 0}, {1206, 1}, {1207, 2}}, 35, 2, 2},
    };
    for (const char* file : {"gaps.txt", "gaps_filled.txt"}) {
        const bool filled = std::string(file) == "gaps_filled.txt";
        // One dialog serves all the cases of a file, so a page used twice is given its section and
        // columns again each time.
        run([&](t::dialog_driver& d, CFenwoldDlg& dlg) {
            load(d, data + file);
            for (const auto& c : cases) {
                SCOPED_TRACE(std::string(file) + ": " + c.name);
                dt_page& p = dlg.page(c.tab);
                // These are the unit combos of the different pages. A page has only its own, and
                // choice_of gives null for the others, so the test before the call is needed.
                for (int combo : {1157, 1309, 1328, 1258, 1208})
                    if (p.choice_of(combo)) set_choice(p, combo, IDX_METERS);
                // Check shots need a time unit besides the depth unit; without one the build would
                // end for lack of a unit before any gap was met.
                if (c.tab == TAB_CHECK_SHOTS) set_choice(p, CSHOT_TIME_UNIT, 0);
                set_section(p, c.start, c.end, c.columns);
                read_failure failing;
                size_t rows = 0;
                if (filled) {
                    EXPECT_EQ(build_page(dlg, c.tab, failing, rows), REFORMAT_DONE);
                    EXPECT_EQ(rows, c.rows);
                } else {
                    EXPECT_EQ(build_page(dlg, c.tab, failing, rows), REFORMAT_READ_FAILED);
                    // A section with good rows before the gap must not leave those rows behind.
                    EXPECT_EQ(rows, 0u) << "nothing is made of a section with a gap";
                    EXPECT_EQ(failing.line, c.line);
                    EXPECT_EQ(failing.field, c.field);
                }
                // Holds for both files: a gap is reported through the failure record and does not
                // touch the error stack.
                EXPECT_EQ(err_code(), 0);
            }
        });
    }
}

// Minimum curvature is exact on straight holes and circular arcs.
TEST(ReformatDevToTvd, ExactAnswers) {
    constexpr double deg = std::numbers::pi / 180;
    // On an arc of radius R that starts vertical, the depth along the hole is R times the angle
    // and the vertical depth is R times its sine. At 30 degrees that is 523.6 along the hole and
    // 500 down; at 90 degrees 1570.8 and 1000.
    constexpr double R = 1000; // radius of the build section
    struct {
        const char* name;
        std::vector<deviation_station> stations; // inclination, azimuth, MD
        // A station at depth 0 makes no row, so three stations give two rows. When the survey
        // starts at 100, its first station does make one: the hole above is taken as straight at
        // that station's angles, giving 100 times cos 30, or 86.6.
        std::vector<tvd_row> rows;
    } cases[] = {
        {"vertical hole", {{0, 0, 0}, {0, 0, 100}, {0, 0, 250}}, {{100, 100}, {250, 250}}},
        {"straight slant hole",
         {{30, 45, 0}, {30, 45, 100}, {30, 45, 200}},
         {{100, float(100 * std::cos(30 * deg))}, {200, float(200 * std::cos(30 * deg))}}},
        {"slant hole surveyed from below the surface",
         {{30, 45, 100}, {30, 45, 200}},
         {{100, float(100 * std::cos(30 * deg))}, {200, float(200 * std::cos(30 * deg))}}},
        {"constant build from vertical to horizontal",
         {{0, 0, 0},
          {30, 0, float(R * 30 * deg)},
          {60, 0, float(R * 60 * deg)},
          {90, 0, float(R * 90 * deg)}},
         {{float(R * 30 * deg), float(R * std::sin(30 * deg))},
          {float(R * 60 * deg), float(R * std::sin(60 * deg))},
          {float(R * 90 * deg), float(R)}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        deviation survey;
        survey.units = METRES;
        // Kind 1 says that the three values of a station are inclination, azimuth and measured
        // depth, the order used in the table above.
        survey.kind = 1;
        survey.stations = c.stations;
        tvd_data tvd;
        ASSERT_EQ(reformat_dev_2_tvd(METRES, tvd, survey), 1);
        ASSERT_EQ(tvd.rows.size(), c.rows.size());
        for (size_t i = 0; i < c.rows.size(); ++i) {
            EXPECT_NEAR(tvd.rows[i].md, c.rows[i].md, 1e-3) << i;
            // The tolerance is absolute and leaves room for float rounding; near 1570 two
            // neighbouring floats are about 0.0001 apart.
            EXPECT_NEAR(tvd.rows[i].tvd, c.rows[i].tvd, 2e-3) << i;
        }
        EXPECT_EQ(tvd.units, METRES);
        EXPECT_STREQ(tvd.text, "FNW import");
    }
}

TEST(TopNames, TrimAndOccurrence) {
    char text[28] = "  Upper  Sand \t ";
    // The text is trimmed in place and the new length returned. Only blanks at the two ends go:
    // the TAB stops the trimming, so the blank before it stays, as do the two between the words.
    EXPECT_EQ(trim_blanks(text), 13u); // TABs stay
    EXPECT_STREQ(text, "Upper  Sand \t");
    char blank[8] = "   ";
    // A text of blanks only ends as the empty string with length 0; the search from either end
    // must not run out of the buffer.
    EXPECT_EQ(trim_blanks(blank), 0u);
    EXPECT_STREQ(blank, "");
}

} // namespace
} // namespace fwtest
