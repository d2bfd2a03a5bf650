// Waiting on the user-interface thread for a worker that may be sending
// messages to this thread's windows: while it waits, the thread still
// answers sent messages (and only those), so a worker blocked in a send can
// go on to the point where it ends.
#pragma once
#include "platform/sys/event.h"

namespace plat {

// Waits until the event is set (a negative time waits without limit);
// true when it was set. On any other thread it is a plain wait.
bool wait_dispatching_sent(event& e, int milliseconds = -1);

} // namespace plat
