/*
 * Draws the header band above the tracks and finds the curve name under a point.
 * curve_draw_headers walks the curve list and calls header_in_track for each slot, with the state
 * they share held in band_pass. The row of a name comes from a counter kept in the track itself,
 * which moves on with each curve handled there and returns to 0 after the last. Drawing and
 * hit-testing therefore agree on where a name lies only if both meet the same curves in the same
 * order and start with the counters at 0.
 */
#include "display/curves/curve_headers.h"

#include "display/lists/curve_coords.h"
#include "display/lists/curve_list.h"
#include "display/lists/trace_fields.h"
#include "display/timedepth/td_display_fields.h"
#include "display/tracks/plot_select.h"
#include "graphics/plot/plot_ctx.h"
#include "graphics/plot/plot_lines.h"
#include "graphics/plot/plot_text.h"
#include "store/base/plist.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

constexpr int header_font_height = 12;
constexpr int normal_weight = 400;
constexpr int tick_length = 3;

// These curves have no edge values to show. Their scale row stays empty but keeps its height, so
// the rows of a shared track remain evenly spaced.
bool blank_scale_row(const well_log* c) {
    switch (c->type) {
    case 5002: case 5004: case 5019: case 5025: case 5028: case 5034:
        return true;
    default:
        return td::is_lithology(c);
    }
}

bool trace_number_row(int type) {
    return type == 5005 || type == 5026 || type == 5027 || type == 5035 || type == 5036;
}

// The colour is set in the plot state and on the device together, so the two agree;
// curve_draw_headers saves and restores it from the state.
void use_text_colour(plat::hdc dc, plat::colorref c) {
    plot_current().state.text_colour = c;
    plat::set_text_color(dc, c);
}

int text_width(plat::hdc dc, const char* text) {
    int32_t cx = 0, cy = 0;
    plat::get_text_extent(dc, text, int(std::strlen(text)), &cx, &cy);
    return cx;
}

void line(plat::hdc dc, const plat::rect& clip, int x1, int y1, int x2, int y2) {
    const plat::point p[2] = {{x1, y1}, {x2, y2}};
    const clip_box box = rect_swap_mid(clip);
    plot_line_styled(dc, p, 2, &box);
}

// Stops at the field's end, as a full field need not hold a terminator.
std::string fixed_text(const char* field, size_t size) { return std::string(field, strnlen(field, size)); }

// The values at the track's edges, the units between them and the scale
// line under the name.
void draw_scale_values(plat::hdc dc, const curve_node* n, const plat::rect& row, int line_y) {
    const well_log* c = n->curve;
    // Each value gets half the row, one unit in from the edge: a row from 0 to 100 gives 1 to 50
    // and 50 to 99.
    const int half = (row.right - row.left) / 2;
    char text[64];
    curve_format_value(text, sizeof text, n->decimals, n->left_value);
    const plat::rect left{row.left + 1, row.top, row.left + half, row.bottom};
    plot_draw_text(dc, text, -1, &left, dt_left | dt_noprefix);
    curve_format_value(text, sizeof text, n->decimals, n->right_value);
    const plat::rect right{row.right - half, row.top, row.right - 1, row.bottom};
    plot_draw_text(dc, text, -1, &right, dt_right | dt_noprefix);
    const std::string units = c->desc.unit_system ? fixed_text(c->desc.units, sizeof c->desc.units)
                                                  : fixed_text(c->desc.second_units, sizeof c->desc.second_units);
    std::snprintf(text, sizeof text, " %s ", units.c_str());
    plot_draw_text(dc, text, -1, &row, dt_center | dt_noprefix);
    // The clip reaches one unit above and below the line, as a clip of no height could lose it.
    line(dc, {row.left, line_y - 1, row.right, line_y + 1}, row.left, line_y, row.right, line_y);
}

struct band_rows {
    bool scale_row;
    int name_top, name_bottom, pitch;
};

// Without a scale row the name takes that row's place and the pitch shrinks. For a text height of
// 12 the full layout gives a name top of -26 and a pitch of 27; without the scale row they are -12
// and 13.
band_rows rows_of(const int layout[6]) {
    band_rows r;
    r.scale_row = layout[HDR_SCALE_MARK] != -1;
    r.name_top = r.scale_row ? layout[HDR_NAME_TOP] : layout[HDR_SCALE_TOP];
    r.name_bottom = r.scale_row ? layout[HDR_NAME_BOTTOM] : layout[HDR_SCALE_BOTTOM];
    r.pitch = layout[HDR_SCALE_BOTTOM] - r.name_top + 1;
    return r;
}

