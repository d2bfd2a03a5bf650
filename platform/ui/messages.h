// Window messages, notification codes, styles and key codes. A message is
// (window, id, wparam, lparam); window and dialog procedures have the classic
// shape. The numbers are the ones the library's callers and other processes
// of the suite use, so they keep their classic values.
#pragma once
#include "platform/types.h"

#include <cstdint>

namespace plat {

using window_proc = intptr_t (*)(hwnd window, unsigned msg, uintptr_t wparam, intptr_t lparam);
// A dialog procedure returns nonzero when it handled the message.
using dialog_proc = intptr_t (*)(hwnd dialog, unsigned msg, uintptr_t wparam, intptr_t lparam);

struct point {
    int32_t x = 0, y = 0;
};

struct rect {
    int32_t left = 0, top = 0, right = 0, bottom = 0;
    int32_t width() const { return right - left; }
    int32_t height() const { return bottom - top; }
    bool contains(point p) const {
        return p.x >= left && p.x < right && p.y >= top && p.y < bottom;
    }
};

struct msg {
    hwnd window = 0;
    unsigned message = 0;
    uintptr_t wparam = 0;
    intptr_t lparam = 0;
};

constexpr unsigned loword(uintptr_t v) {
    return static_cast<unsigned>(v & 0xFFFF);
}
constexpr unsigned hiword(uintptr_t v) {
    return static_cast<unsigned>((v >> 16) & 0xFFFF);
}
constexpr uintptr_t make_wparam(unsigned lo, unsigned hi) {
    return (lo & 0xFFFF) | (uintptr_t(hi & 0xFFFF) << 16);
}
constexpr intptr_t make_lparam(int lo, int hi) {
    return static_cast<intptr_t>(static_cast<uint32_t>((lo & 0xFFFF) | ((hi & 0xFFFF) << 16)));
}
// Signed coordinates packed in an lparam.
constexpr int lparam_x(intptr_t lp) {
    return static_cast<int16_t>(lp & 0xFFFF);
}
constexpr int lparam_y(intptr_t lp) {
    return static_cast<int16_t>((lp >> 16) & 0xFFFF);
}

enum : unsigned {
    wm_null = 0x0000,
    wm_create = 0x0001,
    wm_destroy = 0x0002,
    wm_move = 0x0003,
    wm_size = 0x0005,
    wm_activate = 0x0006,
    wm_setfocus = 0x0007,
    wm_killfocus = 0x0008,
    wm_enable = 0x000A,
    wm_settext = 0x000C,
    wm_gettext = 0x000D,
    wm_gettextlength = 0x000E,
    wm_paint = 0x000F,
    wm_close = 0x0010,
    wm_quit = 0x0012,
    wm_erasebkgnd = 0x0014,
    wm_showwindow = 0x0018,
    wm_setcursor = 0x0020,
    wm_iconerasebkgnd = 0x0027,
    wm_setfont = 0x0030,
    wm_getfont = 0x0031,
    wm_drawitem = 0x002B,
    wm_measureitem = 0x002C,
    wm_querydragicon = 0x0037,
    wm_notify = 0x004E,
    wm_help = 0x0053,
    wm_contextmenu = 0x007B,
    wm_seticon = 0x0080,
    wm_keydown = 0x0100,
    wm_keyup = 0x0101,
    wm_char = 0x0102,
    wm_syskeydown = 0x0104,
    wm_syskeyup = 0x0105,
    wm_initdialog = 0x0110,
    wm_command = 0x0111,
    wm_syscommand = 0x0112,
    wm_timer = 0x0113,
    wm_hscroll = 0x0114,
    wm_vscroll = 0x0115,
    wm_initmenu = 0x0116,
    wm_enteridle = 0x0121,
    wm_mousemove = 0x0200,
    wm_lbuttondown = 0x0201,
    wm_lbuttonup = 0x0202,
    wm_lbuttondblclk = 0x0203,
    wm_rbuttondown = 0x0204,
    wm_rbuttonup = 0x0205,
    wm_mdiactivate = 0x0222,
    wm_user = 0x0400,
    wm_app = 0x8000,
};

// wm_activate
enum : unsigned { wa_inactive = 0, wa_active = 1, wa_clickactive = 2 };
// wm_size
enum : unsigned { size_restored = 0, size_minimized = 1, size_maximized = 2 };
// wm_enteridle: where the thread idles
enum : unsigned { msgf_dialogbox = 0, msgf_menu = 2 };
// Mouse key flags in wparam of mouse messages.
enum : unsigned { mk_lbutton = 0x1, mk_rbutton = 0x2, mk_shift = 0x4, mk_control = 0x8 };

// Control ids of the standard dialog buttons; a press sends wm_command with it.
enum : int { idc_ok = 1, idc_cancel = 2, idc_abort = 3 };

// Notification codes (high word of wm_command's wparam).
enum : unsigned {
    bn_clicked = 0,
    bn_doubleclicked = 5,
    en_setfocus = 0x0100,
    en_killfocus = 0x0200,
    en_change = 0x0300,
    lbn_selchange = 1,
    lbn_dblclk = 2,
    lbn_setfocus = 4,
    lbn_killfocus = 5,
    cbn_selchange = 1,
    cbn_dblclk = 2,
    cbn_setfocus = 3,
    cbn_killfocus = 4,
    cbn_editchange = 5,
    cbn_dropdown = 7,
    cbn_selendok = 9,
};

// Control messages.
enum : unsigned {
    em_getsel = 0x00B0,
    em_setsel = 0x00B1,
    em_limittext = 0x00C5,
    em_setreadonly = 0x00CF,
    bm_getcheck = 0x00F0,
    bm_setcheck = 0x00F1,
    bm_click = 0x00F5,
    stm_seticon = 0x0170,
    lb_addstring = 0x0180,
    lb_insertstring = 0x0181,
    lb_deletestring = 0x0182,
    lb_resetcontent = 0x0184,
    lb_setsel = 0x0185,
    lb_setcursel = 0x0186,
    lb_getsel = 0x0187,
    lb_getcursel = 0x0188,
    lb_gettext = 0x0189,
    lb_gettextlen = 0x018A,
    lb_getcount = 0x018B,
    lb_gettopindex = 0x018E,
    lb_findstring = 0x018F,
    lb_getselcount = 0x0190,
    lb_getselitems = 0x0191,
    lb_settabstops = 0x0192,
    lb_sethorizontalextent = 0x0194,
    lb_settopindex = 0x0197,
    lb_getitemdata = 0x0199,
    lb_setitemdata = 0x019A,
    lb_getcaretindex = 0x019F,
    lb_findstringexact = 0x01A2,
    cb_limittext = 0x0141,
    cb_addstring = 0x0143,
    cb_deletestring = 0x0144,
    cb_getcount = 0x0146,
    cb_getcursel = 0x0147,
    cb_getlbtext = 0x0148,
    cb_getlbtextlen = 0x0149,
    cb_insertstring = 0x014A,
    cb_resetcontent = 0x014B,
    cb_selectstring = 0x014D,
    cb_setcursel = 0x014E,
    cb_showdropdown = 0x014F,
    cb_getitemdata = 0x0150,
    cb_setitemdata = 0x0151,
    cb_getdroppedstate = 0x0157,
    cb_findstringexact = 0x0158,
    pbm_setrange = wm_user + 1,
    pbm_setpos = wm_user + 2,
    pbm_setrange32 = wm_user + 6,
    pbm_getpos = wm_user + 8,
};

enum : unsigned { bst_unchecked = 0, bst_checked = 1 };
constexpr intptr_t lb_err = -1;
constexpr intptr_t cb_err = -1;

// Window styles.
constexpr uint32_t ws_overlapped = 0x00000000;
constexpr uint32_t ws_tabstop = 0x00010000;
constexpr uint32_t ws_group = 0x00020000;
constexpr uint32_t ws_thickframe = 0x00040000;
constexpr uint32_t ws_sysmenu = 0x00080000;
constexpr uint32_t ws_hscroll = 0x00100000;
constexpr uint32_t ws_vscroll = 0x00200000;
constexpr uint32_t ws_border = 0x00800000;
constexpr uint32_t ws_caption = 0x00C00000;
constexpr uint32_t ws_disabled = 0x08000000;
constexpr uint32_t ws_visible = 0x10000000;
constexpr uint32_t ws_minimize = 0x20000000;
constexpr uint32_t ws_child = 0x40000000;
constexpr uint32_t ws_popup = 0x80000000;
constexpr uint32_t ws_minimizebox = 0x00020000; // the bit of ws_group; top-levels have no group

// Dialog styles.
constexpr uint32_t ds_setfont = 0x40;
constexpr uint32_t ds_modalframe = 0x80;
constexpr uint32_t ds_center = 0x0800;

// Control styles (low word, by class).
constexpr uint32_t bs_pushbutton = 0x0;
constexpr uint32_t bs_defpushbutton = 0x1;
constexpr uint32_t bs_checkbox = 0x2;
constexpr uint32_t bs_autocheckbox = 0x3;
constexpr uint32_t bs_radiobutton = 0x4;
constexpr uint32_t bs_groupbox = 0x7;
constexpr uint32_t bs_autoradiobutton = 0x9;
constexpr uint32_t bs_typemask = 0xF;
constexpr uint32_t es_left = 0x0;
constexpr uint32_t es_center = 0x1;
constexpr uint32_t es_right = 0x2;
constexpr uint32_t es_multiline = 0x4;
constexpr uint32_t es_password = 0x20;
constexpr uint32_t es_autohscroll = 0x80;
constexpr uint32_t es_readonly = 0x800;
constexpr uint32_t ss_left = 0x0;
constexpr uint32_t ss_center = 0x1;
constexpr uint32_t ss_right = 0x2;
constexpr uint32_t ss_icon = 0x3;
constexpr uint32_t ss_blackframe = 0x7;
constexpr uint32_t ss_etchedhorz = 0x10;
constexpr uint32_t ss_sunken = 0x1000;
constexpr uint32_t lbs_notify = 0x1;
constexpr uint32_t lbs_sort = 0x2;
constexpr uint32_t lbs_multiplesel = 0x8;
constexpr uint32_t lbs_ownerdrawfixed = 0x10;    // the dialog draws every item, all of one height
constexpr uint32_t lbs_ownerdrawvariable = 0x20; // the dialog draws and measures each item
constexpr uint32_t lbs_hasstrings = 0x40;
constexpr uint32_t lbs_extendedsel = 0x800;
constexpr uint32_t cbs_simple = 0x1;
constexpr uint32_t cbs_dropdown = 0x2;
constexpr uint32_t cbs_dropdownlist = 0x3;
constexpr uint32_t cbs_sort = 0x100;
constexpr uint32_t sbs_horz = 0x0;
constexpr uint32_t sbs_vert = 0x1;

// show_window commands.
enum : int {
    sw_hide = 0,
    sw_shownormal = 1,
    sw_showminimized = 2,
    sw_show = 5,
    sw_minimize = 6,
    sw_restore = 9,
};

// Virtual key codes.
enum : unsigned {
    vk_back = 0x08,
    vk_tab = 0x09,
    vk_return = 0x0D,
    vk_shift = 0x10,
    vk_control = 0x11,
    vk_menu = 0x12,
    vk_escape = 0x1B,
    vk_space = 0x20,
    vk_prior = 0x21,
    vk_next = 0x22,
    vk_end = 0x23,
    vk_home = 0x24,
    vk_left = 0x25,
    vk_up = 0x26,
    vk_right = 0x27,
    vk_down = 0x28,
    vk_insert = 0x2D,
    vk_delete = 0x2E,
    vk_f1 = 0x70,
    vk_f12 = 0x7B,
};

// lparam of wm_help: what help was asked for.
struct help_info {
    int context_type = 1; // 1 a window, 2 a menu item
    int control_id = 0;
    hwnd item = 0;
    point mouse;
};

// lparam of wm_notify.
struct notify_header {
    hwnd from = 0;
    uintptr_t id = 0;
    unsigned code = 0;
};

// Owner-drawn controls: the control asks its dialog for each item's height
// (wm_measureitem, lparam a measure_item_struct) and has it paint each item
// (wm_drawitem, lparam a draw_item_struct) with a device context over the
// control and the item's rectangle in the control's coordinates. Items of an
// owner-drawn list always keep their text, as with lbs_hasstrings.
enum : unsigned { odt_listbox = 2 };
enum : unsigned { oda_drawentire = 0x1, oda_select = 0x2, oda_focus = 0x4 };
enum : unsigned { ods_selected = 0x1, ods_focus = 0x10 };

struct measure_item_struct {
    unsigned ctl_type = odt_listbox;
    unsigned ctl_id = 0;
    unsigned item_id = 0;
    unsigned item_width = 0;
    unsigned item_height = 0; // set by the dialog
    uintptr_t item_data = 0;
};

struct dc_object;
struct draw_item_struct {
    unsigned ctl_type = odt_listbox;
    unsigned ctl_id = 0;
    int item_id = -1; // -1: the list is empty (only the focus to show)
    unsigned item_action = oda_drawentire;
    unsigned item_state = 0;
    hwnd item_window = 0;
    dc_object* dc = nullptr;
    rect item;
    uintptr_t item_data = 0;
};

// lparam of wm_create: the creation parameter among the window's settings.
struct create_params {
    intptr_t param = 0;
    hinstance instance = nullptr;
    hwnd parent = 0;
    int id = 0;
};

} // namespace plat
