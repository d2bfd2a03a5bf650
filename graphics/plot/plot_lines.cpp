#include "graphics/plot/plot_lines.h"

#include "graphics/cgm/cgm_colours.h"
#include "graphics/cgm/cgm_elements.h"
#include "graphics/plot/dashes.h"
#include "graphics/plot/plot_ctx.h"
#include "store/base/errors.h"

#include <algorithm>
#include <cstdlib>
#include <utility>
#include <vector>

namespace {

using plat::point;

bool same(point a, point b) {
    return a.x == b.x && a.y == b.y;
}

// Visible parts of consecutive segments. The bridging join keeps every exit
// point and goes straight on to the next entry point; the overwriting join
// lets a part that comes back after a gap replace the exit point.
enum class join { bridge, overwrite };

bool inside(point p, const clip_box& box) {
    return p.x >= box.xmin && p.x <= box.xmax && p.y >= box.ymin && p.y <= box.ymax;
}

// The first point from `from` on outside the box, or `to`.
int run_end(const point* points, int from, int to, const clip_box& box) {
    while (from < to && inside(points[from], box)) ++from;
    return from;
}

// Points of a run inside the box looked at and handed on together: few
// enough that they are still in the cache when they are handed on.
constexpr int run_piece = 4096;

// Segments are clipped keeping their direction, so that the joined parts
// run the way the line does; a segment with both ends inside the box is its
// own visible part and skips the clipper. The joined points go to
// `put(first, n)` in order; each part's end is held back until the next
// part shows whether the overwriting join replaces it.
template <class Put>
void visible_points(const point* points, int count, const clip_box& box, join how, Put put) {
    bool any = false, a_inside = count > 0 && inside(points[0], box);
    point held{};
    for (int i = 0; i + 1 < count; ++i) {
        point a = points[i], b = points[i + 1];
        const bool b_inside = inside(b, box);
        const bool whole = a_inside && b_inside;
        a_inside = b_inside;
        if (!whole) {
            int x1 = a.x, y1 = a.y, x2 = b.x, y2 = b.y;
            if (clip_line_cs_ordered(&x1, &y1, &x2, &y2, &box) != 0) continue;
            a = {x1, y1}, b = {x2, y2};
        }
        if (any && how == join::bridge && !same(held, a)) put(&held, 1);
        put(&a, 1);
        held = b;
        any = true;
        if (!b_inside) continue;
        // An end inside the box is the line's own point, and so is each
        // point of the run inside that follows it: the run goes out as it
        // is, a piece at a time, and its last point is held.
        int last = i + 1;
        for (;;) {
            const int to = std::min(count, last + 1 + run_piece);
            const int end = run_end(points, last + 1, to, box);
            if (end == last + 1) break;
            put(points + last, size_t(end - last - 1));
            last = end - 1;
            if (end < to) break;
        }
        held = points[last];
        i = last - 1;
    }
    if (any) put(&held, 1);
}

std::vector<point> visible_line(const point* points, int count, const clip_box& box, join how) {
    std::vector<point> out;
    out.reserve(size_t(count)); // a line wholly inside keeps every point
    visible_points(points, count, box, how,
                   [&](const point* first, size_t n) { out.insert(out.end(), first, first + n); });
    return out;
}

// Device points to VDC in place: the visible line is the caller's own copy.
std::vector<point> to_vdc(std::vector<point> points) {
    plot_to_vdc(plot_current(), points.data(), points.data(), points.size());
    return points;
}

// Visible points turned into VDC together.
constexpr size_t line_block = 4096;

// The visible line goes out as VDC while it is clipped, after the pen's
// attributes; a line with nothing visible writes nothing. Every visible
// point lies in the box, so a box that lands inside the VDC range spares
// each point the holding to it.
void cgm_line(const point* points, int count, const clip_box& box, join how) {
    const plot_ctx& ctx = plot_current();
    const bool within = plot_vdc_within(ctx, box.xmin, box.xmax, box.ymin, box.ymax);
    cgm_polyline_writer line(plot_cgm_output());
    point vdc[line_block];
    visible_points(points, count, box, how, [&](const point* first, size_t n) {
        if (line.empty()) plot_cgm_line_attributes(ctx);
        while (n > 0) {
            const size_t take = std::min(n, line_block);
            if (within)
                plot_to_vdc_within(ctx, first, vdc, take);
            else
                plot_to_vdc(ctx, first, vdc, take);
            line.add(vdc, take);
            first += take, n -= take;
        }
    });
    line.finish();
}

void cgm_fill(std::vector<point> device) {
    if (device.size() < 2) return;
    FILE* out = plot_cgm_output();
    const plot_ctx& ctx = plot_current();
    plot_cgm_line_attributes(ctx);
    cgm_interior_style(out, 1);
    cgm_fill_colour(out, cgm_colour_of(out, plot_pen(ctx).color));
    std::vector<point> vdc = to_vdc(std::move(device));
    if (cgm_polygon(out, vdc.data(), int(vdc.size())) < 0)
        err_set("plot_polygon", ERR_WRITE, "The polygon could not be cut into parts small enough for the metafile",
                nullptr);
}

clip_box dc_clip_box(plat::hdc dc) {
    plat::rect r;
    plat::get_clip_box(dc, &r);
    return rect_swap_mid(r);
}

} // namespace

