// The plot state every plot primitive reads. With a metafile open (the
// CGM writer's output) the primitives turn device points into VDC and write
// elements; without one they draw on the device context they are given.
// The drawing code records here the pen, font and text colour it selects,
// so that a metafile shows what the screen shows.
#pragma once
#include "platform/gdi/gdi.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>

struct plot_state {
    plat::hpen pen = nullptr;   // none: a black pen of width 1
    plat::hfont font = nullptr; // none: the default font
    plat::logfont logfont;      // what font was made from
    plat::colorref text_colour = 0;
};

struct plot_ctx {
    double sx = 1, sy = 1; // VDC units per device unit
    int ymax = 32000;      // VDC y maximum: CGM's y axis points up
    plot_state state;
};

plot_ctx& plot_current();
// The metafile the primitives write to, or none.
FILE* plot_cgm_output();

// A VDC value: truncated toward zero and held to the 16 bits a VDC
// coordinate has instead of wrapping. Held first, then truncated: the same
// whole number, in a form the compiler keeps to a few instructions.
inline int vdc_clamp(double v) {
    return int(std::clamp(v, -32768.0, 32767.0));
}
// Device point to VDC: (trunc(x sx), trunc(ymax - y sy)), held to 16 bits.
inline plat::point plot_to_vdc(const plot_ctx& ctx, int x, int y) {
    return {vdc_clamp(x * ctx.sx), vdc_clamp(ctx.ymax - y * ctx.sy)};
}
// The same for n device points, into `vdc` (which may be `device`).
void plot_to_vdc(const plot_ctx& ctx, const plat::point* device, plat::point* vdc, size_t n);
// Whether every device point with xmin <= x <= xmax and ymin <= y <= ymax
// lands inside the 16 bits unheld: the mapping only grows or only shrinks
// along each axis, so the corners tell.
bool plot_vdc_within(const plot_ctx& ctx, int xmin, int xmax, int ymin, int ymax);
// plot_to_vdc for points inside such bounds: the same points, with no
// holding to do.
void plot_to_vdc_within(const plot_ctx& ctx, const plat::point* device, plat::point* vdc, size_t n);

// The pen the drawing code set: style, width and colour.
plat::logpen plot_pen(const plot_ctx& ctx);
// A pen width in device units as a VDC line width (at least 1).
int plot_vdc_width(const plot_ctx& ctx, int width);
// Writes LINE TYPE, LINE WIDTH (the pen's width in VDC units) and LINE
// COLOUR for the current pen.
void plot_cgm_line_attributes(const plot_ctx& ctx);
