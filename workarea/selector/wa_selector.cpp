// The work-area selector: the entry point, the state of each open dialog,
// and the dialog's initialisation. Commands are in wa_selector_commands.cpp.
#include "workarea/selector/wa_selector.h"

#include "platform/sys/paths.h"
#include "platform/ui/common_dialogs.h"
#include "platform/ui/dialog.h"
#include "platform/ui/message_box.h"
#include "platform/ui/window.h"
#include "store/records/byte_order.h"
#include "store/dialogs/dialogs.h"
#include "store/base/errors.h"
#include "store/dialogs/help.h"
#include "store/base/paths.h"
#include "store/base/settings.h"
#include "workarea/list/project_mode.h"
#include "workarea/list/wa_fields.h"
#include "workarea/list/wa_rebuild.h"
#include "workarea/selector/wa_selector_ids.h"
#include "workarea/selector/wa_selector_internal.h"
#include "workarea/selector/wa_selector_state.h"

#include <atomic>
#include <cstring>
#include <map>
#include <mutex>

using namespace plat;

namespace {

// Runs the selector as a modal dialog and hands the picked paths back to the caller. work_area_sel
// keeps the whole state of one run on its own stack and passes its address through the dialog's
// initialisation value; WorkAreaSelDlgProc registers it under the window handle, so later messages
// find it there. wasl_initialise then turns the mode flags into plain fields, loads the list and
// starts the workers. A dialog reports how it ended through end_code, which wasl_open_file_dialog
// prefers to the frame's own answer. The open states, the kept owner window and the import
// launcher are shared by the process, each under its own lock.
constexpr const char* proc_name = "WorkAreaSelDlgProc()";

std::mutex states_lock;
// The map doesn't own its pointers: each state belongs to the call that opened the dialog, so an
// entry must be erased before that call returns. Hold states_lock around every use of the returned
// reference.
std::map<hwnd, wasel_state*>& states() {
    static std::map<hwnd, wasel_state*> m;
    return m;
}

std::mutex owner_lock;
// Zero means that no window is stored.
hwnd owner_kept = 0;

std::mutex launcher_lock;
// Hold launcher_lock while using the returned reference; other code gets a copy from
// wasl_launcher.
wa_import_launcher& launcher() {
    static wa_import_launcher l;
    return l;
}

} // namespace

// The import-format index, kept between calls (-1 until first set).
std::atomic<int> wasl_format_index{-1};

// The position in this table is also the row in the format combo and the value of
// wasl_format_index, so reordering changes what a kept index means. fill_formats also tests for
// the leading "View" to rename the import button.
const char* const wasl_import_formats[wasl_format_count] = {
    "Velk Well Files",     "LAS Well Files",     "QC/IDC Well Files",  "DOS Velk Well Files",
    "Plaswick Well Files", "User Defined ASCII", "Fellmark Well Files", "View Reformat Report",
};

void wasl_set_import_launcher(wa_import_launcher l) {
    std::lock_guard<std::mutex> hold(launcher_lock);
    launcher() = std::move(l);
}

// Returns a copy, so the caller can run an import without holding the lock, and a launcher
// installed meanwhile doesn't disturb it.
wa_import_launcher wasl_launcher() {
    std::lock_guard<std::mutex> hold(launcher_lock);
    return launcher();
}

// Null when the dialog was never registered or is already forgotten. The lock covers the lookup
// only, not the later use of the state.
wasel_state* wasel_state_of(hwnd dialog) {
    std::lock_guard<std::mutex> hold(states_lock);
    auto it = states().find(dialog);
    return it == states().end() ? nullptr : it->second;
}

void wasel_forget(hwnd dialog) {
    std::lock_guard<std::mutex> hold(states_lock);
    states().erase(dialog);
}

// Storing returns 0, not the window it replaces, so a caller that wants to restore the old one
// must read it first with a nonzero flag.
hwnd wa_owner_window(int flag, hwnd window) {
    std::lock_guard<std::mutex> hold(owner_lock);
    if (flag == 0) {
        owner_kept = window;
        return 0;
    }
    return owner_kept ? owner_kept : window;
}

