// The program's user interface: a host program makes it once, before any
// window, and everything in this layer then runs on the thread that made
// it. Test programs use platform/testing's start_ui instead.
#pragma once

namespace plat {

// Makes the application (a desktop one, or the headless one that
// QT_QPA_PLATFORM=offscreen asks for). argc and argv must outlive it.
// False when no display can be reached; true when one already exists.
bool start_application(int& argc, char** argv, const char* name);

// Ends the application made by start_application.
void stop_application();

} // namespace plat
