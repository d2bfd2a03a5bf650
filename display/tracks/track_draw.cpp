/*
 * Turns a view's scale and a display's settings into the windows and tick sets its tracks and
 * ruler are drawn from. track_draw_area works out the value at the area's top once and hands it to
 * track_draw_one for each track it does not skip, so they share one origin; curve tracks go on to
 * the grid drawers, scale tracks to track_draw_scale for depth, time or both. track_draw_ruler
 * finds its own top. Faults stay on the error stack and come back as -1, which ends the area's
 * loop at once.
 */
#include "display/tracks/track_draw.h"

#include "display/lists/track_list.h"
#include "display/tracks/ruler.h"
#include "display/tracks/scale_ticks.h"
#include "display/tracks/track_grid.h"
#include "store/base/errors.h"
#include "store/base/plist.h"

#include <cmath>

namespace {

int unit_kind(int display_unit) { return display_unit ? 1 : 0; }

// Device units per display unit (or per second), negated for elevations.
double vertical_scale(const coord_vw* view, const track_draw_args& a) {
    // Time mode returns before a.kb is looked at, so a time display keeps its scale's sign.
    if (a.mode == TRACK_MODE_TIME) return coord_get_vscale(view, 2, 0);
    const double s = coord_get_vscale(view, unit_kind(a.display_unit), 0);
    return a.kb ? s : -s;
}

double elevation(const track_draw_args& a) {
    return conv_depth_units(a.ref_unit, a.elevation, a.display_unit);
}

// Edges that merely touch count as meeting.
bool meets(const track_node* t, const plat::rect& r) {
    return t->right >= r.left && t->bottom >= r.top && r.right >= t->left && r.bottom >= t->top;
}

plat::rect rect_of(const track_node* t) { return {t->left, t->top, t->right, t->bottom}; }

int draw_curve_track(plat::hdc dc, const coord_vw* view, const track_node* t, const track_draw_args& a,
                     double top) {
    const track_grid* grid = track_grid_block(t, a.display_unit);
    if (!grid) {
        err_set("track_draw_one", ERR_INTERNAL, "A curve track without its settings", nullptr);
        return -1;
    }
    track_window w;
    w.display_unit = a.display_unit;
    w.value_unit = a.display_unit;
    w.vscale = vertical_scale(view, a);
    w.top = top;
    // Depth becomes elevation to suit the negative scale: elevation 1000 and top 200 give 800.
    // With a vscale of -2 and an area top of 40, the origin below is 800 + 20 = 820, and 800 falls
    // on y 40 again.
    if (a.mode != TRACK_MODE_TIME && !a.kb) w.top = elevation(a) - top;
    // The value at the view's y 0: the window's top lies the area's top
    // above it (times and depths alike go down the page).
    w.origin = w.vscale != 0 ? w.top - a.area.top / w.vscale : w.top;
    w.x_offset = a.x_offset;
    w.y_offset = a.y_offset;
    const scale_style& entry = a.styles[track_style_index(a.display_unit, a.mode)];
    if (t->log_count != 0)
        draw_track_frame_log(dc, a.area, rect_of(t), w, *grid, entry);
    else
        draw_track_frame_lin(dc, a.area, rect_of(t), w, *grid, entry);
    return 0;
}

} // namespace

void track_draw_scale(plat::hdc dc, const track_node* t, const track_draw_args& a, const scale_style& entry,
                      int domain, double vscale, double top) {
    const track_def_d* d = t->scale_settings;
    dt_display disp;
    disp.display_unit = a.display_unit;
    disp.top = top;
    disp.vscale = vscale;
    disp.mode = a.mode == TRACK_MODE_TIME ? SCALE_TIME : SCALE_DEPTH;
    disp.td = a.td;
    disp.x_offset = a.x_offset;
    disp.y_offset = a.y_offset;

    scale_track_args s;
    s.track = rect_of(t);
    s.style = entry;
    s.alignment = d ? d->tick_alignment : 1;
    // Declared outside the block because s.linked points at it until draw_scale_ticks returns.
    plat::rect linked{};
    if (d && d->linked && d->linked_track) {
        const track_node* o = d->linked_track;
        linked = rect_of(o);
        s.linked = &linked;
        // -1 matches no alignment, so linked_ends takes the other track as left-aligned.
        s.linked_alignment = o->scale_settings ? o->scale_settings->tick_alignment : -1;
    }
    s.domain = domain;
    // Times always run down the page; depths run up on an elevation display.
    s.downward = domain == SCALE_TIME || a.kb != 0;
    s.base = elevation(a);
    s.value_unit = a.display_unit;
    // Given in the display's domain, not the scale's; the walk converts it where the two differ.
    s.start = top;
    s.font = a.scales.font;
    s.font_x = a.scales.font_x;
    s.font_y = a.scales.font_y;
    s.text_colour = a.scales.text_colour;
    s.middle_pen = a.scales.middle_pen;
    s.last_pen = a.scales.last_pen;
    draw_scale_ticks(dc, a.area, disp, s);
}

