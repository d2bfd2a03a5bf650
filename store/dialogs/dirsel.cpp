// The folder chooser. Its working values live here for the length of one
// dialog. The chooser keeps the folder it shows itself: entering a folder,
// and creating one, never moves the process's working folder.
#include "store/dialogs/dirsel.h"

#include "platform/sys/paths.h"
#include "platform/ui/common_dialogs.h"
#include "platform/ui/cursor.h"
#include "platform/ui/dialog.h"
#include "platform/ui/menu.h"
#include "platform/ui/message_box.h"
#include "platform/ui/window.h"
#include "store/dialogs/dialogs.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <strings.h>

using namespace plat;

namespace {

// Lets the user choose a folder by running the common file dialog with a hook. dirsel_select
// resets s and blocks in the dialog; on OK hook_command copies the folder shown into s.chosen and
// closes the dialog by its abort command, so the answer is read from s and not from the dialog's
// result. The menu command opens dirsel_newdir_dlg on top, which hands the folder it made back in
// s.new_folder. As these functions share the single s, one chooser can run at a time.
struct dirsel_state {
    hwnd owner = 0;
    // Points at a local of dirsel_select, which clears it as soon as the dialog returns.
    open_file_name* ofn = nullptr;
    std::string chosen;     // the folder shown when OK was pressed
    std::string shown;      // the folder "Create New Directory" starts in
    std::string new_folder; // the folder it made
};

dirsel_state s;

constexpr const char* newdir_caption = "Create New Directory";

std::string folder_of(hwnd dialog) {
    char buffer[dirsel_folder_size] = "";
    send_message(dialog, cdm_getfolderpath, sizeof buffer, reinterpret_cast<intptr_t>(buffer));
    return buffer;
}

// Two folders are the same when they differ only in case, separators or a
// trailing separator.
bool same_folder(std::string a, std::string b) {
    a = to_slashes(a);
    b = to_slashes(b);
    // A lone "/" is kept, so the root does not become empty; "/Jobs//" shrinks to "/Jobs" and then
    // equals "/jobs".
    while (a.size() > 1 && a.back() == '/')
        a.pop_back();
    while (b.size() > 1 && b.back() == '/')
        b.pop_back();
    return strcasecmp(a.c_str(), b.c_str()) == 0;
}

std::string with_slash(std::string folder) {
    folder = to_slashes(folder);
    // An empty folder gains the slash too, so the result is never empty.
    if (folder.empty() || folder.back() != '/') folder += '/';
    return folder;
}

intptr_t hook_command(hwnd dialog, unsigned id) {
    switch (id) {
    case idc_ok:
        // The folder must be read while the dialog still exists; apart from this, OK closes it
        // just as Cancel does.
        s.chosen = folder_of(dialog);
        [[fallthrough]];
    case idc_cancel:
        // Posted, so that the dialog closes after the hook has returned; the 1 keeps the dialog
        // from handling the button itself.
        post_message(dialog, wm_command, idc_abort, 0);
        return 1;
    case DIRSEL_NEWDIR_COMMAND:
        s.shown = folder_of(dialog);
        if (modal_parm_dialog(dirsel_newdir_dlg, DIRSEL_NEWDIR_TEMPLATE, dialog,
                              reinterpret_cast<intptr_t>(s.shown.c_str())) == idc_ok)
            send_message(dialog, cdm_setfolder, 0,
                         reinterpret_cast<intptr_t>(s.new_folder.c_str()));
        return 1;
    default:
        return 0;
    }
}

intptr_t newdir_ok(hwnd dialog) {
    std::string typed =
        to_slashes(dlg_item_text(dialog, DIRSEL_NEWDIR_EDIT).substr(0, dirsel_folder_size - 1));
    std::filesystem::path path(typed);
    // A relative name is placed under the starting folder: "new" with "/jobs/" shown makes
    // "/jobs/new". An absolute path is used as typed.
    if (path.is_relative()) path = std::filesystem::path(s.shown) / path;
    std::error_code ec;
    if (std::filesystem::exists(path, ec)) {
        message_box(dialog, "That directory already exists.", newdir_caption,
                    mb_ok | mb_iconwarning);
        return 1;
    }
    // Only one level is created, so a missing parent folder ends here too. The dialog stays open
    // for another try.
    if (!std::filesystem::create_directory(path, ec) || ec) {
        message_box(dialog,
                    "Error creating directory, check permissions for this drive or directory.",
                    newdir_caption, mb_ok | mb_iconwarning);
        return 1;
    }
    // Stored before the dialog ends, because hook_command reads it as soon as the modal call gives
    // idc_ok.
    s.new_folder = std::filesystem::absolute(path, ec).lexically_normal().string();
    end_dialog(dialog, idc_ok);
    return 1;
}

} // namespace

