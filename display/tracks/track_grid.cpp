/*
 * Turns a track's rectangle, depth window and grid settings into pen strokes. Each frame function
 * has draw_track_grid lay down the lines first and then strokes the frame over them. Vertical
 * lines are spaced by the rectangle and the settings, horizontal ones by the window's origin, top
 * and scale. Pens come from the shared set behind grid_pen, and the pen selected on entry is put
 * back.
 */
#include "display/tracks/track_grid.h"

#include "display/tracks/plot_select.h"
#include "display/tracks/track_pens.h"
#include "graphics/plot/plot_lines.h"
#include "store/well/view_coords.h"

#include <algorithm>
#include <cmath>

namespace {

bool near_integer(double v, double tolerance) {
    return std::fabs(v - std::round(v)) <= tolerance;
}

void line(plat::hdc dc, const clip_box& box, int x1, int y1, int x2, int y2) {
    const plat::point p[2] = {{x1, y1}, {x2, y2}};
    plot_line_styled(dc, p, 2, &box);
}

void vertical(plat::hdc dc, const clip_box& box, const plat::rect& t, const track_window& w, int x) {
    line(dc, box, x - w.x_offset, t.top - w.y_offset, x - w.x_offset, t.bottom - w.y_offset);
}

void linear_lines(plat::hdc dc, const clip_box& box, const plat::rect& t, const track_window& w,
                  const track_grid& g) {
    // Negative counts become 0, so n is at least 1 and can divide. With 4 major lines and 1 minor
    // line there are 5 x 2 = 10 cells: a track 200 wide gets lines every 20, then major ones over
    // them at 40, 80, 120 and 160.
    const int major = std::max(0, g.major_lines), minor = std::max(0, g.minor_lines);
    const int n = (major + 1) * (minor + 1);
    const double cell = double(t.right - t.left) / n;
    plot_use_pen(dc, grid_pen(3));
    for (int k = 1; k < n; ++k) vertical(dc, box, t, w, t.left + int(std::lround(k * cell)));
    plot_use_pen(dc, grid_pen(2));
    for (int k = 1; k <= major; ++k) vertical(dc, box, t, w, t.left + int(std::lround(k * cell * (minor + 1))));
}

void log_lines(plat::hdc dc, const clip_box& box, const plat::rect& t, const track_window& w,
               const track_grid& g) {
    const double R = nice_log_bound(g.log_right, true), L = nice_log_bound(g.log_left, false);
    const double span = std::log10(R) - std::log10(L);
    if (!(L > 0) || !(R > 0) || span == 0 || !std::isfinite(span)) return;
    const double width = t.right - t.left;
    auto x_of = [&](double v) { return t.left + int(std::lround((std::log10(v) - std::log10(L)) * width / span)); };
    const double start = std::min(L, R), end = std::max(L, R);
    double step = near_integer(std::log10(start), 0.0001) ? start : std::pow(10.0, std::floor(std::log10(start)));
    double first = step;
    // Here the step is three units, and first brings the start onto the 1, 4, 7 positions: from 2,
    // q is 1/3 and first is 2, giving 2, 4, 7, 10 and then 40.
    if (g.minor_lines == 3) {
        const double q = (start - step) / (3 * step);
        first = (3 - 3 * (q - std::trunc(q))) * step;
        step *= 3;
    }
    bool off_decade = false;
    double v = start;
    for (int guard = 0; v <= end * (1 + 1e-9) && guard < 10000; ++guard) {
        const bool decade = near_integer(std::log10(v), 0.0001);
        // The step grows tenfold only at a decade reached after a line between decades; growing it
        // at a start of 1 would give 1, 2, 12.
        if (decade && off_decade) step *= 10;
        off_decade = off_decade || !decade;
        plot_use_pen(dc, grid_pen(decade ? 2 : 3));
        vertical(dc, box, t, w, x_of(v));
        v += std::fabs(v - start) <= 0.00001 ? first : step;
    }
}

void horizontal_lines(plat::hdc dc, const clip_box& box, const plat::rect& t, const track_window& w,
                      double step, int pen) {
    if (!(step > 0)) return;
    const double s = w.top >= 0 ? 1 : -1;
    // The first line lies beyond the top, away from zero: with step 10, a top of 103 gives 110 and
    // -103 gives -110.
    double value = step * std::trunc(w.top / step + s);
    double y = (conv_depth_units(w.value_unit, float(value), w.display_unit) - w.origin) * w.vscale;
    // vscale is negative for elevations, so the spacing is made absolute to keep the loop moving
    // down the device; a zero spacing would never end it.
    const double dy = std::fabs(w.vscale * conv_depth_units(w.value_unit, float(step), w.display_unit));
    if (!(dy > 0) || !std::isfinite(y)) return;
    // Whole spacings are added, so the lines stay on multiples of the step.
    if (y < t.top) y += std::floor((t.top - y) / dy) * dy;
    plot_use_pen(dc, grid_pen(pen));
    for (; y < t.bottom; y += dy) {
        const int iy = int(std::trunc(y + 0.5)) - w.y_offset;
        line(dc, box, t.left - w.x_offset, iy, t.right - w.x_offset, iy);
    }
}

void outline(plat::hdc dc, const plat::rect& clip, const plat::rect& t, const track_window& w) {
    plat::rect r{t.left - w.x_offset, t.top - w.y_offset, t.right - w.x_offset, t.bottom - w.y_offset};
    // The offsets are already off, so this compares drawn positions: with both right edges at 800
    // the frame's goes to 799, inside the clip.
    if (r.right == clip.right) r.right -= 1;
    const clip_box box = rect_swap_mid(clip), frame = rect_swap_mid(r);
    plat::hgdiobj before = plot_use_pen(dc, grid_pen(1));
    draw_rect_outline(dc, &box, &frame, grid_pen(1));
    plot_use_pen(dc, before);
}

} // namespace

