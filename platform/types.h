// Handle types shared by the platform layer and the subsystems above it.
// A window handle is a 32-bit value, unique on the machine, so that another
// process can keep it in shared memory, post to it and test it for life.
#pragma once
#include <cstdint>

namespace plat {
using hwnd = uint32_t;       // 0 is no window
using hinstance = void*;     // the module that holds a resource; none is the plug-in
} // namespace plat
