// Carrying a rebuilt tree's attributes over from the old tree: each new
// body matched with the old one sharing the most boundary segments, or,
// where none shares more than half, with the one a move reshaped into it;
// a body matched with none takes what a body an earlier rebuild lost had,
// when it is that body come back (lost_bodies).
#include "display/bodies/body_build.h"

#include "display/bodies/body_graph.h"
#include "display/bodies/body_overlap.h"
#include "display/bodies/body_tree.h"
#include "display/bodies/body_walk.h"
#include "display/bodies/cell_heads.h"
#include "display/bodies/xsec_geometry.h"
#include "store/base/errors.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <iterator>
#include <new>
#include <span>
#include <tuple>
#include <unordered_map>
#include <vector>

namespace {

using namespace body_walk;
using body_graph::cell_tolerances;
using body_graph::cells_within;
using body_graph::eff;
using body_graph::plane_graph;
using body_graph::whole;

void clear_attributes(body_poly* b) {
    b->attribute = poly_no_attribute;
    std::free(b->relations);
    b->relations = nullptr;
    b->relation_count = 0;
    std::fill(std::begin(b->attr_floats), std::end(b->attr_floats), 0.0f);
}

// A boundary segment of a body, and whether it lies on its top line (the
// body below it) or its bottom line (the body above it): a piece of its
// outline as the common area reads it.
using sided_segment = outline_piece;

// The body's boundary segments as poly_boundary_segments gives them (ends
// ordered, none of no length), each with its side, in outline order, after
// those in the vector.
void add_sided_segments(const body_poly* b, std::vector<sided_segment>* out) {
    for (const plist* line : {&b->top, &b->bottom})
        for (const poly_point* p = first_node(line); p && step(p, PLIST_NEXT); p = step(p, PLIST_NEXT)) {
            const poly_point* q = step(p, PLIST_NEXT);
            poly_segment s{p->x, eff(p), q->x, eff(q)};
            if (s.x0 == s.x1 && s.e0 == s.e1) continue;
            if (std::tie(s.x1, s.e1) < std::tie(s.x0, s.e0)) s = {s.x1, s.e1, s.x0, s.e0};
            out->push_back({s, line == &b->top});
        }
}

// An old body holding a segment of the new one, and whether it holds it on
// the same side (both bodies lie on one side of it).
struct holding {
    uint32_t order;
    bool same_side;
    bool operator<(const holding& o) const { return order < o.order; }
};

// The well gap a relation entry stands for.
int gap_of(const strat_relation& r) { return static_cast<int>(r.key + 0.001f); }

// Whether two outlines have no stretch of positions in common (a quick
// look before their common area).
bool apart(const std::vector<outline_piece>& a, const std::vector<outline_piece>& b) {
    const auto span = [](const std::vector<outline_piece>& pieces) {
        float from = INFINITY, to = -INFINITY;
        for (const outline_piece& p : pieces)
            from = std::min(from, p.segment.x0), to = std::max(to, p.segment.x1);
        return std::pair{from, to};
    };
    const auto [a0, a1] = span(a);
    const auto [b0, b1] = span(b);
    return !(a0 < b1 && b0 < a1);
}

// The lines the body's top line runs along, in order, then those of its
// bottom line, as one number: a point moved reshapes a body and keeps its
// number; a line put in or taken away, or a body along other lines, has
// another, but for a chance (the matching then tells them apart by area).
uint32_t lines_of(const body_poly* b) {
    uint64_t sum = 0x9e3779b97f4a7c15u;
    const auto mix = [&sum](uint64_t v) { sum = (sum ^ v) * 0x100000001b3u + (sum >> 29); };
    for (const plist* line : {&b->top, &b->bottom}) {
        const poly_point* last = nullptr;
        for (const poly_point* p = first_node(line); p; last = p, p = step(p, PLIST_NEXT))
            if (!last || p->corr_key != last->corr_key) mix(uint32_t(p->corr_key));
        mix(~uint64_t{0});
    }
    return static_cast<uint32_t>(sum ^ (sum >> 32));
}

// The nodes of the body's outline that stand for points of lines (the
// others are places where lines cross).
template <class Fn>
void each_point_node(const body_poly* b, Fn fn) {
    for (const plist* line : {&b->top, &b->bottom})
        for (const poly_point* p = first_node(line); p; p = step(p, PLIST_NEXT))
            if (p->point) fn(p);
}

uint32_t points_of(const body_poly* b) {
    uint32_t n = 0;
    each_point_node(b, [&n](const poly_point*) { ++n; });
    return n;
}

} // namespace

