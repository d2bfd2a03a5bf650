// Dialogs of the palette code: the palette selection with its colour
// editor, the video reminder and the choice of interpolation. The layout is
// ours; the ids and kinds of the controls are what the code relies on.
#include "platform/ui/resources.h"
#include "platform/ui/scroll_bar.h"

namespace fwres {
namespace {
using namespace plat;
using namespace plat::ctl;

// Describes three dialogs as constant tables: control rows feed a list of dialog templates, the
// list feeds one resource table, and palette_dialogs() hands that table out for registration. No
// dialog behaviour lives here, so ids and template names are the only link to the code that runs
// the dialogs. The two scroll bar helpers share one class and differ only in sbs_vert.
constexpr control_template vscroll(int id, int16_t x, int16_t y, int16_t cx, int16_t cy) {
    return {scroll_bar_class, id, "", x, y, cx, cy, child | sbs_vert};
}
// Without sbs_vert the bar is horizontal, which is the default direction of the class.
constexpr control_template hscroll(int id, int16_t x, int16_t y, int16_t cx, int16_t cy) {
    return {scroll_bar_class, id, "", x, y, cx, cy, child};
}

// Each colour row pairs an edit with the next id as its scroll bar: 114 and 115, 116 and 117, 118
// and 119. Edit starts disabled, so code must enable it before it can be pressed.
constexpr control_template select_palette[] = {
    ltext(-1, "Palette:", 8, 8, 30, 9),
    combobox(101, 40, 6, 150, 100, cbs_dropdown | ws_vscroll),
    radiobutton(107, "Access Palette List", 8, 24, 90, 10, ws_group | ws_tabstop),
    radiobutton(108, "Define Palette", 104, 24, 90, 10),
    ltext(104, "", 8, 40, 10, 130),
    ltext(105, "", 18, 40, 20, 130, ss_blackframe),
    ltext(106, "", 38, 40, 10, 130),
    ltext(-1, "High value:", 60, 42, 44, 9),
    edit(102, 106, 40, 60, 12),
    ltext(-1, "Low value:", 60, 58, 44, 9),
    edit(103, 106, 56, 60, 12),
    groupbox(-1, "Current colour", 56, 74, 240, 90),
    ltext(-1, "Entry:", 62, 88, 24, 9),
    ltext(109, "", 88, 88, 20, 9),
    vscroll(110, 110, 84, 10, 16),
    ltext(-1, "Values:", 62, 106, 30, 9),
    edit(111, 94, 104, 60, 12),
    edit(112, 160, 104, 60, 12),
    ltext(113, "", 230, 84, 56, 34, ss_blackframe),
    ltext(-1, "Red:", 62, 124, 22, 9),
    edit(114, 88, 122, 22, 12),
    hscroll(115, 114, 123, 172, 10),
    ltext(-1, "Green:", 62, 137, 22, 9),
    edit(116, 88, 135, 22, 12),
    hscroll(117, 114, 136, 172, 10),
    ltext(-1, "Blue:", 62, 150, 22, 9),
    edit(118, 88, 148, 22, 12),
    hscroll(119, 114, 149, 172, 10),
    pushbutton(122, "Flip", 8, 176, 40, 14),
    pushbutton(123, "Interpolate", 52, 176, 50, 14),
    pushbutton(124, "Copy", 106, 176, 40, 14),
    pushbutton(120, "Save", 150, 176, 40, 14),
    pushbutton(126, "Apply", 194, 176, 40, 14),
    pushbutton(121, "Edit", 238, 176, 40, 14, ws_disabled),
    defpushbutton(1, "OK", 120, 196, 50, 14),
    pushbutton(2, "Cancel", 176, 196, 50, 14),
    pushbutton(125, "Help", 232, 196, 50, 14),
};

// The four lines start empty and must be filled by id; they stand 11 units apart, at 8, 19, 30 and
// 41.
constexpr control_template video_reminder[] = {
    ltext(301, "", 8, 8, 220, 9),
    ltext(302, "", 8, 19, 220, 9),
    ltext(303, "", 8, 30, 220, 9),
    ltext(304, "", 8, 41, 220, 9),
    checkbox(310, "Remind me again", 8, 56, 120, 10),
    defpushbutton(1, "OK", 120, 72, 50, 14),
    pushbutton(2, "Cancel", 176, 72, 50, 14),
};

// Only 201 carries ws_group, which puts both buttons in one exclusive group. Neither is checked
// here.
constexpr control_template interpolation_mode[] = {
    radiobutton(201, "Linear", 8, 8, 100, 10, ws_group | ws_tabstop),
    radiobutton(202, "Logarithmic", 8, 22, 100, 10),
    defpushbutton(1, "OK", 8, 42, 46, 14),
    pushbutton(2, "Cancel", 58, 42, 46, 14),
    pushbutton(203, "Help", 108, 42, 46, 14),
};

// Leaves out ws_visible, which each row below adds.
constexpr uint32_t modal = ds_modalframe | ws_popup | ws_caption | ws_sysmenu;

// The text names are lookup keys. Heights leave 8 units under the last buttons, as in 196 + 14 + 8
// = 218.
constexpr dialog_template dialogs[] = {
    {"SELMDPAL_DLG", "Palette", 0, 0, 300, 218, modal | ws_visible, 8, select_palette},
    {"VIDEO_REMINDER_DLG", "Display colours", 0, 0, 234, 94, modal | ws_visible, 8, video_reminder},
    {"INTERPOLATION_MODE_DLG", "Interpolation", 0, 0, 162, 64, modal | ws_visible, 8,
     interpolation_mode},
};

constexpr resource_table table{dialogs, {}, {}};
} // namespace

// The table has static storage, so the reference stays valid after the call.
const resource_table& palette_dialogs() {
    return table;
}

} // namespace fwres
