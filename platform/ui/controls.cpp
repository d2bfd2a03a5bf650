// The controls that templates name, as Qt widgets. What the user does to a
// control reaches its parent as wm_command with the control's id and a
// notification code; the control messages read and change the widget. A
// change made through a message sends no notification, except an edit's
// text change, which always does.
#include "platform/ui/detail.h"
#include "platform/ui/extra_controls.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <cstring>
#include <functional>

namespace plat::detail {
namespace {

// A null pointer gives an empty string, so the factories below can pass a template's text on
// unchecked.
QString qtext(const char* text) {
    return QString::fromUtf8(text ? text : "");
}

// A static shows "&&" as "&" and hides a single "&" (a mnemonic mark).
QString static_text(const char* text) {
    // "Save && E&xit" becomes "Save & Exit": the doubled mark adds one "&" and skips its twin,
    // while the single mark is dropped and the "x" after it kept. A lone "&" at the end of the
    // text vanishes.
    QString in = qtext(text), out;
    for (int i = 0; i < in.size(); ++i) {
        if (in[i] == '&') {
            if (i + 1 < in.size() && in[i + 1] == '&') out += '&';
            ++i;
            if (i < in.size() && in[i] != '&') out += in[i];
            continue;
        }
        out += in[i];
    }
    return out;
}

// Every notification from a control's own signals passes through here. A handle with no record
// sends nothing, so a signal raised before the control is registered is dropped.
void notify(hwnd h, unsigned code) {
    if (auto rec = find(h)) notify_parent(rec, code);
}

// The notifications need the handle, which exists once the record is
// registered: connect after the widget is made, through its property.
hwnd self(QObject* w) {
    // The cast is unchecked, so the object passed must be a widget. The slots call this when the
    // signal fires, not when they are connected, because the handle does not exist yet at
    // connection time.
    return handle_of(static_cast<QWidget*>(w));
}

// The low five style bits hold one kind, not separate flags, so they are masked out and compared
// whole. For an icon the text names the picture's resource and is no caption.
QWidget* make_static(const record_ptr& rec, const char* text, QWidget* parent) {
    uint32_t type = rec->style & 0x1F;
    if (type == ss_icon) {
        auto* label = new QLabel(parent);
        // When no icon template is found the label stays without a picture, but the control is
        // still made.
        if (const image_template* t = find_icon_template(rec->instance, res_id(text)))
            label->setPixmap(QPixmap::fromImage(image_from_template(*t)));
        return label;
    }
    // Frames and etched lines show no text, so the text passed in is not used. As plain QFrame
    // objects they also match none of the casts in control_message that handle text.
    if (type == ss_blackframe || type == ss_etchedhorz) {
        auto* frame = new QFrame(parent);
        frame->setFrameShape(type == ss_etchedhorz ? QFrame::HLine : QFrame::Box);
        return frame;
    }
    auto* label = new QLabel(static_text(text), parent);
    label->setWordWrap(true);
    label->setAlignment((type == ss_center  ? Qt::AlignHCenter
                         : type == ss_right ? Qt::AlignRight
                                            : Qt::AlignLeft) |
                        Qt::AlignTop);
    if (rec->style & ss_sunken) label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    return label;
}

// The multiline style decides the widget class, and with it which branch of control_message
// answers later. Alignment and password echo are applied to the single-line form only.
QWidget* make_edit(const record_ptr& rec, const char* text, QWidget* parent) {
    if (rec->style & es_multiline) {
        auto* edit = new QPlainTextEdit(qtext(text), parent);
        edit->setReadOnly(rec->style & es_readonly);
        // The text went in through the constructor, before this connection, so the initial text
        // raises no en_change. Later changes do, whether typed or set by wm_settext.
        QObject::connect(edit, &QPlainTextEdit::textChanged, edit,
                         [edit] { notify(self(edit), en_change); });
        return edit;
    }
    auto* edit = new QLineEdit(qtext(text), parent);
    edit->setReadOnly(rec->style & es_readonly);
    if (rec->style & es_password) edit->setEchoMode(QLineEdit::Password);
    uint32_t align = rec->style & 0x3;
    edit->setAlignment(align == es_center  ? Qt::AlignHCenter
                       : align == es_right ? Qt::AlignRight
                                           : Qt::AlignLeft);
    QObject::connect(edit, &QLineEdit::textChanged, edit,
                     [edit] { notify(self(edit), en_change); });
    return edit;
}

// A group box returns early because it has no click to report. The other kinds share the
// QAbstractButton connection at the end, so a new button kind only has to set the pointer.
QWidget* make_button(const record_ptr& rec, const char* text, QWidget* parent) {
    uint32_t type = rec->style & bs_typemask;
    QAbstractButton* button = nullptr;
    switch (type) {
    case bs_groupbox:
        return make_group_box(static_text(text), parent);
    case bs_checkbox:
    case bs_autocheckbox:
        button = new QCheckBox(qtext(text), parent);
        break;
    case bs_radiobutton:
    case bs_autoradiobutton:
        button = new QRadioButton(qtext(text), parent);
        break;
    default: {
        auto* push = new QPushButton(qtext(text), parent);
        // In a dialog, an auto-default button answers Enter while it has the focus. The
        // bs_defpushbutton style marks the one that answers when no other auto-default button is
        // focused.
        push->setAutoDefault(true);
        push->setDefault(type == bs_defpushbutton);
        button = push;
    }
    }
    // Qt emits clicked for a user's click and for click(), but not for setChecked. That is why
    // bm_click notifies the parent and bm_setcheck does not.
    QObject::connect(button, &QAbstractButton::clicked, button,
                     [button] { notify(self(button), bn_clicked); });
    return button;
}

QWidget* make_listbox(const record_ptr& rec, QWidget* parent) {
    auto* list = new QListWidget(parent);
    // The extended style is tested first and so wins when both selection styles are set.
    list->setSelectionMode(rec->style & lbs_extendedsel   ? QAbstractItemView::ExtendedSelection
                           : rec->style & lbs_multiplesel ? QAbstractItemView::MultiSelection
                                                          : QAbstractItemView::SingleSelection);
    // With sorting on, an added item may land anywhere in the list, so lb_addstring asks for its
    // row afterwards.
    list->setSortingEnabled(rec->style & lbs_sort);
    // Without lbs_notify the list reports neither selections nor double clicks. The focus
    // notifications installed by make_control do not depend on this flag.
    bool notifying = rec->style & lbs_notify;
    QObject::connect(list, &QListWidget::itemSelectionChanged, list, [list, notifying] {
        if (notifying) notify(self(list), lbn_selchange);
    });
    QObject::connect(list, &QListWidget::itemDoubleClicked, list, [list, notifying] {
        if (notifying) notify(self(list), lbn_dblclk);
    });
    if (is_owner_drawn_list(rec))
        make_owner_drawn(rec, list);
    else
        make_tabbed(rec, list);
    return list;
}

// A combo box that tells its parent before its list drops down
// (cbn_dropdown); the parent may close it again at once with
// cb_showdropdown, and the list then does not show.
class dropdown_combo : public QComboBox {
  public:
    using QComboBox::QComboBox;
    // The parent is told before the list appears, and its handler may send cb_showdropdown while
    // notify is still running. A request to open during that time returns at once, which prevents
    // endless recursion; a request to close sets refused_, and the list is then never opened. The
    // notification is a direct call rather than a signal, so the blocker in combo_message does not
    // silence it.
    void showPopup() override {
        if (announcing_) return;
        announcing_ = true;
        refused_ = false;
        notify(self(this), cbn_dropdown);
        announcing_ = false;
        if (refused_) return;
        QComboBox::showPopup();
        dropped_ = true;
    }
    // While the parent is being told, nothing is open yet, so the call only records the refusal
    // for showPopup to read.
    void hidePopup() override {
        if (announcing_) {
            refused_ = true;
            return;
        }
        QComboBox::hidePopup();
        dropped_ = false;
    }
    bool dropped() const { return dropped_; }

