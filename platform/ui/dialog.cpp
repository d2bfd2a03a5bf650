// Dialogs from templates. The widget forwards what the user does as the
// messages a dialog procedure expects: Escape and the close box become
// wm_command with the cancel id, Enter presses the default button (or sends
// the OK id), the procedure's wm_command ends the dialog through end_dialog.
#include "platform/ui/dialog.h"

#include "platform/ui/detail.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCloseEvent>
#include <QDialog>
#include <QKeyEvent>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTimer>
#include <cmath>
#include <mutex>

namespace plat {
using namespace detail;

namespace {

// Builds dialogs from templates as Qt widgets and turns user input into messages for a dialog
// procedure. A create call finds the template, moves to the user-interface thread, builds and
// registers the dialog with its controls, and sends wm_initdialog before anything shows. From then
// on the widget's event handlers pass messages through deliver, and deliver_dialog picks between
// the procedure's answer and the default one. The window_record is the shared state: end_dialog
// writes the end code there, and run_modal reads it once its loop has returned. The rest works on
// controls looked up by id, and observer_lock guards the one observer.
std::mutex observer_lock;
dialog_observer& observer() {
    static dialog_observer o;
    return o;
}

class dialog_widget : public QDialog {
  public:
    dialog_widget(QWidget* parent, Qt::WindowFlags flags) : QDialog(parent, flags) {}

    // QDialog would close itself on reject and accept; here both become a wm_command, so the
    // procedure decides. end_dialog closes a modal dialog through done(), which does not come back
    // through these overrides.
    void reject() override { command(idc_cancel); }
    void accept() override { command(idc_ok); }

