/*
 * Collects a trace's points and draws them as a polyline at each baseline, filling what lies right
 * of it if asked. Points arrive through add as offsets, and the baseline is added only when
 * drawing, so one set of points serves several columns. The baselines must be set before the first
 * add, because a full chunk is drawn at once; finish draws the rest.
 */
#include "display/panels/wiggle_lobes.h"

#include "graphics/plot/plot_lines.h"

#include <cmath>
#include <cstdlib>

int zero_crossing_y(double a0, int y0, double a1, int y1) {
    const double sum = std::fabs(a0) + std::fabs(a1);
    if (sum == 0) return y0;
    // From -10 at row 100 to 30 at row 120 the crossing is 100 + 10 x 20 / 40 = 105.
    return y0 + static_cast<int>(std::fabs(a0) * std::abs(y1 - y0) / sum);
}

void fill_positive_lobes(int n, const plat::point* points, int baseline, plat::hdc dc, const clip_box* clip) {
    if (!points || n < 2) return;
    std::vector<plat::point> lobe;
    lobe.reserve(static_cast<size_t>(n) + 3);
    auto at = [&](plat::point p) { return plat::point{baseline + p.x, p.y}; };
    auto fill = [&] {
        plot_polygon(dc, lobe.data(), static_cast<int>(lobe.size()), clip);
        lobe.clear();
    };
    bool open = false;
    for (int i = 0; i + 1 < n; ++i) {
        const plat::point a = points[i], b = points[i + 1];
        if (!open) {
            if (b.x < 0) continue;
            if (a.x < 0) {
                lobe.push_back({baseline, zero_crossing_y(a.x, a.y, b.x, b.y)});
            } else {
                // Only the first segment gets here: later on, having no open lobe means that the
                // last point lay left of the baseline.
                lobe.push_back({baseline, a.y});
                lobe.push_back(at(a));
            }
            lobe.push_back(at(b));
            open = true;
        } else if (b.x >= 0) {
            lobe.push_back(at(b));
        } else {
            lobe.push_back({baseline, zero_crossing_y(a.x, a.y, b.x, b.y)});
            fill();
            open = false;
        }
    }
    if (open) {
        lobe.push_back({baseline, points[n - 1].y});
        fill();
    }
}

wiggle_line::wiggle_line(plat::hdc dc, const clip_box& box, bool variable_area)
    : dc_(dc), box_(box), variable_area_(variable_area) {
    points_.reserve(wiggle_chunk + 10);
    placed_.reserve(wiggle_chunk + 10);
}

void wiggle_line::add(int offset, int y) {
    points_.push_back({offset, y});
    if (static_cast<int>(points_.size()) > wiggle_chunk) {
        draw();
        const plat::point last = points_.back();
        points_.assign(1, last);
    }
}

void wiggle_line::finish() {
    draw();
    points_.clear();
}

void wiggle_line::draw() {
    const int n = static_cast<int>(points_.size());
    // One point, such as the carry-over of a chunk just drawn, makes no line.
    if (n < 2) return;
    for (int baseline : baselines_) {
        placed_.clear();
        for (const plat::point& p : points_) placed_.push_back({baseline + p.x, p.y});
        plot_polyline(dc_, placed_.data(), n, &box_);
        // Fed the raw offsets, as the fill adds the baseline itself.
        if (variable_area_) fill_positive_lobes(n, points_.data(), baseline, dc_, &box_);
    }
}
