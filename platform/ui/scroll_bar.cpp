// Scroll bar controls over QScrollBar. The toolkit's bar moves its slider
// on every click; here the slider goes back at once and the click becomes a
// request to the parent, which sets the position it wants.
#include "platform/ui/scroll_bar.h"

#include "platform/ui/extra_controls.h"
#include "platform/ui/window.h"

#include <QScrollBar>
#include <QSignalBlocker>

namespace plat {
namespace detail {
namespace {

// Turns the slider's signals into scroll messages for the parent window. For clicks and wheel
// turns the value stays put until the parent answers, normally with sbm_setpos.
class scroll_bar_widget : public QScrollBar {
  public:
    scroll_bar_widget(Qt::Orientation o, QWidget* parent) : QScrollBar(o, parent) {
        setRange(0, 0);
        // A click on the bar leaves the keyboard focus where it was.
        setFocusPolicy(Qt::NoFocus);
        QObject::connect(this, &QAbstractSlider::actionTriggered, this,
                         [this](int action) { act(action); });
        QObject::connect(this, &QAbstractSlider::sliderMoved, this,
                         [this](int pos) { request(sb_thumbtrack, pos); });
        // The end of a drag reports the final position first, then closes the sequence with
        // sb_endscroll.
        QObject::connect(this, &QAbstractSlider::sliderReleased, this, [this] {
            request(sb_thumbposition, sliderPosition());
            request(sb_endscroll, 0);
        });
    }

  private:
    void act(int action) {
        unsigned code = 0;
        // The up and down codes serve horizontal bars too; request tells the directions apart by
        // the message it sends.
        switch (action) {
        case SliderSingleStepAdd:
            code = sb_linedown;
            break;
        case SliderSingleStepSub:
            code = sb_lineup;
            break;
        case SliderPageStepAdd:
            code = sb_pagedown;
            break;
        case SliderPageStepSub:
            code = sb_pageup;
            break;
        case SliderToMinimum:
            code = sb_top;
            break;
        case SliderToMaximum:
            code = sb_bottom;
            break;
        case SliderMove:
            // A drag reports through sliderMoved; a wheel turn moves the
            // slider without one and asks for that place instead.
            if (isSliderDown()) return;
            {
                // Read before the reset below, which would lose the place the wheel asked for.
                int wanted = sliderPosition();
                setSliderPosition(value());
                request(sb_thumbtrack, wanted);
                request(sb_endscroll, 0);
            }
            return;
        default:
            return;
        }
        // Qt emits actionTriggered after moving the slider position but before the value takes it
        // over, so restoring the position here cancels the step. At value 5 with step 1 the
        // position is already 6 and goes back to 5. This comes before the request so that a parent
        // asking for the scroll info sees the old place.
        setSliderPosition(value());
        request(code, 0);
        request(sb_endscroll, 0);
    }

