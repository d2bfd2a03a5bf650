// The areas of two bodies and what they cover in common, stretch by
// stretch along the section.
#include "display/bodies/body_overlap.h"

#include <algorithm>
#include <array>
#include <cstddef>

namespace {

double depth_at(const poly_segment& s, double x) {
    return s.e0 + (double(s.e1) - s.e0) * ((x - s.x0) / (double(s.x1) - s.x0));
}

// One line of an outline as depth over position: its pieces that do not
// run straight down, by position. Stretches are looked up left to right.
class line_over {
  public:
    line_over(const std::vector<outline_piece>& body, bool top) {
        for (const outline_piece& p : body)
            if (p.top == top && p.segment.x0 < p.segment.x1) pieces_.push_back(p.segment);
        std::sort(pieces_.begin(), pieces_.end());
    }

    // The piece covering the stretch from a to b, or none.
    const poly_segment* over(double a, double b) {
        while (at_ < pieces_.size() && pieces_[at_].x1 <= a)
            ++at_;
        if (at_ == pieces_.size() || pieces_[at_].x0 > a || pieces_[at_].x1 < b) return nullptr;
        return &pieces_[at_];
    }

    void add_ends(std::vector<double>* xs) const {
        for (const poly_segment& s : pieces_)
            xs->insert(xs->end(), {double(s.x0), double(s.x1)});
    }

  private:
    std::vector<poly_segment> pieces_;
    size_t at_ = 0;
};

// A body over one stretch: the piece of its deeper line and of its
// shallower one (a simple body's lines do not cross inside a stretch).
struct band {
    const poly_segment* deep;
    const poly_segment* shallow;
};

band band_over(const poly_segment* top, const poly_segment* bottom, double middle) {
    if (depth_at(*top, middle) >= depth_at(*bottom, middle)) return {top, bottom};
    return {bottom, top};
}

// The position where two pieces meet strictly inside the stretch, if they
// do, added to the list.
void add_meeting(const poly_segment& p, const poly_segment& q, double a, double b,
                 std::vector<double>* at) {
    const double u = depth_at(p, a) - depth_at(q, a);
    const double v = depth_at(p, b) - depth_at(q, b);
    if ((u < 0 && v > 0) || (u > 0 && v < 0)) at->push_back(a + (b - a) * (u / (u - v)));
}

// The depth both bands cover at the position (negative where they miss).
double common_depth(const band& a, const band& b, double x) {
    return std::min(depth_at(*a.deep, x), depth_at(*b.deep, x)) -
           std::max(depth_at(*a.shallow, x), depth_at(*b.shallow, x));
}

// The integral of the positive part of a straight piece from u to v over
// a width.
double positive_area(double u, double v, double width) {
    if (u >= 0 && v >= 0) return (u + v) / 2 * width;
    if (u <= 0 && v <= 0) return 0;
    const double up = std::max(u, v), down = std::min(u, v);
    return up * up / (up - down) / 2 * width;
}

// What two bands cover in common over a stretch: the common depth is
// straight between the places where the deeper pieces or the shallower
// pieces meet.
double common_over(const band& a, const band& b, double from, double to) {
    std::vector<double> at{from, to};
    add_meeting(*a.deep, *b.deep, from, to, &at);
    add_meeting(*a.shallow, *b.shallow, from, to, &at);
    std::sort(at.begin(), at.end());
    double sum = 0;
    for (size_t i = 0; i + 1 < at.size(); ++i)
        sum += positive_area(common_depth(a, b, at[i]), common_depth(a, b, at[i + 1]),
                             at[i + 1] - at[i]);
    return sum;
}

// What a band covers over a stretch.
double area_over(const band& a, double from, double to) {
    return (depth_at(*a.deep, from) - depth_at(*a.shallow, from) + depth_at(*a.deep, to) -
            depth_at(*a.shallow, to)) /
           2 * (to - from);
}

} // namespace

body_areas areas_of(const std::vector<outline_piece>& a, const std::vector<outline_piece>& b) {
    std::array<line_over, 4> lines{line_over(a, true), line_over(a, false), line_over(b, true),
                                   line_over(b, false)};
    std::vector<double> xs;
    for (const line_over& l : lines)
        l.add_ends(&xs);
    std::sort(xs.begin(), xs.end());
    xs.erase(std::unique(xs.begin(), xs.end()), xs.end());
    body_areas sum{};
    for (size_t i = 0; i + 1 < xs.size(); ++i) {
        const double from = xs[i], to = xs[i + 1], middle = (from + to) / 2;
        std::array<const poly_segment*, 4> on{};
        for (size_t k = 0; k < lines.size(); ++k)
            on[k] = lines[k].over(from, to);
        const bool in_a = on[0] && on[1], in_b = on[2] && on[3];
        if (in_a) sum.first += area_over(band_over(on[0], on[1], middle), from, to);
        if (in_b) sum.second += area_over(band_over(on[2], on[3], middle), from, to);
        if (in_a && in_b)
            sum.common += common_over(band_over(on[0], on[1], middle),
                                      band_over(on[2], on[3], middle), from, to);
    }
    return sum;
}
