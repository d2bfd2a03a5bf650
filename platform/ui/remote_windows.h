// Windows of other processes. Every window handle this process makes is
// published in a folder of the user's (a link from the handle to this
// process's endpoint, a datagram socket), so another process can post to it
// and test it for life; messages that arrive at the endpoint are posted on
// to the window here. Internal to the window layer.
#pragma once
#include "platform/types.h"

#include <cstdint>
#include <string>

namespace plat::detail {

// Publishes and withdraws a window of this process.
void publish_window(hwnd window);
void withdraw_window(hwnd window);

// A window of another process: posts the message to its process (false
// when no living process owns the handle, or its queue stays full).
bool post_remote(hwnd window, unsigned msg, uintptr_t wparam, intptr_t lparam);
// True when another living process owns the window.
bool remote_window_alive(hwnd window);

// The folder of the published handles (tests look at it).
std::string published_windows_folder();

} // namespace plat::detail