clip_box rect_swap_mid(const plat::rect& r) {
    return {r.left, r.right, r.top, r.bottom};
}

void clip_to_printable(plat::hdc dc, const clip_box* in, clip_box* out) {
    if (!in || !out) return;
    *out = *in;
    if (plot_cgm_output()) return;
    int w = plat::get_device_caps(dc, plat::physicalwidth) +
            plat::get_device_caps(dc, plat::physicaloffsetx);
    int h = plat::get_device_caps(dc, plat::physicalheight) +
            plat::get_device_caps(dc, plat::physicaloffsety);
    if (w <= 0 || h <= 0) return;
    const point outline[5] = {{in->xmin, in->ymin},
                              {in->xmax, in->ymin},
                              {in->xmax, in->ymax},
                              {in->xmin, in->ymax},
                              {in->xmin, in->ymin}};
    int n = 0;
    point* clipped = clip_polyline_rect(5, outline, &n, 0, 0, w, h);
    if (!clipped) return;
    // The minimum starts from the input's corner when that is positive.
    int xmin = std::max(in->xmin, 0), ymin = std::max(in->ymin, 0), xmax = 0, ymax = 0;
    for (int i = 0; i < n; ++i) {
        xmin = std::min(xmin, clipped[i].x), xmax = std::max(xmax, clipped[i].x);
        ymin = std::min(ymin, clipped[i].y), ymax = std::max(ymax, clipped[i].y);
    }
    std::free(clipped);
    *out = {xmin, xmax, ymin, ymax};
}

void plot_polyline(plat::hdc dc, const point* points, int count, const clip_box* box) {
    if (!points || count < 2 || !box) return;
    if (plot_cgm_output()) {
        cgm_line(points, count, *box, join::bridge);
        return;
    }
    clip_box limited;
    clip_to_printable(dc, box, &limited);
    std::vector<point> line = visible_line(points, count, limited, join::bridge);
    if (line.size() >= 2) draw_dashed_polyline(dc, line.data(), int(line.size()));
}

void plot_polyline_clip(plat::hdc dc, const point* points, int count, const clip_box* box) {
    if (!points || count < 2 || !box) return;
    if (plot_cgm_output()) {
        cgm_line(points, count, *box, join::overwrite);
        return;
    }
    clip_box limited;
    clip_to_printable(dc, box, &limited);
    std::vector<point> line = visible_line(points, count, limited, join::overwrite);
    if (line.size() >= 2) draw_dashed_polyline(dc, line.data(), int(line.size()));
}