// Drops whole leading folders until at most 31 characters remain.
// "/home/user/projects/velk/area51/wells/" has 38: the tail starts at 3, leaving 35, then moves
// past the separator at position 10 to 11, leaving 27, which gives
// "/ho../projects/velk/area51/wells/".
std::string wasl_show_folder(const std::string& folder) {
    if (folder.size() <= 34) return folder;
    size_t tail = 3;
    while (folder.size() - tail > 31) {
        // The search starts three characters into the tail, so each pass moves the cut forward by
        // at least four; without a further separator the tail stays as long as it is.
        size_t sep = folder.find_first_of("/\\", tail + 3);
        if (sep == std::string::npos) break;
        tail = sep + 1;
    }
    return folder.substr(0, 3) + "../" + folder.substr(tail);
}

// On false, *out is left unwritten, so the caller must test the result before reading it.
bool wasl_mode_captions(int mode, wasl_captions* out) {
    switch (mode) {
    case WASEL_WELLS: *out = {"Well File Selector", "Select Well", "Well Information"}; return true;
    case WASEL_XSECS:
        *out = {"Cross Section Selector", "Select Cross Section", "Cross Section Information"};
        return true;
    case WASEL_WAVELETS: *out = {"Wavelet Selector", "Select Wavelet", "Wavelet Information"}; return true;
    case WASEL_DICTS:
        *out = {"Data Dictionary Selector", "Select Data Dictionary", "Data Dictionary Information"};
        return true;
    case WASEL_WELLS_PICK:
        *out = {"Create Cross Section Well File Selector", "Select Well", "Well Information"};
        return true;
    case WASEL_ANY: *out = {"Work Area Selector", "Select Item", "Information"}; return true;
    case WASEL_WELLS_MULTI:
        *out = {"Brisvane Synthetics Well File Selector", "Select Well", "Well Information"};
        return true;
    default: return false;
    }
}

// The order sets the precedence: the mode's texts first, then the texts for a folder without a
// list, and last the caller's own caption, which replaces only the window title.
void wasl_set_captions(const wasel_state& s) {
    wasl_captions c;
    if (wasl_mode_captions(s.mode, &c)) {
        set_window_text(s.dialog, c.window);
        set_dlg_item_text(s.dialog, WASL_PROMPT, c.prompt);
        set_dlg_item_text(s.dialog, WASL_INFO_CAPTION, c.info);
    }
    if (!s.has_list) {
        set_dlg_item_text(s.dialog, WASL_INFO_CAPTION, "  ");
        set_dlg_item_text(s.dialog, WASL_PROMPT, "Select File");
    }
    if (s.has_caption) set_window_text(s.dialog, s.caption.c_str());
}

// xsec_dicts matters only for dictionaries, and workspace_list only for cross sections in project
// mode. Modes without a case, such as wavelets, get topic 0 and a null page.
wasl_help_page wasl_help_for(int mode, bool xsec_dicts, bool project, bool workspace_list) {
    switch (mode) {
    case WASEL_WELLS:
        return project ? wasl_help_page{14191, "wasl_project_well_help.htm"}
                       : wasl_help_page{14018, "wasl_well_help.htm"};
    case WASEL_XSECS:
        if (!project) return {14017, "wasl_xsec_help.htm"};
        return workspace_list ? wasl_help_page{14196, "wasl_project_xsec_help_combo.htm"}
                              : wasl_help_page{14193, "wasl_project_xsec_help.htm"};
    case WASEL_DICTS:
        if (xsec_dicts)
            return project ? wasl_help_page{14194, "wasl_project_xsecdadi_help.htm"}
                           : wasl_help_page{14025, "wasl_xsecdadi_help.htm"};
        return project ? wasl_help_page{14195, "wasl_project_welldadi_help.htm"}
                       : wasl_help_page{14024, "wasl_welldadi_help.htm"};
    case WASEL_WELLS_PICK:
        return project ? wasl_help_page{14192, "wasl_project_new_xsec_help.htm"}
                       : wasl_help_page{14019, "wasl_new_xsec_help.htm"};
    case WASEL_WELLS_MULTI:
        return project ? wasl_help_page{14190, "wasl_project_brisvane_help.htm"}
                       : wasl_help_page{14022, "wasl_brisvane_help.htm"};
    default:
        return {0, nullptr};
    }
}

// ---- the entry point ----------------------------------------------------------------------

