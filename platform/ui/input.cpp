// Input as messages: one application-wide event filter turns the keys and
// context-menu requests that reach a dialog into the messages of the dialog
// loop, runs the message-filter hooks over them, and keeps the keyboard
// state and the pointer position. Also cursors.
#include "platform/ui/cursor.h"
#include "platform/ui/detail.h"
#include "platform/ui/hooks.h"
#include "platform/ui/window.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QCursor>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <algorithm>
#include <array>
#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

namespace plat {

// What an hhook points to. set_msgfilter_hook allocates it and unhook deletes it, after which the
// handle must not be used.
struct hook_record {
    hook_proc proc;
    hinstance instance;
};

struct cursor_object {
    QCursor cursor;
};

namespace {
using namespace detail;

// Each thread has its own chain, so a hook sees only messages handled on the thread that installed
// it.
thread_local std::vector<hook_record*> hook_chain; // newest last

// Indexed by virtual key code. These are atomic so that the state can be asked for from threads
// other than the one receiving events.
std::array<std::atomic<bool>, 256> keys_down{};
std::atomic<int32_t> pointer_x{0}, pointer_y{0};
// False until the first pointer event; until then get_cursor_pos asks the system.
std::atomic<bool> pointer_known{false};

// The last cursor given to set_cursor; null stands for the arrow.
hcursor shown_cursor = nullptr;

bool is_function_key(unsigned vk) {
    return vk >= vk_f1 && vk <= vk_f12;
}

// Builds the key message's lparam: a plain press gives 1, a plain release 0xC0000001, and a
// release with Alt held 0xE0000001. The repeat count is 1 for auto-repeated presses too.
intptr_t key_lparam(const QKeyEvent* e, bool release) {
    uint32_t lp = 1; // repeat count
    if (e->modifiers() & Qt::AltModifier) lp |= 1u << 29;
    if (release) lp |= 0xC0000000u;
    return intptr_t(lp);
}

// Installed on the application, it sees an event before the receiving widget does. Returning true
// keeps the event from the widget, false lets it go on.
class input_filter : public QObject {
  protected:
    bool eventFilter(QObject* o, QEvent* e) override {
        switch (e->type()) {
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
            return key(o, static_cast<QKeyEvent*>(e));
        case QEvent::ContextMenu:
            return context_menu(o, static_cast<QContextMenuEvent*>(e));
        case QEvent::MouseButtonPress:
        case QEvent::MouseMove: {
            auto* me = static_cast<QMouseEvent*>(e);
            // Pointer events are only noted, never held back.
            set_pointer({int32_t(me->globalPosition().x()), int32_t(me->globalPosition().y())});
            return false;
        }
        default:
            return false;
        }
    }

  private:
    static bool key(QObject* o, QKeyEvent* e) {
        auto* w = qobject_cast<QWidget*>(o);
        if (!w) return false;
        // A key travels up from the focus widget; take it once, there.
        QWidget* target = w->window()->focusWidget() ? w->window()->focusWidget() : w->window();
        if (w != target) return false;
        // Keys without a virtual key code go straight to the widget, unseen by hooks and dialog.
        unsigned vk = vk_from_qt(e->key());
        if (!vk) return false;
        bool press = e->type() == QEvent::KeyPress;
        // Recorded before the hooks run, so a hook asking for the key state already sees this key,
        // and a key a hook swallows is still tracked.
        set_key_down(vk, press);
        // The focus may be on an inner part of a control; the record is then that of the nearest
        // ancestor with a handle.
        auto rec = find_widget(w);
        auto dialog = rec ? dialog_of(rec) : nullptr;
        if (!dialog) return false;
        msg m{rec->handle, press ? wm_keydown : wm_keyup, vk, key_lparam(e, !press)};
        if (run_msgfilter_hooks(msgf_dialogbox, m)) return true;
        // Releases and ordinary keys go on to the focused control. Common dialogs have their keys
        // shown to the hooks but get no function-key messages.
        if (!press || !is_function_key(vk) || dialog->kind != window_kind::dialog) return false;
        // Function keys mean nothing to the controls: the dialog sees them,
        // and F1 it did not take asks for help.
        if (deliver(dialog, wm_keydown, vk, m.lparam)) return true;
        if (vk == vk_f1) {
            // Lives on the stack, so the pointer in the message is good only while the dialog
            // handles it.
            help_info info;
            info.control_id = rec->id;
            info.item = rec->handle;
            get_cursor_pos(&info.mouse);
            deliver(dialog, wm_help, 0, reinterpret_cast<intptr_t>(&info));
        }
        // A function key pressed in a dialog ends here whether or not the dialog took it.
        return true;
    }

