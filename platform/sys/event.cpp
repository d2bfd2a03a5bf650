/*
 * A flag under a mutex, with a condition variable that wakes the threads waiting for it. The flag
 * changes only under the lock, so a set cannot slip between a waiter's check and its sleep.
 */
#include "platform/sys/event.h"

#include <chrono>
#include <thread>

namespace plat {

void event::set() {
    {
        std::lock_guard<std::mutex> hold(lock_);
        set_ = true;
    }
    if (manual_)
        changed_.notify_all();
    else
        changed_.notify_one();
}

void event::reset() {
    std::lock_guard<std::mutex> hold(lock_);
    set_ = false;
}

bool event::wait(int milliseconds) {
    std::unique_lock<std::mutex> hold(lock_);
    auto is_set = [this] { return set_; };
    bool seen;
    if (milliseconds < 0) {
        changed_.wait(hold, is_set);
        seen = true;
    } else {
        seen = changed_.wait_for(hold, std::chrono::milliseconds(milliseconds), is_set);
    }
    // Cleared before the lock is released, so one set lets a single automatic waiter through.
    if (seen && !manual_) set_ = false;
    return seen;
}

uint32_t tick_count() {
    using namespace std::chrono;
    auto ms = duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
    // Keeps the low 32 bits, which wrap after about 49.7 days; unsigned subtraction of two counts
    // still gives the time between.
    return static_cast<uint32_t>(ms);
}

void sleep_ms(int milliseconds) {
    if (milliseconds > 0) std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

} // namespace plat
