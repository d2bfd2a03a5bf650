// The work-area selector: the modal dialog through which a caller picks
// wells, cross sections, wavelets or data dictionaries of a work-area folder
// and gets them back as full paths. It lists the entries of the folder's
// workarea.lst in the user's sort order, shows the details of the entry
// under the cursor (read by its worker threads), and lets the user move to
// another folder, workspace or project, sort, delete, print and import.
//
// In every mode but the synthetics mode (1024) it runs as the classic file
// dialog with a template of the plug-in and WorkAreaSelDlgProc as its hook,
// so the frame's folder list moves between folders; in mode 1024 it is a
// plain modal dialog with the same procedure.
//
// Every open selector keeps its own state, threads and events: a selector
// opened from inside another one (an import dialog run from the selector,
// whose "Select Well..." opens a selector again) works and closes cleanly.
#pragma once
#include "platform/ui/messages.h"
#include "workarea/list/wa_filter.h"
#include "workarea/list/workarea_list.h"

#include <functional>
#include <string>
#include <vector>

// Mode flags beyond the kinds of entry (added to them).
enum : int {
    WASEL_ANY = 255,           // any entry type, no sort key
    WASEL_WELLS_SINGLE = 256,  // wells in the single-selection list
    WASEL_AUTO_PICK = 512,     // with 1 or 2: that kind of dictionary; one entry is chosen at once
    WASEL_WORKSPACES = 2048,   // project mode: choose the workspace from a list
};

constexpr int wasel_folder_size = 1024; // the caller's folder buffer
constexpr int wasel_cancelled = -3;

// Runs the selector. `count`: -1 asks for the single-selection list; in mode
// 1024 the number of names passed in; otherwise ignored (0). `folder`: the
// caller's 1024-byte folder buffer, in and out (the folder the user ended
// in, except in mode 16). `names`: out, the chosen full paths (in mode 1024
// also in: the wells already chosen). Returns -3 when cancelled (names
// emptied and count 0, except in mode 1024 where both stay), else 0 with
// the names and their count; faults are then on the error stack.
int work_area_sel(plat::hwnd owner, int mode, int* count, char* folder,
                  std::vector<std::string>* names, const char* caption);

// The dialog procedure (also the file dialog's hook).
intptr_t WorkAreaSelDlgProc(plat::hwnd dialog, unsigned msg, uintptr_t wparam, intptr_t lparam);

// Flag 0 stores the window (none clears it); any other flag returns the
// stored window, or `window` when none is stored. Dialogs opened from the
// selector take their parent from it.
plat::hwnd wa_owner_window(int flag, plat::hwnd window);

// The folder as the path label shows it: whole up to 34 characters, else
// the first three, "../" and a tail of at most 31 that starts after a
// separator.
std::string wasl_show_folder(const std::string& folder);

// The captions of a mode: window caption, list prompt, information caption.
struct wasl_captions {
    const char* window;
    const char* prompt;
    const char* info;
};
// False for a mode that keeps the texts as they are.
bool wasl_mode_captions(int mode, wasl_captions* out);

// The import formats of the selector's format list.
constexpr int wasl_format_count = 8;
extern const char* const wasl_import_formats[wasl_format_count];

// The launchers of the foreign-format imports (formats 1 to 7), installed
// by the import launcher code: proc_import returns 1 with the new entry's
// name when something was imported, else 0; import_libs_free releases the
// libraries it loaded. Without them those imports do nothing.
struct wa_import_launcher {
    std::function<int(plat::hwnd owner, plat::hinstance instance, int type, const char* folder,
                      std::string* new_name)>
        proc_import;
    std::function<void()> import_libs_free;
};
void wasl_set_import_launcher(wa_import_launcher launcher);

// Help topic and page of a mode (topic 0 for none).
struct wasl_help_page {
    int topic;
    const char* page;
};
wasl_help_page wasl_help_for(int mode, bool xsec_dictionaries, bool project_mode,
                             bool workspace_list);
