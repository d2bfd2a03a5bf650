// What every built section must hold, for the body tests: the bodies cover
// the region between the lines once (their top-level areas sum to it, and
// the bodies holding a place are one body and its ancestors), every body is
// a simple outline, and where lines cross every outline through the place
// has the very same node.
#pragma once
#include "display/bodies/body_build.h"
#include "display/bodies/body_graph.h"
#include "display/bodies/body_tolerance.h"
#include "display/bodies/xsec_view.h"

#include "tests/display/bodies/body_fixture.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <map>
#include <string>
#include <tuple>
#include <vector>

namespace bodytest {

// A point of a line: position, effective depth and depth offset; the
// stored depth is the effective depth plus the offset.
struct shifted {
    float position, depth, shift;
};

inline corr_data* add_shifted_line(xs_dat* xs, const std::vector<shifted>& pts) {
    corr_data* c = add_line(xs, {});
    cor_pts* last = nullptr;
    for (const shifted& s : pts) {
        auto* p = static_cast<cor_pts*>(std::calloc(1, sizeof(cor_pts)));
        p->x = s.position;
        p->y = s.depth + s.shift;
        p->shift = s.shift;
        p->ints[cor_device_x_slot] = x_of(s.position);
        p->ints[cor_device_y_slot] = y_of(s.depth);
        p->prev = last;
        (last ? last->next : c->points) = p;
        last = p;
    }
    return c;
}

// Eight lines crossing one another within one to six tolerances near
// (2.76544, 1146.119), taken from the bench's tangled lines, between a flat
// top and bottom: a line bent through two crossings merged a tolerance
// apart passes a third within the tolerance.
inline std::vector<std::vector<shifted>> lines_crossing_a_few_tolerances_apart() {
    return {{{1, 1000, 0}, {2, 1000, 0}, {3, 1000, 0}},
            {{1, 1019.46075f, 0}, {2, 1345.13574f, 0}, {3, 1085.13171f, 0}},
            {{1, 1094.5542f, 0}, {1.42337918f, 1340.11328f, 0}, {2, 1153.86938f, 0}, {2.60683322f, 1057.37781f, 0},
             {3, 1277.35022f, 0}},
            {{1, 1080.84448f, 0}, {1.59085083f, 1388.90161f, 0}, {2, 1432.26257f, 0}, {2.27781582f, 1225.61414f, 0},
             {3, 1107.87927f, 0}},
            {{1, 1098.25818f, 0}, {2, 1086.68665f, 0}, {3, 1165.46448f, 0}},
            {{1, 1315.7041f, 0}, {2, 1479.3877f, 0}, {3, 1043.99609f, 0}},
            {{1, 1121.54089f, 0}, {1.7255137f, 1443.0813f, 0}, {2, 1336.36609f, 0}, {2.2026391f, 1239.50378f, 0},
             {3, 1093.02405f, 0}},
            {{1, 1500, 0}, {2, 1500, 0}, {3, 1500, 0}}};
}

inline void tree_walk(body_poly* first, body_poly* parent, std::vector<std::pair<body_poly*, body_poly*>>* out) {
    for (body_poly* b = first; b; b = next_body(b)) {
        out->push_back({b, parent});
        tree_walk(first_body(&b->children), b, out);
    }
}

// Every body of the tree in tree order, with its parent (none at the top).
inline std::vector<std::pair<body_poly*, body_poly*>> tree_of(const xs_dat* xs) {
    std::vector<std::pair<body_poly*, body_poly*>> out;
    tree_walk(first_body(&xs->polygons), nullptr, &out);
    return out;
}

// The innermost body whose outline holds the place.
inline body_poly* body_around(const xs_dat* xs, float position, float depth) {
    poly_point probe{};
    probe.x = position;
    probe.y = depth;
    body_poly* found = nullptr;
    for (auto [b, parent] : tree_of(xs))
        if (point_in_body(&probe, b) == 1) found = b;   // children come after parents
    return found;
}

inline double eff_of(const poly_point* p) { return double(p->y - p->shift); }

// Area of the body's outline in position times effective depth.
inline double area_of(const body_poly* b) {
    std::vector<const poly_point*> ring;
    for (const poly_point* p = first_node(&b->top); p; p = next_node(p)) ring.push_back(p);
    std::vector<const poly_point*> bottom;
    for (const poly_point* p = first_node(&b->bottom); p; p = next_node(p)) bottom.push_back(p);
    ring.insert(ring.end(), bottom.rbegin(), bottom.rend());
    double twice = 0;
    for (size_t i = 0; i < ring.size(); ++i) {
        const poly_point* p = ring[i];
        const poly_point* q = ring[(i + 1) % ring.size()];
        twice += double(p->x) * eff_of(q) - double(q->x) * eff_of(p);
    }
    return std::fabs(twice) / 2;
}

// The area the closed top-level bodies cover (a child lies inside its parent).
inline double covered_area(const xs_dat* xs) {
    double sum = 0;
    for (const body_poly* b = first_body(&xs->polygons); b; b = next_body(b))
        if (b->simple == 1) sum += area_of(b);
    return sum;
}

// The area between the lowest and the highest line (effective depths) from
// the first to the last well, by a fine midpoint sum.
inline double band_area(const xs_dat* xs, float from, float to) {
    const int steps = 20000;
    double sum = 0;
    for (int i = 0; i < steps; ++i) {
        const double x = from + (to - from) * (i + 0.5) / steps;
        double lo = 1e30, hi = -1e30;
        for (const corr_data* c = xs->correlations; c; c = c->next)
            for (const cor_pts* p = c->points; p && p->next; p = p->next) {
                const cor_pts* q = p->next;
                if (x < std::min(p->x, q->x) || x > std::max(p->x, q->x) || p->x == q->x) continue;
                const double e = (p->y - p->shift) + (x - p->x) / (q->x - p->x) * ((q->y - q->shift) - (p->y - p->shift));
                lo = std::min(lo, e);
                hi = std::max(hi, e);
            }
        if (hi > lo) sum += hi - lo;
    }
    return sum * (to - from) / steps;
}

// Whether the body's top and bottom begin or end on two places inside a
// gap (at a well the well closes them).
inline bool open_in_a_gap(const body_poly* b) {
    const poly_point* tops[] = {first_node(&b->top), nullptr};
    const poly_point* bottoms[] = {first_node(&b->bottom), nullptr};
    for (const poly_point* p = tops[0]; p; p = next_node(p)) tops[1] = p;
    for (const poly_point* p = bottoms[0]; p; p = next_node(p)) bottoms[1] = p;
    for (int k = 0; k < 2; ++k) {
        const poly_point* t = tops[k];
        const poly_point* u = bottoms[k];
        if (!t || !u) return true;
        const bool in_gap = std::floor(t->x) != t->x || std::floor(u->x) != u->x;
        if (in_gap && (t->x != u->x || eff_of(t) != eff_of(u))) return true;
    }
    return false;
}

// The problems of a built section, one line each: bodies that are not
// simple, places held by two bodies that are not nested, crossings whose
// nodes differ between outlines.
inline std::vector<std::string> section_faults(const xs_dat* xs, const std::vector<std::pair<float, float>>& probes) {
    std::vector<std::string> faults;
    const auto tree = tree_of(xs);
    std::map<const body_poly*, const body_poly*> parent;
    for (auto [b, p] : tree) {
        parent[b] = p;
        if (open_in_a_gap(b)) faults.push_back("body " + std::to_string(b->id) + " is open: its top and bottom end apart in a gap");
        else if (b->simple != 1) faults.push_back("body " + std::to_string(b->id) + " is not simple");
    }
    const auto ancestor = [&parent](const body_poly* a, const body_poly* b) {
        for (const body_poly* p = parent[b]; p; p = parent[p])
            if (p == a) return true;
        return false;
    };
    for (auto [x, e] : probes) {
        poly_point probe{};
        probe.x = x;
        probe.y = e;
        std::vector<const body_poly*> holders;
        for (auto [b, p] : tree)
            if (point_in_body(&probe, b) == 1) holders.push_back(b);
        for (size_t i = 0; i < holders.size(); ++i)
            for (size_t k = i + 1; k < holders.size(); ++k)
                if (!ancestor(holders[i], holders[k]) && !ancestor(holders[k], holders[i]))
                    faults.push_back("place " + std::to_string(x) + "/" + std::to_string(e) + " lies in bodies " +
                                     std::to_string(holders[i]->id) + " and " + std::to_string(holders[k]->id));
    }
    // Nodes without a point of their own: one node per place. The builder
    // rounds crossings into the cells of the tolerance grid, so two nodes at
    // one position in one row of the grid are one place and must be the
    // same node; nodes in other rows are places of their own.
    const body_graph::snap_grid grid(body_tolerance_of(xs->correlations));
    std::map<float, std::vector<std::tuple<int64_t, float, float, int32_t, int32_t>>> at;
    for (auto [b, p] : tree)
        for (const plist* l : {&b->top, &b->bottom})
            for (const poly_point* n = first_node(l); n; n = next_node(n))
                if (!n->point) at[n->x].push_back({grid.row_of(eff_of(n)), n->y, n->shift, n->i1, n->i2});
    for (auto& [x, nodes] : at) {
        std::sort(nodes.begin(), nodes.end());
        for (size_t i = 0; i + 1 < nodes.size(); ++i)
            if (std::get<0>(nodes[i + 1]) == std::get<0>(nodes[i]) && nodes[i + 1] != nodes[i])
                faults.push_back("the crossing at " + std::to_string(x) + " differs between outlines");
    }
    return faults;
}

// Whether some point of the piece from a to b lies less than half a cell
// from w's grid place in position and in depth: exact, in whole grid
// numbers (a cell is two across).
inline bool within_half_a_cell(const body_graph::vertex& a, const body_graph::vertex& b, const body_graph::vertex& w) {
    struct fraction {
        __int128 num, den;   // den > 0
        bool operator<(const fraction& o) const { return num * o.den < o.num * den; }
    };
    fraction lo{0, 1}, hi{1, 1};
    bool open_lo = false, open_hi = false;
    for (auto [from, to, at] : {std::tuple{a.gx, b.gx, w.gx}, std::tuple{a.ge, b.ge, w.ge}}) {
        const int64_t d = to - from;
        if (d == 0) {
            if (from != at) return false;
            continue;
        }
        fraction l{at - 1 - from, d}, h{at + 1 - from, d};
        if (d < 0) l = {from - at - 1, -d}, h = {from - at + 1, -d};
        if (!(l < lo)) lo = l, open_lo = true;
        if (!(hi < h)) hi = h, open_hi = true;
    }
    return lo < hi || (!(hi < lo) && !open_lo && !open_hi);
}

// Whether the straight segment between two places keeps out of the cells
// round w's, borders aside: more than a cell off w's own cell.
inline bool a_cell_off(const body_graph::snap_grid& grid, const body_graph::segment& s, const body_graph::vertex& w) {
    double lo = 0, hi = 1;
    const auto clip = [&](double from, double to, double a, double b) {
        if (to == from) return from > a && from < b;
        double t0 = (a - from) / (to - from), t1 = (b - from) / (to - from);
        if (t0 > t1) std::swap(t0, t1);
        lo = std::max(lo, t0);
        hi = std::min(hi, t1);
        return lo < hi;
    };
    const int64_t row = w.ge / 2;
    return !(clip(grid.at_position(s.px), grid.at_position(s.qx), double(w.gx - 3), double(w.gx + 3)) &&
             clip(s.pe, s.qe, grid.row_top(row - 1), grid.row_top(row + 2)));
}

// Vertices in a gap less than half a cell from a piece they are not on
// (the pieces are rounded again until none is), but where the piece's
// segment keeps more than a cell off the vertex's cell, which is as far as
// a piece is rounded off its segment.
inline std::vector<std::string> vertices_beside_pieces(const body_graph::plane_graph& g) {
    std::vector<const body_graph::vertex*> in_gaps;
    for (const body_graph::vertex& v : g.vertices)
        if (v.gx % 2 != 0) in_gaps.push_back(&v);
    std::sort(in_gaps.begin(), in_gaps.end(), [](auto* a, auto* b) { return a->gx < b->gx; });
    std::vector<std::string> out;
    for (size_t h = 0; h < g.halves.size() && out.size() < 3; h += 2) {
        if (g.halves[h].seg < 0) continue;
        const body_graph::vertex& a = g.vertices[size_t(g.halves[h].from)];
        const body_graph::vertex& b = g.vertices[size_t(g.halves[h].to)];
        const int64_t from = std::min(a.gx, b.gx) - 1, to = std::max(a.gx, b.gx) + 1;
        auto at = std::lower_bound(in_gaps.begin(), in_gaps.end(), from, [](auto* v, int64_t x) { return v->gx < x; });
        for (; at != in_gaps.end() && (*at)->gx <= to; ++at) {
            const body_graph::vertex& w = **at;
            if (&w == &a || &w == &b || !within_half_a_cell(a, b, w)) continue;
            if (a_cell_off(g.grid, g.segments[size_t(g.halves[h].seg)], w)) continue;
            out.push_back("a vertex lies within half a cell of a piece it is not on at " + std::to_string(w.x) + "/" +
                          std::to_string(w.e));
            break;
        }
    }
    return out;
}

// Where the plane graph of the lines is not a plane graph, one line each:
// two pieces crossing but at a vertex, or a vertex inside a piece it is not
// an end of, told exactly on the grid places the graph is made on. The
// lines must have a point at every well they pass.
inline std::vector<std::string> graph_faults(const corr_data* lines) {
    body_graph::plane_graph g;
    g.near_by = body_tolerance_of(lines);
    body_graph::add_lines(&g, lines, {});
    struct piece {
        const body_graph::vertex *a, *b;
    };
    std::vector<piece> pieces;
    for (size_t h = 0; h < g.halves.size(); h += 2)
        pieces.push_back({&g.vertices[size_t(g.halves[h].from)], &g.vertices[size_t(g.halves[h].to)]});
    for (piece& p : pieces)
        if (std::tie(p.b->gx, p.b->ge) < std::tie(p.a->gx, p.a->ge)) std::swap(p.a, p.b);
    std::sort(pieces.begin(), pieces.end(), [](const piece& p, const piece& q) { return p.a->gx < q.a->gx; });
    const auto turn = [](const body_graph::vertex* a, const body_graph::vertex* b, const body_graph::vertex* c) {
        const __int128 v = __int128(b->gx - a->gx) * (c->ge - a->ge) - __int128(b->ge - a->ge) * (c->gx - a->gx);
        return v > 0 ? 1 : v < 0 ? -1 : 0;
    };
    const auto inside = [&turn](const piece& p, const body_graph::vertex* w) {
        return w != p.a && w != p.b && turn(p.a, p.b, w) == 0 && std::min(p.a->gx, p.b->gx) <= w->gx &&
               w->gx <= std::max(p.a->gx, p.b->gx) && std::min(p.a->ge, p.b->ge) <= w->ge &&
               w->ge <= std::max(p.a->ge, p.b->ge);
    };
    std::vector<std::string> out;
    for (size_t i = 0; i < pieces.size() && out.size() < 3; ++i)
        for (size_t k = i + 1; k < pieces.size() && pieces[k].a->gx <= pieces[i].b->gx; ++k) {
            const piece& p = pieces[i];
            const piece& q = pieces[k];
            const bool shared = p.a == q.a || p.a == q.b || p.b == q.a || p.b == q.b;
            if (!shared && turn(p.a, p.b, q.a) * turn(p.a, p.b, q.b) < 0 && turn(q.a, q.b, p.a) * turn(q.a, q.b, p.b) < 0)
                out.push_back("two pieces cross at " + std::to_string(p.a->x) + " with no vertex");
            if (inside(p, q.a) || inside(p, q.b) || inside(q, p.a) || inside(q, p.b))
                out.push_back("a vertex lies inside a piece at " + std::to_string(p.a->x));
        }
    for (const std::string& f : vertices_beside_pieces(g)) out.push_back(f);
    return out;
}

} // namespace bodytest
