// The test driver: acts on the widgets behind the handles the way input
// from a user would reach them, so the code under test sees the same
// notifications and messages as on a desktop.
#include "platform/testing/ui_driver.h"

#include "platform/gdi/gdi.h"
#include "platform/ui/detail.h"
#include "platform/ui/dialog.h"
#include "platform/ui/window.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QCursor>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QFontDatabase>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPainter>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QRadioButton>
#include <QTabBar>
#include <QTest>
#include <QTreeView>
#include <algorithm>
#include <cstdlib>
#include <deque>
#include <mutex>
#include <unistd.h>

namespace plat::testing {
using namespace plat::detail;

namespace {

// One instance holds both what tests queue up (actions, answers, results) and what the handlers
// record. The mutex is not recursive, so code holding it must not run a test's action or anything
// else that may lock it again.
struct recorder {
    std::mutex lock;
    // Taken from the front, one for each dialog the observer reports; actions for plain dialogs
    // and for file dialogs share this queue.
    std::deque<std::function<void(hwnd)>> actions;
    // Captions of dialogs that opened while the action queue was empty.
    std::vector<std::string> unexpected;
    std::deque<int> box_answers;
    std::vector<message_box_request> boxes;
    int beeps = 0;
    std::deque<int> menu_answers;
    std::vector<popup_request> menus;
    std::vector<help_call> help;
    bool help_window = false;
    std::vector<std::string> documents;
    int document_result = 0;
};

// A function-local static is built on first use, so the recorder exists whichever driver function
// is called first.
recorder& rec() {
    static recorder r;
    return r;
}

// A dialog of this program's window layer, as against one of a plug-in's
// own copy of the layer, which is read and driven through its widgets.
bool ours(hwnd h) {
    return find(h) != nullptr;
}

// Closes a dialog that no action claimed. A plug-in's dialog gets a click on its Cancel button, or
// reject() when it has none; a template dialog of this layer gets the Cancel command; any other Qt
// dialog is rejected.
void cancel_dialog(hwnd h) {
    QWidget* w = widget_anywhere(h);
    if (!ours(h)) {
        auto* b = qobject_cast<QAbstractButton*>(control_anywhere(h, idc_cancel));
        if (b)
            b->click();
        else if (auto* d = qobject_cast<QDialog*>(w))
            d->reject();
        return;
    }
    if (is_dialog(h)) {
        send_message(h, wm_command, make_wparam(idc_cancel, bn_clicked), 0);
        // The dialog may have handled the command without ending. If its window still exists it is
        // ended here, or it would stay open and stall the test.
        if (is_window(h)) end_dialog(h, idc_cancel);
    } else if (auto* d = qobject_cast<QDialog*>(w)) {
        d->reject();
    }
}

// Called by the window layer for a dialog that opens. Runs the oldest queued action, or notes the
// caption and cancels when the queue is empty.
void dialog_opened_here(hwnd h) {
    std::function<void(hwnd)> action;
    {
        std::lock_guard lock(rec().lock);
        if (!rec().actions.empty()) {
            // The action is moved out under the lock but run after the lock is released: it may
            // open another dialog, which re-enters this function, or queue further answers, which
            // takes the same mutex.
            action = std::move(rec().actions.front());
            rec().actions.pop_front();
        } else {
            rec().unexpected.push_back(window_text(h));
        }
    }
    if (action)
        action(h);
    else
        cancel_dialog(h);
}

// Puts the recorder behind the window layer's hooks for message boxes, beeps, popup menus, help,
// opened documents and new dialogs. A box or menu is answered at once from its queue.
void install_recorders() {
    set_message_box_handler([](const message_box_request& r) {
        std::lock_guard lock(rec().lock);
        rec().boxes.push_back(r);
        // With no answer queued, the box gets the first answer its style allows, so code under
        // test carries on without waiting for anyone.
        if (rec().box_answers.empty()) return message_box_first_answer(r.style);
        int answer = rec().box_answers.front();
        rec().box_answers.pop_front();
        return answer;
    });
    set_beep_handler([](unsigned) {
        std::lock_guard lock(rec().lock);
        ++rec().beeps;
    });
    set_popup_handler([](const popup_request& r) {
        std::lock_guard lock(rec().lock);
        rec().menus.push_back(r);
        // With no answer queued the menu returns 0 instead of a command.
        if (rec().menu_answers.empty()) return 0;
        int answer = rec().menu_answers.front();
        rec().menu_answers.pop_front();
        return answer;
    });
    set_help_handler([](const help_call& c) {
        // The flag is copied out under the lock and the help window is shown after it, so code run
        // by showing the window can call the driver without a deadlock.
        bool show = false;
        {
            std::lock_guard lock(rec().lock);
            rec().help.push_back(c);
            show = rec().help_window;
        }
        if (show) show_help(c);
    });
    set_shell_open_handler([](const std::string& path) {
        std::lock_guard lock(rec().lock);
        rec().documents.push_back(path);
        // Unlike the answers for boxes and menus this result is not used up: it is given for each
        // document until it is changed or reset.
        return rec().document_result;
    });
    set_dialog_observer(dialog_opened_here);
}

// A control of this layer is found through its dialog item handle, one of a plug-in's dialog by
// searching the widgets. Callers check for null.
QWidget* widget(hwnd dialog, int id) {
    return ours(dialog) ? widget_of(get_dlg_item(dialog, id)) : control_anywhere(dialog, id);
}

// What a control of a plug-in's dialog shows.
std::string shown_text(QWidget* w) {
    // qobject_cast of a null pointer gives null, so a missing control falls through every test and
    // ends as an empty string. A widget of no listed class gives its window title.
    if (auto* label = qobject_cast<QLabel*>(w)) return label->text().toStdString();
    if (auto* edit = qobject_cast<QLineEdit*>(w)) return edit->text().toStdString();
    if (auto* edit = qobject_cast<QPlainTextEdit*>(w)) return edit->toPlainText().toStdString();
    if (auto* button = qobject_cast<QAbstractButton*>(w)) return button->text().toStdString();
    if (auto* combo = qobject_cast<QComboBox*>(w)) return combo->currentText().toStdString();
    if (auto* box = qobject_cast<QGroupBox*>(w)) return box->title().toStdString();
    return w ? w->windowTitle().toStdString() : std::string();
}

int shown_selection(QWidget* w) {
    if (auto* combo = qobject_cast<QComboBox*>(w)) return combo->currentIndex();
    auto* list = qobject_cast<QListWidget*>(w);
    // Reads the selected items rather than the current row, since a list can have a current row
    // with nothing selected. With several selected, the first one Qt returns counts.
    if (!list || list->selectedItems().isEmpty()) return -1;
    return list->row(list->selectedItems().front());
}

int shown_count(QWidget* w) {
    if (auto* combo = qobject_cast<QComboBox*>(w)) return combo->count();
    auto* list = qobject_cast<QListWidget*>(w);
    return list ? list->count() : 0;
}

// Letters, digits and F1 to F12 run without gaps in both numberings, so the offset carries over:
// 'C' is 'A' + 2 and becomes Qt::Key_A + 2, which is Qt::Key_C. A key not listed becomes
// Key_unknown.
Qt::Key qt_key(unsigned vk) {
    if (vk >= 'A' && vk <= 'Z') return Qt::Key(Qt::Key_A + int(vk - 'A'));
    if (vk >= '0' && vk <= '9') return Qt::Key(Qt::Key_0 + int(vk - '0'));
    if (vk >= vk_f1 && vk <= vk_f12) return Qt::Key(Qt::Key_F1 + int(vk - vk_f1));
    switch (vk) {
    case vk_back:
        return Qt::Key_Backspace;
    case vk_tab:
        return Qt::Key_Tab;
    case vk_return:
        return Qt::Key_Return;
    case vk_shift:
        return Qt::Key_Shift;
    case vk_control:
        return Qt::Key_Control;
    case vk_menu:
        return Qt::Key_Alt;
    case vk_escape:
        return Qt::Key_Escape;
    case vk_space:
        return Qt::Key_Space;
    case vk_prior:
        return Qt::Key_PageUp;
    case vk_next:
        return Qt::Key_PageDown;
    case vk_end:
        return Qt::Key_End;
    case vk_home:
        return Qt::Key_Home;
    case vk_left:
        return Qt::Key_Left;
    case vk_up:
        return Qt::Key_Up;
    case vk_right:
        return Qt::Key_Right;
    case vk_down:
        return Qt::Key_Down;
    case vk_insert:
        return Qt::Key_Insert;
    case vk_delete:
        return Qt::Key_Delete;
    default:
        return Qt::Key_unknown;
    }
}

void activate(QWidget* w) {
    QWidget* top = w->window();
    top->activateWindow();
    // activateWindow() is a request to the window system; setActiveWindow() makes Qt treat the
    // window as active at once, which keyboard focus depends on.
    QApplication::setActiveWindow(top);
}

// Null when the handle is not a QFileDialog; the file dialog methods then return an empty result
// or do nothing.
QFileDialog* file_dialog(hwnd h) {
    return qobject_cast<QFileDialog*>(widget_anywhere(h));
}

// Where the picture of that name goes; the folder is made when missing.
QString png_path(const std::string& name) {
    QDir().mkpath(QString::fromUtf8(FENWOLD_PNG_DIR));
    return QString::fromUtf8(FENWOLD_PNG_DIR) + "/" + QString::fromStdString(name) + ".png";
}

// Returns the path written, or an empty string when there is no widget or the file could not be
// saved.
std::string save_widget(QWidget* w, const std::string& name) {
    if (!w) return {};
    const QString path = png_path(name);
    return w->grab().save(path) ? path.toStdString() : std::string();
}

// Qt keeps settings of its own (the file dialog's last folders and view)
// in QtProject.conf under XDG_CONFIG_HOME. A test run gives them a scratch
// folder of its own, removed when the run ends, so that no test writes
// under the user's ~/.config.
void keep_qt_settings_in_scratch() {
    struct scratch_config {
        QString path;
        // Runs at program exit, as the object is static. The empty check matters: without a folder
        // of its own there is nothing to remove.
        ~scratch_config() {
            if (!path.isEmpty()) QDir(path).removeRecursively();
        }
    };
    static scratch_config config;
    if (!config.path.isEmpty()) return;
    QByteArray folder = (QDir::tempPath() + "/fenwold-config-XXXXXX").toLocal8Bit();
    // mkdtemp() writes the chosen letters over the six X in place, so the buffer has to be
    // writable and holds the real path afterwards. If it fails, XDG_CONFIG_HOME is left as it was.
    if (!::mkdtemp(folder.data())) return;
    config.path = QString::fromLocal8Bit(folder);
    qputenv("XDG_CONFIG_HOME", folder);
}

} // namespace

// Called at the start of a test. The first call sets up the environment and creates the
// application; each call installs the handlers, closes what an earlier test left open and empties
// the recorder.
void start_ui() {
    if (!QCoreApplication::instance()) {
        keep_qt_settings_in_scratch();
        // Qt picks its platform plug-in while QApplication is constructed, so the variables must
        // be set before that. A value already in the environment wins, which lets a run use a real
        // display.
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
        if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR")) {
            QString runtime = QDir::tempPath() + "/fenwold-runtime-" + QString::number(getuid());
            QDir().mkpath(runtime);
            // A runtime folder is expected to be open to its owner alone; Qt complains about wider
            // permissions.
            QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
            qputenv("XDG_RUNTIME_DIR", runtime.toUtf8());
        }
        // QApplication keeps references to argc and argv for its whole life, so they are static
        // and not locals. The application object is never deleted here.
        static int argc = 1;
        static char name[] = "fenwold-tests";
        static char* argv[] = {name, nullptr};
        new QApplication(argc, argv);
    }
    install_recorders();
    // Dialogs an earlier test left open would take this test's actions.
    for (auto& w : all_windows())
        if (w->kind == window_kind::dialog && is_window(w->handle)) destroy_window(w->handle);
    if (QWidget* help = help_window_widget()) help->close();
    // Last, so anything recorded while the leftover windows were closing is cleared too.
    reset();
}

