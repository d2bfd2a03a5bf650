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

// Segments are clipped keeping their direction, so that the joined parts
// run the way the line does.
std::vector<point> visible_line(const point* points, int count, const clip_box& box, join how) {
    std::vector<point> out;
    out.reserve(size_t(count)); // a line wholly inside keeps every point
    for (int i = 0; i + 1 < count; ++i) {
        int x1 = points[i].x, y1 = points[i].y, x2 = points[i + 1].x, y2 = points[i + 1].y;
        if (clip_line_cs_ordered(&x1, &y1, &x2, &y2, &box) != 0) continue;
        point a{x1, y1}, b{x2, y2};
        if (out.empty()) {
            out = {a, b};
        } else if (how == join::overwrite) {
            out.back() = a;
            out.push_back(b);
        } else {
            if (!same(out.back(), a)) out.push_back(a);
            out.push_back(b);
        }
    }
    return out;
}

// Device points to VDC in place: the visible line is the caller's own copy.
std::vector<point> to_vdc(std::vector<point> points) {
    const plot_ctx& ctx = plot_current();
    for (point& p : points) p = plot_to_vdc(ctx, p.x, p.y);
    return points;
}

void cgm_line(std::vector<point> device) {
    if (device.size() < 2) return;
    plot_cgm_line_attributes(plot_current());
    std::vector<point> vdc = to_vdc(std::move(device));
    cgm_polyline(plot_cgm_output(), vdc.data(), int(vdc.size()));
}

void cgm_fill(std::vector<point> device) {
    if (device.size() < 2) return;
    FILE* out = plot_cgm_output();
    const plot_ctx& ctx = plot_current();
    plot_cgm_line_attributes(ctx);
    cgm_interior_style(out, 1);
    cgm_fill_colour(out, cgm_colour_of(out, plot_pen(ctx).color));
    std::vector<point> vdc = to_vdc(std::move(device));
    cgm_polygon(out, vdc.data(), int(vdc.size()));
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
        cgm_line(visible_line(points, count, *box, join::bridge));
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
        cgm_line(visible_line(points, count, *box, join::overwrite));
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
        cgm_line(visible_line(points, count, dc_clip_box(dc), join::bridge));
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
