/*
 * Keeps the project-mode choice in the registry, finds projects and workspaces through the
 * settings, and reads or changes the active flags of well entries. The choice passes through
 * get_project_mode, which seeds it with 9, asks through project_mode_dlg when the project tool is
 * installed, and stores the answer. Workspace folders come from an ini value that is checked
 * before use. The two well readers decode the list file directly and do not write it, while
 * wa_set_active_well hands make_active to wa_list_surgery, which supplies the list image to
 * change.
 */
#include "workarea/list/project_mode.h"

#include "platform/sys/file_io.h"
#include "platform/sys/files.h"
#include "platform/sys/paths.h"
#include "platform/sys/registry.h"
#include "platform/ui/dialog.h"
#include "platform/ui/message_box.h"
#include "store/base/errors.h"
#include "store/base/paths.h"
#include "store/base/settings.h"
#include "store/dialogs/dialogs.h"
#include "workarea/list/wa_surgery.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>

namespace {

constexpr const char* write_error =
    "Could not set Project Mode registry variable.  Quellmore Project Mode will not be available.";

// Tells the user about a failed write itself, so callers only have to pick the value they fall
// back to.
bool store_mode(int value) {
    if (plat::reg_set_string(plat::hive::current_user, project_mode_key, project_mode_value,
                             std::to_string(value)))
        return true;
    plat::message_box(0, write_error, "Registry Write Error", plat::mb_ok | plat::mb_taskmodal);
    return false;
}

// The question "project mode or standalone" in its dialog: 1 or 0, or -1
// when the dialog cannot be shown (nothing is stored then, so the user is
// asked at the next call).
int ask(plat::hwnd owner) {
    // The value project_mode_dlg gives to end_dialog comes back here; a negative one means no
    // dialog was shown and must not be taken for "standalone".
    intptr_t answer = modal_dialog(project_mode_dlg, "IDD_PROJECT_MODE", owner);
    err_clear();
    if (answer < 0) return -1;
    return answer == 1 ? 1 : 0;
}

// ---- settings ------------------------------------------------------------------------

std::string read_key(const char* section, const char* key) {
    // The value is allocated by the settings reader and freed here. A key that gives no value and
    // one that is empty both come back as an empty string.
    char* value = nullptr;
    const char* keys[] = {key};
    read_sys_ini_section(section, keys, &value, 1);
    std::string out = value ? value : "";
    std::free(value);
    return out;
}

// On failure *folder is left as it was, which is why workspace and Get_Active_Project clear it
// beforehand.
bool checked_folder(const std::string& given, std::string* folder) {
    char buffer[1024];
    char checked[1024];
    std::snprintf(buffer, sizeof buffer, "%s", given.c_str());
    if (validate_path2(buffer, checked, sizeof checked) != 0) return false;
    *folder = checked;
    return true;
}

// The name serves only the trace. Both results are cleared first, so a false return leaves them
// empty.
bool workspace(const char* section, const char* name, std::string* folder, std::string* label) {
    folder->clear();
    label->clear();
    std::string value = read_key(section, "ACTIVE_DATA_PATH");
    if (value.empty()) {
        err_trace(name, "Active Velk path not found in ini.");
        return false;
    }
    if (!checked_folder(value, folder)) return false;
    *label = wa_folder_label(*folder);
    return true;
}

// A folder counts as a workspace candidate when it is a plain folder: one
// without any write permission is a read-only folder and is passed over.
bool plain_folder(const std::string& path) {
    namespace fs = std::filesystem;
    std::error_code ec;
    fs::file_status st = fs::status(plat::resolve_path(path), ec);
    if (ec || !fs::is_directory(st)) return false;
    // One write bit of the three is enough, whoever it belongs to: mode 0755 passes, 0555 is
    // passed over. This looks at the mode bits, not at whether the current user may write.
    const fs::perms write =
        fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write;
    return (st.permissions() & write) != fs::perms::none;
}

// ---- active wells ----------------------------------------------------------------------

std::string_view field_after_del(std::string_view entry, const char* label) {
    // The field end in front of the label makes it match only at the start of a field, not inside
    // another field's text. The result is a view into the entry, so it must not outlive it or be
    // kept across a change. A field that is absent and one that is empty look alike here;
    // has_field tells them apart.
    std::string key = std::string(1, wa_field_end) + label;
    size_t at = entry.find(key);
    if (at == std::string_view::npos) return {};
    std::string_view rest = entry.substr(at + key.size());
    return rest.substr(0, std::min(rest.find(wa_field_end), rest.size()));
}

bool has_field(std::string_view entry, const char* label) {
    return entry.find(std::string(1, wa_field_end) + label) != std::string_view::npos;
}

bool is_active(std::string_view entry) {
    std::string_view flag = field_after_del(entry, "OActiveFlag:");
    return !flag.empty() && flag[0] == '1';
}

// Overwrites one character in place, so the entry keeps its length and its other fields their
// positions. An entry without the field stays as it is.
void set_flag(wa_entry& entry, char value) {
    std::string key = std::string(1, wa_field_end) + "OActiveFlag:";
    size_t at = entry.find(key);
    if (at != std::string::npos && at + key.size() < entry.size()) entry[at + key.size()] = value;
}

// The list as it stands, without the check and upgrade that openers run:
// these readers only look for flags of current well entries.
bool read_unchecked_list(const char* folder, wa_list_image* image) {
    // A null folder, an unreadable file and a list that does not decode all give false; the image
    // is to be used only after true.
    std::string bytes;
    if (!folder || !plat::read_file(wa_list_path(folder), bytes)) return false;
    return wa_decode_list(bytes, image) == wa_fault::none;
}

std::string with_slash(const char* folder) {
    std::string f = folder ? folder : "";
    // An empty folder stays empty; adding a slash would turn it into the root folder.
    if (!f.empty() && f.back() != '/' && f.back() != '\\') f += '/';
    return f;
}

// The key an entry stands for: its UWI/API, or its name when that is one blank.
std::string entry_key(std::string_view entry, const wa_entry_head& head) {
    // An entry without the UWI field, or with an empty one, gives an empty key, for which
    // make_active looks for no rivals.
    std::string_view uwi = field_after_del(entry, "OUWIAPI:");
    return uwi == " " ? std::string(head.name) : std::string(uwi);
}

// Works on the image alone. It returns false only before any flag is touched: when no well entry
// has the file, or the one found has no UWI field. With A and B sharing a UWI and B active, making
// A active sets A to 1 and B to 0.
bool make_active(wa_list_image& image, const std::string& file) {
    wa_entry_head head;
    for (size_t i = 0; i < image.entries.size(); ++i) {
        wa_entry& e = image.entries[i];
        wa_parse_entry(e, &head);
        if (std::strcmp(head.label, "WELLNAME:") != 0 || !wa_equal_nocase(head.file, file))
            continue;
        if (!has_field(e, "OUWIAPI:")) return false;
        std::string key = entry_key(e, head);
        // The flag is set before the key is tested, so a well without a key still becomes active.
        set_flag(e, '1');
        if (key.empty()) return true;
        for (size_t j = 0; j < image.entries.size(); ++j) {
            wa_entry& other = image.entries[j];
            wa_entry_head oh;
            wa_parse_entry(other, &oh);
            // Entries naming the same file are skipped as well, so a second entry of the chosen
            // file is not switched off.
            if (j == i || std::strcmp(oh.label, "WELLNAME:") != 0 || wa_equal_nocase(oh.file, file))
                continue;
            std::string_view uwi = field_after_del(other, "OUWIAPI:");
            // A UWI that starts with a blank counts as none, and the other entry is then matched
            // by its name, in line with entry_key.
            bool same =
                (!uwi.empty() && uwi.front() == ' ') ? key == oh.name : wa_equal_nocase(uwi, key);
            // The search stops at the first active rival, relying on the rule that at most one
            // entry of a key is active at a time.
            if (same && is_active(other)) {
                set_flag(other, '0');
                break;
            }
        }
        return true;
    }
    return false;
}

} // namespace

