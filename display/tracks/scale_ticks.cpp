/*
 * Each tick or label set goes through walk, which brings the window's top into the scale's domain,
 * picks the first multiple of the step and hands over to one of two loops: walk_same moves down by
 * a fixed number of rows, walk_other places each value through the time-depth function. The track
 * routines build such sets from a rectangle and an alignment. A failed conversion ends the walk
 * and stays on the error stack; the drawing calls return nothing, so the stack is the caller's
 * only sign of it.
 */
#include "display/tracks/scale_ticks.h"

#include "display/timedepth/td_axes.h"
#include "display/tracks/track_pens.h"
#include "graphics/plot/plot_ctx.h"
#include "graphics/plot/plot_lines.h"
#include "graphics/plot/plot_text.h"
#include "store/base/errors.h"
#include "store/well/view_coords.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

constexpr int max_marks = 100000;    // a walk never draws more
constexpr int max_stalled = 1000;    // steps in a row that do not move down
constexpr const char* routine = "draw_dt_track";

int function_unit(const td_info* td) {
    return td->depth_to_time.desc.depth_units != 0 ? 1 : 0;
}

// Converts the depth to the function's unit, looks it up and adds the time shift. An empty curve
// answers -1.0, which looks like a value, so the error stack decides success; an error already
// lying there makes this fail too, and *t is then left alone.
bool time_of_depth(const dt_display& d, int unit, double depth, double* t) {
    if (!d.td) {
        err_set(routine, ERR_ARGUMENT, nullptr, nullptr);
        return false;
    }
    const float z = conv_depth_units(unit, float(depth), function_unit(d.td));
    const float seconds = td_get_time_from_depth(z, &d.td->depth_to_time);
    if (err_code()) return false;
    *t = seconds + td_time_shift_s(d.td);
    return true;
}

// The inverse reads the same depth_to_time table, and the shift comes off before the lookup. t is
// taken by value, so walk may pass one variable as both input and result.
bool depth_of_time(const dt_display& d, double t, int unit, double* depth) {
    if (!d.td) {
        err_set(routine, ERR_ARGUMENT, nullptr, nullptr);
        return false;
    }
    const float z = td_get_depth_from_time(float(t - td_time_shift_s(d.td)), &d.td->depth_to_time);
    if (err_code()) return false;
    *depth = conv_depth_units(function_unit(d.td), z, unit);
    return true;
}

// The ruler's text is placed by hand: right-aligned text moves left by its measured width. In a
// track a box two half heights tall goes to the text call, which does the aligning.
void label(plat::hdc dc, const dt_tick_set& s, int x_offset, bool ruler, int iy, const char* text) {
    if (ruler) {
        int x = s.x_start;
        if (s.right_align) {
            int32_t cx = 0, cy = 0;
            plat::get_text_extent(dc, text, int(std::strlen(text)), &cx, &cy);
            x -= cx;
        }
        plot_text_out(dc, x, iy - s.half_height, text, -1);
        return;
    }
    const plat::rect box{s.x_start - x_offset, iy - s.half_height, s.x_end - x_offset, iy + s.half_height};
    plot_draw_text(dc, text, -1, &box, dt_noprefix | dt_noclip | (s.right_align ? dt_right : dt_left));
}

void mark(plat::hdc dc, const clip_box& box, const dt_tick_set& s, int x_offset, bool ruler, int iy, double v,
          bool time_label) {
    if (s.labels) {
        char text[32];
        if (time_label)
            std::snprintf(text, sizeof text, "%.2f", v);
        else
            std::snprintf(text, sizeof text, "%d", td::trunc_int(v));
        label(dc, s, x_offset, ruler, iy, text);
    } else if (s.x_start != s.x_end) {
        const plat::point p[2] = {{s.x_start - x_offset, iy}, {s.x_end - x_offset, iy}};
        plot_line_styled(dc, p, 2, &box);
    }
}

double round_half_away(double v) {
    return v < 0 ? -std::floor(-v + 0.5) : std::floor(v + 0.5);
}

// Values in the display's own domain: a fixed step in y.
void walk_same(plat::hdc dc, const clip_box& box, const dt_display& d, const dt_tick_set& s, int x_offset,
               bool ruler, int unit, double top, double first) {
    double y = d.vscale * (conv_depth_units(unit, float(first), d.display_unit) - top) - d.y_offset;
    if (d.mode == SCALE_TIME) y = d.vscale * (first - top) - d.y_offset;
    // The row step is positive whatever the signs, so y can only move toward bottom_y. Scale and
    // step must have like signs, or the values would run against the rows they are placed on.
    const double dy = std::fabs(d.vscale * (d.mode == SCALE_TIME ? s.step : conv_depth_units(unit, float(s.step), d.display_unit)));
    // Written as a negation so that a NaN, which fails any comparison, is turned away along with
    // zero.
    if (!(dy > 0) || !std::isfinite(y)) return;
    double v = first;
    for (int n = 0; y < s.bottom_y && n < max_marks; ++n, y += dy, v += s.step) {
        const int iy = td::trunc_int(y + 0.5);
        if (iy >= s.top_y && iy <= s.bottom_y) mark(dc, box, s, x_offset, ruler, iy, v, d.mode == SCALE_TIME);
    }
}

