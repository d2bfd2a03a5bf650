// The work-area selector's commands: the entry list and name edit, folders
// and workspaces, Sort, Delete, Print, Help, Import, the chosen-well lists
// of modes 16 and 1024, OK and Cancel, and the end of the dialog.
#include "platform/sys/paths.h"
#include "platform/ui/common_dialogs.h"
#include "platform/ui/cursor.h"
#include "platform/ui/dialog.h"
#include "platform/ui/message_box.h"
#include "platform/ui/window.h"
#include "store/dialogs/dialogs.h"
#include "store/dialogs/dirsel.h"
#include "store/base/errors.h"
#include "store/dialogs/help.h"
#include "store/base/settings.h"
#include "workarea/list/wa_create.h"
#include "workarea/selector/wa_dialogs.h"
#include "workarea/list/wa_fields.h"
#include "workarea/selector/wa_print.h"
#include "workarea/list/wa_rebuild.h"
#include "workarea/selector/wa_selector_ids.h"
#include "workarea/selector/wa_selector_internal.h"

#include <algorithm>
#include <cstring>

using namespace plat;

namespace {

// Turns the selector's control messages into actions on one shared wasel_state. wasl_command picks
// a handler by control number, and a handler that changes the list reloads it through
// _update_wasl_data, then refreshes the caption, details and count. A row number in the entry list
// indexes s.entries, and a row in the chosen list indexes s.chosen, so each pair must change
// together. OK and Cancel tell the workers to stop before they end the dialog, and wasl_destroy
// then waits for them and releases the state. Folder changes are mostly posted back as a command,
// so the reload runs after the current message has been dealt with.
constexpr const char* proc_name = "WorkAreaSelDlgProc()";

hwnd item(const wasel_state& s, int id) {
    return get_dlg_item(s.dialog, id);
}

void enable(const wasel_state& s, int id, bool on) {
    enable_window(item(s, id), on);
}

// Gives an empty string when the list reports an error for the line, such as a row that does not
// exist. The buffer has one character more than the reported length because lb_gettext also writes
// the terminator, which the last resize cuts off again.
std::string list_text(hwnd dialog, int id, int line) {
    intptr_t n = send_dlg_item_message(dialog, id, lb_gettextlen, uintptr_t(line), 0);
    if (n < 0) return {};
    std::string text(size_t(n) + 1, '\0');
    send_dlg_item_message(dialog, id, lb_gettext, uintptr_t(line),
                          reinterpret_cast<intptr_t>(text.data()));
    text.resize(size_t(n));
    return text;
}

// The multiple-selection list has no single current row to set, so its selection is first cleared
// (index -1 means all rows) and then set on the one line. Without the clearing step the old rows
// would stay selected beside the new one.
void select_only(wasel_state& s, int line) {
    if (s.list_id == WASL_LIST_SINGLE) {
        send_dlg_item_message(s.dialog, s.list_id, lb_setcursel, uintptr_t(line), 0);
    } else {
        send_dlg_item_message(s.dialog, s.list_id, lb_setsel, 0, -1);
        send_dlg_item_message(s.dialog, s.list_id, lb_setsel, 1, line);
    }
}

// Builds the path from the FILENAME field, not from the text shown in the list. An out-of-range
// line gives an empty path, which grow_and_add then ignores.
std::string line_file_path(const wasel_state& s, int line) {
    if (line < 0 || line >= int(s.entries.size())) return {};
    std::string file;
    wa_get_field(&file, s.entries[size_t(line)], "FILENAME");
    return wa_item_path(s.folder, std::string(wa_trim(file)));
}

// ---- the entry list -------------------------------------------------------------------------

int current_of(wasel_state& s) {
    if (s.list_id == WASL_LIST_SINGLE)
        return int(send_dlg_item_message(s.dialog, s.list_id, lb_getcursel, 0, 0));
    // With several rows selected, the last one reported counts as the current line; -1 means
    // nothing is selected, as in the single list.
    std::vector<int> lines = wasl_selected_lines(s);
    return lines.empty() ? -1 : lines.back();
}

// A selection change: the current line follows, its details are asked for.
// False when the change left nothing selected.
bool follow_selection(wasel_state& s) {
    int line = current_of(s);
    if (line < 0) {
        // The list left without a selection gets the previous line back, so current_line and the
        // details on show still match a selected row.
        if (s.list_id == WASL_LIST_MULTI)
            send_dlg_item_message(s.dialog, s.list_id, lb_setsel, 1, s.previous_line);
        else
            send_dlg_item_message(s.dialog, s.list_id, lb_setcursel, uintptr_t(s.previous_line), 0);
        return false;
    }
    s.current_line = s.previous_line = line;
    set_dlg_item_text(s.dialog, WASL_NAME_EDIT, list_text(s.dialog, s.list_id, line).c_str());
    wasl_request_line(s, line, 1);
    return true;
}

// Adds a path to s.chosen and its text to the WASL_CHOSEN list in one step, which keeps row n of
// that list equal to s.chosen[n]. An empty path is dropped before either is touched. There is no
// check for duplicates: a well added twice is listed twice.
void grow_and_add(wasel_state& s, const std::string& path, const std::string& text) {
    if (path.empty()) return;
    if (s.chosen.size() == s.chosen.capacity()) s.chosen.reserve(s.chosen.size() + 10);
    s.chosen.push_back(path);
    send_dlg_item_message(s.dialog, WASL_CHOSEN, lb_addstring, 0,
                          reinterpret_cast<intptr_t>(text.c_str()));
    // Scrolls so that the row just added is in view.
    int last = int(s.chosen.size()) - 1;
    send_dlg_item_message(s.dialog, WASL_CHOSEN, lb_settopindex, uintptr_t(last), 0);
}

void add_chosen(wasel_state& s, int line) {
    if (!s.has_list) return;
    grow_and_add(s, line_file_path(s, line), list_text(s.dialog, s.list_id, line));
}

// The choice is taken: the paths, the folder back to the caller, the end.
bool take_choice(wasel_state& s, bool save_format) {
    if (get_file_selections(s) == -1) return false;
    if (err_code()) {
        err_trace(proc_name, "%s", "ERROR: Returned from get_file_selections()");
        return false;
    }
    if (s.mode != WASEL_WELLS_PICK && s.caller_folder)
        std::snprintf(s.caller_folder, wasel_folder_size, "%s", s.folder.c_str());
    // An empty choice only warns and returns false; the dialog stays open with its workers still
    // running, so the user can select again.
    if (s.names.empty()) {
        err_warn_clear(proc_name, 3000068, nullptr, nullptr);
        return false;
    }
    if (save_format && s.mode != WASEL_DICTS) wasl_save_import_choice(s);
    // From here the dialog is certain to end. The workers are told to stop first, and end_code
    // records the same result that end_dialog is given.
    wasl_stop_threads(s);
    s.end_code = 1;
    end_dialog(s.dialog, 1);
    return true;
}

// A double click depends on the mode: with a chosen list it adds the row to that list, and in the
// other modes it acts as OK, except that the import format is not saved. The return value 1 means
// handled.
intptr_t entry_list(wasel_state& s, unsigned code) {
    if (code == lbn_selchange) {
        follow_selection(s);
        return 1;
    }
    if (code != lbn_dblclk) return 0;
    if (s.mode == WASEL_WELLS_PICK || s.mode == WASEL_WELLS_MULTI) {
        if (follow_selection(s)) add_chosen(s, s.current_line);
        return 1;
    }
    take_choice(s, false);
    return 1;
}

void name_edit(wasel_state& s) {
    // The edit also reports a change when the code itself writes to it, as follow_selection does.
    // Only typing, when the edit has the focus, may move the selection; otherwise a row chosen in
    // the list could be replaced by the first row with the same beginning.
    if (get_focus() != item(s, WASL_NAME_EDIT)) return;
    char text[30] = "";
    get_dlg_item_text(s.dialog, WASL_NAME_EDIT, text, sizeof text);
    // Finds the first row that begins with the typed text; the start index -1 makes the search
    // begin at the top. The buffer holds 29 characters and a terminator, so longer input is
    // matched on its first 29 characters.
    intptr_t found = send_dlg_item_message(s.dialog, s.list_id, lb_findstring, uintptr_t(-1),
                                           reinterpret_cast<intptr_t>(text));
    if (found < 0) return;
    int line = int(found);
    send_dlg_item_message(s.dialog, s.list_id, lb_settopindex, uintptr_t(line), 0);
    std::vector<int> selected = wasl_selected_lines(s);
    // When the match is already the only selected row, nothing is selected or requested again, so
    // further typing within the same name causes no new detail requests.
    if (selected.size() == 1 && selected[0] == line) return;
    select_only(s, line);
    s.current_line = s.previous_line = line;
    wasl_request_line(s, line, 0);
}

// ---- folders ----------------------------------------------------------------------------------

void folder_changed(wasel_state& s) {
    // Inside the common file dialog the frame knows the current folder, so it is read from there.
    // In project mode s.folder was already set, for example by the workspace list, and must not be
    // overwritten.
    if (!s.project_mode && s.file_frame) {
        char shown[1024] = "";
        send_message(s.dialog, cdm_getfolderpath, sizeof shown, reinterpret_cast<intptr_t>(shown));
        s.folder = shown;
        // The folder is kept with a closing slash, so "/data/wells" becomes "/data/wells/".
        if (!s.folder.empty() && s.folder.back() != '/') s.folder += '/';
    }
    // Must be set before the reload: it makes _update_wasl_data read the sort settings of the new
    // folder instead of carrying over those of the old one.
    s.reload_sort = true;
    set_dlg_item_text(s.dialog, WASL_PATH_LABEL, wasl_show_folder(s.folder).c_str());
    // Only a negative result is a failure. A folder without a work-area list gives 1 and goes on
    // below with has_list false.
    if (_update_wasl_data(s) < 0) {
        err_show_clear(proc_name, ERR_PASS, nullptr, nullptr);
        return;
    }
    wasl_set_captions(s);
    send_dlg_item_message(s.dialog, WASL_INFO_LIST, lb_resetcontent, 0, 0);
    if (s.has_list) {
        enable(s, idc_ok, true);
        if (!s.entries.empty()) {
            set_dlg_item_text(s.dialog, WASL_NAME_EDIT, wa_entry_first_value(s.entries[0]).c_str());
            wasl_request_line(s, 0, 1);
        }
    } else {
        send_dlg_item_message(s.dialog, WASL_INFO_LIST, lb_addstring, 0,
                              reinterpret_cast<intptr_t>("No Workarea List"));
    }
    if (s.entries.empty()) set_dlg_item_text(s.dialog, WASL_NAME_EDIT, " ");
    // Comes last because it sets OK, Delete and Sort from the number of entries and so has the
    // final word on them. The blank text is shown as the count when the folder has no list.
    wasl_show_count(s, "    ");
}

void new_directory(wasel_state& s) {
    char shown[1024] = "";
    send_message(s.dialog, cdm_getfolderpath, sizeof shown, reinterpret_cast<intptr_t>(shown));
    intptr_t r = modal_parm_dialog(dirsel_newdir_dlg, DIRSEL_NEWDIR_TEMPLATE, s.dialog,
                                   reinterpret_cast<intptr_t>(shown));
    // Errors left by the folder dialog are dropped here, so that a later err_code() check does not
    // take them for its own.
    err_clear();
    if (r != idc_ok) return;
    // The frame must move to the new folder before the posted command runs, because folder_changed
    // asks the frame for its path.
    send_message(s.dialog, cdm_setfolder, 0, reinterpret_cast<intptr_t>(dirsel_new_folder()));
    post_message(s.dialog, wm_command, WASL_CMD_FOLDER_CHANGED, 0);
}

// ---- sort, delete, help ---------------------------------------------------------------------

void refill_after_sort(wasel_state& s) {
    if (_update_wasl_data(s) < 0) err_show_clear(proc_name, ERR_PASS, nullptr, nullptr);
    if (!s.entries.empty()) wasl_request_line(s, 0, 0);
    wasl_show_count(s, "     ");
}

void sort_command(wasel_state& s) {
    // Cleared first, so that after the dialog the flag tells about this run only.
    s.sort.changed = false;
    intptr_t r = modal_parm_dialog(wa_sort_dlg, "SORT_BY_DIALOG", wa_owner_window(1, s.dialog),
                                   reinterpret_cast<intptr_t>(&s.sort));
    if (r == -1) {
        err_show_clear(proc_name, ERR_PASS, "ERROR: Failed To Open Sort By Window.", nullptr);
        return;
    }
    if (err_code()) {
        err_show_clear(proc_name, ERR_PASS, "ERROR: Returned From Sort By Dialog.", nullptr);
        return;
    }
    // The question only decides whether the new order is written to the folder. Answering no, or a
    // failed write, still leads to refill_after_sort, so the order applies to the list on show.
    if (s.sort.changed && err_ask_clear("Sort File Save", 3000054, nullptr, nullptr, 2) == 1) {
        if (!wa_sort_write(s.folder.c_str(), s.sort)) err_show_clear(proc_name, ERR_PASS, nullptr, nullptr);
    }
    refill_after_sort(s);
}

void delete_command(wasel_state& s) {
    if (!s.has_list || s.entries.empty()) return;
    if (s.mode != WASEL_WELLS && s.mode != WASEL_XSECS && s.mode != WASEL_DICTS) return;
    int line = wasl_delete_selected(s);
    // The value -2 means nothing was deleted, so no reload is needed. -1 means the last entry
    // went, and 0 or more is the line to select next.
    if (line <= -2) return;
    if (_update_wasl_data(s) < 0) {
        err_show_clear(proc_name, ERR_PASS, nullptr, nullptr);
        return;
    }
    wasl_set_captions(s);
    if (s.has_list && line >= 0 && line < int(s.entries.size())) {
        // The reload selected row 0, so the line near the deleted entry is selected again, and the
        // edit, scroll position and details follow it.
        select_only(s, line);
        s.current_line = s.previous_line = line;
        set_dlg_item_text(s.dialog, WASL_NAME_EDIT, list_text(s.dialog, s.list_id, line).c_str());
        send_dlg_item_message(s.dialog, s.list_id, lb_settopindex, uintptr_t(line), 0);
        wasl_request_line(s, line, 1);
    } else {
        // With no line left an empty detail request is posted directly, since wasl_request_line
        // drops a request without a valid line as long as a list exists.
        s.workers->wasl_post_request(s.dialog, nullptr, s.mode, s.folder, 0);
        set_dlg_item_text(s.dialog, WASL_NAME_EDIT, "");
    }
    wasl_show_count(s, "(0)");
}

void help_command(const wasel_state& s) {
    // The type filter is compared with its padding: "XSEC" and four blanks, eight characters in
    // all. A page without a topic opens no help.
    wasl_help_page h = wasl_help_for(s.mode, s.type_filter == "XSEC    ", s.project_mode,
                                     s.workspace_list);
    if (h.topic) help_show(s.dialog, nullptr, HELP_TOPIC, uintptr_t(h.topic), h.page);
}

// ---- import ------------------------------------------------------------------------------------

void refresh_after_import(wasel_state& s, const std::string& new_name, bool from_worker) {
    if (_update_wasl_data(s) < 0) {
        err_show_clear(proc_name, ERR_PASS, nullptr, nullptr);
        return;
    }
    wasl_set_captions(s);
    int count = int(s.entries.size());
    int line = -1;
    std::string name = new_name;
    if (!name.empty() && count > 0) {
        intptr_t found = send_dlg_item_message(s.dialog, s.list_id, lb_findstring, 0,
                                               reinterpret_cast<intptr_t>(name.c_str()));
        line = int(found);
    }
    if (line < 0) {
        line = 0;
        name.clear();
    }
    if (count > 0) {
        select_only(s, line);
        send_dlg_item_message(s.dialog, s.list_id, lb_settopindex, uintptr_t(line), 0);
        s.current_line = s.previous_line = line;
        std::string shown = !name.empty() ? name : list_text(s.dialog, s.list_id, line);
        set_dlg_item_text(s.dialog, WASL_NAME_EDIT, shown.c_str());
        wasl_request_line(s, line, 1);
    }
    (void)from_worker;
    wasl_show_count(s, "(0)");
}

void import_command(wasel_state& s) {
    int index = int(send_dlg_item_message(s.dialog, WASL_FORMAT, cb_getcursel, 0, 0));
    // Format index 0, no format selected, and every import of dictionaries go to the worker, which
    // runs on after this method returns. The other formats call the launcher below and wait for
    // its result.
    if (s.mode == WASEL_DICTS || index <= 0) {
        wasl_workers::import_job job;
        job.dialog = s.dialog;
        // The single-pick mode differs only in how wells are chosen, so its import runs as one of
        // plain wells.
        job.kind = s.mode == WASEL_WELLS_PICK ? WASEL_WELLS : s.mode;
        job.has_list = nullptr;
        job.folder = s.folder;
        job.type_filter = s.type_filter;
        // A job that is not accepted leaves the dialog as it was; the controls are disabled only
        // once the import has started.
        if (!s.workers->start_import(std::move(job))) return;
        s.busy = true;
        wasl_enable_controls(s, false);
        return;
    }
    // Format 7 is the one whose button reads "View", and it needs no work-area list. Any other
    // format asks first and creates the list, since the folder has none to import into.
    if (!s.has_list && index != 7) {
        if (err_ask_clear(proc_name, 3000058, nullptr, nullptr, 2) != 1) return;
        create_work_area(s.folder.c_str());
        if (err_code()) {
            err_show_clear(proc_name, ERR_PASS, "ERROR OCCURRED IN CREATING WORK AREA LIST", nullptr);
            return;
        }
        send_dlg_item_message(s.dialog, WASL_INFO_LIST, lb_resetcontent, 0, 0);
        s.has_list = true;
    }
    wa_import_launcher l = wasl_launcher();
    std::string new_name;
    // A launcher without proc_import counts as result 0, which means nothing was imported and the
    // list needs no reload.
    int result = l.proc_import ? l.proc_import(s.dialog, nullptr, index, s.folder.c_str(), &new_name) : 0;
    if (result == 0) return;
    refresh_after_import(s, new_name, false);
}

void import_done(wasel_state& s) {
    // Flag 2 is the one state in which a result is collected; a command arriving in any other
    // state is ignored.
    if (!s.workers || s.workers->import_flag() != 2) return;
    wasl_enable_controls(s, true);
    std::unique_ptr<wa_import_result> result = s.workers->finish_import();
    if (!result) return;
    refresh_after_import(s, result->select_name, true);
}

// ---- the chosen wells ----------------------------------------------------------------------------

void add_command(wasel_state& s) {
    int line = current_of(s);
    if (line >= 0) {
        set_dlg_item_text(s.dialog, WASL_NAME_EDIT, list_text(s.dialog, s.list_id, line).c_str());
        wasl_request_line(s, line, 1);
    }
    if (!s.has_list) return;
    std::vector<int> lines = wasl_selected_lines(s);
    // Makes room once for the whole selection, and for at least ten more paths, so that the loop
    // does not have to grow the vector row by row.
    s.chosen.reserve(s.chosen.size() + std::max<size_t>(lines.size(), 10));
    for (int l : lines)
        add_chosen(s, l);
}

// s.chosen holds only paths, so the text of each row is fetched again through openwell. Errors are
// cleared and a row is added even for a well that gives no id; skipping it would shift the later
// rows against s.chosen.
void refill_chosen(wasel_state& s) {
    send_dlg_item_message(s.dialog, WASL_CHOSEN, lb_resetcontent, 0, 0);
    for (const std::string& path : s.chosen) {
        std::string id;
        openwell(path.c_str(), &id);
        err_clear();
        send_dlg_item_message(s.dialog, WASL_CHOSEN, lb_addstring, 0,
                              reinterpret_cast<intptr_t>(id.c_str()));
    }
    int last = int(s.chosen.size()) - 1;
    if (last >= 0) {
        send_dlg_item_message(s.dialog, WASL_CHOSEN, lb_settopindex, uintptr_t(last), 0);
        send_dlg_item_message(s.dialog, WASL_CHOSEN, lb_setsel, 1, last);
    }
}

void remove_command(wasel_state& s) {
    if (s.mode == WASEL_WELLS_PICK) {
        int line = int(send_dlg_item_message(s.dialog, WASL_CHOSEN, lb_getcursel, 0, 0));
        if (line < 0 || line >= int(s.chosen.size())) return;
        s.chosen.erase(s.chosen.begin() + line);
        send_dlg_item_message(s.dialog, WASL_CHOSEN, lb_deletestring, uintptr_t(line), 0);
        // Selects the row that moved up into the gap, or the new last row. With five rows,
        // removing row 4 selects row 3; removing the only row gives -1 and selects nothing.
        int next = std::min(line, int(s.chosen.size()) - 1);
        if (next >= 0) send_dlg_item_message(s.dialog, WASL_CHOSEN, lb_setcursel, uintptr_t(next), 0);
    } else {
        intptr_t n = send_dlg_item_message(s.dialog, WASL_CHOSEN, lb_getselcount, 0, 0);
        std::vector<int> sel(size_t(std::max<intptr_t>(n, 0)));
        if (n > 0)
            send_dlg_item_message(s.dialog, WASL_CHOSEN, lb_getselitems, uintptr_t(n),
                                  reinterpret_cast<intptr_t>(sel.data()));
        // Erases from the highest row down, because each erase shifts the rows behind it. With
        // rows 1 and 3 selected, 3 goes first and 1 still names the same well; this relies on the
        // list reporting its selection in ascending order.
        for (auto it = sel.rbegin(); it != sel.rend(); ++it)
            if (*it < int(s.chosen.size())) s.chosen.erase(s.chosen.begin() + *it);
        refill_chosen(s);
    }
    if (s.chosen.empty()) enable(s, WASL_REMOVE, false);
}

void format_changed(wasel_state& s) {
    int index = int(send_dlg_item_message(s.dialog, WASL_FORMAT, cb_getcursel, 0, 0));
    // wasl_format_index is shared outside this dialog's state and keeps the last format. An
    // unchanged or missing selection leaves both it and the button text alone.
    if (index < 0 || index == wasl_format_index) return;
    wasl_format_index = index;
    set_dlg_item_text(s.dialog, WASL_IMPORT, index == 7 ? "View" : "Import");
}

void cancel_command(wasel_state& s) {
    wasl_stop_threads(s);
    // Cancelling empties the result for the caller, except in WASEL_WELLS_MULTI, where names and
    // count stay as they stand. The import format is remembered even when the dialog is cancelled.
    if (s.mode != WASEL_WELLS_MULTI) {
        s.names.clear();
        s.count = 0;
    }
    if (s.mode != WASEL_DICTS) wasl_save_import_choice(s);
    s.end_code = wasel_cancelled;
    end_dialog(s.dialog, wasel_cancelled);
}

} // namespace

