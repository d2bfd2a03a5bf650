// The error module's settings: box caption and owner, application name for
// the log, tracking log, message file and show-log flag. Set by err_init,
// read by every thread that reports or shows, so kept behind one lock.
#include "store/base/error_stack.h"
#include "store/base/settings.h"

#include <cstdlib>
#include <mutex>

namespace {

std::mutex module_lock;
err_detail::module_settings current;

std::optional<std::string> copy_of(const char* text) {
    return text ? std::optional<std::string>(text) : std::nullopt;
}

} // namespace

namespace err_detail {
module_settings settings() {
    std::lock_guard guard(module_lock);
    return current;
}
} // namespace err_detail

// The new settings are read first and taken in one step, so a worker that
// looks up a message meanwhile sees either the old or the new ones.
void err_init(plat::hinstance, plat::hwnd owner, const char* caption, const char* app_name) {
    const char* keys[] = {"TRACKING_FILE", "MSG_FILE", "SHOW_LOG"};
    char* values[3] = {};
    const bool had_report = err_code() != 0;
    read_sys_ini_section("ERROR", keys, values, 3);
    if (!had_report && err_code() != 0) err_clear();
    {
        std::lock_guard guard(module_lock);
        current.caption = copy_of(caption);
        current.app_name = copy_of(app_name);
        current.owner = owner;
        current.log_path = copy_of(values[0]);
        current.message_file = copy_of(values[1]);
        current.show_log = values[2] ? std::atoi(values[2]) : 0;
    }
    for (char* v : values) std::free(v);
}

void err_free() {
    std::lock_guard guard(module_lock);
    current.caption.reset();
    current.app_name.reset();
    current.log_path.reset();
    current.message_file.reset();
}