// Empties queues and records alike and puts the results back to their defaults. The installed
// handlers stay.
void reset() {
    std::lock_guard lock(rec().lock);
    recorder& r = rec();
    r.actions.clear();
    r.unexpected.clear();
    r.box_answers.clear();
    r.boxes.clear();
    r.beeps = 0;
    r.menu_answers.clear();
    r.menus.clear();
    r.help.clear();
    r.help_window = false;
    r.documents.clear();
    r.document_result = 0;
}

// Runs the event loop until the condition holds, and returns false on timeout. The condition is
// tested first, so one that already holds returns true with no events processed.
bool run_until(const std::function<bool()>& condition, int timeout_ms) {
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > timeout_ms) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        // processEvents() leaves deleteLater() requests undelivered, so they are sent by hand;
        // otherwise a condition waiting for an object to disappear might never hold.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    return true;
}

void pump(int milliseconds) {
    QElapsedTimer timer;
    timer.start();
    // The loop body comes first, so pump(0) still gives waiting events one round.
    do {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    } while (timer.elapsed() < milliseconds);
}

// ---- dialog_driver ----

hwnd dialog_driver::item(int id) const {
    // For a plug-in's control the handle is derived from the widget that was found.
    return ours(dialog_) ? get_dlg_item(dialog_, id) : handle_of(widget(dialog_, id));
}
std::string dialog_driver::caption() const {
    if (ours(dialog_)) return window_text(dialog_);
    QWidget* w = widget_anywhere(dialog_);
    return w ? w->windowTitle().toStdString() : std::string();
}
bool dialog_driver::is_open() const {
    if (ours(dialog_)) return is_window(dialog_);
    QWidget* w = widget_anywhere(dialog_);
    return w && w->isVisible();
}
std::string dialog_driver::text(int id) const {
    return ours(dialog_) ? dlg_item_text(dialog_, id) : shown_text(widget(dialog_, id));
}
bool dialog_driver::checked(int id) const {
    // For a dialog of this layer bst_checked alone counts; any other button state reads as false.
    if (ours(dialog_)) return is_dlg_button_checked(dialog_, id) == bst_checked;
    auto* b = qobject_cast<QAbstractButton*>(widget(dialog_, id));
    return b && b->isChecked();
}
bool dialog_driver::enabled(int id) const {
    if (ours(dialog_)) return is_window_enabled(item(id));
    QWidget* w = widget(dialog_, id);
    return w && w->isEnabled();
}
bool dialog_driver::visible(int id) const {
    if (ours(dialog_)) return is_window_visible(item(id));
    QWidget* w = widget(dialog_, id);
    return w && w->isVisible();
}

