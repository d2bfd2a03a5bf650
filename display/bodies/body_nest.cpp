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
#include <cmath>
#include <span>
#include <tuple>
#include <vector>

namespace {

using namespace body_walk;
double eff(const poly_point* p) { return double(p->y - p->shift); }

struct place {
    double x, e;
};

using ring_view = std::span<const place>;

// The outline as a ring: the top line forward, the bottom line backward.
void ring_of(const body_poly* b, std::vector<place>* places) {
    places->clear();
    for (const poly_point* p = first_node(&b->top); p; p = step(p, PLIST_NEXT)) places->push_back({p->x, eff(p)});
    for (const poly_point* p = last_node(&b->bottom); p; p = step(p, PLIST_PREV)) places->push_back({p->x, eff(p)});
}

double ring_area(ring_view ring) {
    double twice = 0;
    for (size_t i = 0; i < ring.size(); ++i) {
        const place& a = ring[i];
        const place& b = ring[(i + 1) % ring.size()];
        twice += a.x * b.e - b.x * a.e;
    }
    return std::fabs(twice) / 2;
}

// The two smallest depths where the ring crosses the vertical line at x;
// false when it crosses fewer than twice.
bool first_crossings_at(ring_view ring, double x, double* first, double* second) {
    size_t found = 0;
    for (size_t i = 0; i < ring.size(); ++i) {
        const place& a = ring[i];
        const place& b = ring[(i + 1) % ring.size()];
        if ((a.x < x) == (b.x < x)) continue;
        const double at = a.e + (x - a.x) / (b.x - a.x) * (b.e - a.e);
        if (found == 0 || at < *first) {
            if (found > 0) *second = *first;
            *first = at;
        } else if (found == 1 || at < *second) {
            *second = at;
        }
        ++found;
    }
    return found >= 2;
}

// A point strictly inside the ring: on the vertical line halfway between
// its two smallest positions, halfway between the first two crossings there.
bool inner_point(ring_view ring, place* out) {
    double x0 = 0, x1 = 0;
    bool one = false, two = false;
    for (const place& p : ring) {
        if (!one || p.x < x0) {
            if (one && x0 != p.x) x1 = x0, two = true;
            x0 = p.x;
            one = true;
        } else if (p.x != x0 && (!two || p.x < x1)) {
            x1 = p.x;
            two = true;
        }
    }
    if (!two) return false;
    const double x = (x0 + x1) / 2;
    double first = 0, second = 0;
    if (!first_crossings_at(ring, x, &first, &second)) return false;
    *out = {x, (first + second) / 2};
    return true;
}

bool ring_holds(ring_view ring, place p) {
    bool inside = false;
    for (size_t i = 0, j = ring.size() - 1; i < ring.size(); j = i++) {
        const place& a = ring[i];
        const place& b = ring[j];
        if ((a.x > p.x) != (b.x > p.x) && p.e < (b.e - a.e) * (p.x - a.x) / (b.x - a.x) + a.e) inside = !inside;
    }
    return inside;
}

// What a candidate parent is tested by, kept together and small: its box
// and area (its ring is made again from its body when a point lies in the box).
struct box {
    double pmin = 0, pmax = 0, emin = 0, emax = 0;
    double area = 0;
    const body_poly* body = nullptr;
};

struct outline {
    body_poly* body = nullptr;
    place inner{};
    bool has_inner = false;
    int parent = -1;
    int depth = 0;
    body_poly* placed = nullptr;
};

// Every outline's box and inner point.
struct outlines_of_list {
    std::vector<box> boxes;
    std::vector<outline> all;

