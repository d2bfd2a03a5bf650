// The default settings root: the folders and files a fresh machine needs
// for the library to find its settings, messages and version.
#include "store/base/settings_root.h"

#include "platform/sys/files.h"
#include "platform/sys/paths.h"
#include "platform/sys/registry.h"
#include "platform/ui/message_box.h"
#include "store/base/dates.h"
#include "store/base/default_files.h"
#include "store/base/errors.h"
#include "store/base/message_texts.h"
#include "store/base/settings.h"

#include <filesystem>
#include <string>

namespace {

// Folders of the default root, by the keys that name them.
const char* const folder_names[] = {"User",  "import",  "datadict", "data", "temp",
                                    "program", "help", "ipc",      "symbols"};

// `r` must end in '/', as the folder names are glued straight onto it: "D:/mdl/" gives
// HELP_PATH=D:/mdl/help/. Folders named here must also be in folder_names, or seeding writes a key
// for a folder it never makes.
std::string settings_text(const std::string& r) {
    return "[GENERAL]\n"
           "HELP_PATH=" + r + "help/\n"
           "IPCPATH=" + r + "ipc/\n"
           "PROGRAM_PATH=" + r + "program/\n"
           "SYMBOL_PATH=" + r + "symbols/\n"
           "\n[K47]\n"
           "USER_PATH=" + r + "User/\n"
           "IMPORT_PATH=" + r + "import/\n"
           "DATA_DICT_PATH=" + r + "datadict/\n"
           "DATA_PATH=" + r + "data/\n"
           "TEMPORARY_PATH=" + r + "temp/\n"
           "PROGRAM_PATH=" + r + "program/\n"
           "\n[ERROR]\n"
           "TRACKING_FILE=" + r + "User/error.log\n"
           "MSG_FILE=" + r + "program/messages.ini\n"
           "SHOW_LOG=0\n"
           "\n[REFORMAT]\n"
           "DD_FILE=WCDN_TWP\n"
           "IMPORT_GENERAL=1\n"
           "NEW_WAENTRY=\n"
           "\n[SEISMIC2D3D]\n"
           "USER_PATH=" + r + "User/\n";
}

// The same three keys go under both sections that carry PROGRAM_PATH in settings_text, because
// read_version_info uses one section name for finding the folder and for reading the version
// there.
std::string version_text() {
    int now = 0;
    time_now(&now);
    char date[date_text_size];
    date_text(&now, date);
    std::string body = std::string("VERSION=1.0\nBUILD=1\nDATE=") + date + "\n";
    return "[GENERAL]\n" + body + "\n[K47]\n" + body;
}

// Makes the same three tests as settings_root_problem, so the two must change together; otherwise
// seeding could leave alone a root that the check rejects.
bool root_usable(const std::string& root) {
    return !root.empty() && plat::is_folder(root) && plat::path_exists(root + "User/mdl_sys.ini");
}

// An existing file counts as success and keeps its content. That lets seeding be repeated after a
// partial failure without losing edited settings.
bool write_new(const std::string& path, const std::string& text) {
    return plat::path_exists(path) || plat::replace_file(path, text);
}

} // namespace

std::string settings_root() {
    std::string root;
    if (!plat::reg_get_string(plat::hive::local_machine, settings_root_key, settings_root_value,
                              root) ||
        root.empty())
        return {};
    // An empty value has already been turned away, which back() on the next line depends on. The
    // added '/' is what callers rely on when they append "User/mdl_sys.ini" directly.
    root = plat::to_slashes(root);
    if (root.back() != '/') root += '/';
    return root;
}

// Tests go from the outside in, and only the first obstacle is named, since a missing root would
// make the report about its file pointless.
std::string settings_root_problem() {
    const std::string root = settings_root();
    if (root.empty())
        return std::string("No settings root is registered: the registry value ") +
               settings_root_value + " under HKEY_LOCAL_MACHINE\\" + settings_root_key +
               " is missing (registry file " + plat::hive_file(plat::hive::local_machine) +
               "). Run fenwold-seed to make a default settings root.";
    if (!plat::is_folder(root))
        return "The settings root " + root + " named by the registry value " +
               settings_root_value + " does not exist.";
    if (!plat::path_exists(root + "User/mdl_sys.ini"))
        return "The settings file " + root + "User/mdl_sys.ini does not exist.";
    return {};
}

int settings_root_check(plat::hwnd owner, int show) {
    const std::string problem = settings_root_problem();
    if (problem.empty()) return 1;
    // Recorded before the box and regardless of `show`, so a silent caller still finds the reason
    // on the error stack.
    err_set("settings_root_check", ERR_FILE_MISSING, problem.c_str(), nullptr);
    if (show)
        plat::message_box(owner, problem.c_str(), "Fenwold settings",
                          plat::mb_ok | plat::mb_iconerror | plat::mb_taskmodal);
    return 0;
}

std::string default_settings_root() { return plat::fenwold_home() + "/root/"; }

bool seed_settings_root(const std::string& folder, std::string* root, std::string* problem) {
    const std::string registered = settings_root();
    // A usable registered root wins over `folder`, which is then ignored. To seed elsewhere, the
    // registered root must first stop being usable.
    if (root_usable(registered)) {
        // A root made by an earlier version gets the texts of codes added since.
        const std::string messages = registered + "program/messages.ini";
        if (plat::path_exists(messages)) add_missing_messages(messages);
        if (root) *root = registered;
        return true;
    }
    std::string r = plat::to_slashes(folder.empty() ? default_settings_root() : folder);
    std::error_code ec;
    // The path is stored in the registry and in mdl_sys.ini, so a relative one would change
    // meaning with the working directory. If the conversion fails, the path is used as given.
    if (auto absolute = std::filesystem::absolute(r, ec); !ec) r = absolute.string();
    if (r.back() != '/') r += '/';
    // Folders come first because the files below are written into User/ and program/. A failure
    // returns at once and leaves the folders already made in place.
    for (const char* name : folder_names) {
        if (!plat::make_folders(r + name)) {
            if (problem) *problem = "Cannot create the folder " + r + name;
            return false;
        }
    }
    // The tests short-circuit: once one file cannot be written, the later ones are not tried.
    if (!write_new(r + "User/mdl_sys.ini", settings_text(r)) ||
        !write_new(r + "program/messages.ini", library_messages_file()) ||
        !write_new(r + "program/mdl_ver.ini", version_text())) {
        if (problem) *problem = "Cannot write the settings files in " + r;
        return false;
    }
    if (!install_default_files(r + "help/", r + "import/", problem)) return false;
    // Registration comes last, so a failure in any earlier step leaves the registry as it was and
    // settings_root() does not lead to a half-made root.
    if (!plat::reg_set_string(plat::hive::local_machine, settings_root_key, settings_root_value, r)) {
        if (problem) *problem = "Cannot register the settings root in " +
                                plat::hive_file(plat::hive::local_machine);
        return false;
    }
    if (root) *root = r;
    return true;
}
