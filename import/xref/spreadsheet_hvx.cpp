// The cross-reference grid: cells, the moving editor, painting, scrolling,
// the mouse and the moves of the keyboard.
#include "import/xref/spreadsheet_hvx.h"

#include "platform/ui/message_box.h"
#include "platform/ui/scroll_bar.h"
#include "platform/ui/window.h"
#include "store/base/errors.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

constexpr const char* box_caption = "User Defined ASCII";
constexpr int first_listed_type = 5500; // codes below name curve kinds, not log types

struct cell_position {
    int column = 0;
    int32_t row = 0;
};
// The current cell, one for the module: one cross-reference grid at a time.
cell_position current;

constexpr int editor_ids[xref_grid_columns] = {IDC_CELL_NUMBER, IDC_CELL_LABEL, IDC_CELL_TYPE,
                                               IDC_CELL_UNIT, IDC_CELL_IMPORT};

crvtype_entry general_type() {
    crvtype_entry e{};
    std::snprintf(e.name, sizeof e.name, "%s", "GENERAL");
    e.code = GENERAL_CURVE_TYPE;
    e.flags_b = crv_b_linear;
    return e;
}

std::string number_text(const xref_entry& e, int32_t depth_column) {
    return "Column " + std::to_string(xref_column_number(e.column, depth_column));
}

// The painted texts of the unit and import cells; the editors show them
// with a leading blank. -1 shows nothing.
const char* unit_text(int32_t units) {
    return units == 0 ? "Metric" : units == 1 ? "Imperial" : "";
}
const char* import_text(int32_t skip) {
    return skip == 0 ? "Yes" : skip == 1 ? "No" : "";
}

void copy_label(char (&label)[xref_label_size], const std::string& text) {
    std::snprintf(label, sizeof label, "%s", text.c_str());
}

} // namespace

int32_t xref_column_number(int32_t column, int32_t depth_column) {
    return column < depth_column || depth_column == -1 ? column + 1 : column + 2;
}

CSpreadSheetHVX::CSpreadSheetHVX(xref_working& work) : dialog_base(IDD_XREF_GRID), work_(work) {}

CSpreadSheetHVX::~CSpreadSheetHVX() = default;

int CSpreadSheetHVX::current_column() {
    return current.column;
}

int32_t CSpreadSheetHVX::current_row() {
    return current.row;
}

// ---- set-up ----

bool CSpreadSheetHVX::on_init_dialog() {
    plat::send_dlg_item_message(handle(), IDC_CELL_TYPE, plat::cb_resetcontent, 0, 0);
    if (!load_types()) {
        plat::message_box(handle(), "FATAL:\nCould NOT open curve type list!", box_caption,
                          plat::mb_ok | plat::mb_iconwarning);
        // The dialog around the grid closes as if cancelled: an empty grid
        // has nothing to offer.
        plat::post_message(plat::get_parent(handle()), plat::wm_close, 0, 0);
        return false;
    }
    measure();
    current = {};
    editor_ = 0;
    top_row_ = 0;
    set_scroll_bar();
    // The template's number edit box (1307) is not used: every data column
    // has its row.
    for (int id : {IDC_CELL_LABEL, IDC_CELL_NUMBER, IDC_CELL_NUMBER_EDIT, IDC_CELL_IMPORT,
                   IDC_CELL_UNIT})
        plat::show_window(item(id), plat::sw_hide);
    // The label field holds 39 characters and its terminator.
    plat::send_dlg_item_message(handle(), IDC_CELL_LABEL, plat::em_limittext, xref_label_size - 1,
                                0);
    return false;
}

// The curve type list of the folder and "GENERAL", listed by name with each
// entry's address.
bool CSpreadSheetHVX::load_types() {
    crvtype_list list{};
    if (!get_curvelist(work_.type_folder.c_str(), &list)) {
        err_clear(); // the box says it
        return false;
    }
    types_.assign(list.entries, list.entries + list.count);
    crvtype_list_free(&list);
    types_.push_back(general_type());
    for (const crvtype_entry& e : types_) {
        if (e.code < first_listed_type) continue;
        intptr_t at = plat::send_dlg_item_message(handle(), IDC_CELL_TYPE, plat::cb_addstring, 0,
                                                  reinterpret_cast<intptr_t>(e.name));
        plat::send_dlg_item_message(handle(), IDC_CELL_TYPE, plat::cb_setitemdata, uintptr_t(at),
                                    reinterpret_cast<intptr_t>(&e));
    }
    return true;
}

