// The tab control (class "SysTabControl32"): a row of tabs over a framed
// page area. The control only shows the tabs and tells its parent when the
// user picks another one (wm_notify with tcn_selchange); the pages are the
// parent's own windows, placed over the page area. Changing the selection
// through a message sends no notification.
#pragma once
#include "platform/ui/messages.h"

namespace plat {

constexpr const char* tab_control_class = "SysTabControl32";

enum : unsigned {
    tcm_getitemcount = 0x1304,
    tcm_getitem = 0x1305,
    tcm_setitem = 0x1306,
    tcm_insertitem = 0x1307,
    tcm_deleteitem = 0x1308,
    tcm_deleteallitems = 0x1309,
    tcm_getcursel = 0x130B,
    tcm_setcursel = 0x130C,
};

constexpr unsigned tcn_selchange = 0u - 551u;
constexpr unsigned tcn_selchanging = 0u - 552u;

enum : uint32_t { tcif_text = 0x1 };

// lparam of the item messages.
struct tc_item {
    uint32_t mask = tcif_text;
    char* text = nullptr; // in: the tab's text; out (tcm_getitem): a buffer
    int text_max = 0;     // size of that buffer
};

// Conveniences over the messages. Inserting returns the new index or -1;
// selecting returns the previous selection or -1.
int tab_insert_item(hwnd tab, int index, const char* text);
int tab_item_count(hwnd tab);
int tab_get_cur_sel(hwnd tab);
int tab_set_cur_sel(hwnd tab, int index);

} // namespace plat
