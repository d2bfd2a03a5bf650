// Blanking a window before it is drawn again.
#pragma once
#include "platform/ui/messages.h"

// Fills the window's client area with the system window colour; nothing
// for no window.
void clear_window(plat::hwnd window);
