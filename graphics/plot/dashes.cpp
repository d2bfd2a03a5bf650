/*
 * Turns a pen's style and width into a list of on and off lengths and walks that list along line
 * segments, drawing each dash as a solid stroke. draw_dashed_polyline and draw_dashed_line go
 * through with_pen, which builds the pattern from the context's pen and lends their callback a
 * replacement pen; an empty pattern leaves the line to the device. A dash_walk carries an
 * unfinished dash from one dash_segment call to the next, so segments must come in drawing order
 * with the same pattern and walk.
 */
#include "graphics/plot/dashes.h"

#include <cmath>

std::vector<int> dash_pattern_for_pen(const plat::logpen& pen) {
    int w = pen.width;
    bool long_dash = pen.style == 9 || pen.style == 10;
    // A pen of width 1 gets {12, 4} in style 9 but nothing in style 1. Past this test w is at
    // least 1, so no pattern holds a zero length that would stop the loop in dash_segment from
    // moving on.
    if (w < 1 || (w < 2 && !long_dash)) return {};
    switch (pen.style) {
    case plat::ps_dash:
        return {6 * w, 2 * w};
    case plat::ps_dot:
        return {w, 2 * w};
    case plat::ps_dashdot:
        return {3 * w, 2 * w, w, 2 * w};
    case plat::ps_dashdotdot:
        return {3 * w, 2 * w, w, 2 * w, w, 2 * w};
    case 9:
        return {12 * w, 4 * w};
    case 10:
        return {12 * w, 4 * w, w, 4 * w};
    default:
        return {};
    }
}

int nearest_int_away(double v) {
    return int(std::round(v)); // halves away from zero
}

double point_distance(double ax, double ay, double bx, double by) {
    return std::hypot(bx - ax, by - ay);
}

namespace {

// Rounds only what is drawn; the walk keeps its positions as doubles, so rounding does not add up
// from dash to dash.
void stroke(plat::hdc dc, double ax, double ay, double bx, double by) {
    plat::move_to(dc, nearest_int_away(ax), nearest_int_away(ay), nullptr);
    plat::line_to(dc, nearest_int_away(bx), nearest_int_away(by));
}

void advance(const std::vector<int>& pattern, dash_walk* walk) {
    walk->down = !walk->down;
    walk->index = (walk->index + 1) % pattern.size();
}

} // namespace

void dash_segment(plat::hdc dc, double ax, double ay, double bx, double by,
                  const std::vector<int>& pattern, dash_walk* walk) {
    double length = point_distance(ax, ay, bx, by);
    // A repeated point has no direction to divide by; it leaves the walk as it was.
    if (length == 0 || pattern.empty()) return;
    double ux = (bx - ax) / length, uy = (by - ay) / length;
    // With {12, 4}, a first segment 10 long leaves 2 here; the next one draws those 2, skips 4 and
    // then starts a new 12.
    if (walk->remaining > 0) {
        double r = walk->remaining;
        if (length < r) {
            if (walk->down) stroke(dc, ax, ay, bx, by);
            walk->remaining = r - length;
            return;
        }
        if (walk->down) {
            if (plat::get_rop2(dc) != plat::r2_copypen) {
                plat::move_to(dc, nearest_int_away(ax), nearest_int_away(ay), nullptr);
                plat::line_to(dc, nearest_int_away(ax), nearest_int_away(ay));
            }
            stroke(dc, ax, ay, ax + r * ux, ay + r * uy);
        }
        ax += r * ux, ay += r * uy, length -= r;
        advance(pattern, walk);
        walk->remaining = 0;
        if (length <= 0) return;
    }
    // The strict test leaves a dash that ends exactly with the segment to the code below, which
    // draws to the end point itself and steps to the next entry.
    for (double e = pattern[walk->index]; e < length; e = pattern[walk->index]) {
        if (walk->down) stroke(dc, ax, ay, ax + e * ux, ay + e * uy);
        ax += e * ux, ay += e * uy, length -= e;
        advance(pattern, walk);
    }
    if (length > 0) {
        double r = pattern[walk->index] - length;
        if (walk->down) stroke(dc, ax, ay, bx, by);
        walk->remaining = r;
        if (r <= 0) {
            advance(pattern, walk);
            walk->remaining = 0;
        }
    }
}

namespace {

// Draws with a pen made like the current one, or walks its dashes with a
// solid pen of the same width and colour.
template <class Draw> void with_pen(plat::hdc dc, Draw&& draw) {
    plat::logpen lp;
    plat::get_logpen(plat::get_current_object(dc, plat::obj_pen), &lp);
    std::vector<int> pattern = dash_pattern_for_pen(lp);
    plat::hpen pen = plat::create_pen(pattern.empty() ? lp.style : plat::ps_solid, lp.width, lp.color);
    plat::hgdiobj old = plat::select_object(dc, pen);
    draw(pattern);
    // The replacement has to leave the context before it is deleted, since GDI does not delete a
    // selected pen.
    plat::select_object(dc, old);
    plat::delete_object(pen);
}

} // namespace

void draw_dashed_polyline(plat::hdc dc, const plat::point* points, int count) {
    if (!dc || !points || count < 2) return;
    with_pen(dc, [&](const std::vector<int>& pattern) {
        if (pattern.empty()) {
            plat::polyline(dc, points, count);
            return;
        }
        dash_walk walk;
        for (int i = 0; i + 1 < count; ++i)
            dash_segment(dc, points[i].x, points[i].y, points[i + 1].x, points[i + 1].y, pattern,
                         &walk);
    });
}

void draw_dashed_line(plat::hdc dc, plat::point a, plat::point b) {
    if (!dc) return;
    with_pen(dc, [&](const std::vector<int>& pattern) {
        if (pattern.empty()) {
            plat::move_to(dc, a.x, a.y, nullptr);
            plat::line_to(dc, b.x, b.y);
            return;
        }
        dash_walk walk;
        dash_segment(dc, a.x, a.y, b.x, b.y, pattern, &walk);
    });
}
