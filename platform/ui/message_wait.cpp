#include "platform/ui/message_wait.h"

#include "platform/ui/window.h"

#include <QCoreApplication>
#include <QEvent>

namespace plat {

bool wait_dispatching_sent(event& e, int milliseconds) {
    if (!on_ui_thread() || !QCoreApplication::instance()) return e.wait(milliseconds);
    uint32_t start = tick_count();
    for (;;) {
        // A send from another thread arrives as a call queued on the
        // application object; run those, nothing else.
        QCoreApplication::sendPostedEvents(QCoreApplication::instance(), QEvent::MetaCall);
        if (e.wait(5)) return true;
        if (milliseconds >= 0 && tick_count() - start >= uint32_t(milliseconds)) return false;
    }
}

} // namespace plat