// Values of the other domain, each placed through the time-depth function.
void walk_other(plat::hdc dc, const clip_box& box, const dt_display& d, const dt_tick_set& s, int x_offset,
                bool ruler, int unit, double top, double first) {
    if (s.bottom_y <= 0) return;
    int last = INT_MIN, stalled = 0;
    double v = first;
    for (int n = 0; n < max_marks && stalled < max_stalled; ++n, v += s.step) {
        double at;
        // An elevation goes back to a depth before the lookup, as the function knows only depths.
        bool ok = s.domain == SCALE_DEPTH ? time_of_depth(d, unit, s.downward ? v : s.base - v, &at)
                                          : depth_of_time(d, v, d.display_unit, &at);
        if (!ok) {
            err_trace(routine, "Converting the scale's values");
            return;
        }
        const int iy = td::trunc_int(d.vscale * (at - top) + 0.5) - d.y_offset;
        if (iy >= s.bottom_y) return;
        if (iy >= s.top_y) mark(dc, box, s, x_offset, ruler, iy, v, s.domain == SCALE_TIME);
        // Only a row below the lowest one so far counts as progress. Where the function stays
        // flat, further values fall on the same row, and without this count the walk would run on
        // to max_marks without reaching the bottom.
        stalled = iy > last ? 0 : stalled + 1;
        last = std::max(last, iy);
    }
}

void walk(plat::hdc dc, const plat::rect& clip, const dt_display& d, dt_tick_set s, bool ruler) {
    if (s.step == 0 || !std::isfinite(s.step) || !std::isfinite(d.vscale)) return;
    const clip_box box = rect_swap_mid(clip);
    const int x_offset = ruler ? 0 : d.x_offset;
    double top = d.top, start = s.start;
    // start arrives in the display's domain, here seconds, and becomes the depth at the window's
    // top before a multiple of the step is sought.
    if (s.domain == SCALE_DEPTH && d.mode == SCALE_TIME) {
        if (!depth_of_time(d, start, s.value_unit, &start)) {
            err_trace(routine, "Converting start time to start depth");
            return;
        }
    }
    if (!s.downward) {
        start = s.base - start;
        s.step = -s.step;
        // walk_same subtracts top from elevations, so top must become one too: base 1000 and top
        // 200 give 800. Elevation 750 then lies at vscale x -50, which is row 100 for a vscale of
        // -2; the caller has to pass the negative scale.
        if (d.mode == SCALE_DEPTH) top = conv_depth_units(s.value_unit, float(s.base), d.display_unit) - top;
    }
    if (s.domain == SCALE_TIME && d.mode == SCALE_DEPTH) {
        if (!time_of_depth(d, s.value_unit, start, &start)) {
            err_trace(routine, "Converting start depth to start time");
            return;
        }
    }
    // The nearest multiple is enough for a track: top 160 with step 100 starts at 200, and 100
    // lies above the window anyway. The ruler starts at 100 and the row test drops it. An
    // elevation of 750 with step -100 gives -7.5, rounded to -8, so the track starts at 800.
    const double q = start / s.step;
    const double first = s.step * (ruler ? std::trunc(q) : round_half_away(q));
    const int unit = d.mode == SCALE_TIME ? d.display_unit : s.value_unit;
    if (s.domain == d.mode)
        walk_same(dc, box, d, s, x_offset, ruler, unit, top, first);
    else
        walk_other(dc, box, d, s, x_offset, ruler, unit, top, first);
}

struct span {
    int from, to;
};

// Where ticks of a length lie in the track for an alignment.
span tick_span(const plat::rect& t, double length, int alignment) {
    // For a track from 100 to 200 and a length of 25, the right-hand span is 175 to 200, the
    // left-hand one 100 to 125 and the centred one 137 to 162, the halving being in whole numbers.
    const int len = td::trunc_int(length);
    if (alignment == 0 || alignment == 1) return {t.right - len, t.right};
    if (alignment == 2 || alignment == 4) return {t.left, t.left + len};
    const int from = t.left + (t.right - t.left - len) / 2;
    return {from, from + len};
}

