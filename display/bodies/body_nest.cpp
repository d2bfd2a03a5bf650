// Nesting outlines by containment. Outlines of the bodies never cross one
// another: two of them either share no inside at all, or one lies wholly
// inside the other. So an outline's parent is, of the larger outlines whose
// inside holds a point strictly inside it, the smallest. A grid over the
// section holds every outline in the cells its bounding box covers, and a
// point is tested only against the outlines of its own cell.
#include "display/bodies/body_build.h"

#include "display/bodies/body_walk.h"
#include "display/bodies/xsec_geometry.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <tuple>
#include <vector>

namespace {

using namespace body_walk;
double eff(const poly_point* p) { return double(p->y - p->shift); }

struct place {
    double x, e;
};

// The outline as a ring: the top line forward, the bottom line backward.
std::vector<place> ring_of(const body_poly* b) {
    std::vector<place> ring;
    for (const poly_point* p = first_node(&b->top); p; p = step(p, PLIST_NEXT)) ring.push_back({p->x, eff(p)});
    for (const poly_point* p = last_node(&b->bottom); p; p = step(p, PLIST_PREV)) ring.push_back({p->x, eff(p)});
    return ring;
}

// Twice the ring's signed area: positive where the ring runs forward
// (towards greater positions) along its lesser depths.
double twice_signed_area(const std::vector<place>& ring) {
    double twice = 0;
    for (size_t i = 0; i < ring.size(); ++i) {
        const place& a = ring[i];
        const place& b = ring[(i + 1) % ring.size()];
        twice += a.x * b.e - b.x * a.e;
    }
    return twice;
}

// Where the ring crosses the vertical line at x: the depth, and whether
// the ring runs there towards greater positions.
struct crossing {
    double e;
    bool forward;
};

// The ring's crossings of the vertical line at x, by depth.
std::vector<crossing> crossings_at(const std::vector<place>& ring, double x) {
    std::vector<crossing> at;
    for (size_t i = 0; i < ring.size(); ++i) {
        const place& a = ring[i];
        const place& b = ring[(i + 1) % ring.size()];
        if ((a.x < x) == (b.x < x)) continue;
        at.push_back({a.e + (x - a.x) / (b.x - a.x) * (b.e - a.e), b.x > a.x});
    }
    std::sort(at.begin(), at.end(), [](const crossing& p, const crossing& q) { return p.e < q.e; });
    return at;
}

// Halfway between the first two crossings of the vertical line at x, if
// the ring turns there as it does as a whole (turn: twice its signed area;
// where that is none, either way will do). Where lines meet at a well within the
// tolerance, each keeps its own point, so an outline may fold over itself
// by a hair beside the well; the ring turns the other way in the fold, and
// a point there lies in the neighbouring body.
bool inner_point_at(const std::vector<place>& ring, double x, double turn, place* out) {
    const std::vector<crossing> at = crossings_at(ring, x);
    if (at.size() < 2 || !(at[1].e > at[0].e) || (turn != 0 && at[0].forward != (turn > 0))) return false;
    *out = {x, (at[0].e + at[1].e) / 2};
    return true;
}

// A point strictly inside the ring: on the vertical line halfway across the
// widest stretch between two of its positions that follow each other,
// halfway between the first two crossings there; where that stretch is
// taken by a fold, on the next widest that is not (turn: twice the ring's
// signed area).
bool inner_point(const std::vector<place>& ring, double turn, place* out) {
    // Most outlines have a few nodes: their positions are sorted on the stack.
    std::array<double, 32> few;
    std::vector<double> many;
    double* xs = few.data();
    if (ring.size() > few.size()) {
        many.resize(ring.size());
        xs = many.data();
    }
    for (size_t i = 0; i < ring.size(); ++i) xs[i] = ring[i].x;
    std::sort(xs, xs + ring.size());
    size_t widest = 0;
    for (size_t i = 0; i + 1 < ring.size(); ++i)
        if (xs[i + 1] - xs[i] > xs[widest + 1] - xs[widest]) widest = i;
    if (!(xs[widest + 1] > xs[widest])) return false;
    if (inner_point_at(ring, (xs[widest] + xs[widest + 1]) / 2, turn, out)) return true;
    std::vector<size_t> by_width;
    for (size_t i = 0; i + 1 < ring.size(); ++i)
        if (i != widest && xs[i + 1] > xs[i]) by_width.push_back(i);
    std::sort(by_width.begin(), by_width.end(), [xs](size_t a, size_t b) {
        const double wa = xs[a + 1] - xs[a], wb = xs[b + 1] - xs[b];
        return wa != wb ? wa > wb : a < b;
    });
    for (size_t i : by_width)
        if (inner_point_at(ring, (xs[i] + xs[i + 1]) / 2, turn, out)) return true;
    return false;
}

bool ring_holds(const std::vector<place>& ring, place p) {
    bool inside = false;
    for (size_t i = 0, j = ring.size() - 1; i < ring.size(); j = i++) {
        const place& a = ring[i];
        const place& b = ring[j];
        if ((a.x > p.x) != (b.x > p.x) && p.e < (b.e - a.e) * (p.x - a.x) / (b.x - a.x) + a.e) inside = !inside;
    }
    return inside;
}

struct outline {
    body_poly* body = nullptr;
    std::vector<place> ring;
    double area = 0;
    double pmin = 0, pmax = 0, emin = 0, emax = 0;
    place inner{};
    bool has_inner = false;
    int parent = -1;
    int depth = 0;
    body_poly* placed = nullptr;
};

outline outline_of(body_poly* b) {
    outline o;
    o.body = b;
    o.ring = ring_of(b);
    const double turn = twice_signed_area(o.ring);
    o.area = std::fabs(turn) / 2;
    for (size_t i = 0; i < o.ring.size(); ++i) {
        const place& p = o.ring[i];
        o.pmin = i ? std::min(o.pmin, p.x) : p.x;
        o.pmax = i ? std::max(o.pmax, p.x) : p.x;
        o.emin = i ? std::min(o.emin, p.e) : p.e;
        o.emax = i ? std::max(o.emax, p.e) : p.e;
    }
    o.has_inner = o.ring.size() >= 3 && inner_point(o.ring, turn, &o.inner);
    return o;
}

// Outlines by the cells of a grid their bounding boxes cover.
class box_grid {
public:
    explicit box_grid(const std::vector<outline>& all) : all_(all) {
        if (all.empty()) return;
        side_ = std::max<size_t>(1, static_cast<size_t>(std::sqrt(double(all.size()))));
        x0_ = all[0].pmin, x1_ = all[0].pmax, e0_ = all[0].emin, e1_ = all[0].emax;
        for (const outline& o : all) {
            x0_ = std::min(x0_, o.pmin), x1_ = std::max(x1_, o.pmax);
            e0_ = std::min(e0_, o.emin), e1_ = std::max(e1_, o.emax);
        }
        cells_.resize(side_ * side_);
        for (size_t i = 0; i < all.size(); ++i) {
            const outline& o = all[i];
            for (size_t cx = cell(o.pmin, x0_, x1_); cx <= cell(o.pmax, x0_, x1_); ++cx)
                for (size_t ce = cell(o.emin, e0_, e1_); ce <= cell(o.emax, e0_, e1_); ++ce)
                    cells_[cx * side_ + ce].push_back(static_cast<int>(i));
        }
    }

