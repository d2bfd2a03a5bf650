// Log curves from the text to the well file through the dialog alone: the
// logs page filled, the columns mapped in the cross-reference grid, Reformat
// pressed, and the curves read back with the record routines; then an update
// whose label clashes with a curve of the well, overwritten only by a run
// that succeeds.
#include "tests/import/dialog/dialog_fixture.h"

#include "import/reformat/curve_labels.h"
#include "import/pages/dt_logs.h"
#include "import/reformat/log_building.h"
#include "store/well/curve_records.h"
#include "store/base/settings.h"
#include "store/well/well_file.h"
#include "workarea/selector/wa_selector_ids.h"
#include "workarea/list/workarea_list.h"

#include <cmath>


namespace {
using namespace fwtest;
using plat::testing::dialog_driver;

enum : int {
    IMPORT_TOPS = 1158,
    TOPS_DEPTH = 1155,
    EDITOR_IDENT = 102,
    EDITOR_FIRST_LOCATION = 120,
};

constexpr float G = curve_null_sample;

crvtype_entry log_type(const char* name, int32_t code) {
    crvtype_entry e{};
    std::snprintf(e.name, sizeof e.name, "%s", name);
    e.code = code;
    std::snprintf(e.metric_units, sizeof e.metric_units, "m-units");
    std::snprintf(e.english_units, sizeof e.english_units, "e-units");
    return e;
}

// What the logs page is given: the section's lines as the user counts them,
// the depth column (-1: the depths come from a start and an interval), and
// the null value typed (none: left empty).
struct logs_input {
    int first, last;
    int depth_column;
    const char* start_depth;
    const char* interval;
    const char* null_value;
};

struct stored_curve {
    std::string label;
    int32_t type;
    float top, bottom, step;
    std::vector<float> samples;
};

class ReformatCurves : public ImportDialog {
  protected:
    void SetUp() override {
        ImportDialog::SetUp();
        const std::filesystem::path defaults =
            std::filesystem::path(FENWOLD_TEST_DATA).parent_path().parent_path() / "defaults";
        std::filesystem::create_directories(settings.root() + "datadict");
        std::filesystem::copy_file(defaults / "dd" / "wcdn_twp.ddx",
                                   settings.root() + "datadict/wcdn_twp.ddx");
        ASSERT_TRUE(write_curve_types({log_type("GAMMA RAY", 5510), log_type("DENSITY", 5520)}));
        // New rows are imported unless the user says No.
        ASSERT_EQ(write_sys_ini_key("REFORMAT", "IMPORT_GENERAL", "1", nullptr), 1);
        wa_dd_folder_reset(); // the dictionaries of this test's settings
    }
    void TearDown() override {
        wa_dd_folder_reset();
        ImportDialog::TearDown();
    }

    // Clicks the box unless it already shows the state wanted.
    static void tick(dialog_driver& page, int box, bool on = true) {
        if (page.checked(box) != on) page.click(box);
        EXPECT_EQ(page.checked(box), on);
    }

    static dialog_driver fill_logs(CFenwoldDlg& dlg, const logs_input& in) {
        dialog_driver p = line_section(dlg, TAB_LOGS, in.first, in.last);
        if (in.depth_column < 0) {
            p.click(LOGS_PARAMETER_MODE);
            p.type(LOGS_START_DEPTH, in.start_depth);
            p.type(LOGS_INTERVAL, in.interval);
        } else {
            p.select(LOGS_DEPTH_COLUMN, in.depth_column);
            p.focus(LOGS_DEPTH_COLUMN);
        }
        if (in.null_value) p.type(LOGS_NULL, in.null_value);
        p.focus(LOGS_RESAMPLE);
        return p;
    }