// Keeps the leading digit: 345 gives 400 up and 300 down. Zero, negative and tiny values become
// 0.1 before a logarithm is taken.
double nice_log_bound(double x, bool up) {
    if (x <= 0.000001) return 0.1;
    const double b = std::log10(x);
    double i = std::trunc(b);
    const double f = b - i;
    if (std::fabs(f) <= 0.0001) return std::pow(10.0, i);
    if (b <= 0) {
        // trunc moves towards zero, which leaves the exponent one too high below 1: for 0.034, i
        // goes from -1 to -2 and m is 3.4, giving 0.04 up or 0.03 down.
        i -= 1;
        if (x > 0.0001) x += 0.000000001;
        const double m = std::pow(10.0, std::fabs(i)) * x;
        const double k = std::trunc(m), g = m - k;
        if (std::fabs(g) <= 0.0001) return std::pow(10.0, i) * k;
        return std::pow(10.0, i) * (up ? k + 1 : k);
    }
    const double mantissa = std::pow(10.0, f) + 0.000000001;
    const double k = std::trunc(mantissa), g = mantissa - k;
    if (std::fabs(g) > 0.0001 && up) return std::pow(10.0, i) * (k + 1);
    return std::pow(10.0, i) * k;
}

void draw_track_grid(plat::hdc dc, const plat::rect& clip, const plat::rect& track,
                     const track_window& w, const track_grid& grid, bool linear,
                     const scale_style& style) {
    const clip_box box = rect_swap_mid(clip);
    // Transparent, so that the gaps of broken pens are not filled with the background colour.
    const int bk = plat::set_bk_mode(dc, plat::bk_transparent);
    plat::hgdiobj before = plat::get_current_object(dc, plat::obj_pen);
    if (linear)
        linear_lines(dc, box, track, w, grid);
    else
        log_lines(dc, box, track, w, grid);
    // Short-step lines go first so that long-step lines cover them where both fall.
    horizontal_lines(dc, box, track, w, style.short_step, 5);
    horizontal_lines(dc, box, track, w, style.long_step, 4);
    plot_use_pen(dc, before);
    plat::set_bk_mode(dc, bk);
}

void draw_track_frame_lin(plat::hdc dc, const plat::rect& clip, const plat::rect& track,
                          const track_window& w, const track_grid& grid, const scale_style& style) {
    if (grid.grid_on) draw_track_grid(dc, clip, track, w, grid, true, style);
    if (grid.frame_on) outline(dc, clip, track, w);
}

void draw_track_frame_log(plat::hdc dc, const plat::rect& clip, const plat::rect& track,
                          const track_window& w, const track_grid& grid, const scale_style& style) {
    if (grid.grid_on) draw_track_grid(dc, clip, track, w, grid, false, style);
    if (grid.frame_on) outline(dc, clip, track, w);
}

void draw_track_frame(plat::hdc dc, const plat::rect& clip, const plat::rect& track,
                      const track_window& w, const track_grid& grid, const scale_style& style) {
    track_window plain = w;
    plain.x_offset = plain.y_offset = 0;
    if (grid.grid_on) draw_track_grid(dc, clip, track, plain, grid, true, style);
    if (!grid.frame_on) return;
    const clip_box box = rect_swap_mid(clip);
    plat::hgdiobj before = plot_use_pen(dc, grid_pen(1));
    line(dc, box, clip.left, clip.top, clip.left, clip.bottom);
    line(dc, box, clip.right - 1, clip.top, clip.right - 1, clip.bottom);
    plot_use_pen(dc, before);
}
