/*
 * Works out a track's display values without drawing anything: the style entry, the grid block,
 * the tick fractions and the value at the top of the visible area. Time mode builds on depth: the
 * top is first found as a depth in display units, then put through the time-depth function.
 */
#include "display/lists/track_draw_setup.h"

#include "store/base/errors.h"

int track_style_index(int display_unit, int mode) {
    if (mode == TRACK_MODE_TIME) return STYLE_TIME;
    return display_unit ? STYLE_METRES : STYLE_FEET;
}

const track_grid* track_grid_block(const track_node* track, int display_unit) {
    if (!track || !track->curve_settings) return nullptr;
    return &track->curve_settings->grids[display_unit ? 1 : 0];
}

void track_scale_fractions(const track_node* track, scale_style* entry) {
    if (!entry) return;
    const track_def_d* d = track ? track->scale_settings : nullptr;
    const bool wide = d && d->width != 0.0f;
    entry->long_fraction = wide ? d->long_tick / d->width : 0.0f;
    entry->short_fraction = wide ? d->short_tick / d->width : 0.0f;
}

int track_area_top_value(const coord_vw* view, int area_top_y, int top_offset, int ref_unit, float ref_depth,
                         int display_unit, const td_info* td, int mode, const char* caller, double* out) {
    if (mode == TRACK_MODE_TIME && !td) {
        err_set(caller, ERR_INTERNAL, "No time-depth function for a time display", nullptr);
        return -1;
    }
    // No view or a zero scale means no offset, leaving the reference depth alone. With area_top_y
    // 250, top_offset 50, scale 100 and a reference of 1000 display units, depth is 2 + 1000 =
    // 1002.
    const float scale = view ? coord_get_vscale(view, display_unit ? 1 : 0, 0) : 0.0f;
    const double offset = scale != 0.0f ? (area_top_y - top_offset) / static_cast<double>(scale) : 0.0;
    const double depth = offset + conv_depth_units(ref_unit, ref_depth, display_unit);
    if (mode != TRACK_MODE_TIME) {
        if (out) *out = depth;
        return 0;
    }
    const int td_unit = td->depth_to_time.desc.depth_units;
    const float time = td_get_time_from_depth(conv_depth_units(display_unit, static_cast<float>(depth), td_unit),
                                              &td->depth_to_time);
    // The conversion returns just a time, so failure is read from the error state; out is then
    // left unwritten.
    if (err_code()) {
        err_trace(caller, "Error drawing in time mode");
        return -1;
    }
    if (out) *out = time;
    return 0;
}
