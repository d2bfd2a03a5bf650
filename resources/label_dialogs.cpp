// The curve label dialogs of Reformat: the two review dialogs that list the
// new curves four rows at a time (source column and label, with a scroll
// bar beside them), and the question about one label that the well already
// has.
#include "platform/ui/resources.h"
#include "platform/ui/scroll_bar.h"

namespace fwres {
namespace {
using namespace plat;
using namespace plat::ctl;

constexpr uint32_t read_only = es_readonly;

// One row of the list: the source can be read but not changed, the label can be edited.
#define FW_LABEL_ROW(source, label, y)                                                            \
    edit(source, 8, y, 90, 12, read_only), edit(label, 104, y, 110, 12)

// Row i, counted from 0, has source 1383 + i and label 1387 + i: the third row is 1385 and 1389.
// Keep both runs unbroken. Rows are 16 apart, and the last ends at 80, level with the scroll bar.
constexpr control_template new_well_labels[] = {
    ltext(-1, "Source", 8, 8, 90, 9),
    ltext(-1, "Curve Label", 104, 8, 110, 9),
    FW_LABEL_ROW(1383, 1387, 20),
    FW_LABEL_ROW(1384, 1388, 36),
    FW_LABEL_ROW(1385, 1389, 52),
    FW_LABEL_ROW(1386, 1390, 68),
    {scroll_bar_class, 1382, "", 218, 20, 10, 60, child | sbs_vert},
    defpushbutton(1, "OK", 8, 90, 60, 14),
    pushbutton(2, "Cancel", 76, 90, 60, 14),
    pushbutton(1381, "Help", 154, 90, 60, 14),
};

// The same four rows, moved 98 to the right to make room for the list, so FW_LABEL_ROW with its
// fixed columns does not fit. Sources are 1363 + i and labels 1367 + i.
constexpr control_template update_well_labels[] = {
    ltext(-1, "Curves in the well:", 8, 8, 90, 9),
    listbox(1361, 8, 20, 90, 64),
    ltext(-1, "Source", 106, 8, 90, 9),
    ltext(-1, "Curve Label", 202, 8, 110, 9),
    edit(1363, 106, 20, 90, 12, read_only),
    edit(1367, 202, 20, 110, 12),
    edit(1364, 106, 36, 90, 12, read_only),
    edit(1368, 202, 36, 110, 12),
    edit(1365, 106, 52, 90, 12, read_only),
    edit(1369, 202, 52, 110, 12),
    edit(1366, 106, 68, 90, 12, read_only),
    edit(1370, 202, 68, 110, 12),
    {scroll_bar_class, 1120, "", 316, 20, 10, 60, child | sbs_vert},
    defpushbutton(1, "OK", 106, 90, 60, 14),
    pushbutton(2, "Cancel", 174, 90, 60, 14),
    pushbutton(1362, "Help", 252, 90, 60, 14),
};

#undef FW_LABEL_ROW

// The edit 15033 stands beside "Create New Curve" but is listed after the last radio button. Its
// ws_group closes the group that 15031 opens; listed between them, it would split the three
// choices. Texts 15030 and 15031 are empty and have to be set at run time.
constexpr control_template duplicate_label[] = {
    ltext(15030, "", 8, 8, 200, 9),
    radiobutton(15031, "", 14, 24, 190, 10, ws_group | ws_tabstop),
    radiobutton(15032, "Create New Curve", 14, 40, 80, 10),
    radiobutton(15034, "Do Not Import This Curve", 14, 72, 190, 10),
    edit(15033, 96, 39, 110, 12, ws_group),
    defpushbutton(1, "OK", 8, 92, 60, 14),
    pushbutton(2, "Cancel", 76, 92, 60, 14),
    pushbutton(15035, "Help", 146, 92, 60, 14),
};

constexpr uint32_t modal = ds_modalframe | ws_popup | ws_caption | ws_sysmenu | ws_visible;

// The update dialog is 332 wide against 234, the same 98 by which its rows are moved.
constexpr dialog_template dialogs[] = {
    {1380, "Create New Well - Curve Labels", 0, 0, 234, 112, modal, 8, new_well_labels},
    {1360, "Update Existing Well - Curve Labels", 0, 0, 332, 112, modal, 8, update_well_labels},
    {1346, "Duplicate Curve Label", 0, 0, 214, 114, modal, 8, duplicate_label},
};

constexpr resource_table table{dialogs, {}, {}};
} // namespace

const resource_table& label_dialogs() {
    return table;
}

} // namespace fwres