    // "X-Ref Curves" pressed; the grid of the dialog that opened.
    static dialog_driver open_xref(dialog_driver& page) {
        plat::hwnd opened = 0;
        t::on_next_dialog([&opened](dialog_driver& x) { opened = x.handle(); });
        page.click(LOGS_XREF);
        t::run_until([&] { return opened != 0; });
        return dialog_driver(opened);
    }
    static void click_cell(CSpreadSheetHVX& g, int column, int32_t row) {
        int x = (g.column_x(column) + g.column_x(column + 1)) / 2;
        int y = (row - g.top_row()) * g.row_height() + g.row_height() / 2;
        t::mouse_press(g.handle(), x, y);
        t::mouse_release(g.handle(), x, y);
        t::pump();
    }
    static void double_click_cell(CSpreadSheetHVX& g, int column, int32_t row) {
        click_cell(g, column, row);
        int x = (g.column_x(column) + g.column_x(column + 1)) / 2;
        int y = (row - g.top_row()) * g.row_height() + g.row_height() / 2;
        t::mouse_double_click(g.handle(), x, y);
        t::pump();
    }
    static void choose_type(CSpreadSheetHVX& grid, int32_t row, const char* name) {
        dialog_driver g(grid.handle());
        click_cell(grid, XREF_COL_TYPE, row);
        for (int i = 0; i < g.count(IDC_CELL_TYPE); ++i)
            if (g.item_text(IDC_CELL_TYPE, i) == name) {
                g.select(IDC_CELL_TYPE, i);
                t::pump();
                return;
            }
        ADD_FAILURE() << "no curve type " << name;
    }
    static void rename(CSpreadSheetHVX& grid, int32_t row, const char* label) {
        click_cell(grid, XREF_COL_LABEL, row);
        dialog_driver(grid.handle()).type(IDC_CELL_LABEL, label);
        click_cell(grid, XREF_COL_NUMBER, row); // leaving the cell keeps the label
    }

    // Grid rows 0 and 1 become the gamma ray (renamed "GR") and the
    // density, row 2 is left out and row 3 stays a curve of no type.
    static void map_four_columns(CFenwoldDlg& dlg, dialog_driver& logs) {
        dialog_driver x = open_xref(logs);
        auto& page = dynamic_cast<DTlogs&>(dlg.page(TAB_LOGS));
        CSpreadSheetHVX& grid = page.xref().grid();
        ASSERT_EQ(grid.row_count(), 4);
        choose_type(grid, 0, "GAMMA RAY");
        rename(grid, 0, "GR");
        choose_type(grid, 1, "DENSITY");
        double_click_cell(grid, XREF_COL_IMPORT, 2);
        x.accept();
        ASSERT_FALSE(page.xref().is_open());
    }

    // Gamma ray only: grid row 0 under `label`, the other rows left out.
    static void map_gamma_ray(CFenwoldDlg& dlg, dialog_driver& logs, const char* label) {
        dialog_driver x = open_xref(logs);
        CSpreadSheetHVX& grid = dynamic_cast<DTlogs&>(dlg.page(TAB_LOGS)).xref().grid();
        choose_type(grid, 0, "GAMMA RAY");
        rename(grid, 0, label);
        for (int32_t r = 1; r < grid.row_count(); ++r)
            double_click_cell(grid, XREF_COL_IMPORT, r);
        x.accept();
    }

    static void accept_editor() {
        t::on_next_dialog([](dialog_driver& e) {
            EXPECT_EQ(e.caption(), "Well Header");
            e.type(EDITOR_IDENT, "100/06-12-045-22W4/00");
            e.type(EDITOR_FIRST_LOCATION, "06");
            e.click(plat::idc_ok);
        });
    }

    // The well file the last success box names.
    std::string reformatted_well() const {
        if (t::boxes().empty()) return "";
        const std::string& text = t::boxes().back().text;
        if (text.find("has been reformated to:\n") == std::string::npos) return "";
        return work_area.file(text.substr(text.rfind('\n') + 1));
    }