int dirsel_select(hwnd owner, char* folder) {
    if (!folder) return 0;
    std::string start = folder;
    s = dirsel_state{};
    s.owner = owner;
    // Cancel leaves this value alone, so the comparison after the dialog finds no change and gives
    // 0.
    s.chosen = start;
    char file[dirsel_folder_size] = "";
    open_file_name ofn;
    ofn.owner = owner;
    ofn.instance = window_instance(owner);
    // The literal's own final null follows the written one, and the two together end the filter
    // list.
    ofn.filter = "*.*\0*.*\0";
    ofn.file = file;
    ofn.max_file = sizeof file;
    ofn.initial_dir = start.c_str();
    ofn.title = "Select Directory";
    ofn.flags = ofn_enabletemplate | ofn_enablehook | ofn_hidereadonly;
    ofn.hook = dirsel_hook;
    ofn.template_name = DIRSEL_TEMPLATE;
    s.ofn = &ofn;
    bool picked = get_open_file_name(&ofn);
    s.ofn = nullptr;
    if (!picked) {
        // The dialog also returns false when it is closed normally; only a nonzero extended error
        // means that it failed.
        if (unsigned error = comm_dlg_extended_error()) {
            char text[96];
            std::snprintf(text, sizeof text, "Cannot load directory selection dialog.\nError:%x",
                          error);
            message_box(owner, text, "Corvance", mb_ok);
            return 0;
        }
    }
    if (picked || same_folder(s.chosen, start)) return 0;
    std::string result = with_slash(s.chosen);
    if (result.size() >= size_t(dirsel_folder_size))
        return 0; // cannot be held: keep the old folder
    std::memcpy(folder, result.c_str(), result.size() + 1);
    return 1;
}

intptr_t dirsel_hook(hwnd dialog, unsigned msg, uintptr_t wparam, intptr_t lparam) {
    switch (msg) {
    case wm_initdialog:
        s.ofn = reinterpret_cast<open_file_name*>(lparam);
        s.owner = s.ofn ? s.ofn->owner : 0;
        return 1;
    case wm_contextmenu: {
        point at;
        rect list;
        get_cursor_pos(&at);
        // The cursor and the rectangle are both in screen coordinates; a click outside the list is
        // left to the dialog.
        if (!get_window_rect(get_dlg_item(dialog, DIRSEL_FOLDER_LIST), &list) || !list.contains(at))
            return 0;
        dirsel_menu(at.x, at.y, dialog);
        return 1;
    }
    case wm_command:
        return hook_command(dialog, loword(wparam));
    default:
        return 0;
    }
}

void dirsel_menu(int x, int y, hwnd window) {
    hmenu menu = create_popup_menu();
    append_menu(menu, mf_string, DIRSEL_NEWDIR_COMMAND, "New Directory");
    track_popup_menu(menu, tpm_rightbutton, x, y, window);
    destroy_menu(menu);
}

intptr_t dirsel_newdir_dlg(hwnd dialog, unsigned msg, uintptr_t wparam, intptr_t lparam) {
    switch (msg) {
    case wm_initdialog: {
        // The pointer may lead into s.shown itself, as hook_command passes it; with_slash works on
        // a copy before the assignment replaces the string.
        s.shown = with_slash(lparam ? reinterpret_cast<const char*>(lparam) : "");
        set_dlg_item_text(dialog, DIRSEL_NEWDIR_EDIT, s.shown.c_str());
        send_dlg_item_message(dialog, DIRSEL_NEWDIR_EDIT, em_setsel, 0, -1);
        set_focus(get_dlg_item(dialog, DIRSEL_NEWDIR_EDIT));
        // 0 tells the dialog manager to leave the focus where it was just set.
        return 0;
    }
    case wm_command:
        if (loword(wparam) == idc_ok) return newdir_ok(dialog);
        if (loword(wparam) == idc_cancel) {
            end_dialog(dialog, 0);
            return 1;
        }
        return 0;
    default:
        return 0;
    }
}

// The pointer belongs to s and holds until another folder is made or dirsel_select resets the
// state.
const char* dirsel_new_folder() {
    return s.new_folder.c_str();
}
