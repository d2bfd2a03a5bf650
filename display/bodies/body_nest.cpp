// Nesting outlines by containment. Outlines of the bodies never cross one
// another: two of them either share no inside at all, or one lies wholly
// inside the other. So an outline's parent is, of the larger outlines whose
// inside holds a point strictly inside it, the smallest. A grid over the
// section holds every outline in the cells its bounding box covers, and a
// point is tested only against the outlines of its own cell, and against
// an outline of many nodes only through the edges that reach its position.
#include "display/bodies/body_build.h"

#include "display/bodies/body_walk.h"
#include "display/bodies/sorted_runs.h"
#include "display/bodies/xsec_geometry.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <functional>
#include <span>
#include <tuple>
#include <vector>

namespace {

using namespace body_walk;

struct place {
    double x, e;
};

// A node's place as the node has it: a float position and effective depth,
// read as doubles.
struct node_place {
    float x, e;
    operator place() const { return {x, e}; }
};

using ring_view = std::span<const node_place>;

// The outline as a ring, added to the places: the top line forward, the
// bottom line backward.
void add_ring(const body_poly* b, std::vector<node_place>* places) {
    for (const poly_point* p = first_node(&b->top); p; p = step(p, PLIST_NEXT)) places->push_back({p->x, p->y - p->shift});
    for (const poly_point* p = last_node(&b->bottom); p; p = step(p, PLIST_PREV)) places->push_back({p->x, p->y - p->shift});
}

// Twice the ring's signed area: positive where the ring runs forward
// (towards greater positions) along its lesser depths.
double twice_signed_area(ring_view ring) {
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

// The two least depths where the ring crosses the vertical line at x, or
// false where it crosses it fewer than twice.
bool first_two_crossings(ring_view ring, double x, crossing* first, crossing* second) {
    size_t found = 0;
    for (size_t i = 0; i < ring.size(); ++i) {
        const place& a = ring[i];
        const place& b = ring[(i + 1) % ring.size()];
        if ((a.x < x) == (b.x < x)) continue;
        const crossing at{a.e + (x - a.x) / (b.x - a.x) * (b.e - a.e), b.x > a.x};
        if (found == 0 || at.e < first->e) {
            *second = *first;
            *first = at;
        } else if (found == 1 || at.e < second->e) {
            *second = at;
        }
        ++found;
    }
    return found >= 2;
}

// Halfway between the first two crossings of the vertical line at x, if
// the ring turns there as it does as a whole (turn: twice its signed area;
// where that is none, either way will do), and how far apart the two
// crossings lie. Where lines meet at a well within the tolerance, each
// keeps its own point, so an outline may fold over itself by a hair beside
// the well; the ring turns the other way in the fold, and a point there
// lies in the neighbouring body.
bool inner_point_at(ring_view ring, double x, double turn, place* out, double* thickness) {
    crossing first{}, second{};
    if (!first_two_crossings(ring, x, &first, &second)) return false;
    if (!(second.e > first.e) || (turn != 0 && first.forward != (turn > 0))) return false;
    *out = {x, (first.e + second.e) / 2};
    *thickness = second.e - first.e;
    return true;
}

// How many stretches are tried for a point where the ring is thick before
// the thickest of them is taken.
constexpr size_t stretches_tried = 32;

// A point strictly inside the ring: on the vertical line halfway across one
// of the stretches between two of its positions that follow each other,
// halfway between the first two crossings there; of the widest stretches,
// the first where the ring is thick (see nest_bodies), else the thickest
// of them; a stretch taken by a fold is passed over (turn: twice the ring's
// signed area).
// Sorts a ring's positions. The top line runs forward to the rightmost
// place and the bottom one back, so that they mostly come as a few runs up
// and then a few down: the part after the rightmost place turned round, and
// all merged.
void sort_ring_positions(double* xs, size_t n) {
    if (n < 2) return;
    std::reverse(std::max_element(xs, xs + n) + 1, xs + n);
    sort_runs(xs, xs + n, std::less<>());
}

bool inner_point(ring_view ring, double turn, double thick, place* out) {
    // Most outlines have a few nodes: their positions are sorted on the stack.
    std::array<double, 32> few;
    std::vector<double> many;
    double* xs = few.data();
    if (ring.size() > few.size()) {
        many.resize(ring.size());
        xs = many.data();
    }
    for (size_t i = 0; i < ring.size(); ++i) xs[i] = ring[i].x;
    sort_ring_positions(xs, ring.size());
    size_t widest = 0;
    for (size_t i = 0; i + 1 < ring.size(); ++i)
        if (xs[i + 1] - xs[i] > xs[widest + 1] - xs[widest]) widest = i;
    if (!(xs[widest + 1] > xs[widest])) return false;
    double best = -1;
    const auto try_stretch = [&](size_t i) {
        place at{};
        double thickness = 0;
        if (!inner_point_at(ring, (xs[i] + xs[i + 1]) / 2, turn, &at, &thickness) || !(thickness > best)) return false;
        best = thickness;
        *out = at;
        return thickness > thick;
    };
    if (try_stretch(widest)) return true;
    std::vector<size_t> by_width;
    for (size_t i = 0; i + 1 < ring.size(); ++i)
        if (i != widest && xs[i + 1] > xs[i]) by_width.push_back(i);
    const auto wider = [xs](size_t a, size_t b) {
        const double wa = xs[a + 1] - xs[a], wb = xs[b + 1] - xs[b];
        return wa != wb ? wa > wb : a < b;
    };
    const size_t tried = std::min(by_width.size(), stretches_tried);
    std::partial_sort(by_width.begin(), by_width.begin() + long(tried), by_width.end(), wider);
    for (size_t k = 0; k < by_width.size(); ++k) {
        if (k == tried) std::sort(by_width.begin() + long(tried), by_width.end(), wider);
        if (try_stretch(by_width[k]) || (k + 1 >= tried && best >= 0)) return true;
    }
    return best >= 0;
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

// The edges of a ring of many nodes by the slabs of positions they span,
// so that whether the ring holds a point is asked of the edges whose
// positions reach the point's alone, as ring_holds asks it of each. A ring
// whose edges span many slabs each (few nodes, or long edges) is not
// indexed: it is read whole.
class ring_slabs {
  public:
    // Rings of fewer nodes are read whole.
    static constexpr size_t least_nodes = 64;
    // The most slab entries an index holds for each of the ring's edges.
    static constexpr size_t entries_per_edge = 8;

    ring_slabs() = default;
    explicit ring_slabs(ring_view ring) {
        if (ring.size() < least_nodes) return;
        double lo = ring[0].x, hi = ring[0].x;
        for (const node_place& p : ring) lo = std::min(lo, double(p.x)), hi = std::max(hi, double(p.x));
        if (!(hi > lo)) return;
        x0_ = lo, x1_ = hi, slabs_ = ring.size();
        size_t entries = 0;
        each_edge(ring, [&](size_t from, size_t to, uint32_t) { entries += to - from + 1; });
        if (entries > entries_per_edge * ring.size()) return;
        first_.assign(slabs_ + 1, 0);
        each_edge(ring, [&](size_t from, size_t to, uint32_t) {
            for (size_t k = from; k <= to; ++k) ++first_[k + 1];
        });
        for (size_t k = 1; k < first_.size(); ++k) first_[k] += first_[k - 1];
        std::vector<uint32_t> next(first_.begin(), first_.end() - 1);
        edges_.resize(first_.back());
        each_edge(ring, [&](size_t from, size_t to, uint32_t i) {
            for (size_t k = from; k <= to; ++k) edges_[next[k]++] = i;
        });
    }

    bool indexed() const { return !first_.empty(); }

    // As ring_holds, over the edges whose positions reach the point's.
    bool holds(ring_view ring, place p) const {
        if (!(p.x >= x0_ && p.x <= x1_)) return false;
        bool inside = false;
        const size_t k = slab(p.x);
        for (uint32_t at = first_[k]; at < first_[k + 1]; ++at) {
            const size_t i = edges_[at];
            const place a = ring[i];
            const place b = ring[i == 0 ? ring.size() - 1 : i - 1];
            if ((a.x > p.x) != (b.x > p.x) && p.e < (b.e - a.e) * (p.x - a.x) / (b.x - a.x) + a.e) inside = !inside;
        }
        return inside;
    }

  private:
    size_t slab(double x) const {
        const double f = (x - x0_) / (x1_ - x0_) * double(slabs_);
        if (!(f > 0)) return 0;   // no number too
        return std::min(slabs_ - 1, static_cast<size_t>(std::min(f, double(slabs_))));
    }
    // Each edge (node i and the one before it) with the slabs it spans.
    template <class Take>
    void each_edge(ring_view ring, Take take) const {
        for (size_t i = 0; i < ring.size(); ++i) {
            const double a = ring[i].x, b = ring[i == 0 ? ring.size() - 1 : i - 1].x;
            take(slab(std::min(a, b)), slab(std::max(a, b)), uint32_t(i));
        }
    }

    double x0_ = 0, x1_ = 0;
    size_t slabs_ = 0;
    std::vector<uint32_t> first_;
    std::vector<uint32_t> edges_;
};

// An outline's extent and area, apart from the rest of it: the search for a
// parent reads these of many outlines and the ring of a few.
struct extent {
    double area = 0;
    float pmin = 0, pmax = 0, emin = 0, emax = 0;
    bool holds(place p) const { return p.x >= pmin && p.x <= pmax && p.e >= emin && p.e <= emax; }
};

struct outline {
    body_poly* body = nullptr;
    uint32_t first = 0, count = 0;   // its ring among the places
    place inner{};
    bool has_inner = false;
    int parent = -1;
    int depth = 0;
    body_poly* placed = nullptr;
};

// The outlines of the list, their extents and their rings.
struct outlines_of {
    std::vector<outline> all;
    std::vector<extent> extents;
    std::vector<node_place> places;

    // The least thickness of a ring at its inner point (see nest_bodies).
    double thick = 0;

    outlines_of(plist* list, double thick_enough) : thick(thick_enough) {
        const auto count = static_cast<size_t>(plist_count(list));
        all.reserve(count);
        extents.reserve(count);
        for (body_poly* b = first_body(list); b; b = next_body(b)) add(b);
    }

    ring_view ring(size_t i) const { return {places.data() + all[i].first, all[i].count}; }

    void add(body_poly* b) {
        outline o;
        o.body = b;
        const size_t first = places.size();
        add_ring(b, &places);
        o.first = uint32_t(first);
        o.count = uint32_t(places.size() - first);
        const ring_view r{places.data() + o.first, o.count};
        const double turn = twice_signed_area(r);
        extent x;
        x.area = std::fabs(turn) / 2;
        for (size_t i = 0; i < r.size(); ++i) {
            const node_place& p = r[i];
            x.pmin = i ? std::min(x.pmin, p.x) : p.x;
            x.pmax = i ? std::max(x.pmax, p.x) : p.x;
            x.emin = i ? std::min(x.emin, p.e) : p.e;
            x.emax = i ? std::max(x.emax, p.e) : p.e;
        }
        o.has_inner = r.size() >= 3 && inner_point(r, turn, thick, &o.inner);
        all.push_back(o);
        extents.push_back(x);
    }
};

// Outlines by the cells of a grid their bounding boxes cover, each cell's
// outlines in a run of one array, in the order of the outlines.
class box_grid {
public:
    explicit box_grid(const outlines_of& of) : of_(of) {
        const std::vector<extent>& all = of.extents;
        if (all.empty()) return;
        side_ = std::max<size_t>(1, static_cast<size_t>(std::sqrt(double(all.size()))));
        x0_ = all[0].pmin, x1_ = all[0].pmax, e0_ = all[0].emin, e1_ = all[0].emax;
        for (const extent& o : all) {
            x0_ = std::min(x0_, double(o.pmin)), x1_ = std::max(x1_, double(o.pmax));
            e0_ = std::min(e0_, double(o.emin)), e1_ = std::max(e1_, double(o.emax));
        }
        slabs_.resize(all.size());
        slabs_made_.assign(all.size(), false);
        first_.assign(side_ * side_ + 1, 0);
        each_cell([this](size_t c, size_t) { ++first_[c + 1]; });
        for (size_t c = 1; c < first_.size(); ++c) first_[c] += first_[c - 1];
        std::vector<size_t> next(first_.begin(), first_.end() - 1);
        in_cells_.resize(first_.back());
        each_cell([&](size_t c, size_t i) { in_cells_[next[c]++] = static_cast<int>(i); });
    }

    // The smallest outline larger than the one given whose inside holds its
    // inner point (of equal ones, the one with the smaller id).
    int parent_of(int index) const {
        const outline& o = of_.all[size_t(index)];
        if (!o.has_inner) return -1;
        const place p = o.inner;
        const double area = of_.extents[size_t(index)].area;
        const size_t c = cell(p.x, x0_, x1_) * side_ + cell(p.e, e0_, e1_);
        int best = -1;
        double best_area = 0;
        for (size_t at = first_[c]; at < first_[c + 1]; ++at) {
            const int k = in_cells_[at];
            const extent& x = of_.extents[size_t(k)];
            if (k == index || x.area <= area || (best >= 0 && !first_of(x.area, k, best_area, best))) continue;
            if (!x.holds(p)) continue;
            const ring_slabs& slabs = slabs_of(size_t(k));
            if (slabs.indexed() ? slabs.holds(of_.ring(size_t(k)), p) : ring_holds(of_.ring(size_t(k)), p))
                best = k, best_area = x.area;
        }
        return best;
    }

private:
    // The slabs of an outline of many nodes, made the first time a point
    // is tried against it: most outlines hold no other's point.
    const ring_slabs& slabs_of(size_t k) const {
        if (!slabs_made_[k] && of_.all[k].count >= ring_slabs::least_nodes) slabs_[k] = ring_slabs(of_.ring(k));
        slabs_made_[k] = true;
        return slabs_[k];
    }

    // Of outlines of equal area, the one with the smaller id.
    bool first_of(double area, int k, double best_area, int best) const {
        return area < best_area || (area == best_area && of_.all[size_t(k)].body->id < of_.all[size_t(best)].body->id);
    }

    size_t cell(double v, double lo, double hi) const {
        if (!(hi > lo)) return 0;
        const double f = (v - lo) / (hi - lo) * double(side_);
        return std::min(side_ - 1, static_cast<size_t>(std::clamp(f, 0.0, double(side_))));
    }

    // Calls take with each cell an outline's box covers and the outline.
    template <class Take>
    void each_cell(Take take) const {
        for (size_t i = 0; i < of_.extents.size(); ++i) {
            const extent& o = of_.extents[i];
            for (size_t cx = cell(o.pmin, x0_, x1_); cx <= cell(o.pmax, x0_, x1_); ++cx)
                for (size_t ce = cell(o.emin, e0_, e1_); ce <= cell(o.emax, e0_, e1_); ++ce) take(cx * side_ + ce, i);
        }
    }

    const outlines_of& of_;
    mutable std::vector<ring_slabs> slabs_;   // by outline, its edges by slab where it has many nodes
    mutable std::vector<bool> slabs_made_;
    size_t side_ = 1;
    double x0_ = 0, x1_ = 0, e0_ = 0, e1_ = 0;
    std::vector<size_t> first_;   // by cell, where its outlines start
    std::vector<int> in_cells_;
};

} // namespace

// An outline goes into the children of the smallest outline that holds it,
// or to the top level; each level runs by smallest position, and at the
// same position the outline reaching the greater depth comes first, then
// the one with the smaller id (the order the outlines were traced in, which
// their list need not keep).
//
// The outlines agree with the graph they were traced from up to a node at
// a well, where each line keeps its own point, within the depth tolerance
// of the place the outlines share (see body_trace.cpp). So the point an
// outline is tried at lies where the ring is more than four depth
// tolerances thick, more than one from where the graph's face ends on
// either side, where a neighbour's outline cannot reach: in a sliver of two
// lines meeting at a well, a neighbour ending on the other line's point
// there crosses the sliver, and the outline would be nested in it.
void nest_bodies(plist* outlines, plist* bodies, double depth_tolerance) {
    outlines_of of(outlines, 4 * depth_tolerance);
    std::vector<outline>& all = of.all;
    {
        const box_grid grid(of);
        for (size_t i = 0; i < all.size(); ++i) all[i].parent = grid.parent_of(static_cast<int>(i));
    }
    for (outline& o : all)
        for (int p = o.parent; p >= 0 && o.depth <= int(all.size()); p = all[size_t(p)].parent) ++o.depth;
    // Sorted by keys of their own, read in one stretch.
    struct place_in_level {
        int depth;
        float pmin, emax;
        int32_t id;
        size_t index;
        bool operator<(const place_in_level& o) const {
            return std::tie(depth, pmin, o.emax, id) < std::tie(o.depth, o.pmin, emax, o.id);
        }
    };
    std::vector<place_in_level> keys(all.size());
    for (size_t i = 0; i < all.size(); ++i)
        keys[i] = {all[i].depth, of.extents[i].pmin, of.extents[i].emax, all[i].body->id, i};
    std::sort(keys.begin(), keys.end());
    std::vector<size_t> order(all.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = keys[i].index;
    keys = {};
    // In that order in their list first, so that each leaves it from the head.
    for (size_t i : order) plist_move(all[i].body, PLIST_AFTER, plist_last(outlines), outlines);
    for (size_t i : order) {
        outline& o = all[i];
        plist* level = o.parent >= 0 && all[size_t(o.parent)].placed ? &all[size_t(o.parent)].placed->children : bodies;
        o.placed = static_cast<body_poly*>(plist_transfer(outlines, o.body, level));
        if (!o.placed) return;
    }
}