// Column boundaries from the editors' widths; rows as high as nine tenths
// of the type list.
void CSpreadSheetHVX::measure() {
    plat::get_client_rect(handle(), &client_);
    plat::rect bar;
    if (plat::get_window_rect(item(IDC_GRID_SCROLL), &bar)) {
        plat::point corner{bar.left, bar.top};
        plat::screen_to_client(handle(), &corner);
        client_.right = std::min(client_.right, corner.x);
    }
    plat::rect type;
    plat::get_client_rect(item(IDC_CELL_TYPE), &type);
    row_height_ = int32_t(0.9 * type.height());
    // Only rows that fit whole are shown: the last one keeps its bottom line.
    visible_rows_ = row_height_ > 0 ? (client_.height() - 2) / row_height_ : 0;
    plat::hdc dc = plat::get_dc(handle());
    plat::hfont font = plat::create_window_font(plat::get_parent(handle()));
    plat::hgdiobj old_font = plat::select_object(dc, font);
    int32_t height = 0;
    plat::get_text_extent(dc, " ", 1, &blank_width_, &height);
    plat::select_object(dc, old_font);
    plat::delete_object(font);
    plat::release_dc(handle(), dc);
    x_[0] = 0;
    for (int c = 0; c < xref_grid_columns; ++c) {
        plat::rect r;
        plat::get_client_rect(item(editor_ids[c]), &r);
        x_[c + 1] = x_[c] + r.width();
    }
}

void CSpreadSheetHVX::set_scroll_bar() {
    plat::hwnd bar = item(IDC_GRID_SCROLL);
    bool all_fit = row_count() < visible_rows_;
    bool ok = plat::set_scroll_range(bar, plat::sb_ctl, 0, all_fit ? 0 : row_count() - visible_rows_,
                                     true);
    plat::enable_window(bar, !all_fit);
    plat::set_scroll_pos(bar, plat::sb_ctl, 0, true);
    if (!ok) plat::message_box(handle(), "NO SCROLL", box_caption, plat::mb_ok);
}

void CSpreadSheetHVX::on_destroy() {
    types_.clear();
    editor_ = 0;
}

void CSpreadSheetHVX::do_data_exchange(plat::data_exchange& dx) {
    plat::ddx_cb_index(dx, IDC_CELL_TYPE, type_index_);
    plat::ddx_text(dx, IDC_CELL_LABEL, label_text_);
}

// ---- cells ----

plat::rect CSpreadSheetHVX::GetCellRect(int column, int32_t row) const {
    plat::rect r;
    r.left = x_[column];
    r.right = x_[column + 1];
    int32_t v = row - top_row_;
    if (v >= 0 && v < visible_rows_) {
        r.top = v * row_height_;
    } else {
        // Out of sight above the grid: an editor there keeps the focus, so
        // the keys still reach the grid while its row is scrolled away.
        r.top = -3 * row_height_;
    }
    r.bottom = r.top + row_height_;
    return r;
}

bool CSpreadSheetHVX::HitTestCell(plat::point p, int& column, int32_t& row) const {
    if (row_height_ <= 0 || visible_rows_ <= 0) return false;
    column = 0;
    for (int i = 0; i < xref_grid_columns; ++i)
        if (x_[i] <= p.x) column = i;
    int32_t v = std::clamp((p.y - client_.top) / row_height_, 0, visible_rows_ - 1);
    row = v + top_row_;
    return true;
}

plat::hwnd CSpreadSheetHVX::GetCellControl(int column) const {
    return column >= 0 && column < xref_grid_columns ? item(editor_ids[column]) : 0;
}

// The label edit box is no cell control: it keeps its keys for typing.
bool CSpreadSheetHVX::IsCellControl(plat::hwnd window) const {
    if (!window) return false;
    for (int id : {IDC_CELL_NUMBER, IDC_CELL_TYPE, IDC_CELL_UNIT, IDC_CELL_IMPORT})
        if (item(id) == window) return true;
    return false;
}

void CSpreadSheetHVX::ShowCellControl() {
    editor_ = GetCellControl(current.column);
    if (!editor_) return;
    place_editor();
    plat::show_window(editor_, plat::sw_show);
    LoadCellControl();
    // The editor takes the keys, so that typing and the moves of the
    // keyboard reach the current cell.
    plat::set_focus(editor_);
}

