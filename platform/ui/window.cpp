// Windows over Qt widgets: message delivery, posting across threads, custom
// window classes, window state, text and timers. Every widget lives on the
// application's thread; other threads reach windows through queued calls.
#include "platform/ui/window.h"

#include "platform/gdi/gdi.h"
#include "platform/ui/detail.h"
#include "platform/ui/remote_windows.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QThread>
#include <QTimer>
#include <map>
#include <mutex>
#include <utility>

namespace plat {
using namespace detail;

namespace {

// Qt hands out a number that is free in this process, so the dispatcher can tell posted messages
// from other events.
const QEvent::Type posted_type = static_cast<QEvent::Type>(QEvent::registerEventType());

// Holds a copy of the message until it is delivered. What wparam or lparam may point to is not
// copied, so the poster must keep it alive.
struct posted_event : QEvent {
    explicit posted_event(const msg& m) : QEvent(posted_type), message(m) {}
    msg message;
};

// Receives the messages queued by post_message and also parents the window timers. The window is
// looked up on delivery, not on posting, so a message whose window has been destroyed in between
// is dropped. A message for a dialog goes through the filter hooks first, and a hook that returns
// true keeps it from the window.
class dispatcher : public QObject {
  protected:
    bool event(QEvent* e) override {
        if (e->type() != posted_type) return QObject::event(e);
        msg m = static_cast<posted_event*>(e)->message;
        auto rec = find(m.window);
        if (!rec) return true;
        if (dialog_of(rec) && run_msgfilter_hooks(msgf_dialogbox, m)) return true;
        deliver(rec, m.message, m.wparam, m.lparam);
        return true;
    }
};

// The first caller may be on any thread, but events run on the thread their receiver belongs to.
// The object is therefore moved to the application's thread. It is never deleted.
dispatcher* the_dispatcher() {
    static dispatcher* d = [] {
        auto* o = new dispatcher;
        if (auto* app = QCoreApplication::instance()) o->moveToThread(app->thread());
        return o;
    }();
    return d;
}

struct class_entry {
    std::string name;
    window_proc proc;
};
std::mutex class_lock;
// Callers hold class_lock while they use the list.
std::vector<class_entry>& classes() {
    static std::vector<class_entry> list;
    return list;
}

bool same_name(const std::string& a, const char* b) {
    return QString::fromStdString(a).compare(b, Qt::CaseInsensitive) == 0;
}

// Null tells create_window that the name is no registered class, and it then tries a built-in
// control. The lock is released before the procedure is ever called, so a procedure may register
// classes itself.
window_proc class_proc(const char* name) {
    std::lock_guard lock(class_lock);
    for (auto& c : classes())
        if (same_name(c.name, name)) return c.proc;
    return nullptr;
}

uintptr_t mouse_keys(Qt::MouseButtons buttons, Qt::KeyboardModifiers mods) {
    uintptr_t k = 0;
    if (buttons & Qt::LeftButton) k |= mk_lbutton;
    if (buttons & Qt::RightButton) k |= mk_rbutton;
    if (mods & Qt::ShiftModifier) k |= mk_shift;
    if (mods & Qt::ControlModifier) k |= mk_control;
    return k;
}

// A window of a registered class: its events become messages to the class's
// procedure.
class custom_widget : public QWidget {
  public:
    custom_widget(QWidget* parent, Qt::WindowFlags flags) : QWidget(parent, flags) {
        // Qt then does not clear the background before a paint, which leaves the whole area to
        // paint_window.
        setAttribute(Qt::WA_OpaquePaintEvent);
        // Without tracking, Qt would report moves only while a button is held down.
        setMouseTracking(true);
        setFocusPolicy(Qt::ClickFocus);
    }