// ---- shared ----------------------------------------------------------------------------------------

void wasl_request_line(wasel_state& s, int line, int owner_edit) {
    if (!s.workers) return;
    const std::string* entry =
        s.has_list && line >= 0 && line < int(s.entries.size()) ? &s.entries[size_t(line)] : nullptr;
    if (s.has_list && !entry) return;
    s.workers->wasl_post_request(s.dialog, entry, s.mode, s.folder, owner_edit);
}

// none_text appears only when the folder has no list; an existing but empty list shows "(0)". OK,
// Delete and Sort need at least one entry, Delete is also off in the single-pick mode and Sort off
// for dictionaries.
void wasl_show_count(wasel_state& s, const char* none_text) {
    bool any = !s.entries.empty();
    char text[32];
    if (any)
        std::snprintf(text, sizeof text, "(%d)", int(s.entries.size()));
    else
        std::snprintf(text, sizeof text, "%s", s.has_list ? "(0)" : none_text);
    set_dlg_item_text(s.dialog, WASL_COUNT, text);
    enable(s, idc_ok, any);
    enable(s, WASL_DELETE, any && s.mode != WASEL_WELLS_PICK);
    enable(s, WASL_SORT, any && s.mode != WASEL_DICTS);
}

// May be called repeatedly: threads_told lets only the first call through, so OK or Cancel
// followed by wasl_destroy stops the workers once. It does not wait for them; wasl_destroy does.
void wasl_stop_threads(wasel_state& s) {
    if (s.threads_told || !s.workers) return;
    s.threads_told = true;
    s.workers->stop();
}

