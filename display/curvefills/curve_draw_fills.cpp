/*
 * Walks the curve list, the tracks of each curve and the fills in each track, and hands
 * crvfill_draw one context per enabled fill. What stays the same for the whole display sits in one
 * fill_pass, whose window curve_draw_area sets before the walk starts. draw_slot adds the scale of
 * the track, and draw_fill adds the curve's values, the second curve and the times. The error
 * stack steers the walk: a report found after a fill ends the whole pass, not just that track.
 */
#include "display/curvefills/curve_draw_fills.h"

#include "display/curvefills/crvfill_draw.h"
#include "display/curves/curve_pass.h"
#include "display/lists/curve_list.h"
#include "store/base/errors.h"
#include "store/base/plist.h"

#include <utility>

namespace {

// curve_draw_fills initialises this by position, so the field order matters: swapping two of the
// neighbouring ints would still compile.
struct fill_pass {
    plat::hdc dc;
    const coord_vw* view;
    plist* curves;
    const td_info* td;
    int mode, display_unit, x_offset, y_offset;
    const fill_set* set;
    float pattern_scale;
    curve_draw_window window;
};

// The fill's interval as two-way times in seconds through the well's
// time-depth function; false with the function's report on the stack.
bool to_time(const td_info* td, crvfill_entry* e) {
    const well_log* f = &td->depth_to_time;
    // The time-depth function is looked up in its own depth unit, which may differ from both the
    // fill's and the display's.
    const int unit = f->desc.depth_units ? 1 : 0;
    e->top_time = td_get_time_from_depth(conv_depth_units(e->depth_unit, e->top_depth, unit), f);
    if (err_code()) return false;
    e->bottom_time = td_get_time_from_depth(conv_depth_units(e->depth_unit, e->bottom_depth, unit), f);
    return err_code() == 0;
}

void draw_fill(const fill_pass& p, const curve_node* node, const track_node* track, const curve_slot_view& v,
               crvfill_entry e) {
    crvfill_ctx ctx;
    if (crvfill_two_curves(e.kind)) {
        // When the track holds no such curve, both ends of the second scale stay 0 and
        // crvfill_draw returns without a report, so the pass goes on to the next fill.
        if (const curve_node* second = curve_find_by_id(e.second_type, e.second_instance, track, p.curves)) {
            ctx.left_value2 = second->left_value;
            ctx.right_value2 = second->right_value;
            e.second_depth = second->curve;
            e.second_time = second->time_copy;
        }
    }
    // A whole-curve fill takes its interval from the curve's own samples, so it needs no
    // time-depth function. The times are written into e, so this must come before e is moved into
    // the context.
    if (p.mode == CURVE_MODE_TIME && !e.whole_curve && !to_time(p.td, &e)) return;
    ctx.dc = p.dc;
    ctx.clip = p.window.clip;
    ctx.track = v.track;
    ctx.display_unit = p.display_unit;
    ctx.ref_depth = p.mode == CURVE_MODE_TIME ? p.window.top_time : p.window.top_depth;
    ctx.view_unit = v.curve_unit;
    ctx.view_top = v.top;
    ctx.view_bottom = v.bottom;
    ctx.vscale = v.vscale;
    ctx.curve = v.curve;
    ctx.right_value = node->right_value;
    ctx.left_value = node->left_value;
    ctx.x_offset = p.x_offset;
    ctx.y_offset = p.y_offset;
    ctx.fill = std::move(e);
    ctx.pattern_scale = p.pattern_scale;
    ctx.set = p.set;
    crvfill_draw(ctx);
}

// The node's fills in one slot; false once a report is on the stack.
bool draw_slot(const fill_pass& p, curve_node* node, int slot) {
    const track_node* track = node->tracks[slot];
    curve_slot_view v;
    // A track without a usable scale is not an error; true lets the caller go on to the next slot.
    if (!curve_track_scale(track, p.view, node, p.mode, p.display_unit, p.window, p.x_offset, p.y_offset, slot, &v))
        return true;
    // Entries that carry a name (fills between curves as a well is read)
    // first, then the others.
    for (bool named : {true, false}) {
        for (int i = 0; i < node->fill_count; ++i) {
            crvfill_entry e = crvfill_entry_of(node->fills[i]);
            // In the first round named is true, so an empty name compares equal and is skipped; in
            // the second a filled name is. Each enabled entry is thus drawn once.
            if (!e.enabled || e.curve_name.empty() == named) continue;
            draw_fill(p, node, track, v, std::move(e));
            if (err_code()) return false;
        }
    }
    return true;
}

} // namespace

void curve_draw_fills(plat::hdc dc, const coord_vw* view, const plat::rect& area, int ref_unit, float ref_depth,
                      int display_unit, plist* curves, const td_info* td, int mode, int x_offset, int y_offset,
                      int area_y_offset, const fill_set* set, float pattern_scale, int enabled) {
    if (!enabled || !curves) return;
    fill_pass p{dc, view, curves, td, mode, display_unit, x_offset, y_offset, set, pattern_scale, {}};
    if (curve_draw_area(view, area, mode, td, ref_unit, ref_depth, display_unit, area_y_offset, &p.window) != 0)
        return;
    for (auto* n = static_cast<curve_node*>(plist_first(curves)); n; n = static_cast<curve_node*>(plist_step(PLIST_NEXT, n))) {
        // A hidden curve keeps its shading: the fill is shown on its own.
        if (!n->curve || !n->fills || n->fill_count <= 0 || !n->tracks) continue;
        for (int s = 0; s < n->track_count; ++s) {
            if (!curve_track_meets(n->tracks[s], area)) continue;
            if (!draw_slot(p, n, s)) return;
        }
    }
}
