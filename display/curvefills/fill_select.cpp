/*
 * Runs the pattern list from opening to the final choice. fill_select_open passes the set as the
 * dialog's creation parameter; wm_initdialog keeps it as window data and adds one row per pattern,
 * and later messages get it back through set_of. Painting and choosing both turn a list position
 * into a pattern id through list_order, so a row's own string does not decide what it shows. The
 * dialog only borrows the set and never frees it.
 */
#include "display/curvefills/fill_select.h"

#include "display/fills/fill_draw.h"
#include "platform/gdi/gdi.h"
#include "platform/ui/cursor.h"
#include "platform/ui/dialog.h"
#include "platform/ui/window.h"
#include "store/dialogs/dialogs.h"

#include <cstring>

namespace {

const fill_set* set_of(plat::hwnd dialog) {
    return reinterpret_cast<const fill_set*>(plat::get_window_data(dialog));
}

// The pattern a list position shows: the one with the id the set lists
// there, else the first.
const fill_pattern* pattern_at(const fill_set* set, int position) {
    // Null comes back only for a missing or empty set, so fill_select_paint_item has just that
    // case to skip.
    if (!set || set->patterns.empty()) return nullptr;
    if (position >= 0 && position < static_cast<int>(set->list_order.size()))
        if (const fill_pattern* p = fill_find(set, set->list_order[static_cast<size_t>(position)])) return p;
    return &set->patterns.front();
}

// The list box answers with a negative number when nothing is selected; that becomes -1 here and
// is not taken for a position.
int32_t selected_value(plat::hwnd dialog) {
    const intptr_t p = plat::send_dlg_item_message(dialog, FILL_SELECT_LIST, plat::lb_getcursel, 0, 0);
    return p < 0 ? -1 : fill_select_value(set_of(dialog), static_cast<int>(p));
}

// Twice the height of the dialog's own font.
unsigned item_height(plat::hwnd dialog) {
    // The font is created for this measurement and so is deleted here, but only after the earlier
    // font is back in the device context, since a font still selected must not be deleted.
    plat::hfont font = plat::create_window_font(dialog);
    plat::hdc dc = plat::get_dc(dialog);
    plat::hgdiobj before = plat::select_object(dc, font);
    plat::text_metrics tm;
    plat::get_text_metrics(dc, &tm);
    plat::select_object(dc, before);
    plat::release_dc(dialog, dc);
    plat::delete_object(font);
    return static_cast<unsigned>(2 * tm.height);
}

// A dotted frame drawn by inverting, as the keyboard focus is shown.
void focus_frame(plat::hdc dc, const plat::rect& r) {
    // XOR with white flips the colour bits under the pen, so the frame shows on light and dark
    // patterns alike. The null brush keeps the swatch inside the frame as it was painted.
    plat::hpen pen = plat::create_pen(plat::ps_dot, 1, plat::rgb(255, 255, 255));
    plat::hgdiobj pen_before = plat::select_object(dc, pen);
    plat::hgdiobj brush_before = plat::select_object(dc, plat::get_stock_object(plat::null_brush));
    const int rop = plat::set_rop2(dc, plat::r2_xorpen);
    plat::rectangle(dc, r.left, r.top, r.right, r.bottom);
    plat::set_rop2(dc, rop);
    plat::select_object(dc, brush_before);
    plat::select_object(dc, pen_before);
    plat::delete_object(pen);
}

void draw_item(plat::hwnd dialog, const plat::draw_item_struct* item) {
    // An empty list can ask for its focus to be drawn with item -1, which has no pattern to show.
    if (item->item_id < 0 || !(item->item_action & (plat::oda_drawentire | plat::oda_select))) return;
    // The colours and mode are saved because fill_select_paint_item changes the colours for a
    // selected item and the device context belongs to the list box. The opaque mode puts a plain
    // ground behind the name, so it stays readable on the pattern.
    const plat::colorref text = plat::set_text_color(item->dc, plat::get_sys_color(plat::color_windowtext));
    const plat::colorref back = plat::set_bk_color(item->dc, plat::get_sys_color(plat::color_window));
    const int mode = plat::set_bk_mode(item->dc, plat::bk_opaque);
    fill_select_paint_item(item, set_of(dialog), item->item_id);
    if (item->item_state & plat::ods_focus) focus_frame(item->dc, item->item);
    plat::set_text_color(item->dc, text);
    plat::set_bk_color(item->dc, back);
    plat::set_bk_mode(item->dc, mode);
}

// Reports the value, then the end, and closes the list.
void finish(plat::hwnd dialog, int32_t value) {
    // The parent is fetched while the dialog still exists, and both messages are handled before it
    // is destroyed. The current dialog is cleared last because messages sent during destruction
    // pass through fill_select_dlg_proc, which makes the dialog current again for anything but
    // wm_destroy.
    const plat::hwnd parent = plat::get_parent(dialog);
    plat::send_message(parent, FILL_SELECT_CHOICE, 0, value);
    plat::send_message(parent, FILL_SELECT_DONE, 0, 0);
    plat::destroy_window(dialog);
    set_current_modeless_dialog(0);
}

} // namespace