namespace {

// The folder as this host names it: '/' separators, a trailing '/', and the
// spelling of the folder on disk when it exists in another letter case.
std::string normal_folder(const char* folder) {
    // A null folder counts as empty, and an empty one stays empty: adding the separator to it
    // would turn it into the root folder.
    std::string f = to_slashes(folder ? folder : "");
    if (!f.empty() && f.back() != '/') f += '/';
    return f.empty() ? f : resolve_path(f);
}

int run_dialog(wasel_state& s, hwnd owner) {
    hinstance instance = window_instance(owner);
    if (s.mode == WASEL_WELLS_MULTI) {
        // A plain dialog: its initialisation value has the same shape as the
        // file dialog's, so the procedure finds the state the same way.
        s.file_frame = false;
        // Only cust_data is read from this structure. It can live on the stack because the modal
        // call returns only after the dialog has closed.
        open_file_name ofn;
        ofn.cust_data = reinterpret_cast<intptr_t>(&s);
        return int(dialog_box_param(instance, "BRISVANE_WASEL_DLG", owner, WorkAreaSelDlgProc,
                                    reinterpret_cast<intptr_t>(&ofn)));
    }
    const char* name = s.mode == WASEL_WELLS_PICK ? "CRETXS_SELECTOR_DLG" : "WORK_AREA_SELECTOR_DLG";
    return wasl_open_file_dialog(owner, instance, name, WorkAreaSelDlgProc, s);
}

} // namespace

// Returns the hook's end code when it set one, 1 for a plain choice, -1 when the file dialog
// itself failed, and wasel_cancelled otherwise.
int wasl_open_file_dialog(hwnd owner, hinstance instance, const char* template_name,
                          file_hook_proc hook, wasel_state& request) {
    open_file_name ofn;
    // A separate copy, because the hook assigns request.folder while the dialog is open and
    // initial_dir must go on pointing at valid text.
    std::string initial = request.folder;
    // Writable buffer, since the file dialog stores the chosen name in it.
    char file[1024] = "*.*";
    char title[1024] = "";
    ofn.owner = owner;
    ofn.instance = instance;
    // The list must end with two nulls: the last one written here and the one the compiler adds to
    // the literal.
    ofn.filter = "Well Files\0*.*\0All Files\0*.*\0";
    ofn.filter_index = 1;
    ofn.file = file;
    ofn.max_file = sizeof file;
    ofn.file_title = title;
    ofn.max_file_title = sizeof title;
    ofn.initial_dir = initial.c_str();
    ofn.title = "Work Area Selector";
    // Without these two flags the dialog ignores template_name and hook.
    ofn.flags = ofn_enabletemplate | ofn_enablehook;
    ofn.cust_data = reinterpret_cast<intptr_t>(&request);
    ofn.hook = hook;
    ofn.template_name = template_name;
    bool chosen = get_open_file_name(&ofn);
    // The end code is tested as well as the frame's answer, because the hook can end the dialog
    // itself without a file being chosen in the frame.
    if (chosen || request.end_code != 0) return request.end_code ? request.end_code : 1;
    // An extended error of zero means that the user closed the dialog; any other value is a
    // failure to run it.
    return comm_dlg_extended_error() ? -1 : wasel_cancelled;
}

int work_area_sel(hwnd owner, int mode, int* count, char* folder, std::vector<std::string>* names,
                  const char* caption) {
    byte_order_detect();
    wasel_state s;
    s.mode = mode;
    int caller_count = count ? *count : 0;
    // Only -1 is passed on, as the request for the single-selection list; any other count starts
    // at 0.
    s.count = caller_count == -1 ? -1 : 0;
    if (mode == WASEL_WELLS_MULTI && caller_count > 0 && names) {
        // Takes no more names than the vector holds: a count of 5 with 3 names copies 3, and
        // s.count becomes 3.
        s.names.assign(names->begin(), names->begin() + std::min<size_t>(size_t(caller_count), names->size()));
        s.count = int(s.names.size());
    }
    s.caller_folder = folder;
    s.has_caption = caption != nullptr;
    if (caption) s.caption = caption;
    s.owner = owner;
    std::string normal = normal_folder(folder);
    // The normalised folder goes back to the caller before the dialog opens, cut to 1023
    // characters and a null if it is longer.
    if (folder) std::snprintf(folder, wasel_folder_size, "%s", normal.c_str());
    s.folder = normal;
    // Saved so that a selector opened from inside another one gives the outer one its owner back.
    // With nothing stored this yields 0, and storing 0 later clears the window again.
    hwnd previous_owner = wa_owner_window(1, 0);
    wa_owner_window(0, owner);
    int result = run_dialog(s, owner);
    // A failure adds a trace but doesn't end the call: -1 isn't wasel_cancelled, so the call still
    // returns 0 and the caller has to look at the error stack.
    if (err_code() || result == -1) err_trace("work_area_sel()", "%s", "REMOTE");
    wa_owner_window(0, previous_owner);
    if (result == wasel_cancelled) {
        // In the synthetics mode the caller's names were input, so a cancel leaves them and the
        // count as they were.
        if (mode != WASEL_WELLS_MULTI) {
            if (names) names->clear();
            if (count) *count = 0;
        }
        return wasel_cancelled;
    }
    if (names) *names = s.names;
    if (count) *count = s.count == -1 ? -1 : int(s.names.size());
    return 0;
}

