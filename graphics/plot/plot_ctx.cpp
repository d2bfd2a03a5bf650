#include "graphics/plot/plot_ctx.h"

#include "graphics/cgm/cgm_colours.h"
#include "graphics/cgm/cgm_elements.h"
#include "graphics/cgm/cgm_state.h"

#include <algorithm>
#include <cmath>

plot_ctx& plot_current() {
    static plot_ctx ctx;
    return ctx;
}

FILE* plot_cgm_output() {
    return cgm_current().out;
}

void plot_to_vdc(const plot_ctx& ctx, const plat::point* device, plat::point* vdc, size_t n) {
    for (size_t i = 0; i < n; ++i) vdc[i] = plot_to_vdc(ctx, device[i].x, device[i].y);
}

bool plot_vdc_within(const plot_ctx& ctx, int xmin, int xmax, int ymin, int ymax) {
    auto held = [](double v) { return !(v >= -32768.0 && v <= 32767.0); };
    return !held(xmin * ctx.sx) && !held(xmax * ctx.sx) && !held(ctx.ymax - ymin * ctx.sy) &&
           !held(ctx.ymax - ymax * ctx.sy);
}

// Both coordinates are worked out alike, x as 0 + x sx and y as
// ymax + y (-sy), which truncate to the same whole numbers as x sx and
// ymax - y sy: the compiler then turns the points in pairs of lanes.
void plot_to_vdc_within(const plot_ctx& ctx, const plat::point* device, plat::point* vdc, size_t n) {
    const double scale[2] = {ctx.sx, -ctx.sy}, shift[2] = {0, double(ctx.ymax)};
    for (size_t i = 0; i < n; ++i) {
        const plat::point p = device[i];
        const double x = shift[0] + p.x * scale[0];
        const double y = shift[1] + p.y * scale[1];
        vdc[i] = {int(x), int(y)};
    }
}

plat::logpen plot_pen(const plot_ctx& ctx) {
    plat::logpen pen{plat::ps_solid, 1, 0};
    if (ctx.state.pen) plat::get_logpen(ctx.state.pen, &pen);
    return pen;
}

int plot_vdc_width(const plot_ctx& ctx, int width) {
    // A pen of width 0 draws one device unit wide, as on the screen.
    const double vdc = std::max(width, 1) * ctx.sx;
    return std::clamp(int(std::lround(vdc)), 1, 32767);
}

void plot_cgm_line_attributes(const plot_ctx& ctx) {
    FILE* out = plot_cgm_output();
    plat::logpen pen = plot_pen(ctx);
    const int width = (pen.width & 0x8000) ? pen.width : plot_vdc_width(ctx, pen.width);
    cgm_line_attributes(out, pen.style + 1, width, cgm_colour_of(out, pen.color));
}
