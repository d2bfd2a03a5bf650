// Scroll bars. A scroll bar control (class "scrollbar", sbs_horz or
// sbs_vert) never moves itself: what the user does reaches its parent as
// wm_hscroll or wm_vscroll with the request in the low word of wparam, the
// thumb position in the high word for the thumb requests, and the bar in
// lparam; the parent then sets the new position.
#pragma once
#include "platform/ui/messages.h"

namespace plat {

constexpr const char* scroll_bar_class = "scrollbar";

// Requests (low word of wparam of wm_hscroll and wm_vscroll).
enum : unsigned {
    sb_lineup = 0,
    sb_lineleft = 0,
    sb_linedown = 1,
    sb_lineright = 1,
    sb_pageup = 2,
    sb_pageleft = 2,
    sb_pagedown = 3,
    sb_pageright = 3,
    sb_thumbposition = 4,
    sb_thumbtrack = 5,
    sb_top = 6,
    sb_left = 6,
    sb_bottom = 7,
    sb_right = 7,
    sb_endscroll = 8,
};

// Which bar the functions below act on: a window's own bars are not
// supported; sb_ctl is the scroll bar control itself.
enum : int { sb_horz = 0, sb_vert = 1, sb_ctl = 2 };

// Control messages.
enum : unsigned {
    sbm_setpos = 0x00E0,   // wparam position, lparam redraw; returns the old one
    sbm_getpos = 0x00E1,
    sbm_setrange = 0x00E2, // wparam minimum, lparam maximum
    sbm_getrange = 0x00E3, // wparam, lparam: int32_t* minimum and maximum
    sbm_setrangeredraw = 0x00E6,
    sbm_getscrollinfo = 0x00EA, // lparam: scroll_info*
};

// The whole state of a bar; track_pos is where the thumb is being dragged
// (wparam's high word holds only 16 bits of it).
struct scroll_info {
    int32_t minimum = 0, maximum = 0, position = 0, track_position = 0;
};

// A maximum below the minimum gives an empty range (the minimum).
int set_scroll_pos(hwnd window, int bar, int pos, bool redraw);
int get_scroll_pos(hwnd window, int bar);
bool set_scroll_range(hwnd window, int bar, int minimum, int maximum, bool redraw);
bool get_scroll_range(hwnd window, int bar, int* minimum, int* maximum);
bool get_scroll_info(hwnd window, int bar, scroll_info* info);

} // namespace plat
