// The small dialogs of the work-area library: the delete question, the
// sort order, the name of an item being imported and the well identifier.
// The project-mode question lives with project mode (workarea/list).
#pragma once
#include "platform/ui/messages.h"
#include "store/well/dd_codec.h"
#include "store/well/well_header.h"
#include "workarea/selector/wa_sort.h"

#include <optional>
#include <string>
#include <vector>

// ---- "File Deletion" (WA_DELETE_DLG) ---------------------------------------------------

enum : int {
    WA_DELETE_TEXT = 14201,
    WA_DELETE_YES = 14202,
    WA_DELETE_NO = 14203,
    WA_DELETE_YES_ALL = 14204,
};
// Asks, name by name, whether the item goes; the names of the items the
// user keeps are emptied (reset). 1 when the dialog ran; -1 when it could
// not be shown (the fault shown under "delete_question"). The owner is the
// selector's caller (wa_owner_window).
int delete_question(plat::hinstance unused, const char* kind_text,
                    std::vector<std::optional<std::string>>* names);
intptr_t wa_delete_dlg(plat::hwnd dialog, unsigned msg, uintptr_t wparam, intptr_t lparam);

// ---- "Sort Order" (SORT_BY_DIALOG) -------------------------------------------------------

enum : int {
    WA_SORT_TYPE = 14030,
    WA_SORT_TYPE_LABEL = 14031,
    WA_SORT_KEY_FIRST = 14032,   // ten key lists, 14032 to 14041
    WA_SORT_HELP = 14042,
    WA_SORT_ASC_FIRST = 14043,   // 14043 to 14052
    WA_SORT_DESC_FIRST = 14053,  // 14053 to 14062
    WA_SORT_CLEAR = 14063,
    WA_SORT_DEFAULT = 14064,
    WA_SORT_RELOAD = 14065,
    WA_SORT_OK = 14160,
    WA_SORT_CANCEL = 14161,
};
// The initialisation value is the caller's wa_sort_state, which OK writes
// back with `changed` set when the user changed the order; both OK and
// Cancel end the dialog with IDOK.
intptr_t wa_sort_dlg(plat::hwnd dialog, unsigned msg, uintptr_t wparam, intptr_t lparam);

// ---- "Edit ..." (EDIT_ENT_DLG) -------------------------------------------------------------

enum : int { WA_NAME_LABEL = 14120, WA_NAME_EDIT = 14121, WA_NAME_HELP = 14122, WA_NAME_DEFAULT = 14123 };
struct wa_name_request {
    int kind = 1;              // 0 cross section, 1 well, other: data dictionary
    int regenerated = 0;       // out: a new file name was made
    int result = 0;            // out: 1 OK, 0 Cancel
    char name[30] = {};        // in and out, 27 characters typed at most
    char file[1024] = {};      // in and out
    std::string folder;        // the work area
    const data_dict* dict = nullptr;
    const ddinfo_entry* list = nullptr;
    int list_count = 0;
};
intptr_t wa_name_dlg(plat::hwnd dialog, unsigned msg, uintptr_t wparam, intptr_t lparam);

// ---- "Well ID" (CHANGE_WELLID_DLG) ---------------------------------------------------------

enum : int { WELLID_EDIT = 14171, WELLID_HELP = 14172, WELLID_DEFAULT = 14173 };
// The initialisation value is the identifier buffer (28 bytes), which holds
// the confirmed identifier when the dialog ends (with 0).
intptr_t chgwelid(plat::hwnd dialog, unsigned msg, uintptr_t wparam, intptr_t lparam);