  protected:
    // find_widget can answer with a registered ancestor, so an unregistered page inside another
    // dialog would find its parent's record. Comparing the widget keeps events that arrive before
    // add_window, or after removal, from reaching the wrong procedure.
    record_ptr self() {
        auto rec = find_widget(this);
        return rec && rec->widget == this ? rec : nullptr;
    }
    // Sends the message even when the dialog has no control with this id; lparam is then 0. That
    // is how Escape and Enter work in dialogs without Cancel or OK buttons.
    void command(int id) {
        if (auto rec = self()) {
            hwnd button = get_dlg_item(rec->handle, id);
            deliver(rec, wm_command, make_wparam(unsigned(id), bn_clicked), intptr_t(button));
        }
    }
    void closeEvent(QCloseEvent* e) override {
        // Ignoring the event keeps the widget open. It goes away when the procedure answers
        // wm_close, or the cancel command that dialog_default makes of it, by calling end_dialog
        // or destroying the window.
        e->ignore();
        if (auto rec = self()) deliver(rec, wm_close, 0, 0);
    }
    void keyPressEvent(QKeyEvent* e) override {
        switch (e->key()) {
        case Qt::Key_Escape:
            command(idc_cancel);
            return;
        case Qt::Key_Return:
        case Qt::Key_Enter: {
            // An enabled push button with the focus takes Enter before the default button does.
            if (auto* focus = qobject_cast<QPushButton*>(focusWidget());
                focus && focus->isEnabled()) {
                focus->click();
                return;
            }
            // The search goes through nested widgets too, so a visible default button on a child
            // page counts. When the default button found is disabled, Enter is swallowed and no OK
            // command is sent in its place.
            for (auto* b : findChildren<QPushButton*>())
                if (b->isDefault() && b->isVisible()) {
                    if (b->isEnabled()) b->click();
                    return;
                }
            command(idc_ok);
            return;
        }
        default:
            QDialog::keyPressEvent(e);
        }
    }
    // The procedure paints when the dialog itself needs it: first shown,
    // invalidated, or back from the icon; not when the toolkit only redraws
    // the background behind a control that changed. A child dialog lies on
    // its parent's background, which every pass redraws: it paints on every
    // pass.
    void paintEvent(QPaintEvent* e) override {
        // The base class paints first so that what the procedure draws lands on top of the
        // background.
        QDialog::paintEvent(e);
        auto rec = self();
        if (!rec) return;
        if (!(rec->style & ws_child) && rec->painted && !rec->invalid) return;
        rec->painted = true;
        QPainter painter(this);
        paint_window(rec, painter);
    }
    bool event(QEvent* e) override {
        if (e->type() == QEvent::WindowActivate || e->type() == QEvent::WindowDeactivate)
            if (auto rec = self())
                deliver(rec, wm_activate,
                        e->type() == QEvent::WindowActivate ? wa_active : wa_inactive, 0);
        return QDialog::event(e);
    }
    void moveEvent(QMoveEvent* e) override {
        QDialog::moveEvent(e);
        if (auto rec = self()) deliver(rec, wm_move, 0, make_lparam(x(), y()));
    }
    void changeEvent(QEvent* e) override {
        QDialog::changeEvent(e);
        if (e->type() == QEvent::WindowStateChange)
            if (auto rec = self()) {
                // Without this mark paintEvent would skip the procedure after a restore, since
                // painted is already true by then.
                rec->invalid = true;
                deliver(rec, wm_size, isMinimized() ? size_minimized : size_restored,
                        make_lparam(width(), height()));
            }
    }
    void mousePressEvent(QMouseEvent* e) override {
        // The pointer is recorded before the message goes out, so a handler that asks for the
        // position finds this press and not an earlier one. The message itself carries coordinates
        // relative to the dialog.
        set_pointer({int32_t(e->globalPosition().x()), int32_t(e->globalPosition().y())});
        if (auto rec = self())
            deliver(rec, e->button() == Qt::RightButton ? wm_rbuttondown : wm_lbuttondown, 0,
                    make_lparam(int(e->position().x()), int(e->position().y())));
    }
    void mouseMoveEvent(QMouseEvent* e) override {
        if (auto rec = self())
            deliver(rec, wm_mousemove, 0, make_lparam(int(e->position().x()), int(e->position().y())));
    }
    void mouseReleaseEvent(QMouseEvent* e) override {
        if (e->button() != Qt::LeftButton) return;
        if (auto rec = self())
            deliver(rec, wm_lbuttonup, 0, make_lparam(int(e->position().x()), int(e->position().y())));
    }
    // The second press of a double click with the left button.
    void mouseDoubleClickEvent(QMouseEvent* e) override {
        // Qt reports the second press of a double click here and not through mousePressEvent, so
        // other buttons are handed on as plain presses; otherwise every second quick right click
        // would be lost.
        if (e->button() != Qt::LeftButton) return mousePressEvent(e);
        set_pointer({int32_t(e->globalPosition().x()), int32_t(e->globalPosition().y())});
        if (auto rec = self())
            deliver(rec, wm_lbuttondblclk, 0,
                    make_lparam(int(e->position().x()), int(e->position().y())));
    }
};

// Pixels per dialog unit: a quarter of the font's average character width
// across, an eighth of its height down.
void measure_units(window_record& rec, const QFont& font) {
    QFontMetrics fm(font);
    static const QString letters = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
    double base_x = (fm.horizontalAdvance(letters) / 26.0 + 1) / 2;
    rec.unit_x = base_x / 4.0;
    rec.unit_y = fm.height() / 8.0;
}

// Position and size are rounded separately, so neighbours may overlap by a pixel. At 1.5 pixels
// per unit, x 1 with cx 1 becomes 2 with width 2 and ends at 4, while a control at x 2 starts at
// 3.
QRect to_pixels(const window_record& rec, int x, int y, int cx, int cy) {
    return QRect(int(std::lround(x * rec.unit_x)), int(std::lround(y * rec.unit_y)),
                 int(std::lround(cx * rec.unit_x)), int(std::lround(cy * rec.unit_y)));
}

bool is_radio(const control_template& c) {
    unsigned type = c.style & bs_typemask;
    return std::string_view(c.cls) == "button" &&
           (type == bs_radiobutton || type == bs_autoradiobutton);
}

// Makes the controls in template order, which also decides the radio groups. The dialog must
// already be registered and measured, because each record copies its handle and each rectangle
// uses its units. A control that make_control cannot build is skipped, so looking up its id later
// finds nothing.
void build_controls(const record_ptr& dlg, const dialog_template& t, QWidget* w) {
    QButtonGroup* group = nullptr;
    for (const control_template& c : t.controls) {
        auto rec = std::make_shared<window_record>();
        rec->kind = window_kind::control;
        rec->parent = dlg->handle;
        rec->id = c.id;
        rec->instance = dlg->instance;
        rec->class_name = c.cls;
        rec->style = c.style;
        QWidget* cw = make_control(rec, c.text ? c.text : "", w);
        if (!cw) continue;
        rec->widget = cw;
        QRect r = to_pixels(*dlg, c.x, c.y, c.cx, c.cy);
        // A combo box's template height covers its dropped list as well, so the closed box takes
        // the height the widget asks for.
        if (std::string_view(c.cls) == "combobox") r.setHeight(cw->sizeHint().height());
        // One zero dimension is enough to replace both with the widget's preferred size.
        if (r.width() == 0 || r.height() == 0) r.setSize(cw->sizeHint());
        cw->setGeometry(r);
        cw->setEnabled(!(c.style & ws_disabled));
        cw->setVisible(c.style & ws_visible);
        if (is_radio(c)) {
            // A radio button opens a new exclusive group when it has ws_group or no group is open;
            // otherwise it joins the open one. Radios A (ws_group), B, C (ws_group), D form the
            // groups A-B and C-D.
            if (!group || (c.style & ws_group)) {
                group = new QButtonGroup(w);
                group->setExclusive(true);
            }
            group->addButton(static_cast<QRadioButton*>(cw));
        } else if (c.style & ws_group) {
            // Another kind of control with ws_group closes the open group, so the next radio
            // starts afresh. Without ws_group it leaves the group open, and radios on either side
            // of it still exclude each other.
            group = nullptr;
        }
        add_window(rec);
    }
}

// Judges by the style bits in the records, not by the widgets' present state. Returns 0 when no
// control qualifies.
hwnd first_tab_stop(hwnd dialog) {
    for (auto& c : children_of(dialog))
        if ((c->style & ws_tabstop) && !(c->style & ws_disabled) && (c->style & ws_visible))
            return c->handle;
    return 0;
}

// Creates the widget and its record without showing anything or calling the procedure. Returns
// null for a child dialog whose owner has no widget, since a page needs something to lie in. The
// font has to be set before measure_units, and the units before to_pixels.
record_ptr build_dialog(hinstance instance, const dialog_template& t, hwnd owner,
                        dialog_proc proc) {
    install_event_filter();
    use_readable_disabled_text();
    bool child = t.style & ws_child;
    QWidget* owner_widget = widget_of(owner);
    if (child && !owner_widget) return nullptr;
    // A top-level dialog may be given a control or a page as its owner; its widget is then
    // parented to the whole window around it. The record still keeps the owner as passed.
    if (owner_widget && !child) owner_widget = owner_widget->window();
    // A dialog keeps the size its template gives: its frame offers no
    // maximise button (the hints count only with CustomizeWindowHint; the
    // default frame would have one).
    Qt::WindowFlags flags = child ? Qt::Widget
                                  : Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                                        Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                                        Qt::WindowMinimizeButtonHint;
    auto* w = new dialog_widget(owner_widget, flags);
    // A dialog widget is made a window whatever flags it gets; a child
    // dialog (a page inside another dialog) must be a plain widget instead.
    if (child) w->setWindowFlags(Qt::Widget);
    auto rec = std::make_shared<window_record>();
    rec->kind = window_kind::dialog;
    rec->widget = w;
    rec->parent = owner;
    rec->instance = instance;
    rec->class_name = "#32770";
    rec->style = t.style;
    rec->dlgproc = proc;
    QFont font = QApplication::font();
    font.setFamily(dialog_face);
    font.setStyleHint(QFont::SansSerif);
    if (t.point_size > 0) font.setPointSize(t.point_size);
    w->setFont(font);
    measure_units(*rec, font);
    w->setWindowTitle(QString::fromUtf8(t.caption ? t.caption : ""));
    QRect r = to_pixels(*rec, t.x, t.y, t.cx, t.cy);
    if (child) {
        w->setGeometry(r);
    } else {
        w->setFixedSize(r.size());
        QRect around = owner_widget ? owner_widget->frameGeometry()
                                    : (QGuiApplication::primaryScreen()
                                           ? QGuiApplication::primaryScreen()->geometry()
                                           : QRect(0, 0, 1024, 768));
        w->move(around.center() - QPoint(r.width() / 2, r.height() / 2));
    }
    // Registration comes before the controls because build_controls stores this dialog's handle as
    // their parent.
    add_window(rec);
    build_controls(rec, t, w);
    return rec;
}

// Sends wm_initdialog; true when the dialog should still show.
bool initialise(const record_ptr& rec, intptr_t init) {
    hwnd first = first_tab_stop(rec->handle);
    if (deliver(rec, wm_initdialog, first, init) && first && is_window(first)) set_focus(first);
    return is_window(rec->handle) && !rec->ended;
}

// The zero timer fires once the event loop turns, which for a modal dialog is inside exec(). The
// handle is checked again because the dialog may be gone by then.
void announce(hwnd dialog) {
    QTimer::singleShot(0, [dialog] {
        if (is_window(dialog)) dialog_opened(dialog);
    });
}

void destroy_modal(const record_ptr& rec) {
    // A modal dialog's widget is deleted here, once its loop has returned.
    QPointer<QWidget> w = rec->widget;
    // If destroying the window already deletes the widget, the QPointer becomes null and the
    // delete below does nothing.
    if (is_window(rec->handle)) destroy_window(rec->handle);
    delete w.data();
}

// Returns the code end_dialog stored, not the result of exec(), since done() is called with 0. A
// dialog ended during wm_initdialog never enters the loop, but is still destroyed and its code
// returned. The result is -1 when the dialog cannot be built.
intptr_t run_modal(hinstance instance, const dialog_template& t, hwnd owner, dialog_proc proc,
                   intptr_t init) {
    auto rec = build_dialog(instance, t, owner, proc);
    if (!rec) return -1;
    rec->modal = true;
    auto* w = static_cast<QDialog*>(rec->widget.data());
    if (initialise(rec, init)) {
        w->setWindowModality(Qt::ApplicationModal);
        announce(rec->handle);
        QPointer<QDialog> guard = w;
        w->exec();
        // The widget can be deleted while the loop runs, for instance along with its owner;
        // nothing is then left to destroy, and w must not be touched.
        if (!guard) return rec->end_code;
    }
    intptr_t code = rec->end_code;
    destroy_modal(rec);
    return code;
}

hwnd run_modeless(hinstance instance, const dialog_template& t, hwnd owner, dialog_proc proc,
                  intptr_t init) {
    auto rec = build_dialog(instance, t, owner, proc);
    if (!rec) return 0;
    hwnd h = rec->handle;
    // A dialog ended during wm_initdialog but not destroyed stays hidden, and its handle goes back
    // to the caller, who still has to destroy it.
    if (!initialise(rec, init)) return is_window(h) ? h : 0;
    if ((t.style & ws_visible) && rec->widget) {
        rec->widget->show();
        announce(h);
    } else if (rec->widget) {
        // Hidden until shown: a child would otherwise show with its parent.
        rec->widget->hide();
    }
    return h;
}

// For these messages the procedure's return value is itself the answer. For others it just says
// whether the message was handled.
bool special_result(unsigned m) {
    return m == wm_initdialog || m == wm_querydragicon;
}

intptr_t dialog_default(const record_ptr& rec, unsigned m, uintptr_t wp, intptr_t lp) {
    switch (m) {
    case wm_close: {
        // Closing becomes the cancel command, so a procedure that handles idc_cancel needs no case
        // for wm_close. Nothing closes here if it ignores both.
        hwnd cancel = get_dlg_item(rec->handle, idc_cancel);
        deliver(rec, wm_command, make_wparam(idc_cancel, bn_clicked), intptr_t(cancel));
        return 0;
    }
    case wm_iconerasebkgnd:
    case wm_settext:
    case wm_gettext:
    case wm_gettextlength:
        return def_window_proc(rec->handle, m, wp, lp);
    default:
        return 0;
    }
}

} // namespace

namespace detail {

// A nonzero return means handled, and the answer is what set_dialog_result stored, or 0. Taking it
// resets the slot so that it cannot leak into the next message. A nested message to the same
// dialog that is handled takes the slot too, so a procedure sets its result last.
intptr_t deliver_dialog(const record_ptr& rec, unsigned m, uintptr_t wp, intptr_t lp) {
    intptr_t r = rec->dlgproc ? rec->dlgproc(rec->handle, m, wp, lp) : 0;
    if (special_result(m)) return r;
    if (r) return std::exchange(rec->dialog_result, 0);
    return dialog_default(rec, m, wp, lp);
}

void dialog_opened(hwnd dialog) {
    dialog_observer o;
    {
        // The observer is copied under the lock and called outside it, so it may replace itself or
        // open another dialog without deadlocking. Another copy's hooks are used when this copy
        // has no observer.
        std::lock_guard lock(observer_lock);
        o = observer();
    }
    if (o)
        o(dialog);
    else if (const shared_hooks* hooks = foreign_hooks())
        hooks->dialog_opened(dialog);
}

} // namespace detail

intptr_t dialog_box_indirect(hinstance instance, const dialog_template& t, hwnd owner,
                             dialog_proc proc, intptr_t init) {
    if (!ui_available()) return -1;
    intptr_t code = -1;
    // Capturing by reference is sound because on_ui waits for the function to finish.
    on_ui([&] { code = run_modal(instance, t, owner, proc, init); });
    return code;
}

hwnd create_dialog_indirect(hinstance instance, const dialog_template& t, hwnd owner,
                            dialog_proc proc, intptr_t init) {
    if (!ui_available()) return 0;
    hwnd h = 0;
    on_ui([&] { h = run_modeless(instance, t, owner, proc, init); });
    return h;
}

intptr_t dialog_box_param(hinstance instance, res_id name, hwnd owner, dialog_proc proc,
                          intptr_t init) {
    const dialog_template* t = find_dialog_template(instance, name);
    return t ? dialog_box_indirect(instance, *t, owner, proc, init) : -1;
}

hwnd create_dialog_param(hinstance instance, res_id name, hwnd owner, dialog_proc proc,
                         intptr_t init) {
    const dialog_template* t = find_dialog_template(instance, name);
    return t ? create_dialog_indirect(instance, *t, owner, proc, init) : 0;
}

bool end_dialog(hwnd dialog, intptr_t code) {
    auto rec = find(dialog);
    if (!rec || rec->kind != window_kind::dialog) return false;
    on_ui([&] {
        // The code is stored before done() lets the modal loop return, because run_modal reads it
        // next. A modeless dialog is merely hidden here and keeps its handle until destroy_window.
        rec->ended = true;
        rec->end_code = code;
        if (auto* w = qobject_cast<QDialog*>(rec->widget.data())) {
            if (rec->modal)
                w->done(0);
            else
                w->hide();
        }
    });
    return true;
}

bool dialog_ending(hwnd dialog) {
    auto rec = find(dialog);
    return rec && rec->kind == window_kind::dialog && rec->ended;
}

bool is_dialog(hwnd window) {
    auto rec = find(window);
    return rec && rec->kind == window_kind::dialog;
}

void set_dialog_result(hwnd dialog, intptr_t value) {
    if (auto rec = find(dialog)) rec->dialog_result = value;
}

// Returns the first child with the id, or 0. The helpers below build on it and treat a missing
// control as a quiet failure.
hwnd get_dlg_item(hwnd dialog, int id) {
    for (auto& c : children_of(dialog))
        if (c->id == id) return c->handle;
    return 0;
}

intptr_t send_dlg_item_message(hwnd dialog, int id, unsigned m, uintptr_t wparam, intptr_t lparam) {
    hwnd item = get_dlg_item(dialog, id);
    return item ? send_message(item, m, wparam, lparam) : 0;
}

bool set_dlg_item_text(hwnd dialog, int id, const char* text) {
    hwnd item = get_dlg_item(dialog, id);
    return item && set_window_text(item, text);
}

int get_dlg_item_text(hwnd dialog, int id, char* buffer, int size) {
    hwnd item = get_dlg_item(dialog, id);
    if (!item) {
        // The buffer is emptied when the control is missing, so the caller does not read stale
        // text.
        if (buffer && size > 0) buffer[0] = '\0';
        return 0;
    }
    return get_window_text(item, buffer, size);
}

std::string dlg_item_text(hwnd dialog, int id) {
    hwnd item = get_dlg_item(dialog, id);
    return item ? window_text(item) : std::string();
}

bool check_dlg_button(hwnd dialog, int id, unsigned state) {
    hwnd item = get_dlg_item(dialog, id);
    if (!item) return false;
    send_message(item, bm_setcheck, state, 0);
    return true;
}

unsigned is_dlg_button_checked(hwnd dialog, int id) {
    return unsigned(send_dlg_item_message(dialog, id, bm_getcheck, 0, 0));
}

// Ids in the range without a control are skipped, and the result is false when none exists. With
// first 10, last 12 and checked 11, buttons 10 and 12 are cleared and 11 is set; a checked id
// outside the range clears them all.
bool check_radio_button(hwnd dialog, int first, int last, int checked) {
    bool any = false;
    for (int id = first; id <= last; ++id)
        if (get_dlg_item(dialog, id)) {
            any = true;
            check_dlg_button(dialog, id, id == checked ? bst_checked : bst_unchecked);
        }
    return any;
}

bool map_dialog_rect(hwnd dialog, rect* r) {
    auto rec = find(dialog);
    if (!rec || rec->kind != window_kind::dialog || !r) return false;
    QRect q = to_pixels(*rec, r->left, r->top, r->right - r->left, r->bottom - r->top);
    *r = {q.left(), q.top(), q.left() + q.width(), q.top() + q.height()};
    return true;
}

void set_dialog_observer(dialog_observer o) {
    // Asked before the move, since a moved-from function may or may not still be callable.
    bool watching = static_cast<bool>(o);
    {
        std::lock_guard lock(observer_lock);
        observer() = std::move(o);
    }
    publish_hooks(watching ? own_hooks() : nullptr);
}

} // namespace plat
