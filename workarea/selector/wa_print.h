// The work-area list as text: the selector's Print button writes the list
// of the wells or cross sections of a folder, with what each file holds,
// and either saves it to a file the user names or prints it.
//
// Printing writes the list to a temporary file of its own and prints from
// there: the work area's own "well_list.txt" or "xsection_list.txt" is never
// touched unless the user saves to it.
#pragma once
#include "platform/gdi/gdi.h"
#include "platform/ui/messages.h"
#include "workarea/list/workarea_list.h"

#include <string>
#include <vector>

enum : int {
    WA_PRINT_TEMPLATE = 14409,
    WA_PRINT_HELP = 14400,
    WA_PRINT_TO_PRINTER = 14401,
    WA_PRINT_TO_FILE = 14402,
    WA_PRINT_BROWSE = 14404,
    WA_PRINT_NONE = 14405,
    WA_PRINT_SHORT = 14406,
    WA_PRINT_LONG = 14407,
    WA_PRINT_PATH = 14408,
};

enum wasl_curve_format : int { WASL_CURVES_NONE = 0, WASL_CURVES_SHORT = 1, WASL_CURVES_LONG = 2 };

struct wasl_print_options {
    int mode = 1;          // 2 cross sections, any other value wells
    int save_to_file = 1;  // 0: print
    std::string path;      // enters holding the folder
    int format = WASL_CURVES_SHORT;
};

// The list's text: for a file with its heading (the time given), for the
// printer without (each page carries one). Every entry is read with the
// well or cross-section reader.
std::string wasl_list_text(const std::string& folder, int mode, const std::vector<wa_entry>& entries,
                           int format, bool for_printer, const std::string& now);
// The current local time in the C library's standard text form.
std::string wasl_now_text();

// The Print button of the selector.
void print_work_area(plat::hwnd dialog, const std::string& folder, int mode,
                     const std::vector<wa_entry>& entries);

// Prints the lines of a list file on a printer device (the print dialog's):
// pages of the body lines under a two-line heading, with the printing box.
// Returns 0, or -1 when the document or a page could not start.
int wasl_print_file(plat::hwnd owner, plat::hdc printer, const std::string& path, int mode,
                    const std::string& folder);

// "Print Well List" (template 14409); the initialisation value is the options.
intptr_t wasl_print_dlg(plat::hwnd dialog, unsigned msg, uintptr_t wparam, intptr_t lparam);
// Save-as dialog for the list: 0 and the chosen path, or 1 and an empty path.
int wasl_browse_list_file(std::string* path, plat::hwnd owner);
