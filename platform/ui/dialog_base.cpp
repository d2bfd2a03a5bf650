// Dialogs as classes, over the template dialogs of this layer.
#include "platform/ui/dialog_base.h"

#include "platform/ui/message_box.h"
#include "platform/ui/scroll_bar.h"

#include <cerrno>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <unordered_map>

namespace plat {
namespace {

// Lets a C++ object act as a dialog procedure and moves values between its variables and the
// controls. do_modal and create pass the object as the initialisation value; proc binds it to the
// window at wm_initdialog and finds it again by handle for later messages, which window_proc hands
// to the on_ methods. The map from handle to object is shared by all dialogs and guarded by
// owner_lock. update_data runs do_data_exchange with a data_exchange, in which the first failure
// makes the remaining ddx and ddv steps return at once.
std::mutex owner_lock;
std::unordered_map<hwnd, dialog_base*>& owners() {
    static std::unordered_map<hwnd, dialog_base*> map;
    return map;
}

// Boxes of the data exchange carry the caption of the window the dialog
// belongs to (the top-level dialog of a child page).
std::string box_caption(hwnd dialog) {
    hwnd top = dialog;
    for (hwnd p = get_parent(top); p && is_dialog(p); p = get_parent(p))
        top = p;
    return window_text(top);
}

// Number parsing stops at trailing blanks and would then reject the text, so they are removed
// first. Text of nothing but blanks becomes empty, which the callers refuse.
std::string trimmed(const std::string& s) {
    size_t a = s.find_first_not_of(" \t");
    if (a == std::string::npos) return {};
    size_t b = s.find_last_not_of(" \t");
    return s.substr(a, b - a + 1);
}

std::string number_text(double v, int digits) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.*g", digits, v);
    return buffer;
}

} // namespace

void data_exchange::fail(const std::string& text) {
    // One exchange reports one error, so the user sees a single box, for the first bad field.
    if (failed_) return;
    failed_ = true;
    message_box(dialog_, text.c_str(), box_caption(dialog_).c_str(), mb_ok | mb_iconwarning);
    if (get_dlg_item(dialog_, last_control_))
        post_message(dialog_, wm_focus_later, uintptr_t(last_control_), 1);
}

void ddx_text(data_exchange& dx, int id, float& value) {
    if (dx.failed()) return;
    dx.set_last_control(id);
    if (!dx.saving()) {
        // FLT_DIG digits hide the noise of widening to double: 0.1f shows as 0.1, not 0.100000001.
        set_dlg_item_text(dx.dialog(), id, number_text(value, FLT_DIG).c_str());
        return;
    }
    std::string text = trimmed(dlg_item_text(dx.dialog(), id));
    char* end = nullptr;
    // strtod sets errno on a range error but does not clear it on success, so an old value would
    // look like a failure.
    errno = 0;
    double v = std::strtod(text.c_str(), &end);
    // The whole text must be a number that fits a float: "12abc" stops at the a, and 1e39 is a
    // valid double but exceeds FLT_MAX. On failure value keeps its old content.
    if (text.empty() || *end != '\0' || errno == ERANGE || std::fabs(v) > FLT_MAX) {
        dx.fail("Please enter a number.");
        return;
    }
    value = float(v);
}

void ddx_text(data_exchange& dx, int id, int32_t& value) {
    if (dx.failed()) return;
    dx.set_last_control(id);
    if (!dx.saving()) {
        set_dlg_item_text(dx.dialog(), id, std::to_string(value).c_str());
        return;
    }
    std::string text = trimmed(dlg_item_text(dx.dialog(), id));
    char* end = nullptr;
    errno = 0;
    long v = std::strtol(text.c_str(), &end, 10);
    // Where long has 64 bits the comparisons catch numbers too big for int32_t; where it has 32,
    // ERANGE does. "12.5" fails because parsing stops at the point.
    if (text.empty() || *end != '\0' || errno == ERANGE || v < INT32_MIN || v > INT32_MAX) {
        dx.fail("Please enter a whole number.");
        return;
    }
    value = int32_t(v);
}