int get_project_mode(plat::hwnd owner) {
    const auto user = plat::hive::current_user;
    // The first call on a machine account stores 9, "not chosen yet". When even that fails, the
    // user has been told and standalone is the answer.
    if (!plat::reg_key_exists(user, project_mode_key) && !store_mode(9)) return 0;
    std::string text;
    if (!plat::reg_get_string(user, project_mode_key, project_mode_value, text)) return 0;
    // Text that does not start with a number reads as 0, standalone.
    int value = static_cast<int>(std::strtol(text.c_str(), nullptr, 10));
    // Only an open choice with the project tool installed leads to the question. Without the tool
    // 9 itself is returned and stays stored, so installing the tool later brings the question up.
    if (value != 9 || !plat::reg_key_exists(plat::hive::local_machine, project_tool_key))
        return value;
    int answer = ask(owner);
    if (answer < 0) return 0; // not asked: standalone this time, the choice stays open
    // An answer that could not be stored is not used: this call returns 0, and the stored 9 makes
    // the next one ask again.
    return store_mode(answer) ? answer : 0;
}

void set_project_mode(int value) {
    std::string text;
    // Without a stored value nothing is written; creating the first one is left to
    // get_project_mode.
    if (!plat::reg_get_string(plat::hive::current_user, project_mode_key, project_mode_value, text))
        return;
    if (std::strtol(text.c_str(), nullptr, 10) != value)
        plat::reg_set_string(plat::hive::current_user, project_mode_key, project_mode_value,
                             std::to_string(value));
}