bool dialog_driver::has_focus(int id) const {
    QWidget* w = widget(dialog_, id);
    // Asks the window for its focus widget instead of calling hasFocus(), so the answer holds even
    // while the window is not the active one.
    return w && w->window()->focusWidget() == w;
}

int dialog_driver::selection(int id) const {
    QWidget* w = widget(dialog_, id);
    if (!ours(dialog_)) return shown_selection(w);
    // Combo boxes and list boxes take different messages for the same question. A control that is
    // not a combo box is asked as a list box.
    unsigned m = qobject_cast<QComboBox*>(w) ? cb_getcursel : lb_getcursel;
    return int(send_dlg_item_message(dialog_, id, m, 0, 0));
}

std::string dialog_driver::selected_text(int id) const {
    auto* edit = qobject_cast<QLineEdit*>(widget(dialog_, id));
    return edit ? edit->selectedText().toStdString() : std::string();
}

int dialog_driver::count(int id) const {
    QWidget* w = widget(dialog_, id);
    if (!ours(dialog_)) return shown_count(w);
    unsigned m = qobject_cast<QComboBox*>(w) ? cb_getcount : lb_getcount;
    return int(send_dlg_item_message(dialog_, id, m, 0, 0));
}

std::string dialog_driver::item_text(int id, int index) const {
    QWidget* w = widget(dialog_, id);
    // QComboBox::itemText() gives an empty string for an index out of range; a list's item() would
    // give null, which is why the range is checked there.
    if (auto* combo = qobject_cast<QComboBox*>(w)) return combo->itemText(index).toStdString();
    if (auto* list = qobject_cast<QListWidget*>(w))
        return index >= 0 && index < list->count() ? list->item(index)->text().toStdString()
                                                   : std::string();
    return {};
}

