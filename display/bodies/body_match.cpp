// Carrying a rebuilt tree's attributes over from the old tree: each new
// body matched with the old one sharing the most boundary segments.
#include "display/bodies/body_build.h"

#include "display/bodies/body_graph.h"
#include "display/bodies/body_tree.h"
#include "display/bodies/body_walk.h"
#include "display/bodies/cell_heads.h"
#include "display/bodies/xsec_geometry.h"
#include "store/base/errors.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <iterator>
#include <new>
#include <vector>

namespace {

using namespace body_walk;
using body_graph::cells_within;
using body_graph::cell_tolerances;
using body_graph::plane_graph;
using body_graph::whole;

void take_over(body_poly* b, const body_poly* old, const xsec_view* view, const body_point_index* points) {
    b->attribute = old->attribute;
    std::copy(std::begin(old->attr_ints), std::end(old->attr_ints), b->attr_ints);
    std::copy(std::begin(old->attr_floats), std::end(old->attr_floats), b->attr_floats);
    std::free(b->relations);
    b->relations = nullptr;
    b->relation_count = 0;
    body_relations(b, view, 1, points);
    for (int i = 0; i < b->relation_count && b->relations; ++i) {
        const int gap = static_cast<int>(b->relations[i].key + 0.001f);
        for (int k = 0; k < old->relation_count && old->relations; ++k)
            if (static_cast<int>(old->relations[k].key + 0.001f) == gap) b->relations[i].flag = old->relations[k].flag;
    }
}

void clear_attributes(body_poly* b) {
    b->attribute = poly_no_attribute;
    std::free(b->relations);
    b->relations = nullptr;
    b->relation_count = 0;
    std::fill(std::begin(b->attr_floats), std::end(b->attr_floats), 0.0f);
}

// The old tree's simple bodies by the boundary segments they have, for the
// matching of new bodies (poly_best_match2 by lookup instead of a walk). Two
// segments are one when both ends lie within the section's tolerance, the
// one its crossings are merged with: a crossing worked out again after a
// point moved and came back may lie a float's step from where it was.
struct old_bodies {
    struct held {
        const body_poly* body;
        size_t segments;   // its boundary segments
    };
    struct entry {
        poly_segment segment;
        uint32_t order;   // of its body in the old tree's walk
        int next;         // the entry made before it in its cell, or -1
    };
    body_tolerance near_by;
    std::vector<entry> entries;
    cell_heads by_cell;         // the last entry by the cell of the segment's first end
    std::vector<held> bodies;   // in the old tree's walk

    uint64_t key(float x, float e, int64_t dx = 0, int64_t de = 0) const {
        return plane_graph::cell_key(plane_graph::cell_of(x, cell_tolerances * near_by.position) + dx,
                                     plane_graph::cell_of(e, cell_tolerances * near_by.depth) + de);
    }
    bool same(const poly_segment& a, const poly_segment& b) const {
        return std::fabs(double(a.x0) - b.x0) <= near_by.position && std::fabs(double(a.x1) - b.x1) <= near_by.position &&
               std::fabs(double(a.e0) - b.e0) <= near_by.depth && std::fabs(double(a.e1) - b.e1) <= near_by.depth;
    }

    void add(const body_poly* first) {
        for (const body_poly* b = first; b; b = next_body(b)) {
            if (b->simple) {
                const std::vector<poly_segment> segments = poly_boundary_segments(b);
                const auto order = static_cast<uint32_t>(bodies.size());
                bodies.push_back({b, segments.size()});
                for (const poly_segment& s : segments) {
                    const int at = static_cast<int>(entries.size());
                    entries.push_back({s, order, by_cell.push(key(s.x0, s.e0), at)});
                }
            }
            add(first_body(&b->children));
        }
    }

    // A segment's ends are ordered by position, then depth; a segment in a
    // gap whose ends lie within the tolerance in position (a line stepping
    // straight down, cut where others cross it) may have them the other way
    // round once its nodes are worked out again a float's step apart.
    bool ends_may_swap(const poly_segment& s) const {
        return std::fabs(double(s.x1) - s.x0) <= 2 * near_by.position && !(s.x0 == s.x1 && whole(s.x0));
    }

    // The bodies holding a segment like this one, each once, added to orders.
    void holders(const poly_segment& s, std::vector<size_t>* orders) const {
        const size_t from = orders->size();
        const auto look = [&](const poly_segment& like) {
            const auto [x0, x1] = cells_within(like.x0, near_by.position);
            const auto [e0, e1] = cells_within(like.e0, near_by.depth);
            for (int64_t dx = x0; dx <= x1; ++dx)
                for (int64_t de = e0; de <= e1; ++de) {
                    for (int i = by_cell.head(key(like.x0, like.e0, dx, de)); i >= 0; i = entries[size_t(i)].next) {
                        const entry& e = entries[size_t(i)];
                        if (same(e.segment, like) &&
                            std::find(orders->begin() + long(from), orders->end(), e.order) == orders->end())
                            orders->push_back(e.order);
                    }
                }
        };
        look(s);
        if (ends_may_swap(s)) look({s.x1, s.e1, s.x0, s.e0});
    }

    // The old body that matches best, of equal matches the first in the old
    // tree's walk; with the share of the new body's segments it holds, and
    // whether another body holds as many.
    const body_poly* best_match(const body_poly* b, float* best, bool* tied) const {
        const std::vector<poly_segment> mine = poly_boundary_segments(b);
        std::vector<size_t> orders;   // once per shared segment
        for (const poly_segment& s : mine) holders(s, &orders);
        // A run of one body is its count of shared segments.
        std::sort(orders.begin(), orders.end());
        const held* match = nullptr;
        *best = 0;
        *tied = false;
        for (size_t i = 0, next = 0; i < orders.size(); i = next) {
            while (next < orders.size() && orders[next] == orders[i]) ++next;
            const held& candidate = bodies[orders[i]];
            const float score =
                static_cast<float>(next - i) / static_cast<float>(std::max(mine.size(), candidate.segments));
            if (poly_better_match(score, candidate.segments, *best, match ? match->segments : 0)) {
                *tied = score == *best;
                *best = score;
                match = &candidate;
            } else if (score == *best) {
                *tied = true;
            }
        }
        return match ? match->body : nullptr;
    }
};

// A body keeps what the old one had when it holds more than half of its
// segments, or exactly half and no other old body holds as many (a point
// moved across a line leaves the body on its other side half its outline).
bool keeps_attributes(float share, bool tied) { return share > 0.5f || (share == 0.5f && !tied); }

bool transfer_walk(body_poly* first, const old_bodies& old, const xsec_view* view, const body_point_index* points) {
    for (body_poly* b = first; b; b = next_body(b)) {
        if (b->simple == 1) {
            float best = 0;
            bool tied = false;
            const body_poly* match = old.best_match(b, &best, &tied);
            if (match && keeps_attributes(best, tied)) take_over(b, match, view, points);
            else clear_attributes(b);
            if (err_code()) return false;
        }
        if (!transfer_walk(first_body(&b->children), old, view, points)) return false;
    }
    return true;
}

} // namespace

void transfer_body_attrs(body_poly* new_first, body_poly* old_first, const xsec_view* view) {
    try {
        old_bodies old;
        old.near_by = body_tolerance_of(view && view->xs ? view->xs->correlations : nullptr);
        old.add(old_first);
        const body_point_index points(view && view->xs ? view->xs->correlations : nullptr);
        transfer_walk(new_first, old, view, &points);
    } catch (const std::bad_alloc&) {
        err_set("transfer_body_attrs", ERR_MEMORY, "", nullptr);
    }
}
