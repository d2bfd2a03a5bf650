/*
 * Keeps the menu tables each module registers and builds live popup menus from them. Registration
 * stores only spans, so a module's tables must stay in place as long as lookups can reach them; a
 * found template points straight into them. A null instance becomes plugin_instance() both when
 * registering and when looking up.
 */
#include "platform/ui/menu_resources.h"

#include <algorithm>
#include <map>
#include <mutex>
#include <vector>

namespace plat {
namespace {

std::mutex table_lock;
std::map<hinstance, std::vector<std::span<const menu_template>>>& tables() {
    static std::map<hinstance, std::vector<std::span<const menu_template>>> t;
    return t;
}

// A nested popup is built first and passed as the id, whereupon append_menu takes ownership of it.
hmenu build(std::span<const menu_template_item> items) {
    hmenu menu = create_popup_menu();
    for (const menu_template_item& item : items) {
        if (!item.popup.empty())
            append_menu(menu, mf_popup | item.flags, reinterpret_cast<uintptr_t>(build(item.popup)),
                        item.text);
        else
            append_menu(menu, item.flags, item.id, item.text);
    }
    return menu;
}

} // namespace

void register_menus(hinstance instance, std::span<const menu_template> menus) {
    std::lock_guard lock(table_lock);
    auto& list = tables()[instance ? instance : plugin_instance()];
    // Tables are compared by start address, not content, so registering the same one twice has no
    // effect.
    bool known = std::any_of(list.begin(), list.end(),
                             [&](const auto& s) { return s.data() == menus.data(); });
    if (!known) list.push_back(menus);
}

const menu_template* find_menu_template(hinstance instance, res_id name) {
    std::lock_guard lock(table_lock);
    auto it = tables().find(instance ? instance : plugin_instance());
    if (it == tables().end()) return nullptr;
    for (const auto& menus : it->second)
        for (const menu_template& m : menus)
            if (m.name.matches(name)) return &m;
    return nullptr;
}

hmenu load_popup_menu(hinstance instance, res_id name, int position) {
    const menu_template* m = find_menu_template(instance, name);
    // With three popups, positions 0 to 2 are valid. The sign is tested before the cast, which
    // would turn -1 into a huge index.
    if (!m || position < 0 || size_t(position) >= m->items.size()) return nullptr;
    const menu_template_item& popup = m->items[size_t(position)];
    if (popup.popup.empty()) return nullptr;
    return build(popup.popup);
}

} // namespace plat