int dialog_driver::progress(int id) const {
    if (!ours(dialog_)) {
        auto* bar = qobject_cast<QProgressBar*>(widget(dialog_, id));
        return bar ? bar->value() : 0;
    }
    return int(send_dlg_item_message(dialog_, id, pbm_getpos, 0, 0));
}

void dialog_driver::focus(int id) {
    QWidget* w = widget(dialog_, id);
    if (!w) return;
    activate(w);
    // The tab reason makes a line edit select its whole text on entry, as it does when a user tabs
    // into it. The window is activated first so that the control really receives the focus.
    w->setFocus(Qt::TabFocusReason);
    QCoreApplication::processEvents();
}

// Replaces the contents of a line edit or an editable combo box with real key events, so each
// keystroke raises its own change notifications.
void dialog_driver::type(int id, const std::string& text) {
    QWidget* w = widget(dialog_, id);
    if (!w) return;
    focus(id);
    QLineEdit* edit = qobject_cast<QLineEdit*>(w);
    // lineEdit() is null for a combo box that is not editable, and the call then ends without
    // typing.
    if (auto* combo = qobject_cast<QComboBox*>(w)) edit = combo->lineEdit();
    if (!edit) return;
    edit->selectAll();
    // Typing over a selection replaces it, but typing nothing would leave the old text standing,
    // so an empty text is entered as Delete.
    if (text.empty())
        QTest::keyClick(edit, Qt::Key_Delete);
    else
        QTest::keyClicks(edit, QString::fromStdString(text));
}

// Ignores a missing or hidden button. A disabled one brings its window forward, as a mouse press
// would, but is not clicked.
void dialog_driver::click(int id) {
    auto* b = qobject_cast<QAbstractButton*>(widget(dialog_, id));
    if (!b || !b->isVisible()) return;
    activate(b);
    if (!b->isEnabled()) return;
    // A click takes the focus first, as it does under the mouse.
    if (b->focusPolicy() & Qt::ClickFocus) b->setFocus(Qt::MouseFocusReason);
    b->click();
}

void dialog_driver::select(int id, int index) {
    QWidget* w = widget(dialog_, id);
    // findChild() looks below the widget, so this branch takes a control that contains a tab bar.
    // Choosing the tab already shown changes nothing and so notifies nobody.
    if (auto* bar = w ? w->findChild<QTabBar*>() : nullptr) {
        // A click on a tab selects it; the notification follows from that.
        if (index >= 0 && index < bar->count()) bar->setCurrentIndex(index);
        QCoreApplication::processEvents();
    } else if (auto* list = qobject_cast<QListWidget*>(w)) {
        list->setCurrentRow(index);
    } else if (auto* combo = qobject_cast<QComboBox*>(w)) {
        combo->setCurrentIndex(index);
        // setCurrentIndex() does not emit activated(), which Qt keeps for a choice by the user, so
        // it is emitted by hand. That happens even when the index is the one already set.
        emit combo->activated(index);
    }
}

void dialog_driver::double_click(int id, int index) {
    auto* list = qobject_cast<QListWidget*>(widget(dialog_, id));
    if (!list || index < 0 || index >= list->count()) return;
    // The row becomes current before the signal, because the first press of a real double click
    // would have selected it already.
    list->setCurrentRow(index);
    emit list->itemDoubleClicked(list->item(index));
}