  protected:
    // Passes an event on only if the record found belongs to this very widget. Without one, as
    // during construction before add_window, the event is dropped and the answer is 0.
    intptr_t send(unsigned m, uintptr_t wp, intptr_t lp) {
        auto rec = find_widget(this);
        return rec && rec->widget == this ? deliver(rec, m, wp, lp) : 0;
    }
    void paintEvent(QPaintEvent*) override {
        auto rec = find_widget(this);
        if (!rec || rec->widget != this) return;
        QPainter painter(this);
        paint_window(rec, painter);
    }
    void mouse(QMouseEvent* e, unsigned m) {
        // The screen position is stored before the message goes out; the message itself carries
        // the position inside the widget.
        set_pointer({int32_t(e->globalPosition().x()), int32_t(e->globalPosition().y())});
        send(m, mouse_keys(e->buttons(), e->modifiers()),
             make_lparam(int(e->position().x()), int(e->position().y())));
    }
    void mousePressEvent(QMouseEvent* e) override {
        mouse(e, e->button() == Qt::RightButton ? wm_rbuttondown : wm_lbuttondown);
    }
    void mouseReleaseEvent(QMouseEvent* e) override {
        mouse(e, e->button() == Qt::RightButton ? wm_rbuttonup : wm_lbuttonup);
    }
    void mouseDoubleClickEvent(QMouseEvent* e) override {
        if (e->button() == Qt::LeftButton) mouse(e, wm_lbuttondblclk);
    }
    void mouseMoveEvent(QMouseEvent* e) override { mouse(e, wm_mousemove); }
    // One key press can send wm_keydown and then wm_char for the text it types. Control characters
    // other than return and backspace are left out: Ctrl+A yields the character 0x01, so no
    // wm_char follows. The text is UTF-16, so a character outside the basic plane arrives as two
    // wm_char messages.
    void keyPressEvent(QKeyEvent* e) override {
        unsigned vk = vk_from_qt(e->key());
        if (vk) send(wm_keydown, vk, 1);
        for (QChar c : e->text())
            if (c.unicode() >= 0x20 || c.unicode() == '\r' || c.unicode() == '\b')
                send(wm_char, c.unicode(), 1);
    }
    void keyReleaseEvent(QKeyEvent* e) override {
        if (unsigned vk = vk_from_qt(e->key())) send(wm_keyup, vk, intptr_t(0xC0000001u));
    }
    void resizeEvent(QResizeEvent*) override {
        send(wm_size, size_restored, make_lparam(width(), height()));
    }
    void moveEvent(QMoveEvent*) override { send(wm_move, 0, make_lparam(x(), y())); }
    void focusInEvent(QFocusEvent*) override { send(wm_setfocus, 0, 0); }
    void focusOutEvent(QFocusEvent*) override { send(wm_killfocus, 0, 0); }
    void closeEvent(QCloseEvent* e) override {
        // Ignoring the event stops Qt from hiding the window. The procedure decides instead, and
        // def_window_proc answers wm_close by destroying it.
        e->ignore();
        send(wm_close, 0, 0);
    }
};

// Timers by window and id, so two windows may use the same id. The map has no lock because it is
// touched only on the application's thread, inside on_ui.
std::map<std::pair<hwnd, uintptr_t>, QTimer*>& timers() {
    static std::map<std::pair<hwnd, uintptr_t>, QTimer*> t;
    return t;
}

void kill_timers_of(hwnd h) {
    auto& t = timers();
    for (auto it = t.begin(); it != t.end();) {
        if (it->first.first == h) {
            // This can run inside the timer's own timeout, when a wm_timer handler destroys its
            // window, so the timer must not be deleted at once.
            it->second->deleteLater();
            it = t.erase(it);
        } else {
            ++it;
        }
    }
}

// Windows are destroyed parent first, then what they own or hold.
void destroy_tree(const record_ptr& rec) {
    // The message goes out while the record, the children and the timers still exist, so the
    // procedure can still use its handle and reach its children.
    deliver(rec, wm_destroy, 0, 0);
    for (auto& child : children_of(rec->handle))
        destroy_tree(child);
    kill_timers_of(rec->handle);
    remove_window(rec->handle);
}

// A child sits directly in the parent's widget, while any other window belongs to the top-level
// window around it. Null means the parent has no widget.
QWidget* parent_widget(hwnd parent, bool child) {
    QWidget* w = widget_of(parent);
    if (!w) return nullptr;
    return child ? w : w->window();
}

std::string to_std(const QString& s) {
    return s.toStdString();
}

// Copies at most size - 1 bytes plus the terminator and returns the bytes copied without it. Take
// "aé", three bytes in UTF-8, and a size of 3: n starts at 2, but text[2] is the second byte of é,
// so n drops to 1 and just "a" is copied. A null buffer or a size of 0 or less writes nothing.
int copy_text(const std::string& text, char* buffer, int size) {
    if (!buffer || size <= 0) return 0;
    size_t n = std::min(text.size(), size_t(size - 1));
    // Never leave half a character at the end.
    while (n > 0 && n < text.size() && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80)
        --n;
    text.copy(buffer, n);
    buffer[n] = '\0';
    return static_cast<int>(n);
}

} // namespace

namespace detail {

// Runs fn on the application's thread and returns when it is done, which is why callers can
// capture locals by reference. The direct call is needed because a blocking queued call to the own
// thread would deadlock. A caller on another thread must not hold a lock that the application's
// thread may want.
void on_ui(const std::function<void()>& fn) {
    if (on_ui_thread()) {
        fn();
        return;
    }
    QMetaObject::invokeMethod(QCoreApplication::instance(), fn, Qt::BlockingQueuedConnection);
}

// Calls the window's code on the current thread, without a switch; send_message wraps it in on_ui
// for that. A procedure set on the record takes the place of the built-in handling for controls
// and custom windows.
intptr_t deliver(const record_ptr& rec, unsigned m, uintptr_t wp, intptr_t lp) {
    switch (rec->kind) {
    case window_kind::dialog:
        return deliver_dialog(rec, m, wp, lp);
    case window_kind::control:
        return rec->wndproc ? rec->wndproc(rec->handle, m, wp, lp)
                            : control_message(rec, m, wp, lp);
    case window_kind::custom:
        return rec->wndproc ? rec->wndproc(rec->handle, m, wp, lp)
                            : def_window_proc(rec->handle, m, wp, lp);
    case window_kind::common_dialog:
        return rec->native ? rec->native(m, wp, lp) : 0;
    case window_kind::desktop:
        return 0;
    }
    return 0;
}

// The parent gets wm_command with the control's id and the code in wparam and the control's handle
// in lparam. Nothing is sent if the parent has no record.
void notify_parent(const record_ptr& control, unsigned code) {
    auto parent = find(control->parent);
    if (parent)
        deliver(parent, wm_command, make_wparam(unsigned(control->id), code),
                intptr_t(control->handle));
}

int copy_window_text(const std::string& text, char* buffer, int size) {
    return copy_text(text, buffer, size);
}

} // namespace detail

// A plain QCoreApplication does not count, since widgets need a QApplication.
bool ui_available() {
    return qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr;
}

// Without an application any thread counts as the right one, so on_ui calls directly and does not
// queue to a null object.
bool on_ui_thread() {
    auto* app = QCoreApplication::instance();
    return !app || QThread::currentThread() == app->thread();
}

// Waits for the answer even from another thread, so lparam may point to the caller's locals. An
// unknown window gives 0, which a procedure may also return.
intptr_t send_message(hwnd window, unsigned m, uintptr_t wparam, intptr_t lparam) {
    auto rec = find(window);
    if (!rec) return 0;
    intptr_t result = 0;
    on_ui([&] { result = deliver(rec, m, wparam, lparam); });
    return result;
}

bool post_message(hwnd window, unsigned m, uintptr_t wparam, intptr_t lparam) {
    // A handle with no record here may belong to a remote window, so it is offered there.
    if (!find(window)) return post_remote(window, m, wparam, lparam);
    if (!QCoreApplication::instance()) return false;
    // postEvent may be called from any thread and takes ownership of the event. True therefore
    // means queued, not handled.
    QCoreApplication::postEvent(the_dispatcher(), new posted_event({window, m, wparam, lparam}));
    return true;
}

// Posted events are sent first, then the thread's dispatcher runs once without waiting. The result
// tells only what that second step handled.
bool pump_messages() {
    if (!QCoreApplication::instance()) return false;
    QCoreApplication::sendPostedEvents();
    auto* d = QThread::currentThread()->eventDispatcher();
    return d && d->processEvents(QEventLoop::AllEvents);
}

intptr_t def_window_proc(hwnd window, unsigned m, uintptr_t wparam, intptr_t lparam) {
    switch (m) {
    case wm_close:
        destroy_window(window);
        return 0;
    // wparam holds the device context to fill. The icon variant fills the system icon size and not
    // the client area, and 1 reports the background as done.
    case wm_erasebkgnd:
    case wm_iconerasebkgnd: {
        auto dc = reinterpret_cast<hdc>(wparam);
        rect r;
        if (m == wm_iconerasebkgnd)
            r = {0, 0, get_system_metrics(sm_cxicon), get_system_metrics(sm_cyicon)};
        else
            get_client_rect(window, &r);
        fill_rect(dc, &r, get_sys_color_brush(color_window));
        return 1;
    }
    // The text functions called here send no message to the window's procedure, so a procedure can
    // pass these messages on without getting them back.
    case wm_settext:
        return set_window_text(window, reinterpret_cast<const char*>(lparam));
    case wm_gettext:
        return get_window_text(window, reinterpret_cast<char*>(lparam), int(wparam));
    case wm_gettextlength:
        return intptr_t(window_text(window).size());
    default:
        return 0;
    }
}

// Names match without regard to case, and the first registration stays: after "Panel", "PANEL" is
// refused. The lock covers both the search and the insertion, so two threads cannot both add one
// name.
bool register_window_class(const char* class_name, window_proc proc) {
    if (!class_name || !proc) return false;
    std::lock_guard lock(class_lock);
    for (auto& c : classes())
        if (same_name(c.name, class_name)) return false;
    classes().push_back({class_name, proc});
    return true;
}

// Returns 0 for each early exit, because result is set only at the very end. The record is stored
// before wm_create is delivered, so the procedure can already use the handle.
hwnd create_window(const char* class_name, const char* title, uint32_t style, int x, int y,
                   int width, int height, hwnd parent, int id, hinstance instance, intptr_t param) {
    if (!ui_available() || !class_name) return 0;
    hwnd result = 0;
    on_ui([&] {
        install_event_filter();
        use_readable_disabled_text();
        bool child = style & ws_child;
        QWidget* pw = parent_widget(parent, child);
        if (child && !pw) return;
        auto rec = std::make_shared<window_record>();
        rec->parent = parent;
        rec->id = id;
        rec->instance = instance;
        rec->class_name = class_name;
        rec->style = style;
        // Registered classes are looked up first and so win over a built-in control of the same
        // name.
        window_proc proc = class_proc(class_name);
        if (proc) {
            rec->kind = window_kind::custom;
            rec->wndproc = proc;
            rec->widget = new custom_widget(pw, child ? Qt::Widget : Qt::Window);
            rec->widget->setWindowTitle(QString::fromUtf8(title ? title : ""));
        } else {
            // A control needs a parent widget even when ws_child is not set.
            if (!pw) return;
            rec->kind = window_kind::control;
            rec->widget = make_control(rec, title ? title : "", pw);
            if (!rec->widget) return;
        }
        rec->widget->setGeometry(x, y, std::max(width, 0), std::max(height, 0));
        rec->widget->setEnabled(!(style & ws_disabled));
        hwnd h = add_window(rec);
        if (rec->kind == window_kind::custom) {
            create_params cp{param, instance, parent, id};
            // A procedure that answers -1 refuses the window. It is then destroyed, wm_destroy
            // included, and the caller gets 0. The parameters live on the stack and are valid only
            // during this call.
            if (deliver(rec, wm_create, 0, reinterpret_cast<intptr_t>(&cp)) == -1) {
                destroy_window(h);
                return;
            }
        }
        // Shown last, so that the procedure has handled wm_create before the first paint.
        if (style & ws_visible) rec->widget->show();
        result = h;
    });
    return result;
}

bool destroy_window(hwnd window) {
    auto rec = find(window);
    if (!rec) return false;
    on_ui([&] {
        // A running modal dialog is ended first, with result 0. The flag is set before done() so
        // that code reached from there sees the dialog as already ended.
        if (rec->kind == window_kind::dialog && rec->modal && !rec->ended) {
            rec->ended = true;
            if (auto* d = qobject_cast<QDialog*>(rec->widget.data())) d->done(0);
        }
        // The pointer turns null if a handler deletes the widget during wm_destroy.
        QPointer<QWidget> w = rec->widget;
        destroy_tree(rec);
        if (w && !rec->modal) {
            w->hide();
            // The call may come from the widget's own event, such as closeEvent through wm_close,
            // so deletion waits until control is back in the event loop.
            w->deleteLater();
        }
    });
    return true;
}

bool is_window(hwnd window) {
    return find(window) != nullptr || remote_window_alive(window);
}

hwnd get_parent(hwnd window) {
    auto rec = find(window);
    return rec ? rec->parent : 0;
}

// Made on the first call and then kept. The record has no widget, so functions that need one fail
// for it, while get_client_rect gives an empty rectangle and true.
hwnd get_desktop_window() {
    static hwnd desktop = [] {
        auto rec = std::make_shared<window_record>();
        rec->kind = window_kind::desktop;
        return add_window(rec);
    }();
    return desktop;
}

hinstance window_instance(hwnd window) {
    auto rec = find(window);
    return rec ? rec->instance : nullptr;
}

int get_dlg_ctrl_id(hwnd window) {
    auto rec = find(window);
    return rec ? rec->id : 0;
}

std::string window_class(hwnd window) {
    auto rec = find(window);
    return rec ? rec->class_name : std::string();
}

// Returns whether the window was visible before, not whether the call worked.
bool show_window(hwnd window, int command) {
    auto rec = find(window);
    if (!rec || !rec->widget) return false;
    bool was = false;
    on_ui([&] {
        QWidget* w = rec->widget;
        // Checked again here, since the widget can go away while a call from another thread waits
        // in the queue.
        if (!w) return;
        was = w->isVisible();
        switch (command) {
        case sw_hide:
            w->hide();
            break;
        case sw_showminimized:
        case sw_minimize:
            w->showMinimized();
            break;
        case sw_restore:
        case sw_shownormal:
            // Only a top-level window has a minimised state to leave; a child is simply shown.
            w->isWindow() ? w->showNormal() : w->show();
            break;
        default:
            w->show();
            break;
        }
    });
    return was;
}

// Returns whether the window was disabled before; false also stands for a missing window.
bool enable_window(hwnd window, bool enable) {
    auto rec = find(window);
    if (!rec || !rec->widget) return false;
    bool was_disabled = false;
    on_ui([&] {
        if (!rec->widget) return;
        was_disabled = !rec->widget->isEnabled();
        rec->widget->setEnabled(enable);
    });
    return was_disabled;
}

bool is_window_enabled(hwnd window) {
    auto rec = find(window);
    bool enabled = false;
    // Qt counts a widget inside a disabled parent as disabled too, so this can be false for a
    // window that was never disabled itself.
    if (rec) on_ui([&] { enabled = rec->widget && rec->widget->isEnabled(); });
    return enabled;
}

bool is_window_visible(hwnd window) {
    auto rec = find(window);
    bool visible = false;
    // Visible in Qt's sense: a child of a hidden window is not, even if it was shown itself.
    if (rec) on_ui([&] { visible = rec->widget && rec->widget->isVisible(); });
    return visible;
}

bool is_iconic(hwnd window) {
    auto rec = find(window);
    bool iconic = false;
    // The top-level window is asked, so a child of a minimised window counts as iconic as well.
    if (rec) on_ui([&] { iconic = rec->widget && rec->widget->window()->isMinimized(); });
    return iconic;
}

// When no widget has the focus, the one that the active window remembers is used instead.
hwnd get_focus() {
    hwnd h = 0;
    on_ui([&] {
        QWidget* f = QApplication::focusWidget();
        if (!f)
            if (QWidget* active = QApplication::activeWindow()) f = active->focusWidget();
        h = handle_of(f);
    });
    return h;
}

hwnd set_focus(hwnd window) {
    hwnd previous = get_focus();
    auto rec = find(window);
    if (rec)
        on_ui([&] {
            if (!rec->widget) return;
            QWidget* top = rec->widget->window();
            // A hidden window is not activated; Qt remembers the focus set below and applies it
            // once the window is shown.
            if (top->isVisible()) top->activateWindow();
            rec->widget->setFocus(Qt::OtherFocusReason);
        });
    return previous;
}

// As in Qt's setGeometry, a child's position is relative to its parent and a top-level window's is
// on the screen, without its frame.
bool move_window(hwnd window, int x, int y, int width, int height, bool) {
    auto rec = find(window);
    if (!rec || !rec->widget) return false;
    on_ui([&] {
        QWidget* w = rec->widget;
        if (!w) return;
        // A dialog of fixed size keeps a fixed size, the new one.
        if (w->isWindow() && w->minimumSize() == w->maximumSize())
            w->setFixedSize(std::max(width, 0), std::max(height, 0));
        w->setGeometry(x, y, std::max(width, 0), std::max(height, 0));
    });
    return true;
}

bool get_window_rect(hwnd window, rect* r) {
    auto rec = find(window);
    if (!rec || !rec->widget || !r) return false;
    on_ui([&] {
        QWidget* w = rec->widget;
        // The origin is the inside of the widget, so a title bar is not part of the result. Right
        // and bottom lie just past the edge: a left of 100 and a width of 200 give a right of 300.
        QPoint tl = w->mapToGlobal(QPoint(0, 0));
        *r = {tl.x(), tl.y(), tl.x() + w->width(), tl.y() + w->height()};
    });
    return true;
}

bool get_client_rect(hwnd window, rect* r) {
    auto rec = find(window);
    if (!rec || !r) return false;
    // An empty rectangle is a valid answer for the desktop, but a failure for a window whose
    // widget is gone.
    if (!rec->widget) {
        *r = {};
        return rec->kind == window_kind::desktop;
    }
    on_ui([&] { *r = {0, 0, rec->widget->width(), rec->widget->height()}; });
    return true;
}

bool screen_to_client(hwnd window, point* p) {
    auto rec = find(window);
    if (!rec || !rec->widget || !p) return false;
    on_ui([&] {
        QPoint q = rec->widget->mapFromGlobal(QPoint(p->x, p->y));
        *p = {q.x(), q.y()};
    });
    return true;
}

bool client_to_screen(hwnd window, point* p) {
    auto rec = find(window);
    if (!rec || !rec->widget || !p) return false;
    on_ui([&] {
        QPoint q = rec->widget->mapToGlobal(QPoint(p->x, p->y));
        *p = {q.x(), q.y()};
    });
    return true;
}

// A control is handed the text directly through control_message, so a procedure set on its record
// does not see it. Null text counts as empty.
bool set_window_text(hwnd window, const char* text) {
    auto rec = find(window);
    if (!rec) return false;
    on_ui([&] {
        if (rec->kind == window_kind::control)
            control_message(rec, wm_settext, 0, reinterpret_cast<intptr_t>(text ? text : ""));
        else if (rec->widget)
            rec->widget->setWindowTitle(QString::fromUtf8(text ? text : ""));
    });
    return true;
}

std::string window_text(hwnd window) {
    auto rec = find(window);
    std::string text;
    if (!rec) return text;
    on_ui([&] {
        if (rec->kind == window_kind::control) {
            intptr_t n = control_message(rec, wm_gettextlength, 0, 0);
            // One byte more than the length leaves room for the terminator; reading back through
            // c_str() then drops whatever follows it.
            std::string buffer(size_t(n) + 1, '\0');
            control_message(rec, wm_gettext, buffer.size(),
                            reinterpret_cast<intptr_t>(buffer.data()));
            text = buffer.c_str();
        } else if (rec->widget) {
            text = to_std(rec->widget->windowTitle());
        }
    });
    return text;
}

int get_window_text(hwnd window, char* buffer, int size) {
    return copy_text(window_text(window), buffer, size);
}

bool invalidate_rect(hwnd window, const rect* r, bool) {
    auto rec = find(window);
    if (!rec) return false;
    on_ui([&] {
        // The flag is what update_window looks at, so it is set even without a widget. Qt paints
        // later, from its event loop.
        rec->invalid = true;
        if (!rec->widget) return;
        if (r)
            rec->widget->update(QRect(r->left, r->top, r->width(), r->height()));
        else
            rec->widget->update();
    });
    return true;
}

// Paints at once, but only if invalidate_rect has marked the window before. A hidden window is
// skipped and keeps its mark.
bool update_window(hwnd window) {
    auto rec = find(window);
    if (!rec) return false;
    on_ui([&] {
        if (!rec->invalid || !rec->widget) return;
        if (rec->widget->window()->isMinimized()) {
            // A minimised window shows only its icon: its procedure paints it.
            rec->invalid = false;
            // The flag is already cleared, so an invalidation made while painting counts for the
            // next update.
            deliver(rec, wm_paint, 0, 0);
        } else if (rec->widget->isVisible()) {
            rec->widget->repaint();
        }
    });
    return true;
}

intptr_t set_window_data(hwnd window, intptr_t value) {
    auto rec = find(window);
    if (!rec) return 0;
    intptr_t old = 0;
    // The swap runs on the application's thread, like the read in get_window_data, so the value
    // needs no lock.
    on_ui([&] { old = std::exchange(rec->user_data, value); });
    return old;
}

intptr_t get_window_data(hwnd window) {
    auto rec = find(window);
    intptr_t v = 0;
    if (rec) on_ui([&] { v = rec->user_data; });
    return v;
}

// Setting a window's id again reuses its timer and restarts it with the new interval.
bool set_timer(hwnd window, uintptr_t id, unsigned milliseconds) {
    if (!find(window)) return false;
    on_ui([&] {
        auto& t = timers();
        auto key = std::make_pair(window, id);
        // A new key yields a null pointer here, to be filled below. The reference stays valid
        // because map entries do not move.
        QTimer*& timer = t[key];
        if (!timer) {
            timer = new QTimer(the_dispatcher());
            // The handle is captured rather than the record, so a timer does not keep a destroyed
            // window's record alive. Each tick looks the window up and ends the timer if it is
            // gone.
            QObject::connect(timer, &QTimer::timeout, [window, id] {
                if (auto rec = find(window))
                    deliver(rec, wm_timer, id, 0);
                else
                    kill_timer(window, id);
            });
        }
        timer->start(int(milliseconds));
    });
    return true;
}

bool kill_timer(hwnd window, uintptr_t id) {
    bool found = false;
    on_ui([&] {
        auto& t = timers();
        auto it = t.find({window, id});
        if (it == t.end()) return;
        // Stopped at once so that no further tick comes, but deleted later, because a wm_timer
        // handler may kill the timer that is calling it.
        it->second->stop();
        it->second->deleteLater();
        t.erase(it);
        found = true;
    });
    return found;
}

} // namespace plat
