/*
 * Cuts integer polygons, outlines and line segments down to a box by separate routes. The polygon
 * route streams vertices through four chained stages held in one shared object, then closes those
 * stages in order. The outline route works edge by edge on the line parameter t and grows a heap
 * array. The segment routes keep no shared state: they push an outside endpoint onto a box side
 * until both ends are inside or share an outer side.
 */
#include "graphics/plot/clipping.h"

#include <cmath>
#include <cstdlib>
#include <utility>

namespace {

// The four stages of the polygon clipper: 0 left (x >= left), 1 top
// (y >= top), 2 right (x <= right), 3 bottom (y <= bottom).
struct stage_state {
    bool empty = true;
    plat::point first, last;
};

struct polygon_clip {
    int bound[4] = {};
    plat::point* out = nullptr;
    int capacity = 0;
    int count = 0;
    bool overflow = false;
    stage_state stages[4];
};

polygon_clip clip;

bool clip_inside(int s, plat::point p) {
    switch (s) {
    case 0:
        return p.x >= clip.bound[0];
    case 1:
        return p.y >= clip.bound[1];
    case 2:
        return p.x <= clip.bound[2];
    default:
        return p.y <= clip.bound[3];
    }
}

// Stages 0 and 2 cut along x, 1 and 3 along y.
int coordinate(int s, plat::point p) {
    return s % 2 == 0 ? p.x : p.y;
}

// Touching the line counts as crossing, so a vertex on it may be passed on twice; clip_emit_point
// drops consecutive repeats.
bool clip_edge_crossed(int s, plat::point a, plat::point b) {
    int line = clip.bound[s], u = coordinate(s, a), v = coordinate(s, b);
    return (u <= line && v >= line) || (u >= line && v <= line);
}

// Moves the end that lies on the outer side of the line onto it.
plat::point clip_edge_intersect(int s, plat::point last, plat::point current) {
    int line = clip.bound[s];
    bool low_side = s < 2; // left and top keep what lies at or above the bound
    auto outer = [&](plat::point p) {
        int c = coordinate(s, p);
        return low_side ? c <= line : c >= line;
    };
    // With the left bound at 0, the edge from (-10, 0) to (10, 20) has its first end moved to (0,
    // 10). An edge lying along the line would divide by zero, so the tests below then keep the
    // moving end's other coordinate.
    plat::point moving = outer(current) ? current : last;
    plat::point fixed = outer(current) ? last : current;
    double x = moving.x, y = moving.y;
    if (s % 2 == 0) {
        if (moving.x != fixed.x) y = interp_linear(fixed.x, fixed.y, moving.x, moving.y, line);
        x = line;
    } else {
        if (moving.y != fixed.y) x = interp_linear(fixed.y, fixed.x, moving.y, moving.x, line);
        y = line;
    }
    return {int(x), int(y)};
}

void clip_emit_point(plat::point p) {
    if (clip.count > 0) {
        const plat::point& last = clip.out[clip.count - 1];
        if (last.x == p.x && last.y == p.y) return;
    }
    // Points past the capacity are dropped, and the flag makes clip_polygon_rect report failure
    // rather than a truncated outline.
    if (clip.count >= clip.capacity) {
        clip.overflow = true;
        return;
    }
    clip.out[clip.count++] = p;
}

void clip_vertex(int s, plat::point v);

void pass_on(int s, plat::point p) {
    if (s == 3)
        clip_emit_point(p);
    else
        clip_vertex(s + 1, p);
}

void clip_vertex(int s, plat::point v) {
    stage_state& st = clip.stages[s];
    if (st.empty) {
        st.first = v;
        st.empty = false;
    } else if (clip_edge_crossed(s, st.last, v)) {
        pass_on(s, clip_edge_intersect(s, st.last, v));
    }
    // Kept even for an outside vertex, since the next edge may come back in from it.
    st.last = v;
    if (clip_inside(s, v)) pass_on(s, v);
}

void clip_close_polygon() {
    // Order matters: closing a stage can still send a crossing into the later ones, so they must
    // close after it.
    for (int s = 0; s < 4; ++s) {
        const stage_state& st = clip.stages[s];
        if (!st.empty && clip_edge_crossed(s, st.last, st.first))
            pass_on(s, clip_edge_intersect(s, st.last, st.first));
    }
}

} // namespace