void dialog_driver::right_click(int id) {
    QWidget* w = widget(dialog_, id);
    if (!w) return;
    QPoint global = w->mapToGlobal(w->rect().center());
    QWidget* top = w->window();
    // The event goes to the innermost child under the control's centre, such as a list's viewport,
    // since that is where a mouse would deliver it. Widgets that ignore it pass it up to their
    // parents.
    QWidget* target = top->childAt(top->mapFromGlobal(global));
    if (!target) target = top;
    // Moves the real cursor as well, so code that asks for the cursor position agrees with the
    // event.
    QCursor::setPos(global);
    QContextMenuEvent e(QContextMenuEvent::Mouse, target->mapFromGlobal(global), global);
    QApplication::sendEvent(target, &e);
}

void dialog_driver::key(unsigned vk, bool shift, bool control) {
    QWidget* top = widget_anywhere(dialog_);
    if (!top) return;
    activate(top);
    // Looked up anew for each event; with no focus widget the window itself takes the key.
    auto target = [top] { return top->focusWidget() ? top->focusWidget() : top; };
    Qt::KeyboardModifiers mods;
    if (shift) mods |= Qt::ShiftModifier;
    if (control) mods |= Qt::ControlModifier;
    // The release goes where the focus is by then, as a keyboard's does
    // when the press moved the focus (Tab).
    QTest::keyPress(target(), qt_key(vk), mods);
    QTest::keyRelease(target(), qt_key(vk), mods);
}

void dialog_driver::press_enter() {
    key(vk_return);
}
void dialog_driver::press_escape() {
    key(vk_escape);
}

void dialog_driver::close() {
    // Goes through the widget's close event, so the dialog can still refuse to close.
    if (QWidget* w = widget_anywhere(dialog_)) w->close();
}

// A template dialog (of this program or a plug-in) has its own OK and Cancel.
void dialog_driver::accept() {
    // The template case uses click(), so a hidden or disabled OK does nothing, as for a user.
    // Dialogs supplied by Qt are accepted directly.
    if (is_dialog(dialog_) || (!ours(dialog_) && widget(dialog_, idc_ok)))
        click(idc_ok);
    else if (auto* d = qobject_cast<QDialog*>(widget_anywhere(dialog_)))
        d->accept();
}

void dialog_driver::cancel() {
    if (is_dialog(dialog_) || (!ours(dialog_) && widget(dialog_, idc_cancel)))
        click(idc_cancel);
    else if (auto* d = qobject_cast<QDialog*>(widget_anywhere(dialog_)))
        d->reject();
}

void dialog_driver::minimise() {
    if (QWidget* w = widget_anywhere(dialog_)) w->showMinimized();
    QCoreApplication::processEvents();
}

void dialog_driver::restore() {
    // showNormal() ends a maximised state as well as a minimised one.
    if (QWidget* w = widget_anywhere(dialog_)) w->showNormal();
    QCoreApplication::processEvents();
}

std::string dialog_driver::save_png(const std::string& name) const {
    return testing::save_png(dialog_, name);
}

// ---- file_dialog_driver ----

std::string file_dialog_driver::title() const {
    auto* d = file_dialog(dialog_);
    return d ? d->windowTitle().toStdString() : std::string();
}

std::string file_dialog_driver::folder() const {
    auto* d = file_dialog(dialog_);
    return d ? d->directory().absolutePath().toStdString() : std::string();
}

std::string file_dialog_driver::name_text() const {
    auto* d = file_dialog(dialog_);
    // "fileNameEdit" is the object name inside Qt's own file dialog. A native dialog has no such
    // widget, and the result would be empty.
    auto* edit = d ? d->findChild<QLineEdit*>("fileNameEdit") : nullptr;
    return edit ? edit->text().toStdString() : std::string();
}

std::vector<std::string> file_dialog_driver::filters() const {
    std::vector<std::string> out;
    if (auto* d = file_dialog(dialog_))
        for (const QString& f : d->nameFilters())
            out.push_back(f.toStdString());
    return out;
}

int file_dialog_driver::filter() const {
    auto* d = file_dialog(dialog_);
    // indexOf() gives -1 when the selected filter is not in the list, the same value as for a
    // missing dialog.
    return d ? int(d->nameFilters().indexOf(d->selectedNameFilter())) : -1;
}

bool file_dialog_driver::is_save() const {
    auto* d = file_dialog(dialog_);
    return d && d->acceptMode() == QFileDialog::AcceptSave;
}

// Reads the folder from disk with the selected filter's patterns instead of asking the view, so it
// does not depend on how far the dialog's background listing has got.
std::vector<std::string> file_dialog_driver::listed() const {
    std::vector<std::string> out;
    auto* d = file_dialog(dialog_);
    if (!d) return out;
    QString f = d->selectedNameFilter();
    // Takes the text after the last '(' and drops the final ')': "Text (*.txt *.log)" gives "*.txt
    // *.log)", then the two patterns *.txt and *.log. The filter must therefore end with its
    // closing parenthesis.
    QStringList patterns = f.mid(f.lastIndexOf('(') + 1).chopped(1).split(' ', Qt::SkipEmptyParts);
    for (const QString& name :
         d->directory().entryList(patterns, QDir::Files, QDir::Name | QDir::IgnoreCase))
        out.push_back(name.toStdString());
    return out;
}