// The old tree's simple bodies by the boundary segments they have, for the
// matching of new bodies (poly_best_match2 by lookup instead of a walk). Two
// segments are one when both ends lie within the section's tolerance, the
// one its crossings are merged with: a crossing worked out again after a
// point moved and came back may lie a float's step from where it was.
struct old_bodies {
    struct held {
        uint32_t first;      // its first entry; the others follow it
        uint32_t segments;   // its boundary segments
        uint32_t first_code; // its first relation code; the others follow it
        uint32_t codes;
        int32_t attribute;
        int32_t attr_ints[2];
        float attr_floats[3];
        uint32_t lines;      // lines_of the body
        uint32_t points;     // points_of the body
        uint32_t first_place; // the place of its first node standing for a point of a line; the others follow it
        int32_t id;
    };
    // A node of a body standing for a point of a line: where it is, and
    // the line.
    struct place {
        float x, e;
        int32_t line;
        bool operator<(const place& o) const { return std::tie(x, e, line) < std::tie(o.x, o.e, o.line); }
    };
    struct code {
        int gap;
        char flag;
    };
    struct entry {
        poly_segment segment;
        uint32_t order : 31;   // of its body in the old tree's walk
        uint32_t top : 1;      // on the body's top line
        int next;              // the entry made before it in its cell, or -1
    };
    body_tolerance near_by;
    std::vector<entry> entries;
    cell_heads by_cell;         // the last entry by the cell of the segment's first end
    // The bodies by a digest of their segments, made as far as the bodies
    // go when first needed (with_very_segments).
    mutable std::unordered_multimap<uint64_t, uint32_t> by_digest;
    mutable size_t digested = 0;
    std::vector<held> bodies;   // in the old tree's walk
    std::vector<code> codes;    // of the bodies' relations, by body
    std::vector<place> places;  // of the bodies' nodes standing for points of lines, by body, each body's in order

    uint64_t key(float x, float e, int64_t dx = 0, int64_t de = 0) const {
        return plane_graph::cell_key(plane_graph::cell_of(x, cell_tolerances * near_by.position) + dx,
                                     plane_graph::cell_of(e, cell_tolerances * near_by.depth) + de);
    }
    bool same(const poly_segment& a, const poly_segment& b) const {
        return std::fabs(double(a.x0) - b.x0) <= near_by.position && std::fabs(double(a.x1) - b.x1) <= near_by.position &&
               std::fabs(double(a.e0) - b.e0) <= near_by.depth && std::fabs(double(a.e1) - b.e1) <= near_by.depth;
    }

    // The old tree's simple bodies with their segments and attributes, in
    // the tree's walk.
    void take(const body_poly* first, std::vector<sided_segment>* segments) {
        for (const body_poly* b = first; b; b = next_body(b)) {
            if (b->simple) keep(b, segments);
            take(first_body(&b->children), segments);
        }
    }

    void keep(const body_poly* b, std::vector<sided_segment>* segments) {
        segments->clear();
        add_sided_segments(b, segments);
        const auto order = static_cast<uint32_t>(bodies.size());
        held h{uint32_t(entries.size()), uint32_t(segments->size()), uint32_t(codes.size()), 0, b->attribute, {}, {},
               lines_of(b), points_of(b), uint32_t(places.size()), b->id};
        each_point_node(b, [this](const poly_point* p) { places.push_back({p->x, float(eff(p)), p->corr_key}); });
        std::sort(places.begin() + h.first_place, places.end());
        std::copy(std::begin(b->attr_ints), std::end(b->attr_ints), h.attr_ints);
        std::copy(std::begin(b->attr_floats), std::end(b->attr_floats), h.attr_floats);
        for (int k = 0; k < b->relation_count && b->relations; ++k, ++h.codes)
            codes.push_back({gap_of(b->relations[k]), b->relations[k].flag});
        bodies.push_back(h);
        for (const sided_segment& s : *segments) entries.push_back({s.segment, order, s.top, -1});
    }

