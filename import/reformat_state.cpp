/*
 * Keeps a single reformat state in a function-local static, prepared on first use and reused after
 * each reset. A reset must release the header, dictionary and entries before make_empty, which
 * only overwrites their pointers and would leak them.
 */
#include "import/reformat_state.h"

#include <cstdlib>
#include <cstring>

namespace {

void make_empty(reformat_state& s) {
    std::memset(s.well_path, 0, sizeof s.well_path);
    std::memset(&s.info, 0, sizeof s.info);
    s.header = nullptr;
    std::memset(&s.dict, 0, sizeof s.dict);
    s.entries = nullptr;
    s.entry_count = 0;
    std::memset(s.well_name, 0, sizeof s.well_name);
    s.kb = 0.0f;
    s.units = 0;
    s.curves.clear();
    // Clearing alone keeps the capacity; this asks for the memory back.
    s.curves.shrink_to_fit();
    s.labels = {};
    s.tops = {};
    s.cshots = {};
    s.tvd = {};
    s.survey = {};
    std::memset(s.report, 0, sizeof s.report);
    s.abort = 0;
}

reformat_state& make_state() {
    static reformat_state state;
    make_empty(state);
    return state;
}

} // namespace

reformat_state& the_reformat_state() {
    static reformat_state& state = make_state();
    return state;
}

void reformat_state_reset(reformat_state& s) {
    if (s.header) well_freeheader(s.header);
    dd_free(&s.dict);
    std::free(s.entries);
    make_empty(s);
}