// True when all four columns are wide enough for their header and every row, and together fit the
// viewport without sideways scrolling.
bool file_dialog_driver::columns_show_whole() const {
    auto* d = file_dialog(dialog_);
    auto* tree = d ? d->findChild<QTreeView*>() : nullptr;
    if (!tree || !tree->isVisible() || !tree->model()) return false;
    // Waits up to three seconds for the background listing. The result is not needed: in an empty
    // folder the headers alone are measured.
    run_until([&] { return tree->model()->rowCount(tree->rootIndex()) > 0; }, 3000);
    const QFontMetrics fm(tree->font());
    const QAbstractItemModel* model = tree->model();
    int total = 0;
    for (int column = 0; column < 4; ++column) {
        int need = fm.horizontalAdvance(model->headerData(column, Qt::Horizontal).toString());
        for (int row = 0; row < model->rowCount(tree->rootIndex()); ++row) {
            const QModelIndex at = model->index(row, column, tree->rootIndex());
            int text = fm.horizontalAdvance(at.data().toString());
            // The first column also has to hold the file icon and the tree's indentation beside
            // the name.
            if (column == 0) text += tree->iconSize().width() + tree->indentation();
            need = std::max(need, text);
        }
        const int width = tree->header()->sectionSize(column);
        if (width < need + 8) return false; // the view's own cell margins
        total += width;
    }
    return total <= tree->viewport()->width();
}

void file_dialog_driver::enter_folder(const std::string& folder) {
    if (auto* d = file_dialog(dialog_)) d->setDirectory(QString::fromStdString(folder));
    QCoreApplication::processEvents();
}

void file_dialog_driver::set_name(const std::string& name) {
    auto* d = file_dialog(dialog_);
    auto* edit = d ? d->findChild<QLineEdit*>("fileNameEdit") : nullptr;
    if (!edit) return;
    edit->setFocus();
    edit->selectAll();
    if (name.empty())
        QTest::keyClick(edit, Qt::Key_Delete);
    else
        QTest::keyClicks(edit, QString::fromStdString(name));
}

void file_dialog_driver::choose_filter(int index) {
    auto* d = file_dialog(dialog_);
    if (d && index >= 0 && index < d->nameFilters().size())
        d->selectNameFilter(d->nameFilters()[index]);
}

void file_dialog_driver::accept() {
    // QFileDialog::accept() is protected, so the slot is called by name through the meta-object.
    if (auto* d = file_dialog(dialog_)) QMetaObject::invokeMethod(d, "accept");
}

void file_dialog_driver::cancel() {
    if (auto* d = file_dialog(dialog_)) d->reject();
}

// The dialog lists a folder from a background thread: wait until the
// listing has settled before taking its picture.
std::string file_dialog_driver::save_png(const std::string& name) const {
    if (auto* d = file_dialog(dialog_))
        if (auto* model = d->findChild<QFileSystemModel*>()) {
            QModelIndex root = model->index(d->directory().absolutePath());
            int rows = -1;
            QElapsedTimer settled;
            settled.start();
            // Done when the row count is above zero and has stood still for more than 100 ms; each
            // change restarts the clock. An empty folder never meets this and is pictured after
            // the one-second limit.
            run_until(
                [&] {
                    int now = model->rowCount(root);
                    if (now != rows) {
                        rows = now;
                        settled.restart();
                    }
                    return rows > 0 && settled.elapsed() > 100;
                },
                1000);
        }
    return testing::save_png(dialog_, name);
}

// ---- queues and records ----

void on_next_dialog(std::function<void(dialog_driver&)> action) {
    std::lock_guard lock(rec().lock);
    // The wrapper builds the driver when the dialog opens, and the driver lives just as long as
    // the action runs, so an action must not keep the reference. Actions must be queued in the
    // order the dialogs will open.
    rec().actions.push_back([action = std::move(action)](hwnd h) {
        dialog_driver d(h);
        action(d);
    });
}

void on_next_file_dialog(std::function<void(file_dialog_driver&)> action) {
    std::lock_guard lock(rec().lock);
    // Nothing checks that the dialog that opens is a file dialog; for another kind the file
    // driver's calls find no QFileDialog and have no effect.
    rec().actions.push_back([action = std::move(action)](hwnd h) {
        file_dialog_driver d(h);
        action(d);
    });
}

// A count above zero at the end of a test means an expected dialog did not open.
size_t pending_dialog_actions() {
    std::lock_guard lock(rec().lock);
    return rec().actions.size();
}

std::vector<std::string> unexpected_dialogs() {
    std::lock_guard lock(rec().lock);
    return rec().unexpected;
}

void answer_next_box(int answer) {
    std::lock_guard lock(rec().lock);
    rec().box_answers.push_back(answer);
}