    static bool context_menu(QObject* o, QContextMenuEvent* e) {
        auto* w = qobject_cast<QWidget*>(o);
        if (!w) return false;
        QWidget* top = w->window();
        QWidget* under = top->childAt(top->mapFromGlobal(e->globalPos()));
        // An ignored request travels up through the parents. For a click on a label in a dialog,
        // the label's event passes this test; when the same request reaches the dialog, the widget
        // under the pointer is still the label, so it is dropped. Over bare background only the
        // top window passes.
        if (under ? under != w : w != top)
            return false; // already seen by the widget under the pointer
        set_pointer({e->globalPos().x(), e->globalPos().y()});
        auto rec = find_widget(w);
        auto dialog = rec ? dialog_of(rec) : nullptr;
        if (!dialog || dialog->kind != window_kind::dialog) return false;
        // The message names the control and carries the position in screen coordinates. A nonzero
        // answer keeps the widget from showing its own menu.
        return deliver(dialog, wm_contextmenu, rec->handle,
                       make_lparam(e->globalPos().x(), e->globalPos().y())) != 0;
    }
};

hcursor system_cursor(int id) {
    // Static objects, so an id gives the same pointer on each call; set_cursor relies on this to
    // recognise the arrow. Callers must not delete them.
    static cursor_object arrow{QCursor(Qt::ArrowCursor)}, ibeam{QCursor(Qt::IBeamCursor)},
        wait{QCursor(Qt::WaitCursor)}, cross{QCursor(Qt::CrossCursor)},
        help{QCursor(Qt::WhatsThisCursor)};
    switch (id) {
    case idc_arrow:
        return &arrow;
    case idc_ibeam:
        return &ibeam;
    case idc_wait:
        return &wait;
    case idc_cross:
        return &cross;
    case idc_help:
        return &help;
    default:
        return nullptr;
    }
}

} // namespace

namespace detail {

void install_event_filter() {
    static bool installed = false;
    // Without an application object nothing is marked as installed, so a later call can still do
    // it. A second filter would handle each key twice.
    if (installed || !QCoreApplication::instance()) return;
    installed = true;
    QCoreApplication::instance()->installEventFilter(new input_filter);
}

bool run_msgfilter_hooks(int code, msg& m) {
    if (hook_chain.empty()) return false;
    // Only the newest hook is called here; older ones run when it passes the message on with
    // call_next_hook.
    hook_record* newest = hook_chain.back();
    return newest->proc(code, 0, reinterpret_cast<intptr_t>(&m)) != 0;
}

void set_key_down(unsigned vk, bool down) {
    // Codes outside the table are ignored; get_key_state reports them as up.
    if (vk < keys_down.size()) keys_down[vk] = down;
}

void set_pointer(point p) {
    pointer_x = p.x;
    pointer_y = p.y;
    // Set last, so a reader that finds it true also finds coordinates stored.
    pointer_known = true;
}

// Letters and digits map to their ASCII codes, letters in upper case whatever the Shift state:
// Key_C gives 'C', Key_7 gives '7', and Key_F5 gives vk_f1 + 4. Zero means there is no code, and
// the filter then leaves the key alone.
unsigned vk_from_qt(int key) {
    if (key >= Qt::Key_A && key <= Qt::Key_Z) return unsigned('A' + (key - Qt::Key_A));
    if (key >= Qt::Key_0 && key <= Qt::Key_9) return unsigned('0' + (key - Qt::Key_0));
    if (key >= Qt::Key_F1 && key <= Qt::Key_F12) return vk_f1 + unsigned(key - Qt::Key_F1);
    switch (key) {
    case Qt::Key_Backspace:
        return vk_back;
    case Qt::Key_Tab:
    // Qt reports Shift+Tab as a key of its own; here it is Tab, with Shift tracked separately.
    case Qt::Key_Backtab:
        return vk_tab;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return vk_return;
    case Qt::Key_Shift:
        return vk_shift;
    case Qt::Key_Control:
        return vk_control;
    case Qt::Key_Alt:
        return vk_menu;
    case Qt::Key_Escape:
        return vk_escape;
    case Qt::Key_Space:
        return vk_space;
    case Qt::Key_PageUp:
        return vk_prior;
    case Qt::Key_PageDown:
        return vk_next;
    case Qt::Key_End:
        return vk_end;
    case Qt::Key_Home:
        return vk_home;
    case Qt::Key_Left:
        return vk_left;
    case Qt::Key_Up:
        return vk_up;
    case Qt::Key_Right:
        return vk_right;
    case Qt::Key_Down:
        return vk_down;
    case Qt::Key_Insert:
        return vk_insert;
    case Qt::Key_Delete:
        return vk_delete;
    default:
        return 0;
    }
}

} // namespace detail

hhook set_msgfilter_hook(hook_proc proc, hinstance instance) {
    if (!proc) return nullptr;
    auto* h = new hook_record{proc, instance};
    hook_chain.push_back(h);
    return h;
}

// The hook passed is the caller's own, and the one installed just before it runs. With a, b and c
// installed in that order, c reaches b, b reaches a, and a gets 0, as does a handle not in this
// thread's chain.
intptr_t call_next_hook(hhook hook, int code, uintptr_t wparam, intptr_t lparam) {
    auto it = std::find(hook_chain.begin(), hook_chain.end(), hook);
    if (it == hook_chain.end() || it == hook_chain.begin()) return 0;
    hook_record* next = *(it - 1);
    return next->proc(code, wparam, lparam);
}

bool unhook(hhook hook) {
    // Searches this thread's chain only: a handle from another thread gives false and is not
    // freed.
    auto it = std::find(hook_chain.begin(), hook_chain.end(), hook);
    if (it == hook_chain.end()) return false;
    hook_chain.erase(it);
    delete hook;
    return true;
}

hcursor load_cursor(hinstance instance, res_id name) {
    // No module and a number instead of a name mean one of the system cursors.
    if (!instance && !name.name) return system_cursor(name.number);
    const image_template* t = find_cursor_template(instance, name);
    if (!t) return nullptr;
    // A module's cursor is shared: every load of it gives the same one.
    static std::map<const image_template*, std::unique_ptr<cursor_object>> loaded;
    static std::mutex lock;
    std::lock_guard guard(lock);
    // The first load inserts an empty entry, which is filled below. The map keeps ownership, so
    // callers must not delete the cursor.
    auto& c = loaded[t];
    if (!c)
        c.reset(new cursor_object{
            QCursor(QPixmap::fromImage(image_from_template(*t)), t->hot_x, t->hot_y)});
    return c.get();
}

hcursor set_cursor(hcursor cursor) {
    hcursor previous = shown_cursor;
    shown_cursor = cursor;
    // The cursor is remembered even without a user interface, so current_cursor and the next
    // call's return value stay consistent.
    if (!ui_available()) return previous;
    on_ui([&] {
        // Qt keeps override cursors on a stack. Emptying it first leaves at most one, however
        // often the cursor is set.
        while (QGuiApplication::overrideCursor())
            QGuiApplication::restoreOverrideCursor();
        // For null or the arrow no override is set, so each widget shows its own cursor again,
        // such as the text beam over an edit.
        if (cursor && cursor != system_cursor(idc_arrow))
            QGuiApplication::setOverrideCursor(cursor->cursor);
    });
    return previous;
}

hcursor current_cursor() {
    return shown_cursor ? shown_cursor : system_cursor(idc_arrow);
}

hcursor class_cursor(hwnd window) {
    QWidget* w = widget_of(window);
    // A cast of a null widget gives null, so an unknown window gets the arrow.
    bool text = qobject_cast<QLineEdit*>(w) || qobject_cast<QPlainTextEdit*>(w);
    return system_cursor(text ? idc_ibeam : idc_arrow);
}

bool get_cursor_pos(point* p) {
    if (!p) return false;
    // The position of the last event is preferred to the live one, so a handler sees where its
    // event happened. With neither an event nor a user interface the answer is 0, 0.
    if (pointer_known) {
        *p = {pointer_x, pointer_y};
    } else {
        QPoint q = ui_available() ? QCursor::pos() : QPoint();
        *p = {q.x(), q.y()};
    }
    return true;
}

int16_t get_key_state(unsigned vk) {
    if (vk >= keys_down.size()) return 0;
    bool down = keys_down[vk];
    // Modifiers not recorded as down are checked with the system too, as they may have been
    // pressed while another application had the focus.
    if (!down && ui_available() && (vk == vk_shift || vk == vk_control || vk == vk_menu)) {
        Qt::KeyboardModifiers mods = QGuiApplication::queryKeyboardModifiers();
        down = (vk == vk_shift && (mods & Qt::ShiftModifier)) ||
               (vk == vk_control && (mods & Qt::ControlModifier)) ||
               (vk == vk_menu && (mods & Qt::AltModifier));
    }
    // Down sets the top bit, so the result is negative (-32768); callers can test the sign or the
    // bit.
    return down ? int16_t(0x8000) : int16_t(0);
}

} // namespace plat