dt_tick_set tick_set(const plat::rect& t, const dt_display& d, const scale_track_args& a, double step, span x) {
    dt_tick_set s;
    // The walks compare rows that already have y_offset taken off, so the track's edges need the
    // same shift.
    s.top_y = t.top - d.y_offset;
    s.bottom_y = t.bottom - d.y_offset;
    s.x_start = x.from;   // view positions: the walk takes the offset off
    s.x_end = x.to;
    s.value_unit = a.value_unit;
    s.start = a.start;
    s.base = a.base;
    s.step = step;
    s.domain = a.domain;
    s.downward = a.downward;
    return s;
}

// Measures the font now selected in dc, so the label font must be selected first.
int text_half_height(plat::hdc dc) {
    plat::text_metrics tm;
    plat::get_text_metrics(dc, &tm);
    return tm.height / 2;
}

// The end c on this track and u on the linked one of a linked line.
span linked_ends(const plat::rect& t, int alignment, const plat::rect& o, int other_alignment, double f) {
    // The line joins the facing ends of the two tracks' long ticks, with the same fraction f for
    // both. With a linked track from 0 to 100 aligned 2, this one from 200 to 300 aligned 1 and f
    // 0.25, it runs from 275 to 25.
    const double w = t.right - t.left, w2 = o.right - o.left;
    const bool left_of = o.right <= t.left;
    double u, c;
    if (left_of)
        u = other_alignment == 1 ? o.right : other_alignment == 0 ? o.right - (1 - f) * w2 / 2 : o.left + f * w2;
    else
        u = other_alignment == 1 ? o.right - f * w2 : other_alignment == 0 ? o.left + (1 - f) * w2 / 2 : o.left;
    if (alignment == 1)
        c = left_of ? t.right - f * w : t.right;
    else if (alignment == 2)
        c = left_of ? t.left : t.left + f * w;
    else
        c = left_of ? t.left + (1 - f) * w / 2 : t.right - (1 - f) * w / 2;
    return {int(std::lround(c)), int(std::lround(u))};
}

void draw_ticks(plat::hdc dc, const plat::rect& clip, const dt_display& d, const scale_track_args& a,
                const plat::rect& t, span shorts, span longs) {
    const scale_style& st = a.style;
    const int width = pen_width_for_device(dc, a.last_pen.width);
    plat::hpen pen = plat::create_pen(a.last_pen.style, width, a.last_pen.colour);
    plat::hgdiobj before = plot_use_pen(dc, pen);
    draw_dt_track(dc, clip, d, tick_set(t, d, a, st.short_step, shorts));
    // Long ticks shorter than the short ones: the short ticks at the long
    // step are erased first, so that those rows show the long length.
    if (st.long_fraction < st.short_fraction) {
        plat::hpen white = plat::create_pen(plat::ps_solid, width, plat::rgb(255, 255, 255));
        plot_use_pen(dc, white);
        draw_dt_track(dc, clip, d, tick_set(t, d, a, st.long_step, shorts));
        plot_use_pen(dc, pen);
        plat::delete_object(white);
    }
    draw_dt_track(dc, clip, d, tick_set(t, d, a, st.long_step, longs));
    plot_use_pen(dc, before);
    plat::delete_object(pen);
}

void draw_labels(plat::hdc dc, const plat::rect& clip, const dt_display& d, const scale_track_args& a,
                 const plat::rect& t, span x, bool right_align) {
    plat::hfont font = font_scale_for_device(&a.font, dc, a.font_x, a.font_y);
    plat::logfont lf = a.font;
    lf.height = int(lf.height * a.font_y);
    plat::hgdiobj before = plat::select_object(dc, font);
    plot_state& ps = plot_current().state;
    // The whole state is copied and put back, so the label font and colour are recorded just for
    // this set and cannot leak into later drawing.
    const plot_state saved = ps;
    ps.font = font;
    ps.logfont = lf;
    ps.text_colour = a.text_colour;
    const plat::colorref colour = plat::set_text_color(dc, a.text_colour);
    const int bk = plat::set_bk_mode(dc, plat::bk_transparent);
    dt_tick_set s = tick_set(t, d, a, a.style.label_step, x);
    s.labels = true;
    s.half_height = text_half_height(dc);
    s.right_align = right_align;
    draw_dt_track(dc, clip, d, s);
    plat::set_bk_mode(dc, bk);
    plat::set_text_color(dc, colour);
    ps = saved;
    plat::select_object(dc, before);
    plat::delete_object(font);
}

} // namespace

double td_time_shift_s(const td_info* td) {
    if (!td) return 0;
    return td::time_shift(&td->time_to_depth) * double(td::time_step(&td->time_to_depth)) / 1000000.0;
}