const std::vector<message_box_request>& boxes() {
    // A reference to the live record: later boxes are appended to it and reset() empties it. Copy
    // an entry that has to outlast either.
    return rec().boxes;
}

int beeps() {
    std::lock_guard lock(rec().lock);
    return rec().beeps;
}

void answer_next_menu(int command) {
    std::lock_guard lock(rec().lock);
    rec().menu_answers.push_back(command);
}

const std::vector<popup_request>& menus() {
    return rec().menus;
}
const std::vector<help_call>& help_calls() {
    return rec().help;
}
void show_help_window(bool on) {
    std::lock_guard lock(rec().lock);
    rec().help_window = on;
}

std::string save_help_png(const std::string& name) {
    QWidget* w = help_window_widget();
    return w && w->isVisible() ? save_widget(w, name) : std::string();
}

const std::vector<std::string>& opened_documents() {
    return rec().documents;
}

void set_open_document_result(int result) {
    std::lock_guard lock(rec().lock);
    rec().document_result = result;
}

std::string save_png(hwnd window, const std::string& name) {
    return save_widget(widget_anywhere(window), name);
}

namespace {

QImage picture_of(QWidget* w) {
    // RGB32 makes every pixel opaque, so values can be compared directly with a palette colour's
    // rgb().
    return w->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// A picture of the widget with its texts in one colour; its own palette,
// or the one it inherits, afterwards as before.
QImage picture_in_text_colour(QWidget* w, QColor colour) {
    const bool own = w->testAttribute(Qt::WA_SetPalette);
    const QPalette before = w->palette();
    QPalette p = before;
    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        p.setColor(role, colour);
    w->setPalette(p);
    QImage image = picture_of(w);
    // Setting an empty palette makes the widget inherit again. Putting `before` back on a widget
    // without a palette of its own would pin those colours and cut it off from its parent's.
    w->setPalette(own ? before : QPalette());
    return image;
}

// The box of the pixels for which `ink` holds, moved by `at`.
rect ink_box(const QImage& image, QPoint at, const std::function<bool(int, int)>& ink) {
    QRect box;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (ink(x, y)) box |= QRect(x, y, 1, 1);
    // No ink gives a rect of zeros, not moved by `at`.
    if (box.isEmpty()) return {};
    box.translate(at);
    // QRect's right and bottom are inclusive, the rect's are one past the end. Ink from (3, 2) to
    // (5, 2) moved by (10, 20) gives left 13, top 22, right 16, bottom 23.
    return {box.left(), box.top(), box.right() + 1, box.bottom() + 1};
}

// Measures what a control really paints: any pixel unlike the window's background colour counts as
// ink. `at` is the control's place in its dialog, so the results are in the dialog's coordinates.
drawn_control measure_control(QWidget* w, QPoint at) {
    drawn_control c;
    const QRgb background = w->palette().color(QPalette::Window).rgb();
    auto* box = qobject_cast<QGroupBox*>(w);
    if (box) {
        // The title is what changes with the colour of text; the frame is
        // the rest.
        c.kind = "group";
        c.text = box->title().toStdString();
        const QImage red = picture_in_text_colour(box, Qt::red);
        const QImage blue = picture_in_text_colour(box, Qt::blue);
        // Smoothed edge pixels of the letters blend in the text colour, so they differ between the
        // two pictures and count as title too.
        c.title = ink_box(red, at, [&](int x, int y) { return red.pixel(x, y) != blue.pixel(x, y); });
        c.frame = ink_box(red, at, [&](int x, int y) {
            return red.pixel(x, y) != background && red.pixel(x, y) == blue.pixel(x, y);
        });
        c.ink = ink_box(red, at, [&](int x, int y) { return red.pixel(x, y) != background; });
        return c;
    }
    c.text = shown_text(w);
    c.kind = qobject_cast<QRadioButton*>(w) ? "radio" : qobject_cast<QCheckBox*>(w) ? "check" : "other";
    const QImage image = picture_of(w);
    c.ink = ink_box(image, at, [&](int x, int y) { return image.pixel(x, y) != background; });
    return c;
}

} // namespace

std::vector<drawn_control> drawn_controls(hwnd dialog) {
    std::vector<drawn_control> out;
    QWidget* dlg = widget_of(dialog);
    if (!dlg) return out;
    for (const record_ptr& child : children_of(dialog)) {
        QWidget* w = child->widget;
        // isVisibleTo() asks whether the control would show if the dialog did, so a dialog that is
        // not on screen can be measured as well.
        if (!w || !w->isVisibleTo(dlg)) continue;
        drawn_control c = measure_control(w, w->mapTo(dlg, QPoint(0, 0)));
        c.id = child->id;
        out.push_back(std::move(c));
    }
    return out;
}

// Pictures a message box under a hand-drawn title bar, because grabbing a widget does not include
// the window frame. Also returns the caption as it fitted, so a test can see whether it was
// shortened.
box_picture picture_box(const message_box_request& request, const std::string& name) {
    QMessageBox box;
    set_up_message_box(box, request);
    box.show();
    QCoreApplication::processEvents();
    const QImage face = picture_of(&box);
    box.hide();

    QFont font = box.font();
    font.setBold(true);
    font.setPointSizeF(font.pointSizeF() * 1.2);
    const QFontMetrics fm(font);
    // With a font height of 20 the bar is 32, a button 24 and the three buttons take 3 * 28 = 84.
    // A face 300 wide then leaves 300 - 84 - 16 = 200 for the caption.
    const int bar = fm.height() + 12, button = bar - 8, margin = 8;
    const int buttons = 3 * (button + 4);
    const QString caption = QString::fromStdString(request.caption);
    const QString shown = fm.elidedText(caption, Qt::ElideMiddle, face.width() - buttons - 2 * margin);

    QImage picture(face.width(), bar + face.height(), QImage::Format_RGB32);
    picture.fill(QColor(0x3c, 0x3c, 0x3c));
    QPainter painter(&picture);
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(QRect(margin, 0, face.width() - buttons - margin, bar), Qt::AlignLeft | Qt::AlignVCenter,
                     shown);
    for (int i = 1; i <= 3; ++i)
        painter.drawRect(face.width() - i * (button + 4), 4, button - 1, button - 1);
    painter.drawImage(0, bar, face);
    painter.end();

    const QString path = png_path(name);
    return {picture.save(path) ? path.toStdString() : std::string(), shown.toStdString()};
}

std::string save_icon_png(hwnd window, const std::string& name) {
    QWidget* w = widget_of(window);
    if (!w) return {};
    const QString path = png_path(name);
    // The icon belongs to the top-level window, so a handle to a control gives its window's icon.
    // Without an icon the pixmap is null, saving fails and the result is empty.
    QIcon icon = w->window()->windowIcon();
    return icon.pixmap(32, 32).save(path) ? path.toStdString() : std::string();
}

std::string png_folder() {
    return FENWOLD_PNG_DIR;
}

std::vector<std::string> font_families(bool fixed_pitch_only) {
    std::vector<std::string> out;
    for (const QString& family : QFontDatabase::families()) {
        if (fixed_pitch_only && !QFontDatabase::isFixedPitch(family)) continue;
        out.push_back(family.toStdString());
    }
    // Sorted by byte value, so the order does not depend on the locale.
    std::sort(out.begin(), out.end());
    return out;
}

uint32_t png_pixel(const std::string& png, int x, int y) {
    QImage image(QString::fromStdString(png));
    // 0xFFFFFFFF stands for a file that cannot be read or a point outside the picture.
    if (image.isNull() || !image.valid(x, y)) return 0xFFFFFFFFu;
    QColor c = image.pixelColor(x, y);
    return rgb(unsigned(c.red()), unsigned(c.green()), unsigned(c.blue()));
}

bool png_pixels(const std::string& png, int* width, int* height, std::vector<uint32_t>* pixels) {
    QImage image(QString::fromStdString(png));
    // On failure none of the outputs is touched.
    if (image.isNull() || !width || !height || !pixels) return false;
    image = image.convertToFormat(QImage::Format_RGB32);
    *width = image.width();
    *height = image.height();
    // Rows follow one another from the top: in a picture 4 wide, the pixel at x = 1, y = 2 is
    // element 2 * 4 + 1 = 9.
    pixels->resize(size_t(*width) * size_t(*height));
    for (int y = 0; y < *height; ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < *width; ++x)
            (*pixels)[size_t(y) * size_t(*width) + size_t(x)] =
                rgb(unsigned(qRed(row[x])), unsigned(qGreen(row[x])), unsigned(qBlue(row[x])));
    }
    return true;
}

