// The curve cross-reference dialog: opening from confirmed or new rows,
// OK and Cancel, help, and the key hook that feeds the grid its moves.
#include "import/xref/xref_dlg.h"

#include "platform/ui/hooks.h"
#include "platform/ui/scroll_bar.h"
#include "platform/ui/window.h"
#include "store/dialogs/help.h"
#include "store/base/settings.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace {

// The grid lies at this pixel position in the dialog.
constexpr int grid_x = 5, grid_y = 45;

// The hook and what it keeps, one for the module.
plat::hhook key_hook = nullptr;
plat::hwnd key_target = 0;
uint32_t key_flags = 0;

intptr_t XrefMsgFilterProc(int code, uintptr_t wparam, intptr_t lparam) {
    const auto* m = reinterpret_cast<const plat::msg*>(lparam);
    if (code >= 0 && m) {
        const unsigned vk = unsigned(m->wparam);
        if (m->message == plat::wm_keydown) {
            if (vk == plat::vk_shift)
                key_flags |= XREF_SHIFT_FLAG;
            else if (vk == plat::vk_control)
                key_flags |= XREF_CTRL_FLAG;
            else
                plat::post_message(key_target, WM_XREF_KEY, uintptr_t(m->window),
                                   intptr_t((uintptr_t(key_flags) << 16) | vk));
        } else if (m->message == plat::wm_keyup) {
            if (vk == plat::vk_shift) key_flags &= ~uint32_t(XREF_SHIFT_FLAG);
            if (vk == plat::vk_control) key_flags &= ~uint32_t(XREF_CTRL_FLAG);
        }
    }
    // The key goes on to its own handling.
    return plat::call_next_hook(key_hook, code, wparam, lparam);
}

void RemoveKeyHook() {
    if (key_hook) plat::unhook(key_hook);
    key_hook = nullptr;
    key_target = 0;
    key_flags = 0;
}

void InstallKeyHook(plat::hwnd dialog) {
    RemoveKeyHook();
    key_target = dialog;
    key_hook = plat::set_msgfilter_hook(XrefMsgFilterProc, nullptr);
}

} // namespace

xref_entry xref_new_entry(int32_t column, int32_t depth_column, int32_t units, int32_t skip) {
    xref_entry e{};
    e.column = column;
    e.shifted = 0;
    std::snprintf(e.curve_type.name, sizeof e.curve_type.name, "%s", "GENERAL");
    e.curve_type.code = GENERAL_CURVE_TYPE;
    e.curve_type.flags_b = crv_b_linear;
    std::snprintf(e.label, sizeof e.label, "Column %d", int(xref_column_number(column, depth_column)));
    e.units = units;
    e.skip = skip;
    return e;
}

int32_t xref_default_skip() {
    const char* keys[] = {"IMPORT_GENERAL"};
    char* values[1] = {nullptr};
    read_sys_ini_section("REFORMAT", keys, values, 1);
    int32_t skip = 1;
    if (values[0]) {
        char* end = nullptr;
        long n = std::strtol(values[0], &end, 10);
        if (end != values[0] && n != 0) skip = 0;
        std::free(values[0]);
    }
    return skip;
}

XrefDlg::XrefDlg() : dialog_base(IDD_XREF), grid_(work_) {}

XrefDlg::~XrefDlg() {
    // Closed while this object is whole, so that the hook goes with it.
    destroy();
    RemoveKeyHook();
}

void XrefDlg::clear_entries() {
    entries_.clear();
    confirmed_columns_ = 0;
    confirmed_depth_ = -1;
}

void XrefDlg::reset() {
    open_ = 0;
    clear_entries();
}

// ---- opening ----

bool XrefDlg::on_init_dialog() {
    open_ = 1;
    start_working_copy();
    plat::show_window(handle(), plat::sw_show);
    grid_.create(handle());
    plat::rect r;
    plat::get_window_rect(grid_.handle(), &r);
    plat::move_window(grid_.handle(), grid_x, grid_y, r.width(), r.height(), true);
    plat::show_window(grid_.handle(), plat::sw_show);
    InstallKeyHook(handle());
    plat::set_focus(grid_.handle());
    return false;
}

