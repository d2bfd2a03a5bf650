// Dialogs of the earlier build: the Load and Save parameter-file dialogs
// (both builds hold them) and the about box.
#include "platform/ui/resources.h"

namespace fwres {
namespace {
using namespace plat;
using namespace plat::ctl;

// The file list shows titles; the folder and drive lists walk the folders.
constexpr control_template load_parm_file[] = {
    ltext(-1, "Description:", 6, 6, 60, 9),
    edit(15540, 6, 16, 220, 12, es_readonly),
    ltext(-1, "Parameter files:", 6, 32, 100, 9),
    listbox(15541, 6, 42, 140, 110),
    ltext(-1, "Folders:", 154, 32, 72, 9),
    listbox(15549, 154, 42, 72, 80),
    ltext(-1, "Drives:", 154, 126, 72, 9),
    combobox(15548, 154, 136, 72, 60, cbs_dropdownlist | ws_vscroll),
    ltext(-1, "Folder:", 6, 158, 30, 9),
    ltext(15546, "", 38, 158, 188, 9),
    ltext(-1, "File:", 6, 170, 30, 9),
    ltext(15547, "", 38, 170, 188, 9),
    defpushbutton(15542, "&Load", 234, 16, 50, 14),
    pushbutton(15543, "&Close", 234, 34, 50, 14),
    pushbutton(15544, "&Help", 234, 52, 50, 14),
};

constexpr control_template save_parm_file[] = {
    ltext(-1, "Description:", 6, 6, 60, 9),
    edit(15540, 6, 16, 220, 12),
    ltext(-1, "Parameter files:", 6, 32, 100, 9),
    listbox(15541, 6, 42, 140, 110),
    ltext(-1, "Folders:", 154, 32, 72, 9),
    listbox(15549, 154, 42, 72, 80),
    ltext(-1, "Drives:", 154, 126, 72, 9),
    combobox(15548, 154, 136, 72, 60, cbs_dropdownlist | ws_vscroll),
    ltext(-1, "Folder:", 6, 158, 30, 9),
    ltext(15546, "", 38, 158, 188, 9),
    ltext(-1, "File:", 6, 170, 30, 9),
    ltext(15547, "", 38, 170, 188, 9),
    defpushbutton(15542, "&Save", 234, 16, 50, 14),
    pushbutton(15550, "&Delete", 234, 34, 50, 14),
    pushbutton(15543, "&Close", 234, 52, 50, 14),
    pushbutton(15545, "&Help", 234, 70, 50, 14),
};

// The about box: the logo and the icon are painted by its procedure, the
// text lines beside them.
constexpr control_template about[] = {
    defpushbutton(idc_ok, "OK", 290, 110, 50, 14),
};

constexpr uint32_t modal = ds_modalframe | ws_popup | ws_caption | ws_sysmenu;

constexpr dialog_template dialogs[] = {
    {"LoadParmFileDB", "Load Defaults Parameter File", 0, 0, 292, 184, modal | ws_visible, 8,
     load_parm_file},
    {"SaveParmFileDB", "Save Defaults Parameter File", 0, 0, 292, 184, modal | ws_visible, 8,
     save_parm_file},
    {"AboutBox", "About Fenwold", 0, 0, 350, 130, modal | ws_visible, 8, about},
};

constexpr resource_table table{dialogs, {}, {}};
} // namespace

const resource_table& legacy_dialogs() {
    return table;
}

} // namespace fwres