void wasl_save_import_choice(const wasel_state& s) {
    int index = int(send_dlg_item_message(s.dialog, WASL_FORMAT, cb_getcursel, 0, 0));
    if (index < 0) return;
    std::string text = list_text(s.dialog, WASL_FORMAT, index);
    intptr_t n = send_dlg_item_message(s.dialog, WASL_FORMAT, cb_getlbtextlen, uintptr_t(index), 0);
    // Makes room for the text and its terminator; a negative length from the combo box counts as
    // 0. After the read the string is cut at the terminator.
    text.assign(size_t(std::max<intptr_t>(n, 0)) + 1, '\0');
    send_dlg_item_message(s.dialog, WASL_FORMAT, cb_getlbtext, uintptr_t(index),
                          reinterpret_cast<intptr_t>(text.data()));
    text.resize(std::strlen(text.c_str()));
    const char* keys[] = {"CUR_WAIMPORT"};
    const char* values[] = {text.c_str()};
    char* path = mdl_sys_ini_path();
    // Having no settings path counts as a failed write. The path belongs to this method and is
    // released either way, as free accepts null. A failure is only reported, and the caller
    // carries on ending the dialog.
    int written = path ? WRITE_INI_SYS("K47", keys, values, 1, path, 0) : 0;
    std::free(path);
    if (written != 1) {
        err_clear();
        message_box(0, "Could not update import selection.", "Configuration Write Error", mb_ok);
    }
}

