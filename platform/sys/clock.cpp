/*
 * Reads the time from a replaceable function held in an atomic pointer, or from the system clock
 * when none is set, and converts time stamps to local time.
 */
#include "platform/sys/clock.h"

#include <atomic>

namespace plat {
namespace {
std::atomic<clock_source> installed{nullptr};
}

int64_t clock_seconds() {
    // Loaded once, so the null test and the call use the same pointer.
    clock_source source = installed.load(std::memory_order_acquire);
    return source ? source() : static_cast<int64_t>(std::time(nullptr));
}

void set_clock_source(clock_source source) { installed.store(source, std::memory_order_release); }

bool local_time(int64_t seconds, std::tm& out) {
    const std::time_t t = static_cast<std::time_t>(seconds);
    return ::localtime_r(&t, &out) != nullptr;
}

} // namespace plat