bool wa_is_project_mode(int value) {
    return value == 1;
}

intptr_t project_mode_dlg(plat::hwnd dialog, unsigned msg, uintptr_t wparam, intptr_t) {
    // Returning 1 here lets the system set the initial focus; for commands 1 means handled and 0
    // leaves the message to default handling.
    if (msg == plat::wm_initdialog) return 1;
    if (msg != plat::wm_command) return 0;
    switch (plat::loword(wparam)) {
    case plat::idc_ok:
        plat::end_dialog(dialog, 1);
        return 1;
    case plat::idc_cancel:
        plat::end_dialog(dialog, 0);
        return 1;
    default:
        return 0;
    }
}

std::string wa_folder_label(const std::string& folder) {
    std::string path = plat::to_slashes(folder);
    // Trailing slashes go first, or the last component would be empty: "/data/wells/" gives
    // "wells". A path of slashes alone ends up empty and gives "UNKNOWN".
    while (!path.empty() && path.back() == '/')
        path.pop_back();
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? "UNKNOWN" : path.substr(slash + 1);
}

// Only a missing setting is traced here; when the folder check fails, the function adds no trace
// of its own.
bool Get_Active_Project(std::string* folder, std::string* name) {
    folder->clear();
    name->clear();
    std::string value = read_key("GENERAL", "ACTIVE_QUELLMORE_PROJECT");
    if (value.empty()) {
        err_trace("Get_Active_Project", "Active Velk path not found in ini.");
        return false;
    }
    if (!checked_folder(value, folder)) return false;
    *name = read_key("GENERAL", "ACTIVE_QUELLMORE_PROJECT_NAME ");
    if (name->empty()) *name = "UNKNOWN";
    return true;
}

bool Get_Active_Velk_Workspace(std::string* folder, std::string* label) {
    return workspace("K47", "Get_Active_Velk_Workspace", folder, label);
}

bool Get_STRUCT_Workspace(std::string* folder, std::string* label) {
    return workspace("STRUCT", "Get_STRUCT_Workspace", folder, label);
}

