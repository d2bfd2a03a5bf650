// The curve cross-reference dialog and its grid: rows around the depth
// column, types, labels, units and import choices by mouse, the moves of
// the keyboard, OK, Cancel, reopening, and a missing curve type list.
#include "tests/import/dialog/dialog_fixture.h"

#include "import/pages/dt_logs.h"
#include "platform/sys/profile.h"
#include "platform/ui/scroll_bar.h"
#include "platform/ui/window.h"
#include "store/base/settings.h"

#include <array>
#include <cstring>

namespace {
using namespace fwtest;
using plat::testing::dialog_driver;

// Line 0 "WELL NAME: GRID", line 1 "~A", then 12 rows of `columns` numbers,
// then "~END".
std::string columns_text(int columns) {
    // With more than ten columns the numbers of neighbouring rows overlap: row 0 column 10 and row
    // 1 column 0 are both 1010. The tests tell columns by their place, so this does no harm.
    std::string text = "WELL NAME: GRID\r\n~A\r\n";
    for (int r = 0; r < 12; ++r) {
        // The last number of a row is followed by the line end and not by a blank, so each row
        // holds exactly `columns` fields: with 3 columns row 1 reads "1010 1011 1012".
        for (int c = 0; c < columns; ++c)
            text += std::to_string(1000 + r * 10 + c) + (c + 1 < columns ? " " : "\r\n");
    }
    return text + "~END\r\n";
}

// Fields other than the name and the code stay zero. A name too long for the entry is cut and
// still terminated.
crvtype_entry log_type(const char* name, int32_t code) {
    crvtype_entry e{};
    std::snprintf(e.name, sizeof e.name, "%s", name);
    e.code = code;
    return e;
}

// Runs each test's steps inside an open import dialog. on_logs brings the dialog to the logs page,
// open_xref opens the cross-reference from there, and the other helpers act on the cells of its
// grid.
class XrefGrid : public ImportDialog {
  protected:
    void SetUp() override {
        ImportDialog::SetUp();
        // Two of the names differ only in case but carry the codes 5510 and 5530, so a lookup that
        // ignored case would be caught by its code. A failure here ends SetUp, and the test body
        // is not run.
        ASSERT_TRUE(write_curve_types({log_type("GAMMA RAY", 5510), log_type("DENSITY", 5520),
                                       log_type("Gamma Ray", 5530)})); // differs in case only
    }

    // The logs page of a file of `columns` data columns, its section "~A"
    // to "~END", and the depth in column `depth` (-1: from parameters).
    void on_logs(int columns, int depth,
                 const std::function<void(dialog_driver&, DTlogs&, CFenwoldDlg&)>& steps) {
        // The file must exist before the dialog runs, as load reads it from inside the run.
        std::string path = write_file("grid.txt", columns_text(columns));
        run([&](dialog_driver& d, CFenwoldDlg& dlg) {
            load(d, path);
            // The cast throws if the page at TAB_LOGS is of another class, so the steps never work
            // on a wrong page.
            auto& logs = dynamic_cast<DTlogs&>(dlg.page(TAB_LOGS));
            dialog_driver p = ident_section(dlg, TAB_LOGS, "~A", "~END");
            if (depth < 0)
                p.click(LOGS_PARAMETER_MODE);
            else
                p.select(LOGS_DEPTH_COLUMN, depth);
            // The depth counts columns from zero while the labels count from one: depth 1 is the
            // column that would be labelled "Column 2". The steps run while the dialog is open,
            // and the references they get are meant for that time only.
            steps(p, logs, dlg);
        });
    }

