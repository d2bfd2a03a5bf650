// Events, the tick count and sleeping: what worker threads hand work over
// with. An event is set or not; waiting on a set automatic-reset event
// clears it again, a manual-reset one stays set until reset. Every call may
// come from any thread.
#pragma once
#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace plat {

class event {
  public:
    enum reset_kind { automatic, manual };
    explicit event(reset_kind kind, bool initially_set = false)
        : manual_(kind == manual), set_(initially_set) {}
    event(const event&) = delete;
    event& operator=(const event&) = delete;

    void set();
    void reset();
    // True when the event was (or became) set within the time; a negative
    // time waits without limit, 0 only tests. An automatic event is cleared
    // by the wait that sees it set.
    bool wait(int milliseconds = -1);

  private:
    std::mutex lock_;
    std::condition_variable changed_;
    bool manual_;
    bool set_;
};

// Milliseconds since an arbitrary start, wrapping at 32 bits.
uint32_t tick_count();
void sleep_ms(int milliseconds);

} // namespace plat
