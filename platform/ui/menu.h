// Popup menus. A chosen item reaches the owner as a posted wm_command with
// the item's id, unless the caller asks for the id as the result.
#pragma once
#include "platform/ui/messages.h"

#include <functional>
#include <string>
#include <vector>

namespace plat {

struct menu_object;
using hmenu = menu_object*;

enum : unsigned {
    mf_string = 0x0,
    mf_grayed = 0x1,
    mf_disabled = 0x2,
    mf_checked = 0x8,
    mf_popup = 0x10,
    mf_separator = 0x800
};
enum : unsigned {
    tpm_leftbutton = 0x0,
    tpm_rightbutton = 0x2,
    tpm_nonotify = 0x80,
    tpm_returncmd = 0x100
};

hmenu create_popup_menu();
// For mf_popup, id is the submenu (an hmenu), which the menu then owns.
bool append_menu(hmenu menu, unsigned flags, uintptr_t id, const char* text);
// Shows the menu at a screen position; returns the chosen id with
// tpm_returncmd, else nonzero when an item was chosen.
int track_popup_menu(hmenu menu, unsigned flags, int x, int y, hwnd owner);
bool destroy_menu(hmenu menu);

// Tests choose from a menu through a handler: it gets what would be shown
// and returns the id chosen, 0 for none.
struct menu_item {
    unsigned flags = 0;
    uintptr_t id = 0;
    std::string text;
};
struct popup_request {
    hwnd owner = 0;
    point at;
    std::vector<menu_item> items;
};
using popup_handler = std::function<int(const popup_request&)>;
void set_popup_handler(popup_handler handler);

} // namespace plat
