// Shared between the selector's own files.
#pragma once
#include "workarea/selector/wa_selector.h"
#include "workarea/selector/wa_selector_state.h"

#include "platform/ui/common_dialogs.h"

#include <atomic>

extern std::atomic<int> wasl_format_index;
wa_import_launcher wasl_launcher();
void wasel_forget(plat::hwnd dialog);

// The selector as the frame of the common open-file dialog: the template
// with its hook, the request as the dialog's data, starting in the
// request's folder. The dialog's result: 1 chosen, the end code the
// procedure set, -3 cancelled, -1 when the dialog could not run.
int wasl_open_file_dialog(plat::hwnd owner, plat::hinstance instance, const char* template_name,
                          plat::file_hook_proc hook, wasel_state& request);

// Initialisation, commands and the end of the dialog.
intptr_t wasl_initialise(wasel_state& s);
intptr_t wasl_command(wasel_state& s, unsigned id, unsigned code);
void wasl_destroy(wasel_state& s);
void wasl_context_menu(wasel_state& s);
// Posts a detail request for a line (none without a list).
void wasl_request_line(wasel_state& s, int line, int owner_edit);
// The entry-count label with the buttons it governs.
void wasl_show_count(wasel_state& s, const char* none_text);
void wasl_stop_threads(wasel_state& s);
void wasl_save_import_choice(const wasel_state& s);
