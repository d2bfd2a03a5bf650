// Clipping of integer device geometry against an axis-parallel box whose
// bounds are inclusive: a polygon clipper (Sutherland-Hodgman, four stages
// run as a pipeline), a polygon clipper that also emits the window corners
// an outline passes around (Liang-Barsky), and two Cohen-Sutherland line
// clippers (one may exchange the endpoints, one keeps their order).
#pragma once
#include "platform/ui/messages.h"

#include <cstdint>

// xmin, xmax, ymin, ymax: the order rect_swap_mid makes from a rectangle.
struct clip_box {
    int32_t xmin = 0, xmax = 0, ymin = 0, ymax = 0;
};

// Clips the polygon of *count points into out, which holds capacity
// points; *count receives the output count. Returns 0, or -1 when the
// clipped outline would not fit (then *count is 0 and the output is not to
// be used). Not re-entrant: the stages live in module-wide state.
int clip_polygon_rect(int* count, const plat::point* in, plat::point* out, int capacity,
                      int left, int right, int top, int bottom);

// Clips a closed outline (last point repeating the first); returns a new
// array (free()) and its count through out_count, or none when nothing is
// left.
plat::point* clip_polyline_rect(int n, const plat::point* points, int* out_count, int xmin,
                                int ymin, int xmax, int ymax);

// 0 when part of the segment is visible (endpoints moved onto the box,
// possibly exchanged), -1 when none is.
int clip_line_cs(int* x1, int* y1, int* x2, int* y2, const clip_box* box);
// The same with the endpoints never exchanged.
int clip_line_cs_ordered(int* x1, int* y1, int* x2, int* y2, const clip_box* box);

// Appends one point to a malloc'ed array.
void point_list_add(plat::point** list, int* count, int x, int y);
double interp_linear(double x1, double y1, double x2, double y2, double x);
