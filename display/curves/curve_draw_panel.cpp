#include "display/curves/curve_draw_panel.h"

bool curve_is_panel_type(int type) {
    switch (type) {
    case 5002: case 5004: case 5005: case 5016: case 5017: case 5018: case 5019:
    case 5025: case 5026: case 5027: case 5028: case 5033: case 5034: case 5035: case 5036:
        return true;
    default:
        return false;
    }
}

int curve_draw_panel(plat::hdc, const coord_vw*, const curve_window&, curve_node*, const curve_slot_view&,
                     const curve_draw_args&, int) {
    // The trace-panel drawers (panels, synthetics, wavelets, gathers) are called from here.
    return 0;
}
