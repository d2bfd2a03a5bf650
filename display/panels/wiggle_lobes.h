// A wiggle trace: its points held as amplitude offsets from a baseline and
// device rows, drawn as a polyline at one or more baselines, with the
// positive lobes (right of the baseline) filled for a variable-area
// display. Long traces are drawn in chunks; each chunk after the first
// starts with the last point of the one before, so the line runs on.
#pragma once
#include "graphics/plot/clipping.h"
#include "platform/gdi/gdi.h"

#include <utility>
#include <vector>

// The row where the line from amplitude a0 at y0 to a1 at y1 crosses the
// baseline: y0 + |a0| |y1 - y0| / (|a0| + |a1|).
int zero_crossing_y(double a0, int y0, double a1, int y1);

// Fills with plot_polygon (the pen's colour in a metafile, the brush on a
// device) every stretch of the n points (x: amplitude offset, y: row) that
// lies at or right of the baseline, closed along the baseline at the zero
// crossings; a lobe still open after the last point is closed at its row.
void fill_positive_lobes(int n, const plat::point* points, int baseline, plat::hdc dc, const clip_box* clip);

// Points pending above this are drawn as one chunk.
inline constexpr int wiggle_chunk = 4990;

class wiggle_line {
  public:
    wiggle_line(plat::hdc dc, const clip_box& box, bool variable_area);
    // The baselines the trace is drawn at (its columns).
    void columns(std::vector<int> baselines) { baselines_ = std::move(baselines); }
    void add(int offset, int y);
    // Draws what is pending; the next point starts a new line.
    void finish();
    // Nothing pending.
    bool empty() const { return points_.empty(); }

  private:
    void draw();
    plat::hdc dc_;
    clip_box box_;
    bool variable_area_;
    std::vector<int> baselines_;
    std::vector<plat::point> points_, placed_;
};
