#include "display/curves/curve_line.h"

#include "display/timedepth/td_axes.h"
#include "display/tracks/track_pens.h"
#include "graphics/plot/plot_lines.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <vector>

namespace {

constexpr int raster_chunk = 4990;   // a raster polyline is drawn above this
constexpr int device_chunk = 4998;
constexpr int max_folds = 64;        // widths a wrapped segment is followed over

bool is_null(float v) {
    return v == null_sample || !std::isfinite(v);
}

struct pen_pair {
    plat::hpen line, wrap;
    pen_pair(plat::hdc dc, const curve_pens& p)
        : line(plat::create_pen(p.line.style, pen_width_for_device(dc, p.line.width), p.line.colour)),
          wrap(plat::create_pen(p.wrap.style, pen_width_for_device(dc, p.wrap.width), p.wrap.colour)) {}
    ~pen_pair() {
        plat::delete_object(line);
        plat::delete_object(wrap);
    }
    pen_pair(const pen_pair&) = delete;
    pen_pair& operator=(const pen_pair&) = delete;
};

plat::rect intersect(const plat::rect& a, const plat::rect& b) {
    return {std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right), std::min(a.bottom, b.bottom)};
}

// The raster drawer's polyline: points with rows merged, the wrap copies.
class raster_line {
  public:
    raster_line(plat::hdc dc, const curve_place& at, const clip_box& box, const pen_pair& pens, bool no_wrap)
        : dc_(dc), at_(at), box_(box), pens_(pens), no_wrap_(no_wrap), centre_((at.left() + at.right()) / 2.0) {}

    bool open() const { return !points_.empty(); }
    void start(plat::point p) { points_.push_back(p); }

    void add(plat::point p) {
        if (p.y == points_.back().y) {
            if (!candidate_ || distance(p) >= distance(*candidate_)) candidate_ = p;
            return;
        }
        settle_row();
        points_.push_back(p);
        if (int(points_.size()) > raster_chunk) {
            plat::point last = points_.back();
            finish();
            points_.push_back(last);
        }
    }

    // Draws what is pending and the wrap copies.
    void finish() {
        settle_row();
        if (points_.size() >= 2) draw();
        points_.clear();
    }


  private:
    double distance(plat::point p) const { return std::fabs(p.x - centre_); }

    // The point that stands for the row: the farthest from the centre line
    // of those on it, the later on a tie.
    void settle_row() {
        if (candidate_ && distance(*candidate_) >= distance(points_.back())) points_.back() = *candidate_;
        candidate_.reset();
    }

    void draw() {
        const int n = int(points_.size());
        plot_use_pen(dc_, pens_.line);
        plot_polyline(dc_, points_.data(), n, &box_);
        if (no_wrap_) return;
        const int l = at_.left(), r = at_.right(), width = r - l;
        if (width <= 0) return;
        bool past_right = false, past_left = false, past_right2 = false, past_left2 = false;
        for (const plat::point& p : points_) {
            past_right |= p.x > r;
            past_left |= p.x < l;
            past_right2 |= p.x > r + width;
            past_left2 |= p.x < l - width;
        }
        plot_use_pen(dc_, pens_.wrap);
        if (past_right) copy(-width);
        if (past_left) copy(width);
        if (past_right2) copy(-2 * width);
        if (past_left2) copy(2 * width);
    }

    void copy(int dx) {
        std::vector<plat::point> shifted(points_);
        for (plat::point& p : shifted) p.x += dx;
        plot_polyline(dc_, shifted.data(), int(shifted.size()), &box_);
    }

    plat::hdc dc_;
    const curve_place& at_;
    clip_box box_;
    const pen_pair& pens_;
    bool no_wrap_;
    double centre_;
    std::vector<plat::point> points_;
    std::optional<plat::point> candidate_;
};

bool inside(const curve_place& at, plat::point p) {
    return p.x >= at.left() && p.x <= at.right() && p.y >= at.top() && p.y <= at.bottom();
}

double x_at(plat::point a, plat::point b, double x) {
    return a.y + (b.y - a.y) * (x - a.x) / double(b.x - a.x);
}

void segment(plat::hdc dc, const clip_box& box, plat::point a, plat::point b) {
    const plat::point p[2] = {a, b};
    plot_polyline_clip(dc, p, 2, &box);
}

} // namespace

int clip_segment_y(int* x, int* y, int ox, int oy, int lower, int upper) {
    auto move_to = [&](int limit) {
        if (oy != *y) *x = td::trunc_int(*x + (limit - *y) * double(ox - *x) / double(oy - *y));
        *y = limit;
        return 1;
    };
    if (lower != -1 && *y < lower) return move_to(lower);
    if (upper != -1 && *y > upper) return move_to(upper);
    if (lower == -1 || upper == -1) *x = *y = -1;
    return 0;
}