// With list_order {7, 3}, position 0 gives 7 if the set has a pattern 7 and otherwise 0; position
// 5 lies past the order and gives 5.
int32_t fill_select_value(const fill_set* set, int position) {
    if (!set || position < 0) return -1;
    if (position < static_cast<int>(set->list_order.size())) {
        const int32_t id = set->list_order[static_cast<size_t>(position)];
        if (fill_find(set, id)) return id;
    }
    return position;
}

void fill_select_paint_item(const plat::draw_item_struct* item, const fill_set* set, int index) {
    const fill_pattern* p = pattern_at(set, index);
    if (!item || !p) return;
    const plat::rect& r = item->item;
    const plat::point corners[4] = {{r.left, r.top}, {r.right, r.top}, {r.right, r.bottom}, {r.left, r.bottom}};
    fill_polygon(item->dc, 4, corners, 1.0f, p->id, set, 0);
    // The highlight colours are set after the polygon is filled, so a selection marks the name and
    // leaves the pattern itself visible.
    if (item->item_state & plat::ods_selected) {
        plat::set_text_color(item->dc, plat::get_sys_color(plat::color_highlighttext));
        plat::set_bk_color(item->dc, plat::get_sys_color(plat::color_highlight));
    }
    plat::text_out(item->dc, r.left, r.top, p->name, static_cast<int>(strnlen(p->name, sizeof p->name)));
}

intptr_t fill_select_dlg_proc(plat::hwnd dialog, unsigned msg, uintptr_t wparam, intptr_t lparam) {
    // The list is the current dialog while it is open; a window on its way
    // out does not take that place again.
    if (msg != plat::wm_destroy) set_current_modeless_dialog(dialog);
    switch (msg) {
    case plat::wm_initdialog: {
        // The set is stored before any row is added, because painting a row reads it back from the
        // window.
        plat::set_window_data(dialog, lparam);
        if (const auto* set = reinterpret_cast<const fill_set*>(lparam))
            for (const fill_pattern& p : set->patterns)
                plat::send_dlg_item_message(dialog, FILL_SELECT_LIST, plat::lb_addstring, 0,
                                            reinterpret_cast<intptr_t>(p.name));
        plat::set_cursor(plat::load_cursor(nullptr, plat::idc_arrow));
        return 1;
    }
    case plat::wm_measureitem:
        // An owner-drawn list can ask for its item height before wm_initdialog arrives, so
        // item_height works from the dialog's font alone and not from the set.
        reinterpret_cast<plat::measure_item_struct*>(lparam)->item_height = item_height(dialog);
        return 1;
    case plat::wm_drawitem:
        draw_item(dialog, reinterpret_cast<const plat::draw_item_struct*>(lparam));
        return 1;
    case plat::wm_command:
        switch (plat::loword(wparam)) {
        case FILL_SELECT_LIST:
            if (plat::hiword(wparam) != plat::lbn_selchange) return 0;
            plat::send_message(plat::get_parent(dialog), FILL_SELECT_CHOICE, 0, selected_value(dialog));
            return 1;
        case plat::idc_ok:
            finish(dialog, selected_value(dialog));
            return 1;
        case plat::idc_cancel:
            finish(dialog, -1);
            return 1;
        default:
            return 0;
        }
    case plat::wm_close:
        plat::destroy_window(dialog);
        set_current_modeless_dialog(0);
        return 1;
    default:
        return 0;
    }
}

plat::hwnd fill_select_open(plat::hwnd parent, int* kept, const fill_set* set) {
    const int value = kept ? *kept : 0;
    plat::set_cursor(plat::load_cursor(nullptr, plat::idc_wait));
    plat::hwnd dialog = modeless_parm_dialog(plat::window_instance(parent), fill_select_dlg_proc, "FILL_SELECT_DLG",
                                             parent, reinterpret_cast<intptr_t>(set));
    // When the dialog opens, wm_initdialog has already put the arrow back; only a failed opening
    // leaves the wait cursor to be undone here.
    if (!dialog) plat::set_cursor(plat::load_cursor(nullptr, plat::idc_arrow));
    if (kept) *kept = value;
    return dialog;
}