// Needs x1 and x2 to differ; an x outside them extrapolates.
double interp_linear(double x1, double y1, double x2, double y2, double x) {
    return y1 + (x - x1) / (x2 - x1) * (y2 - y1);
}

int clip_polygon_rect(int* count, const plat::point* in, plat::point* out, int capacity,
                      int left, int right, int top, int bottom) {
    if (!count) return -1;
    int n = *count;
    *count = 0;
    if (n <= 0 || !in) return 0;
    if (!out) return -1;
    clip = polygon_clip{};
    clip.bound[0] = left, clip.bound[1] = top, clip.bound[2] = right, clip.bound[3] = bottom;
    clip.out = out;
    clip.capacity = capacity;
    for (int i = 0; i < n; ++i) clip_vertex(0, in[i]);
    clip_close_polygon();
    if (clip.overflow) return -1;
    *count = clip.count;
    return 0;
}

// A null *list starts a new array whatever *count says. When realloc fails, the old array and
// count stay as they were and the point is lost.
void point_list_add(plat::point** list, int* count, int x, int y) {
    if (!list || !count) return;
    int n = *list ? *count : 0;
    auto* grown = static_cast<plat::point*>(std::realloc(*list, sizeof(plat::point) * size_t(n + 1)));
    if (!grown) return;
    grown[n] = {x, y};
    *list = grown;
    *count = n + 1;
}

plat::point* clip_polyline_rect(int n, const plat::point* points, int* out_count, int xmin,
                                int ymin, int xmax, int ymax) {
    const float infinity = 2147483648.0f;
    plat::point* out = nullptr;
    int count = 0;
    auto emit = [&](float x, float y) { point_list_add(&out, &count, int(x), int(y)); };
    for (int i = 0; points && i + 1 < n; ++i) {
        float xi = float(points[i].x), yi = float(points[i].y);
        float dx = float(points[i + 1].x) - xi, dy = float(points[i + 1].y) - yi;
        float x_in, x_out, y_in, y_out;
        // A vertical edge has no direction in x, so its position picks the side: right of the box
        // x_out is xmax, left of it xmin, which yields the right corner below.
        if (dx > 0 || (dx == 0 && xi > float(xmax))) x_in = float(xmin), x_out = float(xmax);
        else x_in = float(xmax), x_out = float(xmin);
        if (dy > 0 || (dy == 0 && yi > float(ymax))) y_in = float(ymin), y_out = float(ymax);
        else y_in = float(ymax), y_out = float(ymin);
        float t_out_x = dx != 0 ? (x_out - xi) / dx
                                : (float(xmin) <= xi && xi <= float(xmax) ? infinity : -infinity);
        float t_out_y = dy != 0 ? (y_out - yi) / dy
                                : (float(ymin) <= yi && yi <= float(ymax) ? infinity : -infinity);
        float t_out1 = t_out_x < t_out_y ? t_out_x : t_out_y;
        float t_out2 = t_out_x < t_out_y ? t_out_y : t_out_x;
        if (!(t_out2 > 0)) continue;
        float t_in_x = dx != 0 ? (x_in - xi) / dx : -infinity;
        float t_in_y = dy != 0 ? (y_in - yi) / dy : -infinity;
        float t_in2 = t_in_x > t_in_y ? t_in_x : t_in_y;
        // The edge misses the box but may still need a corner to turn on. In a box of 0 to 10,
        // (-5, 5) to (5, 25) has t_out1 = 0.25 and t_in2 = 0.5, and emits (0, 10).
        if (t_out1 < t_in2) {
            if (0 < t_out1 && t_out1 <= 1) {
                if (t_in_x < t_in_y) emit(x_out, y_in);
                else emit(x_in, y_out);
            }
        } else if (t_out1 > 0 && t_in2 <= 1) {
            // A start inside the box is not emitted here, because the edge that ends there emits
            // it.
            if (t_in2 > 0) {
                if (t_in_x > t_in_y) emit(x_in, yi + t_in_x * dy);
                else emit(xi + t_in_y * dx, y_in);
            }
            if (t_out1 < 1) {
                if (t_out_x < t_out_y) emit(x_out, yi + t_out_x * dy);
                else emit(xi + t_out_y * dx, y_out);
            } else {
                emit(float(points[i + 1].x), float(points[i + 1].y));
            }
        }
        if (0 < t_out2 && t_out2 <= 1) emit(x_out, y_out);
    }
    if (count > 1) point_list_add(&out, &count, out[0].x, out[0].y);
    if (out_count) *out_count = out ? count : 0;
    return out;
}