// The rows confirmed before, back in the numbering of the open dialog; new
// rows when there are none, or when the section's columns have changed
// since they were confirmed (their columns would name other data).
void XrefDlg::start_working_copy() {
    work_.column_count = column_count;
    work_.depth_column = depth_column;
    work_.type_folder = type_folder ? type_folder : "";
    work_.entries.clear();
    const bool same_layout = confirmed_columns_ == column_count && confirmed_depth_ == depth_column;
    if (!entries_.empty() && same_layout) {
        work_.entries = entries_;
        for (xref_entry& e : work_.entries)
            if (e.shifted) --e.column;
        return;
    }
    // The logs page opens no dialog for more than xref_column_limit columns.
    int32_t rows = std::min(column_count, xref_column_limit) - (depth_column != -1 ? 1 : 0);
    int32_t skip = xref_default_skip();
    for (int32_t i = 0; i < rows; ++i)
        work_.entries.push_back(xref_new_entry(i, depth_column, unit_system, skip));
}

// ---- closing ----

void XrefDlg::on_ok() {
    grid_.CommitCell();
    column_count = work_.column_count;
    depth_column = work_.depth_column;
    for (xref_entry& e : work_.entries)
        if (depth_column != -1 && e.column >= depth_column) {
            ++e.column;
            e.shifted = 1;
        }
    entries_ = std::move(work_.entries);
    confirmed_columns_ = column_count;
    confirmed_depth_ = depth_column;
    close_window();
}

void XrefDlg::on_cancel() {
    close_window();
}

void XrefDlg::close_window() {
    RemoveKeyHook();
    work_.entries.clear();
    work_.column_count = 0;
    work_.depth_column = -1;
    open_ = 0;
    destroy();
}

// However the window goes (its owner closing too), the hook goes with it.
void XrefDlg::on_destroy() {
    if (key_target == handle()) RemoveKeyHook();
    open_ = 0;
}

bool XrefDlg::on_command(int id, unsigned code, plat::hwnd) {
    if (id != IDC_XREF_HELP || code != plat::bn_clicked) return false;
    help_show(handle(), nullptr, HELP_TOPIC, IDC_XREF_HELP, "xref_help.htm");
    return true;
}

// ---- keys ----

intptr_t XrefDlg::window_proc(unsigned msg, uintptr_t wparam, intptr_t lparam) {
    if (msg == WM_XREF_KEY) {
        OnXrefKey(plat::hwnd(wparam), lparam);
        return 1;
    }
    return dialog_base::window_proc(msg, wparam, lparam);
}

void XrefDlg::OnXrefKey(plat::hwnd window, intptr_t keys) {
    if (!grid_.handle() || !grid_.IsCellControl(window)) return;
    const unsigned vk = unsigned(keys & 0xFFFF);
    const uint32_t flags = uint32_t(uintptr_t(keys) >> 16);
    const bool ctrl = flags & XREF_CTRL_FLAG;
    switch (vk) {
    case plat::vk_tab:
        if (flags & XREF_SHIFT_FLAG)
            grid_.TabBack();
        else
            grid_.TabForward();
        break;
    case plat::vk_prior:
        grid_.OnVScroll(plat::sb_pageup, 0);
        break;
    case plat::vk_next:
        grid_.OnVScroll(plat::sb_pagedown, 0);
        break;
    case plat::vk_up:
        grid_.OnVScroll(plat::sb_lineup, 0);
        break;
    case plat::vk_down:
        grid_.OnVScroll(plat::sb_linedown, 0);
        break;
    case plat::vk_home:
        if (ctrl) grid_.OnVScroll(plat::sb_top, 0);
        break;
    case plat::vk_end:
        if (ctrl) grid_.OnVScroll(plat::sb_bottom, 0);
        break;
    default:
        break;
    }
}
