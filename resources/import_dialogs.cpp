// The import dialog, its seven data-type pages, its icon and the preview's
// popup menu. Pages are child dialogs without a caption, shown one at a time
// over the tab control's page area; each has hidden buttons 1 and 2 so that
// Enter and Escape inside a page stay inside it.
#include "platform/ui/menu.h"
#include "platform/ui/menu_resources.h"
#include "platform/ui/resources.h"
#include "platform/ui/scroll_bar.h"
#include "platform/ui/tab_control.h"

namespace fwres {
namespace {
using namespace plat;
using namespace plat::ctl;

// The user picks an entry and cannot type one. The section combo boxes add cbs_sort where their
// entries are to stand in alphabetical order.
constexpr uint32_t list = cbs_dropdownlist | ws_vscroll;
constexpr uint32_t hidden = ws_child | ws_tabstop; // no ws_visible

// Spelled out field by field so that the style lacks ws_visible. Ids 1 and 2 are the usual OK and
// Cancel ids that Enter and Escape stand for, so each page carries its own pair.
constexpr control_template hidden_button(int id, const char* text) {
    return {"button", id, text, 0, 0, 1, 1, hidden | bs_pushbutton};
}
// The caller gives the direction, sbs_vert or sbs_horz; the bar has no text of its own.
constexpr control_template scroll_bar(int id, int16_t x, int16_t y, int16_t cx, int16_t cy,
                                      uint32_t orientation) {
    return {scroll_bar_class, id, "", x, y, cx, cy, child | orientation};
}

// The main dialog. The preview (1215) is a frame that the preview window
// takes the place of; its scroll bars lie to its right and below it.
constexpr control_template import_main[] = {
    pushbutton(1211, "Select ASCII...", 7, 7, 64, 14),
    ltext(1210, "", 76, 8, 283, 12, ss_sunken),
    groupbox(-1, "Well", 7, 26, 252, 46),
    radiobutton(1212, "Create New Well", 14, 38, 90, 10, ws_group | ws_tabstop),
    radiobutton(1213, "Update Existing Well", 14, 54, 90, 10),
    ltext(1218, "", 110, 38, 142, 11, ss_sunken),
    pushbutton(1219, "Select Well...", 110, 53, 64, 14),
    defpushbutton(1, "Reformat", 272, 27, 87, 14),
    pushbutton(2, "Close", 272, 43, 87, 14),
    pushbutton(1209, "Help", 272, 59, 87, 14),
    {tab_control_class, 1214, "", 7, 78, 352, 98, child | ws_tabstop},
    {"static", 1215, "", 7, 180, 336, 87, child | ss_sunken},
    scroll_bar(1216, 343, 180, 10, 87, sbs_vert),
    scroll_bar(1217, 7, 267, 336, 10, sbs_horz),
    pushbutton(5000, "Load Template...", 7, 282, 70, 14),
    pushbutton(5001, "Save Template...", 81, 282, 70, 14),
};

// Well information.
constexpr control_template page_winfo[] = {
    ltext(-1, "Well Name:", 10, 12, 50, 9),
    edit(1502, 64, 10, 160, 12),
    ltext(-1, "KB Elevation:", 10, 32, 50, 9),
    edit(1501, 64, 30, 64, 12),
    combobox(1505, 134, 30, 52, 40, list),
    hidden_button(1, "Button1"),
    hidden_button(2, ""),
};

// The section group every section page starts with: the start and end
// combo boxes with their identifier or line-number edits.
#define FW_SECTION(start_combo, start_edit, end_combo, end_edit, start_sort, end_sort)           \
    groupbox(-1, "Data Section", 4, 2, 152, 46), ltext(-1, "Start:", 10, 15, 22, 9),             \
        combobox(start_combo, 32, 13, 72, 60, list | (start_sort)),                              \
        edit(start_edit, 108, 13, 42, 12), ltext(-1, "End:", 10, 31, 22, 9),                     \
        combobox(end_combo, 32, 29, 72, 60, list | (end_sort)), edit(end_edit, 108, 29, 42, 12)

// The datum group: elevation and its units, `w` wide.
#define FW_DATUM(x, w, datum_edit, units_combo)                                                  \
    groupbox(-1, "Datum:", x, 2, w, 58), ltext(-1, "Elevation:", (x) + 6, 13, 40, 9),            \
        edit(datum_edit, (x) + 6, 22, (w) - 12, 12), ltext(-1, "Units:", (x) + 6, 37, 40, 9),    \
        combobox(units_combo, (x) + 6, 46, (w) - 12, 40, list)

// FW_SECTION takes start combo, start edit, end combo, end edit, so the ids do not rise in step
// with the arguments: 1351 is the end combo box and 1352 the start edit. Both combo boxes are
// sorted here, so an entry's index need not be the order in which it was added. Of the two radio
// buttons the first alone has ws_group, which makes them one choice: a depth column (1360), or a
// start depth and sample interval (1354, 1355).
constexpr control_template page_logs[] = {
    FW_SECTION(1350, 1352, 1351, 1353, cbs_sort, cbs_sort),
    checkbox(1364, "Import Curves", 6, 51, 80, 10),
    groupbox(-1, "Depth Values", 160, 2, 102, 68),
    radiobutton(1358, "Column Number", 166, 13, 60, 10, ws_group | ws_tabstop),
    combobox(1360, 228, 12, 30, 80, list),
    radiobutton(1359, "Parameters", 166, 27, 60, 10),
    ltext(1361, "Start Depth:", 172, 42, 44, 9),
    edit(1354, 218, 41, 40, 11),
    ltext(1362, "Sample Int.:", 172, 56, 44, 9),
    edit(1355, 218, 55, 40, 11),
    groupbox(-1, "Curve Data", 266, 2, 78, 68),
    ltext(-1, "Resample To:", 270, 14, 42, 9),
    edit(1356, 312, 13, 28, 11),
    ltext(-1, "Null Value:", 270, 28, 42, 9),
    edit(1357, 312, 27, 28, 11),
    pushbutton(1363, "X-Ref Curves", 270, 41, 50, 13),
    checkbox(1139, "Fill Gaps", 270, 57, 60, 10),
    hidden_button(1, "Button1"),
    hidden_button(2, ""),
};

// FW_DATUM lays its controls out from the group's left edge and width, with a margin of 6 on both
// sides. Here x is 254 and w is 58: the edit starts at 260, is 46 wide and ends at 306, and the
// group ends at 312, inside the page's width of 315. A wider group needs a wider page in the
// dialogs table.
constexpr control_template page_tops[] = {
    FW_SECTION(1150, 1152, 1151, 1153, cbs_sort, cbs_sort),
    checkbox(1158, "Import Formation Tops", 6, 51, 100, 10),
    groupbox(-1, "Data Columns", 160, 2, 90, 58),
    ltext(-1, "Depths:", 166, 15, 44, 9),
    combobox(1155, 212, 13, 32, 80, list),
    ltext(-1, "Tops Labels:", 166, 31, 44, 9),
    combobox(1156, 212, 29, 32, 80, list),
    FW_DATUM(254, 58, 1154, 1157),
    hidden_button(1, "Button1"),
    hidden_button(2, ""),
};

// The datum group is written out instead of using FW_DATUM, because it holds two values, depth
// (1304) and time (1305), and the choice between one-way and two-way time. The section combo boxes
// are unsorted, so their entries keep the order in which they are added.
constexpr control_template page_cshot[] = {
    FW_SECTION(1300, 1302, 1301, 1303, 0, 0),
    checkbox(1310, "Import Check Shots", 6, 51, 100, 10),
    groupbox(-1, "Data Columns", 160, 2, 84, 58),
    ltext(-1, "Depths:", 166, 15, 32, 9),
    combobox(1308, 200, 13, 38, 80, list),
    ltext(-1, "Times:", 166, 31, 32, 9),
    combobox(1307, 200, 29, 38, 80, list),
    combobox(1306, 166, 44, 72, 40, list),
    groupbox(-1, "Datum:", 248, 2, 96, 66),
    ltext(-1, "Depth", 284, 10, 28, 8),
    ltext(-1, "Time", 314, 10, 28, 8),
    ltext(-1, "Elevation:", 252, 20, 32, 9),
    edit(1304, 284, 19, 28, 11),
    edit(1305, 314, 19, 28, 11),
    ltext(-1, "Units:", 252, 33, 30, 9),
    combobox(1309, 284, 31, 58, 40, list),
    radiobutton(1311, "One Way Time", 252, 45, 88, 9, ws_group | ws_tabstop),
    radiobutton(1312, "Two Way Time", 252, 55, 88, 9),
    hidden_button(1, "Button1"),
    hidden_button(2, ""),
};

// The section edits are 1324 and 1325, not the numbers right after the combo boxes, because 1322
// and 1323 are the two column combo boxes.
constexpr control_template page_tvd[] = {
    FW_SECTION(1320, 1324, 1321, 1325, 0, 0),
    checkbox(1327, "Import TVD", 6, 51, 100, 10),
    groupbox(-1, "Data Columns", 160, 2, 108, 58),
    ltext(-1, "Measured Depth:", 166, 15, 62, 9),
    combobox(1322, 230, 13, 32, 80, list),
    ltext(-1, "True Vertical Depth:", 166, 31, 62, 9),
    combobox(1323, 230, 29, 32, 80, list),
    FW_DATUM(272, 72, 1326, 1328),
    hidden_button(1, "Button1"),
    hidden_button(2, ""),
};

// Only the end combo box is sorted, so the same entry can have different indexes in 1200 and 1201;
// compare their text, not their positions. Control ids count within one dialog: 1209 is the import
// check box here and the Help button in import_main, and 1200 to 1205 are also ids of pages.
constexpr control_template page_devxyz[] = {
    FW_SECTION(1200, 1202, 1201, 1203, 0, cbs_sort),
    checkbox(1209, "Import Deviation", 6, 51, 100, 10),
    groupbox(-1, "Data Columns:", 160, 2, 76, 58),
    ltext(-1, "X:", 166, 14, 26, 9),
    combobox(1205, 198, 12, 32, 80, list),
    ltext(-1, "Y:", 166, 29, 26, 9),
    combobox(1206, 198, 27, 32, 80, list),
    ltext(-1, "Z:", 166, 44, 26, 9),
    combobox(1207, 198, 42, 32, 80, list),
    FW_DATUM(240, 62, 1204, 1208),
    hidden_button(1, "Button1"),
    hidden_button(2, ""),
};

// The other form of deviation data, by measured depth, inclination and azimuth instead of X, Y and
// Z. Its check box has the same text as the one on page_devxyz but its own id, 1259 against 1209.
constexpr control_template page_deviad[] = {
    FW_SECTION(1250, 1252, 1251, 1253, 0, 0),
    checkbox(1259, "Import Deviation", 6, 51, 100, 10),
    groupbox(-1, "Data Columns", 160, 2, 108, 58),
    ltext(-1, "Measured Dep.:", 166, 14, 58, 9),
    combobox(1255, 230, 12, 32, 80, list),
    ltext(-1, "Inclination:", 166, 29, 58, 9),
    combobox(1256, 230, 27, 32, 80, list),
    ltext(-1, "Azimuth:", 166, 44, 58, 9),
    combobox(1257, 230, 42, 32, 80, list),
    FW_DATUM(272, 56, 1254, 1258),
    hidden_button(1, "Button1"),
    hidden_button(2, ""),
};

#undef FW_SECTION
#undef FW_DATUM

constexpr uint32_t main_style =
    ds_modalframe | ws_popup | ws_caption | ws_sysmenu | ws_minimizebox | ws_visible;
// Without ws_visible a page starts hidden and appears when it is shown explicitly; with it, all
// seven would lie over one another.
constexpr uint32_t page_style = ws_child;

// The pages have to fit the tab control, which is 352 by 98 in import_main. The widest are 348 and
// the highest 64, which leaves 34 units of height for the row of tabs. The last two rows are not
// in the order of their ids: 1205 is the X, Y, Z page and 1204 the inclination and azimuth page.
constexpr dialog_template dialogs[] = {
    {1100, "Import User Defined ASCII", 0, 0, 366, 302, main_style, 8, import_main},
    {1208, "", 0, 0, 322, 58, page_style, 8, page_winfo},
    {1200, "", 0, 0, 348, 63, page_style, 8, page_logs},
    {1201, "", 0, 0, 315, 62, page_style, 8, page_tops},
    {1202, "", 0, 0, 348, 63, page_style, 8, page_cshot},
    {1203, "", 0, 0, 346, 64, page_style, 8, page_tvd},
    {1205, "", 0, 0, 305, 61, page_style, 8, page_devxyz},
    {1204, "", 0, 0, 331, 64, page_style, 8, page_deviad},
};

// The import's icon: a log track with a curve on a sheet.
constexpr pixel_palette_entry colours[] = {
    {'k', 0xFF000000}, {'w', 0xFFFFFFFF}, {'b', 0xFF1F4FBF}, {'g', 0xFFA0A0A0}, {'y', 0xFFF0E0A0},
};

// One character is one pixel and names an entry of colours; the dot has no entry there and marks
// the empty ground around the sheet. The array has 32 rows, the height given in icons, so a row
// added or removed has to be matched there.
constexpr const char* icon_rows[] = {
    "................................", "....kkkkkkkkkkkkkkkkkkkkkk......",
    "....kwwwwwwwwwwwwwwwwwwwwkk.....", "....kwwwwwwwwwwwwwwwwwwwwkwk....",
    "....kwgwwwwwwwwbwwwwwwwwwkwwk...", "....kwgwwwwwwwwwbwwwwwwwwkkkkk..",
    "....kwgwwwwwwwwwwbbwwwwwwwwwwk..", "....kwgwwwwwwwwwwwwbwwwwwwwwwk..",
    "....kwgwwwwwwwwwwwbwwwwwwwwwwk..", "....kwgwwwwwwwwwwbwwwwwwwwwwwk..",
    "....kwgwwwwwwwwwbwwwwwwwwwwwwk..", "....kwgwwwwwwwwbwwwwwwwwwwwwwk..",
    "....kwgwwwwwwwbwwwwwwwwwwwwwwk..", "....kwgwwwwwwwwbbwwwwwwwwwwwwk..",
    "....kwgyyyyyyyyyyybbyyyyyyyyyk..", "....kwgyyyyyyyyyyyyyybyyyyyyyk..",
    "....kwgwwwwwwwwwwwwwwbwwwwwwwk..", "....kwgwwwwwwwwwwwwwbwwwwwwwwk..",
    "....kwgwwwwwwwwwwwbbwwwwwwwwwk..", "....kwgwwwwwwwwwbbwwwwwwwwwwwk..",
    "....kwgwwwwwwwwbwwwwwwwwwwwwwk..", "....kwgwwwwwwwbwwwwwwwwwwwwwwk..",
    "....kwgwwwwwwwwbwwwwwwwwwwwwwk..", "....kwgwwwwwwwwwbbbwwwwwwwwwwk..",
    "....kwgwwwwwwwwwwwwbbwwwwwwwwk..", "....kwgwwwwwwwwwwwwwwbwwwwwwwk..",
    "....kwgwwwwwwwwwwwwwbwwwwwwwwk..", "....kwgwwwwwwwwwwwbbwwwwwwwwwk..",
    "....kwwwwwwwwwwwwwwwwwwwwwwwwk..", "....kkkkkkkkkkkkkkkkkkkkkkkkkk..",
    "................................", "................................",
};

constexpr image_template icons[] = {
    {1101, 32, 32, icon_rows, colours},
};

// The third, empty member is the place for cursors; this module part has none.
constexpr resource_table table{dialogs, icons, {}};

// The preview's popup menu.
constexpr menu_template_item ascii_commands[] = {
    {"Set ASCII Font", 5003, mf_string, {}},
    {"Select ASCII File", 1211, mf_string, {}},
};
// The popup hangs under a bar with a single entry, so its commands are reached through the bar's
// first submenu. That entry has id 0 because it opens a list and is no command itself. In the
// list, 1211 is also the id of the "Select ASCII..." button, so both ask for the same command.
constexpr menu_template_item preview_bar[] = {
    {"ASCII Commands", 0, mf_string, ascii_commands},
};
// Menus are kept apart from the resource table, which holds dialogs and images, and so need an
// accessor of their own.
constexpr menu_template menus[] = {
    {1207, preview_bar},
};

} // namespace

// The table is a compile-time constant, so the reference stays valid for the whole run and can be
// taken even while other static objects are being set up.
const resource_table& import_dialogs() {
    return table;
}

// The span points into the constant array and owns nothing; callers may keep it.
std::span<const menu_template> import_menus() {
    return menus;
}

} // namespace fwres