// A name may spread over half the gap on each side of its track: a gap of 0.2 inch at 100 units an
// inch gives 10.
int half_gap(plat::hdc dc, const track_node* t) {
    if (!t->curve_settings) return 0;
    return int(std::lround(coord_dpi_x(dc) * t->curve_settings->gap * 0.5));
}

void draw_name(plat::hdc dc, const char* name, const plat::rect& r) {
    // A name too wide for its rectangle starts at the left, so its beginning stays readable.
    const unsigned side = text_width(dc, name) <= r.right - r.left ? dt_center : dt_left;
    plot_draw_text(dc, name, -1, &r, side | dt_noprefix);
}

void draw_highlighted(plat::hdc dc, const char* name, const plat::rect& r) {
    // The rest of the band is written on a transparent background, where a background colour would
    // not show, so opaque mode is set for this name alone.
    const int bk = plat::set_bk_mode(dc, plat::bk_opaque);
    const plat::colorref before = plat::set_bk_color(dc, HDR_HIGHLIGHT_COLOUR);
    draw_name(dc, name, r);
    plat::set_bk_color(dc, before);
    plat::set_bk_mode(dc, bk);
}

// What one pass over the band does.
struct band_pass {
    plat::hdc dc;
    const coord_vw* view;
    plat::rect band;
    const int* layout;
    band_rows rows;
    // answer_only comes with hit set as well, so code in the hit branch need only test answer_only
    // before it draws or selects.
    bool hit, answer_only;
    coord_point point;
    plat::hpen edge_pen;
    curve_node* result = nullptr;
};

void header_in_track(band_pass& p, curve_node* n, int slot, plat::hpen header_pen) {
    track_node* t = n->tracks[slot];
    // A track outside the band is left before its row counter is touched.
    if (!t || t->right < p.band.left || t->left > p.band.right) return;
    const int base = p.band.bottom;
    if (!p.answer_only) {
        plat::hgdiobj before = plot_use_pen(p.dc, p.edge_pen);
        line(p.dc, p.band, t->left, p.band.top, t->left, p.band.bottom);
        line(p.dc, p.band, t->right, p.band.top, t->right, p.band.bottom);
        plot_use_pen(p.dc, before);
    }
    const int row = t->header_row;
    if (n->header_rows) n->header_rows[slot] = row;
    // Rows count upward from the base line: at a pitch of 27, row 2 lies 54 units above it.
    const int up = row * p.rows.pitch;
    char name[96];
    curve_header_name(name, sizeof name, n);
    const plat::rect name_rect{t->left - half_gap(p.dc, t), base + p.rows.name_top - up, t->right + half_gap(p.dc, t),
                               base + p.rows.name_bottom - up};
    if (!p.hit) {
        plat::hgdiobj before = plot_use_pen(p.dc, header_pen);
        if (p.rows.scale_row) {
            const plat::rect scale{t->left, base + p.layout[HDR_SCALE_TOP] - up, t->right,
                                   base + p.layout[HDR_SCALE_BOTTOM] - up};
            if (trace_number_row(n->curve->type))
                curve_draw_trace_numbers(p.view, p.dc, n, t->left, scale.top, scale.bottom);
            else if (!blank_scale_row(n->curve))
                draw_scale_values(p.dc, n, scale, base + p.layout[HDR_SCALE_LINE] - up);
        }
        plot_use_pen(p.dc, before);
        draw_name(p.dc, name, name_rect);
    } else if (p.point.x > name_rect.left && p.point.x < name_rect.right && p.point.y > name_rect.top &&
               p.point.y < name_rect.bottom) {
        // Later nodes replace earlier ones, so where names overlap the last hit in list order is
        // returned. A point exactly on the rectangle's border is no hit.
        p.result = n;
        if (!p.answer_only) {
            draw_highlighted(p.dc, name, name_rect);
            n->current_slot = slot;
        }
    }
    // In a track of three curves the rows run 0, 1, 2 and then 0 again, ready for the next pass.
    t->header_row = row + 1 >= t->curve_count ? 0 : row + 1;
}

} // namespace

