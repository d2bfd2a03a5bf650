#include "platform/sys/random15.h"

#include <atomic>
#include <ctime>
#include <random>
#include <unistd.h>

namespace plat {

uint32_t random_seed() {
    static std::atomic<uint32_t> calls{0};
    uint32_t seed = static_cast<uint32_t>(std::time(nullptr));
    seed ^= static_cast<uint32_t>(::getpid()) * 2654435761u;
    seed ^= (++calls) * 40503u;
    try {
        std::random_device device;
        seed ^= device();
    } catch (...) {
        // No entropy source: the clock, the process and the count suffice.
    }
    return seed;
}

} // namespace plat
