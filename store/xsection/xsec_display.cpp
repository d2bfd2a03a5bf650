// The registered display routines of cross sections.
#include "store/xsection/xsec_display.h"

#include <atomic>

namespace {

xsec_display_routines registered{};
std::atomic<bool> present{false};
well_trace_routines registered_traces{};
std::atomic<bool> traces_present{false};

} // namespace

void xsec_register_display(const xsec_display_routines* routines) {
    present.store(false);
    if (!routines || !routines->poly_free_tree || !routines->get_nth_cor || !routines->free_cor_pts ||
        !routines->lerp)
        return;
    registered = *routines;
    present.store(true);
}

const xsec_display_routines* xsec_display() { return present.load() ? &registered : nullptr; }

void well_register_traces(const well_trace_routines* routines) {
    traces_present.store(false);
    if (!routines || !routines->td_make_depth_trace || !routines->trace_amp_range) return;
    registered_traces = *routines;
    traces_present.store(true);
}

const well_trace_routines* well_traces() { return traces_present.load() ? &registered_traces : nullptr; }