    // A body of another table, with its segments and codes, after those
    // of this one (not indexed).
    void adopt(const old_bodies& from, const held& body) {
        held h = body;
        h.first = uint32_t(entries.size());
        h.first_code = uint32_t(codes.size());
        h.first_place = uint32_t(places.size());
        places.insert(places.end(), from.places.begin() + body.first_place,
                      from.places.begin() + body.first_place + body.points);
        const auto order = static_cast<uint32_t>(bodies.size());
        for (uint32_t i = body.first; i < body.first + body.segments; ++i)
            entries.push_back({from.entries[i].segment, order, from.entries[i].top, -1});
        codes.insert(codes.end(), from.codes.begin() + body.first_code,
                     from.codes.begin() + body.first_code + body.codes);
        bodies.push_back(h);
    }

    // Whether a body of this table and one of another have the same lines,
    // points of lines and segments.
    bool same_body(const held& mine, const old_bodies& other, const held& theirs) const {
        if (mine.lines != theirs.lines || mine.points != theirs.points || mine.segments != theirs.segments) return false;
        for (uint32_t k = 0; k < mine.segments; ++k)
            if (!same(entries[mine.first + k].segment, other.entries[theirs.first + k].segment)) return false;
        return true;
    }

    // Whether two bodies carry the same lithology and display attributes.
    static bool same_attributes(const held& a, const held& b) {
        return a.attribute == b.attribute && std::equal(std::begin(a.attr_ints), std::end(a.attr_ints), b.attr_ints) &&
               std::equal(std::begin(a.attr_floats), std::end(a.attr_floats), b.attr_floats);
    }

    // Whether the body has anything a rebuild carries over: a lithology or
    // a display attribute that an undefined body has not.
    static bool carries(const held& body) {
        return body.attribute != poly_no_attribute ||
               std::any_of(std::begin(body.attr_floats), std::end(body.attr_floats), [](float f) { return f != 0; });
    }

    // The segments by the cell of their first end.
    void index() {
        for (size_t i = 0; i < entries.size(); ++i)
            entries[i].next = by_cell.push(key(entries[i].segment.x0, entries[i].segment.e0), int(i));
    }

    // A segment's ends are ordered by position, then depth; a segment in a
    // gap whose ends lie within the tolerance in position (a line stepping
    // straight down, cut where others cross it) may have them the other way
    // round once its nodes are worked out again a float's step apart.
    bool ends_may_swap(const poly_segment& s) const {
        return std::fabs(double(s.x1) - s.x0) <= 2 * near_by.position && !(s.x0 == s.x1 && whole(s.x0));
    }

    // The bodies holding a segment like this one, each once, added to found.
    void holders(const sided_segment& mine, std::vector<holding>* found) const {
        const size_t from = found->size();
        const auto look = [&](const poly_segment& like) {
            const auto [x0, x1] = cells_within(like.x0, near_by.position);
            const auto [e0, e1] = cells_within(like.e0, near_by.depth);
            for (int64_t dx = x0; dx <= x1; ++dx)
                for (int64_t de = e0; de <= e1; ++de) {
                    for (int i = by_cell.head(key(like.x0, like.e0, dx, de)); i >= 0; i = entries[size_t(i)].next) {
                        const entry& e = entries[size_t(i)];
                        if (!same(e.segment, like)) continue;
                        const bool same_side = bool(e.top) == mine.top;
                        const auto held_already = std::find_if(found->begin() + long(from), found->end(),
                                                               [&e](const holding& h) { return h.order == e.order; });
                        if (held_already == found->end()) found->push_back({e.order, same_side});
                        else held_already->same_side = held_already->same_side || same_side;
                    }
                }
        };
        const poly_segment& s = mine.segment;
        look(s);
        if (ends_may_swap(s)) look({s.x1, s.e1, s.x0, s.e0});
    }

