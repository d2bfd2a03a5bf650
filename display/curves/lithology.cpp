#include "display/curves/lithology.h"

#include "display/fills/fill_draw.h"
#include "display/timedepth/td_axes.h"
#include "display/tracks/plot_select.h"
#include "graphics/plot/plot_lines.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr int null_code = -9999;

void solid_fill(plat::hdc dc, const plat::point* outline, int count, int pattern) {
    static const plat::colorref colours[] = {
        plat::rgb(255, 255, 160), plat::rgb(160, 200, 255), plat::rgb(200, 160, 120), plat::rgb(150, 220, 150),
        plat::rgb(220, 150, 220), plat::rgb(255, 190, 120), plat::rgb(180, 180, 180), plat::rgb(120, 200, 200)};
    const plat::colorref c = colours[unsigned(pattern) % 8];
    plat::hpen pen = plat::create_pen(plat::ps_solid, 1, c);
    plat::hbrush brush = plat::create_solid_brush(c);
    plat::hgdiobj pen_before = plot_use_pen(dc, pen), brush_before = plat::select_object(dc, brush);
    clip_box box{-32768, 32767, -32768, 32767};
    plot_polygon(dc, outline, count, &box);
    plat::select_object(dc, brush_before);
    plot_use_pen(dc, pen_before);
    plat::delete_object(brush);
    plat::delete_object(pen);
}

void pattern_or_solid(plat::hdc dc, const plat::point* outline, int count, int pattern, const void* fill_set,
                      double pattern_scale) {
    const auto* set = static_cast<const struct fill_set*>(fill_set);
    if (set && fill_find(set, pattern))
        fill_polygon(dc, count, outline, float(pattern_scale), pattern, set, 0);
    else
        solid_fill(dc, outline, count, pattern);
}

lithology_filler filler = pattern_or_solid;

} // namespace

void set_lithology_filler(lithology_filler f) {
    filler = f ? f : pattern_or_solid;
}

void draw_lithology(plat::hdc dc, const curve_window& w, const well_log* curve, const curve_scale& s,
                    const void* fill_set, double pattern_scale) {
    curve_place at(curve, w, s);
    if (!at.usable()) return;
    const float* v = curve->samples.data();
    auto code = [&](int i) { return std::isfinite(v[i]) ? td::trunc_int(v[i]) : null_code; };
    auto limited = [&](int y) { return std::clamp(y, at.top(), at.bottom()); };
    int run = at.first();
    for (int i = at.first() + 1; i <= at.last() + 1; ++i) {
        if (i <= at.last() && code(i) == code(run)) continue;
        const int top = limited(at.y(run)), bottom = limited(at.y(std::min(i, at.last())));
        if (code(run) != null_code && bottom > top) {
            const plat::point outline[4] = {
                {at.left() + 1, top}, {at.right(), top}, {at.right(), bottom}, {at.left() + 1, bottom}};
            filler(dc, outline, 4, code(run), fill_set, pattern_scale);
        }
        run = i;
    }
}
