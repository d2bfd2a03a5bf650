// The import utility: brings well files, cross-section files and data
// dictionaries of the suite's own formats into a work area. The user picks
// them in an open-file dialog that lists each under its well, cross-section
// or dictionary name; each file is copied into the work-area folder
// (dictionaries into the data-dictionary folder), renamed from its
// dictionary's file-name template when its name is taken there, upgraded
// when it is of an old revision, and registered in the folder's
// workarea.lst: one at a time, or several wells or cross sections in one
// rewrite of the list.
//
// What must stay true: a file of the wrong kind is refused before anything
// is copied; the list on disk is always the old list or the new one, whole;
// after a stop, every file copied into the work area has its entry, or it is
// removed again, and the user is told what was imported.
#pragma once
#include "platform/types.h"

#include <string>
#include <vector>

// What an import chose and did. `names` are the chosen file names (lower
// case, without folder); a refused file's name is empty.
struct wa_import_request {
    int kind = 1;  // wa_entry_kind of the entries made: 1 wells, 0 cross sections, 4 dictionaries
    int count = 0;
    std::vector<std::string> names;
    std::string entry_name; // the last entry handled, which the caller selects
    std::string folder;     // the folder the files were chosen from
};

// The selector's modes that name what is imported.
enum : int {
    WA_IMPORT_MODE_WELLS = 1,
    WA_IMPORT_MODE_XSECS = 2,
    WA_IMPORT_MODE_DICTS = 8,
    WA_IMPORT_MODE_PICK = 16,
    WA_IMPORT_MODE_MULTI = 1024,
};

// Runs an import into `folder` (ending with a separator). `has_list` is the
// caller's list-present flag (none: the folder is looked at). The request,
// valid until the next import, or none when nothing was imported.
wa_import_request* import_wa_files(plat::hwnd owner, int mode, int* has_list, const char* folder,
                                   const char* type_filter);

// Copies a file; with `refuse_overwrite` an existing target is an error. A
// source another program writes is waited for a few seconds, as a second
// writer waits, then refused as being written. Faults go on the error stack
// under "wacopyfile".
void wacopyfile(int refuse_overwrite, const char* source, const char* target);

// ---- the file dialog ("ALTWAOPEN") ----------------------------------------------------------

enum : int {
    WAIMP_NAME_LABEL = 1090,
    WAIMP_FILE_LABEL = 14308,
    WAIMP_NAMES_EDIT = 14305,
    WAIMP_NAMES_LIST = 14306,
    WAIMP_FILES_EDIT = 14307,
    WAIMP_COUNT = 14309,
    WAIMP_RESET = 14310,
    WAIMP_FIND_NOW = 14313,
    WAIMP_HELP = 1038,
    WAIMP_READONLY = 1040,
    WAIMP_DRIVES_LABEL = 1091,
    WAIMP_DRIVES = 1137,
};
// Runs the dialog: filter pairs of description and pattern, each followed
// by '|'; the request receives what was chosen (count 0 when nothing was).
void wa_import_file_dialog(const char* filter, const char* pattern, wa_import_request* request,
                           const char* initial_folder);
intptr_t wa_import_hook(plat::hwnd dialog, unsigned msg, uintptr_t wparam, intptr_t lparam);

// ---- the progress dialog ("REFORMAT_WA_DLG") ----------------------------------------------

enum : int { WAIMP_PROGRESS_TEXT = 14140 };
enum : unsigned { WAIMP_PROGRESS_MSG = 14311 };
// What message 14311 carries: the file's 1-based number, the count, its name.
struct wa_import_progress {
    int number;
    int count;
    const char* name;
};
// Initialisation value not 0: the importing form, else the reading form.
// The dialog open during an import (none between imports).
plat::hwnd wa_import_progress_window();
intptr_t wa_import_progress_proc(plat::hwnd dialog, unsigned msg, uintptr_t wparam, intptr_t lparam);

// ---- names of the files of a folder's list ------------------------------------------------

// The (file name, entry name) pairs of a folder's list for entries of the
// label ("MWELLNAME:" or "MXSECNAME:"), sorted by file name ignoring case.
struct wa_name_pair {
    std::string file;
    std::string name;
};
std::vector<wa_name_pair> wa_read_name_pairs(const std::string& folder, const char* label);