    // The smallest outline larger than the one given whose inside holds its inner point.
    int parent_of(int index) const {
        const outline& o = all_[size_t(index)];
        if (!o.has_inner) return -1;
        const place p = o.inner;
        int best = -1;
        for (int k : cells_[cell(p.x, x0_, x1_) * side_ + cell(p.e, e0_, e1_)]) {
            const outline& c = all_[size_t(k)];
            if (k == index || c.area <= o.area || (best >= 0 && c.area >= all_[size_t(best)].area)) continue;
            if (p.x < c.pmin || p.x > c.pmax || p.e < c.emin || p.e > c.emax) continue;
            if (ring_holds(c.ring, p)) best = k;
        }
        return best;
    }

private:
    size_t cell(double v, double lo, double hi) const {
        if (!(hi > lo)) return 0;
        const double f = (v - lo) / (hi - lo) * double(side_);
        return std::min(side_ - 1, static_cast<size_t>(std::clamp(f, 0.0, double(side_))));
    }

    const std::vector<outline>& all_;
    size_t side_ = 1;
    double x0_ = 0, x1_ = 0, e0_ = 0, e1_ = 0;
    std::vector<std::vector<int>> cells_;
};

} // namespace

// An outline goes into the children of the smallest outline that holds it,
// or to the top level; each level runs by smallest position, and at the
// same position the outline reaching the greater depth comes first.
void nest_bodies(plist* outlines, plist* bodies) {
    std::vector<outline> all;
    all.reserve(static_cast<size_t>(plist_count(outlines)));
    for (body_poly* b = first_body(outlines); b; b = next_body(b)) all.push_back(outline_of(b));
    const box_grid grid(all);
    for (size_t i = 0; i < all.size(); ++i) all[i].parent = grid.parent_of(static_cast<int>(i));
    for (outline& o : all)
        for (int p = o.parent; p >= 0 && o.depth <= int(all.size()); p = all[size_t(p)].parent) ++o.depth;
    std::vector<size_t> order(all.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::sort(order.begin(), order.end(), [&all](size_t a, size_t b) {
        const outline& p = all[a];
        const outline& q = all[b];
        return std::tie(p.depth, p.pmin, q.emax, a) < std::tie(q.depth, q.pmin, p.emax, b);
    });
    // In that order in their list first, so that each leaves it from the head.
    for (size_t i : order) plist_move(all[i].body, PLIST_AFTER, plist_last(outlines), outlines);
    for (size_t i : order) {
        outline& o = all[i];
        plist* level = o.parent >= 0 && all[size_t(o.parent)].placed ? &all[size_t(o.parent)].placed->children : bodies;
        o.placed = static_cast<body_poly*>(plist_transfer(outlines, o.body, level));
        if (!o.placed) return;
    }
}
