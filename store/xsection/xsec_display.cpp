// The registered display routines of cross sections.
#include "store/xsection/xsec_display.h"

#include <atomic>

namespace {

xsec_display_routines registered{};
std::atomic<bool> present{false};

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