    // A new well made from `text` with the four-column mapping; its path.
    std::string new_well(dialog_driver& d, CFenwoldDlg& dlg, const std::string& text,
                         const logs_input& in) {
        load(d, write_file("new.txt", text));
        dialog_driver logs = fill_logs(dlg, in);
        map_four_columns(dlg, logs);
        tick(logs, LOGS_IMPORT);
        t::pick_tab(dlg.tab_control(), TAB_WELL_INFO);
        dialog_driver(dlg.page(TAB_WELL_INFO).handle()).type(WINFO_NAME, "E2E CURVES");
        accept_editor();
        d.click(plat::idc_ok);
        return reformatted_well();
    }
};

const well_log* labelled(const std::vector<well_log>& logs, const std::string& label) {
    for (const well_log& log : logs)
        if (label == log.desc.name) return &log;
    return nullptr;
}

void expect_curves(const std::vector<well_log>& logs, const std::vector<stored_curve>& want) {
    ASSERT_EQ(logs.size(), want.size());
    for (const stored_curve& w : want) {
        SCOPED_TRACE(w.label);
        const well_log* log = labelled(logs, w.label);
        ASSERT_NE(log, nullptr);
        EXPECT_EQ(log->type, w.type);
        EXPECT_FLOAT_EQ(log->desc.top_depth, w.top);
        EXPECT_FLOAT_EQ(log->desc.bottom_depth, w.bottom);
        EXPECT_FLOAT_EQ(log->desc.step, w.step);
        ASSERT_EQ(log->samples.size(), w.samples.size());
        for (size_t i = 0; i < w.samples.size(); ++i)
            EXPECT_FLOAT_EQ(log->samples[i], w.samples[i]) << "sample " << i;
    }
}

TEST_F(ReformatCurves, ANewWellHoldsTheMappedColumnsAsTheTextHasThem) {
    struct {
        const char* name;
        const char* text;
        logs_input in;
        std::vector<stored_curve> curves;
    } cases[] = {
        {"blanks, depth column first",
         "WELL NAME: E2E CURVES\n"
         "~A DEPTH GR RHOB NPHI SP\n"
         "1000.0  40  2.30  0.25  -50\n"
         "1000.5  41  2.31  0.26  -51\n"
         "1001.0  42  2.32  0.27  -52\n"
         "1001.5  43  2.33  0.28  -53\n"
         "~END\n",
         {3, 6, 0, nullptr, nullptr, nullptr},
         {{"GR", 5510, 1000, 1001.5f, 0.5f, {40, 41, 42, 43}},
          {"DENSITY", 5520, 1000, 1001.5f, 0.5f, {2.30f, 2.31f, 2.32f, 2.33f}},
          {"Column 5", GENERAL_CURVE_TYPE, 1000, 1001.5f, 0.5f, {-50, -51, -52, -53}}}},
        // The depth between the curves: the grid's rows read columns 1, 3,
        // 4 and 5 of the file.
        {"commas, depth column second",
         "WELL NAME: E2E CURVES\n"
         "GR,DEPTH,RHOB,NPHI,SP\n"
         "40,1000.0,2.30,0.25,-50\n"
         "41,1000.5,2.31,0.26,-51\n"
         "42,1001.0,2.32,0.27,-52\n"
         "~END\n",
         {3, 5, 1, nullptr, nullptr, nullptr},
         {{"GR", 5510, 1000, 1001, 0.5f, {40, 41, 42}},
          {"DENSITY", 5520, 1000, 1001, 0.5f, {2.30f, 2.31f, 2.32f}},
          {"Column 5", GENERAL_CURVE_TYPE, 1000, 1001, 0.5f, {-50, -51, -52}}}},
        {"blanks, start depth and interval",
         "WELL NAME: E2E CURVES\n"
         "~A GR RHOB NPHI SP\n"
         "40  2.30  0.25  -50\n"
         "41  2.31  0.26  -51\n"
         "42  2.32  0.27  -52\n"
         "~END\n",
         {3, 5, -1, "2000", "0.25", nullptr},
         {{"GR", 5510, 2000, 2000.5f, 0.25f, {40, 41, 42}},
          {"DENSITY", 5520, 2000, 2000.5f, 0.25f, {2.30f, 2.31f, 2.32f}},
          {"Column 4", GENERAL_CURVE_TYPE, 2000, 2000.5f, 0.25f, {-50, -51, -52}}}},
        // Depths falling, the file's own null at both ends and inside: each
        // curve spans its first and last values, the gap kept as a gap. (A
        // gap just before the last sample would read back with the last
        // sample a gap too: the well file's rule for curve tails.)
        {"blanks, descending with nulls",
         "WELL NAME: E2E CURVES\n"
         "~A DEPTH GR RHOB NPHI SP\n"
         "1002.0  -999  2.34  -999  -54\n"
         "1001.5  43    2.33  0.28  -53\n"
         "1001.0  42    -999  0.27  -52\n"
         "1000.5  41    2.31  0.26  -51\n"
         "1000.0  -999  2.30  0.25  -999\n"
         "~END\n",
         {3, 7, 0, nullptr, nullptr, "-999"},
         {{"GR", 5510, 1000.5f, 1001.5f, 0.5f, {41, 42, 43}},
          {"DENSITY", 5520, 1000, 1002, 0.5f, {2.30f, 2.31f, G, 2.33f, 2.34f}},
          {"Column 5", GENERAL_CURVE_TYPE, 1000.5f, 1002, 0.5f, {-51, -52, -53, -54}}}},
        // Two TABs in a row hold an empty cell, in the first data line and
        // in a later one: the curve takes its null there, the others keep
        // their columns.
        {"TABs with empty cells",
         "WELL NAME: E2E CURVES\n"
         "~A DEPTH GR RHOB NPHI SP\n"
         "1000.0\t40\t\t0.25\t-50\n"
         "1000.5\t\t2.31\t0.26\t-51\n"
         "1001.0\t42\t2.32\t0.27\t-52\n"
         "1001.5\t43\t2.33\t0.28\t-53\n"
         "~END\n",
         {3, 6, 0, nullptr, nullptr, nullptr},
         {{"GR", 5510, 1000, 1001.5f, 0.5f, {40, G, 42, 43}},
          {"DENSITY", 5520, 1000.5f, 1001.5f, 0.5f, {2.31f, 2.32f, 2.33f}},
          {"Column 5", GENERAL_CURVE_TYPE, 1000, 1001.5f, 0.5f, {-50, -51, -52, -53}}}},
        // The last column only from the third data line on: it has its
        // grid row, and nulls where the lines are short.
        {"a column from the third line on",
         "WELL NAME: E2E CURVES\n"
         "~A DEPTH GR RHOB NPHI SP\n"
         "1000.0  40  2.30  0.25\n"
         "1000.5  41  2.31  0.26\n"
         "1001.0  42  2.32  0.27  -52\n"
         "1001.5  43  2.33  0.28  -53\n"
         "~END\n",
         {3, 6, 0, nullptr, nullptr, nullptr},
         {{"GR", 5510, 1000, 1001.5f, 0.5f, {40, 41, 42, 43}},
          {"DENSITY", 5520, 1000, 1001.5f, 0.5f, {2.30f, 2.31f, 2.32f, 2.33f}},
          {"Column 5", GENERAL_CURVE_TYPE, 1001, 1001.5f, 0.5f, {-52, -53}}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string well;
        run([&](dialog_driver& d, CFenwoldDlg& dlg) { well = new_well(d, dlg, c.text, c.in); });
        ASSERT_FALSE(well.empty()) << (t::boxes().empty() ? "" : t::boxes().back().text);
        expect_curves(well_curves(well), c.curves);
        for (const well_log& log : well_curves(well)) {
            EXPECT_EQ(log.instance, 1);
            EXPECT_EQ(log.desc.unit_system, 1) << "the well information page says Meters";
        }
        std::filesystem::remove(well);
        std::filesystem::remove(work_area.file("workarea.lst"));
    }
}

// Fine steps deep in the hole: the rows lie on their step's grid only as
// written, not in 32-bit floats. Every row is a sample and every value the
// text's own; the stored top, bottom and step are the written ones rounded.
TEST_F(ReformatCurves, FineStepsDeepInTheHoleKeepEveryRow) {
    struct {
        const char* name;
        long first;    // the first depth, in units of the step's last digit
        long per_step; // the step, in the same units
        int decimals;
    } cases[] = {
        {"1 mm from 3000 m", 3000000, 1, 3},
        {"2.5 mm from 8000 m", 80000000, 25, 4},
        {"0.1 ft from 20,000 ft", 200000, 1, 1},
    };
    constexpr int rows = 2000;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const double unit = std::pow(10.0, -c.decimals);
        std::string text = "WELL NAME: E2E CURVES\n~A DEPTH GR RHOB NPHI SP\n";
        for (int i = 0; i < rows; ++i) {
            char line[128];
            std::snprintf(line, sizeof line, "%.*f  %.2f  2.30  0.25  %d\n", c.decimals,
                          double(c.first + i * c.per_step) * unit, 40.0 + i * 0.25, -i);
            text += line;
        }
        text += "~END\n";
        std::string well;
        run([&](dialog_driver& d, CFenwoldDlg& dlg) {
            well = new_well(d, dlg, text, {3, rows + 2, 0, nullptr, nullptr, nullptr});
        });
        ASSERT_FALSE(well.empty()) << (t::boxes().empty() ? "" : t::boxes().back().text);
        const std::vector<well_log> logs = well_curves(well);
        const double top = double(c.first) * unit, step = double(c.per_step) * unit;
        for (const char* label : {"GR", "Column 5"}) {
            SCOPED_TRACE(label);
            const well_log* log = labelled(logs, label);
            ASSERT_NE(log, nullptr);
            EXPECT_EQ(log->desc.top_depth, float(top));
            EXPECT_EQ(log->desc.step, float(step));
            EXPECT_EQ(log->desc.bottom_depth, float(top + step * (rows - 1)));
            ASSERT_EQ(log->samples.size(), size_t(rows));
            long moved = 0;
            for (int i = 0; i < rows; ++i)
                moved += log->samples[size_t(i)] != (label[0] == 'G' ? 40.0f + i * 0.25f : -i);
            EXPECT_EQ(moved, 0);
        }
        std::filesystem::remove(well);
        std::filesystem::remove(work_area.file("workarea.lst"));
    }
}

// The update's file: a gamma ray under the well's own label, and tops whose
// depth column is set on the names when the run is to fail.
const char* const update_text = "WELL NAME: E2E CURVES\n"
                                "~A DEPTH GR SP\n"
                                "1000.0  60  -10\n"
                                "1000.5  61  -11\n"
                                "1001.0  62  -12\n"
                                "~TOPS\n"
                                "1000.5,Upper Sand\n"
                                "~END\n";

TEST_F(ReformatCurves, AnOverwrittenCurveIsReplacedOnlyByARunThatSucceeds) {
    const char* well_text = "WELL NAME: E2E CURVES\n"
                            "~A DEPTH GR RHOB NPHI SP\n"
                            "1000.0  40  2.30  0.25  -50\n"
                            "1000.5  41  2.31  0.26  -51\n"
                            "~END\n";
    std::string well, identifier;
    run([&](dialog_driver& d, CFenwoldDlg& dlg) {
        well = new_well(d, dlg, well_text, {3, 4, 0, nullptr, nullptr, nullptr});
        ASSERT_FALSE(well.empty()) << (t::boxes().empty() ? "" : t::boxes().back().text);

        load(d, write_file("update.txt", update_text));
        d.click(IDC_UPDATE_WELL);
        t::on_next_dialog([](dialog_driver& s) {
            plat::send_dlg_item_message(s.handle(), WASL_LIST_MULTI, plat::lb_setsel, 1, 0);
            s.click(plat::idc_ok);
        });
        d.click(IDC_SELECT_WELL);
        ASSERT_EQ(std::string(dlg.well_path), well);
        identifier = dlg.well_identifier;
        dialog_driver logs = fill_logs(dlg, {3, 5, 0, nullptr, nullptr, nullptr});
        EXPECT_TRUE(logs.checked(LOGS_IMPORT)) << "a new file keeps the import boxes";
        map_gamma_ray(dlg, logs, "gr");
        // Tops read from their names: the run aborts after the labels are
        // settled.
        dialog_driver tops = line_section(dlg, TAB_TOPS, 7, 7);
        tops.select(TOPS_DEPTH, 1);
        tops.focus(TOPS_DEPTH);
        tick(tops, IMPORT_TOPS);

        auto overwrite_gr = [] {
            t::on_next_dialog([](dialog_driver& u) {
                EXPECT_EQ(u.caption(), "Update Existing Well - Curve Labels");
                EXPECT_EQ(u.text(UWL_SOURCE_FIRST), "Column #2");
                EXPECT_EQ(u.text(UWL_LABEL_FIRST), "GR2");
                u.type(UWL_LABEL_FIRST, "GR");
                u.accept();
            });
            t::on_next_dialog([](dialog_driver& dup) {
                EXPECT_EQ(dup.text(DUP_OVERWRITE), "Overwrite : GR");
                EXPECT_TRUE(dup.checked(DUP_OVERWRITE));
                dup.accept();
            });
        };
        const std::string before = read_bytes(well);
        // Cancelled labels end the run as the user asked: no problem report.
        t::on_next_dialog([](dialog_driver& u) { u.cancel(); });
        d.click(plat::idc_ok);
        EXPECT_EQ(read_bytes(well), before);
        ASSERT_FALSE(t::boxes().empty());
        EXPECT_EQ(t::boxes().back().text,
                  "Reformat was cancelled in the curve labels dialog.\nNothing has been written.");
        overwrite_gr();
        d.click(plat::idc_ok);
        EXPECT_EQ(read_bytes(well), before) << "an aborted run leaves the well as it was";
        ASSERT_FALSE(t::boxes().empty());
        EXPECT_EQ(t::boxes().back().text,
                  "The following problems were encountered reformatting your file:\n"
                  "[TOPS] error reading tops data column @ line 7, column 2\nABORTING...");

        tick(tops, IMPORT_TOPS, false);
        overwrite_gr();
        d.click(plat::idc_ok);
        EXPECT_EQ(t::boxes().back().text,
                  "The well :\n" + identifier + " \nhas been updated with ASCII Data.");
    });
    std::vector<well_log> logs = well_curves(well);
    expect_curves(logs, {{"GR", 5510, 1000, 1001, 0.5f, {60, 61, 62}},
                         {"DENSITY", 5520, 1000, 1000.5f, 0.5f, {2.30f, 2.31f}},
                         {"Column 5", GENERAL_CURVE_TYPE, 1000, 1000.5f, 0.5f, {-50, -51}}});
    const well_log* gr = labelled(logs, "GR");
    ASSERT_NE(gr, nullptr);
    EXPECT_EQ(gr->instance, 1) << "the new curve takes the place of the one it overwrites";
}

} // namespace
