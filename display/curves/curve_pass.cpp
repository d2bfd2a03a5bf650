/*
 * Works out which depths or times a display area shows, lists the curve and track pairs to draw
 * there, and settles the scale and sample window of one such pair. curve_draw_area has to run
 * first, because curve_track_scale takes its top and bottom from the window filled there. The node
 * and slot of each step from curve_draw_order are what curve_track_scale expects. Besides filling
 * its view, curve_track_scale writes to the node's x_scales array, so that state outlives the
 * call.
 */
#include "display/curves/curve_pass.h"

#include "display/lists/curve_list.h"
#include "graphics/plot/plot_lines.h"
#include "store/base/build_variant.h"
#include "store/base/errors.h"
#include "store/well/curve_records.h"

#include <cmath>

namespace {

// First display flag word.
constexpr int32_t flag_lithology = 0x8;
constexpr int32_t flag_no_x_scale = 0x100;
// Second display flag word.
constexpr int32_t flag_hidden = 0x800;

bool hidden(const well_log* c) {
    return c && (c->desc.flags2 & flag_hidden);
}

// The earlier build's seismic pass takes seismic traces (5005) only.
bool seismic(int type) {
    if constexpr (earlier_build) return type == CURVE_SEISMIC;
    return type == CURVE_SEISMIC || type == CURVE_PRESTACK || type == CURVE_SEISMIC_KIND;
}

// Curves drawn without a horizontal scale: traces, panels, synthetics,
// lithology columns.
bool scaleless(const well_log* c) {
    const int t = c->type;
    if (t == CURVE_SYNTHETIC || t == CURVE_WAVELET || seismic(t)) return true;
    if (t >= CURVE_EXPLODED && t <= CURVE_GATHER) return true;
    if (t >= 5016 && t <= 5019) return true;
    return (c->desc.flags1 & (flag_lithology | flag_no_x_scale)) != 0;
}

// Device units per unit (or per decade) over a track of the given width in
// the view's units; 0 when the ends give no scale.
double x_scale_of(const curve_node* n, int width, const coord_vw* view) {
    // Stays 0 when a logarithmic scale has an end at or below zero, so the logarithm is not taken
    // and the test below returns 0. For ends 0.2 and 2000 the span is 4 decades; a width of 400 at
    // 2 view units per device unit then gives 400 / 4 / 2 = 50 per decade.
    double span = 0;
    if (n->curve->desc.flags2 & CURVE_LINEAR) {
        // Signed on purpose of direction: ends of 150 and 0 give a span of -150 and a negative x
        // scale, which still counts as usable.
        span = n->right_value - n->left_value;
    } else if (n->right_value > 0 && n->left_value > 0) {
        span = std::log10(n->right_value) - std::log10(n->left_value);
    }
    if (span == 0 || !std::isfinite(span) || view->x_world_per_dev == 0) return 0;
    return width / span / view->x_world_per_dev;
}

} // namespace

int curve_draw_area(const coord_vw* view, const plat::rect& area, int mode, const td_info* td, int ref_unit,
                    float ref_depth, int display_unit, int y_offset, curve_draw_window* out) {
    curve_draw_window w;
    w.clip = rect_swap_mid(area);
    // td is dereferenced further down in time mode, so it must be present. On either error return,
    // out is left untouched.
    if (mode == CURVE_MODE_TIME && !td) {
        err_set("curve_draw_area", ERR_INTERNAL, "No time-depth function for a time display", nullptr);
        return -1;
    }
    w.top_left = coord_world_to_dev(view, area.left, area.top);
    w.bottom_right = coord_world_to_dev(view, area.right, area.bottom);
    const double ref = conv_depth_units(ref_unit, ref_depth, display_unit);
    const float scale = coord_get_vscale(view, display_unit ? 1 : 0, 0);
    // Rows count from y_offset, where the reference depth lies: row 250 with offset 50, scale 2
    // and reference 1000 gives 200 / 2 + 1000 = 1100. A zero scale puts both ends at the reference
    // depth.
    w.top_depth = scale != 0 ? (w.top_left.y - y_offset) / static_cast<double>(scale) + ref : ref;
    w.bottom_depth = scale != 0 ? (w.bottom_right.y - y_offset) / static_cast<double>(scale) + ref : ref;
    if (mode == CURVE_MODE_TIME) {
        // The lookup needs the depth in the function's own unit. Only the top is converted;
        // bottom_depth stays in display units.
        w.top_depth = conv_depth_units(display_unit, static_cast<float>(w.top_depth), td->depth_to_time.desc.depth_units);
        w.top_time = td_get_time_from_depth(static_cast<float>(w.top_depth), &td->depth_to_time);
        if (err_code()) {
            err_trace("curve_draw_area", "Error drawing in time mode");
            return -1;
        }
        const float time_scale = coord_get_vscale(view, 2, 0);
        // Found from the height of the area, not by a second lookup: 500 rows at 250 per second
        // add 2 seconds to the top time.
        w.bottom_time = w.top_time + (time_scale != 0 ? (w.bottom_right.y - w.top_left.y) / static_cast<double>(time_scale) : 0);
    }
    if (out) *out = w;
    return 0;
}