// ---- the dialog procedure ------------------------------------------------------------------

intptr_t WorkAreaSelDlgProc(hwnd dialog, unsigned msg, uintptr_t wparam, intptr_t lparam) {
    // Both ways of opening the dialog pass an open_file_name here, with the state in cust_data.
    // Messages that arrive before this one find no state and are answered with 0.
    if (msg == wm_initdialog) {
        auto* ofn = reinterpret_cast<open_file_name*>(lparam);
        auto* s = ofn ? reinterpret_cast<wasel_state*>(ofn->cust_data) : nullptr;
        if (!s) return 0;
        s->dialog = dialog;
        {
            std::lock_guard<std::mutex> hold(states_lock);
            // Registered before the initialisation, because the messages it sends can come back
            // into this procedure and need the state.
            states()[dialog] = s;
        }
        int filtered = help_dlg_filter(dialog, msg, wparam, lparam, 1, "work_area_sel_h.htm");
        // A result below 2 is the final answer to the message; only from 2 up does the selector
        // handle it itself.
        if (filtered < 2) return filtered;
        return wasl_initialise(*s);
    }
    wasel_state* s = wasel_state_of(dialog);
    if (!s) return 0;
    int filtered = help_dlg_filter(dialog, msg, wparam, lparam, 1, "work_area_sel_h.htm");
    if (filtered < 2) return filtered;
    // Any message can notice a finished import. Moving the flag from 1 to 2 makes sure the
    // completion command is posted once, and posting lets the current message finish first. The
    // workers are null until the initialisation creates them.
    if (s->workers && s->workers->import_flag() == 1) {
        s->workers->import_flag() = 2;
        s->busy = false;
        post_message(dialog, wm_command, WASL_CMD_IMPORT_DONE, 0);
    }
    switch (msg) {
    case wm_command:
        return wasl_command(*s, loword(wparam), hiword(wparam));
    case wm_contextmenu:
        wasl_context_menu(*s);
        return 1;
    case wm_destroy:
        // Comes before wasel_forget, so that messages arriving during the clean-up still find the
        // state.
        wasl_destroy(*s);
        wasel_forget(dialog);
        return 0;
    default:
        return 0;
    }
}

// ---- initialisation --------------------------------------------------------------------------

