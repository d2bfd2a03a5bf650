// Dialogs built from templates. A modal dialog runs its own message loop until
// end_dialog; a modeless one lives until destroy_window. The procedure gets
// wm_initdialog with the initialisation value in lparam before the dialog
// shows, then wm_command for every control notification.
#pragma once
#include "platform/ui/resources.h"
#include "platform/ui/window.h"

#include <functional>
#include <string>

namespace plat {

// Returns the end code, or -1 when the template is missing or the dialog
// cannot be made. Called from another thread, the dialog runs on the
// user-interface thread and the caller waits for it.
intptr_t dialog_box_param(hinstance instance, res_id name, hwnd owner, dialog_proc proc,
                          intptr_t init);
// Returns the dialog, or 0.
hwnd create_dialog_param(hinstance instance, res_id name, hwnd owner, dialog_proc proc,
                         intptr_t init);
// The same from a template in hand.
intptr_t dialog_box_indirect(hinstance instance, const dialog_template& t, hwnd owner,
                             dialog_proc proc, intptr_t init);
hwnd create_dialog_indirect(hinstance instance, const dialog_template& t, hwnd owner,
                            dialog_proc proc, intptr_t init);
bool end_dialog(hwnd dialog, intptr_t code);
// end_dialog has been called: the dialog is on its way out, though its
// window may still be shown while it goes.
bool dialog_ending(hwnd dialog);
bool is_dialog(hwnd window);
// The value a dialog procedure hands back for a message that has one.
void set_dialog_result(hwnd dialog, intptr_t value);

// Controls of a dialog.
hwnd get_dlg_item(hwnd dialog, int id);
intptr_t send_dlg_item_message(hwnd dialog, int id, unsigned msg, uintptr_t wparam,
                               intptr_t lparam);
bool set_dlg_item_text(hwnd dialog, int id, const char* text);
int get_dlg_item_text(hwnd dialog, int id, char* buffer, int size);
std::string dlg_item_text(hwnd dialog, int id);
bool check_dlg_button(hwnd dialog, int id, unsigned state);
unsigned is_dlg_button_checked(hwnd dialog, int id);
bool check_radio_button(hwnd dialog, int first, int last, int checked);

// Dialog units of a dialog to pixels.
bool map_dialog_rect(hwnd dialog, rect* r);

// Tests watch dialogs open: the observer runs on the user-interface thread
// once a dialog is shown, inside its loop for a modal one. Only one observer.
using dialog_observer = std::function<void(hwnd)>;
void set_dialog_observer(dialog_observer observer);

} // namespace plat
