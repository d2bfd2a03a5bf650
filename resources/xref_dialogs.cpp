// The curve cross-reference dialog and the grid inside it. The grid is a
// child dialog whose cells are drawn by its code; the five editor controls
// are moved over the current cell one at a time, so where the template
// places them only gives their widths, which are the widths of the columns.
// The grid's scroll bar lies along its right edge.
#include "platform/ui/resources.h"
#include "platform/ui/scroll_bar.h"

namespace fwres {
namespace {
using namespace plat;
using namespace plat::ctl;

constexpr uint32_t popup_style = ds_modalframe | ws_popup | ws_caption | ws_sysmenu | ws_visible;
constexpr uint32_t grid_style = ws_child | ws_border;
constexpr uint32_t cell_static = ws_child | ss_left;

// Column widths of the grid in dialog units, and where each header starts
// over its column (the grid lies 5 pixels from the dialog's left edge).
constexpr int16_t number_cx = 48, label_cx = 72, type_cx = 96, unit_cx = 44, import_cx = 52;
constexpr int16_t grid_cx = number_cx + label_cx + type_cx + unit_cx + import_cx + 10;
constexpr int16_t grid_cy = 122;
constexpr int16_t header_x = 5;

constexpr control_template xref_controls[] = {
    ltext(-1, "Input Curve", header_x, 14, number_cx - 2, 9),
    ltext(-1, "Curve Label", header_x + number_cx, 14, label_cx - 2, 9),
    ltext(-1, "Curve Type", header_x + number_cx + label_cx, 14, type_cx - 2, 9),
    ltext(-1, "Curve Unit", header_x + number_cx + label_cx + type_cx, 14, unit_cx - 2, 9),
    ltext(-1, "To Be Imported", header_x + number_cx + label_cx + type_cx + unit_cx, 14,
          import_cx + 8, 9),
    defpushbutton(1, "OK", 110, 156, 50, 14),
    pushbutton(2, "Cancel", 166, 156, 50, 14),
    pushbutton(1305, "Help", 222, 156, 50, 14),
};

constexpr control_template grid_controls[] = {
    {"static", 1300, "", 0, 0, number_cx, 12, cell_static | ws_visible},
    edit(1001, number_cx, 0, label_cx, 12),
    // The type list starts hidden.
    {"combobox", 1301, "", number_cx + label_cx, 0, type_cx, 120,
     ws_child | ws_tabstop | ws_vscroll | cbs_dropdownlist | cbs_sort},
    {"static", 1302, "", number_cx + label_cx + type_cx, 0, unit_cx, 12, cell_static | ws_visible},
    {"static", 1303, "", number_cx + label_cx + type_cx + unit_cx, 0, import_cx, 12,
     cell_static | ws_visible},
    {scroll_bar_class, 1306, "", grid_cx - 10, 0, 10, grid_cy, ws_child | ws_visible | sbs_vert},
    // The number cell's editor when a column number may be typed.
    edit(1307, 0, 0, number_cx, 12),
};

constexpr dialog_template dialogs[] = {
    {1349, "Select Curve Cross References", 0, 0, grid_cx + 10, 176, popup_style, 8,
     xref_controls},
    {1304, "", 0, 0, grid_cx, grid_cy, grid_style, 8, grid_controls},
};

constexpr resource_table table{dialogs, {}, {}};

} // namespace

const resource_table& xref_dialogs() {
    return table;
}

} // namespace fwres