curve_node* curve_draw_headers(plat::hdc dc, const coord_vw* view, const plat::rect& band, plist* curves,
                               const int layout[6], int hit_test, int px, int py, int message) {
    // The point is turned from device units into the view's world units, in which the tracks and
    // name rectangles are given.
    band_pass p{dc, view, band, layout, rows_of(layout), hit_test != 0 || message == HDR_MSG_RBUTTONDOWN,
                message == HDR_MSG_RBUTTONDOWN, coord_dev_to_world(view, px, py), nullptr};
    plat::hgdiobj font_before = plot_use_font(dc, display_font(header_font_height, normal_weight), 0);
    const int bk = plat::set_bk_mode(dc, plat::bk_transparent);
    const plat::colorref text_before = plot_current().state.text_colour;
    p.edge_pen = plat::create_pen(plat::ps_solid, 1, plat::rgb(0, 0, 0));
    for (auto* n = static_cast<curve_node*>(curves ? plist_first(curves) : nullptr); n;
         n = static_cast<curve_node*>(plist_step(PLIST_NEXT, n))) {
        if (!n->curve || !n->tracks) continue;
        // A hidden mark on either the curve or its time copy greys the header; the curve still
        // takes its row.
        const bool hidden = td::is_hidden(n->curve) || (n->time_copy && td::is_hidden(n->time_copy));
        const plat::colorref colour = hidden ? HDR_HIDDEN_COLOUR : plat::colorref(n->line_colour);
        use_text_colour(dc, colour);
        // The scale line shows the curve's style and colour but is one unit wide, whatever the
        // curve's line width. header_in_track puts the former pen back, so this one can be deleted
        // after the slots.
        plat::hpen header_pen = plat::create_pen(n->line_style, 1, colour);
        for (int slot = 0; slot < n->track_count; ++slot) header_in_track(p, n, slot, header_pen);
        plat::delete_object(header_pen);
    }
    plat::delete_object(p.edge_pen);
    use_text_colour(dc, text_before);
    plat::set_bk_mode(dc, bk);
    plot_end_font(dc, font_before);
    return p.result;
}

void curve_draw_trace_numbers(const coord_vw* view, plat::hdc dc, const curve_node* node, int left, int row_top,
                              int row_bottom) {
    well_log* c = node ? node->curve : nullptr;
    // Written as a negated comparison so that a NaN density is turned away together with zero and
    // negative ones.
    if (!c || !view || !(node->traces_per_inch > 0)) return;
    const double spacing = coord_dpi_x(dc) / double(node->traces_per_inch) * view->x_world_per_dev;
    if (!(spacing > 0)) return;
    // A curve with no column count yet is given one column, and this is stored in the curve
    // itself.
    if (c->trace_int7 == 0) trace_words::set_columns_per_trace(c, 1);
    const int columns = trace_words::columns_per_trace(c);
    const bool reversed = trace_words::reverse_order(c);
    int count = 0, label = 0, step = 1;
    if (c->type == 5026 || c->type == 5027) {
        const auto* w = static_cast<const panel_wavelet*>(node->wavelet);
        if (!w) return;
        // Panels count the plain difference, while the trace types below include both ends: traces
        // 3 to 10 make 8 labels, running 10 down to 3 when reversed.
        count = node->last_trace - node->first_trace;
        if (c->type == 5026) {
            // With start 0, end 90 and step 15 the labels run 0, 15, 30 and on, or reversed 90,
            // 75, 60.
            label = reversed ? int(w->end_value) : int(w->start_value);
            step = reversed ? -w->label_step : w->label_step;
        } else {
            label = reversed ? w->panel_count : 1;
            step = reversed ? -1 : 1;
        }
    } else {
        count = node->last_trace - node->first_trace + 1;
        label = reversed ? node->last_trace : node->first_trace;
        step = reversed ? -1 : 1;
    }
    const plat::rect clip{left, row_top - 1, left + int(std::ceil(spacing * columns * count)) + 1, row_bottom + 1};
    // x stays a double and is rounded for each tick, so rounding errors do not add up along the
    // row.
    double x = left + spacing / 2;
    for (int i = 0; i < count; ++i, x += columns * spacing, label += step) {
        const int ix = int(std::lround(x));
        line(dc, clip, ix, row_bottom - tick_length, ix, row_bottom);
        // A label's box is two spacings wide. With one column a trace, labelling every second tick
        // keeps the boxes from overlapping; with more columns the ticks are far enough apart for a
        // label each.
        if (columns == 1 && i % 2 != 0) continue;
        char text[16];
        std::snprintf(text, sizeof text, "%d", label);
        const int half = int(std::lround(spacing));
        const plat::rect box{ix - half, row_top - 1, ix + half, row_bottom - 4};
        plot_draw_text(dc, text, -1, &box, dt_center | dt_noprefix | dt_noclip);
    }
}
