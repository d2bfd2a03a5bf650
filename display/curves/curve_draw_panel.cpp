/*
 * Sends a trace-panel curve to the drawer of its type with settings built from the node and the
 * view; a type that curve_is_panel_type accepts but the switch does not name goes to the trace
 * panel drawer.
 */
#include "display/curves/curve_draw_panel.h"

#include "display/panels/trace_panels.h"

bool curve_is_panel_type(int type) {
    switch (type) {
    case 5002: case 5004: case 5005: case 5016: case 5017: case 5018: case 5019:
    case 5025: case 5026: case 5027: case 5028: case 5033: case 5034: case 5035: case 5036:
        return true;
    default:
        return false;
    }
}

namespace {

// Traces of the curve drawn, or of its time copy when it holds none.
int panel_trace_count(const curve_node* node, const well_log* drawn) {
    if (drawn->trace_count > 0) return drawn->trace_count;
    return node->time_copy ? node->time_copy->trace_count : 0;
}

} // namespace

int curve_draw_panel(plat::hdc dc, const coord_vw* view, const curve_window& w, curve_node* node,
                     const curve_slot_view& slot, const curve_draw_args& a, int raster) {
    well_log* curve = const_cast<well_log*>(slot.curve);
    if (!curve) return 0;
    panel_settings s = panel_settings_of(node, view);
    // The raster value of the pass replaces the one in the node's settings.
    s.colour_value = raster;
    const auto* hl = static_cast<const panel_highlight*>(a.highlight);
    switch (curve->type) {
    case 5002: case 5019: case 5034:
        // The count is the plain difference of the trace numbers: 1 and 13 give 12.
        draw_synthetic_panel(dc, w, curve, node->last_trace - node->first_trace, s, hl);
        break;
    case 5004:
        // Wavelets are drawn at scale 1, whatever amplitude scale the node's settings carry.
        s.amplitude_scale = 1.0f;
        draw_wavelet(dc, w, curve, s);
        break;
    case 5026: case 5027:
        draw_phase_panel(dc, w, curve, panel_trace_count(node, curve), s, hl);
        break;
    case 5028:
        draw_trace_gather(dc, w, curve, s, hl);
        break;
    default: // 5005, 5016-5018, 5025, 5033, 5035, 5036
        // Only type 5025 is given the colour set; the other trace types get none even when the
        // caller supplies one.
        draw_trace_panel(dc, w, curve, a.td, panel_trace_count(node, curve), s,
                         curve->type == 5025 ? a.colours : nullptr, hl);
        break;
    }
    return 0;
}
