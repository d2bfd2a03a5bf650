// The open and save dialogs of `.prm` parameter files.
#include "legacy/prm/prm_codec.h"

#include "platform/ui/common_dialogs.h"

#include <cstdio>
#include <string>

using namespace plat;

namespace {

// Runs the platform's open or save dialog for parameter files and leaves the chosen path in the
// caller's buffer. Both entry points share one routine and differ in title, flags and dialog call.
constexpr char prm_filter[] = "Parameter Files (*.prm)\0*.prm\0All Files(*.*)\0*.*\0";
constexpr size_t prm_path_size = 1024;

int run(hwnd owner, const char* folder, char* path, bool save) {
    if (!path) return 1;
    std::string start = folder ? folder : "";
    // A lone "/" is kept, so the root remains a usable starting folder.
    while (start.size() > 1 && (start.back() == '/' || start.back() == '\\'))
        start.pop_back();
    // The dialog gets this same buffer as its file field, so earlier text must not reach it.
    path[0] = '\0';
    open_file_name ofn;
    ofn.owner = owner;
    ofn.filter = prm_filter;
    ofn.filter_index = 1;
    ofn.file = path;
    ofn.max_file = prm_path_size;
    ofn.initial_dir = start.c_str();
    if (save) {
        ofn.title = "Save Default Parameter File";
        ofn.flags = ofn_hidereadonly | ofn_overwriteprompt;
        if (get_save_file_name(&ofn)) return 0;
    } else {
        ofn.title = "Load Default Parameter File";
        ofn.flags = ofn_pathmustexist | ofn_filemustexist | ofn_hidereadonly;
        if (get_open_file_name(&ofn)) return 0;
    }
    // Cleared again, since the dialog may have written to it before failing.
    path[0] = '\0';
    return 1;
}

} // namespace

int prm_open_dialog(hwnd owner, const char* folder, char* path) {
    return run(owner, folder, path, false);
}

int prm_save_dialog(hwnd owner, const char* folder, char* path) {
    return run(owner, folder, path, true);
}
