// The tab control over a QTabBar: the tabs along the top, a frame around
// the page area below them. A tab the user picks reaches the parent as
// wm_notify with tcn_selchange; tcm_setcursel changes the selection quietly.
#include "platform/ui/tab_control.h"

#include "platform/ui/extra_controls.h"
#include "platform/ui/window.h"

#include <QPainter>
#include <QSignalBlocker>
#include <QStyleOptionTabWidgetFrame>
#include <QTabBar>

namespace plat {
namespace detail {
namespace {

class tab_control_widget : public QWidget {
  public:
    // The signal's index is dropped: the notification carries no tab number, so a parent that
    // wants it asks with tcm_getcursel.
    explicit tab_control_widget(QWidget* parent) : QWidget(parent), bar_(new QTabBar(this)) {
        bar_->setDrawBase(false);
        bar_->setExpanding(false);
        bar_->setUsesScrollButtons(true);
        QObject::connect(bar_, &QTabBar::currentChanged, this, [this](int) { changed(); });
    }
    QTabBar* bar() const { return bar_; }

  protected:
    void resizeEvent(QResizeEvent*) override {
        bar_->setGeometry(0, 0, width(), bar_->sizeHint().height());
    }
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        QStyleOptionTabWidgetFrame frame;
        frame.initFrom(this);
        // The frame starts one pixel above the lower edge of the tabs so that they join it. With a
        // hint of 30 the top is 29, and the frame takes the remaining height() - 29.
        int top = bar_->sizeHint().height() - 1;
        frame.rect = QRect(0, top, width(), height() - top);
        frame.shape = QTabBar::RoundedNorth;
        frame.tabBarSize = bar_->sizeHint();
        frame.tabBarRect = bar_->geometry();
        style()->drawPrimitive(QStyle::PE_FrameTabWidget, &frame, &p, this);
    }

  private:
    // A change is reported only when this widget has a record of its own and the parent's record
    // still exists; otherwise it ends here silently.
    void changed() {
        auto rec = find_widget(this);
        if (!rec || rec->widget != this) return;
        auto parent = detail::find(rec->parent);
        if (!parent) return;
        // The header lives on the stack. That is enough because deliver calls the parent directly,
        // but the parent must not keep the pointer after it returns.
        notify_header n{rec->handle, uintptr_t(rec->id), tcn_selchange};
        deliver(parent, wm_notify, uintptr_t(rec->id), reinterpret_cast<intptr_t>(&n));
    }
    QTabBar* bar_;
};

} // namespace

QWidget* make_tab_control(const record_ptr&, QWidget* parent) {
    return new tab_control_widget(parent);
}

bool tab_control_message(QWidget* w, unsigned m, uintptr_t wp, intptr_t lp, intptr_t* result) {
    auto* tabs = dynamic_cast<tab_control_widget*>(w);
    // False means the widget is not a tab control, and *result is then left untouched.
    if (!tabs) return false;
    QTabBar* bar = tabs->bar();
    // Inserting, deleting and selecting can all make the bar emit currentChanged. Blocking it for
    // the whole message keeps changed() from notifying the parent of something the program did
    // itself.
    QSignalBlocker quiet(bar);
    // The cast through intptr_t brings a negative index back: -1 sent as uintptr_t arrives here as
    // -1 again.
    int index = int(intptr_t(wp));
    int count = bar->count();
    auto* item = reinterpret_cast<tc_item*>(lp);
    switch (m) {
    case tcm_getitemcount:
        *result = count;
        break;
    case tcm_insertitem: {
        if (!item) {
            *result = -1;
            break;
        }
        // An index out of range appends. With 3 tabs, 1 inserts before the second tab, while -1
        // and 7 both become 3, the end.
        int at = index < 0 || index > count ? count : index;
        *result = bar->insertTab(at, QString::fromUtf8(item->text ? item->text : ""));
        // The first tab inserted becomes the selection, as on a desktop.
        if (count == 0) bar->setCurrentIndex(0);
        break;
    }
    case tcm_setitem:
        if (!item || index < 0 || index >= count) {
            *result = 0;
            break;
        }
        if (item->mask & tcif_text) bar->setTabText(index, QString::fromUtf8(item->text));
        *result = 1;
        break;
    case tcm_getitem:
        if (!item || index < 0 || index >= count) {
            *result = 0;
            break;
        }
        // Without the flag or a buffer nothing is copied, and the message still answers 1.
        if ((item->mask & tcif_text) && item->text)
            copy_window_text(bar->tabText(index).toStdString(), item->text, item->text_max);
        *result = 1;
        break;
    case tcm_deleteitem:
        if (index < 0 || index >= count) {
            *result = 0;
            break;
        }
        bar->removeTab(index);
        *result = 1;
        break;
    case tcm_deleteallitems:
        while (bar->count())
            bar->removeTab(0);
        *result = 1;
        break;
    case tcm_getcursel:
        *result = bar->currentIndex();
        break;
    case tcm_setcursel: {
        // Read before the change, since the answer is the earlier selection; it is -1 when the bar
        // had none.
        int previous = bar->currentIndex();
        if (index < 0 || index >= count) {
            *result = -1;
            break;
        }
        bar->setCurrentIndex(index);
        *result = previous;
        break;
    }
    default:
        *result = 0;
        break;
    }
    return true;
}

} // namespace detail

int tab_insert_item(hwnd tab, int index, const char* text) {
    tc_item item;
    // The cast is harmless because tcm_insertitem just reads the text; the mask is already
    // tcif_text by default.
    item.text = const_cast<char*>(text);
    return int(send_message(tab, tcm_insertitem, uintptr_t(index), reinterpret_cast<intptr_t>(&item)));
}

int tab_item_count(hwnd tab) {
    return int(send_message(tab, tcm_getitemcount, 0, 0));
}

int tab_get_cur_sel(hwnd tab) {
    // send_message answers 0 for an unknown window, which would read as the first tab, hence the
    // check that gives -1 instead.
    return is_window(tab) ? int(send_message(tab, tcm_getcursel, 0, 0)) : -1;
}

int tab_set_cur_sel(hwnd tab, int index) {
    return is_window(tab) ? int(send_message(tab, tcm_setcursel, uintptr_t(index), 0)) : -1;
}

} // namespace plat
