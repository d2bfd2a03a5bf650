// A few window settings beyond the classic calls, for custom windows and
// top-level dialogs: whether a click gives a window the focus, the cursor
// shown over it, the icon a top-level window shows in its title bar and
// task bar, and the buttons its frame offers.
#pragma once
#include "platform/ui/resources.h"

namespace plat {

// A window that takes no focus on a click leaves the focus where it was,
// like a static control; true when the window exists.
bool set_click_focus(hwnd window, bool takes_focus);
// The cursor over the window: one of the system cursors (idc_arrow,
// idc_ibeam, idc_cross, idc_wait).
bool set_window_cursor(hwnd window, int system_cursor);
// The icon resource `name` of the module as the window's icon.
bool set_window_icon(hwnd window, hinstance instance, res_id name);
// Whether a drop-down list also takes typed text (an editable field over
// the list, as a CBS_DROPDOWN combo box has); typed text never adds an
// entry. Typing sends CBN_EDITCHANGE; the window text is what was typed or
// picked. True when the window is a combo box.
bool set_combo_typing(hwnd combo, bool typing);
// True when the frame of a top-level window offers a maximise button.
bool window_offers_maximize(hwnd window);

} // namespace plat