// A return of 0 covers both a failure and a project without workspaces; the lists are empty in
// each case.
int Get_All_Velk_Workspace(std::vector<std::string>* folders, std::vector<std::string>* labels) {
    static const char* name = "Get_All_Velk_Workspace";
    static const char* fault = "Error in getting Velk Workspaces (Get_All_Velk_Workspace)";
    folders->clear();
    labels->clear();
    std::string project;
    std::string value = read_key("GENERAL", "ACTIVE_QUELLMORE_PROJECT");
    if (value.empty()) {
        err_trace(name, "%s", fault);
        return 0;
    }
    if (!checked_folder(value, &project)) return 0;
    std::error_code ec;
    // The directory iterator leaves out "." and "..", so they are put in by hand: the project
    // folder itself and its parent are tested like any sub-folder, and come first in the result.
    std::vector<std::string> entries = {".", ".."};
    std::vector<std::string> named;
    for (const auto& item : std::filesystem::directory_iterator(plat::resolve_path(project), ec))
        named.push_back(item.path().filename().string());
    if (ec) {
        err_trace(name, "%s", fault);
        return 0;
    }
    // The iterator's order is unspecified, so sorting gives callers the same order on each call.
    // It compares characters by code, which puts "Zeta" before "alpha".
    std::sort(named.begin(), named.end());
    entries.insert(entries.end(), named.begin(), named.end());
    for (const std::string& entry : entries) {
        std::string path = project + entry + "/";
        if (!plain_folder(path) || !plat::path_exists(path + "velk.wsp")) continue;
        // Folders and labels are filled in step, so one index serves both.
        folders->push_back(path);
        labels->push_back(entry);
    }
    return static_cast<int>(folders->size());
}

std::string wa_active_well_file(const char* folder, const char* key) {
    wa_list_image image;
    std::string found;
    std::string wanted = key ? key : "";
    if (read_unchecked_list(with_slash(folder).c_str(), &image)) {
        wa_entry_head head;
        for (const wa_entry& e : image.entries) {
            if (!wa_entry_is(e, "WELLNAME:")) continue;
            wa_parse_entry(e, &head);
            std::string_view uwi = field_after_del(e, "OUWIAPI:");
            // The name is compared only when the UWI is exactly one blank; a well that has a UWI
            // is not found by its name.
            bool match =
                wa_equal_nocase(uwi, wanted) || (uwi == " " && wa_equal_nocase(head.name, wanted));
            // An inactive match does not end the search, since the active entry with the same key
            // may come later in the list.
            if (match && is_active(e)) {
                found = with_slash(folder) + head.file;
                break;
            }
        }
    }
    // Whatever the reading left on the error stack is dropped, so an empty result is the only sign
    // of failure.
    err_clear();
    return found;
}

std::vector<std::string> wa_active_well_names(const char* folder) {
    wa_list_image image;
    std::vector<std::string> names;
    if (!read_unchecked_list(with_slash(folder).c_str(), &image)) return names;
    wa_entry_head head;
    for (const wa_entry& e : image.entries) {
        // Both tests run on the raw entry, so only entries that pass are parsed. Names come in
        // list order, and equal names are kept.
        if (!wa_entry_is(e, "WELLNAME:") || !is_active(e)) continue;
        wa_parse_entry(e, &head);
        names.emplace_back(head.name);
    }
    return names;
}

int wa_set_active_well(const char* folder, const char* file) {
    const std::string dir = with_slash(folder);
    const std::string wanted = file ? file : "";
    wa_temp_policy policy{"workarea.tmp", true, true};
    wa_surgery_result r = wa_list_surgery(
        dir.c_str(), policy, [&](wa_list_image& image) { return make_active(image, wanted); });
    err_clear();
    // Only these three results give -1; whatever else the surgery returns becomes 0, so 0 does not
    // prove that a flag was changed.
    return r == wa_surgery_result::missing || r == wa_surgery_result::busy || r == wa_surgery_result::denied ? -1 : 0;
}
