// The pattern seam of body fills: the pattern of a loaded set.
#include "display/bodies/body_pattern.h"

#include "display/fills/fill_draw.h"
#include "graphics/plot/plot_ctx.h"
#include "graphics/plot/plot_lines.h"

namespace {

void pattern_of_set(plat::hdc dc, const plat::point* points, int count, float scale, int pattern,
                    const fill_set* set) {
    // The count goes before the points here, the reverse of the order body_pattern_fill_fn takes
    // them in.
    fill_polygon(dc, count, points, scale, pattern, set, 0);
}

// Shared by every caller and never null: it starts at the default, and body_set_pattern_fill puts
// the default in for null, so body_pattern_fill calls it without a check.
body_pattern_fill_fn current_fill = pattern_of_set;

} // namespace

void body_fill_solid(plat::hdc dc, const plat::point* points, int count, plat::colorref colour) {
    plot_ctx& ctx = plot_current();
    plat::hpen pen = plat::create_pen(plat::ps_solid, 1, colour);
    plat::hbrush brush = plat::create_solid_brush(colour);
    plat::hgdiobj old_pen = plat::select_object(dc, pen);
    plat::hgdiobj old_brush = plat::select_object(dc, brush);
    plat::hpen recorded = ctx.state.pen;
    // The plot context's record of the pen has to name the one now selected into dc while the
    // polygon is drawn.
    ctx.state.pen = pen;
    plot_polygon_dc(dc, points, count);
    // Put back before the pen is deleted, so that the context does not keep a dead handle.
    ctx.state.pen = recorded;
    // GDI objects must be out of the device context before they are deleted, hence both old ones
    // are selected back first.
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
    current_fill = fill ? fill : pattern_of_set;
    // Passing this result back in later restores the earlier routine.
    return old;
}