    // The old body at the place given in the walk when it has the very
    // segments given, in their order, exactly, or else within the
    // tolerance and no other old body holding the first of them holds all
    // of them: then it is the only one holding all of them, the only best
    // match there is (a rebuild of lines that did not change, or of the
    // bodies a move left as they were, finds every body so, at a lookup
    // each, slivers thinner than the tolerance beside one another too).
    const held* as_it_was(const std::vector<sided_segment>& mine, size_t guess, std::vector<holding>* found) const {
        if (guess >= bodies.size() || mine.empty() || bodies[guess].segments != mine.size()) return nullptr;
        const held& was = bodies[guess];
        bool exactly = true;   // no other body has the very same segments
        for (size_t k = 0; k < mine.size(); ++k) {
            if (!same(entries[was.first + k].segment, mine[k].segment)) return nullptr;
            exactly = exactly && entries[was.first + k].segment == mine[k].segment;
        }
        if (exactly) return &was;
        found->clear();
        holders(mine.front(), found);
        for (const holding& h : *found)
            if (h.order != guess && bodies[h.order].segments <= mine.size() && holds_all(bodies[h.order], mine))
                return nullptr;
        return &was;
    }

    // The one old body whose segments are the very ones given, found by a
    // digest of them: slivers thinner than the tolerance lie within it of
    // one another, and a move that adds or takes bodies before them puts
    // them elsewhere in the walk.
    static uint64_t digest(const std::vector<sided_segment>& segments) {
        uint64_t h = segments.size();
        for (const sided_segment& s : segments)
            for (const float v : {s.segment.x0, s.segment.e0, s.segment.x1, s.segment.e1})
                h = (h ^ std::bit_cast<uint32_t>(v)) * 0x100000001b3ull;
        return h;
    }
    const held* with_very_segments(const std::vector<sided_segment>& mine) const {
        std::vector<sided_segment> theirs;
        for (; digested < bodies.size(); ++digested) {
            theirs.clear();
            for (uint32_t k = bodies[digested].first; k < bodies[digested].first + bodies[digested].segments; ++k)
                theirs.push_back({entries[k].segment, bool(entries[k].top)});
            by_digest.emplace(digest(theirs), uint32_t(digested));
        }
        const held* found = nullptr;
        const auto [from, to] = by_digest.equal_range(digest(mine));
        for (auto it = from; it != to; ++it) {
            const held& body = bodies[it->second];
            if (body.segments != mine.size()) continue;
            bool very = true;
            for (size_t k = 0; k < mine.size() && very; ++k) very = entries[body.first + k].segment == mine[k].segment;
            if (very && found) return nullptr;   // two alike: no one body
            if (very) found = &body;
        }
        return found;
    }

    // Whether the old body holds every segment given (its share of them is
    // whole): only a body with no more segments can.
    bool holds_all(const held& body, const std::vector<sided_segment>& mine) const {
        const auto holds = [&](const poly_segment& like) {
            for (uint32_t i = body.first; i < body.first + body.segments; ++i)
                if (same(entries[i].segment, like)) return true;
            return false;
        };
        for (const sided_segment& m : mine) {
            const poly_segment& s = m.segment;
            if (!holds(s) && !(ends_may_swap(s) && holds({s.x1, s.e1, s.x0, s.e0}))) return false;
        }
        return true;
    }

    // The new body's segments and their holders, kept from body to body.
    struct buffers {
        std::vector<sided_segment> mine;
        const held* very = nullptr;   // the one old body with mine's very segments (best_match)
        std::vector<holding> found;   // once per shared segment and body
        // The old bodies (lines_of, place in the walk) by lines_of, and the
        // lost ones so, made when a body first needs them.
        std::vector<std::pair<uint32_t, uint32_t>> by_lines;
        std::vector<std::pair<uint32_t, uint32_t>> lost_by_lines;
        std::vector<outline_piece> theirs;
    };

    // Of several old bodies holding the best share, the only one along the
    // same lines as the new body with its points of lines where the new
    // one has them, or none.
    template <class Candidate>
    const Candidate* bounded_alike(const body_poly* b, const std::vector<Candidate>& candidates, float best,
                                   size_t equal) const {
        if (equal < 2) return nullptr;
        const uint32_t lines = lines_of(b), points = points_of(b);
        const Candidate* found = nullptr;
        for (const Candidate& c : candidates) {
            if (c.score != best || c.body->lines != lines || c.body->points != points || !points_stand(b, *c.body))
                continue;
            if (found) return nullptr;
            found = &c;
        }
        return found;
    }

