// The error module's settings: box caption and owner, application name for
// the log, tracking log, message file and show-log flag. Set by err_init,
// read by every thread that reports or shows, so kept behind one lock.
#include "platform/sys/process.h"
#include "store/base/error_stack.h"
#include "store/base/settings.h"

#include <cstdlib>
#include <mutex>
#include <new>

namespace {

std::mutex module_lock;
err_detail::module_settings current;

// A child of a fork has only the thread that forked, and the lock another
// thread held at that moment (one reporting an error, say) would stay held
// for good there: the child's first report would wait forever. The child
// takes the lock anew; the settings stay as the parent had them, since they
// change only in err_init and err_free, which a host calls as it starts and
// ends, not beside a fork.
void renew_lock_in_child() { new (&module_lock) std::mutex; }

[[maybe_unused]] const bool fork_handler_set = (plat::on_fork_child(renew_lock_in_child), true);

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
