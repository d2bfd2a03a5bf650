#include "display/curves/curve_line.h"

#include "display/timedepth/td_axes.h"
#include "display/timedepth/td_display_fields.h"
#include "display/tracks/track_pens.h"
#include "graphics/plot/plot_lines.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdlib>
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

// The raster drawer's polyline, a point a device row, and the wrap copies.
class raster_line {
  public:
    raster_line(plat::hdc dc, const curve_place& at, const clip_box& box, const pen_pair& pens, bool no_wrap)
        : dc_(dc), at_(at), box_(box), pens_(pens), no_wrap_(no_wrap) {}

    // The next row: the point of its first sample, which ends a full buffer
    // and begins the next one, and the point that stands for the row.
    void add_row(plat::point first, plat::point kept) {
        points_.push_back(first);
        if (int(points_.size()) > raster_chunk) {
            draw();
            points_.clear();
            points_.push_back(first);
        }
        points_.back() = kept;
    }

    // Draws what is pending and the wrap copies.
    void finish() {
        if (points_.size() >= 2) draw();
        points_.clear();
    }

  private:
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
    std::vector<plat::point> points_;
};

// A float's bits as an integer that orders as the float does (NaN aside;
// -0 comes before +0), so that a row's least and greatest values are found
// with integer compares, which the compiler does several at a time.
int32_t order_key(float x) {
    const int32_t bits = std::bit_cast<int32_t>(x);
    return bits ^ ((bits >> 31) & 0x7fffffff);
}

float of_order_key(int32_t key) {
    return std::bit_cast<float>(key ^ ((key >> 31) & 0x7fffffff));
}

// The first null sample of from..last, or last + 1. The first few samples
// are tested one by one, as nulls often come close together; after them
// blocks are tested whole, without stopping at a null, so that the test
// runs several values at a time, and the block that holds one is walked.
int next_null(const float* v, int from, int last) {
    constexpr int block = 64;
    constexpr int32_t null_bits = std::bit_cast<int32_t>(null_sample), exponent = 0x7f800000;
    int k = from;
    for (const int near = std::min(last + 1, from + 16); k < near; ++k)
        if (is_null(v[k])) return k;
    for (; last + 1 - k >= block; k += block) {
        int nulls = 0;
        for (int j = 0; j < block; ++j) {
            const int32_t bits = std::bit_cast<int32_t>(v[k + j]);
            nulls |= (bits == null_bits) | ((bits & exponent) == exponent); // null, infinite or NaN
        }
        if (nulls) break;
    }
    while (k <= last && !is_null(v[k]))
        ++k;
    return k;
}

// The least and greatest of values first..last, none of them null.
struct value_span {
    float low, high;
};

value_span span_of(const float* v, int first, int last) {
    int32_t low = order_key(v[first]), high = low;
    for (int k = first + 1; k <= last; ++k) {
        const int32_t key = order_key(v[k]);
        low = key < low ? key : low;
        high = key > high ? key : high;
    }
    return {of_order_key(low), of_order_key(high)};
}

// Of the samples first..last on one row, the x farthest from the centre
// line, the later on a tie; first_x is the x of the first.
class row_keeper {
  public:
    row_keeper(const curve_place& at, const well_log* curve)
        : at_(at), linear_(td::is_linear(curve)), centre_((at.left() + at.right()) / 2.0) {}

    int farthest(const float* v, int first, int last, int first_x) const {
        // On a linear scale x grows or falls with the value, so on a long
        // row the farthest is the x of the least or of the greatest value;
        // which of the two came later decides only a tie across the centre.
        if (linear_ && last - first >= short_row) {
            const value_span span = span_of(v, first, last);
            const int a = at_.x(span.low), b = at_.x(span.high);
            if (a == b || distance(a) != distance(b)) return distance(a) > distance(b) ? a : b;
        }
        int kept = first_x;
        for (int k = first + 1; k <= last; ++k) {
            const int x = at_.x(v[k]);
            if (distance(x) >= distance(kept)) kept = x;
        }
        return kept;
    }

  private:
    // Rows of no more samples than this are walked sample by sample, which
    // costs less than finding their span.
    static constexpr int short_row = 8;

    double distance(int x) const { return std::fabs(x - centre_); }

    const curve_place& at_;
    bool linear_;
    double centre_;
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

// Samples first..last, none of them null, row by row.
void add_rows(raster_line& line, const curve_place& at, const row_keeper& keeper, const float* v,
              int first, int last) {
    int guess = 1;
    for (int i = first; i <= last;) {
        const int y = at.y(i);
        const int end = at.row_end(i, last, y, guess);
        const int x = at.x(v[i]);
        line.add_row({x, y}, {keeper.farthest(v, i, end, x), y});
        guess = end - i;
        i = end + 1;
    }
}

// The visible samples; a null sample ends the polyline, and a sample
// between two nulls makes none.
void draw_rows(raster_line& line, const curve_place& at, const row_keeper& keeper, const float* v) {
    for (int i = at.first(); i <= at.last();) {
        const int null_at = next_null(v, i, at.last());
        if (null_at - i >= 2) {
            add_rows(line, at, keeper, v, i, null_at - 1);
            line.finish();
        }
        i = null_at + 1;
    }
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
        draw_rows(line, at, row_keeper(at, curve), curve->samples.data());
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
