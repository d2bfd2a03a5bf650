// Message boxes: a test's handler when one is installed; otherwise the box
// is written to standard error and answered with its first button.
#include "platform/ui/message_box.h"

#include <cstdio>
#include <mutex>

namespace plat {
namespace {
std::mutex handler_lock;
message_box_handler current_handler;

int first_button(unsigned style) {
    switch (style & 0xF) {
    case mb_abortretryignore: return id_abort;
    case mb_yesnocancel:
    case mb_yesno: return id_yes;
    case mb_retrycancel: return id_retry;
    default: return id_ok;
    }
}
} // namespace

void set_message_box_handler(message_box_handler handler) {
    std::lock_guard lock(handler_lock);
    current_handler = std::move(handler);
}

int message_box(hwnd owner, const char* text, const char* caption, unsigned style) {
    message_box_handler handler;
    {
        std::lock_guard lock(handler_lock);
        handler = current_handler;
    }
    message_box_request request{owner, text ? text : "", caption ? caption : "", style};
    if (handler) return handler(request);
    std::fprintf(stderr, "[%s] %s\n", request.caption.c_str(), request.text.c_str());
    return first_button(style);
}

} // namespace plat
