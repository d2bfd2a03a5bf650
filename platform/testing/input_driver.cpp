/*
 * Plays the user's part in tests: it sends mouse events to a window's widget and works tab bars
 * and scroll bars through their Qt objects. The mouse helpers all end in send_mouse, which
 * delivers the event at once and then runs the event loop's pending work, so queued reactions can
 * happen before the test goes on. Calls belong on the GUI thread, with a QApplication in place.
 */
#include "platform/testing/input_driver.h"

#include "platform/ui/detail.h"
#include "platform/ui/scroll_bar.h"
#include "platform/ui/tab_control.h"

#include <QApplication>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTabBar>

namespace plat::testing {
using namespace plat::detail;

namespace {

void send_mouse(hwnd window, QEvent::Type type, int x, int y, Qt::MouseButton button,
                Qt::MouseButtons buttons) {
    QWidget* w = widget_of(window);
    if (!w) return;
    // The point is relative to the widget. The event goes straight to this widget, with no search
    // for a child under the point.
    QPointF local(x, y);
    QPointF global = w->mapToGlobal(local);
    QMouseEvent e(type, local, global, button, buttons, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
    QCoreApplication::processEvents();
}

} // namespace

void mouse_press(hwnd window, int x, int y, bool right) {
    Qt::MouseButton b = right ? Qt::RightButton : Qt::LeftButton;
    // Qt's button state is the one after the event, so a press includes its own button and a
    // release leaves it out.
    send_mouse(window, QEvent::MouseButtonPress, x, y, b, b);
}

void mouse_move(hwnd window, int x, int y, bool left_down) {
    // No button causes a move; one held during a drag appears only in the state.
    send_mouse(window, QEvent::MouseMove, x, y, Qt::NoButton,
               left_down ? Qt::LeftButton : Qt::NoButton);
}

void mouse_release(hwnd window, int x, int y, bool right) {
    send_mouse(window, QEvent::MouseButtonRelease, x, y, right ? Qt::RightButton : Qt::LeftButton,
               Qt::NoButton);
}

void mouse_double_click(hwnd window, int x, int y) {
    // Sends the second press of a double click and its release; the first press and release are
    // not played.
    send_mouse(window, QEvent::MouseButtonDblClick, x, y, Qt::LeftButton, Qt::LeftButton);
    mouse_release(window, x, y);
}

void drag(hwnd window, int x0, int y0, int x1, int y1) {
    mouse_press(window, x0, y0);
    constexpr int steps = 4;
    // Multiplying before dividing makes the last step land exactly on the end point: from 0 to 10
    // the moves go to 2, 5, 7 and 10.
    for (int i = 1; i <= steps; ++i)
        mouse_move(window, x0 + (x1 - x0) * i / steps, y0 + (y1 - y0) * i / steps);
    mouse_release(window, x1, y1);
}

void pick_tab(hwnd tab, int index) {
    QWidget* w = widget_of(tab);
    // The tab bar is searched for among the widget's descendants; without one, or with an index
    // out of range, nothing happens.
    auto* bar = w ? w->findChild<QTabBar*>() : nullptr;
    if (!bar || index < 0 || index >= bar->count()) return;
    // A click on a tab selects it; the notification follows from that.
    bar->setCurrentIndex(index);
    QCoreApplication::processEvents();
}

std::vector<std::string> tab_texts(hwnd tab) {
    std::vector<std::string> out;
    QWidget* w = widget_of(tab);
    if (auto* bar = w ? w->findChild<QTabBar*>() : nullptr)
        for (int i = 0; i < bar->count(); ++i)
            out.push_back(bar->tabText(i).toStdString());
    return out;
}

void scroll(hwnd bar, unsigned request, int position) {
    auto* sb = qobject_cast<QScrollBar*>(widget_of(bar));
    if (!sb) return;
    switch (request) {
    case sb_lineup:
        sb->triggerAction(QAbstractSlider::SliderSingleStepSub);
        break;
    case sb_linedown:
        sb->triggerAction(QAbstractSlider::SliderSingleStepAdd);
        break;
    case sb_pageup:
        sb->triggerAction(QAbstractSlider::SliderPageStepSub);
        break;
    case sb_pagedown:
        sb->triggerAction(QAbstractSlider::SliderPageStepAdd);
        break;
    case sb_top:
        sb->triggerAction(QAbstractSlider::SliderToMinimum);
        break;
    case sb_bottom:
        sb->triggerAction(QAbstractSlider::SliderToMaximum);
        break;
    case sb_thumbtrack:
        // Qt reports a slider move only while the slider is down, so it is pressed first. Letting
        // go takes the position over as the value if the bar was not tracking.
        sb->setSliderDown(true);
        sb->setSliderPosition(position);
        sb->setSliderDown(false);
        break;
    default:
        break;
    }
    QCoreApplication::processEvents();
}

int scroll_position(hwnd bar) {
    return get_scroll_pos(bar, sb_ctl);
}

void scroll_range(hwnd bar, int* minimum, int* maximum) {
    get_scroll_range(bar, sb_ctl, minimum, maximum);
}

} // namespace plat::testing