void wasl_enable_controls(const wasel_state& s, bool on) {
    static const int ids[] = {WASL_NAME_EDIT, WASL_LIST_MULTI, WASL_LIST_SINGLE, WASL_SORT,
                              WASL_DELETE,    WASL_FORMAT,     WASL_IMPORT,      WASL_INFO_LIST,
                              idc_ok,         idc_cancel,      WASL_PRINT,       WASL_HELP,
                              WASL_FOLDER_LIST, WASL_DRIVE_LIST};
    for (int id : ids)
        enable(s, id, on);
    if (s.mode == WASEL_WELLS_PICK) {
        enable(s, WASL_REMOVE, on);
        enable(s, WASL_CHOSEN, on);
    }
    // Switching everything on would also enable Import when nothing can carry it out, so its state
    // is worked out again afterwards.
    if (on) wasl_update_import_button(s);
}

void wasl_update_import_button(const wasel_state& s) {
    int index = int(send_dlg_item_message(s.dialog, WASL_FORMAT, cb_getcursel, 0, 0));
    // The same test as in import_command chooses between worker and launcher; the two must stay in
    // step, or the button would be enabled for a path that is not available.
    bool own_files = s.mode == WASEL_DICTS || index <= 0;
    enable(s, WASL_IMPORT,
           own_files ? wasl_import_runner_installed() : bool(wasl_launcher().proc_import));
}