void ddx_text(data_exchange& dx, int id, std::string& value) {
    if (dx.failed()) return;
    dx.set_last_control(id);
    if (dx.saving())
        value = dlg_item_text(dx.dialog(), id);
    else
        set_dlg_item_text(dx.dialog(), id, value.c_str());
}

// Belongs right after the ddx_text of the same field, since fail returns the focus to the last
// control exchanged. The variable already holds the new value by then, even when it is out of
// range.
void ddv_min_max(data_exchange& dx, float value, float minimum, float maximum) {
    if (dx.failed() || !dx.saving()) return;
    if (value >= minimum && value <= maximum) return;
    dx.fail("Please enter a number from " + number_text(minimum, FLT_DIG) + " to " +
            number_text(maximum, FLT_DIG) + ".");
}

void ddv_min_max(data_exchange& dx, int32_t value, int32_t minimum, int32_t maximum) {
    if (dx.failed() || !dx.saving()) return;
    if (value >= minimum && value <= maximum) return;
    dx.fail("Please enter a whole number from " + std::to_string(minimum) + " to " +
            std::to_string(maximum) + ".");
}

// Serves list boxes and combo boxes, told apart by window class; any class but listbox gets the
// combo box messages. An index of -1 stands for no selection, and a missing control leaves index
// unchanged.
void ddx_cb_index(data_exchange& dx, int id, int32_t& index) {
    if (dx.failed()) return;
    dx.set_last_control(id);
    hwnd control = get_dlg_item(dx.dialog(), id);
    if (!control) return;
    std::string cls = window_class(control);
    bool list = cls == "listbox";
    if (dx.saving())
        index = int32_t(send_message(control, list ? lb_getcursel : cb_getcursel, 0, 0));
    else
        send_message(control, list ? lb_setcursel : cb_setcursel, uintptr_t(intptr_t(index)), 0);
}

// The buttons must have consecutive ids, and the id after the last one must be unused, because the
// loop runs until a lookup fails. With buttons 100 to 102 and 101 checked, index becomes 1; with
// none checked it is -1, and loading -1 clears them all.
void ddx_radio(data_exchange& dx, int first_id, int32_t& index) {
    if (dx.failed()) return;
    dx.set_last_control(first_id);
    if (dx.saving()) index = -1;
    for (int id = first_id, i = 0; get_dlg_item(dx.dialog(), id); ++id, ++i) {
        if (dx.saving()) {
            if (is_dlg_button_checked(dx.dialog(), id) == bst_checked) index = i;
        } else {
            check_dlg_button(dx.dialog(), id, i == index ? bst_checked : bst_unchecked);
        }
    }
}

void ddx_check(data_exchange& dx, int id, int32_t& state) {
    if (dx.failed()) return;
    dx.set_last_control(id);
    if (dx.saving())
        state = int32_t(is_dlg_button_checked(dx.dialog(), id));
    else
        check_dlg_button(dx.dialog(), id, unsigned(state));
}

void ddx_scroll(data_exchange& dx, int id, int32_t& position) {
    if (dx.failed()) return;
    dx.set_last_control(id);
    hwnd bar = get_dlg_item(dx.dialog(), id);
    if (!bar) return;
    if (dx.saving())
        position = get_scroll_pos(bar, sb_ctl);
    else
        set_scroll_pos(bar, sb_ctl, position, true);
}

dialog_base::dialog_base(res_id template_name, hinstance instance)
    : template_(template_name), instance_(instance) {}

// The derived part is already gone here, so virtual calls made while the window closes reach
// dialog_base's own versions. A derived class whose overrides must see the teardown calls
// destroy() in its own destructor.
dialog_base::~dialog_base() {
    destroy();
}

// The object can drive one window at a time, so a second call while one is open returns -1. The
// unbind afterwards does nothing if wm_destroy has already cleared the binding.
intptr_t dialog_base::do_modal(hwnd parent) {
    if (window_) return -1;
    intptr_t code = dialog_box_param(instance_, template_, parent, &dialog_base::proc,
                                     reinterpret_cast<intptr_t>(this));
    unbind();
    return code;
}

bool dialog_base::create(hwnd parent) {
    if (window_) return false;
    return create_dialog_param(instance_, template_, parent, &dialog_base::proc,
                               reinterpret_cast<intptr_t>(this)) != 0;
}