// Finds the first and last columns holding a pixel unlike the background. x1 and y1 are exclusive
// and the area is clipped to the picture, but the returned last column is inclusive: ink in
// columns 5 and 9 gives {5, 9}. No ink, or an unreadable file, gives {-1, -1}.
std::pair<int, int> png_ink_span(const std::string& png, int x0, int x1, int y0, int y1,
                                 uint32_t background) {
    QImage image(QString::fromStdString(png));
    std::pair<int, int> span{-1, -1};
    for (int x = std::max(0, x0); x < std::min(x1, image.width()); ++x) {
        for (int y = std::max(0, y0); y < std::min(y1, image.height()); ++y) {
            QColor c = image.pixelColor(x, y);
            if (rgb(unsigned(c.red()), unsigned(c.green()), unsigned(c.blue())) == background) continue;
            if (span.first < 0) span.first = x;
            span.second = x;
            // One such pixel settles the column, so the rest of it is skipped.
            break;
        }
    }
    return span;
}

} // namespace plat::testing

// Leaks of the system's font and display libraries that outlive a test
// program are theirs, not ours.
extern "C" const char* __lsan_default_suppressions() {
    // LeakSanitizer looks this function up by its C name. Each line drops leaks whose call stack
    // matches the given library name.
    return "leak:libfontconfig\nleak:libfreetype\nleak:libdbus\nleak:libglib\n";
}
