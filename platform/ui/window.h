// Windows: handles, messages, and what every window can do. All windows live
// on the user-interface thread; sending to one from another thread blocks until
// that thread has handled the message, posting never blocks.
#pragma once
#include "platform/ui/messages.h"

#include <string>

namespace plat {

// True once the process has a user interface (a QApplication).
bool ui_available();
// True on the thread that owns every window.
bool on_ui_thread();

// Messages. send_message returns the procedure's result; posting returns
// false when the window does not exist. Posting and is_window also reach
// the windows of other processes of the user (sending does not).
intptr_t send_message(hwnd window, unsigned msg, uintptr_t wparam, intptr_t lparam);
bool post_message(hwnd window, unsigned msg, uintptr_t wparam, intptr_t lparam);
// The default handling of a message a window procedure leaves alone.
intptr_t def_window_proc(hwnd window, unsigned msg, uintptr_t wparam, intptr_t lparam);
// Runs every message that waits, without blocking; false when none waited.
bool pump_messages();

// Custom windows: a class names a window procedure; create_window sends
// wm_create with a create_params in lparam. A window with ws_child lies
// inside its parent, any other is a top-level window owned by the parent.
bool register_window_class(const char* class_name, window_proc proc);
hwnd create_window(const char* class_name, const char* title, uint32_t style, int x, int y,
                   int width, int height, hwnd parent, int id, hinstance instance, intptr_t param);
bool destroy_window(hwnd window);

bool is_window(hwnd window);
hwnd get_parent(hwnd window);
hwnd get_desktop_window();
hinstance window_instance(hwnd window);
int get_dlg_ctrl_id(hwnd window);
std::string window_class(hwnd window);

// State.
bool show_window(hwnd window, int command);   // true when it was visible
bool enable_window(hwnd window, bool enable); // true when it was disabled
bool is_window_enabled(hwnd window);
bool is_window_visible(hwnd window);
bool is_iconic(hwnd window);
hwnd set_focus(hwnd window); // returns the window that had the focus
hwnd get_focus();
bool move_window(hwnd window, int x, int y, int width, int height, bool repaint);
bool get_window_rect(hwnd window, rect* r); // screen coordinates
bool get_client_rect(hwnd window, rect* r);
bool screen_to_client(hwnd window, point* p);
bool client_to_screen(hwnd window, point* p);

// Text: the caption of a top-level window, the text of a control.
bool set_window_text(hwnd window, const char* text);
// Copies at most size - 1 characters and a NUL; returns the length copied.
int get_window_text(hwnd window, char* buffer, int size);
std::string window_text(hwnd window);

// Painting: marks all or part of a window for painting; update_window paints
// what is marked at once.
bool invalidate_rect(hwnd window, const rect* r, bool erase);
bool update_window(hwnd window);

// Words kept with a window for its procedure.
intptr_t set_window_data(hwnd window, intptr_t value);
intptr_t get_window_data(hwnd window);

// Timers: wm_timer with the id in wparam, on the window's thread.
bool set_timer(hwnd window, uintptr_t id, unsigned milliseconds);
bool kill_timer(hwnd window, uintptr_t id);

} // namespace plat
