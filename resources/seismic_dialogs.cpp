// Dialogs of the trace loaders: the read-trace dialog and the choice of
// time-depth parameters for depth SEG-Y. The layout is ours; the ids and
// kinds of the controls are what the code relies on.
#include "platform/ui/resources.h"

namespace fwres {
namespace {
using namespace plat;
using namespace plat::ctl;

// Lays out the trace reading dialog and the depth parameter dialog as constant rows, which pass
// through a template list into the table that seismic_dialogs() returns. The code reaches controls
// by id, so a row may move freely but must keep its number. In the first dialog the interval text
// 13704 and the edit 13740 start at the same x of 224 and overlap, so they are alternatives for
// one place. Each of the three radio pairs opens with ws_group, which keeps a choice in one from
// clearing another.
constexpr control_template read_trace[] = {
    ltext(-1, "File:", 8, 8, 40, 9),
    ltext(13700, "", 52, 8, 260, 9),
    ltext(-1, "Format:", 8, 20, 40, 9),
    ltext(13701, "", 52, 20, 160, 9),
    ltext(-1, "Traces:", 8, 32, 40, 9),
    ltext(13702, "", 52, 32, 40, 9),
    ltext(-1, "Samples:", 100, 32, 36, 9),
    ltext(13703, "", 138, 32, 40, 9),
    ltext(-1, "Interval:", 186, 32, 36, 9),
    ltext(13704, "", 224, 32, 44, 9),
    edit(13740, 224, 30, 44, 12),
    ltext(13719, "ms.", 272, 32, 30, 9),
    groupbox(-1, "Floating point", 8, 46, 150, 30),
    radiobutton(13706, "IBM", 16, 60, 60, 10, ws_group | ws_tabstop),
    radiobutton(13707, "IEEE", 80, 60, 60, 10),
    groupbox(13708, "Traces in", 164, 46, 148, 30),
    radiobutton(13709, "Time", 172, 60, 60, 10, ws_group | ws_tabstop),
    radiobutton(13710, "Depth", 236, 60, 60, 10),
    ltext(-1, "First trace:", 8, 88, 48, 9),
    edit(13712, 58, 86, 40, 12),
    ltext(-1, "Last trace:", 108, 88, 44, 9),
    edit(13715, 154, 86, 40, 12),
    ltext(-1, "Amplitude scalar:", 204, 88, 64, 9),
    edit(13716, 272, 86, 40, 12),
    ltext(13713, "Start Time (ms):", 8, 106, 76, 9),
    edit(13714, 86, 104, 56, 12),
    groupbox(13723, "Depth unit", 164, 98, 148, 26),
    radiobutton(13721, "Feet", 172, 110, 60, 10, ws_group | ws_tabstop),
    radiobutton(13722, "Metres", 236, 110, 60, 10),
    ltext(13725, "Datum elevation (ft.):", 8, 124, 76, 9),
    edit(13724, 86, 122, 56, 12),
    ltext(-1, "Text 1:", 8, 142, 40, 9),
    edit(13717, 52, 140, 260, 12),
    ltext(-1, "Text 2:", 8, 158, 40, 9),
    edit(13718, 52, 156, 260, 12),
    defpushbutton(1, "OK", 98, 178, 50, 14),
    pushbutton(2, "Cancel", 154, 178, 50, 14),
    pushbutton(13720, "Help", 210, 178, 50, 14),
};

// The combo height of 80 counts the dropped list, which is why the first one may reach past the
// rows beneath it. The label 13737 has an id of its own, unlike the -1 labels, so code can address
// it together with its combo 13738.
constexpr control_template segy_depth_parms[] = {
    ltext(-1, "Time curve:", 8, 8, 60, 9),
    combobox(13730, 72, 6, 150, 80, cbs_dropdownlist | ws_vscroll),
    checkbox(13731, "Use check shots", 8, 26, 100, 10),
    ltext(13737, "Check-shot set:", 8, 44, 60, 9),
    combobox(13738, 72, 42, 150, 80, cbs_dropdownlist | ws_vscroll),
    ltext(-1, "Time sample interval (ms):", 8, 62, 96, 9),
    edit(13733, 106, 60, 50, 12),
    radiobutton(13734, "Sonic times", 8, 80, 90, 10, ws_group | ws_tabstop),
    radiobutton(13735, "Check-shot times", 104, 80, 90, 10),
    defpushbutton(1, "OK", 24, 100, 50, 14),
    pushbutton(2, "Cancel", 80, 100, 50, 14),
    pushbutton(13736, "Help", 136, 100, 50, 14),
};

constexpr uint32_t modal = ds_modalframe | ws_popup | ws_caption | ws_sysmenu;

// Both heights leave 8 units below the buttons: 178 + 14 + 8 = 200 and 100 + 14 + 8 = 122.
constexpr dialog_template dialogs[] = {
    {"READ_TRC_DLG", "Read Traces", 0, 0, 320, 200, modal | ws_visible, 8, read_trace},
    {"SEGY_DEPTH_PARM_DLG", "Depth SEG-Y", 0, 0, 230, 122, modal | ws_visible, 8, segy_depth_parms},
};

constexpr resource_table table{dialogs, {}, {}};
} // namespace

// Sits outside the unnamed namespace so that the installer can link to it, while the names above
// stay private to this file.
const resource_table& seismic_dialogs() {
    return table;
}

} // namespace fwres