namespace {

// Gives the validated spelling of a folder, or an empty string when validation fails. Callers
// clear the error stack afterwards, so a folder that fails here isn't reported later as a fault of
// the dialog.
std::string checked_folder(const std::string& value) {
    char in[1024], out[1024] = "";
    std::snprintf(in, sizeof in, "%s", value.c_str());
    if (validate_path2(in, out, sizeof out) != 0) return {};
    return out;
}

std::string settings_value(const char* key) {
    char value[1024] = "";
    read_sys_ini_key("K47", key, "", value, sizeof value);
    return value;
}

void show(const wasel_state& s, int id, bool on) {
    show_window(get_dlg_item(s.dialog, id), on ? sw_show : sw_hide);
}

// Returns false in every case, so enter_project can return it directly. End code 1 keeps the file
// dialog from reporting a cancel.
bool end_for_missing(wasel_state& s, const char* text, const char* caption) {
    message_box(s.dialog, text, caption, mb_ok | mb_iconwarning);
    err_clear();
    s.end_code = 1;
    end_dialog(s.dialog, 1);
    return false;
}

// Project mode: the project and the workspace (or the list of them) take
// the place of the folder controls. False when the dialog ended.
bool enter_project(wasel_state& s) {
    set_dlg_item_text(s.dialog, WASL_DIR_GROUP, "");
    show(s, WASL_PATH_LABEL, false);
    show(s, WASL_FOLDER_LIST, false);
    std::string project_folder, project_name;
    if (!Get_Active_Project(&project_folder, &project_name))
        return end_for_missing(s, "Active Quellmore Project does not exist. Please create project in Vistrome.",
                               "Quellmore Project");
    set_dlg_item_text(s.dialog, WASL_PROJECT_NAME, project_name.c_str());
    const char* no_workspace = "Velk workspace does not exist. Please create workspace in Vistrome.";
    if (s.workspace_list) {
        show(s, WASL_WORKSPACE_LIST, true);
        show(s, WASL_WORKSPACE_NAME, false);
        std::vector<std::string> labels;
        if (Get_All_Velk_Workspace(&s.workspace_paths, &labels) <= 0)
            return end_for_missing(s, no_workspace, "Velk Workspace");
        for (size_t i = 0; i < labels.size(); ++i) {
            // The combo returns the row where it put the label, and that row gets the label's
            // index as its data, so a row leads back to workspace_paths even if the combo orders
            // its rows differently.
            intptr_t at = send_dlg_item_message(s.dialog, WASL_WORKSPACE_LIST, cb_addstring, 0,
                                                reinterpret_cast<intptr_t>(labels[i].c_str()));
            send_dlg_item_message(s.dialog, WASL_WORKSPACE_LIST, cb_setitemdata, uintptr_t(at),
                                  intptr_t(i));
        }
        send_dlg_item_message(s.dialog, WASL_WORKSPACE_LIST, cb_setcursel, 0, 0);
        s.folder = s.workspace_paths.front();
    } else {
        show(s, WASL_WORKSPACE_LIST, false);
        show(s, WASL_WORKSPACE_NAME, true);
        std::string folder, label;
        if (!Get_Active_Velk_Workspace(&folder, &label))
            return end_for_missing(s, no_workspace, "Velk Workspace");
        set_dlg_item_text(s.dialog, WASL_WORKSPACE_NAME, label.c_str());
        s.folder = folder;
    }
    show(s, WASL_DRIVE_LABEL, false);
    show(s, WASL_DRIVE_LIST, false);
    return true;
}

// Starts with one ascending key and marks the other slots unused with position -1. It copies
// s.mode and s.type_filter, so both must have their final values before the call.
void set_sort_defaults(wasel_state& s) {
    const char* first = "WELLNAME";
    switch (s.mode) {
    case WASEL_WAVELETS: first = "WVLTNAME"; break;
    case WASEL_XSECS: first = "XSECNAME"; break;
    case WASEL_DICTS: first = "DADINAME"; break;
    case WASEL_ANY: first = wa_no_ordering; break;
    default: break;
    }
    wa_sort_state& st = s.sort;
    st.mode = s.mode;
    for (int i = 0; i < wa_sort_max_keys; ++i) {
        std::snprintf(st.keys[i], sizeof st.keys[i], "%s", i == 0 ? first : wa_no_ordering);
        st.positions[i] = i == 0 ? 0 : -1;
        st.descending[i] = 0;
    }
    st.key_count = 1;
    std::snprintf(st.dd_filter, sizeof st.dd_filter, "%s", s.type_filter.c_str());
}

void fill_formats(wasel_state& s) {
    hwnd combo = get_dlg_item(s.dialog, WASL_FORMAT);
    auto add = [&](const char* text) {
        send_message(combo, cb_addstring, 0, reinterpret_cast<intptr_t>(text));
    };
    if (s.mode == WASEL_DICTS) {
        add("Data Dictionary Files");
    } else if (s.mode == WASEL_XSECS) {
        add("Cross Section Files");
    } else {
        for (const char* f : wasl_import_formats)
            add(f);
    }
    int count = int(send_message(combo, cb_getcount, 0, 0));
    // These modes write the process-wide index, so the choice from an earlier selector is lost and
    // the next one starts from the first format.
    if (s.mode == WASEL_DICTS || s.mode == WASEL_XSECS || s.mode == WASEL_WELLS_PICK)
        wasl_format_index = 0;
    if (wasl_format_index == -1) {
        // Read only while no format has been set in this process. The setting may be just the
        // start of a name, in any letter case: "las" selects row 1, "LAS Well Files". The first
        // match wins, and an empty or unknown value selects row 0.
        std::string stored = settings_value("CUR_WAIMPORT");
        int index = 0;
        if (!stored.empty())
            for (int i = 0; i < wasl_format_count; ++i)
                if (std::string_view(wasl_import_formats[i]).size() >= stored.size() &&
                    wa_equal_nocase(std::string_view(wasl_import_formats[i]).substr(0, stored.size()),
                                    stored)) {
                    index = i;
                    break;
                }
        wasl_format_index = index;
    }
    // If the combo has fewer rows than the kept index needs, row 0 is selected and the kept index
    // stays unchanged.
    int index = wasl_format_index < count ? wasl_format_index.load() : 0;
    if (count == wasl_format_count && std::string_view(wasl_import_formats[index]).starts_with("View"))
        set_dlg_item_text(s.dialog, WASL_IMPORT, "View");
    send_message(combo, cb_setcursel, uintptr_t(index), 0);
    wasl_update_import_button(s);
}

// Four horizontal dialog units make one base unit, so r.width() is that unit in pixels: a width of
// 8 gives 2. The lower limit of 1 keeps a very small font from giving 0.
int quarter_base_unit(hwnd dialog) {
    rect r{0, 0, 4, 8};
    map_dialog_rect(dialog, &r);
    return std::max(1, r.width() / 4);
}

} // namespace