int track_draw_one(plat::hdc dc, const coord_vw* view, track_node* t, const track_draw_args& a, double top) {
    if (!t || !a.styles) {
        err_set("track_draw_one", ERR_INTERNAL, "No track or no scale styles", nullptr);
        return -1;
    }
    if (t->kind == TRACK_CURVE) return draw_curve_track(dc, view, t, a, top);
    // A range test, so the scale kinds must stay together in the enum, with TRACK_DEPTH first and
    // TRACK_DEPTH_TIME last.
    if (t->kind < TRACK_DEPTH || t->kind > TRACK_DEPTH_TIME || !t->scale_settings) {
        err_set("track_draw_one", ERR_INTERNAL, "A scale track of no known kind", nullptr);
        return -1;
    }
    const double vscale = vertical_scale(view, a);
    if (track_has_depth_scale(t)) {
        // A copy, because track_scale_fractions gets it by pointer to adjust for this track while
        // a.styles serves them all.
        scale_style entry = a.styles[track_style_index(a.display_unit, TRACK_MODE_DEPTH)];
        track_scale_fractions(t, &entry);
        track_draw_scale(dc, t, a, entry, SCALE_DEPTH, vscale, top);
    }
    // track_draw_scale returns nothing, so the stack tells whether the depth scale failed before
    // the time scale is begun.
    if (err_code()) return -1;
    if (track_has_time_scale(t)) {
        scale_style entry = a.styles[STYLE_TIME];
        track_scale_fractions(t, &entry);
        // On an elevation display vscale is negative, but time marks are placed by their depth,
        // which grows down the page, so they need the positive scale.
        track_draw_scale(dc, t, a, entry, SCALE_TIME, std::fabs(vscale), top);
    }
    return err_code() ? -1 : 0;
}

int track_draw_area(plat::hdc dc, const coord_vw* view, plist* tracks, const track_draw_args& a) {
    if (!a.styles) {
        err_set("track_draw_area", ERR_INTERNAL, "No scale styles", nullptr);
        return -1;
    }
    double top = 0;
    if (track_area_top_value(view, a.area.top, a.top_offset, a.ref_unit, a.ref_depth, a.display_unit, a.td,
                             a.mode, "track_draw_area", &top) != 0)
        return -1;
    for (auto* t = static_cast<track_node*>(tracks ? plist_first(tracks) : nullptr); t;
         t = static_cast<track_node*>(plist_step(PLIST_NEXT, t))) {
        // A linked track outside the area is still drawn, since its lines reach across to another
        // track that may lie inside.
        const bool linked = t->kind != TRACK_CURVE && t->scale_settings && t->scale_settings->linked;
        if (!linked && !meets(t, a.area)) continue;
        if (track_draw_one(dc, view, t, a, top) != 0) return -1;
    }
    return 0;
}

int track_draw_ruler(plat::hdc dc, const coord_vw* view, const track_node* ruler, const track_draw_args& a,
                     const scale_style& entry, bool tvd) {
    if (a.mode == TRACK_MODE_TIME && !a.td) {
        err_set("track_draw_ruler", ERR_INTERNAL, "No time-depth function for a time display", nullptr);
        return -1;
    }
    if (!ruler || !view) {
        err_set("track_draw_ruler", ERR_INTERNAL, "No ruler", nullptr);
        return -1;
    }
    // The depth at the area's top, which the ruler draws at that y.
    const coord_point origin = coord_get_origin(view);
    const float ref = conv_depth_units(a.ref_unit, a.ref_depth, a.display_unit);
    double top = coord_dev_to_depth(view, 0, a.area.top - origin.y - a.top_offset, ref, unit_kind(a.display_unit));
    dt_display d;
    d.display_unit = a.display_unit;
    d.mode = SCALE_DEPTH;
    d.vscale = coord_get_vscale(view, unit_kind(a.display_unit), 0);
    // The walk subtracts y_offset, so this puts the value top on the row a.area.top.
    d.y_offset = -a.area.top;
    ruler_args r;
    r.area = rect_of(ruler);
    r.style = entry;
    r.tvd = tvd;
    r.kb = a.kb != 0;
    if (a.mode == TRACK_MODE_TIME) {
        const int unit = a.td->depth_to_time.desc.depth_units ? 1 : 0;
        const float t = td_get_time_from_depth(conv_depth_units(a.display_unit, float(top), unit),
                                               &a.td->depth_to_time);
        if (err_code()) {
            err_trace("track_draw_ruler", "Error drawing in time mode");
            return -1;
        }
        top = t;
        d.mode = SCALE_TIME;
        d.td = a.td;
        d.vscale = coord_get_vscale(view, 2, 0);
    } else if (!a.kb) {
        // ruler_set leaves downward true, so the walk will not flip anything and top, scale and
        // steps are all turned here. Elevation 1000 and top 250 give 750; with step -100 the
        // quotient -7.5 is cut to -7, so the first value is 700, and a scale of -2 puts it 100
        // rows below the area's top.
        top = elevation(a) - top;
        d.vscale = -d.vscale;
        r.style.label_step = -r.style.label_step;
        r.style.long_step = -r.style.long_step;
        r.style.short_step = -r.style.short_step;
    }
    d.top = top;
    track_scale_fractions(ruler, &r.style);
    draw_ruler(dc, a.area, d, r);
    if (err_code()) {
        err_trace("track_draw_ruler", "Error drawing in time mode");
        return -1;
    }
    return 0;
}
