// Cursors, the pointer position and the keyboard state.
#pragma once
#include "platform/ui/messages.h"
#include "platform/ui/resources.h"

namespace plat {

struct cursor_object;
using hcursor = cursor_object*;

// The system cursors, loaded with no instance.
enum : int {
    idc_arrow = 32512,
    idc_ibeam = 32513,
    idc_wait = 32514,
    idc_cross = 32515,
    idc_help = 32651
};

// A module's cursor, or with no instance a system cursor; none when missing.
// Cursors are shared and never destroyed.
hcursor load_cursor(hinstance instance, res_id name);
// Shows the cursor over the application; returns the one shown before.
hcursor set_cursor(hcursor cursor);
hcursor current_cursor();
// The cursor a window's class shows (the arrow, the I-beam over edits).
hcursor class_cursor(hwnd window);

// The pointer in screen coordinates.
bool get_cursor_pos(point* p);
// High bit (0x8000) set while the key is down.
int16_t get_key_state(unsigned vk);

} // namespace plat
