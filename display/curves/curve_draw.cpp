/*
 * Draws the curves of a log display into a device context. curve_draw finds the visible window
 * once, walks the ordered steps of node and slot, and passes each to curve_draw_one, which places
 * the curve in its track and picks a drawer by curve type. Faults are judged by the shared error
 * stack, read after each curve, so the stack has to be empty when a pass begins: a fault left from
 * earlier would be charged to the first curve drawn. Pens, colours and scale values come from the
 * node, while the samples come from the curve that curve_track_scale puts in the slot view.
 */
#include "display/curves/curve_draw.h"

#include "display/curves/annotations.h"
#include "display/curves/curve_draw_panel.h"
#include "display/curves/curve_line.h"
#include "display/curves/lithology.h"
#include "display/timedepth/td_display_fields.h"
#include "display/tracks/track_pens.h"
#include "graphics/plot/plot_lines.h"
#include "store/base/build_variant.h"
#include "store/base/errors.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

namespace {

constexpr int reflection_coefficients = 5003;

// The same types that curve_draw_panel leaves to draw_trace_panel. The two lists are kept by hand,
// so a trace type added there gets its marker line only when it is added here too.
bool trace_with_marker(int type) {
    return type == 5005 || (type >= 5016 && type <= 5018) || type == 5025 || type == 5033 || type == 5035 ||
           type == 5036;
}

// Gives the drawers one pair of vertical bounds, times in time mode and depths otherwise. The
// choice is made here once, and top and bottom must come from the same pair.
curve_window window_of(const curve_draw_window& win, const curve_slot_view& v, const curve_draw_args& a) {
    curve_window w;
    w.clip = {win.top_left.x, win.top_left.y, win.bottom_right.x, win.bottom_right.y};
    w.track = v.track;
    w.display_unit = a.display_unit;
    const bool time = a.mode == CURVE_MODE_TIME;
    w.top = time ? win.top_time : win.top_depth;
    w.bottom = time ? win.bottom_time : win.bottom_depth;
    w.vscale = v.vscale;
    w.x_offset = a.x_offset;
    w.y_offset = a.y_offset;
    return w;
}

curve_pens pens_of(const curve_node* n) {
    curve_pens p;
    p.line = {n->line_style, plat::colorref(n->line_colour), n->line_width};
    p.wrap = {n->wrap_style, plat::colorref(n->wrap_colour), n->wrap_width};
    // Just the value 1 turns the wrapped copies off; any other value leaves them on.
    p.no_wrap = n->no_wrap == 1;
    return p;
}

// Annotations place their texts without the offsets; the window handed to
// them is moved by the offsets instead, so a text sits at its depth like
// every other curve drawn in the pass.
void draw_annotation_curve(plat::hdc dc, const coord_vw* view, curve_window w, const well_log* curve) {
    w.track = {w.track.left - w.x_offset, w.track.top - w.y_offset, w.track.right - w.x_offset,
               w.track.bottom - w.y_offset};
    if (w.vscale != 0) {
        // The bounds move by the same distance turned into depth or time: a y_offset of 50 at a
        // vscale of 10 adds 5 to both. A vscale of 0 has no such distance and would divide by
        // zero, so the bounds then stay.
        w.top += w.y_offset / w.vscale;
        w.bottom += w.y_offset / w.vscale;
    }
    // Text is sized in inches, so the zoom is multiplied in: 96 units an inch at zoom 2 gives 192.
    const double fx = coord_dpi_x(dc) * double(view->x_zoom);
    const double fy = coord_dpi_y(dc) * double(view->y_zoom);
    draw_annotations(dc, w, curve, fx, fy);
}

void draw_ordinary(plat::hdc dc, const curve_window& w, const curve_node* n, const curve_slot_view& v,
                   const curve_draw_args& a) {
    const curve_scale s{n->left_value, n->right_value, v.x_scale};
    // Lithology is tested before the device, so its columns use one drawer everywhere. Only lines
    // are split: the raster drawer keeps one point a device row, while the other one works through
    // each pair of neighbouring samples.
    if (td::is_lithology(v.curve)) {
        draw_lithology(dc, w, v.curve, s, a.fill_set, a.pattern_scale);
    } else if (plat::get_device_caps(dc, plat::technology) == plat::dt_rasdisplay) {
        draw_curve_line(dc, w, v.curve, s, pens_of(n));
    } else {
        draw_curve_line_device(dc, w, v.curve, s, pens_of(n));
    }
}

} // namespace

const char* curve_pass_word(int pass) {
    switch (pass) {
    case PASS_LITHOLOGY:
        return "lithology";
    case PASS_SEISMIC:
        return "seismic";
    case PASS_SYNTHETIC:
        return "synthetic";
    default:
        return "log_curves";
    }
}

