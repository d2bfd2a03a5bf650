// Dialog creation through the window layer, with the library's reports.
#include "store/dialogs/dialogs.h"

#include "platform/ui/dialog.h"
#include "store/base/errors.h"

#include <atomic>

namespace {

// Runs dialogs and turns their failures into entries on the error stack. The public creators hand
// their own name to run_modal or run_modeless, which make the dialog and then look at the error
// stack first: a report found there gets a trace, and only without one is a failed creation
// reported. The current modeless dialog is a separate stored handle, which the creators neither
// set nor clear.
constexpr const char* creation_failed = "Error in creating dialog box.";

std::atomic<plat::hwnd> modeless_current{0};

// True when the procedure left a report: the routine then adds its trace.
bool traced(const char* name) {
    // A report that was pending before the dialog was made counts too, as nothing here clears the
    // stack first.
    if (!err_code()) return false;
    err_trace(name, nullptr);
    return true;
}

intptr_t run_modal(const char* name, plat::dialog_proc proc, plat::res_id tmpl, plat::hwnd parent,
                   intptr_t init, bool parm) {
    if (!proc) return -1;
    intptr_t code = plat::dialog_box_param(plat::window_instance(parent), tmpl, parent, proc, init);
    if (traced(name)) return parm ? -1 : code;
    if (code == -1) err_set(name, ERR_DIALOG, creation_failed, nullptr);
    return code;
}

plat::hwnd run_modeless(const char* name, plat::dialog_proc proc, plat::res_id tmpl,
                        plat::hwnd parent, intptr_t init) {
    // Without a procedure the handle is 0, so unlike run_modal this path goes on to the error
    // checks below.
    plat::hwnd dialog =
        proc ? plat::create_dialog_param(plat::window_instance(parent), tmpl, parent, proc, init)
             : 0;
    if (traced(name)) return 0;
    if (!dialog) err_set(name, ERR_DIALOG, creation_failed, nullptr);
    return dialog;
}

} // namespace

intptr_t modal_dialog(plat::dialog_proc proc, plat::res_id name, plat::hwnd parent) {
    return run_modal("modal_dialog", proc, name, parent, 0, false);
}

intptr_t modal_parm_dialog(plat::dialog_proc proc, plat::res_id name, plat::hwnd parent,
                           intptr_t init) {
    return run_modal("modal_parm_dialog", proc, name, parent, init, true);
}

plat::hwnd modeless_dialog(plat::hinstance, plat::dialog_proc proc, plat::res_id name,
                           plat::hwnd parent) {
    return run_modeless("modeless_dialog", proc, name, parent, 0);
}

plat::hwnd modeless_parm_dialog(plat::hinstance, plat::dialog_proc proc, plat::res_id name,
                                plat::hwnd parent, intptr_t init) {
    return run_modeless("modeless_parm_dialog", proc, name, parent, init);
}

plat::hwnd current_modeless_dialog() {
    return modeless_current;
}
void set_current_modeless_dialog(plat::hwnd dialog) {
    modeless_current = dialog;
}