  private:
    // announcing_ is true only while the cbn_dropdown handler runs. refused_ is reset before each
    // announcement, so an earlier refusal does not carry over. dropped_ is what cb_getdroppedstate
    // reports.
    bool announcing_ = false, refused_ = false, dropped_ = false;
};

QWidget* make_combobox(const record_ptr& rec, QWidget* parent) {
    auto* combo = new dropdown_combo(parent);
    uint32_t type = rec->style & 0x3;
    // The low two style bits hold the combo's kind. The simple and dropdown kinds accept typing;
    // otherwise the user can only pick from the list.
    combo->setEditable(type == cbs_simple || type == cbs_dropdown);
    // The policy also serves as the record of the sort style: cb_addstring reads it back to decide
    // whether to look for a sorted place.
    if (rec->style & cbs_sort) combo->setInsertPolicy(QComboBox::InsertAlphabetically);
    // A pick from the list changes the selection and ends the choice.
    QObject::connect(combo, &QComboBox::activated, combo, [combo] {
        // Qt emits activated only for a pick by the user, even when the same item is picked again,
        // and not for setCurrentIndex. The parent hears of the new selection before it hears that
        // the choice has ended.
        notify(self(combo), cbn_selchange);
        notify(self(combo), cbn_selendok);
    });
    QObject::connect(combo, &QComboBox::editTextChanged, combo, [combo] {
        if (combo->isEditable()) notify(self(combo), cbn_editchange);
    });
    return combo;
}

QWidget* make_progress(QWidget* parent) {
    auto* bar = new QProgressBar(parent);
    bar->setRange(0, 100);
    // A new QProgressBar holds a value below its minimum, meaning not started, so the position is
    // set to 0 explicitly.
    bar->setValue(0);
    bar->setTextVisible(false);
    return bar;
}

// Text messages common to every control.
intptr_t text_message(QWidget* w, const QString& current, unsigned m, uintptr_t wp, intptr_t lp,
                      const std::function<void(const QString&)>& set) {
    // The caller supplies the current text and a setter, which lets one function serve widgets
    // with different text accessors. Messages other than the three text ones give 0.
    switch (m) {
    case wm_settext:
        set(QString::fromUtf8(reinterpret_cast<const char*>(lp) ? reinterpret_cast<const char*>(lp)
                                                                : ""));
        return 1;
    case wm_gettext:
        return copy_window_text(current.toStdString(), reinterpret_cast<char*>(lp), int(wp));
    case wm_gettextlength:
        // The length is in UTF-8 bytes without the closing NUL, so "é" counts as 2.
        return intptr_t(current.toUtf8().size());
    default:
        (void)w;
        return 0;
    }
}

// No buffer size comes with these messages: the caller must provide the returned length plus one
// byte for the NUL. For "café" it returns 5 and writes 6 bytes. With a null buffer it only returns
// the length.
intptr_t copy_item(const QString& s, intptr_t lp) {
    QByteArray b = s.toUtf8();
    if (lp) std::memcpy(reinterpret_cast<char*>(lp), b.constData(), size_t(b.size()) + 1);
    return b.size();
}

intptr_t list_message(QListWidget* list, unsigned m, uintptr_t wp, intptr_t lp) {
    // Blocking the list's signals for the whole call keeps itemSelectionChanged from reaching the
    // parent when a message changes the selection.
    QSignalBlocker quiet(list);
    // The count is taken before any change, so the cases that add or remove items must not use it
    // as the new count.
    int count = list->count();
    // Going through the signed type lets a caller pass -1 in wparam; it then fails the valid test
    // instead of looking like a huge index.
    int index = int(intptr_t(wp));
    auto valid = [&](int i) { return i >= 0 && i < count; };
    switch (m) {
    case lb_addstring: {
        auto* item = new QListWidgetItem(QString::fromUtf8(reinterpret_cast<const char*>(lp)));
        list->addItem(item);
        return list->row(item);
    }
    case lb_insertstring: {
        // A negative index or one past the end appends. In a list of 3 items, both -1 and 7 give
        // position 3.
        int at = index < 0 || index > count ? count : index;
        list->insertItem(at, QString::fromUtf8(reinterpret_cast<const char*>(lp)));
        return at;
    }
    case lb_deletestring:
        if (!valid(index)) return lb_err;
        // takeItem removes the item and hands its ownership to the caller, so it has to be deleted
        // here.
        delete list->takeItem(index);
        return list->count();
    case lb_resetcontent:
        list->clear();
        return 0;
    case lb_getcount:
        return count;
    case lb_getcursel:
        // The current row is only where the keyboard stands and may be unselected, so both are
        // tested before a row is reported.
        return valid(list->currentRow()) && list->currentItem()->isSelected() ? list->currentRow()
                                                                              : lb_err;
    case lb_setcursel:
        // The old selection is cleared first because a multiple-selection list would otherwise
        // keep it. An invalid index such as -1 therefore serves to clear the selection, and still
        // returns lb_err.
        list->clearSelection();
        if (!valid(index)) {
            list->setCurrentRow(-1);
            return lb_err;
        }
        list->setCurrentRow(index);
        // The item is selected explicitly, so the result does not depend on how the selection mode
        // treats a new current row.
        list->item(index)->setSelected(true);
        return index;
    case lb_getsel:
        return valid(index) ? list->item(index)->isSelected() : lb_err;
    case lb_setsel: {
        // Here lparam names the item and wparam says on or off. An lparam of -1 applies to all
        // items; another invalid index changes nothing and returns lb_err.
        int i = int(lp);
        for (int k = 0; k < count; ++k)
            if (i == -1 || k == i) list->item(k)->setSelected(wp != 0);
        return i == -1 || valid(i) ? 0 : lb_err;
    }
    case lb_getselcount:
        return list->selectedItems().size();
    case lb_getselitems: {
        // wparam is the capacity of the caller's int array. Indices are written in ascending order
        // until it is full, and the number written is returned.
        auto* out = reinterpret_cast<int*>(lp);
        int n = 0;
        for (int k = 0; k < count && n < int(wp); ++k)
            if (list->item(k)->isSelected()) out[n++] = k;
        return n;
    }
    case lb_gettext:
        return valid(index) ? copy_item(list->item(index)->text(), lp) : lb_err;
    case lb_gettextlen:
        return valid(index) ? list->item(index)->text().toUtf8().size() : lb_err;
    case lb_getitemdata:
        // The caller's value lives in the item's user role as a 64-bit number. An item that was
        // never given one reads as 0.
        return valid(index) ? list->item(index)->data(Qt::UserRole).value<qlonglong>() : lb_err;
    case lb_setitemdata:
        if (!valid(index)) return lb_err;
        list->item(index)->setData(Qt::UserRole, qlonglong(lp));
        return 1;
    case lb_findstring: {
        // The first item from the one after wparam on that begins with the
        // text, letter case aside.
        QString s = QString::fromUtf8(reinterpret_cast<const char*>(lp));
        // The search wraps round and tries the starting item last: with 5 items and wparam 3 the
        // order is 4, 0, 1, 2, 3. A wparam of -1 starts at item 0. An empty list never enters the
        // loop, so there is no division by zero.
        for (int k = 0; k < count; ++k) {
            int i = (index + 1 + k) % count;
            if (list->item(i)->text().startsWith(s, Qt::CaseInsensitive)) return i;
        }
        return lb_err;
    }
    case lb_gettopindex: {
        // The point lies just inside the top left corner of the view, so the item found there is
        // the first visible one. Row 0 is reported when no item is there.
        QListWidgetItem* top = list->itemAt(1, 1);
        return top ? list->row(top) : 0;
    }
    case lb_settopindex:
        if (!valid(index)) return lb_err;
        list->scrollToItem(list->item(index), QAbstractItemView::PositionAtTop);
        return 0;
    case lb_getcaretindex:
        return list->currentRow() < 0 ? 0 : list->currentRow();
    case lb_sethorizontalextent:
        return 0;
    case lb_findstringexact: {
        QString s = QString::fromUtf8(reinterpret_cast<const char*>(lp));
        // This takes the same wrapping path as lb_findstring, but the whole text must match,
        // letter case aside.
        for (int k = 0; k < count; ++k) {
            int i = (index + 1 + k) % count;
            if (list->item(i)->text().compare(s, Qt::CaseInsensitive) == 0) return i;
        }
        return lb_err;
    }
    default:
        return 0;
    }
}

intptr_t combo_message(QComboBox* combo, unsigned m, uintptr_t wp, intptr_t lp) {
    // With the signals blocked, a selection or text set by message raises neither activated nor
    // editTextChanged, and so sends no notification.
    QSignalBlocker quiet(combo);
    int count = combo->count();
    int index = int(intptr_t(wp));
    auto valid = [&](int i) { return i >= 0 && i < count; };
    auto text_of = [&] { return QString::fromUtf8(reinterpret_cast<const char*>(lp)); };
    switch (m) {
    case cb_addstring: {
        QString s = text_of();
        int at = count;
        // The scan passes items that sort before or equal to the new text, so equal texts keep
        // their order of arrival. With "Apple" and "Cherry" present, "banana" goes to position 1.
        if (combo->insertPolicy() == QComboBox::InsertAlphabetically)
            for (at = 0; at < count && combo->itemText(at).compare(s, Qt::CaseInsensitive) <= 0;
                 ++at) {
            }
        combo->insertItem(at, s);
        // Qt selects the first item put into an empty pick-only combo by itself. That is undone
        // here, so that cb_getcursel gives -1 until something is chosen. The count predates the
        // insertion, so 0 means this was the first item.
        if (!combo->isEditable() && combo->currentIndex() != -1 && count == 0)
            combo->setCurrentIndex(-1);
        return at;
    }
    case cb_insertstring: {
        int at = index < 0 || index > count ? count : index;
        combo->insertItem(at, text_of());
        return at;
    }
    case cb_deletestring:
        if (!valid(index)) return cb_err;
        combo->removeItem(index);
        return combo->count();
    case cb_resetcontent:
        combo->clear();
        return 0;
    case cb_getcount:
        return count;
    case cb_getcursel:
        return combo->currentIndex();
    case cb_setcursel:
        // An invalid index, -1 included, clears the selection and returns cb_err.
        combo->setCurrentIndex(valid(index) ? index : -1);
        return valid(index) ? index : cb_err;
    case cb_getlbtext:
        return valid(index) ? copy_item(combo->itemText(index), lp) : cb_err;
    case cb_getlbtextlen:
        return valid(index) ? combo->itemText(index).toUtf8().size() : cb_err;
    case cb_getitemdata:
        return valid(index) ? combo->itemData(index).value<qlonglong>() : cb_err;
    case cb_setitemdata:
        if (!valid(index)) return cb_err;
        combo->setItemData(index, qlonglong(lp));
        return 1;
    case cb_limittext:
        // Only an editable combo has a line edit to limit. A wparam of 0 stands for 32767
        // characters.
        if (combo->lineEdit()) combo->lineEdit()->setMaxLength(wp == 0 ? 32767 : int(wp));
        return 1;
    case cb_showdropdown:
        // Both calls are virtual and reach dropdown_combo, so a message sent from inside the
        // cbn_dropdown handler takes the refusal path there.
        if (wp)
            combo->showPopup();
        else
            combo->hidePopup();
        return 1;
    case cb_getdroppedstate: {
        // dropdown_combo has no Q_OBJECT macro, so qobject_cast could not tell it from a plain
        // QComboBox; dynamic_cast can.
        auto* dropping = dynamic_cast<dropdown_combo*>(combo);
        return dropping && dropping->dropped() ? 1 : 0;
    }
    case cb_findstringexact:
    case cb_selectstring: {
        QString s = text_of();
        // Both messages search onward from the item after wparam and wrap round.
        // cb_findstringexact wants the whole text and leaves the selection alone; cb_selectstring
        // accepts a beginning and selects the item it finds.
        for (int k = 0; k < count; ++k) {
            int i = (index + 1 + k) % count;
            bool hit = m == cb_findstringexact
                           ? combo->itemText(i).compare(s, Qt::CaseInsensitive) == 0
                           : combo->itemText(i).startsWith(s, Qt::CaseInsensitive);
            if (hit) {
                if (m == cb_selectstring) combo->setCurrentIndex(i);
                return i;
            }
        }
        return cb_err;
    }
    default:
        return 0;
    }
}

intptr_t progress_message(QProgressBar* bar, unsigned m, uintptr_t wp, intptr_t lp) {
    switch (m) {
    case pbm_setrange: {
        intptr_t old = make_lparam(bar->minimum(), bar->maximum());
        // Both limits are packed into lparam, the minimum in the low word and the maximum in the
        // high word. pbm_setrange32 takes them as full integers instead.
        bar->setRange(int(loword(uintptr_t(lp))), int(hiword(uintptr_t(lp))));
        return old;
    }
    case pbm_setrange32: {
        intptr_t old = make_lparam(bar->minimum(), bar->maximum());
        bar->setRange(int(wp), int(lp));
        return old;
    }
    case pbm_setpos: {
        // Qt resets the bar to one below its minimum when a new range excludes the old value. With
        // the position at 30, a change to 50..80 leaves 49, which is reported as 50 here and in
        // pbm_getpos.
        int old = std::max(bar->value(), bar->minimum());
        // Qt ignores a value outside the range, so it is clamped first: 140 in a range of 0..100
        // fills the bar instead of leaving it unchanged.
        bar->setValue(std::clamp(int(wp), bar->minimum(), bar->maximum()));
        return old;
    }
    case pbm_getpos:
        return std::max(bar->value(), bar->minimum());
    default:
        return 0;
    }
}

intptr_t edit_message(QLineEdit* edit, unsigned m, uintptr_t wp, intptr_t lp) {
    switch (m) {
    case em_setsel: {
        // A negative start removes the selection; a negative or too large end means the end of the
        // text. For "hello", 0 and -1 select all five characters, while 4 and 1 are put in order
        // and select three from position 1.
        int start = int(intptr_t(wp)), end = int(lp);
        int len = int(edit->text().size());
        if (start < 0) {
            edit->deselect();
            return 1;
        }
        if (end < 0 || end > len) end = len;
        start = std::min(start, len);
        edit->setSelection(std::min(start, end), std::abs(end - start));
        return 1;
    }
    case em_getsel: {
        // Without a selection, start and end are both the cursor position, because selectionStart
        // would give -1.
        int start = edit->hasSelectedText() ? edit->selectionStart() : edit->cursorPosition();
        int end = start + int(edit->selectedText().size());
        // Either output pointer may be null. The packed return value carries the same pair.
        if (wp) *reinterpret_cast<uint32_t*>(wp) = uint32_t(start);
        if (lp) *reinterpret_cast<uint32_t*>(lp) = uint32_t(end);
        return make_lparam(start, end);
    }
    case em_limittext:
        edit->setMaxLength(wp ? int(wp) : 32767);
        return 0;
    case em_setreadonly:
        edit->setReadOnly(wp);
        return 1;
    default:
        return 0;
    }
}

} // namespace

// Lowering the class name makes "BUTTON" and "Button" match alike. The text is passed only to the
// static, edit and button makers. The result is null when make_extra_control makes nothing for the
// class.
QWidget* make_control(const record_ptr& rec, const char* text, QWidget* parent) {
    std::string cls = QString::fromStdString(rec->class_name).toLower().toStdString();
    QWidget* w = nullptr;
    // Codes left at 0 mean that no focus watch is installed, as for statics, buttons and the
    // progress bar.
    unsigned set = 0, kill = 0;
    if (cls == "static") {
        w = make_static(rec, text, parent);
        w->setFocusPolicy(Qt::NoFocus);
    } else if (cls == "edit") {
        w = make_edit(rec, text, parent);
        set = en_setfocus, kill = en_killfocus;
    } else if (cls == "button") {
        w = make_button(rec, text, parent);
    } else if (cls == "listbox") {
        w = make_listbox(rec, parent);
        set = lbn_setfocus, kill = lbn_killfocus;
    } else if (cls == "combobox") {
        w = make_combobox(rec, parent);
        set = cbn_setfocus, kill = cbn_killfocus;
    } else if (cls == "msctls_progress32") {
        w = make_progress(parent);
        w->setFocusPolicy(Qt::NoFocus);
    } else {
        w = make_extra_control(rec, cls, parent);
    }
    if (!w) return nullptr;
    // A control without ws_tabstop can still be focused with the mouse but is skipped by Tab.
    // Widgets already set to take no focus are left that way, so this must come after the branches
    // above.
    if (w->focusPolicy() != Qt::NoFocus && !(rec->style & ws_tabstop))
        w->setFocusPolicy(Qt::ClickFocus);
    if (set || kill) {
        // Focus changes become the set-focus and kill-focus notifications.
        struct focus_watch : QObject {
            // The codes differ by class, so each watch carries its own pair.
            unsigned set, kill;
            focus_watch(unsigned s, unsigned k, QObject* p) : QObject(p), set(s), kill(k) {}
            bool eventFilter(QObject* o, QEvent* e) override {
                if (e->type() == QEvent::FocusIn || e->type() == QEvent::FocusOut)
                    if (auto r = find_widget(static_cast<QWidget*>(o)); r && r->widget == o)
                        notify_parent(r, e->type() == QEvent::FocusIn ? set : kill);
                // Returning false lets the widget handle the focus event itself; the filter only
                // observes.
                return false;
            }
        };
        // The watch is a child of the widget and is destroyed with it.
        w->installEventFilter(new focus_watch(set, kill, w));
    }
    return w;
}

// The widget's Qt class, not the class name in the record, picks the handler. The extra controls
// are asked first and can claim a message before the standard handling sees it.
intptr_t control_message(const record_ptr& rec, unsigned m, uintptr_t wp, intptr_t lp) {
    QWidget* w = rec->widget;
    if (!w) return 0;
    if (intptr_t result = 0; extra_control_message(rec, m, wp, lp, &result)) return result;
    if (auto* edit = qobject_cast<QLineEdit*>(w)) {
        if (m == wm_settext || m == wm_gettext || m == wm_gettextlength)
            return text_message(w, edit->text(), m, wp, lp,
                                [edit](const QString& s) { edit->setText(s); });
        return edit_message(edit, m, wp, lp);
    }
    if (auto* edit = qobject_cast<QPlainTextEdit*>(w))
        return text_message(w, edit->toPlainText(), m, wp, lp,
                            [edit](const QString& s) { edit->setPlainText(s); });
    if (auto* button = qobject_cast<QAbstractButton*>(w)) {
        switch (m) {
        case bm_getcheck:
            return button->isChecked() ? bst_checked : bst_unchecked;
        case bm_setcheck: {
            QSignalBlocker quiet(button);
            // An exclusive group refuses to uncheck its checked button, so its exclusivity is
            // lifted for the change and then restored. This lets a caller leave a whole radio
            // group unchecked.
            bool exclusive = button->group() && button->group()->exclusive();
            if (exclusive && !wp) button->group()->setExclusive(false);
            button->setChecked(wp == bst_checked);
            if (exclusive && !wp) button->group()->setExclusive(true);
            return 0;
        }
        case bm_click:
            // This acts as a user's click: the check state changes and bn_clicked is sent. A
            // disabled button ignores it.
            button->click();
            return 0;
        default:
            return text_message(w, button->text(), m, wp, lp,
                                [button](const QString& s) { button->setText(s); });
        }
    }
    if (auto* box = qobject_cast<QGroupBox*>(w))
        return text_message(w, box->title(), m, wp, lp,
                            [box](const QString& s) { box->setTitle(s); });
    if (auto* list = qobject_cast<QListWidget*>(w)) {
        // Tab stops are handled before list_message, which does not know the message and would
        // return 0.
        if (m == lb_settabstops) return set_list_tab_stops(list, int(wp), lp);
        const intptr_t result = list_message(list, m, wp, lp);
        // An owner-drawn item can be measured only once it has a row, so this follows the
        // insertion and uses the row just returned.
        if ((m == lb_addstring || m == lb_insertstring) && result >= 0 && is_owner_drawn_list(rec))
            measure_owner_item(rec, list, int(result));
        return result;
    }
    if (auto* combo = qobject_cast<QComboBox*>(w)) {
        if (m == wm_settext || m == wm_gettext || m == wm_gettextlength)
            return text_message(w, combo->currentText(), m, wp, lp, [combo](const QString& s) {
                // Setting the text is no edit by the user: no CBN_EDITCHANGE.
                QSignalBlocker quiet(combo);
                // A pick-only combo keeps its selection, since it has no edit text to set.
                if (combo->isEditable()) combo->setEditText(s);
            });
        return combo_message(combo, m, wp, lp);
    }
    if (auto* bar = qobject_cast<QProgressBar*>(w)) return progress_message(bar, m, wp, lp);
    if (auto* label = qobject_cast<QLabel*>(w)) {
        return text_message(w, label->text(), m, wp, lp, [label](const QString& s) {
            // New text goes through the same "&" treatment as at creation, so a label set to
            // "&Name" shows "Name", and wm_gettext returns it without the mark.
            label->setText(static_text(s.toUtf8().constData()));
        });
    }
    return 0;
}

} // namespace plat::detail
