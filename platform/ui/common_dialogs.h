// The common dialogs: open and save file, font, print.
//
// File dialogs come in two forms. The Explorer form (ofn_explorer, or no
// template) is the toolkit's file dialog; its hook gets wm_initdialog and
// then wm_notify with cdn_folderchange whenever the user enters a folder.
// The classic form (a template or a hook without ofn_explorer) is a dialog
// built from the caller's template (or a built-in one), which must hold the
// standard controls below; its hook sees every message first and a nonzero result stops the
// default handling. Either dialog answers cdm_getfolderpath with the folder
// it shows; the classic one keeps that folder itself instead of moving the
// process's working folder, and enters another on cdm_setfolder.
#pragma once
#include "platform/gdi/gdi.h"
#include "platform/ui/resources.h"

#include <string>

namespace plat {

using file_hook_proc = intptr_t (*)(hwnd dialog, unsigned msg, uintptr_t wparam, intptr_t lparam);

enum : uint32_t {
    ofn_readonly = 0x1,
    ofn_overwriteprompt = 0x2,
    ofn_hidereadonly = 0x4,
    ofn_nochangedir = 0x8,
    ofn_enablehook = 0x20,
    ofn_enabletemplate = 0x40,
    ofn_allowmultiselect = 0x200,
    ofn_pathmustexist = 0x800,
    ofn_filemustexist = 0x1000,
    ofn_explorer = 0x80000,
};

struct open_file_name {
    hwnd owner = 0;
    hinstance instance = nullptr; // module of the template
    // Pairs of description and pattern ("*.tpl", or several joined by ';'),
    // each ending in NUL, the list ending in a second NUL.
    const char* filter = nullptr;
    int filter_index = 1; // 1-based, in and out
    // in: proposed name or path; out: the chosen path. With
    // ofn_allowmultiselect and several files chosen: the folder (without
    // its trailing separator), NUL, each name followed by NUL, and one more
    // NUL at the end.
    char* file = nullptr;
    unsigned max_file = 0;
    char* file_title = nullptr; // out: the chosen name
    unsigned max_file_title = 0;
    const char* initial_dir = nullptr;
    const char* title = nullptr;
    uint32_t flags = 0;
    const char* def_ext = nullptr;
    intptr_t cust_data = 0;
    file_hook_proc hook = nullptr;
    res_id template_name;
};

// Messages to a file dialog and notifications from it.
enum : unsigned {
    cdm_getfilepath = wm_user + 101,
    cdm_getfolderpath =
        wm_user + 102,             // wparam size, lparam buffer; returns the length with its NUL
    cdm_setfolder = wm_user + 140, // lparam the folder
};
constexpr unsigned cdn_initdone = 0u - 601u;
constexpr unsigned cdn_folderchange = 0u - 603u;

struct of_notify {
    notify_header hdr;
    open_file_name* ofn = nullptr;
    const char* file = nullptr;
};

// Control ids of the classic file dialog's template.
enum : int {
    fd_path_text = 1088,
    fd_file_list = 1120,
    fd_folder_list = 1121,
    fd_type_combo = 1136,
    fd_name_edit = 1152
};

// True when the user chose a file; false on cancel or failure (then see
// comm_dlg_extended_error: 0 for a cancel).
bool get_open_file_name(open_file_name* ofn);
bool get_save_file_name(open_file_name* ofn);
unsigned comm_dlg_extended_error();
enum : unsigned {
    cderr_findrestfailure = 0x0006,
    cderr_noapp = 0x0005,
    fnerr_buffertoosmall = 0x3003
};

// Font dialog: starts from and returns a logfont.
enum : uint32_t {
    cf_screenfonts = 0x1,
    cf_initlogfontstruct = 0x40,
    cf_fixedpitchonly = 0x4000,
    cf_forcefontexist = 0x10000
};
struct choose_font_params {
    hwnd owner = 0;
    logfont* font = nullptr;
    uint32_t flags = 0;
    int point_size = 0; // out, in tenths of a point
};
bool choose_font(choose_font_params* params);

// Print dialog: with pd_returndc the chosen printer's device context. A
// printer that prints to a file writes PDF there (output_file).
enum : uint32_t { pd_returndc = 0x100 };
struct print_dialog_params {
    hwnd owner = 0;
    uint32_t flags = 0;
    hdc dc = nullptr;
    int from_page = 1, to_page = 1, min_page = 1, max_page = 1, copies = 1;
    std::string output_file;
};
bool print_dlg(print_dialog_params* params);

} // namespace plat