    // The old body that matches best, with the share of the new body's
    // segments it holds, and whether another body holds as large a share
    // (see keeps_attributes): the first by poly_better_match in the old
    // tree's walk. Of old bodies holding equal shares, the one that holds
    // the most of them on the new body's side (the body lies on the same
    // side of the segments) is the match, and not tied, when it is the only
    // one holding that many so. A match holding one half is taken as tied
    // unless it lies on the new body's side of every segment they share.
    const held* best_match(const body_poly* b, size_t guess, float* best, bool* tied, buffers* kept) const {
        std::vector<sided_segment>& mine = kept->mine;
        std::vector<holding>& found = kept->found;
        mine.clear();
        add_sided_segments(b, &mine);
        kept->very = with_very_segments(mine);
        const held* same_body = as_it_was(mine, guess, &found);
        if (!same_body) same_body = kept->very;
        if (same_body) {
            *best = 1;
            *tied = false;
            return same_body;
        }
        found.clear();
        for (const sided_segment& s : mine) holders(s, &found);
        std::sort(found.begin(), found.end());
        struct candidate {
            const held* body;
            float score;
            size_t same_side;   // of its shared segments
            size_t shared;
        };
        std::vector<candidate> candidates;   // in the old tree's walk
        for (size_t i = 0, next = 0; i < found.size(); i = next) {
            size_t same_side = 0;
            for (next = i; next < found.size() && found[next].order == found[i].order; ++next)
                same_side += found[next].same_side;
            // A body across every segment it shares is a neighbour, however
            // many it shares (the layer above a layer that lost a point).
            if (same_side == 0) continue;
            const held& body = bodies[found[i].order];
            const float score = static_cast<float>(next - i) / static_cast<float>(std::max(mine.size(), size_t{body.segments}));
            candidates.push_back({&body, score, same_side, next - i});
        }
        const candidate* match = nullptr;
        for (const candidate& c : candidates)
            if (!match || poly_better_match(c.score, c.body->segments, match->score, match->body->segments)) match = &c;
        *best = match ? match->score : 0;
        size_t equal = 0, most_same = 0, with_most = 0;
        const candidate* on_side = nullptr;
        for (const candidate& c : candidates) {
            if (c.score != *best) continue;
            ++equal;
            if (c.same_side > most_same || !on_side) most_same = c.same_side, with_most = 0, on_side = &c;
            if (c.same_side == most_same) ++with_most;
        }
        *tied = equal > 1 && with_most != 1;
        if (equal > 1 && with_most == 1) match = on_side;
        // A body thinner than the tolerance shares every segment within it
        // with its neighbour: of the old bodies holding as much, the one
        // bounded as it is (the same lines, its points of lines where they
        // were) is it.
        if (const candidate* bounded = bounded_alike(b, candidates, *best, equal)) {
            match = bounded;
            *tied = false;
        }
        // Parts carrying the same give it to the body they join again.
        if (*tied && match && std::all_of(candidates.begin(), candidates.end(), [&](const candidate& c) {
                return c.score != *best || same_attributes(*c.body, *match->body);
            }))
            *tied = false;
        // At one half, a body across the shared segments is a neighbour.
        if (match && *best == 0.5f && match->same_side < match->shared) *tied = true;
        return match ? match->body : nullptr;
    }

