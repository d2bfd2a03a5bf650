// Menu resources: a module's menus kept as tables, each a bar of popups,
// from which a caller takes one popup to track (the classic load-menu,
// get-submenu pair in one call).
#pragma once
#include "platform/ui/menu.h"
#include "platform/ui/resources.h"

#include <span>

namespace plat {

struct menu_template_item {
    const char* text;
    unsigned id;    // the command; 0 for a separator or a popup
    unsigned flags; // mf_separator, mf_grayed, ...
    std::span<const menu_template_item> popup; // the items of a popup
};

struct menu_template {
    res_id name;
    std::span<const menu_template_item> items;
};

// A module may register several tables; lookups search them in order.
void register_menus(hinstance instance, std::span<const menu_template> menus);
const menu_template* find_menu_template(hinstance instance, res_id name);

// The popup at `position` of the menu `name` as a new popup menu, which the
// caller destroys with destroy_menu; none when either is missing.
hmenu load_popup_menu(hinstance instance, res_id name, int position);

} // namespace plat