void draw_wrapped_segment(plat::hdc dc, plat::point a, plat::point b, const plat::rect& track,
                          const plat::rect& clip, plat::hpen line_pen, plat::hpen wrap_pen) {
    if ((a.y < track.top && b.y < track.top) || (a.y > track.bottom && b.y > track.bottom)) return;
    clip_segment_y(&a.x, &a.y, b.x, b.y, track.top, track.bottom);
    clip_segment_y(&b.x, &b.y, a.x, a.y, track.top, track.bottom);
    const int width = track.right - track.left;
    if (width <= 0) return;
    if (a.x > b.x) std::swap(a, b);
    const clip_box box = rect_swap_mid(clip);
    // Cells of one track width from the track's left edge; the piece in
    // each cell is drawn shifted back into cell 0.
    auto cell_of = [&](double x) { return int(std::floor((x - track.left) / width)); };
    int from = cell_of(a.x), to = cell_of(b.x);
    if (b.x > a.x && (b.x - track.left) % width == 0) to = std::max(from, to - 1);
    to = std::min(to, from + max_folds);
    for (int cell = from; cell <= to; ++cell) {
        const double lo = std::max<double>(a.x, track.left + double(cell) * width);
        const double hi = std::min<double>(b.x, track.left + double(cell + 1) * width);
        const int dx = cell * width;
        plat::point p{td::trunc_int(lo) - dx, a.y}, q{td::trunc_int(hi) - dx, b.y};
        if (b.x != a.x) {
            p.y = td::trunc_int(x_at(a, b, lo) + 0.5);
            q.y = td::trunc_int(x_at(a, b, hi) + 0.5);
        }
        plot_use_pen(dc, cell == 0 ? line_pen : wrap_pen);
        segment(dc, box, p, q);
    }
}

void draw_curve_line(plat::hdc dc, const curve_window& w, const well_log* curve, const curve_scale& s,
                     const curve_pens& pens) {
    curve_place at(curve, w, s);
    if (!at.usable()) return;
    plat::rect widened = w.clip;
    widened.left -= 2;
    widened.right += 2;
    const plat::rect track{at.left(), at.top(), at.right(), at.bottom()};
    plat::rect before;
    const bool had_clip = plat::get_clip_rect(dc, &before);
    const plat::rect region = intersect(track, widened);
    plat::set_clip_rect(dc, &region);
    const plat::hgdiobj pen_before = plat::get_current_object(dc, plat::obj_pen);
    {
        pen_pair p(dc, pens);
        raster_line line(dc, at, rect_swap_mid(widened), p, pens.no_wrap);
        const float* v = curve->samples.data();
        for (int i = at.first(); i < at.last(); ++i) {
            if (is_null(v[i]) || is_null(v[i + 1])) {
                line.finish();
                continue;
            }
            if (!line.open()) line.start({at.x(v[i]), at.y(i)});
            line.add({at.x(v[i + 1]), at.y(i + 1)});
        }
        line.finish();
        plot_use_pen(dc, pen_before);
    }
    plat::set_clip_rect(dc, had_clip ? &before : nullptr);
}

void draw_curve_line_device(plat::hdc dc, const curve_window& w, const well_log* curve,
                            const curve_scale& s, const curve_pens& pens) {
    curve_place at(curve, w, s);
    if (!at.usable()) return;
    const plat::rect track{at.left(), at.top(), at.right(), at.bottom()};
    const clip_box box = rect_swap_mid(intersect(track, w.clip));
    const plat::hgdiobj pen_before = plat::get_current_object(dc, plat::obj_pen);
    pen_pair p(dc, pens);
    std::vector<plat::point> pending;
    auto flush = [&] {
        if (pending.size() >= 2) {
            plot_use_pen(dc, p.line);
            plot_polyline_clip(dc, pending.data(), int(pending.size()), &box);
        }
        pending.clear();
    };
    const float* v = curve->samples.data();
    for (int i = at.first(); i < at.last(); ++i) {
        if (is_null(v[i]) || is_null(v[i + 1])) {
            flush();
            continue;
        }
        const plat::point a{at.x(v[i]), at.y(i)}, b{at.x(v[i + 1]), at.y(i + 1)};
        if (inside(at, a) && inside(at, b)) {
            if (pending.empty()) pending.push_back(a);
            pending.push_back(b);
            if (int(pending.size()) >= device_chunk) {
                flush();
                pending.push_back(b);
            }
            continue;
        }
        flush();
        if (!pens.no_wrap) {
            draw_wrapped_segment(dc, a, b, track, intersect(track, w.clip), p.line, p.wrap);
        } else {
            plot_use_pen(dc, p.line);
            segment(dc, box, a, b);
        }
    }
    flush();
    plot_use_pen(dc, pen_before);
}
