// Popup menus over QMenu.
#include "platform/ui/menu.h"

#include "platform/ui/detail.h"
#include "platform/ui/window.h"

#include <QMenu>
#include <memory>
#include <mutex>

namespace plat {

struct menu_object {
    struct entry {
        menu_item item;
        std::unique_ptr<menu_object> submenu;
    };
    std::vector<entry> entries;
};

namespace {
std::mutex handler_lock;
popup_handler current_handler;

// Calls itself for each submenu, so nesting may go to any depth. An entry with mf_separator
// becomes a bare line, whatever else it holds.
void fill(QMenu& qmenu, const menu_object& menu) {
    for (const auto& e : menu.entries) {
        if (e.item.flags & mf_separator) {
            qmenu.addSeparator();
            continue;
        }
        // Qt shows what follows a tab in a menu text as a shortcut column, so tabs become spaces.
        QString text = QString::fromUtf8(e.item.text.c_str()).replace('\t', "    ");
        if (e.submenu) {
            QMenu* sub = qmenu.addMenu(text);
            fill(*sub, *e.submenu);
            continue;
        }
        QAction* a = qmenu.addAction(text);
        // track_popup_menu reads the id back from here once the menu closes.
        a->setData(QVariant::fromValue<qulonglong>(e.item.id));
        a->setEnabled(!(e.item.flags & (mf_grayed | mf_disabled)));
        if (e.item.flags & mf_checked) {
            a->setCheckable(true);
            a->setChecked(true);
        }
    }
}
} // namespace

void set_popup_handler(popup_handler handler) {
    std::lock_guard lock(handler_lock);
    current_handler = std::move(handler);
}

hmenu create_popup_menu() {
    return new menu_object;
}

bool append_menu(hmenu menu, unsigned flags, uintptr_t id, const char* text) {
    if (!menu) return false;
    menu_object::entry e;
    // For mf_popup the argument is a pointer, not a command, so the item records 0.
    e.item = {flags, (flags & mf_popup) ? 0 : id, text ? text : ""};
    // From here the entry owns the submenu, and deleting the parent deletes it too; a caller must
    // not destroy it separately.
    if (flags & mf_popup) e.submenu.reset(reinterpret_cast<menu_object*>(id));
    menu->entries.push_back(std::move(e));
    return true;
}

int track_popup_menu(hmenu menu, unsigned flags, int x, int y, hwnd owner) {
    if (!menu) return 0;
    popup_handler handler;
    {
        // The handler is copied under the lock and called after its release, so it may itself call
        // set_popup_handler without deadlocking.
        std::lock_guard lock(handler_lock);
        handler = current_handler;
    }
    int chosen = 0;
    if (handler) {
        popup_request request{owner, {x, y}, {}};
        for (const auto& e : menu->entries)
            request.items.push_back(e.item);
        chosen = handler(request);
    } else if (ui_available()) {
        detail::on_ui([&] {
            QMenu qmenu(detail::widget_of(owner));
            fill(qmenu, *menu);
            if (QAction* a = qmenu.exec(QPoint(x, y))) chosen = int(a->data().value<qulonglong>());
        });
    }
    // Zero means that nothing was chosen, so a command needs a nonzero id to be reported.
    if (!chosen) return 0;
    if (flags & tpm_returncmd) return chosen;
    if (!(flags & tpm_nonotify))
        post_message(owner, wm_command, make_wparam(unsigned(chosen), 0), 0);
    return 1;
}

bool destroy_menu(hmenu menu) {
    delete menu;
    return menu != nullptr;
}

} // namespace plat
