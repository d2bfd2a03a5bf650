// The import launchers: by import type, a sibling library's entry point
// called with the selector's window and the work-area folder, the LAS file
// picker in front of the LAS importer, or the DOS-file importer program.
#include "workarea/importing/wa_launchers.h"

#include "platform/sys/files.h"
#include "platform/sys/library.h"
#include "platform/sys/process.h"
#include "platform/ui/common_dialogs.h"
#include "platform/ui/message_box.h"
#include "store/base/errors.h"
#include "store/base/libraries.h"
#include "store/base/paths.h"
#include "store/base/settings.h"

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

namespace {

using namespace plat;

using folder_entry = int (*)(hwnd owner, const char* folder);
using report_entry = int (*)(hwnd owner, int mode, const char* folder);
using las_entry = int (*)(hwnd owner, int count, char** names, const char* folder);

// One sibling library and the entry point the launchers call in it. The
// handles are loaded at first use and kept until import_libs_free.
struct sibling {
    const char* library;
    const char* function;
    // Null means not loaded: sibling_entry loads the library only then, and import_libs_free sets
    // it back to null so that a later import loads it again.
    void* handle = nullptr;
    void* entry = nullptr;
};

// The rows must stand in the order of sibling_index, because the launchers pick a row by its
// enumerator: siblings[report_lib] is index 5, view_report. A row moved alone would call another
// format's importer, perhaps with the wrong signature.
sibling siblings[] = {
    {"Tessvane", "import_las"},        {"Bruskel", "qc_to_r3"},
    {"vozuroriraduru", "import_plaswick"}, {"fenwold", "import_fenwold"},
    {"Carrowby", "import_fellmark"},   {"Sorrelton", "view_report"},
};
enum sibling_index { las_lib, qc_lib, plaswick_lib, ascii_lib, fellmark_lib, report_lib };

// Guards program_read and program_folder together; callers get a copy of the folder made while the
// lock is held.
std::mutex program_lock;
// Kept apart from the folder so that an empty result is remembered too: a PROGRAM_PATH that fails
// its check is not read again until wa_program_path_reset.
bool program_read = false;
std::string program_folder;

// One buffer takes the folder and every chosen name, each with its closing null, so this bounds
// how many files one choice can hold.
constexpr size_t las_buffer_chars = 100000;

// The entry point of a sibling, loading its library when needed; none after
// the loader's own box.
void* sibling_entry(sibling& s, hwnd owner) {
    if (!s.handle && !load_library(owner, s.library, &s.handle, 1)) return nullptr;
    // The function is looked up at each call, and the old pointer is dropped first so that a
    // failed lookup cannot leave it behind.
    s.entry = nullptr;
    if (!load_function(owner, s.handle, s.function, &s.entry, 1)) return nullptr;
    return s.entry;
}

// The entry's return value is not used: proc_import tells success by the name left in NEW_WAENTRY.
void call_folder_entry(sibling& s, hwnd owner, const char* folder) {
    if (auto f = reinterpret_cast<folder_entry>(sibling_entry(s, owner))) f(owner, folder);
}

// K47 value checked as a folder, or empty (the error cleared).
std::string k47_folder(const char* key) {
    char value[1024] = "";
    read_sys_ini_key("K47", key, "", value, sizeof value);
    char checked[1024] = "";
    // An empty value is turned away before validate_path2 sees it. Callers get the same empty
    // string for both failures and choose their own fallback.
    if (!value[0] || validate_path2(value, checked, sizeof checked) != 0) {
        err_clear();
        return {};
    }
    return checked;
}

bool write_k47(const char* key, const std::string& value) {
    const char* keys[] = {key};
    const char* values[] = {value.c_str()};
    char* ini = mdl_sys_ini_path();
    // Success is a result of 1, for the one key written; without an ini path nothing is tried and
    // 0 counts as failure. The path string is owned here and freed either way, as free accepts
    // null.
    int written = ini ? WRITE_INI_SYS("K47", keys, values, 1, ini, 0) : 0;
    std::free(ini);
    return written == 1;
}

// A failed write is told to the user but does not stop the import.
void remember_import_path(const std::string& folder) {
    if (write_k47("IMPORT_PATH", folder)) return;
    err_clear();
    message_box(0, "Could not update IMPORT_PATH.", "Configuration Write Error", mb_ok);
}

// Writes one blank into NEW_WAENTRY: false when it could not be written.
bool clear_new_entry() {
    const char* keys[] = {"NEW_WAENTRY"};
    // A single blank stands for no name, the form read_new_entry tests for.
    const char* values[] = {" "};
    char* ini = mdl_sys_ini_path();
    int written = ini ? WRITE_INI_SYS("REFORMAT", keys, values, 1, ini, 0) : 0;
    std::free(ini);
    if (written == 1) return true;
    err_clear();
    return false;
}

// The name NEW_WAENTRY holds, or empty for one blank or none.
std::string read_new_entry() {
    char value[1024] = "";
    read_sys_ini_key("REFORMAT", "NEW_WAENTRY", "", value, sizeof value);
    err_clear();
    // Only an empty value or exactly one blank means no entry; two blanks would come back as a
    // name.
    if (!value[0] || std::strcmp(value, " ") == 0) return {};
    return value;
}

// The chosen files of a multiple-selection result: the folder the dialog
// reports and each file's full path.
void split_choice(const char* buffer, std::string* folder, std::vector<std::string>* names) {
    // The buffer holds null-ended strings closed by an empty one: "C:/las", "a.las", "b.las" gives
    // the folder "C:/las" and the names "C:/las/a.las" and "C:/las/b.las".
    const char* first = buffer;
    const char* next = first + std::strlen(first) + 1;
    // Nothing after the first string means one file, given as a full path: "C:/las/a.las" gives
    // the folder "C:/las/", its separator kept.
    if (!*next) {
        names->push_back(first);
        std::string path = first;
        size_t cut = path.find_last_of("/\\");
        *folder = cut == std::string::npos ? std::string() : path.substr(0, cut + 1);
        return;
    }
    *folder = first;
    for (; *next; next += std::strlen(next) + 1)
        names->push_back(*folder + "/" + next);
}

void run_report_viewer(hwnd owner, const char* folder) {
    char value[1024] = "";
    read_sys_ini_key("K47", "TEMPORARY_PATH", "", value, sizeof value);
    char checked[1024] = "";
    // A TEMPORARY_PATH that fails its check is reported, but the viewer is still called.
    if (validate_path2(value, checked, sizeof checked) != 0)
        err_show_clear("proc_import", ERR_PASS, nullptr, nullptr);
    err_clear();
    sibling& s = siblings[report_lib];
    if (auto f = reinterpret_cast<report_entry>(sibling_entry(s, owner))) f(owner, -1, folder);
}

} // namespace