    explicit outlines_of_list(plist* list) {
        const size_t count = static_cast<size_t>(plist_count(list));
        boxes.reserve(count);
        all.reserve(count);
        std::vector<place> ring;
        for (body_poly* b = first_body(list); b; b = next_body(b)) add(b, &ring);
    }

private:
    void add(body_poly* b, std::vector<place>* ring) {
        box x;
        x.body = b;
        ring_of(b, ring);
        const ring_view r(*ring);
        x.area = ring_area(r);
        for (size_t i = 0; i < r.size(); ++i) {
            const place& p = r[i];
            x.pmin = i ? std::min(x.pmin, p.x) : p.x;
            x.pmax = i ? std::max(x.pmax, p.x) : p.x;
            x.emin = i ? std::min(x.emin, p.e) : p.e;
            x.emax = i ? std::max(x.emax, p.e) : p.e;
        }
        outline o;
        o.body = b;
        o.has_inner = r.size() >= 3 && inner_point(r, &o.inner);
        boxes.push_back(x);
        all.push_back(o);
    }
};

// Outlines by the cells of a grid their bounding boxes cover: the indices of
// each cell's outlines, in the order of the outlines, one cell after another.
class box_grid {
public:
    explicit box_grid(const outlines_of_list& of) : of_(of) {
        const std::vector<box>& boxes = of.boxes;
        if (boxes.empty()) return;
        side_ = std::max<size_t>(1, static_cast<size_t>(std::sqrt(double(boxes.size()))));
        x0_ = boxes[0].pmin, x1_ = boxes[0].pmax, e0_ = boxes[0].emin, e1_ = boxes[0].emax;
        for (const box& b : boxes) {
            x0_ = std::min(x0_, b.pmin), x1_ = std::max(x1_, b.pmax);
            e0_ = std::min(e0_, b.emin), e1_ = std::max(e1_, b.emax);
        }
        starts_.assign(side_ * side_ + 1, 0);
        each_cell([this](size_t c, size_t) { ++starts_[c + 1]; });
        for (size_t c = 0; c < side_ * side_; ++c) starts_[c + 1] += starts_[c];
        members_.resize(starts_.back());
        std::vector<size_t> filled(starts_.begin(), starts_.end() - 1);
        each_cell([this, &filled](size_t c, size_t i) { members_[filled[c]++] = static_cast<int>(i); });
    }

    // The smallest outline larger than the one given whose inside holds its
    // inner point (ring: room for the candidates' rings).
    int parent_of(int index, std::vector<place>* ring) const {
        const outline& o = of_.all[size_t(index)];
        if (!o.has_inner) return -1;
        const place p = o.inner;
        const double area = of_.boxes[size_t(index)].area;
        const size_t c = cell(p.x, x0_, x1_) * side_ + cell(p.e, e0_, e1_);
        int best = -1;
        for (size_t m = starts_[c]; m < starts_[c + 1]; ++m) {
            const int k = members_[m];
            const box& b = of_.boxes[size_t(k)];
            if (k == index || b.area <= area || (best >= 0 && b.area >= of_.boxes[size_t(best)].area)) continue;
            if (p.x < b.pmin || p.x > b.pmax || p.e < b.emin || p.e > b.emax) continue;
            ring_of(b.body, ring);
            if (ring_holds(*ring, p)) best = k;
        }
        return best;
    }

private:
    size_t cell(double v, double lo, double hi) const {
        if (!(hi > lo)) return 0;
        const double f = (v - lo) / (hi - lo) * double(side_);
        return std::min(side_ - 1, static_cast<size_t>(std::clamp(f, 0.0, double(side_))));
    }

    // Calls fn(cell, outline) for every cell each outline's box covers, the
    // outlines in order.
    template <class Fn>
    void each_cell(Fn fn) const {
        for (size_t i = 0; i < of_.boxes.size(); ++i) {
            const box& b = of_.boxes[i];
            for (size_t cx = cell(b.pmin, x0_, x1_); cx <= cell(b.pmax, x0_, x1_); ++cx)
                for (size_t ce = cell(b.emin, e0_, e1_); ce <= cell(b.emax, e0_, e1_); ++ce) fn(cx * side_ + ce, i);
        }
    }

    const outlines_of_list& of_;
    size_t side_ = 1;
    double x0_ = 0, x1_ = 0, e0_ = 0, e1_ = 0;
    std::vector<size_t> starts_;   // where each cell's outlines begin in members_
    std::vector<int> members_;
};

} // namespace

// An outline goes into the children of the smallest outline that holds it,
// or to the top level; each level runs by smallest position, and at the
// same position the outline reaching the greater depth comes first.
void nest_bodies(plist* outlines, plist* bodies) {
    outlines_of_list of(outlines);
    std::vector<outline>& all = of.all;
    const box_grid grid(of);
    std::vector<place> ring;
    for (size_t i = 0; i < all.size(); ++i) all[i].parent = grid.parent_of(static_cast<int>(i), &ring);
    for (outline& o : all)
        for (int p = o.parent; p >= 0 && o.depth <= int(all.size()); p = all[size_t(p)].parent) ++o.depth;
    std::vector<size_t> order(all.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::sort(order.begin(), order.end(), [&all, &of](size_t a, size_t b) {
        const box& p = of.boxes[a];
        const box& q = of.boxes[b];
        return std::tie(all[a].depth, p.pmin, q.emax, a) < std::tie(all[b].depth, q.pmin, p.emax, b);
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
