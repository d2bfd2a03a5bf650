// The Load and Save parameter-file dialogs. Each keeps one set of working
// values for the length of its run: the caller's block, the folder shown,
// the help folder, the names behind the file list and the selection. The
// folder shown is the dialog's own; walking never moves the process's
// working folder. A file name is always a plain name of the folder shown,
// so a save or a delete never reaches outside it.
#include "legacy/parmfile/parmfile_dlg.h"
#include "legacy/parmfile/parmfile_folders.h"

#include "platform/sys/drives.h"
#include "platform/sys/file_io.h"
#include "platform/sys/paths.h"
#include "platform/sys/profile.h"
#include "platform/ui/dialog.h"
#include "platform/ui/message_box.h"
#include "platform/ui/window.h"
#include "store/base/errors.h"
#include "store/base/paths.h"
#include "store/base/settings.h"
#include "store/base/temp_names.h"
#include "store/dialogs/help.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

using namespace plat;

namespace {

// Drives two modal dialogs, one that picks a parameter file and one that titles or deletes one,
// through a single message procedure and one lasting state object for each. The caller's block is
// input at opening (path, count, extensions) and output at the end: a chosen path, or a count of
// -1. A row of the file list and its slot share one index, so the list and the slots must be
// refilled together. Changing the folder refills folders and files, and the save, load and delete
// steps then work from the selected slot.
struct parmfile_state {
    parmfile_state(const char* n, int id, const char* page, bool is_save)
        : name(n), help_id(id), help_page(page), save(is_save) {}
    const char* name;      // the procedure, for reports
    int help_id;           // 15544 or 15545
    const char* help_page;
    bool save;
    parmfile_dlg_params* block = nullptr;
    std::string folder;
    std::string help_folder;
    int capacity = 0;
    std::vector<std::string> slots;
    int selected = -1;
    bool typed = false; // save: the description was typed since the last selection
};

// The states outlive a run, so open has to reset what the last run left, and each dialog can run
// only once at a time.
parmfile_state load_state{"LParmFileDlgProc", IDC_PARM_HELP_LOAD, "parmfile_load_help.htm", false};
parmfile_state save_state{"SParmFileDlgProc", IDC_PARM_HELP_SAVE, "parmfile_save_help.htm", true};

// Dropping the slots invalidates any pointer from selected_name, so a path must be built before
// this is called. With the capacity at 0, selected_name finds nothing afterwards.
void end(hwnd dialog, parmfile_state& s, intptr_t code) {
    s.slots.clear();
    s.slots.shrink_to_fit();
    s.capacity = 0;
    end_dialog(dialog, code);
}

// With no block there is nowhere to report to, and only the dialog's result of -1 tells the
// caller.
void refuse(hwnd dialog, parmfile_state& s) {
    if (s.block) {
        s.block->count = -1;
        s.block->path[0] = '\0';
    }
    end(dialog, s, -1);
}

int file_count(hwnd dialog) {
    return int(send_dlg_item_message(dialog, IDC_PARM_FILES, lb_getcount, 0, 0));
}

// The list of files afresh: slots emptied, nothing selected.
void fill_files(hwnd dialog, parmfile_state& s) {
    send_dlg_item_message(dialog, IDC_PARM_FILES, lb_resetcontent, 0, 0);
    // The strings are emptied in place, so the number of slots still agrees with the capacity
    // handed to the reader, and no name from the last folder stays behind a row.
    std::fill(s.slots.begin(), s.slots.end(), std::string());
    s.selected = read_prmfile_desc(dialog, IDC_PARM_FILES, s.folder.c_str(), s.block,
                                   &s.capacity, &s.slots);
}

void fill_folders(hwnd dialog, parmfile_state& s) {
    send_dlg_item_message(dialog, IDC_PARM_FOLDERS, lb_resetcontent, 0, 0);
    for (const std::string& entry : parmfile_folder_entries(s.folder))
        send_dlg_item_message(dialog, IDC_PARM_FOLDERS, lb_addstring, 0,
                              reinterpret_cast<intptr_t>(entry.c_str()));
    set_dlg_item_text(dialog, IDC_PARM_FOLDER, s.folder.c_str());
    set_drive_folder(s.folder);
}

// An entry such as "[-c-]" carries its drive letter at index 2, where drive_chosen reads it back.
// The row to select is counted in the order of adding, so the combo box has to keep that order.
void fill_drives(hwnd dialog, parmfile_state& s) {
    send_dlg_item_message(dialog, IDC_PARM_DRIVES, cb_resetcontent, 0, 0);
    const char current = drive_of(s.folder);
    int index = 0;
    for (char drive : drive_names()) {
        char entry[8];
        std::snprintf(entry, sizeof entry, "[-%c-]", char(std::tolower(drive)));
        send_dlg_item_message(dialog, IDC_PARM_DRIVES, cb_addstring, 0,
                              reinterpret_cast<intptr_t>(entry));
        if (drive == current)
            send_dlg_item_message(dialog, IDC_PARM_DRIVES, cb_setcursel, uintptr_t(index), 0);
        ++index;
    }
}

// Expects the new folder in the state already. The name is blanked because the row it belonged to
// is gone.
void refresh(hwnd dialog, parmfile_state& s) {
    fill_folders(dialog, s);
    set_dlg_item_text(dialog, IDC_PARM_NAME, " ");
    fill_files(dialog, s);
}

void find_help_folder(parmfile_state& s) {
    char value[1024] = "", checked[1024] = "";
    read_sys_ini_key("GENERAL", "HELP_PATH", "", value, sizeof value);
    if (validate_path2(value, checked, sizeof checked) != 0) {
        // A missing help path does not stop the dialog: the error is dropped and the folder left
        // empty, so show_help passes the bare file name.
        err_clear();
        s.help_folder.clear();
        message_box(0, "Cannot find help path in mdl_sys.ini", "Reading Help Path", mb_ok);
        return;
    }
    s.help_folder = checked;
}

intptr_t open(hwnd dialog, parmfile_state& s, intptr_t lparam) {
    s.block = reinterpret_cast<parmfile_dlg_params*>(lparam);
    s.selected = -1;
    s.typed = false;
    // The path gives the starting folder, and new_file takes the first extension, so neither may
    // be missing. The answer is still 1 after a refusal, because the message has been handled and
    // the dialog ended.
    if (!s.block || !s.block->path[0] || s.block->count < 1 || !s.block->extensions) {
        refuse(dialog, s);
        return 1;
    }
    try {
        s.slots.assign(parmfile_first_slots, std::string());
    } catch (const std::bad_alloc&) {
        err_set(s.name, ERR_MEMORY, "Error allocating memory for file structures", nullptr);
        // Only the count reports this failure; unlike in refuse, the path stays as the caller gave
        // it.
        s.block->count = -1;
        end(dialog, s, -1);
        return 1;
    }
    s.capacity = parmfile_first_slots;
    send_dlg_item_message(dialog, IDC_PARM_DESC, em_limittext, parmfile_desc_chars, 0);
    set_dlg_item_text(dialog, IDC_PARM_NAME, " ");
    set_dlg_item_text(dialog, IDC_PARM_FOLDER, " ");
    // The folder must be set before the three fills, which all read it.
    s.folder = parmfile_folder_of(s.block->path);
    fill_folders(dialog, s);
    fill_drives(dialog, s);
    fill_files(dialog, s);
    // Notifications raised while the controls were being filled must not count as typing.
    s.typed = false;
    find_help_folder(s);
    return 1;
}

// The selected file's name, when the selection names one.
const std::string* selected_name(const parmfile_state& s) {
    if (s.selected < 0 || s.selected >= s.capacity) return nullptr;
    const std::string& name = s.slots[size_t(s.selected)];
    // The pointer leads into the slots and holds only until the next fill_files or end. An emptied
    // slot or a name with folder parts must not pass here, since callers join the result to the
    // folder.
    return parmfile_plain_name(name) ? &name : nullptr;
}

// Gives the path back through the block; false (with the error box) when
// it does not fit the block's 1024 bytes.
bool give_back(parmfile_state& s, const std::string& path) {
    std::string p = to_slashes(path);
    // The closing null needs a byte of its own: 1023 characters fit, 1024 are refused.
    if (p.size() >= sizeof s.block->path) {
        err_set(s.name, ERR_PATH, p.c_str(), nullptr);
        err_show_clear(s.name, ERR_PASS, nullptr, nullptr);
        return false;
    }
    std::memcpy(s.block->path, p.c_str(), p.size() + 1);
    return true;
}

// When the path does not fit, the dialog stays open for another choice. On success the count is
// left alone, so it does not read -1 as after close.
void choose_selected(hwnd dialog, parmfile_state& s) {
    const std::string* name = selected_name(s);
    if (!name) return;
    if (give_back(s, parmfile_join(s.folder, *name))) end(dialog, s, idc_ok);
}

void selection_changed(hwnd dialog, parmfile_state& s) {
    int index = int(send_dlg_item_message(dialog, IDC_PARM_FILES, lb_getcursel, 0, 0));
    if (index < 0 || index >= file_count(dialog)) return;
    s.selected = index;
    char title[parmfile_desc_chars + 1] = "";
    // The list box copies text without knowing the buffer's size, so the length is asked first; a
    // longer description shows as empty.
    if (send_dlg_item_message(dialog, IDC_PARM_FILES, lb_gettextlen, uintptr_t(index), 0) <=
        parmfile_desc_chars)
        send_dlg_item_message(dialog, IDC_PARM_FILES, lb_gettext, uintptr_t(index),
                              reinterpret_cast<intptr_t>(title));
    set_dlg_item_text(dialog, IDC_PARM_DESC, title);
    const std::string* name = selected_name(s);
    set_dlg_item_text(dialog, IDC_PARM_NAME, name ? name->c_str() : " ");
    // Setting the description above raises en_change, which marks it as typed. The flag is
    // therefore cleared last; earlier, a mere selection would look like typing to save.
    s.typed = false;
}

void folder_chosen(hwnd dialog, parmfile_state& s) {
    int index = int(send_dlg_item_message(dialog, IDC_PARM_FOLDERS, lb_getcursel, 0, 0));
    if (index < 0) return;
    std::string entry(size_t(send_dlg_item_message(dialog, IDC_PARM_FOLDERS, lb_gettextlen,
                                                   uintptr_t(index), 0)),
                      '\0');
    // The string has exactly the text's length, so the closing null lands on the string's own
    // terminator.
    send_dlg_item_message(dialog, IDC_PARM_FOLDERS, lb_gettext, uintptr_t(index),
                          reinterpret_cast<intptr_t>(entry.data()));
    // Three characters are the least that leave a name between the brackets. "[logs]" has 6, and
    // the 4 after the first give "logs".
    if (entry.size() < 3 || entry.front() != '[' || entry.back() != ']') return;
    std::string name = entry.substr(1, entry.size() - 2);
    if (name == "..")
        s.folder = parmfile_parent(s.folder);
    else if (parmfile_plain_name(name))
        s.folder = parmfile_join(s.folder, name);
    else
        return;
    refresh(dialog, s);
}

void drive_chosen(hwnd dialog, parmfile_state& s) {
    int index = int(send_dlg_item_message(dialog, IDC_PARM_DRIVES, cb_getcursel, 0, 0));
    char entry[16] = "";
    if (index < 0 || send_dlg_item_message(dialog, IDC_PARM_DRIVES, cb_getlbtextlen,
                                           uintptr_t(index), 0) >= intptr_t(sizeof entry))
        return;
    send_dlg_item_message(dialog, IDC_PARM_DRIVES, cb_getlbtext, uintptr_t(index),
                          reinterpret_cast<intptr_t>(entry));
    std::string folder = drive_folder(entry[2]);
    if (folder.empty()) return;
    // The added slash makes the whole text count as the folder, with no last part taken for a file
    // name.
    s.folder = parmfile_folder_of((folder + "/").c_str());
    refresh(dialog, s);
}

// Closing ends with the same idc_ok as a choice, so the caller has to tell them apart by the count
// of -1. Save also empties the path, which a failed write may already have filled; load keeps it.
void close(hwnd dialog, parmfile_state& s) {
    s.block->count = -1;
    if (s.save) s.block->path[0] = '\0';
    end(dialog, s, idc_ok);
}

void show_help(hwnd dialog, const parmfile_state& s) {
    // The name is appended directly, so a help folder has to end in its own separator.
    std::string file = s.help_folder + "k47lib.chm";
    help_show(dialog, file.c_str(), HELP_TOPIC, uintptr_t(s.help_id), s.help_page);
}

intptr_t common_command(hwnd dialog, parmfile_state& s, unsigned id, unsigned code) {
    switch (id) {
    case IDC_PARM_FILES:
        if (code == lbn_selchange) selection_changed(dialog, s);
        // The first click of a double click has already sent lbn_selchange, so the selection is up
        // to date here.
        if (code == lbn_dblclk) choose_selected(dialog, s);
        return 1;
    case IDC_PARM_FOLDERS:
        if (code == lbn_dblclk) folder_chosen(dialog, s);
        return 1;
    case IDC_PARM_DRIVES:
        if (code == cbn_selchange) drive_chosen(dialog, s);
        return 1;
    case IDC_PARM_CLOSE:
    case idc_cancel:
        close(dialog, s);
        return 1;
    case IDC_PARM_HELP_LOAD:
    case IDC_PARM_HELP_SAVE:
        show_help(dialog, s);
        return 1;
    default:
        return 0;
    }
}

// ---- save ----

// A new file in the folder shown, named from the time; empty on a fault,
// which is on the error stack.
std::string new_file(parmfile_state& s) {
    char* made = nullptr;
    // Only the first extension is used for new files. The returned text is on the C heap, so it is
    // copied and then freed.
    if (!gettempfile(s.folder.c_str(), s.block->extensions[0], &made) || !made) return {};
    std::string path = to_slashes(made);
    std::free(made);
    return path;
}

void write_and_end(hwnd dialog, parmfile_state& s, const std::string& path,
                   const std::string& title) {
    if (path.empty() || !give_back(s, path)) {
        // give_back has already shown and cleared its own error. Testing the code shows a fault
        // from new_file without opening a second, empty box for a path that was too long.
        if (err_code()) err_show_clear(s.name, ERR_PASS, nullptr, nullptr);
        return;
    }
    // The block already holds the path at this point. If the write fails the dialog stays open,
    // and the user can try again or close.
    if (!write_profile_string("OWNER", "TITLE", title.c_str(), path.c_str())) {
        err_set(s.name, ERR_WRITE, path.c_str(), nullptr);
        err_show_clear(s.name, ERR_PASS, nullptr, nullptr);
        return;
    }
    end(dialog, s, idc_ok);
}

// An untouched description goes back to the selected file without a question. A typed one makes a
// new file when nothing is selected; otherwise the user decides: Yes overwrites, No makes a new
// file, and Cancel, the default button, changes nothing. An empty description is never saved.
void save(hwnd dialog, parmfile_state& s) {
    std::string title = dlg_item_text(dialog, IDC_PARM_DESC).substr(0, parmfile_desc_chars);
    const std::string* name = selected_name(s);
    if (!s.typed) {
        if (name && !title.empty()) write_and_end(dialog, s, parmfile_join(s.folder, *name), title);
        return;
    }
    if (title.empty()) return;
    if (!name) {
        write_and_end(dialog, s, new_file(s), title);
        return;
    }
    int answer = message_box(dialog, "Overwrite the existing parameter file?", "Warning",
                             mb_yesnocancel | mb_iconwarning | mb_defbutton3);
    if (answer == id_yes) write_and_end(dialog, s, parmfile_join(s.folder, *name), title);
    if (answer == id_no) write_and_end(dialog, s, new_file(s), title);
}

void delete_selected(hwnd dialog, parmfile_state& s) {
    const std::string* name = selected_name(s);
    if (!name) return;
    if (message_box(dialog, "Delete Parameter File?", "Warning",
                    mb_yesno | mb_iconwarning | mb_defbutton2) !=
        id_yes)
        return;
    // The path is built while the name is still there; fill_files below empties the slot it points
    // into.
    std::string path = resolve_path(parmfile_join(s.folder, *name));
    if (file_layer().remove(path.c_str()) != 0) {
        err_info_clear("SParmFileDlgProc", 3005137, "Unable to delete paramter file", nullptr);
        return;
    }
    fill_files(dialog, s);
    // The refill may set a selection of its own, so it is dropped in the state and in the list
    // alike.
    s.selected = -1;
    send_dlg_item_message(dialog, IDC_PARM_FILES, lb_setcursel, uintptr_t(-1), 0);
    set_dlg_item_text(dialog, IDC_PARM_DESC, "");
    set_dlg_item_text(dialog, IDC_PARM_NAME, " ");
    // With nothing selected and the flag set, the next description entered is saved to a new file.
    s.typed = true;
}

intptr_t parmfile_proc(parmfile_state& s, hwnd dialog, unsigned msg, uintptr_t wparam,
                     intptr_t lparam) {
    int filtered = help_dlg_filter(dialog, msg, wparam, lparam, s.help_id, s.help_page);
    if (filtered < 2) return filtered;
    switch (msg) {
    case wm_initdialog:
        return open(dialog, s, lparam);
    case wm_close:
        // Closing writes to the block, so without one the message is only swallowed.
        if (s.block) close(dialog, s);
        return 1;
    case wm_command:
        break;
    default:
        return 0;
    }
    // Controls can send notifications before wm_initdialog has stored a block, and the handlers
    // below rely on it.
    if (!s.block) return 0;
    const unsigned id = loword(wparam), code = hiword(wparam);
    if (!s.save && id == IDC_PARM_OK) {
        choose_selected(dialog, s);
        return 1;
    }
    if (s.save && id == IDC_PARM_OK) {
        save(dialog, s);
        return 1;
    }
    if (s.save && id == IDC_PARM_DELETE) {
        delete_selected(dialog, s);
        return 1;
    }
    if (s.save && id == IDC_PARM_DESC) {
        // The notification comes for text set by the program as well as by the user, so code that
        // sets the description has to put the flag right afterwards.
        if (code == en_change) s.typed = true;
        return 1;
    }
    return common_command(dialog, s, id, code);
}

} // namespace

// The lparam of wm_initdialog must point to a parmfile_dlg_params that lives until the dialog
// ends, since the state keeps the pointer and writes the result through it.
intptr_t LParmFileDlgProc(hwnd dialog, unsigned msg, uintptr_t wparam, intptr_t lparam) {
    return parmfile_proc(load_state, dialog, msg, wparam, lparam);
}

intptr_t SParmFileDlgProc(hwnd dialog, unsigned msg, uintptr_t wparam, intptr_t lparam) {
    return parmfile_proc(save_state, dialog, msg, wparam, lparam);
}