int proc_import(hwnd owner, hinstance instance, int type, const char* folder, std::string* new_name) {
    // A name that stays from an earlier import must never be read back as
    // this import's: without a clean start the import does not run.
    if (!clear_new_entry()) {
        message_box(owner, "Could not clear the new entry name; the import was not started.",
                    "Configuration Write Error", mb_ok | mb_iconwarning);
        return 0;
    }
    // The launchers' own results are ignored, and the name is read right after the switch, so a
    // launcher must return only when its import has ended. An unknown type runs nothing, finds the
    // blank and ends in 0.
    switch (type) {
    case WA_IMPORT_LAS: wa_import_las(owner, folder, instance); break;
    case WA_IMPORT_QC: call_folder_entry(siblings[qc_lib], owner, folder); break;
    case WA_IMPORT_DOS: wa_launch_dos_import(owner); break;
    case WA_IMPORT_PLASWICK: call_folder_entry(siblings[plaswick_lib], owner, folder); break;
    case WA_IMPORT_ASCII: call_folder_entry(siblings[ascii_lib], owner, folder); break;
    case WA_IMPORT_FELLMARK: call_folder_entry(siblings[fellmark_lib], owner, folder); break;
    case WA_IMPORT_REPORT: run_report_viewer(owner, folder); break;
    default: break;
    }
    std::string name = read_new_entry();
    if (name.empty()) return 0;
    if (new_name) *new_name = name;
    return 1;
}

