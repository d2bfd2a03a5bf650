// Dialogs of the modelling library's services: the folder chooser and its
// "Create New Directory" box, the progress gauge, the printing box.
#include "platform/ui/resources.h"

namespace fwres {
namespace {
using namespace plat;
using namespace plat::ctl;

// The folder chooser: the classic file dialog's template, whose standard
// controls must all exist; the file list, name field and type list stay
// hidden, since only folders are chosen here.
constexpr control_template select_directory[] = {
    ltext(-1, "Folder:", 6, 6, 150, 9),
    ltext(1088, "", 6, 16, 150, 20, ss_sunken),
    listbox(1121, 6, 40, 150, 92),
    defpushbutton(1, "OK", 164, 40, 50, 14),
    pushbutton(2, "Cancel", 164, 58, 50, 14),
    ltext(-1, "Double-click a folder to open it; right-click the list for a new one.", 6, 136, 208,
          18),
    {"edit", 1152, "", 164, 80, 50, 12, ws_child | ws_tabstop},
    {"listbox", 1120, "", 164, 96, 50, 20, ws_child | lbs_sort},
    {"combobox", 1136, "", 164, 118, 50, 40, ws_child | cbs_dropdownlist},
};

constexpr control_template create_directory[] = {
    ltext(-1, "New directory:", 7, 7, 200, 9),
    edit(15622, 7, 18, 206, 12),
    defpushbutton(1, "OK", 110, 38, 50, 14),
    pushbutton(2, "Cancel", 164, 38, 50, 14),
};

// The progress gauge: two lines of text, the bar, the percentage, and a
// Stop button that ends the gauge without finishing the job.
constexpr control_template percent[] = {
    icon(-1, "GASGAUGEICON", 8, 8),     ltext(10002, "", 36, 8, 170, 10),
    ltext(10003, "", 36, 20, 170, 10),  progress(10006, 8, 36, 198, 10),
    ctext(10007, "0%", 8, 50, 198, 10), pushbutton(10004, "Stop", 82, 64, 50, 14),
};

// The printing box: the progress bar, the text line, a caption over the bar
// (hidden when the box turns into a bare prompt) and the Cancel button.
constexpr control_template print_box[] = {
    ctext(13171, "Printing...", 8, 8, 170, 10),
    ltext(13172, "Progress:", 8, 24, 170, 9),
    progress(13170, 8, 34, 170, 10),
    defpushbutton(2, "Cancel", 68, 52, 50, 14),
};

constexpr uint32_t modal = ds_modalframe | ws_popup | ws_caption | ws_sysmenu;

constexpr dialog_template dialogs[] = {
    {15624, "Select Directory", 0, 0, 220, 158, modal | ws_visible, 8, select_directory},
    {15621, "Create New Directory", 0, 0, 220, 58, modal | ws_visible, 8, create_directory},
    {"PERCENTDLG", "Progress", 0, 0, 214, 84, modal | ws_minimizebox | ws_visible, 8, percent},
    {"PrintDlgBox", "Printing", 0, 0, 186, 72, modal | ws_visible, 8, print_box},
};

constexpr resource_table table{dialogs, {}, {}};
} // namespace

const resource_table& library_dialogs() {
    return table;
}

} // namespace fwres
