/*
 * Changes or reads Qt properties of a window given by its handle. The functions look the handle up
 * and refuse when no widget stands behind it, then do the Qt work through on_ui, since widgets
 * belong to the user-interface thread. The setters test the widget again there, so one that has
 * gone in the meantime is skipped, though the call still returns true.
 */
#include "platform/ui/window_extras.h"

#include "platform/ui/cursor.h"
#include "platform/ui/detail.h"

#include <QComboBox>
#include <QCursor>
#include <QIcon>
#include <QPixmap>

namespace plat {
using namespace detail;

bool set_click_focus(hwnd window, bool takes_focus) {
    auto rec = find(window);
    if (!rec || !rec->widget) return false;
    on_ui([&] {
        if (rec->widget) rec->widget->setFocusPolicy(takes_focus ? Qt::ClickFocus : Qt::NoFocus);
    });
    return true;
}

bool set_window_cursor(hwnd window, int system_cursor) {
    auto rec = find(window);
    if (!rec || !rec->widget) return false;
    Qt::CursorShape shape = Qt::ArrowCursor;
    switch (system_cursor) {
    case idc_ibeam:
        shape = Qt::IBeamCursor;
        break;
    case idc_cross:
        shape = Qt::CrossCursor;
        break;
    case idc_wait:
        shape = Qt::WaitCursor;
        break;
    default:
        break;
    }
    on_ui([&] {
        if (rec->widget) rec->widget->setCursor(QCursor(shape));
    });
    return true;
}

bool set_window_icon(hwnd window, hinstance instance, res_id name) {
    auto rec = find(window);
    const image_template* t = find_icon_template(instance, name);
    if (!rec || !rec->widget || !t) return false;
    on_ui([&] {
        // window() climbs to the top-level window, so a child's handle changes the icon of the
        // window around it.
        if (rec->widget)
            rec->widget->window()->setWindowIcon(
                QIcon(QPixmap::fromImage(image_from_template(*t))));
    });
    return true;
}

bool set_combo_typing(hwnd combo, bool typing) {
    auto rec = find(combo);
    if (!rec || !qobject_cast<QComboBox*>(rec->widget)) return false;
    on_ui([&] {
        auto* box = qobject_cast<QComboBox*>(rec->widget);
        // Asking for the mode already in force must not reset text the user has typed.
        if (!box || box->isEditable() == typing) return;
        const int current = box->currentIndex();
        box->setEditable(typing);
        if (!typing) {
            box->setCurrentIndex(current);
            return;
        }
        box->setInsertPolicy(QComboBox::NoInsert);
        // Qt's default completer would finish typed text with a matching entry; without it the
        // text stays as typed.
        box->setCompleter(nullptr);
        // With nothing picked the index is -1 and the field starts empty.
        box->setEditText(current >= 0 ? box->itemText(current) : QString());
    });
    return true;
}

bool window_offers_maximize(hwnd window) {
    auto rec = find(window);
    if (!rec || !rec->widget) return false;
    bool offers = false;
    on_ui([&] {
        if (!rec->widget->isWindow()) return;
        const Qt::WindowFlags flags = rec->widget->windowFlags();
        // Without CustomizeWindowHint the frame is the default one, which
        // has the button.
        offers = !(flags & Qt::CustomizeWindowHint) || (flags & Qt::WindowMaximizeButtonHint);
    });
    return offers;
}

} // namespace plat
