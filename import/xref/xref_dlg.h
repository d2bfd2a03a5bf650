// The curve cross-reference dialog "Select Curve Cross References": for
// every data column of the log section other than the depth column, the
// curve type it holds, the label it is stored under, its unit system and
// whether it is imported. The logs page sets the section's column count,
// the depth column and the default unit system, then opens the dialog
// modeless; the grid inside edits a working copy of the rows, which OK
// confirms and Cancel drops.
//
// What stays true:
// - While the dialog is open the rows count their columns among the data
//   columns without the depth column; confirmed rows count among all data
//   columns, those past the depth column marked as shifted.
// - The confirmed rows change only by OK, and are forgotten when a new file
//   is loaded; rows confirmed for another column layout are not offered
//   again.
// - Its keys reach the grid through a message-filter hook that exists only
//   while the dialog is open: one cross-reference dialog at a time.
#pragma once
#include "import/xref/spreadsheet_hvx.h"
#include "import/xref/xref_entry.h"
#include "platform/ui/dialog_base.h"

#include <span>
#include <vector>

// The key message the hook posts: wparam the window that got the key,
// lparam the Shift (0x4000) and Ctrl (0x8000) flags above the virtual key.
constexpr unsigned WM_XREF_KEY = plat::wm_user + 100;

enum : int { IDD_XREF = 1349, IDC_XREF_HELP = 1305 };
enum : uint32_t { XREF_SHIFT_FLAG = 0x4000, XREF_CTRL_FLAG = 0x8000 };

// Data columns a log section may have at most, the depth column included:
// every one of them gets its row, and no log file of array curves (NMR
// bins, waveforms, image logs) comes near. The rows cost a few hundred bytes
// a column, so a line of millions of fields is refused, not given rows.
constexpr int32_t xref_column_limit = 10000;

// A row for data column `column` (among the columns without the depth
// column) before any choice: the "GENERAL" type, the label "Column n".
xref_entry xref_new_entry(int32_t column, int32_t depth_column, int32_t units, int32_t skip);
// Whether new rows are left out of the import: 0 when REFORMAT/IMPORT_GENERAL
// of the settings holds a number other than 0, else 1.
int32_t xref_default_skip();

class XrefDlg : public plat::dialog_base {
  public:
    XrefDlg();
    ~XrefDlg() override;

    // Set by the logs page before the dialog is made.
    int32_t column_count = 0;       // data columns of the section, depth included
    int32_t depth_column = -1;      // the depth column's field, -1 for none
    int32_t unit_system = 0;        // of new rows: 0 metric, 1 imperial
    const char* type_folder = nullptr; // the folder of crvtype.prm

    bool is_open() const { return open_ != 0; }
    // The confirmed rows.
    std::span<const xref_entry> entries() const { return entries_; }
    // Forgets the confirmed rows.
    void clear_entries();
    // The state of a page that has just been made: closed, no rows.
    void reset();

    xref_working& working() { return work_; }
    CSpreadSheetHVX& grid() { return grid_; }

    // A key the hook saw; acts when it reached one of the grid's cells.
    void OnXrefKey(plat::hwnd window, intptr_t keys);

  protected:
    bool on_init_dialog() override;
    bool on_command(int id, unsigned code, plat::hwnd control) override;
    void on_ok() override;
    void on_cancel() override;
    void on_destroy() override;
    intptr_t window_proc(unsigned msg, uintptr_t wparam, intptr_t lparam) override;

  private:
    void start_working_copy();
    void close_window();

    int32_t open_ = 0;
    std::vector<xref_entry> entries_;
    // The layout the confirmed rows were made for.
    int32_t confirmed_columns_ = 0;
    int32_t confirmed_depth_ = -1;
    xref_working work_;
    CSpreadSheetHVX grid_;
};
