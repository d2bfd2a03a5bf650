// The registered display routines of cross sections.
#include "store/xsection/xsec_display.h"

#include <atomic>
#include <mutex>

namespace {

xsec_display_routines registered{};
std::atomic<bool> present{false};
std::mutex well_lock;
xsec_well_routines well_routines{};

} // namespace

void xsec_register_display(const xsec_display_routines* routines) {
    // Dropped before the check, so a missing or incomplete table leaves nothing registered rather
    // than the earlier routines. The flag is set again only after the copy is complete.
    present.store(false);
    if (!routines || !routines->poly_free_tree || !routines->get_nth_cor || !routines->free_cor_pts ||
        !routines->lerp)
        return;
    registered = *routines;
    present.store(true);
}

// Points at the shared table, not a copy: a later registration changes what a kept pointer sees.
const xsec_display_routines* xsec_display() { return present.load() ? &registered : nullptr; }

void xsec_register_well_routines(const xsec_well_routines* routines) {
    // Unlike xsec_register_display, passing none here changes nothing.
    if (!routines) return;
    std::lock_guard<std::mutex> hold(well_lock);
    if (routines->get_segy_curve) well_routines.get_segy_curve = routines->get_segy_curve;
    if (routines->td_make_depth_trace) well_routines.td_make_depth_trace = routines->td_make_depth_trace;
    if (routines->trace_amp_range) well_routines.trace_amp_range = routines->trace_amp_range;
    if (routines->segy_file_gone) well_routines.segy_file_gone = routines->segy_file_gone;
}

// Returns a copy made under the lock, so a later registration does not alter the caller's set.
xsec_well_routines xsec_well_display() {
    std::lock_guard<std::mutex> hold(well_lock);
    return well_routines;
}