int wa_import_las(hwnd owner, const char* folder, hinstance instance) {
    // The importer is loaded before the dialog opens, so the user is not made to pick files that
    // nothing could import.
    auto import_las = reinterpret_cast<las_entry>(sibling_entry(siblings[las_lib], owner));
    if (!import_las) return 0;
    std::string start = k47_folder("IMPORT_PATH");
    if (start.empty()) start = folder ? folder : "";

    std::vector<char> buffer(las_buffer_chars, '\0');
    open_file_name ofn;
    ofn.owner = owner;
    ofn.instance = instance;
    // Pairs of label and pattern, each ended by a null; the literal's own closing null makes the
    // double null that ends the list.
    ofn.filter = "All Files (*.*)\0*.*\0LAS Files (*.las)\0*.las\0";
    ofn.filter_index = 1;
    ofn.file = buffer.data();
    ofn.max_file = unsigned(buffer.size());
    ofn.initial_dir = start.c_str();
    ofn.title = "Import LAS Files";
    // ofn_explorer gives the null-separated names that split_choice reads; the older dialog style
    // parts them with blanks.
    ofn.flags = ofn_explorer | ofn_allowmultiselect | ofn_filemustexist;
    if (!get_open_file_name(&ofn)) {
        // A zero code means the user cancelled, which ends without a box.
        if (unsigned code = comm_dlg_extended_error()) {
            char text[96];
            std::snprintf(text, sizeof text, "Could not open common dialog. Error %ld.", long(code));
            message_box(owner, text, "Import Error", mb_ok);
        }
        return 0;
    }
    std::string chosen_folder;
    std::vector<std::string> names;
    split_choice(buffer.data(), &chosen_folder, &names);
    if (chosen_folder != start) remember_import_path(chosen_folder);

    // The pointers borrow the text of names, so names must stay unchanged until import_las
    // returns.
    std::vector<char*> pointers;
    for (std::string& n : names) pointers.push_back(n.data());
    return import_las(owner, int(pointers.size()), pointers.data(), folder) == 1 ? 1 : 0;
}

int wa_launch_dos_import(hwnd owner) {
    std::string path = wa_program_path() + wa_dos_program;
    // With an empty program folder the path is the bare "Ormsgate", which could exist in the
    // current folder; the second test keeps that from being started.
    if (!path_exists(path) || wa_program_path().empty()) {
        message_box(owner, "Import DOS Velk executable not found.", "Import", mb_ok | mb_iconinformation);
        return 0;
    }
    long pid = start_program(path, {});
    if (pid < 0) {
        message_box(owner, "Failed to launch Import DOS Velk.", "Import", mb_ok | mb_iconinformation);
        return 0;
    }
    // proc_import reads NEW_WAENTRY as soon as this returns, so the program must have ended by
    // then.
    wait_program(pid, -1);
    return 1;
}

// Entry pointers go dead with their library, so both fields are cleared together, and no import
// may be running.
void import_libs_free() {
    for (sibling& s : siblings) {
        if (s.handle) free_module(s.handle);
        s.handle = nullptr;
        s.entry = nullptr;
    }
}

std::string wa_program_path() {
    // The lock is held over the settings read, so callers arriving together wait for one read and
    // share its result.
    std::lock_guard<std::mutex> hold(program_lock);
    if (!program_read) {
        program_folder = k47_folder("PROGRAM_PATH");
        program_read = true;
    }
    return program_folder;
}

void wa_program_path_reset() {
    std::lock_guard<std::mutex> hold(program_lock);
    program_read = false;
    program_folder.clear();
}

void* wa_load_entry(void** library, hwnd owner, const char* library_name, const char* function_name) {
    if (!library) return nullptr;
    char text[160];
    if (!*library) {
        long error = 0;
        *library = load_module(library_name ? library_name : "", &error);
        if (!*library) {
            std::snprintf(text, sizeof text, "Error: Cannot Load %s Library. Number %ld",
                          library_name ? library_name : "", error);
            message_box(owner, text, "Import", mb_ok | mb_iconinformation);
            return nullptr;
        }
    }
    void* entry = module_function(*library, function_name, nullptr);
    if (entry) return entry;
    // The library is released even if an earlier call loaded it, and the caller's handle is nulled
    // so that the next call loads afresh. Pointers taken through that handle before must not be
    // used afterwards.
    free_module(*library);
    *library = nullptr;
    std::snprintf(text, sizeof text, "Error: Cannot find exported function %s.",
                  function_name ? function_name : "");
    message_box(owner, text, "Import", mb_ok | mb_iconinformation);
    return nullptr;
}

int wa_call_entry(void** library, hwnd owner, const char* library_name, const char* function_name,
                  const char* folder) {
    void* entry = wa_load_entry(library, owner, library_name, function_name);
    if (!entry) return 0;
    // The name decides the signature: one containing "view_report" is called with the extra mode
    // argument, others without it. A viewer exported under another name would get its arguments in
    // the wrong places.
    if (function_name && std::strstr(function_name, "view_report"))
        return reinterpret_cast<report_entry>(entry)(owner, -1, folder) == 1 ? 1 : 0;
    return reinterpret_cast<folder_entry>(entry)(owner, folder) == 1 ? 1 : 0;
}