void draw_dt_track(plat::hdc dc, const plat::rect& clip, const dt_display& d, const dt_tick_set& s) {
    walk(dc, clip, d, s, false);
}

void draw_dt_track_ruler(plat::hdc dc, const plat::rect& clip, const dt_display& d, const dt_tick_set& s) {
    walk(dc, clip, d, s, true);
}

void draw_scale_ticks(plat::hdc dc, const plat::rect& clip, const dt_display& d, const scale_track_args& a) {
    const plat::rect& t = a.track;
    const double w = t.right - t.left;
    const span shorts = tick_span(t, a.style.short_fraction * w, a.alignment);
    const span longs = tick_span(t, a.style.long_fraction * w, a.alignment);
    draw_ticks(dc, clip, d, a, t, shorts, longs);
    if (a.alignment != 0 && a.alignment != 4) {
        // Labels get the part of the track that the long ticks leave free, aligned toward the
        // ticks; alignments 0 and 4 have no labels.
        if (a.alignment == 1)
            draw_labels(dc, clip, d, a, t, {t.left, longs.from}, true);
        else
            draw_labels(dc, clip, d, a, t, {longs.to, t.right}, false);
    }
    if (!a.linked) return;
    const span ends = linked_ends(t, a.alignment, *a.linked, a.linked_alignment, a.style.long_fraction);
    plat::hpen pen = plat::create_pen(a.middle_pen.style, pen_width_for_device(dc, a.middle_pen.width),
                                      a.middle_pen.colour);
    plat::hgdiobj before = plot_use_pen(dc, pen);
    draw_dt_track(dc, clip, d, tick_set(t, d, a, a.style.long_step, ends));
    plot_use_pen(dc, before);
    plat::delete_object(pen);
}

void draw_caption(plat::hdc dc, int x, int top, int bottom, int line_height, const char* const* letters,
                  int count, int lines, bool right_align) {
    int y = top + (bottom - top - lines * line_height) / 2;
    for (int i = 0; i < count; ++i, y += line_height) {
        if (!letters[i][0]) continue;
        int at = x;
        if (right_align) {
            int32_t cx = 0, cy = 0;
            plat::get_text_extent(dc, letters[i], int(std::strlen(letters[i])), &cx, &cy);
            at -= cx;
        }
        plot_text_out(dc, at, y, letters[i], -1);
    }
}

void draw_scale_track(plat::hdc dc, const plat::rect& clip, const dt_display& d, const scale_track_args& a) {
    const plat::rect& t = a.track;
    const double w = t.right - t.left;
    // Any alignment but 1 has its ticks at the left here; 0 stops after the ticks, without labels
    // or caption.
    const int side = a.alignment == 1 ? 1 : 2;
    const span shorts = tick_span(t, a.style.short_fraction * w, side);
    const span longs = tick_span(t, a.style.long_fraction * w, side);
    draw_ticks(dc, clip, d, a, t, shorts, longs);
    if (a.alignment == 0) return;
    if (a.alignment == 1)
        draw_labels(dc, clip, d, a, t, {t.left, longs.from}, true);
    else
        draw_labels(dc, clip, d, a, t, {longs.to, t.right}, false);

    plat::hfont font = font_scale_for_device(&a.font, dc, a.font_x, a.font_y);
    plat::hgdiobj before = plat::select_object(dc, font);
    plot_state& ps = plot_current().state;
    const plot_state saved = ps;
    ps.font = font;
    ps.logfont = a.font;
    ps.text_colour = a.text_colour;
    plat::set_text_color(dc, a.text_colour);
    plat::text_metrics tm;
    plat::get_text_metrics(dc, &tm);
    static const char* const metres[] = {"M", "E", "T", "E", "R", "", "A", "S", "L"};
    // The two blanks keep A at index 6, as in metres. Centred as 8 lines instead of 9, this
    // caption starts half a line lower.
    static const char* const feet[] = {"F", "E", "E", "T", "", "", "A", "S", "L"};
    static const char* const seconds[] = {"S", "E", "C"};
    const int x = a.alignment == 1 ? t.left + 3 - d.x_offset : t.right - 3 - d.x_offset;
    const int top = t.top - d.y_offset, bottom = t.bottom - d.y_offset;
    if (d.mode == SCALE_TIME)
        draw_caption(dc, x, top, bottom, tm.height, seconds, 3, 5, a.alignment != 1);
    else if (d.display_unit)
        draw_caption(dc, x, top, bottom, tm.height, metres, 9, 9, a.alignment != 1);
    else
        draw_caption(dc, x, top, bottom, tm.height, feet, 9, 8, a.alignment != 1);
    ps = saved;
    plat::select_object(dc, before);
    plat::delete_object(font);
}
