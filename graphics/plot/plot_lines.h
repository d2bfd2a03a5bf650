// Lines, polygons and rectangle outlines for one drawing routine that paints
// a window, prints, or writes a metafile: with CGM output on, device points
// become VDC and CGM elements; otherwise the device context draws them.
#pragma once
#include "graphics/plot/clipping.h"
#include "platform/gdi/gdi.h"

// A rectangle (left, top, right, bottom) as a clip box.
clip_box rect_swap_mid(const plat::rect& r);
// The box limited to the printer's printable area; unchanged with CGM
// output on or on a device without a page.
void clip_to_printable(plat::hdc dc, const clip_box* in, clip_box* out);

// The visible parts of the line, joined: where the line leaves the box and
// comes back, both the screen and the metafile bridge the gap straight.
void plot_polyline(plat::hdc dc, const plat::point* points, int count, const clip_box* box);
// The same, where a part that comes back replaces the exit point.
void plot_polyline_clip(plat::hdc dc, const plat::point* points, int count, const clip_box* box);
// Clipped to the context's clip box in a metafile; drawn whole on a device.
void plot_polyline_dc(plat::hdc dc, const plat::point* points, int count);
// Filled in the pen's colour. In a metafile, a polygon too long for one
// element that cannot be cut into parts puts 1000502 on the error stack.
void plot_polygon(plat::hdc dc, const plat::point* points, int count, const clip_box* box);
void plot_polygon_dc(plat::hdc dc, const plat::point* points, int count);
// Each visible segment on its own; returns count - 1.
int plot_line_styled(plat::hdc dc, const plat::point* points, int count, const clip_box* box);
// Clipped as a polygon, less the trailing run that climbs back (device only).
void poly_clip_line1(plat::hdc dc, const plat::point* points, int count, const clip_box* box);

// Outline of a rectangle in clip-box order, or of a RECT, with the pen.
void draw_rect_outline(plat::hdc dc, const clip_box* box, const clip_box* r, plat::hpen pen);
void draw_rect_outline_ltrb(plat::hdc dc, const clip_box* box, const plat::rect* r,
                            plat::hpen pen);
