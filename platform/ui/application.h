// Programs with windows of their own (the sibling programs): the
// application and its message loop.
#pragma once

namespace plat {

// Creates the application once; `headless` keeps its windows off the screen
// (a program that only takes part in the inter-process link). False when it
// cannot start: when no display can be reached (DISPLAY or WAYLAND_DISPLAY
// naming none that answers, neither set, or the platform QT_QPA_PLATFORM
// names failing), the program goes on and can say so.
bool app_start(const char* name, bool headless);
// Runs the message loop until app_quit; returns the code given there.
int app_run();
// Ends the message loop that app_run runs, as a quit message does.
void app_quit(int code);

} // namespace plat