void CSpreadSheetHVX::place_editor() {
    plat::rect r = GetCellRect(current.column, current.row);
    const bool field = current.column == XREF_COL_LABEL || current.column == XREF_COL_TYPE;
    if (field) {
        plat::move_window(editor_, r.left + 1, r.top, r.width() - 1, row_height_, true);
        return;
    }
    // A shown cell's text (" Metric", " Yes") starts with a blank: its
    // letters land where the painted cell has them, so the cell does not
    // move when it becomes current or when a double click changes it.
    const int x = r.left + 4 - blank_width_;
    plat::move_window(editor_, x, r.top + 4, r.right - 3 - x, row_height_ - 6, true);
}

void CSpreadSheetHVX::HideCellControl() {
    if (editor_) plat::show_window(editor_, plat::sw_hide);
}

void CSpreadSheetHVX::LoadCellControl() {
    if (current.row >= row_count() || !editor_) return;
    const xref_entry& e = work_.entries[size_t(current.row)];
    switch (current.column) {
    case XREF_COL_NUMBER:
        plat::set_window_text(editor_, e.column != -1 ? number_text(e, work_.depth_column).c_str() : "");
        break;
    case XREF_COL_LABEL:
        label_text_ = e.label;
        plat::set_window_text(editor_, e.label);
        break;
    case XREF_COL_TYPE:
        select_type_of(current.row);
        break;
    case XREF_COL_UNIT:
        plat::set_window_text(editor_, (std::string(" ") + unit_text(e.units)).c_str());
        break;
    case XREF_COL_IMPORT:
        plat::set_window_text(editor_, (std::string(" ") + import_text(e.skip)).c_str());
        break;
    default:
        break;
    }
}

// Selects the type list's entry named exactly as the row's type, or none.
void CSpreadSheetHVX::select_type_of(int32_t row) {
    plat::hwnd list = item(IDC_CELL_TYPE);
    intptr_t found = -1;
    if (row >= 0 && row < row_count()) {
        const char* name = work_.entries[size_t(row)].curve_type.name;
        intptr_t count = plat::send_message(list, plat::cb_getcount, 0, 0);
        for (intptr_t i = 0; i < count && found < 0; ++i) {
            char text[crvtype_name_size + 1] = "";
            plat::send_message(list, plat::cb_getlbtext, uintptr_t(i), reinterpret_cast<intptr_t>(text));
            if (std::strcmp(text, name) == 0) found = i;
        }
    }
    plat::send_message(list, plat::cb_setcursel, uintptr_t(found), 0);
    type_index_ = int32_t(found);
}

void CSpreadSheetHVX::CommitCell(bool chosen) {
    if (current.row >= row_count() || current.row < 0) return;
    update_data(true);
    xref_entry& e = work_.entries[size_t(current.row)];
    switch (current.column) {
    case XREF_COL_LABEL:
        if (!label_text_.empty())
            copy_label(e.label, label_text_);
        else
            plat::set_dlg_item_text(handle(), IDC_CELL_LABEL, e.label); // a label cannot be emptied
        break;
    case XREF_COL_TYPE:
        if (type_index_ >= 0) commit_type(e, chosen);
        break;
    case XREF_COL_IMPORT:
        if (type_index_ >= 0 && e.curve_type.code == 0 && e.skip == 0) {
            e.skip = 1;
            LoadCellControl();
            plat::message_box(handle(),
                              "You MUST select a Cross-Reference curve\nbefore selecting this curve "
                              "for input.",
                              "Cross Reference", plat::mb_ok | plat::mb_iconwarning);
            plat::invalidate_rect(handle(), nullptr, true);
        }
        break;
    default:
        break;
    }
}

// A type taken from the list: the row gets the type, a label after it and
// is imported. Leaving the cell without a new choice keeps the row as it is,
// so that passing over a type cell never undoes a label typed before.
void CSpreadSheetHVX::commit_type(xref_entry& e, bool chosen) {
    auto* type = reinterpret_cast<const crvtype_entry*>(plat::send_dlg_item_message(
        handle(), IDC_CELL_TYPE, plat::cb_getitemdata, uintptr_t(type_index_), 0));
    if (!type) return;
    bool same = type->code == e.curve_type.code && std::strcmp(type->name, e.curve_type.name) == 0;
    if (!chosen && same) return;
    e.curve_type = *type;
    if (type->code == GENERAL_CURVE_TYPE)
        copy_label(e.label, number_text(e, work_.depth_column));
    else
        copy_label(e.label, type->name);
    e.skip = 0;
    plat::set_dlg_item_text(handle(), IDC_CELL_LABEL, e.label);
    plat::invalidate_rect(handle(), nullptr, true);
}

