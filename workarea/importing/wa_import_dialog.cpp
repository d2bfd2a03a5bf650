// The import utility's dialogs: the open-file dialog on the template
// "ALTWAOPEN", which lists the importable files of a folder under their
// well, cross-section or dictionary names (Find Now), and the modeless
// progress dialog "REFORMAT_WA_DLG".
#include "workarea/importing/wa_import.h"

#include "platform/ui/common_dialogs.h"
#include "platform/ui/cursor.h"
#include "platform/ui/dialog.h"
#include "platform/ui/message_box.h"
#include "platform/ui/window.h"
#include "store/base/errors.h"
#include "store/dialogs/dialogs.h"
#include "store/records/record_store.h"
#include "store/well/well_file.h"
#include "store/xsection/xsec_records.h"
#include "workarea/dictionary/data_dict.h"
#include "workarea/list/workarea_list.h"

#include <algorithm>
#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <strings.h>
#include <vector>

namespace {

using namespace plat;

// What the dialog works with: the request it fills and the file names of
// the lines of its names list.
struct import_dialog_data {
    // Belongs to the caller of wa_import_file_dialog and must outlive the dialog.
    wa_import_request* request = nullptr;
    // Index i is line i of the names list, so a line and its file name must be added and cleared
    // together.
    std::vector<std::string> table;
};

std::string lower(std::string s) {
    for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// An empty folder stays empty; adding a separator would turn it into the root.
std::string with_slash(std::string folder) {
    if (!folder.empty() && folder.back() != '/' && folder.back() != '\\') folder += '/';
    return folder;
}

std::string list_line(hwnd dialog, int id, int index) {
    intptr_t n = send_dlg_item_message(dialog, id, lb_gettextlen, uintptr_t(index), 0);
    if (n < 0) return {};
    // The length leaves out the terminator that lb_gettext writes, hence one byte more, which the
    // resize below cuts off again.
    std::string text(size_t(n) + 1, '\0');
    send_dlg_item_message(dialog, id, lb_gettext, uintptr_t(index), reinterpret_cast<intptr_t>(text.data()));
    text.resize(std::strlen(text.c_str()));
    return text;
}

std::string current_folder(hwnd dialog) {
    char folder[1024] = "";
    send_message(dialog, cdm_getfolderpath, sizeof folder, reinterpret_cast<intptr_t>(folder));
    return with_slash(folder);
}

std::vector<int> chosen_lines(hwnd dialog) {
    // The count is negative when the list box reports an error; max keeps that from becoming a
    // huge vector size.
    int n = int(send_dlg_item_message(dialog, WAIMP_NAMES_LIST, lb_getselcount, 0, 0));
    std::vector<int> lines(size_t(std::max(n, 0)));
    if (n > 0)
        send_dlg_item_message(dialog, WAIMP_NAMES_LIST, lb_getselitems, uintptr_t(n),
                              reinterpret_cast<intptr_t>(lines.data()));
    return lines;
}

void clear_names(hwnd dialog, import_dialog_data& d) {
    d.table.clear();
    set_dlg_item_text(dialog, WAIMP_NAMES_EDIT, "");
    set_dlg_item_text(dialog, WAIMP_FILES_EDIT, "");
    send_dlg_item_message(dialog, WAIMP_NAMES_LIST, lb_resetcontent, 0, 0);
}

void set_labels(hwnd dialog, int kind) {
    const char* name = "Data Dictionary Name:";
    const char* file = "Data Dictionary File Name:";
    if (kind == WA_WELL) {
        name = "Well Name:";
        file = "Well File Name:";
    } else if (kind == WA_XSEC) {
        name = "Cross Section Name:";
        file = "Cross Section File Name:";
    } else {
        // For dictionaries the request's kind does not tell wells from cross sections, so the
        // first line of the file-type combo decides: one starting with "Well" gives "Well Data
        // Dictionary Name:", and any other text than the two prefixes keeps the general label.
        char first[256] = "";
        send_dlg_item_message(dialog, fd_type_combo, cb_getlbtext, 0, reinterpret_cast<intptr_t>(first));
        if (std::strncmp(first, "Well", 4) == 0) name = "Well Data Dictionary Name:";
        else if (std::strncmp(first, "X-sec", 5) == 0) name = "X-sec Data Dictionary Name:";
    }
    set_dlg_item_text(dialog, WAIMP_NAME_LABEL, name);
    set_dlg_item_text(dialog, WAIMP_FILE_LABEL, file);
}

// The name a file gives itself: the well identifier, the cross section's
// name or the dictionary's title; empty when it cannot be read.
std::string name_from_file(const std::string& path, int kind) {
    std::string name;
    if (kind == WA_DICT) {
        dd_header header{};
        dd_field* fields = nullptr;
        if (dd_read_header(path.c_str(), &header, &fields) == 0)
            name.assign(header.title, strnlen(header.title, sizeof header.title));
        // Both calls run after a failed read too, which is why fields starts as null.
        // dd_free_fields has to come first, since it is handed the array that free then releases.
        dd_free_fields(header.field_count, fields);
        std::free(fields);
    } else {
        char type[r3_type_name_bytes] = {};
        // The file's type is checked before it is opened as a record file; a file of another kind
        // gives an empty name, and find_now then leaves it out.
        if (!r3_check_magic(path.c_str(), type)) return {};
        const char* wanted = kind == WA_WELL ? "WELLFILE" : "X-SECTION";
        if (::strncasecmp(type, wanted, std::strlen(wanted)) != 0) return {};
        r3_handle h = 0;
        R3OPEN(path.c_str(), &h, R3_MODE_READ);
        // Whether the open worked is judged by the handle alone. The stack is cleared here so that
        // the err_code tests below see only faults of reading the info.
        err_clear();
        if (h <= 0) return {};
        if (kind == WA_WELL) {
            well_info info{};
            WELL_GETINFO(h, &info, WELL_DATA_SET);
            // The identifier is a fixed-size field that may fill its array without a terminator,
            // so strnlen bounds the length.
            if (!err_code()) name.assign(info.identifier, strnlen(info.identifier, sizeof info.identifier));
        } else {
            xsec_info info{};
            xsec_getinfo(h, &info);
            if (!err_code()) name.assign(info.name, strnlen(info.name, sizeof info.name));
        }
        R3CLOSE(&h);
    }
    err_clear();
    return std::string(wa_trim(name));
}

// Rebuilds the names list from the frame's own file list. A file's name comes from the folder's
// list when that has an entry for it, which saves opening the file, and otherwise from the file
// itself. Files that yield no name are left out.
void find_now(hwnd dialog, import_dialog_data& d) {
    clear_names(dialog, d);
    int files = int(send_dlg_item_message(dialog, fd_file_list, lb_getcount, 0, 0));
    if (files <= 0) return;
    const std::string folder = current_folder(dialog);
    // Until store_choice overwrites it, the request's folder is the one to compare with: when the
    // user browses that same folder, files its list already holds are not offered again.
    const bool in_work_area = wa_equal_nocase(folder, with_slash(d.request->folder));
    const int kind = d.request->kind;
    // Initialisation value 0 selects the "Reading files" form. The window and the wait cursor are
    // undone at the end of this function, so a return added in between must undo them as well.
    hwnd progress = files > 5 ? create_dialog_param(nullptr, "REFORMAT_WA_DLG", dialog,
                                                    wa_import_progress_proc, 0)
                              : 0;
    // Stays empty for dictionaries, so each of their names is read from the file.
    std::vector<wa_name_pair> pairs;
    if (kind == WA_WELL || kind == WA_XSEC)
        pairs = wa_read_name_pairs(folder, kind == WA_WELL ? "MWELLNAME:" : "MXSECNAME:");
    hcursor old = set_cursor(load_cursor(nullptr, idc_wait));
    for (int i = 0; i < files; ++i) {
        std::string file = list_line(dialog, fd_file_list, i);
        // Every file of the kind is offered, whatever the length of its name.
        if (wa_equal_nocase(file, wa_list_name)) continue;
        auto pair = std::find_if(pairs.begin(), pairs.end(),
                                 [&](const wa_name_pair& p) { return wa_equal_nocase(p.file, file); });
        std::string name;
        if (pair != pairs.end()) {
            if (in_work_area) continue; // listed in the work area already
            name = pair->name;
        } else {
            name = name_from_file(folder + file, kind);
            if (name.empty()) continue;
        }
        d.table.push_back(file);
        send_dlg_item_message(dialog, WAIMP_NAMES_LIST, lb_addstring, 0, reinterpret_cast<intptr_t>(name.c_str()));
    }
    set_cursor(old);
    char count[32];
    std::snprintf(count, sizeof count, "(%d)", int(d.table.size()));
    set_dlg_item_text(dialog, WAIMP_COUNT, count);
    if (progress) destroy_window(progress);
}

void show_chosen(hwnd dialog, const import_dialog_data& d) {
    std::string names, files;
    for (int line : chosen_lines(dialog)) {
        names += list_line(dialog, WAIMP_NAMES_LIST, line) + " ";
        // The bound check keeps a selected line without a table row from reading past the end.
        if (size_t(line) < d.table.size()) files += d.table[size_t(line)] + " ";
    }
    set_dlg_item_text(dialog, WAIMP_NAMES_EDIT, names.c_str());
    set_dlg_item_text(dialog, WAIMP_FILES_EDIT, files.c_str());
}

// Has to run before end_dialog, because the selection and the folder are read from the dialog's
// windows.
void store_choice(hwnd dialog, import_dialog_data& d) {
    wa_import_request& r = *d.request;
    r.names.clear();
    for (int line : chosen_lines(dialog))
        if (size_t(line) < d.table.size()) r.names.push_back(lower(d.table[size_t(line)]));
    // Counted from the names stored, not from the selected lines, so count and names always agree
    // here.
    r.count = int(r.names.size());
    r.folder = current_folder(dialog);
    d.table.clear();
}

void typed_name(hwnd dialog) {
    // Setting the text from show_chosen or clear_names can raise en_change too; only a change made
    // while the user is in the field may scroll the list.
    if (get_focus() != get_dlg_item(dialog, WAIMP_NAMES_EDIT)) return;
    std::string text = dlg_item_text(dialog, WAIMP_NAMES_EDIT);
    // Start index -1 searches from the top for a line that begins with the typed text. The match
    // is only scrolled to the top, not selected, so typing does not change what will be imported.
    intptr_t at = send_dlg_item_message(dialog, WAIMP_NAMES_LIST, lb_findstring, uintptr_t(-1),
                                        reinterpret_cast<intptr_t>(text.c_str()));
    if (at >= 0) send_dlg_item_message(dialog, WAIMP_NAMES_LIST, lb_settopindex, uintptr_t(at), 0);
    // With the frame's name field empty, an OK straight after typing takes the branch in command
    // that keeps the dialog open.
    set_dlg_item_text(dialog, fd_name_edit, "");
}

// Handles the controls of the template. 1 means the message is dealt with here; 0 passes it on to
// the frame's own handling.
intptr_t command(hwnd dialog, import_dialog_data& d, int id, unsigned code) {
    switch (id) {
    case WAIMP_FIND_NOW:
        find_now(dialog, d);
        return 1;
    case WAIMP_NAMES_LIST:
        if (code == lbn_selchange) show_chosen(dialog, d);
        if (code == lbn_dblclk) {
            store_choice(dialog, d);
            end_dialog(dialog, 1);
        }
        return 1;
    case WAIMP_NAMES_EDIT:
        if (code == en_change) typed_name(dialog);
        return 1;
    case idc_ok:
        // An empty name field means nothing to accept: the two edits are blanked and the dialog
        // stays open, with the request untouched.
        if (dlg_item_text(dialog, fd_name_edit).empty()) {
            set_dlg_item_text(dialog, WAIMP_NAMES_EDIT, "");
            set_dlg_item_text(dialog, WAIMP_FILES_EDIT, "");
            return 1;
        }
        store_choice(dialog, d);
        end_dialog(dialog, 1);
        return 1;
    case idc_cancel:
        d.table.clear();
        end_dialog(dialog, 0);
        return 1;
    case fd_folder_list:
    case WAIMP_DRIVES:
    case WAIMP_RESET:
        if ((id == fd_folder_list && code != lbn_dblclk) || (id == WAIMP_DRIVES && code != cbn_selchange))
            return 0;
        // The rows belong to the folder being left. store_choice pairs the names with the folder
        // current at closing, so rows kept here would be joined to the wrong folder.
        clear_names(dialog, d);
        set_dlg_item_text(dialog, WAIMP_COUNT, " ");
        return 0; // the frame changes the folder
    default:
        return 0;
    }
}

// Declared apart from its definition to carry the format attribute, which lets the compiler check
// the arguments against the format. Text beyond 2047 characters is cut; line ends are passed in by
// the callers.
std::string crlf_text(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string crlf_text(const char* format, ...) {
    char text[2048];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    return text;
}

} // namespace

intptr_t wa_import_hook(hwnd dialog, unsigned msg, uintptr_t wparam, intptr_t lparam) {
    if (msg == wm_initdialog) {
        auto* ofn = reinterpret_cast<open_file_name*>(lparam);
        auto* d = reinterpret_cast<import_dialog_data*>(ofn->cust_data);
        // Kept with the window because later messages do not bring the open_file_name along.
        set_window_data(dialog, ofn->cust_data);
        set_focus(dialog);
        set_labels(dialog, d->request->kind);
        // Emptied at the start, so a cancelled dialog leaves count 0 as the sign that nothing was
        // chosen.
        d->request->count = 0;
        d->request->names.clear();
        clear_names(dialog, *d);
        return 0;
    }
    auto* d = reinterpret_cast<import_dialog_data*>(get_window_data(dialog));
    // Messages that come before wm_initdialog or after wm_destroy find no data and go to the
    // frame.
    if (!d) return 0;
    switch (msg) {
    case wm_command:
        return command(dialog, *d, loword(wparam), hiword(wparam));
    case wm_destroy:
        d->table.clear();
        // The data is a local of wa_import_file_dialog, so the window must not keep a pointer to
        // it.
        set_window_data(dialog, 0);
        return 0;
    default:
        return 0;
    }
}

void wa_import_file_dialog(const char* filter, const char* pattern, wa_import_request* request,
                           const char* initial_folder) {
    // The frame wants strings split by null characters, with an empty one as the end. "Wells|*.w|"
    // becomes Wells, null, *.w, null, and the pushed null closes the list.
    std::string pairs = filter ? filter : "";
    std::replace(pairs.begin(), pairs.end(), '|', '\0');
    pairs.push_back('\0');
    // Serves both ways: the pattern goes in as the first content of the name field, and the frame
    // writes its result here.
    char file[1000] = "";
    std::snprintf(file, sizeof file, "%s", pattern ? pattern : "*.*");
    char title[1024] = "";
    // Trailing separators are cut before use, so "/data/" becomes "/data", while a lone "/" stays
    // because the loop stops at one character.
    std::string folder = initial_folder ? initial_folder : "";
    while (folder.size() > 1 && (folder.back() == '/' || folder.back() == '\\')) folder.pop_back();
    import_dialog_data data;
    data.request = request;
    open_file_name ofn;
    ofn.owner = 0;
    ofn.filter = pairs.c_str();
    ofn.filter_index = 1;
    ofn.file = file;
    ofn.max_file = sizeof file;
    ofn.file_title = title;
    ofn.max_file_title = sizeof title;
    ofn.initial_dir = folder.c_str();
    // Without these two flags the frame ignores hook and template_name.
    ofn.flags = ofn_enablehook | ofn_enabletemplate;
    ofn.cust_data = reinterpret_cast<intptr_t>(&data);
    ofn.hook = wa_import_hook;
    ofn.template_name = "ALTWAOPEN";
    ofn.title = request->kind == WA_WELL   ? "Import Velk Wells"
                : request->kind == WA_XSEC ? "Import Velk Cross Section Files"
                                           : "Import File";
    // The return value is not needed: the hook has put the outcome into the request, with count 0
    // for a cancel.
    get_open_file_name(&ofn);
}

intptr_t wa_import_progress_proc(hwnd dialog, unsigned msg, uintptr_t, intptr_t lparam) {
    const char cr = '\r', lf = '\n';
    switch (msg) {
    case wm_initdialog: {
        const char* what = lparam ? "Importing files" : "Reading files";
        std::string text = crlf_text("%c%c%s.......%c%c%c%c                         Please Wait......",
                                     cr, lf, what, cr, lf, cr, lf);
        set_dlg_item_text(dialog, WAIMP_PROGRESS_TEXT, text.c_str());
        return 1;
    }
    case WAIMP_PROGRESS_MSG: {
        auto* p = reinterpret_cast<const wa_import_progress*>(lparam);
        // The struct is read before the call returns and no pointer to it is kept, so a sender may
        // use a local one.
        if (!p) return 0;
        std::string text =
            crlf_text("%c%cImporting file:     %d  of  %d%c%c%c%c                    %s ......", cr, lf,
                      p->number, p->count, cr, lf, cr, lf, p->name ? p->name : "");
        set_dlg_item_text(dialog, WAIMP_PROGRESS_TEXT, text.c_str());
        return 1;
    }
    default:
        return 0;
    }
}

std::vector<wa_name_pair> wa_read_name_pairs(const std::string& folder, const char* label) {
    std::vector<wa_name_pair> pairs;
    wa_list_image image;
    // A folder without a readable list is no fault here: the caller gets no pairs, and find_now
    // then asks each file for its name.
    if (!wa_read_list(folder.c_str(), &image)) {
        err_clear();
        return pairs;
    }
    // The bracket ties the label to the start of the entry, so the same text further inside an
    // entry does not count.
    const std::string wanted = std::string("[") + label;
    for (const wa_entry& e : image.entries) {
        if (e.compare(0, wanted.size(), wanted) != 0) continue;
        std::string file(wa_trim(wa_label_value(e, "MFILENAME:", 1023)));
        if (file.empty()) continue;
        std::string name(wa_trim(wa_label_value(e, label, 49)));
        pairs.push_back({file, name});
    }
    std::sort(pairs.begin(), pairs.end(), [](const wa_name_pair& a, const wa_name_pair& b) {
        return ::strcasecmp(a.file.c_str(), b.file.c_str()) < 0;
    });
    return pairs;
}
