// Message boxes: a test's handler when one is installed; a Qt box when the
// process has a user interface; otherwise standard error and the first
// button.
#include "platform/ui/message_box.h"

#include "platform/ui/detail.h"
#include "platform/ui/window.h"

#include <QApplication>
#include <QGridLayout>
#include <QMessageBox>
#include <algorithm>
#include <cstdio>
#include <mutex>

namespace plat {
namespace {
std::mutex handler_lock;
message_box_handler current_handler;
beep_handler current_beep;

struct button_map {
    QMessageBox::StandardButton button;
    int answer;
};

// The low four bits of the style pick the set: 0x24 gives 4, so Yes and No, while its 0x20 selects
// the question icon. The order matters, because the default button is chosen by its index here,
// and the first entry must agree with message_box_first_answer. Unknown values get a lone OK, so
// the result is never empty.
std::vector<button_map> buttons_of(unsigned style) {
    using B = QMessageBox;
    switch (style & 0xF) {
    case mb_okcancel:
        return {{B::Ok, id_ok}, {B::Cancel, id_cancel}};
    case mb_abortretryignore:
        return {{B::Abort, id_abort}, {B::Retry, id_retry}, {B::Ignore, id_ignore}};
    case mb_yesnocancel:
        return {{B::Yes, id_yes}, {B::No, id_no}, {B::Cancel, id_cancel}};
    case mb_yesno:
        return {{B::Yes, id_yes}, {B::No, id_no}};
    case mb_retrycancel:
        return {{B::Retry, id_retry}, {B::Cancel, id_cancel}};
    default:
        return {{B::Ok, id_ok}};
    }
}

QMessageBox::Icon icon_of(unsigned style) {
    switch (style & 0xF0) {
    case mb_iconerror:
        return QMessageBox::Critical;
    case mb_iconquestion:
        return QMessageBox::Question;
    case mb_iconwarning:
        return QMessageBox::Warning;
    case mb_iconinformation:
        return QMessageBox::Information;
    default:
        return QMessageBox::NoIcon;
    }
}

// A box as wide as its caption needs, with room for the title bar's
// buttons, so that the window manager never cuts the caption short.
void widen_to_caption(QMessageBox& box) {
    // Relies on QMessageBox laying itself out in a grid; with any other layout the box keeps its
    // normal width.
    auto* grid = qobject_cast<QGridLayout*>(box.layout());
    if (!grid) return;
    constexpr int title_buttons = 160;
    const int width = box.fontMetrics().horizontalAdvance(box.windowTitle()) + title_buttons;
    // A spacer of no height in a new last row, spanning all columns, forces the width through the
    // layout. A plain resize would not last, since QMessageBox fixes its own size from its layout
    // when shown.
    grid->addItem(new QSpacerItem(width, 0, QSizePolicy::Minimum, QSizePolicy::Minimum), grid->rowCount(),
                  0, 1, grid->columnCount());
}

int qt_box(const message_box_request& request) {
    // The lambda below writes this variable by reference, so on_ui has to finish running it before
    // the value is returned.
    int answer = message_box_first_answer(request.style);
    detail::on_ui([&] {
        QWidget* owner = detail::widget_of(request.owner);
        // The parent is the owner's top-level window, so a box asked for by a control belongs to
        // the whole window around it.
        QMessageBox box(owner ? owner->window() : nullptr);
        detail::set_up_message_box(box, request);
        const auto map = buttons_of(request.style);
        auto chosen = static_cast<QMessageBox::StandardButton>(box.exec());
        bool has_cancel = false;
        // Translates Qt's button value into the classic id that callers test, and notes on the way
        // whether the set offers Cancel.
        for (auto& b : map) {
            if (b.button == chosen) answer = b.answer;
            has_cancel |= b.answer == id_cancel;
        }
        // Closing a box without a cancel button answers its only button.
        if (chosen == QMessageBox::NoButton || chosen == QMessageBox::Escape)
            answer = has_cancel ? id_cancel : message_box_first_answer(request.style);
    });
    return answer;
}
} // namespace

// The order counts: the caption must be set before widen_to_caption measures it, and the buttons
// must exist before one of them can be made the default.
void detail::set_up_message_box(QMessageBox& box, const message_box_request& request) {
    box.setIcon(icon_of(request.style));
    box.setWindowTitle(QString::fromStdString(request.caption));
    box.setText(QString::fromStdString(request.text));
    const auto map = buttons_of(request.style);
    QMessageBox::StandardButtons set;
    for (auto& b : map)
        set |= b.button;
    box.setStandardButtons(set);
    // mb_defbutton2 is 0x100, which shifts down to index 1, the second button. An index past the
    // end is cut to the last button: mb_defbutton3 on a Yes/No box gives 2, reduced to 1.
    size_t chosen_default = std::min<size_t>((request.style & mb_defmask) >> 8, map.size() - 1);
    box.setDefaultButton(map[chosen_default].button);
    widen_to_caption(box);
}

int message_box_first_answer(unsigned style) {
    switch (style & 0xF) {
    case mb_abortretryignore:
        return id_abort;
    case mb_yesnocancel:
    case mb_yesno:
        return id_yes;
    case mb_retrycancel:
        return id_retry;
    default:
        return id_ok;
    }
}

void set_message_box_handler(message_box_handler handler) {
    std::lock_guard lock(handler_lock);
    current_handler = std::move(handler);
}

// Tries the handler first, then the foreign hooks, then a Qt box, and last standard error. Null
// text or caption becomes an empty string, so the later steps always have a string to work with.
int message_box(hwnd owner, const char* text, const char* caption, unsigned style) {
    message_box_handler handler;
    {
        // Only the copy is made under the lock. A box can stay open for long, and a handler may
        // raise another box or replace itself, which would deadlock if the mutex were still held.
        std::lock_guard lock(handler_lock);
        handler = current_handler;
    }
    message_box_request request{owner, text ? text : "", caption ? caption : "", style};
    if (handler) return handler(request);
    if (const detail::shared_hooks* hooks = detail::foreign_hooks())
        return hooks->message_box(owner, request.text.c_str(), request.caption.c_str(), style);
    if (ui_available()) return qt_box(request);
    std::fprintf(stderr, "[%s] %s\n", request.caption.c_str(), request.text.c_str());
    return message_box_first_answer(style);
}

void set_beep_handler(beep_handler handler) {
    std::lock_guard lock(handler_lock);
    current_beep = std::move(handler);
}

void message_beep(unsigned type) {
    beep_handler handler;
    {
        std::lock_guard lock(handler_lock);
        handler = current_beep;
    }
    // An installed handler replaces the sound and receives the type; QApplication::beep takes
    // none, so every type sounds alike there. With neither a handler nor a user interface the call
    // does nothing.
    if (handler)
        handler(type);
    else if (ui_available())
        detail::on_ui([] { QApplication::beep(); });
}

} // namespace plat
