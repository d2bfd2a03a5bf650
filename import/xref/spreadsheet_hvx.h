// The grid of the curve cross-reference: one row per data column of the log
// section (the depth column left out) and five cells per row: the column's
// number, its label, its curve type, its unit system and whether it is
// imported. The grid draws the cells itself; one editor control at a time
// (a static for the number, unit and import cells, an edit box for the
// label, the sorted type list for the type) lies over the current cell,
// and what it holds goes back into the row when the cell is left.
//
// What stays true:
// - The rows are the working copy of the cross-reference dialog; the grid
//   edits them in place and never adds or removes one.
// - The current cell is one for the whole module, (0, 0) when a grid opens:
//   one cross-reference dialog at a time.
// - A label is never emptied and never longer than its field allows.
#pragma once
#include "import/xref/xref_entry.h"
#include "platform/gdi/gdi.h"
#include "platform/ui/dialog_base.h"

#include <string>
#include <vector>

// Template and controls of the grid.
enum : int {
    IDD_XREF_GRID = 1304,
    IDC_CELL_LABEL = 1001,
    IDC_CELL_NUMBER = 1300,
    IDC_CELL_TYPE = 1301,
    IDC_CELL_UNIT = 1302,
    IDC_CELL_IMPORT = 1303,
    IDC_GRID_SCROLL = 1306,
    IDC_CELL_NUMBER_EDIT = 1307,
};

enum xref_grid_column : int {
    XREF_COL_NUMBER = 0,
    XREF_COL_LABEL = 1,
    XREF_COL_TYPE = 2,
    XREF_COL_UNIT = 3,
    XREF_COL_IMPORT = 4,
};
constexpr int xref_grid_columns = 5;

// What the cross-reference dialog hands its grid while it is open.
struct xref_working {
    int32_t column_count = 0;  // data columns of the section, depth included
    int32_t depth_column = -1; // -1 when the depths come from a start and an interval
    std::vector<xref_entry> entries;
    std::string type_folder; // the folder of crvtype.prm
};

// The number a row shows for its data column: columns count from 1 over all
// data columns, the depth column's number skipped.
int32_t xref_column_number(int32_t column, int32_t depth_column);

class CSpreadSheetHVX : public plat::dialog_base {
  public:
    explicit CSpreadSheetHVX(xref_working& work);
    ~CSpreadSheetHVX() override;

    // The cell operations.
    plat::rect GetCellRect(int column, int32_t row) const;
    bool HitTestCell(plat::point p, int& column, int32_t& row) const;
    plat::hwnd GetCellControl(int column) const;
    bool IsCellControl(plat::hwnd window) const;
    void ShowCellControl();
    void HideCellControl();
    void LoadCellControl();
    // Takes the current editor's value into its row. `chosen`: the user has
    // just picked a type in the list.
    void CommitCell(bool chosen = false);
    void TabForward();
    void TabBack();
    // A scroll request (sb_lineup ... sb_bottom) from the bar or the keys.
    void OnVScroll(unsigned request, int track_position);

    // The current cell, shared by the module.
    static int current_column();
    static int32_t current_row();

    int32_t row_count() const { return int32_t(work_.entries.size()); }
    int32_t top_row() const { return top_row_; }
    int32_t visible_rows() const { return visible_rows_; }
    int32_t row_height() const { return row_height_; }
    int column_x(int boundary) const { return x_[boundary]; }
    plat::hwnd current_editor() const { return editor_; }
    bool has_type_list() const { return !types_.empty(); }

  protected:
    bool on_init_dialog() override;
    void do_data_exchange(plat::data_exchange& dx) override;
    bool on_command(int id, unsigned code, plat::hwnd control) override;
    bool on_paint() override;
    bool on_vscroll(unsigned code, int pos, plat::hwnd bar) override;
    void on_destroy() override;
    void on_ok() override { CommitCell(); }
    void on_cancel() override {}
    intptr_t window_proc(unsigned msg, uintptr_t wparam, intptr_t lparam) override;

  private:
    bool load_types();
    void measure();
    void set_scroll_bar();
    void OnLButtonDown(plat::point p);
    void OnLButtonDblClk(plat::point p);
    void OnSelEndOkType();
    void select_type_of(int32_t row);
    void commit_type(xref_entry& e, bool chosen);
    void paint_cells(plat::hdc dc, int32_t row);
    void paint_current_frame(plat::hdc dc);
    void move_top_row(int32_t step);
    void place_editor();

    xref_working& work_;
    std::vector<crvtype_entry> types_; // the curve type list and "GENERAL"
    int x_[xref_grid_columns + 1] = {};
    plat::rect client_;
    int32_t row_height_ = 0;
    int32_t visible_rows_ = 0;
    int32_t top_row_ = 0;
    int32_t blank_width_ = 0; // of " " in the grid's font: the shown cell texts start with one
    plat::hwnd editor_ = 0;
    // Data exchange with the editors.
    std::string label_text_;
    int32_t type_index_ = -1;
};