void wasl_context_menu(wasel_state& s) {
    point at;
    rect list;
    hwnd folders = item(s, WASL_FOLDER_LIST);
    if (!folders || !is_window_visible(folders)) return;
    get_cursor_pos(&at);
    // The menu opens only when the cursor is over the visible folder list; both the cursor and the
    // rectangle are in screen coordinates.
    if (!get_window_rect(folders, &list) || !list.contains(at)) return;
    dirsel_menu(at.x, at.y, s.dialog);
}

// Returns 1 for a command dealt with here and 0 for one left to the caller.
intptr_t wasl_command(wasel_state& s, unsigned id, unsigned code) {
    if (s.busy) return 1;
    switch (id) {
    case WASL_LIST_SINGLE:
    case WASL_LIST_MULTI:
        // Only the list in use for this mode, s.list_id, is heard; notifications from the other
        // one are left alone.
        return unsigned(s.list_id) == id ? entry_list(s, code) : 0;
    case WASL_NAME_EDIT:
        if (code == en_change) name_edit(s);
        return 0;
    case WASL_CMD_FOLDER_CHANGED:
        folder_changed(s);
        return 1;
    case WASL_CMD_IMPORT_DONE:
        import_done(s);
        return 1;
    case WASL_FOLDER_LIST:
        // Posted rather than called, so that folder_changed asks the frame for its path after this
        // double click has been processed.
        if (code == lbn_dblclk) post_message(s.dialog, wm_command, WASL_CMD_FOLDER_CHANGED, 0);
        return 0;
    case WASL_DRIVE_LIST:
        if (code != cbn_selchange) return 0;
        send_message(s.dialog, cdm_setfolder, 0, reinterpret_cast<intptr_t>("/"));
        post_message(s.dialog, wm_command, WASL_CMD_FOLDER_CHANGED, 0);
        return 1;
    case WASL_WORKSPACE_LIST: {
        if (code != cbn_selchange) return 0;
        intptr_t sel = send_dlg_item_message(s.dialog, id, cb_getcursel, 0, 0);
        // The item data holds the index into workspace_paths, so the rows of the combo box need
        // not be in the order of that vector. An index out of range keeps the current folder,
        // which is then simply loaded again.
        intptr_t i = send_dlg_item_message(s.dialog, id, cb_getitemdata, uintptr_t(sel), 0);
        if (i >= 0 && i < intptr_t(s.workspace_paths.size())) s.folder = s.workspace_paths[size_t(i)];
        post_message(s.dialog, wm_command, WASL_CMD_FOLDER_CHANGED, 0);
        return 1;
    }
    case DIRSEL_NEWDIR_COMMAND:
        new_directory(s);
        return 1;
    case WASL_SORT:
        sort_command(s);
        return 1;
    case WASL_DELETE:
        if (code == bn_clicked) delete_command(s);
        return 1;
    case WASL_PRINT:
        if (code == bn_clicked) print_work_area(s.dialog, s.folder, s.mode, s.entries);
        return 1;
    case WASL_HELP:
        if (code == bn_clicked) help_command(s);
        return 1;
    case WASL_FORMAT:
        if (code == cbn_selchange) {
            format_changed(s);
            wasl_update_import_button(s);
        }
        return 1;
    case WASL_IMPORT:
        if (code == bn_clicked) import_command(s);
        return 1;
    case WASL_ADD:
        add_command(s);
        return 1;
    case WASL_CHOSEN:
        if (!s.chosen.empty()) enable(s, WASL_REMOVE, true);
        return 1;
    case WASL_REMOVE:
        if (code == bn_clicked) remove_command(s);
        return 1;
    case idc_ok:
        if (s.mode == WASEL_WELLS_MULTI) s.names.clear();
        take_choice(s, true);
        return 1;
    case idc_cancel:
        cancel_command(s);
        return 1;
    default:
        return 0;
    }
}

// The order matters: the workers are told to stop, then waited for, then destroyed, and only after
// that are the entries cleared and the import libraries freed. The stop here covers a dialog that
// ends without passing through OK or Cancel.
void wasl_destroy(wasel_state& s) {
    if (s.workers) {
        if (!s.threads_told) wasl_stop_threads(s);
        s.workers->wait_ended();
        s.workers.reset();
    }
    s.entries.clear();
    s.sort.fields.clear();
    s.sort.dicts.clear();
    wa_import_launcher l = wasl_launcher();
    if (l.import_libs_free) l.import_libs_free();
}
