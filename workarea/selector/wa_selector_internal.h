// Shared between the selector's own files.
#pragma once
#include "workarea/selector/wa_selector.h"
#include "workarea/selector/wa_selector_state.h"

#include <atomic>

extern std::atomic<int> wasl_format_index;
wa_import_launcher wasl_launcher();
void wasel_forget(plat::hwnd dialog);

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
