// The import dialog over a settings root set up as a host sets up a new one
// (the default dictionaries and curve type list) and a work area holding the
// sample work area's list; with the steps a user takes on the pages to mark
// the sample file up: an identifier typed into a start or end box, a choice
// picked, a curve type chosen in the cross-reference grid.
#pragma once
#include "tests/import/dialog/dialog_fixture.h"

#include "import/pages/dt_logs.h"
#include "import/xref/spreadsheet_hvx.h"
#include "workarea/list/workarea_list.h"

#include <filesystem>

namespace fwtest {

// Controls of the tops page and the header editor the sample's steps use.
enum : int {
    TOPS_START_COMBO = 1150,
    TOPS_END_COMBO = 1151,
    TOPS_START_EDIT = 1152,
    TOPS_END_EDIT = 1153,
    TOPS_DEPTHS = 1155,
    TOPS_LABELS = 1156,
    TOPS_UNITS = 1157,
    IMPORT_TOPS = 1158,
    EDITOR_IDENT = 102,
};

inline const std::filesystem::path sample_source_root =
    std::filesystem::path(FENWOLD_TEST_DATA).parent_path().parent_path();

class SampleRoot : public ImportDialog {
  protected:
    using dialog_driver = plat::testing::dialog_driver;

    void SetUp() override {
        namespace fs = std::filesystem;
        ImportDialog::SetUp();
        fs::create_directories(settings.root() + "datadict");
        for (const auto& dd : fs::directory_iterator(sample_source_root / "defaults" / "dd"))
            fs::copy_file(dd.path(), settings.root() + "datadict/" + dd.path().filename().string());
        fs::copy_file(sample_source_root / "defaults" / "crvtype.prm", settings.root() + "User/crvtype.prm");
        wa_dd_folder_reset();
        fs::copy_file(sample_source_root / "examples" / "workarea" / "workarea.lst",
                      work_area.file("workarea.lst"));
    }
    void TearDown() override {
        wa_dd_folder_reset();
        ImportDialog::TearDown();
    }

    // Picks the choice and types the text, then leaves the box.
    static void identifier(dialog_driver& p, int combo, int edit, const char* text) {
        p.select(combo, DT_CHOICE_IDENT);
        p.type(edit, text);
        p.focus(combo);
    }
    static void choose(dialog_driver& p, int combo, int index) {
        p.select(combo, index);
        p.focus(combo);
    }
    static void choose_type(CSpreadSheetHVX& grid, int32_t row, const char* name) {
        int x = (grid.column_x(XREF_COL_TYPE) + grid.column_x(XREF_COL_TYPE + 1)) / 2;
        int y = (row - grid.top_row()) * grid.row_height() + grid.row_height() / 2;
        t::mouse_press(grid.handle(), x, y);
        t::mouse_release(grid.handle(), x, y);
        t::pump();
        dialog_driver g(grid.handle());
        for (int i = 0; i < g.count(IDC_CELL_TYPE); ++i)
            if (g.item_text(IDC_CELL_TYPE, i) == name) {
                g.select(IDC_CELL_TYPE, i);
                t::pump();
                return;
            }
        ADD_FAILURE() << "no curve type " << name;
    }
    // The sample's steps on the pages. The well information: name and KB.
    static void well_info_step(CFenwoldDlg& dlg) {
        t::pick_tab(dlg.tab_control(), TAB_WELL_INFO);
        dialog_driver winfo(dlg.page(TAB_WELL_INFO).handle());
        winfo.type(WINFO_NAME, "FENWOLD DEMO 1");
        winfo.type(WINFO_KB, "412.75");
        choose(winfo, WINFO_KB_UNITS, 0);
    }
    // The logs: section, depth column, null value, the four curve types in
    // the cross-reference grid, then "Import Curves". The grid's row count
    // as it opened comes back.
    static int32_t logs_step(CFenwoldDlg& dlg) {
        t::pick_tab(dlg.tab_control(), TAB_LOGS);
        dialog_driver logs(dlg.page(TAB_LOGS).handle());
        identifier(logs, LOGS_START_COMBO, LOGS_START_EDIT, "~LOGS");
        identifier(logs, LOGS_END_COMBO, LOGS_END_EDIT, "~END LOGS");
        choose(logs, LOGS_DEPTH_COLUMN, 0);
        logs.type(LOGS_NULL, "-999.25");
        logs.focus(LOGS_RESAMPLE);
        dialog_driver xref = open_xref(logs);
        CSpreadSheetHVX& grid = dynamic_cast<DTlogs&>(dlg.page(TAB_LOGS)).xref().grid();
        const int32_t rows = grid.row_count();
        const char* types[] = {"GAMMA RAY", "BULK DENSITY", "NEUTRON POROSITY", "SONIC"};
        for (int32_t row = 0; row < 4; ++row) choose_type(grid, row, types[row]);
        xref.accept();
        logs.click(LOGS_IMPORT);
        return rows;
    }
    // The tops: section, depth and name columns, datum, then "Import
    // Formation Tops".
    static void tops_step(CFenwoldDlg& dlg) {
        t::pick_tab(dlg.tab_control(), TAB_TOPS);
        dialog_driver tops(dlg.page(TAB_TOPS).handle());
        identifier(tops, TOPS_START_COMBO, TOPS_START_EDIT, "~TOPS");
        identifier(tops, TOPS_END_COMBO, TOPS_END_EDIT, "~END TOPS");
        choose(tops, TOPS_DEPTHS, 0);
        choose(tops, TOPS_LABELS, 1);
        tops.type(TOPS_DATUM, "412.75");
        tops.focus(TOPS_DEPTHS);
        tops.click(IMPORT_TOPS);
    }
    // The cross-reference grid opened from the logs page.
    static dialog_driver open_xref(dialog_driver& logs) {
        plat::hwnd opened = 0;
        t::on_next_dialog([&opened](dialog_driver& x) { opened = x.handle(); });
        logs.click(LOGS_XREF);
        t::run_until([&] { return opened != 0; });
        return dialog_driver(opened);
    }
};

} // namespace fwtest