// ---- painting ----

bool CSpreadSheetHVX::on_paint() {
    plat::paint_struct ps;
    plat::hdc dc = plat::begin_paint(handle(), &ps);
    plat::fill_rect(dc, &ps.paint, plat::get_sys_color_brush(plat::color_window));
    if (row_height_ > 0) {
        plat::hpen pen = plat::create_pen(plat::ps_solid, 0, plat::get_sys_color(plat::color_windowtext));
        plat::hgdiobj old_pen = plat::select_object(dc, pen);
        // Lines only as far as the rows that fit whole: no row shows cut.
        const int bottom = visible_rows_ * row_height_ + 2;
        for (int i = 1; i < xref_grid_columns; ++i) {
            plat::move_to(dc, x_[i], 0, nullptr);
            plat::line_to(dc, x_[i], bottom);
        }
        int32_t first = std::max(0, ps.paint.top / row_height_ + top_row_ - 1);
        int32_t last = std::min(ps.paint.bottom / row_height_ + top_row_ + 1, top_row_ + visible_rows_);
        for (int32_t row = first; row < last; ++row) {
            int y = (row - top_row_ + 1) * row_height_ + 1;
            plat::move_to(dc, 0, y, nullptr);
            plat::line_to(dc, client_.width(), y);
        }
        plat::select_object(dc, old_pen);
        plat::delete_object(pen);

        plat::hfont font = plat::create_window_font(plat::get_parent(handle()));
        plat::hgdiobj old_font = plat::select_object(dc, font);
        plat::set_bk_mode(dc, plat::bk_transparent);
        int32_t end = std::min(top_row_ + visible_rows_, row_count());
        for (int32_t row = top_row_; row < end; ++row)
            paint_cells(dc, row);
        plat::select_object(dc, old_font);
        plat::delete_object(font);
        paint_current_frame(dc);
    }
    plat::end_paint(handle(), &ps);
    return true;
}

void CSpreadSheetHVX::paint_cells(plat::hdc dc, int32_t row) {
    const xref_entry& e = work_.entries[size_t(row)];
    const bool editing = editor_ && row == current.row && plat::is_window_visible(editor_);
    for (int c = 0; c < xref_grid_columns; ++c) {
        if (editing && c == current.column) continue; // the editor shows this cell
        std::string text;
        switch (c) {
        case XREF_COL_NUMBER:
            if (e.column != -1) text = number_text(e, work_.depth_column);
            break;
        case XREF_COL_LABEL:
            text = e.label;
            break;
        case XREF_COL_TYPE:
            if (e.column != -1) text = e.curve_type.name;
            break;
        case XREF_COL_UNIT:
            text = unit_text(e.units);
            break;
        default:
            text = import_text(e.skip);
            break;
        }
        // A text wider than its cell is cut at the cell's edge, never drawn
        // over the next one.
        const plat::rect r = GetCellRect(c, row);
        const plat::rect inside{r.left + 4, r.top + 4, r.right - 2, r.bottom};
        plat::draw_text(dc, text.c_str(), int(text.size()), &inside, plat::dt_left | plat::dt_noprefix);
    }
}

// The current cell is framed in the highlight colour, whichever editor
// (or none) stands on it.
void CSpreadSheetHVX::paint_current_frame(plat::hdc dc) {
    if (current.row < top_row_ || current.row >= std::min(top_row_ + visible_rows_, row_count()))
        return;
    const plat::rect r = GetCellRect(current.column, current.row);
    const int y = r.top + 1; // the row's line above lies at its top + 1
    plat::hbrush brush = plat::create_solid_brush(plat::get_sys_color(plat::color_highlight));
    const plat::rect edges[] = {{r.left + 1, y + 1, r.right, y + 3},
                                {r.left + 1, r.bottom - 1, r.right, r.bottom + 1},
                                {r.left + 1, y + 1, r.left + 3, r.bottom + 1},
                                {r.right - 2, y + 1, r.right, r.bottom + 1}};
    for (const plat::rect& e : edges)
        plat::fill_rect(dc, &e, brush);
    plat::delete_object(brush);
}

// ---- scrolling ----

bool CSpreadSheetHVX::on_vscroll(unsigned code, int pos, plat::hwnd) {
    int track = pos;
    plat::scroll_info info;
    if (code == plat::sb_thumbtrack && plat::get_scroll_info(item(IDC_GRID_SCROLL), plat::sb_ctl, &info))
        track = info.track_position;
    OnVScroll(code, track);
    return true;
}