int curve_pass_of(const curve_node* n) {
    // A hidden time copy takes the node out of depth displays too, while a missing one does not
    // hide it.
    if (!n || !n->curve || hidden(n->curve) || hidden(n->time_copy)) return PASS_NONE;
    // Tested before the type, so a flagged curve goes to this pass whatever its type.
    if (n->curve->desc.flags1 & flag_lithology) return PASS_LITHOLOGY;
    if (seismic(n->curve->type)) return PASS_SEISMIC;
    if (curve_is_synthetic(n->curve->type)) return PASS_SYNTHETIC;
    return PASS_LOG;
}

int curve_track_meets(const track_node* t, const plat::rect& a) {
    // Edges count as meeting: a track ending at 100 meets an area starting at 100.
    return t && t->right >= a.left && t->bottom >= a.top && a.right >= t->left && a.bottom >= t->top;
}

std::vector<curve_draw_step> curve_draw_order(plist* list, const plat::rect& area) {
    std::vector<curve_draw_step> steps;
    // One walk of the list per pass keeps list order, then slot order, within each pass.
    for (int pass = PASS_LITHOLOGY; pass <= PASS_LOG; ++pass) {
        for (auto* n = static_cast<curve_node*>(list ? plist_first(list) : nullptr); n;
             n = static_cast<curve_node*>(plist_step(PLIST_NEXT, n))) {
            if (curve_pass_of(n) != pass || !n->tracks) continue;
            for (int s = 0; s < n->track_count; ++s)
                if (curve_track_meets(n->tracks[s], area)) steps.push_back({n, s, pass});
        }
    }
    return steps;
}

int curve_track_scale(const track_node* track, const coord_vw* view, curve_node* node, int mode,
                      int display_unit, const curve_draw_window& window, int x_offset, int y_offset, int slot,
                      curve_slot_view* out) {
    if (!track || !view || !node || !node->curve || slot < 0 || slot >= node->track_count) return 0;
    const coord_point tl = coord_dev_to_world(view, track->left, track->top);
    const coord_point br = coord_dev_to_world(view, track->right, track->bottom);
    curve_slot_view v;
    v.track = {tl.x + x_offset, tl.y + y_offset, br.x + x_offset, br.y + y_offset};
    const bool free_of_scale = scaleless(node->curve);
    const double xs = free_of_scale ? 0.0 : x_scale_of(node, br.x - tl.x, view);
    // Written even when 0, so a slot that can no longer be scaled does not keep its earlier value.
    if (node->x_scales) node->x_scales[slot] = static_cast<float>(xs);
    v.x_scale = xs;
    if (mode == CURVE_MODE_TIME) {
        v.vscale = coord_get_vscale(view, 2, 0);
        // May be null; the return value then tells the caller to skip the slot.
        v.curve = node->time_copy;
        v.curve_unit = display_unit;
        v.top = window.top_time;
        v.bottom = window.bottom_time;
    } else {
        v.vscale = coord_get_vscale(view, display_unit ? 1 : 0, 0);
        v.curve = node->curve;
        v.curve_unit = node->curve->desc.depth_units ? 1 : 0;
        // Holds only if the window was made in depth mode, since time mode leaves top_depth in
        // another unit.
        v.top = conv_depth_units(display_unit, static_cast<float>(window.top_depth), v.curve_unit);
        v.bottom = conv_depth_units(display_unit, static_cast<float>(window.bottom_depth), v.curve_unit);
    }
    if (out) *out = v;
    return v.curve && (free_of_scale || xs != 0) ? 1 : 0;
}
