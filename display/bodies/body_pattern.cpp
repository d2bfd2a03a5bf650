// The pattern seam of body fills: the pattern of a loaded set, or a solid
// colour of its own for each id.
#include "display/bodies/body_pattern.h"

#include "display/fills/fill_draw.h"
#include "graphics/plot/plot_ctx.h"
#include "graphics/plot/plot_lines.h"

namespace {

// Colours a geologist would recognise at a glance, from id 1: sands yellow,
// shales grey-green, carbonates blue, and so on; ids beyond the table
// repeat it.
constexpr plat::colorref pattern_colours[] = {
    plat::rgb(250, 220, 90),  plat::rgb(120, 150, 110), plat::rgb(110, 160, 220), plat::rgb(200, 120, 80),
    plat::rgb(170, 110, 170), plat::rgb(240, 170, 60),  plat::rgb(90, 90, 90),    plat::rgb(150, 210, 200),
    plat::rgb(220, 150, 170), plat::rgb(140, 110, 60),  plat::rgb(190, 200, 90),  plat::rgb(100, 120, 190),
};

void pattern_or_solid(plat::hdc dc, const plat::point* points, int count, float scale, int pattern,
                      const fill_set* set) {
    if (set && fill_find(set, pattern))
        fill_polygon(dc, count, points, scale, pattern, set, 0);
    else
        body_fill_solid(dc, points, count, body_pattern_colour(pattern));
}

body_pattern_fill_fn current_fill = pattern_or_solid;

} // namespace

plat::colorref body_pattern_colour(int pattern) {
    constexpr int n = static_cast<int>(sizeof pattern_colours / sizeof pattern_colours[0]);
    int i = (pattern - 1) % n;
    return pattern_colours[i < 0 ? i + n : i];
}

void body_fill_solid(plat::hdc dc, const plat::point* points, int count, plat::colorref colour) {
    plot_ctx& ctx = plot_current();
    plat::hpen pen = plat::create_pen(plat::ps_solid, 1, colour);
    plat::hbrush brush = plat::create_solid_brush(colour);
    plat::hgdiobj old_pen = plat::select_object(dc, pen);
    plat::hgdiobj old_brush = plat::select_object(dc, brush);
    plat::hpen recorded = ctx.state.pen;
    ctx.state.pen = pen;
    plot_polygon_dc(dc, points, count);
    ctx.state.pen = recorded;
    plat::select_object(dc, old_pen);
    plat::select_object(dc, old_brush);
    plat::delete_object(pen);
    plat::delete_object(brush);
}

void body_pattern_fill(plat::hdc dc, const plat::point* points, int count, float scale, int pattern,
                       const fill_set* set) {
    current_fill(dc, points, count, scale, pattern, set);
}

body_pattern_fill_fn body_set_pattern_fill(body_pattern_fill_fn fill) {
    body_pattern_fill_fn old = current_fill;
    current_fill = fill ? fill : pattern_or_solid;
    return old;
}