// The order matters: the extra flags are taken out of s.mode first, then the list control is
// picked, then the sort keys are set, and only then is the list loaded. It returns 1 on every
// path, even after the dialog has been ended.
intptr_t wasl_initialise(wasel_state& s) {
    s.busy = false;
    err_clear();
    s.user_folder = checked_folder(settings_value("USER_PATH"));
    err_clear();
    // This bit must go first, since the tests below compare s.mode with whole values.
    if (s.mode & WASEL_WORKSPACES) {
        s.mode &= ~WASEL_WORKSPACES;
        s.workspace_list = true;
    }
    s.project_mode = wa_is_project_mode(get_project_mode(s.owner));
    if (s.project_mode) {
        // The dialog has already been ended with a message, so nothing more is set up.
        if (!enter_project(s)) return 1;
    } else {
        // Relies on the project and workspace controls having consecutive ids.
        for (int id = WASL_PROJECT_LABEL; id <= WASL_WORKSPACE_LIST; ++id)
            show(s, id, false);
    }
    s.dd_folder = wa_dd_folder();
    err_clear();
    s.tab_unit = quarter_base_unit(s.dialog);
    s.auto_pick = false;
    if (s.mode & WASEL_AUTO_PICK) {
        // Mode 513 loses 512 and becomes WASEL_DICTS + 1, which the next block reads as kind 1,
        // the well dictionaries.
        s.mode = (s.mode & ~WASEL_AUTO_PICK) + WASEL_DICTS;
        s.auto_pick = true;
    }
    // The offset from WASEL_DICTS picks the type filter, padded with blanks to eight characters
    // for wells and cross sections; the mode then becomes plain WASEL_DICTS, which the later tests
    // expect.
    if (s.mode >= WASEL_DICTS && s.mode <= WASEL_DICTS + 2) {
        int kind = s.mode - WASEL_DICTS;
        s.type_filter = kind == 1 ? "WELL    " : kind == 2 ? "XSEC    " : " ";
        s.mode = WASEL_DICTS;
        enable_window(get_dlg_item(s.dialog, WASL_SORT), false);
    }
    if (s.mode == WASEL_WELLS_PICK) {
        enable_window(get_dlg_item(s.dialog, WASL_REMOVE), false);
        wasl_format_index = 0;
    }
    if (s.mode == WASEL_WELLS_MULTI && s.names.empty())
        enable_window(get_dlg_item(s.dialog, WASL_REMOVE), false);
    // The single-list requests are used up here: WASEL_WELLS_SINGLE becomes WASEL_WELLS and a
    // count of -1 becomes 0, so from here on only list_id tells which list is in use.
    if (s.mode == WASEL_WELLS_PICK || s.mode == WASEL_WELLS_SINGLE || s.count == -1) {
        s.list_id = WASL_LIST_SINGLE;
        show(s, WASL_LIST_MULTI, false);
        if (s.mode == WASEL_WELLS_PICK) enable_window(get_dlg_item(s.dialog, WASL_DELETE), false);
        if (s.mode == WASEL_WELLS_SINGLE) s.mode = WASEL_WELLS;
        if (s.count == -1) s.count = 0;
    } else {
        s.list_id = WASL_LIST_MULTI;
        show(s, WASL_LIST_SINGLE, false);
    }
    set_sort_defaults(s);
    if (s.mode == WASEL_WELLS_MULTI && !s.names.empty()) {
        s.chosen = s.names;
        for (const std::string& path : s.chosen) {
            std::string id;
            // A well that can't be opened still gets its row, so the rows match s.chosen in
            // number; clearing the error keeps it out of the check further down.
            openwell(path.c_str(), &id);
            err_clear();
            send_dlg_item_message(s.dialog, WASL_CHOSEN, lb_addstring, 0,
                                  reinterpret_cast<intptr_t>(id.c_str()));
        }
    }
    // A folder that fails validation is reported, and the program's own folder takes its place.
    if (checked_folder(s.folder).empty()) {
        err_clear();
        err_show_clear("WorkAreaSelDlgProc()", 3000067, s.folder.c_str(), nullptr);
        s.folder = checked_folder(settings_value("PROGRAM_PATH"));
        err_clear();
    } else {
        s.folder = checked_folder(s.folder);
    }
    // Only the file dialog has a folder list to move, and in project mode the folder comes from
    // the workspace instead.
    if (s.file_frame && !s.project_mode && !s.folder.empty())
        send_message(s.dialog, cdm_setfolder, 0, reinterpret_cast<intptr_t>(s.folder.c_str()));
    set_dlg_item_text(s.dialog, WASL_PATH_LABEL, wasl_show_folder(s.folder).c_str());
    send_dlg_item_message(s.dialog, WASL_DRIVE_LIST, cb_addstring, 0, reinterpret_cast<intptr_t>("/"));
    send_dlg_item_message(s.dialog, WASL_DRIVE_LIST, cb_setcursel, 0, 0);
    // Nothing earlier here fills s.entries, which the automatic choice and the first information
    // line below depend on.
    _update_wasl_data(s);
    // Only a single entry is chosen automatically; with none or several the dialog stays open for
    // the user. This path leaves before any worker is created.
    if (s.auto_pick && s.entries.size() == 1) {
        std::string file;
        wa_get_field(&file, s.entries[0], "FILENAME");
        std::string path = wa_item_path(s.dd_folder, std::string(wa_trim(file)));
        if (!path.empty()) {
            s.names = {path};
            s.count = 1;
            s.end_code = 1;
            end_dialog(s.dialog, 1);
            return 1;
        }
    }
    if (err_code()) {
        err_show_clear(proc_name, ERR_PASS, nullptr, nullptr);
        return 1;
    }
    wasl_set_captions(s);
    wasl_show_count(s, "     ");
    enable_window(get_dlg_item(s.dialog, WASL_NAME_EDIT), true);
    // Existing workers are kept; new ones get the tab unit, so it must be measured before this
    // point.
    if (!s.workers) s.workers = std::make_unique<wasl_workers>(s.tab_unit);
    s.workers->start();
    if (s.has_list && !s.entries.empty()) {
        std::string first = wa_entry_first_value(s.entries[0]);
        set_dlg_item_text(s.dialog, WASL_NAME_EDIT, first.c_str());
        wasl_request_line(s, 0, 1);
    } else if (!s.has_list) {
        send_dlg_item_message(s.dialog, WASL_INFO_LIST, lb_addstring, 0,
                              reinterpret_cast<intptr_t>("No Work Area List in this directory"));
    }
    // Needs the final s.mode, which decides both the rows of the combo and whether the kept format
    // is reset.
    fill_formats(s);
    if (err_code()) err_show_clear(proc_name, ERR_PASS, nullptr, nullptr);
    return 1;
}