    // The old body a move reshaped into the new one, where the shares of
    // segments keep nothing (see keeps_attributes): the only one along
    // the same lines in the same order, with its points of lines where the
    // old one had them (only places where lines cross have moved), such
    // that more than half of its area and more than half of the new body's
    // are common to both.
    // The index of the bodies by lines_of is made when a body first needs
    // it, in the vector given.
    const held* reshaped(const body_poly* b, std::vector<std::pair<uint32_t, uint32_t>>* index, buffers* kept) const {
        std::vector<std::pair<uint32_t, uint32_t>>& by_lines = *index;
        if (by_lines.empty()) {
            for (uint32_t order = 0; order < bodies.size(); ++order)
                by_lines.push_back({bodies[order].lines, order});
            std::sort(by_lines.begin(), by_lines.end());
        }
        const uint32_t lines = lines_of(b);
        const auto [from, to] = std::equal_range(by_lines.begin(), by_lines.end(), std::pair{lines, 0u},
                                                 [](const auto& a, const auto& b) { return a.first < b.first; });
        if (from == to) return nullptr;
        const std::span same_lines{from, to};
        const uint32_t points = points_of(b);
        const std::vector<outline_piece>& mine = kept->mine;   // as best_match left them
        std::vector<outline_piece>& theirs = kept->theirs;
        const held* match = nullptr;
        for (const auto& [with_lines, order] : same_lines) {
            const held& old = bodies[order];
            if (old.points != points) continue;
            theirs.clear();
            for (uint32_t i = old.first; i < old.first + old.segments; ++i)
                theirs.push_back({entries[i].segment, bool(entries[i].top)});
            if (apart(mine, theirs) || !points_stand(b, old)) continue;
            const body_areas areas = areas_of(mine, theirs);
            if (2 * areas.common <= areas.first || 2 * areas.common <= areas.second) continue;
            if (match) return nullptr;
            match = &old;
        }
        return match;
    }

    // Whether every node of the body standing for a point of a line lies
    // where one of the old body's stood for a point of the same line,
    // within the tolerance.
    bool points_stand(const body_poly* b, const held& old) const {
        const std::span theirs{places.begin() + old.first_place, old.points};
        bool all = true;
        each_point_node(b, [&](const poly_point* p) {
            const float x = p->x, e = float(eff(p));
            auto at = std::lower_bound(theirs.begin(), theirs.end(), place{float(x - near_by.position), -INFINITY, 0});
            bool found = false;
            for (; !found && at != theirs.end() && at->x <= x + near_by.position; ++at)
                found = at->line == p->corr_key && std::fabs(double(at->e) - e) <= near_by.depth;
            all = all && found;
        });
        return all;
    }

    // The new body takes the old one's lithology and display attributes;
    // its relations are made anew, with the codes of the old body's
    // relations in the same gaps.
    void take_over(body_poly* b, const held& old, const xsec_view* view, const body_point_index* points) const {
        b->attribute = old.attribute;
        std::copy(std::begin(old.attr_ints), std::end(old.attr_ints), b->attr_ints);
        std::copy(std::begin(old.attr_floats), std::end(old.attr_floats), b->attr_floats);
        std::free(b->relations);
        b->relations = nullptr;
        b->relation_count = 0;
        body_relations(b, view, 1, points);
        for (int i = 0; i < b->relation_count && b->relations; ++i) {
            const int gap = gap_of(b->relations[i]);
            for (uint32_t k = old.first_code; k < old.first_code + old.codes; ++k)
                if (codes[k].gap == gap) b->relations[i].flag = codes[k].flag;
        }
    }
};

namespace {

// A body keeps what the old one had when it holds more than half of its
// segments, or exactly half, on the body's side of them, and no other old
// body holds as many (a point moved across a line leaves the body on its
// other side half its outline).
// Where no old body holds more than half, a body a move only reshaped
// keeps what it had (a triangle beside a crossing that moved has none of
// its segments as they were): see old_bodies::reshaped.
bool keeps_attributes(float share, bool tied) { return share > 0.5f || (share == 0.5f && !tied); }

// Walks the new tree as old_bodies::take walked the old one, carrying
// attributes over; walked counts the bodies it took, for the place of each
// in the old walk. A body no old body gives attributes to takes those of a
// lost body (lost_bodies) that it is come back.
struct carrier {
    const old_bodies& old;
    const old_bodies* lost;   // the lost bodies of earlier rebuilds, or none
    const xsec_view* view;
    const body_point_index* points;
    // The ids of the old bodies the rebuild before left undefined (sorted),
    // and of the new ones this one leaves so.
    const std::vector<int32_t>* left_undefined;
    const std::vector<int32_t>* user_given = nullptr;   // given_by_user of the lost bodies
    std::vector<int32_t> leaves_undefined;
    size_t walked = 0;
    old_bodies::buffers kept;
    std::vector<bool> as_it_was;  // by old body: a new one with its very segments took its attributes
    std::vector<bool> returned;   // by lost body: a new one is it come back

