// The printing box and the printer's abort procedure.
#include "store/dialogs/print_abort.h"

#include "platform/ui/dialog.h"
#include "platform/ui/message_box.h"
#include "platform/ui/window.h"
#include "store/dialogs/dialogs.h"
#include "store/dialogs/gasgauge.h"

using namespace plat;

namespace {

// State of the running print job, shared by the entry points and the dialog procedure. The dialog
// handle goes back to 0 wherever this code destroys the box, while user_abort outlives the box, so
// the printing code can still ask about a cancel until the next prt_abort_init clears it.
struct print_state {
    hwnd dialog = 0;
    int user_abort = 0;
    int cancelled = 0;
    hbrush red = nullptr;
    hbrush background = nullptr;
};

print_state p;

// Any fixed two letters: the gauge only needs texts set.
constexpr const char* placeholder = "--";

intptr_t box_message(hwnd dialog, uintptr_t wparam, intptr_t lparam) {
    switch (wparam) {
    case 0:
        set_dlg_item_text(dialog, PRT_ABORT_TEXT, "Cancel Printing");
        show_window(get_dlg_item(dialog, PRT_ABORT_LABEL), sw_hide);
        show_window(get_dlg_item(dialog, PRT_ABORT_BAR), sw_hide);
        break;
    case 1:
        send_dlg_item_message(dialog, PRT_ABORT_BAR, pbm_setpos, uintptr_t(lparam), 0);
        break;
    case 2:
        set_dlg_item_text(dialog, PRT_ABORT_TEXT, reinterpret_cast<const char*>(lparam));
        break;
    default:
        break;
    }
    return 0;
}

} // namespace

void prt_abort_init(hwnd owner, const char* caption, hdc printer) {
    // The owner stays disabled even when the box cannot be made, so prt_abort_end has to follow in
    // that case too; it then finds no dialog to destroy.
    enable_window(owner, false);
    p.cancelled = p.user_abort = 0;
    p.dialog = create_dialog_param(window_instance(owner), "PrintDlgBox", owner, PrintAbortDlgProc,
                                   reinterpret_cast<intptr_t>(caption));
    if (!p.dialog) {
        message_box(0, "CreateDialogParam() call failed.", "prt_abort_init", mb_ok);
        return;
    }
    if (set_abort_proc(printer, prt_abort_proc) == sp_error)
        message_box(0, "SetAbortProc() call failed.", "prt_abort_init", mb_ok);
}

void prt_abort_end(hwnd owner) {
    // After a cancel the dialog procedure has already enabled the owner and destroyed the box.
    if (p.user_abort) return;
    // Enabled before the box goes; otherwise Windows may activate another program's window when
    // the box closes.
    enable_window(owner, true);
    if (p.dialog) destroy_window(p.dialog);
    p.dialog = 0;
}

int prt_abort_proc(hdc, int) {
    // Everything that waits is handled: the box's Cancel among it.
    if (!p.user_abort) pump_messages();
    // Read after the pump, so a Cancel handled there takes effect with this very call: 0 stops the
    // printer, 1 lets it go on.
    return !p.user_abort;
}

int prt_abort_user_abort() {
    return p.user_abort;
}

intptr_t PrintAbortDlgProc(hwnd dialog, unsigned msg, uintptr_t wparam, intptr_t lparam) {
    switch (msg) {
    case wm_initdialog:
        set_window_text(dialog, reinterpret_cast<const char*>(lparam));
        set_current_modeless_dialog(dialog);
        p.red = create_solid_brush(rgb(255, 0, 0));
        p.background = create_solid_brush(get_sys_color(color_window));
        gasgauge_setup(placeholder, placeholder, placeholder, 100);
        return 1;
    case wm_command:
        // Whichever control sends the command, it counts as a cancel.
        p.cancelled = p.user_abort = 1;
        enable_window(get_parent(dialog), true);
        destroy_window(dialog);
        p.dialog = 0;
        return 1;
    case wm_destroy:
        delete_object(p.red);
        delete_object(p.background);
        p.red = p.background = nullptr;
        set_current_modeless_dialog(0);
        return 1;
    case PRT_ABORT_MESSAGE:
        return box_message(dialog, wparam, lparam);
    default:
        return 0;
    }
}