    // Opens the cross-reference and gives its driver.
    static dialog_driver open_xref(dialog_driver& page) {
        // The hook is set before the click that opens the dialog and only notes its handle, so the
        // dialog stays open for the caller. Waiting for the handle also keeps this local alive
        // until the hook has written to it.
        plat::hwnd opened = 0;
        t::on_next_dialog([&opened](dialog_driver& x) { opened = x.handle(); });
        page.click(LOGS_XREF);
        t::run_until([&] { return opened != 0; });
        return dialog_driver(opened);
    }
    // Rows count from the start of the list but the point is relative to the window, so the top
    // row is taken off: with top row 1, row 1 has its middle at half a row height. The row must be
    // in view, or the point lies outside the rows shown.
    static plat::point cell_middle(CSpreadSheetHVX& g, int column, int32_t row) {
        return {(g.column_x(column) + g.column_x(column + 1)) / 2,
                (row - g.top_row()) * g.row_height() + g.row_height() / 2};
    }
    // Messages are pumped after the release so that whatever the click has posted is done before
    // the caller checks it.
    static void click_cell(CSpreadSheetHVX& g, int column, int32_t row) {
        plat::point p = cell_middle(g, column, row);
        t::mouse_press(g.handle(), p.x, p.y);
        t::mouse_release(g.handle(), p.x, p.y);
        t::pump();
    }
    // The single click first makes the cell current, as a user's first click would. The point is
    // worked out again afterwards, from the top row as it then stands.
    static void double_click_cell(CSpreadSheetHVX& g, int column, int32_t row) {
        click_cell(g, column, row);
        plat::point p = cell_middle(g, column, row);
        t::mouse_double_click(g.handle(), p.x, p.y);
        t::pump();
    }
    // The names are compared exactly, so "GAMMA RAY" and "Gamma Ray" give different places; -1
    // when the list has no such name.
    static int type_index(dialog_driver& grid, const char* name) {
        for (int i = 0; i < grid.count(IDC_CELL_TYPE); ++i)
            if (grid.item_text(IDC_CELL_TYPE, i) == name) return i;
        return -1;
    }
    static void key(dialog_driver& x, unsigned vk, bool shift = false, bool control = false) {
        x.key(vk, shift, control);
        t::pump();
    }
};

// Gives the column numbers alone, in row order, so that a test can compare a whole list at once.
std::vector<int32_t> columns_of(std::span<const xref_entry> rows) {
    std::vector<int32_t> out;
    for (const xref_entry& e : rows)
        out.push_back(e.column);
    return out;
}

// The box of a picture's dark pixels (text) inside a cell, frame and lines
// left out: left, top, right, bottom; all -1 when there are none.
std::array<int, 4> ink_box(const std::string& png, const plat::rect& cell) {
    std::array<int, 4> box{-1, -1, -1, -1};
    // The margins keep the cell's frame out of the box: the frame is looked for at top + 2, and
    // the search begins at top + 5.
    for (int y = cell.top + 5; y < cell.bottom - 2; ++y)
        for (int x = cell.left + 4; x < cell.right - 4; ++x) {
            const uint32_t c = t::png_pixel(png, x, y);
            // A pixel counts as ink when its three channels add up to 384 or less, an average of
            // 128. All channels weigh the same, so their order within the number does not matter.
            if ((c & 0xFF) + ((c >> 8) & 0xFF) + ((c >> 16) & 0xFF) > 3 * 128) continue;
            if (box[0] < 0 || x < box[0]) box[0] = x;
            // Lines are scanned from the top down, so the first dark pixel gives the top and the
            // last one the bottom. Left and right can be beaten on any line and need a real
            // minimum and maximum.
            if (box[1] < 0) box[1] = y;
            box[2] = std::max(box[2], x);
            box[3] = y;
        }
    return box;
}

// The current cell is framed; a unit or import cell keeps its text where
// it stands when it becomes current and when a double click changes it.
TEST_F(XrefGrid, TheCurrentCellIsFramedAndItsTextStaysPut) {
    on_logs(5, 1, [&](dialog_driver& p, DTlogs& page, CFenwoldDlg&) {
        dialog_driver x = open_xref(p);
        CSpreadSheetHVX& grid = page.xref().grid();
        // Invalidating and updating forces a full paint at once, so the picture shows the present
        // state and not what an earlier step left on the window.
        auto picture = [&](const char* name) {
            plat::invalidate_rect(grid.handle(), nullptr, true);
            plat::update_window(grid.handle());
            return t::save_png(grid.handle(), name);
        };
        for (int column : {XREF_COL_UNIT, XREF_COL_IMPORT}) {
            SCOPED_TRACE(column);
            const plat::rect r = grid.GetCellRect(column, 1);
            // Making a cell of another row current first gives a picture of the tested cell
            // without its frame, to compare with the one taken after the click.
            click_cell(grid, XREF_COL_NUMBER, 0);
            const std::string before = picture("import-xref-cell-before");
            click_cell(grid, column, 1);
            const std::string current = picture("import-xref-cell-current");
            // The middle of the cell's upper edge, two pixels down, lies on the frame when there
            // is one. The same point is checked in the earlier picture, so a highlight that was
            // there all along would fail.
            const int mid = (r.left + r.right) / 2;
            EXPECT_EQ(t::png_pixel(current, mid, r.top + 2), plat::get_sys_color(plat::color_highlight))
                << "the current cell is framed";
            EXPECT_NE(t::png_pixel(before, mid, r.top + 2), plat::get_sys_color(plat::color_highlight));
            // Inside the frame the text stands where it stood (a part of a
            // pixel of antialiasing aside).
            const auto was = ink_box(before, r), is = ink_box(current, r);
            // An empty box is all -1, and two empty boxes would compare as equal. The text must
            // have been found before its place means anything.
            ASSERT_GE(was[0], 0);
            EXPECT_NEAR(is[0], was[0], 1) << "the text moved across";
            EXPECT_EQ(is[1], was[1]) << "the text moved up or down";
            EXPECT_EQ(is[3], was[3]);
        }
        // A changed value shows in the same place as the painted one.
        double_click_cell(grid, XREF_COL_IMPORT, 2);
        // The cell is clicked again so that the picture shows it as the current cell holding its
        // changed value.
        click_cell(grid, XREF_COL_IMPORT, 2);
        const std::string shown = picture("import-xref-cell-changed");
        // Leaving the cell gives the other side of the comparison: the same value in a cell that
        // is no longer current.
        click_cell(grid, XREF_COL_NUMBER, 0);
        const std::string painted = picture("import-xref-cell-painted");
        const plat::rect r = grid.GetCellRect(XREF_COL_IMPORT, 2);
        // Left, right and top are compared, so both the place and the width of the text must
        // agree. The left edges alone would not show a text drawn wider.
        const auto is = ink_box(shown, r), was = ink_box(painted, r);
        ASSERT_GE(was[0], 0);
        EXPECT_NEAR(is[0], was[0], 1);
        EXPECT_NEAR(is[2], was[2], 1) << "\" No\" shown as wide as \"No\" painted";
        EXPECT_EQ(is[1], was[1]);
        x.accept();
    });
}

// A text wider than its cell ends at the cell's edge: the next cell keeps
// only its own text.
TEST_F(XrefGrid, ALongLabelStaysInsideItsCell) {
    on_logs(3, 0, [&](dialog_driver& p, DTlogs& page, CFenwoldDlg&) {
        dialog_driver x = open_xref(p);
        CSpreadSheetHVX& grid = page.xref().grid();
        // This is a reference to the dialog's own working rows, so writing to it changes what the
        // grid draws without going through an editor.
        std::vector<xref_entry>& rows = page.xref().working().entries;
        ASSERT_EQ(rows.size(), 2u);
        // Row 0: a long number before an empty label; row 1: a long label
        // before an empty type.
        rows[0].column = 3999992;
        // With the neighbour's own text gone, any ink found in that cell must have come from the
        // cell to its left.
        rows[0].label[0] = '\0';
        // The letter is a wide one and 39 is the longest label the dialog takes, so this text
        // overruns its cell as far as a label can.
        std::snprintf(rows[1].label, sizeof rows[1].label, "%s", std::string(39, 'W').c_str());
        rows[1].curve_type.name[0] = '\0';
        // The current cell is moved to the import column, away from the four cells that are
        // measured, so neither its frame nor its editor gets into their ink boxes.
        click_cell(grid, XREF_COL_IMPORT, 1);
        plat::invalidate_rect(grid.handle(), nullptr, true);
        plat::update_window(grid.handle());
        x.save_png("import-xref-long-texts");
        const std::string png = t::save_png(grid.handle(), "import-xref-long-texts-grid");
        EXPECT_GE(ink_box(png, grid.GetCellRect(XREF_COL_NUMBER, 0))[0], 0) << "the number is drawn";
        // The first number of the box is -1 only when no dark pixel was found in the cell.
        EXPECT_EQ(ink_box(png, grid.GetCellRect(XREF_COL_LABEL, 0))[0], -1) << "the number ran into the label";
        EXPECT_GE(ink_box(png, grid.GetCellRect(XREF_COL_LABEL, 1))[0], 0) << "the label is drawn";
        EXPECT_EQ(ink_box(png, grid.GetCellRect(XREF_COL_TYPE, 1))[0], -1) << "the label ran into the type";
        x.accept();
    });
}

TEST_F(XrefGrid, RowsSkipTheDepthColumnAndShiftPastItOnOK) {
    on_logs(5, 1, [&](dialog_driver& p, DTlogs& page, CFenwoldDlg& dlg) {
        dialog_driver x = open_xref(p);
        EXPECT_EQ(x.caption(), "Select Curve Cross References");
        XrefDlg& xref = page.xref();
        ASSERT_TRUE(xref.is_open());
        std::vector<xref_entry>& rows = xref.working().entries;
        ASSERT_EQ(rows.size(), 4u);
        // The working rows are numbered without a gap, as if the depth column were not there. The
        // labels do name the columns of the file, which is why "Column 2" is missing from them.
        EXPECT_EQ(columns_of(rows), (std::vector<int32_t>{0, 1, 2, 3}));
        const char* labels[] = {"Column 1", "Column 3", "Column 4", "Column 5"};
        for (size_t i = 0; i < rows.size(); ++i) {
            EXPECT_STREQ(rows[i].label, labels[i]);
            EXPECT_STREQ(rows[i].curve_type.name, "GENERAL");
            EXPECT_EQ(rows[i].curve_type.code, GENERAL_CURVE_TYPE);
            EXPECT_EQ(rows[i].units, 0) << "the well information page says Meters";
            EXPECT_EQ(rows[i].skip, 0) << "a new settings root imports every column";
        }
        CSpreadSheetHVX& grid = xref.grid();
        dialog_driver g(grid.handle());
        click_cell(grid, XREF_COL_NUMBER, 1);
        EXPECT_EQ(grid.current_editor(), g.item(IDC_CELL_NUMBER));
        // Row 1 has working column 1. The depth stands in column 1, so the row means file column 2
        // counted from zero, shown as "Column 3".
        EXPECT_EQ(g.text(IDC_CELL_NUMBER), "Column 3");
        x.accept();
        EXPECT_FALSE(xref.is_open());
        EXPECT_FALSE(plat::is_window(x.handle()));

        std::span<const xref_entry> confirmed = page.xref_entries();
        ASSERT_EQ(confirmed.size(), 4u);
        // OK turns working numbers into file columns: those at or past the depth column 1 go up by
        // one, so 0, 1, 2, 3 become 0, 2, 3, 4.
        EXPECT_EQ(columns_of(confirmed), (std::vector<int32_t>{0, 2, 3, 4}));
        // Each confirmed row carries a mark telling whether it was moved. Row 0 lies before the
        // depth column and keeps both its number and a mark of 0.
        const int32_t shifted[] = {0, 1, 1, 1};
        for (size_t i = 0; i < 4; ++i)
            EXPECT_EQ(confirmed[i].shifted, shifted[i]) << i;

        // Reopened: the same rows, numbered as before.
        x = open_xref(p);
        // Reopening takes the shift back in the working rows: 2, 3, 4 show as 1, 2, 3 again.
        // Without that a second OK would move them once more.
        EXPECT_EQ(columns_of(xref.working().entries), (std::vector<int32_t>{0, 1, 2, 3}));
        EXPECT_STREQ(xref.working().entries[1].label, "Column 3");
        x.cancel();
        // The shift is taken back in the working rows only. After Cancel the confirmed rows must
        // still hold the file columns.
        EXPECT_EQ(columns_of(page.xref_entries()), (std::vector<int32_t>{0, 2, 3, 4}));

        // Another depth column: the confirmed rows do not fit and new ones
        // are made; a new file forgets them.
        p.select(LOGS_DEPTH_COLUMN, 3);
        // With the depth in column 3 the rows stand for columns 1, 2, 3 and 5 of the file, so row
        // 1 is now "Column 2" where the confirmed rows had "Column 3".
        x = open_xref(p);
        EXPECT_STREQ(xref.working().entries[1].label, "Column 2");
        EXPECT_STREQ(xref.working().entries[3].label, "Column 5");
        x.cancel();
        // Loading is done on the import dialog itself, so it needs a driver of its own; `p` drives
        // the logs page only.
        dialog_driver main(dlg.handle());
        load(main, write_file("again.txt", columns_text(5)));
        EXPECT_TRUE(page.xref_entries().empty());
    });
}

// Array logs hold hundreds of curves: every data column gets its row, up
// to a bound; a section of more columns is refused, naming both counts.
TEST_F(XrefGrid, EveryColumnHasItsRowUpToTheBound) {
    on_logs(1000, 1, [&](dialog_driver& p, DTlogs& page, CFenwoldDlg&) {
        dialog_driver x = open_xref(p);
        std::vector<xref_entry>& rows = page.xref().working().entries;
        // One thousand columns less the depth column leave 999 rows. The last has working number
        // 998 and becomes 999 on OK, while the row after the depth column goes from 1 to 2.
        ASSERT_EQ(rows.size(), 999u) << "the depth column has no row";
        EXPECT_STREQ(rows.back().label, "Column 1000");
        x.accept();
        ASSERT_EQ(page.xref_entries().size(), 999u);
        EXPECT_EQ(page.xref_entries().back().column, 999);
        EXPECT_EQ(page.xref_entries()[0].column, 0);
        EXPECT_EQ(page.xref_entries()[1].column, 2) << "past the depth column";
    });
    // One column more than the limit is the smallest count to be refused. The second on_logs runs
    // a new dialog, so nothing confirmed above plays a part.
    on_logs(xref_column_limit + 1, 0, [&](dialog_driver& p, DTlogs& page, CFenwoldDlg&) {
        // Boxes are counted as a difference, so the check does not depend on what was shown
        // earlier in the test.
        const size_t boxes = t::boxes().size();
        p.click(LOGS_XREF);
        // No dialog is to open, so there is no handle to wait for as in open_xref; the pending
        // messages are simply worked off.
        t::pump();
        EXPECT_FALSE(page.xref().is_open());
        ASSERT_EQ(t::boxes().size(), boxes + 1);
        EXPECT_EQ(t::boxes().back().text,
                  "A line of the data section holds 10001 columns.\nAt most 10000 columns "
                  "can be cross referenced.");
    });
}

TEST_F(XrefGrid, TypesLabelsUnitsAndImportChosenByMouse) {
    // The setting is written before the dialog runs because it decides the import choice of rows
    // at the time they are made.
    ASSERT_EQ(write_sys_ini_key("REFORMAT", "IMPORT_GENERAL", "1", nullptr), 1);
    on_logs(5, 0, [&](dialog_driver& p, DTlogs& page, CFenwoldDlg&) {
        dialog_driver x = open_xref(p);
        CSpreadSheetHVX& grid = page.xref().grid();
        dialog_driver g(grid.handle());
        std::vector<xref_entry>& rows = page.xref().working().entries;
        ASSERT_EQ(rows.size(), 4u);
        EXPECT_EQ(rows[0].skip, 0) << "IMPORT_GENERAL=1 imports new rows";

        // The type list holds the log types and GENERAL, sorted by name.
        ASSERT_EQ(g.count(IDC_CELL_TYPE), 4);
        // The four entries are the three types written in SetUp and GENERAL, which the dialog adds
        // itself. DENSITY comes first by name although it was written second.
        EXPECT_EQ(g.item_text(IDC_CELL_TYPE, 0), "DENSITY");
        click_cell(grid, XREF_COL_TYPE, 0);
        EXPECT_TRUE(g.visible(IDC_CELL_TYPE));
        EXPECT_EQ(g.item_text(IDC_CELL_TYPE, g.selection(IDC_CELL_TYPE)), "GENERAL");
        // The entry is looked up by its exact name, so the code 5530 below proves that the row
        // took this type and not GAMMA RAY with 5510.
        g.select(IDC_CELL_TYPE, type_index(g, "Gamma Ray"));
        t::pump();
        EXPECT_FALSE(g.visible(IDC_CELL_TYPE)) << "a choice hides the list";
        EXPECT_EQ(rows[0].curve_type.code, 5530);
        // Choosing a type also names the row after it, replacing the label "Column 2".
        EXPECT_STREQ(rows[0].label, "Gamma Ray");
        click_cell(grid, XREF_COL_TYPE, 0);
        EXPECT_EQ(g.item_text(IDC_CELL_TYPE, g.selection(IDC_CELL_TYPE)), "Gamma Ray")
            << "the exact name, not GAMMA RAY";

        // Labels: typed, never emptied, at most 39 characters; passing over
        // the type cell keeps a typed label.
        click_cell(grid, XREF_COL_LABEL, 1);
        g.type(IDC_CELL_LABEL, "RHOB CORR");
        // Passing over the type cell shows its list with GENERAL selected. That must not count as
        // a choice, or the label would be reset to "Column 3".
        click_cell(grid, XREF_COL_TYPE, 1);
        click_cell(grid, XREF_COL_LABEL, 1);
        EXPECT_STREQ(rows[1].label, "RHOB CORR");
        // The emptied text is given up on leaving the cell, and the row keeps the label it had.
        g.type(IDC_CELL_LABEL, "");
        click_cell(grid, XREF_COL_LABEL, 2);
        EXPECT_STREQ(rows[1].label, "RHOB CORR");
        // The text is six characters over the limit; the first 39 are kept instead of the whole
        // text being refused.
        g.type(IDC_CELL_LABEL, std::string(45, 'L'));
        click_cell(grid, XREF_COL_NUMBER, 2);
        EXPECT_EQ(std::string(rows[2].label), std::string(39, 'L'));
        // Choosing GENERAL again names the row after its column.
        click_cell(grid, XREF_COL_TYPE, 2);
        g.select(IDC_CELL_TYPE, type_index(g, "GENERAL"));
        t::pump();
        // Row 2 has working column 2. The depth in column 0 puts it at file column 3, counted from
        // zero, hence "Column 4".
        EXPECT_STREQ(rows[2].label, "Column 4");

        // Double clicks switch the unit system and the import.
        double_click_cell(grid, XREF_COL_UNIT, 3);
        EXPECT_EQ(rows[3].units, 1);
        double_click_cell(grid, XREF_COL_IMPORT, 3);
        EXPECT_EQ(rows[3].skip, 1);
        // The value is set directly in the working row to give the double click a start that is
        // neither 0 nor 1. It goes to 0, where a plain switch starts from 0 and goes to 1.
        rows[2].units = -1;
        double_click_cell(grid, XREF_COL_UNIT, 2);
        EXPECT_EQ(rows[2].units, 0) << "no unit system becomes metric";
        click_cell(grid, XREF_COL_IMPORT, 3);
        // `skip` is the reverse of what the cell shows: a row with skip 1 reads "No" for import.
        // The editor puts a blank before the text.
        EXPECT_EQ(g.text(IDC_CELL_IMPORT), " No");
        plat::invalidate_rect(grid.handle(), nullptr, true);
        plat::update_window(grid.handle());
        EXPECT_FALSE(x.save_png("import-xref-grid").empty());
        x.accept();

        std::span<const xref_entry> confirmed = page.xref_entries();
        ASSERT_EQ(confirmed.size(), 4u);
        // With the depth in the first column every row lies past it, so all four numbers go up by
        // one.
        EXPECT_EQ(columns_of(confirmed), (std::vector<int32_t>{1, 2, 3, 4})) << "past the depth";
        EXPECT_STREQ(confirmed[0].curve_type.name, "Gamma Ray");
        EXPECT_EQ(confirmed[0].skip, 0);
        EXPECT_STREQ(confirmed[1].label, "RHOB CORR");
        EXPECT_EQ(confirmed[3].units, 1);
        EXPECT_EQ(confirmed[3].skip, 1);
    });
    EXPECT_TRUE(t::boxes().empty());
}

TEST_F(XrefGrid, KeysMoveBetweenCellsAndScrollTheRows) {
    on_logs(31, -1, [&](dialog_driver& p, DTlogs& page, CFenwoldDlg&) {
        dialog_driver x = open_xref(p);
        CSpreadSheetHVX& grid = page.xref().grid();
        dialog_driver g(grid.handle());
        // The page moves below reach visible + 1 before the end is tested. That needs 2 * visible
        // + 1 rows or more, so with 31 rows at most 15 may be in view.
        const int32_t rows = grid.row_count(), visible = grid.visible_rows();
        ASSERT_EQ(rows, 31);
        ASSERT_GT(visible, 2);
        ASSERT_LT(visible, rows);
        // The current cell is kept by the grid's class and not by one grid, so it is asked for
        // without an object.
        auto at = [](int column, int32_t row) {
            return CSpreadSheetHVX::current_column() == column && CSpreadSheetHVX::current_row() == row;
        };

        click_cell(grid, XREF_COL_NUMBER, 0);
        key(x, plat::vk_tab, true);
        EXPECT_TRUE(at(0, 0)) << "nothing before the first cell";
        click_cell(grid, XREF_COL_TYPE, 0);
        key(x, plat::vk_tab);
        key(x, plat::vk_tab);
        EXPECT_TRUE(at(XREF_COL_IMPORT, 0));
        key(x, plat::vk_tab);
        EXPECT_TRUE(at(XREF_COL_NUMBER, 1)) << "on to the next row";
        key(x, plat::vk_tab, true);
        key(x, plat::vk_tab, true);
        EXPECT_TRUE(at(XREF_COL_UNIT, 0));
        // Moving the current cell moves the keyboard focus as well, to the editor of the column
        // arrived at.
        EXPECT_TRUE(g.has_focus(IDC_CELL_UNIT));

        // Tab past the last visible row scrolls one row.
        click_cell(grid, XREF_COL_IMPORT, visible - 1);
        key(x, plat::vk_tab);
        // Row `visible` is the first one below the view. Tab makes it current and scrolls just far
        // enough to show it, to top row 1.
        EXPECT_TRUE(at(XREF_COL_NUMBER, visible));
        EXPECT_EQ(grid.top_row(), 1);
        // Going back to row visible - 1 does not scroll, because with top row 1 that row is still
        // in view.
        key(x, plat::vk_tab, true);
        EXPECT_TRUE(at(XREF_COL_IMPORT, visible - 1));
        EXPECT_EQ(grid.top_row(), 1);
        // Row 1 is the top row now, so Shift+Tab from its first cell goes to a row above the view
        // and must scroll.
        click_cell(grid, XREF_COL_NUMBER, 1);
        key(x, plat::vk_tab, true);
        EXPECT_TRUE(at(XREF_COL_IMPORT, 0));
        EXPECT_EQ(grid.top_row(), 0) << "leaving the top row's first cell scrolls back";

        // A key, with or without Control, and the top row it must lead to.
        struct scroll_case {
            unsigned vk;
            bool control;
            int32_t top;
        };
        // The order matters: each move starts from the top row the one before it left. With 12
        // rows in view the tops are 12, 13, 12, 19, 19, 19, 0 and 0. The repeated values show that
        // the moves stop at both ends.
        const scroll_case moves[] = {
            {plat::vk_next, false, visible}, {plat::vk_down, false, visible + 1},
            {plat::vk_up, false, visible},   {plat::vk_end, true, rows - visible},
            {plat::vk_end, false, rows - visible}, {plat::vk_down, false, rows - visible},
            {plat::vk_home, true, 0},        {plat::vk_up, false, 0},
        };
        for (const scroll_case& m : moves) {
            key(x, m.vk, false, m.control);
            EXPECT_EQ(grid.top_row(), m.top) << m.vk;
            // The scroll bar must follow the keys, or the next drag of its thumb would start from
            // a wrong row.
            EXPECT_EQ(t::scroll_position(grid.item(IDC_GRID_SCROLL)), m.top) << m.vk;
        }
        // The editor's row scrolled away keeps the keys.
        key(x, plat::vk_next);
        // The current cell is still the import cell of row 0, now above the view. Were its editor
        // to lose the focus, the next key would not reach the grid.
        EXPECT_TRUE(g.has_focus(IDC_CELL_IMPORT));
        key(x, plat::vk_prior);
        EXPECT_EQ(grid.top_row(), 0);

        // Tab does nothing in the last row.
        key(x, plat::vk_end, false, true);
        // The last row can be clicked only because Ctrl+End has brought it into view; cell_middle
        // needs a visible row.
        click_cell(grid, XREF_COL_UNIT, rows - 1);
        key(x, plat::vk_tab);
        EXPECT_TRUE(at(XREF_COL_UNIT, rows - 1));
        t::scroll(grid.item(IDC_GRID_SCROLL), plat::sb_top);
        EXPECT_EQ(grid.top_row(), 0);
        x.accept();
        EXPECT_EQ(columns_of(page.xref_entries()).back(), 30) << "no depth column: nothing shifted";
    });
}

TEST_F(XrefGrid, EnterCommitsEscapeStaysAndCancelKeepsTheConfirmedRows) {
    on_logs(3, 0, [&](dialog_driver& p, DTlogs& page, CFenwoldDlg&) {
        dialog_driver x = open_xref(p);
        x.accept();
        // These confirmed rows are what Cancel must leave alone later in the test.
        ASSERT_EQ(page.xref_entries().size(), 2u);
        x = open_xref(p);
        p.click(LOGS_XREF); // ignored while open
        CSpreadSheetHVX& grid = page.xref().grid();
        dialog_driver g(grid.handle());
        click_cell(grid, XREF_COL_LABEL, 0);
        g.type(IDC_CELL_LABEL, "CHANGED");
        // The key goes to the grid and not to the dialog. Enter stores the typed label in the
        // working row, and neither Enter nor Escape closes the dialog.
        key(g, plat::vk_return);
        key(g, plat::vk_escape);
        EXPECT_TRUE(page.xref().is_open());
        EXPECT_STREQ(page.xref().working().entries[0].label, "CHANGED");
        x.click(IDC_XREF_HELP);
        ASSERT_EQ(t::help_calls().size(), 1u);
        EXPECT_EQ(t::help_calls()[0].data, uintptr_t(IDC_XREF_HELP));
        x.cancel();
        // The label was changed in the working rows only, so the confirmed row still has the name
        // it got from its column.
        EXPECT_STREQ(page.xref_entries()[0].label, "Column 2");
        EXPECT_FALSE(page.xref().is_open());
    });
}

TEST_F(XrefGrid, WithoutACurveTypeListTheDialogCloses) {
    // SetUp has written the list, so it is removed here, before the dialog runs and tries to open
    // it.
    std::remove((settings.root() + "User/crvtype.prm").c_str());
    on_logs(3, 0, [&](dialog_driver& p, DTlogs& page, CFenwoldDlg&) {
        // The dialog closes as soon as the box is answered: no one sees it.
        p.click(LOGS_XREF);
        // open_xref is not used, as there would be no open dialog left for its driver to work on.
        // The wait ends when the page itself says that the dialog has closed.
        t::run_until([&] { return !page.xref().is_open(); });
        EXPECT_FALSE(page.xref().is_open());
        EXPECT_EQ(page.xref().handle(), 0u);
        EXPECT_TRUE(page.xref_entries().empty());
        // The failure was reported in the box and must not stay behind as an error for later
        // steps.
        EXPECT_EQ(err_code(), 0);
    });
    // Exactly one box: the missing list is reported once and closing the dialog adds nothing.
    ASSERT_EQ(t::boxes().size(), 1u);
    EXPECT_EQ(t::boxes()[0].text, "FATAL:\nCould NOT open curve type list!");
    EXPECT_EQ(t::boxes()[0].caption, "User Defined ASCII");
}

TEST(XrefRows, NewRowsImportWhenImportGeneralIsANumberOtherThanZero) {
    // The temporary settings must last for the whole test, as each call of xref_default_skip reads
    // them afresh.
    temp_settings_root settings;
    struct setting_case {
        const char* value; // none: the key is missing
        int32_t skip;
    };
    EXPECT_EQ(xref_default_skip(), 0) << "as a new settings root has it";
    // Text that is no number counts as 0, so "abc" skips, while -2 is other than 0 and imports.
    // The first element names its type so that the type of the list can be deduced from it.
    for (setting_case c : {setting_case{"1", 0}, {"0", 1}, {"abc", 1}, {"-2", 0}, {nullptr, 1}}) {
        ASSERT_EQ(plat::write_profile_string("REFORMAT", "IMPORT_GENERAL", c.value,
                                             settings.settings_file().c_str()),
                  1);
        EXPECT_EQ(xref_default_skip(), c.skip) << (c.value ? c.value : "missing");
    }
}

} // namespace