    carrier(const old_bodies& from, const old_bodies* earlier, const std::vector<int32_t>* undefined,
            const xsec_view* v, const body_point_index* at)
        : old(from), lost(earlier), view(v), points(at), left_undefined(undefined),
          as_it_was(from.bodies.size(), false),
          returned(earlier ? earlier->bodies.size() : 0, false) {}

    // An old body a rebuild left undefined, which the user has not given
    // anything since, gives nothing: a body matched with it may still be a
    // lost body come back (the parts of a body joined while a point was
    // away). One the user cleared gives its being cleared.
    bool gives_nothing(const old_bodies::held& match) const {
        return left_undefined && !old_bodies::carries(match) &&
               std::binary_search(left_undefined->begin(), left_undefined->end(), match.id);
    }

    // Whether the user gave the old body something, or cleared it, since
    // the rebuild that made it.
    bool given_by_user(const old_bodies::held& body) const {
        return user_given && std::binary_search(user_given->begin(), user_given->end(), body.id);
    }

    // A body with the very segments of a body an earlier rebuild lost, and
    // of none of the old tree, is that body come back, and takes what it
    // had, whatever an old body within the tolerance of it shares (a sliver
    // thinner than the tolerance shares every segment with its neighbour),
    // unless the user has given that old body something since.
    bool come_back(body_poly* b, const old_bodies::held* match) {
        if (!lost || (match && given_by_user(*match)) || kept.very) return false;
        const old_bodies::held* back = lost->with_very_segments(kept.mine);
        if (!back || returned[size_t(back - lost->bodies.data())]) return false;
        returned[size_t(back - lost->bodies.data())] = true;
        lost->take_over(b, *back, view, points);
        return true;
    }

    bool walk(body_poly* first) {
        for (body_poly* b = first; b; b = next_body(b)) {
            const size_t at = b->simple ? walked++ : old.bodies.size();
            if (b->simple == 1) {
                carry(b, at);
                if (err_code()) return false;
            }
            if (!walk(first_body(&b->children))) return false;
        }
        return true;
    }

    void carry(body_poly* b, size_t at) {
        float best = 0;
        bool tied = false;
        const old_bodies::held* match = old.best_match(b, at, &best, &tied, &kept);
        if (!match || !keeps_attributes(best, tied)) match = old.reshaped(b, &kept.by_lines, &kept);
        if (come_back(b, match)) return;
        if (match && !gives_nothing(*match)) {
            if (kept.very == match) as_it_was[size_t(match - old.bodies.data())] = true;
            old.take_over(b, *match, view, points);
            return;
        }
        clear_attributes(b);
        const old_bodies::held* back = lost ? lost->reshaped(b, &kept.lost_by_lines, &kept) : nullptr;
        if (back && !returned[size_t(back - lost->bodies.data())]) {
            returned[size_t(back - lost->bodies.data())] = true;
            lost->take_over(b, *back, view, points);
            return;
        }
        leaves_undefined.push_back(b->id);
    }
};

} // namespace

// The bodies of earlier trees whose attributes no body of the tree after
// them took, oldest first: their segments, lines, points of lines and
// attributes as the matching kept them. A body of a later tree that no old
// body gives attributes to, and that has the same lines, its points of lines
// in the same places and mostly the same area as one of them (as a body a
// move reshaped has: old_bodies::reshaped), is that body come back and
// takes what it had; it is then no longer lost. There are never more of them
// than the newest tree or the one before it has bodies (a move that joins
// bodies loses more than the tree it leaves has).
struct lost_bodies {
    const xs_dat* section = nullptr;   // the section whose trees they are of
    old_bodies table;                  // not indexed
    std::vector<int32_t> left_undefined;   // ids of the newest tree's bodies the rebuild left undefined, sorted
    std::vector<int32_t> given_by_user;    // ids of the newest tree's bodies the user gave or cleared since, sorted