void dialog_base::destroy() {
    if (window_ && is_window(window_)) destroy_window(window_);
    unbind();
}

void dialog_base::end_dialog(intptr_t code) {
    if (window_) plat::end_dialog(window_, code);
}

bool dialog_base::update_data(bool save) {
    if (!window_) return false;
    data_exchange dx(window_, save);
    do_data_exchange(dx);
    return !dx.failed();
}

void dialog_base::focus_later(int id, bool select_all) {
    if (window_) post_message(window_, wm_focus_later, uintptr_t(id), select_all ? 1 : 0);
}

dialog_base* dialog_base::from_handle(hwnd dialog) {
    std::lock_guard lock(owner_lock);
    auto it = owners().find(dialog);
    return it == owners().end() ? nullptr : it->second;
}

bool dialog_base::on_init_dialog() {
    update_data(false);
    return true;
}

void dialog_base::on_ok() {
    // A failed exchange leaves the dialog open for the user to correct the field.
    if (update_data(true)) end_dialog(idc_ok);
}

void dialog_base::on_cancel() {
    end_dialog(idc_cancel);
}

intptr_t dialog_base::window_proc(unsigned msg, uintptr_t wparam, intptr_t lparam) {
    switch (msg) {
    case wm_initdialog:
        return on_init_dialog() ? 1 : 0;
    case wm_command: {
        int id = int(loword(wparam));
        unsigned code = hiword(wparam);
        // on_command sees each command first, and returning true there also suppresses the
        // built-in OK and Cancel handling.
        if (on_command(id, code, hwnd(lparam))) return 1;
        if (code == bn_clicked && id == idc_ok) {
            on_ok();
            return 1;
        }
        if (code == bn_clicked && id == idc_cancel) {
            on_cancel();
            return 1;
        }
        break;
    }
    case wm_notify: {
        intptr_t result = 0;
        const auto* header = reinterpret_cast<const notify_header*>(lparam);
        if (header && on_notify(*header, result)) {
            // The result is stored before returning 1, because deliver_dialog passes it on just
            // when the procedure reports the message as handled.
            set_dialog_result(window_, result);
            return 1;
        }
        break;
    }
    case wm_paint:
        if (on_paint()) return 1;
        break;
    case wm_vscroll:
        if (on_vscroll(loword(wparam), int(hiword(wparam)), hwnd(lparam))) return 1;
        break;
    case wm_hscroll:
        if (on_hscroll(loword(wparam), int(hiword(wparam)), hwnd(lparam))) return 1;
        break;
    case wm_querydragicon:
        return on_query_drag_icon();
    case wm_focus_later:
        if (hwnd control = item(int(wparam))) {
            set_focus(control);
            // The range 0 to -1 selects the whole text, so typing replaces it.
            if (lparam) send_message(control, em_setsel, 0, -1);
        }
        return 1;
    case wm_destroy:
        on_destroy();
        return 1;
    default:
        break;
    }
    return def_window_proc(msg, wparam, lparam);
}

// Binding comes before window_proc so that on_init_dialog can already use window_. Messages that
// arrive before wm_initdialog find no object and get 0, which leaves them to the default handling.
intptr_t dialog_base::proc(hwnd dialog, unsigned msg, uintptr_t wparam, intptr_t lparam) {
    dialog_base* self = nullptr;
    if (msg == wm_initdialog) {
        self = reinterpret_cast<dialog_base*>(lparam);
        if (self) self->bind(dialog);
    } else {
        self = from_handle(dialog);
    }
    if (!self) return 0;
    intptr_t result = self->window_proc(msg, wparam, lparam);
    // The object is used again here after its handlers have run, so it must not be deleted while
    // wm_destroy is being handled.
    if (msg == wm_destroy) self->unbind();
    return result;
}

void dialog_base::bind(hwnd dialog) {
    window_ = dialog;
    std::lock_guard lock(owner_lock);
    owners()[dialog] = this;
}

void dialog_base::unbind() {
    if (!window_) return;
    std::lock_guard lock(owner_lock);
    owners().erase(window_);
    // Clearing the handle lets the object open another dialog and makes a repeated unbind
    // harmless.
    window_ = 0;
}

} // namespace plat
