// A 15-bit pseudo-random generator with the classic C library's range
// (0 to 32767), so code that scales its draws by 32767 keeps its meaning.
// Each generator owns its state; nothing is shared with the host's rand().
#pragma once
#include <cstdint>

namespace plat {

class rand15 {
public:
    static constexpr int max = 32767;
    explicit rand15(uint32_t seed = 1) : state_(seed) {}
    void seed(uint32_t seed) { state_ = seed; }
    int next() {
        state_ = state_ * 1103515245u + 12345u;
        return static_cast<int>((state_ / 65536u) % 32768u);
    }

private:
    uint32_t state_;
};

// A seed that differs between processes and between calls: the clock, the
// process id, a call counter and the host's entropy source mixed together.
uint32_t random_seed();

} // namespace plat