    // Dropped silently when the record found is not for this very widget or the parent has no
    // record. The handle goes along as lparam so a parent with several bars can tell them apart.
    void request(unsigned code, int pos) {
        auto rec = find_widget(this);
        if (!rec || rec->widget != this) return;
        auto parent = detail::find(rec->parent);
        if (!parent) return;
        unsigned msg = orientation() == Qt::Vertical ? wm_vscroll : wm_hscroll;
        deliver(parent, msg, make_wparam(code, unsigned(pos)), intptr_t(rec->handle));
    }
};

} // namespace

QWidget* make_scroll_bar(const record_ptr& rec, QWidget* parent) {
    return new scroll_bar_widget((rec->style & sbs_vert) ? Qt::Vertical : Qt::Horizontal, parent);
}

// Returns false only when the widget is not one of these bars, which lets a caller try other
// kinds. For a bar it returns true even for unknown messages, with result 0.
bool scroll_bar_message(QWidget* w, unsigned m, uintptr_t wp, intptr_t lp, intptr_t* result) {
    auto* bar = dynamic_cast<scroll_bar_widget*>(w);
    if (!bar) return false;
    // Setting the value while the slider is held would emit sliderMoved and send the parent
    // another sb_thumbtrack in the middle of its own call.
    QSignalBlocker quiet(bar);
    switch (m) {
    case sbm_setpos: {
        *result = bar->value();
        // The result is the position before the change. The cast through intptr_t brings back
        // negative positions, and Qt clamps the value to the range.
        bar->setValue(int(intptr_t(wp)));
        break;
    }
    case sbm_getpos:
        *result = bar->value();
        break;
    case sbm_setrange:
    case sbm_setrangeredraw: {
        int low = int(intptr_t(wp)), high = int(lp);
        // A reversed range collapses onto its low end: 10 to 3 becomes 10 to 10.
        bar->setRange(low, std::max(low, high));
        // A page is a tenth of the range, at least 1: 0 to 100 gives 10, 0 to 5 gives 1.
        bar->setPageStep(std::max(1, (bar->maximum() - bar->minimum()) / 10));
        *result = bar->value();
        break;
    }
    // The last field is the slider's own position, which is ahead of the value while a drag is
    // being reported.
    case sbm_getscrollinfo:
        if (auto* info = reinterpret_cast<scroll_info*>(lp)) {
            *info = {bar->minimum(), bar->maximum(), bar->value(), bar->sliderPosition()};
            *result = 1;
        }
        break;
    case sbm_getrange:
        // Either address may be null to skip that end; each must otherwise point to 32 bits.
        if (wp) *reinterpret_cast<int32_t*>(wp) = bar->minimum();
        if (lp) *reinterpret_cast<int32_t*>(lp) = bar->maximum();
        *result = 1;
        break;
    default:
        *result = 0;
        break;
    }
    return true;
}

// Class names are compared exactly, in lower case. Null means the class is not made here.
QWidget* make_extra_control(const record_ptr& rec, const std::string& cls, QWidget* parent) {
    if (cls == "systabcontrol32") return make_tab_control(rec, parent);
    if (cls == "scrollbar") return make_scroll_bar(rec, parent);
    return nullptr;
}

bool extra_control_message(const record_ptr& rec, unsigned m, uintptr_t wp, intptr_t lp,
                           intptr_t* result) {
    QWidget* w = rec->widget;
    return tab_control_message(w, m, wp, lp, result) || scroll_bar_message(w, m, wp, lp, result);
}

} // namespace detail

namespace {
// Only bars that are controls of their own are served; with another bar kind the functions below
// send nothing.
bool is_control(hwnd window, int bar) {
    return bar == sb_ctl && is_window(window);
}
} // namespace

// Returns the previous position, but also 0 for a refused window, so 0 alone does not show
// failure.
int set_scroll_pos(hwnd window, int bar, int pos, bool redraw) {
    if (!is_control(window, bar)) return 0;
    return int(send_message(window, sbm_setpos, uintptr_t(pos), redraw));
}

int get_scroll_pos(hwnd window, int bar) {
    if (!is_control(window, bar)) return 0;
    return int(send_message(window, sbm_getpos, 0, 0));
}

bool set_scroll_range(hwnd window, int bar, int minimum, int maximum, bool redraw) {
    if (!is_control(window, bar)) return false;
    send_message(window, redraw ? sbm_setrangeredraw : sbm_setrange, uintptr_t(minimum), maximum);
    return true;
}

bool get_scroll_range(hwnd window, int bar, int* minimum, int* maximum) {
    if (!is_control(window, bar)) return false;
    // Typed int32_t because the handler writes exactly that width through the addresses.
    int32_t lo = 0, hi = 0;
    send_message(window, sbm_getrange, reinterpret_cast<uintptr_t>(&lo),
                 reinterpret_cast<intptr_t>(&hi));
    if (minimum) *minimum = lo;
    if (maximum) *maximum = hi;
    return true;
}

bool get_scroll_info(hwnd window, int bar, scroll_info* info) {
    if (!is_control(window, bar) || !info) return false;
    return send_message(window, sbm_getscrollinfo, 0, reinterpret_cast<intptr_t>(info)) != 0;
}

} // namespace plat