void CSpreadSheetHVX::OnVScroll(unsigned request, int track_position) {
    const int32_t page = std::max(visible_rows_, int32_t(1));
    int32_t step = 0;
    switch (request) {
    case plat::sb_lineup:
        step = -1;
        break;
    case plat::sb_linedown:
        step = 1;
        break;
    case plat::sb_pageup:
        step = -page;
        break;
    case plat::sb_pagedown:
        step = page;
        break;
    case plat::sb_thumbtrack:
        step = track_position - top_row_;
        break;
    case plat::sb_top:
        step = -top_row_;
        break;
    case plat::sb_bottom:
        step = (row_count() - visible_rows_) - top_row_;
        break;
    default:
        break;
    }
    const int32_t next = top_row_ + step;
    if (row_count() > visible_rows_ && next >= 0 && next <= row_count() - visible_rows_) {
        move_top_row(step);
        return;
    }
    if (editor_ && plat::is_window_visible(editor_)) {
        LoadCellControl();
        plat::set_focus(editor_);
    }
}

void CSpreadSheetHVX::move_top_row(int32_t step) {
    top_row_ += step;
    plat::invalidate_rect(handle(), nullptr, true);
    plat::set_scroll_pos(item(IDC_GRID_SCROLL), plat::sb_ctl, top_row_, true);
    plat::update_window(handle());
    if (editor_ && plat::is_window_visible(editor_)) place_editor();
}

// ---- mouse and list ----

intptr_t CSpreadSheetHVX::window_proc(unsigned msg, uintptr_t wparam, intptr_t lparam) {
    if (msg == plat::wm_lbuttondown)
        OnLButtonDown({plat::lparam_x(lparam), plat::lparam_y(lparam)});
    else if (msg == plat::wm_lbuttondblclk)
        OnLButtonDblClk({plat::lparam_x(lparam), plat::lparam_y(lparam)});
    return dialog_base::window_proc(msg, wparam, lparam);
}

void CSpreadSheetHVX::OnLButtonDown(plat::point p) {
    int column = 0;
    int32_t row = 0;
    if (!HitTestCell(p, column, row) || row >= row_count()) return;
    CommitCell();
    HideCellControl();
    select_type_of(row);
    label_text_ = work_.entries[size_t(row)].label;
    plat::set_dlg_item_text(handle(), IDC_CELL_LABEL, label_text_.c_str());
    current = {column, row};
    ShowCellControl();
}

void CSpreadSheetHVX::OnLButtonDblClk(plat::point p) {
    int column = 0;
    int32_t row = 0;
    if (!HitTestCell(p, column, row) || row >= row_count()) return;
    if (column != current.column || row != current.row) return;
    xref_entry& e = work_.entries[size_t(row)];
    if (column == XREF_COL_UNIT)
        e.units = e.units == 0 ? 1 : 0;
    else if (column == XREF_COL_IMPORT)
        e.skip = e.skip == 0 ? 1 : 0;
    else
        return;
    HideCellControl();
    plat::invalidate_rect(handle(), nullptr, true);
}

bool CSpreadSheetHVX::on_command(int id, unsigned code, plat::hwnd) {
    if (id != IDC_CELL_TYPE || code != plat::cbn_selendok) return false;
    OnSelEndOkType();
    return true;
}

void CSpreadSheetHVX::OnSelEndOkType() {
    CommitCell(true);
    HideCellControl();
}

// ---- the keyboard's moves ----

void CSpreadSheetHVX::TabForward() {
    if (current.row >= row_count() - 1) return;
    CommitCell();
    HideCellControl();
    if (++current.column == xref_grid_columns) {
        current.column = 0;
        ++current.row;
        if (current.row - top_row_ >= visible_rows_ && row_count() > visible_rows_)
            OnVScroll(plat::sb_linedown, 0);
    }
    ShowCellControl();
}

void CSpreadSheetHVX::TabBack() {
    if (current.column == 0 && current.row == 0) return;
    CommitCell();
    HideCellControl();
    const bool leaves_top_row = current.column == 0 && current.row == top_row_;
    if (current.column == 0) {
        current.column = xref_grid_columns - 1;
        --current.row;
    } else {
        --current.column;
    }
    ShowCellControl();
    if (leaves_top_row) OnVScroll(plat::sb_lineup, 0);
}
