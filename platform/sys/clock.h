// The clock and local time. Tests may put a clock of their own in place of
// the system's, to get known time stamps.
#pragma once
#include <cstdint>
#include <ctime>

namespace plat {

// Seconds since 1970-01-01 00:00 UTC.
int64_t clock_seconds();

// Tests: the clock to use instead of the system's; nullptr restores it.
using clock_source = int64_t (*)();
void set_clock_source(clock_source source);

// The local time of a time stamp; false when it cannot be converted.
bool local_time(int64_t seconds, std::tm& out);

} // namespace plat
