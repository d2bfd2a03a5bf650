// The system's own dashes for wide pens (the device draws dashes only for
// one-pixel pens) and for the long-dash styles 9 and 10. The pattern runs
// on across the vertices of a polyline.
#pragma once
#include "platform/gdi/gdi.h"

#include <vector>

// Lengths on, off, on, ... in device units; empty when the device draws
// the pen itself (solid, null, thin pens of styles 1 to 4, and pens of
// width 0, whose pattern would have no length).
std::vector<int> dash_pattern_for_pen(const plat::logpen& pen);

// Where the pattern stands between segments.
struct dash_walk {
    bool down = true;
    size_t index = 0;
    double remaining = 0;
};

void dash_segment(plat::hdc dc, double ax, double ay, double bx, double by,
                  const std::vector<int>& pattern, dash_walk* walk);
// Both draw with the context's current pen, in its own dashes when it
// asks for them.
void draw_dashed_polyline(plat::hdc dc, const plat::point* points, int count);
void draw_dashed_line(plat::hdc dc, plat::point a, plat::point b);

int nearest_int_away(double v);
double point_distance(double ax, double ay, double bx, double by);
