// The library's dialogs are made here: from a template looked up in the
// module that owns the parent window (the plug-in's own when there is no
// parent). A report the dialog procedure left on the error stack is traced
// with the routine's name; a dialog that could not be made is reported as
// 1000300 "Error in creating dialog box.".
#pragma once
#include "platform/ui/messages.h"
#include "platform/ui/resources.h"

// The dialog's end code, or -1 (without a procedure at once, unreported).
// A procedure's report is traced and the end code still returned.
intptr_t modal_dialog(plat::dialog_proc proc, plat::res_id name, plat::hwnd parent);
// The dialog's end code, or -1 also when the procedure left a report.
intptr_t modal_parm_dialog(plat::dialog_proc proc, plat::res_id name, plat::hwnd parent,
                           intptr_t init);
// The dialog, or none (also when the procedure left a report). The first
// argument is not used.
plat::hwnd modeless_dialog(plat::hinstance unused, plat::dialog_proc proc, plat::res_id name,
                           plat::hwnd parent);
plat::hwnd modeless_parm_dialog(plat::hinstance unused, plat::dialog_proc proc, plat::res_id name,
                                plat::hwnd parent, intptr_t init);

// The library's current modeless dialog: the one its modeless dialogs name
// while they are open, to which printing sends its progress messages.
plat::hwnd current_modeless_dialog();
void set_current_modeless_dialog(plat::hwnd dialog);