void plot_polyline_dc(plat::hdc dc, const point* points, int count) {
    if (!points || count < 2) return;
    if (plot_cgm_output()) {
        cgm_line(points, count, dc_clip_box(dc), join::bridge);
        return;
    }
    draw_dashed_polyline(dc, points, count);
}

void plot_polygon(plat::hdc dc, const point* points, int count, const clip_box* box) {
    if (!points || count < 2 || !box) return;
    if (plot_cgm_output()) {
        cgm_fill(visible_line(points, count, *box, join::bridge));
        return;
    }
    clip_box limited;
    clip_to_printable(dc, box, &limited);
    int visible = 0;
    for (int i = 0; i + 1 < count && visible < 2; ++i) {
        int x1 = points[i].x, y1 = points[i].y, x2 = points[i + 1].x, y2 = points[i + 1].y;
        if (clip_line_cs(&x1, &y1, &x2, &y2, &limited) == 0) ++visible;
    }
    if (visible >= 2) plat::polygon(dc, points, count);
}

void plot_polygon_dc(plat::hdc dc, const point* points, int count) {
    if (!points || count < 2) return;
    if (plot_cgm_output()) {
        cgm_fill(visible_line(points, count, dc_clip_box(dc), join::bridge));
        return;
    }
    plat::polygon(dc, points, count);
}

int plot_line_styled(plat::hdc dc, const point* points, int count, const clip_box* box) {
    if (!points || count < 2 || !box) return 0;
    clip_box limited;
    clip_to_printable(dc, box, &limited);
    FILE* out = plot_cgm_output();
    if (out) plot_cgm_line_attributes(plot_current());
    for (int i = 0; i + 1 < count; ++i) {
        int x1 = points[i].x, y1 = points[i].y, x2 = points[i + 1].x, y2 = points[i + 1].y;
        if (clip_line_cs(&x1, &y1, &x2, &y2, &limited) != 0) continue;
        if (out) {
            const point vdc[2] = {plot_to_vdc(plot_current(), x1, y1),
                                  plot_to_vdc(plot_current(), x2, y2)};
            cgm_polyline(out, vdc, 2);
        } else {
            draw_dashed_line(dc, {x1, y1}, {x2, y2});
        }
    }
    return count - 1;
}

void poly_clip_line1(plat::hdc dc, const point* points, int count, const clip_box* box) {
    if (!points || count < 2 || !box) return;
    int capacity = count + 100;
    std::vector<point> out;
    int n = 0;
    // An outline may gain more corners than the room allowed; grow and retry.
    for (;;) {
        out.resize(size_t(capacity));
        n = count;
        if (clip_polygon_rect(&n, points, out.data(), capacity, box->xmin, box->xmax, box->ymin,
                              box->ymax) == 0)
            break;
        capacity *= 2;
    }
    while (n > 1 && out[size_t(n - 2)].y > out[size_t(n - 1)].y) --n;
    if (n > 1) draw_dashed_polyline(dc, out.data(), n);
}

void draw_rect_outline(plat::hdc dc, const clip_box* box, const clip_box* r, plat::hpen pen) {
    if (!box || !r) return;
    plat::hgdiobj old = plat::select_object(dc, pen);
    plot_ctx& ctx = plot_current();
    plat::hpen recorded = ctx.state.pen;
    if (pen) ctx.state.pen = pen;
    const point sides[4][2] = {{{r->xmin, r->ymin}, {r->xmax, r->ymin}},
                               {{r->xmax, r->ymin}, {r->xmax, r->ymax}},
                               {{r->xmax, r->ymax}, {r->xmin, r->ymax}},
                               {{r->xmin, r->ymax}, {r->xmin, r->ymin}}};
    for (const auto& side : sides) plot_line_styled(dc, side, 2, box);
    ctx.state.pen = recorded;
    if (old) plat::select_object(dc, old);
}

void draw_rect_outline_ltrb(plat::hdc dc, const clip_box* box, const plat::rect* r,
                            plat::hpen pen) {
    if (!r) return;
    clip_box as_box = rect_swap_mid(*r);
    draw_rect_outline(dc, box, &as_box, pen);
}