namespace {

// In a box of 0 to 10, (-3, 20) gives 1 + 4 = 5. A bit shared by both ends means the whole segment
// lies beyond that side.
int cs_outcode(int x, int y, const clip_box* b) {
    int code = 0;
    if (x < b->xmin) code = 1;
    else if (x > b->xmax) code = 2;
    if (y < b->ymin) code += 8;
    else if (y > b->ymax) code += 4;
    return code;
}

// Moves (x, y) along the line to (xo, yo) onto x = x_new.
void cs_move_x(int* x, int* y, int xo, int yo, int x_new) {
    // The ends never share an outer side here, so *x differs from xo. Moving (-10, 0) towards (10,
    // 5) onto x = 0 gives q = -2.5, rounded to -2, so y becomes 3.
    double q = double(x_new - xo) * double(*y - yo) / double(*x - xo);
    *y = yo + int(std::floor(q + 0.5));
    *x = x_new;
}

void cs_move_y(int* x, int* y, int xo, int yo, int y_new) {
    double q = double(y_new - yo) * double(*x - xo) / double(*y - yo);
    *x = xo + int(std::floor(q + 0.5));
    *y = y_new;
}

// Moves the endpoint by the lowest set bit of its outcode.
void cs_move(int code, int* x, int* y, int xo, int yo, const clip_box* b) {
    if (code & 1) cs_move_x(x, y, xo, yo, b->xmin);
    else if (code & 2) cs_move_x(x, y, xo, yo, b->xmax);
    else if (code & 4) cs_move_y(x, y, xo, yo, b->ymax);
    else cs_move_y(x, y, xo, yo, b->ymin);
}

} // namespace

int clip_line_cs(int* x1, int* y1, int* x2, int* y2, const clip_box* box) {
    int ax = *x1, ay = *y1, bx = *x2, by = *y2;
    int ca = cs_outcode(ax, ay, box), cb = cs_outcode(bx, by, box);
    for (;;) {
        if (ca == 0 && cb == 0) break;
        // Rejection leaves the caller's endpoints untouched, as they are written only after the
        // loop.
        if (ca & cb) return -1;
        // Puts the outside end in a, so one move serves both cases; the results keep the exchange.
        if (ca == 0) {
            std::swap(ax, bx), std::swap(ay, by), std::swap(ca, cb);
        }
        cs_move(ca, &ax, &ay, bx, by, box);
        ca = cs_outcode(ax, ay, box);
        cb = cs_outcode(bx, by, box);
    }
    *x1 = ax, *y1 = ay, *x2 = bx, *y2 = by;
    return 0;
}

int clip_line_cs_ordered(int* x1, int* y1, int* x2, int* y2, const clip_box* box) {
    int ax = *x1, ay = *y1, bx = *x2, by = *y2;
    int ca = cs_outcode(ax, ay, box), cb = cs_outcode(bx, by, box);
    for (;;) {
        if (ca == 0 && cb == 0) break;
        if (ca & cb) return -1;
        // The first end is moved until it is inside, and only then the second, so no exchange is
        // needed.
        if (ca != 0)
            cs_move(ca, &ax, &ay, bx, by, box);
        else
            cs_move(cb, &bx, &by, ax, ay, box);
        ca = cs_outcode(ax, ay, box);
        cb = cs_outcode(bx, by, box);
    }
    *x1 = ax, *y1 = ay, *x2 = bx, *y2 = by;
    return 0;
}
