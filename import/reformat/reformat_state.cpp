#include "import/reformat/reformat_state.h"

#include <cstdlib>
#include <utility>

reformat_state& the_reformat_state() {
    static reformat_state state{};
    return state;
}

void reformat_state_reset(reformat_state& s) {
    // The parts held through raw pointers go first; everything else (curves
    // and their samples, tops, check-shot sets, TVD rows, deviation
    // stations) goes with the state it is swapped out with.
    well_freeheader(s.header);
    s.header = nullptr;
    dd_free(&s.dict);
    std::free(s.entries);
    s.entries = nullptr;
    reformat_state empty{};
    std::swap(s, empty);
}
