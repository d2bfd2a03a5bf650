// Named mutexes between the processes of one user, in the manner the suite's
// applications expect: a mutex is owned by one thread at a time, its owner
// may take it again (and releases it as often), and when an owner ends
// without releasing it the next waiter gets it, told that it was abandoned,
// instead of waiting for ever. Names live while a handle of them is held, as
// named shared memory does (shared_memory.h), and are private to the user
// and the Fenwold home.
#pragma once
#include <string_view>

namespace plat {

struct named_mutex;
using mutex_handle = named_mutex*;

// Creates the mutex, or opens it when it exists (*existed tells which).
// With initial_owner the caller owns it on return, waiting for it when
// another thread holds it. None on failure.
mutex_handle mutex_create(std::string_view name, bool initial_owner, bool* existed);
// Opens an existing mutex; none when there is none of that name.
mutex_handle mutex_open(std::string_view name);

enum class wait_result { acquired, abandoned, timeout, failed };
// Waits until the caller owns the mutex; a negative time-out waits without
// limit. "abandoned": the caller owns it, but its last owner ended holding
// it, so what it guards may be half-changed.
wait_result mutex_wait(mutex_handle m, int timeout_ms = -1);
// Releases one ownership; false when the caller does not own it.
bool mutex_release(mutex_handle m);
bool mutex_close(mutex_handle m);

} // namespace plat