    // After a rebuild: the lost bodies that came back go, those the old
    // tree lost come (and those whose attributes went only to a body other
    // than themselves, which is them reshaped: they may come back as they
    // were), and the oldest go beyond the bound. as_it_was (a body with its
    // very segments took its attributes) and returned are by old body and
    // by lost body.
    void update(const old_bodies& old, const std::vector<bool>& as_it_was, const std::vector<bool>& returned,
                size_t bound) {
        old_bodies next;
        next.near_by = old.near_by;
        std::vector<const old_bodies::held*> newly;
        std::vector<std::pair<uint32_t, uint32_t>> newly_by_lines;
        for (size_t i = 0; i < old.bodies.size(); ++i)
            if (!as_it_was[i] && old_bodies::carries(old.bodies[i])) {
                newly_by_lines.push_back({old.bodies[i].lines, uint32_t(newly.size())});
                newly.push_back(&old.bodies[i]);
            }
        std::sort(newly_by_lines.begin(), newly_by_lines.end());
        // A body lost again is remembered as it was last.
        const auto lost_again = [&](const old_bodies::held& was) {
            const auto [from, to] = std::equal_range(newly_by_lines.begin(), newly_by_lines.end(), std::pair{was.lines, 0u},
                                                     [](const auto& a, const auto& b) { return a.first < b.first; });
            return std::any_of(from, to, [&](const auto& at) { return old.same_body(*newly[at.second], table, was); });
        };
        std::vector<const old_bodies::held*> kept;
        for (size_t i = 0; i < table.bodies.size(); ++i)
            if (!returned[i] && !lost_again(table.bodies[i])) kept.push_back(&table.bodies[i]);
        const size_t earlier = kept.size();
        kept.insert(kept.end(), newly.begin(), newly.end());
        for (size_t i = kept.size() > bound ? kept.size() - bound : 0; i < kept.size(); ++i)
            next.adopt(i < earlier ? table : old, *kept[i]);
        table = std::move(next);
    }
};

void lost_bodies_release::operator()(lost_bodies* lost) const { delete lost; }

void old_bodies_release::operator()(old_bodies* kept) const { delete kept; }

kept_bodies keep_old_bodies(const body_poly* old_first, const xsec_view* view) {
    try {
        kept_bodies old(new old_bodies);
        old->near_by = body_tolerance_of(view && view->xs ? view->xs->correlations : nullptr);
        std::vector<sided_segment> segments;
        old->take(old_first, &segments);
        return old;
    } catch (const std::bad_alloc&) {
        err_set("transfer_body_attrs", ERR_MEMORY, "", nullptr);
        return nullptr;
    }
}

namespace {

void transfer(body_poly* new_first, old_bodies& old, const xsec_view* view, lost_bodies* lost) {
    try {
        old.index();
        const body_point_index points(view && view->xs ? view->xs->correlations : nullptr);
        if (lost) lost->table.near_by = old.near_by;
        carrier walk(old, lost ? &lost->table : nullptr, lost ? &lost->left_undefined : nullptr, view, &points);
        walk.user_given = lost ? &lost->given_by_user : nullptr;
        if (walk.walk(new_first) && lost) {
            lost->update(old, walk.as_it_was, walk.returned, std::max(walk.walked, old.bodies.size()));
            std::sort(walk.leaves_undefined.begin(), walk.leaves_undefined.end());
            lost->left_undefined = std::move(walk.leaves_undefined);
            lost->given_by_user.clear();
        }
    } catch (const std::bad_alloc&) {
        err_set("transfer_body_attrs", ERR_MEMORY, "", nullptr);
    }
}

} // namespace

void transfer_kept_attrs(body_poly* new_first, old_bodies& old, xsec_view* view) {
    if (!view->lost || view->lost->section != view->xs) {
        view->lost.reset(new (std::nothrow) lost_bodies);
        if (view->lost) view->lost->section = view->xs;
    }
    transfer(new_first, old, view, view->lost.get());
}

void body_given_by_user(xsec_view* view, int32_t id) {
    if (!view->lost) return;
    std::vector<int32_t>& ids = view->lost->left_undefined;
    const auto at = std::lower_bound(ids.begin(), ids.end(), id);
    if (at != ids.end() && *at == id) ids.erase(at);
    std::vector<int32_t>& given = view->lost->given_by_user;
    const auto to = std::lower_bound(given.begin(), given.end(), id);
    if (to == given.end() || *to != id) given.insert(to, id);
}

void transfer_body_attrs(body_poly* new_first, body_poly* old_first, const xsec_view* view) {
    if (kept_bodies old = keep_old_bodies(old_first, view)) transfer(new_first, *old, view, nullptr);
}
