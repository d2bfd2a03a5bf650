// More of the test driver: the mouse over any window (a press, a drag with
// the left button, a release, a right click) and the controls that need
// more than dialog_driver's clicks: picking a tab of a tab control and
// asking a scroll bar to move as its arrows, trough and thumb would.
// Coordinates are the window's client pixels.
#pragma once
#include "platform/ui/messages.h"

#include <string>
#include <vector>

namespace plat::testing {

void mouse_press(hwnd window, int x, int y, bool right = false);
// Moves the pointer with the left button down when `left_down`.
void mouse_move(hwnd window, int x, int y, bool left_down = true);
void mouse_release(hwnd window, int x, int y, bool right = false);
// The second press of a double click, after a press and a release there.
void mouse_double_click(hwnd window, int x, int y);
// Press at (x0, y0), moves in a few steps, release at (x1, y1).
void drag(hwnd window, int x0, int y0, int x1, int y1);

// Picks a tab as a click on it would (the parent hears tcn_selchange).
void pick_tab(hwnd tab, int index);
std::vector<std::string> tab_texts(hwnd tab);

// Asks a scroll bar control to scroll: sb_lineup, sb_linedown, sb_pageup,
// sb_pagedown, sb_top or sb_bottom as its parts would; sb_thumbtrack drags
// the thumb to `position`.
void scroll(hwnd bar, unsigned request, int position = 0);
int scroll_position(hwnd bar);
void scroll_range(hwnd bar, int* minimum, int* maximum);

} // namespace plat::testing
