// The about box. Its icon and logo live from the box's opening to its OK.
#include "legacy/about/about_box.h"

#include "platform/ui/dialog.h"
#include "platform/ui/window.h"
#include "store/dialogs/help.h"

#include <cstring>

using namespace plat;

namespace {

// Runs a modal box around one module-wide pair of handles: opening loads them, painting draws
// them, and OK or Cancel frees them before the dialog ends. The help filter sees messages first,
// and only a result of 2 or more lets the box's own switch handle them. A null handle is skipped
// both in painting and in freeing.
constexpr int module_icon = 1101;
constexpr const char* about_page = "idm_help_about.htm";

const char* const lines[about_line_count] = {
    "Fenwold",
    "Import User Defined ASCII",
    "Earlier build",
    "Well data from free-form ASCII text",
    "into well files of a work area.",
    "",
};

struct about_state {
    hbitmap logo = nullptr;
    hicon icon = nullptr;
};
about_state about;

// Putting the empty state back after freeing lets this run twice without freeing a handle twice.
void release() {
    if (about.icon) destroy_icon(about.icon);
    if (about.logo) delete_object(about.logo);
    about = about_state{};
}

void paint(hwnd dialog) {
    paint_struct ps;
    hdc dc = begin_paint(dialog, &ps);
    if (!dc) return;
    text_metrics tm;
    get_text_metrics(dc, &tm);
    if (about.icon) draw_icon(dc, 57 * tm.ave_char_width, int(5.5 * tm.height), about.icon);
    blit_logo(dc, about.logo, 2 * tm.ave_char_width, tm.height, srccopy);
    set_bk_mode(dc, bk_transparent);
    // Rows stand 18 units apart, from y = 25 for the first to 25 + 18 * 5 = 115 for the sixth.
    for (int i = 0; i < about_line_count; ++i)
        text_out(dc, 175, 25 + 18 * i, lines[i], int(std::strlen(lines[i])));
    end_paint(dialog, &ps);
}

} // namespace

const char* about_line(int index) {
    return index >= 0 && index < about_line_count ? lines[index] : "";
}

void blit_logo(hdc dc, hbitmap bitmap, int x, int y, uint32_t rop) {
    if (!dc || !bitmap) return;
    hdc memory = create_compatible_dc(dc);
    if (!memory) return;
    hgdiobj old = select_object(memory, bitmap);
    set_map_mode(memory, get_map_mode(dc));
    bitmap_info info;
    get_bitmap_info(bitmap, &info);
    point size{info.width, info.height};
    dp_to_lp(dc, &size, 1);
    point origin{0, 0};
    dp_to_lp(memory, &origin, 1);
    bit_blt(dc, x, y, size.x, size.y, memory, origin.x, origin.y, rop);
    // A bitmap still selected into a device context cannot be deleted, so the old object goes back
    // before the context is freed.
    select_object(memory, old);
    delete_dc(memory);
}

intptr_t AboutDlgProc(hwnd dialog, unsigned msg, uintptr_t wparam, intptr_t lparam) {
    int filtered = help_dlg_filter(dialog, msg, wparam, lparam, about_help_id, about_page);
    if (filtered < 2) return filtered;
    switch (msg) {
    case wm_initdialog:
        // Frees what an earlier opening left if it ended without OK or Cancel.
        release();
        about.logo = load_logo_bitmap();
        about.icon = load_icon(window_instance(dialog), module_icon);
        return 1;
    case wm_paint:
        paint(dialog);
        return 1;
    case wm_command:
        if (loword(wparam) != idc_ok && loword(wparam) != idc_cancel) return 0;
        release();
        end_dialog(dialog, idc_ok);
        return 1;
    default:
        return 0;
    }
}