int curve_draw_one(plat::hdc dc, const coord_vw* view, const curve_draw_window& window, curve_node* node,
                   int slot, const curve_draw_args& a, int raster) {
    // A slot out of range or a node without tracks counts as nothing to draw, not as a fault.
    if (!node || !node->tracks || slot < 0 || slot >= node->track_count) return 0;
    if (a.mode == CURVE_MODE_TIME && node->curve && !node->time_copy) {
        err_set("curve_draw_one", ERR_INTERNAL, "The curve has no copy in time", nullptr);
        return -1;
    }
    curve_slot_view v;
    const bool usable = curve_track_scale(node->tracks[slot], view, node, a.mode, a.display_unit, window,
                                          a.x_offset, a.y_offset, slot, &v);
    // Annotations are placed by depth alone and need no horizontal scale.
    if (!usable && !(v.curve && v.curve->type == CRV_TEXT)) return 0;
    const curve_window w = window_of(window, v, a);
    // The type is that of the curve chosen for the slot view, which need not be node->curve.
    const int type = v.curve->type;
    if (curve_is_panel_type(type)) {
        if (curve_draw_panel(dc, view, w, node, v, a, raster) != 0) return -1;
        // Drawn after the panel so that the line lies over the traces.
        if (trace_with_marker(type) && node->marker_line) curve_draw_marker_line(dc, view, window, node, v, a);
    } else if (type == reflection_coefficients) {
        const curve_scale s{node->left_value, node->right_value, v.x_scale};
        // Colours need both a colour set on the curve and one from the caller; with either absent
        // the spikes take the node's single line colour.
        if (td::has_colour_set(v.curve) && a.colours)
            draw_spikes_coloured(dc, w, v.curve, s, *a.colours, node->line_style, node->line_width);
        else
            draw_spikes(dc, w, v.curve, s, {node->line_style, plat::colorref(node->line_colour), node->line_width});
    } else if (type == CRV_TEXT) {
        draw_annotation_curve(dc, view, w, v.curve);
    } else {
        draw_ordinary(dc, w, node, v, a);
    }
    // The drawers other than the panel one give no result here, so a fault of theirs, or of the
    // marker line, shows up only on the stack.
    return err_code() ? -1 : 0;
}

int curve_draw(plat::hdc dc, const coord_vw* view, plist* curves, const curve_draw_args& a) {
    curve_draw_window window;
    if (curve_draw_area(view, a.area, a.mode, a.td, a.ref_unit, a.ref_depth, a.display_unit, a.area_y_offset,
                        &window) != 0)
        return -1;
    for (const curve_draw_step& step : curve_draw_order(curves, a.area)) {
        // Lithology columns are drawn with raster value 0 whatever the caller asked for.
        const int raster = step.pass == PASS_LITHOLOGY ? 0 : a.raster;
        curve_draw_one(dc, view, window, step.node, step.slot, a, raster);
        if (!err_code()) continue;
        // The earlier build neither shows a failure nor stops at it.
        if constexpr (earlier_build) {
            err_clear();
            continue;
        }
        // The name field may be filled to its end without a terminator, so the length is bounded
        // by the field and the copy gives the messages a proper string.
        const std::string name(step.node->curve->desc.name,
                               strnlen(step.node->curve->desc.name, sizeof step.node->curve->desc.name));
        err_trace("curve_draw", "Drawing the %s pass stopped at curve %s", curve_pass_word(step.pass), name.c_str());
        err_show_clear("curve_draw", ERR_PASS, curve_pass_word(step.pass), name.c_str());
        return -1;
    }
    return 0;
}

void curve_draw_marker_line(plat::hdc dc, const coord_vw* view, const curve_draw_window& window,
                            const curve_node* node, const curve_slot_view& slot, const curve_draw_args& a) {
    const curve_marker_line* m = node ? node->marker_line : nullptr;
    if (!m || !node->curve) return;
    double top = m->top_depth, bottom = m->bottom_depth, window_top = window.top_depth;
    const int unit = td::depth_unit(node->curve);
    if (a.mode == CURVE_MODE_TIME) {
        if (!a.td) return;
        const int td_unit = a.td->depth_to_time.desc.depth_units ? 1 : 0;
        // The marker's depths are in the curve's own unit, while the lookup takes the unit of the
        // depth-to-time curve, so they are converted before the lookup.
        top = td_get_time_from_depth(conv_depth_units(unit, m->top_depth, td_unit), &a.td->depth_to_time);
        bottom = td_get_time_from_depth(conv_depth_units(unit, m->bottom_depth, td_unit), &a.td->depth_to_time);
        // The fault stays on the stack, where curve_draw_one finds it and returns -1.
        if (err_code()) return;
        window_top = window.top_time;
    } else {
        top = conv_depth_units(unit, m->top_depth, a.display_unit);
        bottom = conv_depth_units(unit, m->bottom_depth, a.display_unit);
    }
    // With the sign dropped, values greater than the window's top always fall below it on the
    // device.
    const double scale = std::fabs(slot.vscale);
    // Inches become view units: 2 inches at 96 units an inch and 1.5 world units per device unit
    // lie 288 right of the track's left edge, before x_offset is taken off.
    const int x = int(std::lround(slot.track.left + m->x_inches * coord_dpi_x(dc) * view->x_world_per_dev)) -
                  a.x_offset;
    const int clip_top = window.top_left.y;
    auto y_of = [&](double value) {
        const int y = int(std::lround((value - window_top) * scale)) - a.y_offset;
        // With limits 100 and 500, a y of 40 becomes 100 and 700 becomes 500. The inner max keeps
        // the upper limit from falling below the lower one, which std::clamp does not allow.
        return std::clamp(y, clip_top, std::max(clip_top, window.bottom_right.y));
    };
    const plat::point line[2] = {{x, y_of(top)}, {x, y_of(bottom)}};
    plat::hpen pen = plat::create_pen(m->style, pen_width_for_device(dc, m->width), plat::colorref(m->colour));
    plat::hgdiobj before = plot_use_pen(dc, pen);
    const clip_box box = window.clip;
    plot_line_styled(dc, line, 2, &box);
    // The former pen goes back first, since a GDI pen must not be deleted while it is selected.
    plot_use_pen(dc, before);
    plat::delete_object(pen);
}
