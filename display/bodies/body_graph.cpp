// The plane graph of a section's lines.
//
// The lines are taken as a plane graph: a vertex per distinct (position,
// effective depth) of their points (points at one well within the
// tolerance of each other, or chained by such, are one, and a point in a
// gap within the tolerance of another is that one) and per place where
// two segments cross (a crossing within the tolerance of a vertex in its
// gap or on a well is that vertex, and a segment passing through the cell
// of a crossing, half a tolerance either way of it, goes through it), an
// edge per piece of a line segment between the vertices on it, in the
// order the segment passes through their boxes of the tolerance (a segment
// is cut where another crosses it and where a point of another line
// touches it, and a piece a merged place bent is cut again where it passes
// a vertex or crosses another piece; a piece that two lines share is kept
// once), and, at each well, the stretch of the well between two
// neighbouring vertices where one of them is a dead end there (a line
// arrives and none leaves, or the other way round: the first and last
// well, lines that begin or end at a well).
// Crossings are found by a sweep along the section. Lines that pass through
// a well do not cut the areas at it, so a body runs on across the well while
// both its lines do; a line that passes over a well between two of its
// points is given its point there first.

#include "display/bodies/body_graph.h"
#include "display/bodies/body_tree.h"

#include "store/xsection/xsec_correlations.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <tuple>
#include <unordered_map>
#include <utility>
#include <vector>

namespace body_graph {
namespace {

// Points of lines at one well whose effective depths lie within the
// tolerance of each other, or are linked by a chain of such, are one place,
// as crossings within the tolerance are: the middle one of their depths.
// Lines that fan out from nearly one depth at a well then leave one vertex,
// where points a hair apart would bound faces thinner than the tolerance.
void merge_well_places(plane_graph* g, const std::vector<std::pair<float, float>>& at) {
    for (size_t from = 0, to = 0; from < at.size(); from = to) {
        to = from + 1;
        if (!whole(at[from].first)) continue;
        while (to < at.size() && at[to].first == at[from].first &&
               double(at[to].second) - at[to - 1].second <= g->near_by.depth)
            ++to;
        if (to - from < 2) continue;
        const std::pair<float, float> middle = at[from + (to - from) / 2];
        for (size_t i = from; i < to; ++i) g->merged_places[at[i]] = middle;
    }
}

// A point in a gap within the tolerance of another point (a line stepping
// off a hair to the side of where it starts, or of where another line
// passes) is that point's place too, as a crossing within the tolerance of
// a vertex is that vertex: left apart, the short piece between them bends
// no line, but the lines through the one place pass the other without a
// vertex. The points are taken by position and depth: a point takes the
// place of a point at a well within its tolerance, else of the first point
// before it within its tolerance that keeps its own place, else keeps its
// own. So no point moves by more than the tolerance; two places left
// within the tolerance of each other are told apart as any two vertices are
// (a segment passing within the tolerance of one is cut there).
void merge_gap_places(plane_graph* g, const std::vector<std::pair<float, float>>& at) {
    const double dx = g->near_by.position, de = g->near_by.depth;
    std::vector<int> place(at.size());   // the point whose place each takes
    for (size_t i = 0; i < at.size(); ++i) place[i] = int(i);
    for (size_t i = 0; i < at.size(); ++i) {
        const auto [x, e] = at[i];
        if (whole(x)) continue;
        // The runs of one position within the tolerance, and in each the
        // depths within the tolerance.
        const auto next_run = [&at](auto run) { return std::upper_bound(run, at.end(), std::pair{run->first, HUGE_VALF}); };
        auto run = std::lower_bound(at.begin(), at.end(), std::pair{float(x - dx), -HUGE_VALF});
        int taken = -1;
        for (; run != at.end() && double(run->first) - x <= dx; run = next_run(run)) {
            if (std::fabs(double(run->first) - x) > dx) continue;
            auto it = std::lower_bound(run, at.end(), std::pair{run->first, float(e - de)});
            for (; it != at.end() && it->first == run->first && double(it->second) - e <= de; ++it) {
                const size_t k = size_t(it - at.begin());
                if (k == i || std::fabs(double(it->second) - e) > de) continue;
                const bool well = whole(it->first);
                if (!well && (k > i || place[k] != int(k))) continue;
                if (taken < 0 || (well && !whole(at[size_t(taken)].first))) taken = int(k);
            }
        }
        if (taken < 0) continue;
        place[i] = taken;
        const auto own = g->merged_places.find(at[size_t(taken)]);
        g->merged_places[at[i]] = own == g->merged_places.end() ? at[size_t(taken)] : own->second;
    }
}

// The places of the points of the lines, merged where they lie within the
// tolerance of each other.
void merge_near_places(plane_graph* g, const corr_data* lines, line_choice choice) {
    std::vector<std::pair<float, float>> at;
    for (const corr_data* c = lines; c; c = c->next) {
        if (!c->points || !c->points->next || !choice.takes(c->values[corr_number_slot])) continue;
        for (const cor_pts* p = c->points; p; p = p->next) at.push_back({p->x, eff(p)});
    }
    std::sort(at.begin(), at.end());
    at.erase(std::unique(at.begin(), at.end()), at.end());
    merge_well_places(g, at);
    merge_gap_places(g, at);
}

void collect_segments(plane_graph* g, const corr_data* lines, line_choice choice) {
    merge_near_places(g, lines, choice);
    for (const corr_data* c = lines; c; c = c->next) {
        if (!c->points || !c->points->next || !choice.takes(c->values[corr_number_slot])) continue;
        const int number = c->values[corr_number_slot];
        for (const cor_pts* p = c->points; p->next; p = p->next) {
            const cor_pts* q = p->next;
            int u = g->vertex_of(p, number), v = g->vertex_of(q, number);
            if (u == v) continue;   // points of one place
            // By the places the points take: a step merged onto a well runs
            // along it, and neither arrives there nor leaves.
            const float xu = g->vertices[size_t(u)].x, xv = g->vertices[size_t(v)].x;
            if (xu < xv) g->vertices[size_t(u)].leaves = g->vertices[size_t(v)].arrives = true;
            if (xu > xv) g->vertices[size_t(v)].leaves = g->vertices[size_t(u)].arrives = true;
            g->segments.push_back({number, p, q, u, v, std::pmr::vector<std::pair<double, int>>(&g->cut_arena)});
        }
    }
}

// Where two segments cross inside both, as parameters along each.
bool crossing(const plane_graph& g, const segment& a, const segment& b, double* t, double* u) {
    const vertex& p = g.vertices[size_t(a.u)];
    const vertex& q = g.vertices[size_t(a.v)];
    const vertex& r = g.vertices[size_t(b.u)];
    const vertex& s = g.vertices[size_t(b.v)];
    const double ax = double(q.x) - p.x, ae = double(q.e) - p.e;
    const double bx = double(s.x) - r.x, be = double(s.e) - r.e;
    if (std::max(p.x, q.x) < std::min(r.x, s.x) || std::max(r.x, s.x) < std::min(p.x, q.x)) return false;
    const double d = ax * be - ae * bx;
    // Parallel, measured in tolerances: in feet and positions a section
    // thousands of feet deep makes every pair of lines look parallel.
    const double sx = 1 / g.near_by.position, se = 1 / g.near_by.depth;
    const double ds = d * sx * se;
    const double as = ax * ax * sx * sx + ae * ae * se * se, bs = bx * bx * sx * sx + be * be * se * se;
    if (ds * ds <= 1e-24 * as * bs) return false;
    const double wx = double(r.x) - p.x, we = double(r.e) - p.e;
    *t = (wx * be - we * bx) / d;
    *u = (wx * ae - we * ax) / d;
    return *t > end_margin && *t < 1 - end_margin && *u > end_margin && *u < 1 - end_margin;
}

// A sweep along the section: segments enter in order of their smallest
// position and leave once the sweep has passed their largest; only segments
// that are in at the same time, and whose depth ranges meet, are tested.
void cut_at_crossings(plane_graph* g) {
    struct span {
        float x0, x1, e0, e1;
    };
    std::vector<span> spans;
    std::vector<size_t> order(g->segments.size());
    for (size_t i = 0; i < g->segments.size(); ++i) {
        const vertex& p = g->vertices[size_t(g->segments[i].u)];
        const vertex& q = g->vertices[size_t(g->segments[i].v)];
        spans.push_back({std::min(p.x, q.x), std::max(p.x, q.x), std::min(p.e, q.e), std::max(p.e, q.e)});
        order[i] = i;
    }
    std::sort(order.begin(), order.end(), [&spans](size_t a, size_t b) {
        return std::tie(spans[a].x0, a) < std::tie(spans[b].x0, b);
    });
    std::vector<size_t> active;
    for (size_t j : order) {
        std::erase_if(active, [&](size_t i) { return spans[i].x1 < spans[j].x0; });
        for (size_t i : active) {
            if (spans[i].e1 < spans[j].e0 || spans[j].e1 < spans[i].e0) continue;
            segment& a = g->segments[std::min(i, j)];
            segment& b = g->segments[std::max(i, j)];
            const int ia = int(std::min(i, j)), ib = int(std::max(i, j));
            if (a.u == b.u || a.u == b.v || a.v == b.u || a.v == b.v) continue;
            double t = 0, u = 0;
            if (!crossing(*g, a, b, &t, &u)) continue;
            const vertex& p = g->vertices[size_t(a.u)];
            const vertex& q = g->vertices[size_t(a.v)];
            const size_t made = g->vertices.size();
            const int c = g->crossing_at(p.x + t * (double(q.x) - p.x), p.e + t * (double(q.e) - p.e));
            a.cuts.push_back({t, c});
            b.cuts.push_back({u, c});
            if (size_t(c) < made) {   // merged with a vertex already there
                g->bends.push_back({ia, c, t});
                g->bends.push_back({ib, c, u});
            }
        }
        active.push_back(j);
    }
}

// A vertex within the tolerance of a place on the piece from p to q lies
// within the depth tolerance, and the rise over the position tolerance, of
// the piece's depth at its position (a hair more, for rounding): most
// vertices a piece is tried with are told apart by that alone. A piece
// straight down holds every place.
struct band {
    double x0 = 0, e0 = 0, slope = 0, half = HUGE_VAL;
    bool holds(double x, double e) const { return std::fabs(e0 + slope * (x - x0) - e) <= half; }
};
band band_of(const plane_graph& g, const vertex& p, const vertex& q) {
    const double run = double(q.x) - p.x;
    if (run == 0) return {};
    const double slope = (double(q.e) - p.e) / run;
    return {p.x, p.e, slope, 1.001 * (g.near_by.depth + std::fabs(slope) * g.near_by.position)};
}

// A vertex's cell: half a tolerance either way of it in position and in
// depth, one tolerance square, as snap rounding's cells are around the
// places rounded into them. A piece is cut at a vertex only where it passes
// through the vertex's cell; cut where it passes outside the cell, though
// within the tolerance, it would pinch shut a passage nearly a tolerance
// wide that snap rounding leaves open.
constexpr double cell_half = 0.5;

// A cut that lies off its segment by more than this share of the tolerance
// bends the segment there; less is a crossing rounded to a float.
constexpr double bend_share = 0.05;

// The parameter of the vertex along the piece from a to b when the vertex
// lies on it between its ends (a line touching another, running along it,
// or passing a hair beside it), else -1. A vertex past the piece's
// positions lies beside its end, not on it: cut there, the piece would turn
// back. But one past the end's position by less than a float's rounding
// (bend_share) and further down a steep piece than the depth tolerance is
// on it: left out, a line leaving the end beside this one is cut there and
// this one not, and a piece from the vertex crosses this one without a
// vertex. Nor is a vertex across a well from the piece, a piece straight
// down in a gap included: cut there, a piece shorter than the tolerance
// would cross the well and come back.
double on_piece(const plane_graph& g, int a, int b, int w) {
    const vertex& p = g.vertices[size_t(a)];
    const vertex& q = g.vertices[size_t(b)];
    const vertex& v = g.vertices[size_t(w)];
    if (!band_of(g, p, q).holds(v.x, v.e)) return -1;
    // The parameter when the place there lies in the vertex's cell.
    const auto on_at = [&](double t) {
        if (t <= end_margin || t >= 1 - end_margin) return -1.0;
        if (std::fabs(double(q.x) - p.x) > g.near_by.position && (v.x < std::min(p.x, q.x) || v.x > std::max(p.x, q.x))) {
            const vertex& end = (v.x < std::min(p.x, q.x)) == (p.x < q.x) ? p : q;
            if (std::fabs(double(end.e) - v.e) <= g.near_by.depth ||
                std::fabs(double(end.x) - v.x) > bend_share * g.near_by.position)
                return -1.0;
        }
        if (p.x != q.x || !whole(p.x)) {
            const double gap = std::floor((double(p.x) + q.x) / 2);
            if (v.x < gap || v.x > gap + 1) return -1.0;
        }
        const double x = p.x + t * (double(q.x) - p.x), e = p.e + t * (double(q.e) - p.e);
        return std::fabs(x - v.x) <= cell_half * g.near_by.position && std::fabs(e - v.e) <= cell_half * g.near_by.depth
                   ? t
                   : -1.0;
    };
    const double t = on_at(segment_parameter(p.x, p.e, q.x, q.e, v.x, v.e));
    if (t >= 0 || whole(v.x)) return t;
    // In a gap, also a vertex within half the tolerance of the piece
    // measured square to it in tolerances (so inside its cell): a steep
    // line in a deep section is taken along its position above, and passes
    // by a vertex it misses by more than the depth tolerance straight
    // above, however close.
    const double dx = (double(q.x) - p.x) / g.near_by.position, de = (double(q.e) - p.e) / g.near_by.depth;
    const double wx = (double(v.x) - p.x) / g.near_by.position, we = (double(v.e) - p.e) / g.near_by.depth;
    const double length = std::hypot(dx, de);
    if (length == 0 || std::fabs(wx * de - we * dx) / length > cell_half) return -1;
    return on_at((wx * dx + we * de) / (length * length));
}

double on_segment(const plane_graph& g, const segment& s, int w) { return on_piece(g, s.u, s.v, w); }

// A coarse grid over the extent of a section's places, twice the square
// root of a count cells a side, and the cells a straight line passes
// through.
class cell_grid {
  public:
    cell_grid(double x_lo, double x_hi, double e_lo, double e_hi, size_t count)
        : x_lo_(x_lo), e_lo_(e_lo), n_(std::clamp(int(2 * std::sqrt(double(count))), 16, 1024)) {
        size_x_ = x_hi > x_lo ? (x_hi - x_lo) / n_ : 1;
        size_e_ = e_hi > e_lo ? (e_hi - e_lo) / n_ : 1;
    }

    size_t cells() const { return size_t(n_) * size_t(n_); }
    size_t at(int i, int k) const { return size_t(i) * size_t(n_) + size_t(k); }
    int column(double x) const { return cell(x, x_lo_, size_x_); }
    int row(double e) const { return cell(e, e_lo_, size_e_); }

    // Each cell the straight line from p to q passes through, once in a
    // row: the line sampled at most a cell apart, and where two samples'
    // cells differ in both directions, both corner cells (the line may pass
    // through either).
    template <class Take>
    void walk(double px, double pe, double qx, double qe, Take take) const {
        const double dx = qx - px, de = qe - pe;
        const int steps = 1 + int(std::ceil(std::max(std::fabs(dx) / size_x_, std::fabs(de) / size_e_)));
        int last_i = column(px), last_k = row(pe);
        take(at(last_i, last_k));
        for (int j = 1; j <= steps; ++j) {
            const double t = double(j) / steps;
            const int i = column(px + t * dx), k = row(pe + t * de);
            if (i == last_i && k == last_k) continue;
            if (i != last_i && k != last_k) {
                take(at(i, last_k));
                take(at(last_i, k));
            }
            take(at(i, k));
            last_i = i;
            last_k = k;
        }
    }

  private:
    int cell(double v, double lo, double size) const { return std::clamp(int(std::floor((v - lo) / size)), 0, n_ - 1); }

    double x_lo_, e_lo_, size_x_ = 1, size_e_ = 1;
    int n_;
};

// The extent of some places of a section, for a grid over it.
struct places_extent {
    double x_lo = HUGE_VAL, x_hi = -HUGE_VAL, e_lo = HUGE_VAL, e_hi = -HUGE_VAL;
    void add(const vertex& v) {
        x_lo = std::min(x_lo, double(v.x));
        x_hi = std::max(x_hi, double(v.x));
        e_lo = std::min(e_lo, double(v.e));
        e_hi = std::max(e_hi, double(v.e));
    }
    cell_grid grid(size_t count) const { return cell_grid(x_lo, x_hi, e_lo, e_hi, count); }
};

// The vertices that lie on a segment between its ends: points of other
// lines touching it, and crossings of other segments through whose cells
// it passes (a steep line passing a hair beside where two others cross
// goes through that place, as it would through a point there; left apart,
// the pieces around the place cross without a vertex). Each vertex is kept
// in the cells of a coarse grid its box of the tolerance meets, and each
// segment tried with the vertices of the cells it passes through.
void cut_at_touching_points(plane_graph* g) {
    const int places = int(g->vertices.size());
    places_extent extent;
    for (const vertex& v : g->vertices) extent.add(v);
    if (places == 0 || g->segments.empty()) return;
    // As fine as the vertices or the segments ask, whichever are more: a
    // segment then tries a few vertices a cell.
    const cell_grid grid = extent.grid(std::max(g->segments.size(), size_t(places)));
    const auto boxes = [&](int w, auto take) {
        const vertex& v = g->vertices[size_t(w)];
        const double dx = g->near_by.position, de = g->near_by.depth;
        for (int i = grid.column(v.x - dx); i <= grid.column(v.x + dx); ++i)
            for (int k = grid.row(v.e - de); k <= grid.row(v.e + de); ++k) take(grid.at(i, k));
    };
    std::vector<uint32_t> first(grid.cells() + 1, 0);
    for (int w = 0; w < places; ++w) boxes(w, [&first](size_t c) { ++first[c + 1]; });
    for (size_t c = 1; c < first.size(); ++c) first[c] += first[c - 1];
    std::vector<uint32_t> next(first.begin(), first.end() - 1);
    // Each cell's vertices with their places, so that a segment tells most
    // of them apart without reading the vertices themselves.
    struct in_cell {
        float x, e;
        int w;
    };
    std::vector<in_cell> in_cells(first.back());
    for (int w = 0; w < places; ++w) {
        const vertex& v = g->vertices[size_t(w)];
        boxes(w, [&](size_t c) { in_cells[next[c]++] = {v.x, v.e, w}; });
    }

    std::vector<int> tried(g->vertices.size(), -1);   // the segment a vertex was last tried with
    for (size_t i = 0; i < g->segments.size(); ++i) {
        segment& s = g->segments[i];
        for (const auto& [t, w] : s.cuts) tried[size_t(w)] = int(i);   // its own crossings
        const vertex& p = g->vertices[size_t(s.u)];
        const vertex& q = g->vertices[size_t(s.v)];
        const band near_it = band_of(*g, p, q);
        grid.walk(p.x, p.e, q.x, q.e, [&](size_t c) {
            for (uint32_t k = first[c]; k < first[c + 1]; ++k) {
                const auto [x, e, w] = in_cells[k];
                if (!near_it.holds(x, e) || tried[size_t(w)] == int(i) || w == s.u || w == s.v) continue;
                tried[size_t(w)] = int(i);
                const double t = on_segment(*g, s, w);
                if (t > 0) {
                    s.cuts.push_back({t, w});
                    g->bends.push_back({int(i), w, t});
                }
            }
        });
    }
}

// A crossing merged with a vertex already there bends the segments through
// it by up to the tolerance, and a crossing close to a third segment leaves
// that segment running past it; where several lines meet within a few
// tolerances (lines fanning out from nearly one place) the bent pieces can
// then cross without a vertex, and the faces traced from them are no faces.
// So a segment that passes through the cell of a crossing its line does
// not go through already goes through it, as it does through a point of a
// line (cut_at_touching_points): the segments tried are those through a
// vertex within a few tolerances of the crossing, as crossing_at found them.
void cut_at_near_crossings(plane_graph* g) {
    const std::vector<std::pair<int, int>>& pairs = g->near_pairs;
    if (pairs.empty()) return;

    // The segments through the vertices of those pairs.
    std::vector<char> wanted(g->vertices.size(), 0);
    for (auto [c, w] : pairs) wanted[size_t(c)] = wanted[size_t(w)] = 1;
    std::unordered_map<int, std::vector<int>> through;
    for (size_t i = 0; i < g->segments.size(); ++i) {
        const segment& s = g->segments[i];
        const auto add = [&](int w) {
            if (wanted[size_t(w)]) through[w].push_back(int(i));
        };
        add(s.u);
        add(s.v);
        for (const auto& [t, w] : s.cuts) add(w);
    }

    std::vector<std::tuple<int, double, int>> cuts;   // segment, parameter, crossing
    for (auto [c, w] : pairs) {
        const std::vector<int>& at_c = through[c];
        // Whether the segment's line goes through the crossing already (a
        // crossing near a point of a line lies near both its segments there).
        const auto passes = [&](int s) {
            for (int k : at_c)
                if (g->segments[size_t(k)].corr == g->segments[size_t(s)].corr) return true;
            return false;
        };
        for (int s : through[w]) {
            if (passes(s)) continue;
            const double t = on_segment(*g, g->segments[size_t(s)], c);
            if (t > 0) cuts.push_back({s, t, c});
        }
    }
    std::sort(cuts.begin(), cuts.end());
    cuts.erase(std::unique(cuts.begin(), cuts.end(),
                           [](const auto& a, const auto& b) { return std::get<0>(a) == std::get<0>(b) && std::get<2>(a) == std::get<2>(b); }),
               cuts.end());
    for (const auto& [s, t, c] : cuts) {
        g->segments[size_t(s)].cuts.push_back({t, c});
        g->bends.push_back({s, c, t});
    }
}

// Narrows lo..hi, parameters along the way from p to q, to where the value
// lies in min..max; false when it lies there nowhere.
[[gnu::always_inline]] inline bool narrow_to(double p, double q, double min, double max, double* lo, double* hi) {
    const double d = q - p;
    if (d == 0) return p >= min && p <= max;
    const double a = (min - p) / d, b = (max - p) / d;
    *lo = std::max(*lo, std::min(a, b));
    *hi = std::min(*hi, std::max(a, b));
    return *lo <= *hi;
}

// Where a segment passes through the box of the tolerance around a vertex,
// as the stretch of parameters along it, or false where it passes by.
bool stretch_through(const plane_graph& g, const segment& s, int w, double* lo, double* hi) {
    const vertex& p = g.vertices[size_t(s.u)];
    const vertex& q = g.vertices[size_t(s.v)];
    const vertex& v = g.vertices[size_t(w)];
    *lo = 0;
    *hi = 1;
    const double dx = g.near_by.position, de = g.near_by.depth;
    return narrow_to(p.x, q.x, v.x - dx, v.x + dx, lo, hi) && narrow_to(p.e, q.e, v.e - de, v.e + de, lo, hi);
}

// A segment meets the vertices that cut it in the order it passes through
// their boxes of the tolerance (the middle of each stretch), whether a cut
// came from a crossing merged with a vertex up to the tolerance away or
// from a vertex the segment passes near: ordered by where the crossings
// themselves lay, a vertex merged a tolerance along could come after one
// the segment passes later, and the pieces doubled back over each other.
void place_cuts(const plane_graph& g, segment* s) {
    for (auto& [t, w] : s->cuts) {
        double lo = 0, hi = 0;
        if (stretch_through(g, *s, w, &lo, &hi)) t = (lo + hi) / 2;
    }
}

// ---- pieces bent by merged places ------------------------------------------------------

// The most a piece may be bent off its segment, in tolerances: pieces of
// a segment are looked for that far around it.
constexpr double bend_pad = 4;

// How far the place v lies off the straight way from p to q between its
// ends, in tolerances (the larger of position and depth); places are
// vertices, or copies of their positions and depths.
template <class Place>
double off_between(const Place& p, const Place& q, const Place& v, const body_tolerance& near_by) {
    const double t = std::clamp(segment_parameter(p.x, p.e, q.x, q.e, v.x, v.e), 0.0, 1.0);
    const double x = p.x + t * (double(q.x) - p.x), e = p.e + t * (double(q.e) - p.e);
    return std::max(std::fabs(x - v.x) / near_by.position, std::fabs(e - v.e) / near_by.depth);
}
// The same for a vertex and a segment.
double off_segment(const plane_graph& g, const segment& s, int w) {
    return off_between(g.vertices[size_t(s.u)], g.vertices[size_t(s.v)], g.vertices[size_t(w)], g.near_by);
}

// Where the pieces a-b and c-d cross inside both, as the parameter along
// the first and the place.
// The places are read from the table given (the vertices, or a copy of
// their positions).
template <class Places>
bool pieces_cross(const Places& at, int a, int b, int c, int d, double* t, double* x, double* e) {
    using place = typename Places::value_type;
    const place& p = at[size_t(a)];
    const place& q = at[size_t(b)];
    const place& r = at[size_t(c)];
    const place& s = at[size_t(d)];
    const auto side = [](const place& o, const place& m, const place& n) {
        const double v = (double(m.x) - o.x) * (double(n.e) - o.e) - (double(m.e) - o.e) * (double(n.x) - o.x);
        return v > 0 ? 1 : v < 0 ? -1 : 0;
    };
    if (side(p, q, r) * side(p, q, s) >= 0 || side(r, s, p) * side(r, s, q) >= 0) return false;
    const double ax = double(q.x) - p.x, ae = double(q.e) - p.e;
    const double bx = double(s.x) - r.x, be = double(s.e) - r.e;
    const double den = ax * be - ae * bx;
    *t = ((double(r.x) - p.x) * be - (double(r.e) - p.e) * bx) / den;
    *x = p.x + *t * ax;
    *e = p.e + *t * ae;
    return true;
}

// The first of the segment's cuts whose parameter is not below t (or, with
// after, is above it): cuts lie about evenly along a segment, so the search
// starts where t would be and widens from there, reading a few of them.
size_t cut_index(const segment& s, double t, bool after) {
    const auto& c = s.cuts;
    const size_t n = c.size();
    const auto past = [&c, t, after](size_t i) { return after ? c[i].first > t : c[i].first >= t; };
    size_t lo = std::min(n, size_t(std::clamp(t, 0.0, 1.0) * double(n))), hi = lo;
    for (size_t step = 1; lo > 0 && past(lo - 1); step *= 2) lo = lo > step ? lo - step : 0;
    for (size_t step = 1; hi < n && !past(hi); step *= 2) hi = std::min(n, hi + step);
    while (lo < hi) {
        const size_t mid = (lo + hi) / 2;
        if (past(mid)) hi = mid;
        else lo = mid + 1;
    }
    return lo;
}

// The segments by the cells of a coarse grid their straight lines pass
// through, to find those that pass near a small box. Each cell keeps its
// segments' ends, so that those passing by are told apart without reading
// the vertices.
class segment_grid {
  public:
    explicit segment_grid(const plane_graph& g) : grid_(extent_of_ends(g)), stamp_(g.segments.size(), 0) {
        std::vector<line> lines;
        for (size_t i = 0; i < g.segments.size(); ++i) {
            const segment& s = g.segments[i];
            const vertex& p = g.vertices[size_t(s.u)];
            const vertex& q = g.vertices[size_t(s.v)];
            lines.push_back({int(i), p.x, p.e, q.x, q.e});
        }
        first_.assign(grid_.cells() + 1, 0);
        for (const line& l : lines) grid_.walk(l.px, l.pe, l.qx, l.qe, [this](size_t c) { ++first_[c + 1]; });
        for (size_t c = 1; c < first_.size(); ++c) first_[c] += first_[c - 1];
        std::vector<uint32_t> next(first_.begin(), first_.end() - 1);
        lines_.resize(first_.back());
        for (const line& l : lines) grid_.walk(l.px, l.pe, l.qx, l.qe, [&](size_t c) { lines_[next[c]++] = l; });
    }

    // Calls look once with every segment whose straight line passes within
    // the pads of the box, and the stretch of parameters along it where it
    // does.
    template <class Look>
    void near(double x0, double x1, double e0, double e1, double pad_x, double pad_e, Look look) {
        ++query_;
        for (int i = grid_.column(x0 - pad_x); i <= grid_.column(x1 + pad_x); ++i)
            for (int k = grid_.row(e0 - pad_e); k <= grid_.row(e1 + pad_e); ++k) {
                const size_t c = grid_.at(i, k);
                for (uint32_t at = first_[c]; at < first_[c + 1]; ++at) {
                    const line& l = lines_[at];
                    if (stamp_[size_t(l.seg)] == query_) continue;
                    stamp_[size_t(l.seg)] = query_;
                    double lo = 0, hi = 1;
                    if (narrow_to(l.px, l.qx, x0 - pad_x, x1 + pad_x, &lo, &hi) &&
                        narrow_to(l.pe, l.qe, e0 - pad_e, e1 + pad_e, &lo, &hi))
                        look(l.seg, lo, hi);
                }
            }
    }

  private:
    struct line {
        int seg;
        float px, pe, qx, qe;
    };

    static cell_grid extent_of_ends(const plane_graph& g) {
        places_extent extent;
        for (const segment& s : g.segments) {
            extent.add(g.vertices[size_t(s.u)]);
            extent.add(g.vertices[size_t(s.v)]);
        }
        return extent.grid(g.segments.size());
    }

    cell_grid grid_;
    std::vector<uint32_t> first_;   // by cell, where its lines start
    std::vector<line> lines_;
    std::vector<uint32_t> stamp_;   // the query that last looked at a segment
    uint32_t query_ = 0;
};

// Merging places within the tolerance bends the segments through them, and
// a bent piece can pass through the cell of a vertex or cross another
// piece where the straight segments did neither (lines fanning out from
// nearly one place at a well, crossing there a tolerance or two apart).
// Every bent piece is cut again, as the segments were, at the vertices it
// passes and where it crosses another piece, until nothing is left to cut.
// Pieces bend only at the places plane_graph::bends names; the pieces a
// bent one may meet are found among the segments that pass near it. A
// segment cut at two vertices a tolerance or two apart across it may also
// turn back between them, unbent, and its next piece cross a piece of
// another line there (lines crossing at nearly one place): once no bent
// piece is left to cut, the bent pieces and those beside them that still
// cross a piece are cut the same way, and what that bends mended again,
// until nothing is left that can be cut.
class bend_mender {
  public:
    explicit bend_mender(plane_graph* g) : g_(g) {}

    // Rounds until a round cuts nothing and no crossing piece can be cut.
    // That ends: a round that goes on has put a vertex into a segment's
    // chain that lacked it, a chain never takes a vertex twice, and the
    // vertices a round makes are crossings with no vertex of their gap
    // within the tolerance (crossing_at), so there are finitely many of
    // them in the section's extent; a reorder takes a place where a chain
    // passes a vertex without meeting it away and makes none.
    void mend() {
        std::vector<bend_place> places = std::move(g_->bends);
        for (;;) {
            while (!places.empty()) {
                const std::vector<piece> bent = bent_pieces(places);
                if (bent.empty()) break;
                if (!grid_) grid_ = std::make_unique<segment_grid>(*g_);
                places = cut(bent);
            }
            if (!grid_) grid_ = std::make_unique<segment_grid>(*g_);
            const std::vector<piece> crossing = crossing_pieces();
            if (crossing.empty()) return;
            places = reorder(crossing);
            if (!places.empty()) continue;
            places = cut(crossing);
            if (places.empty()) return;
        }
    }

  private:
    // A piece: its segment and its place in the segment's chain of vertices
    // (the segment's first vertex, its cuts in order, its last vertex).
    struct piece {
        int seg, at;
        bool operator<(const piece& o) const { return std::tie(seg, at) < std::tie(o.seg, o.at); }
        bool operator==(const piece& o) const { return seg == o.seg && at == o.at; }
    };
    // A place's position and depth, as its vertex has them: the vertices
    // the search for crossing pieces reads, packed close.
    struct spot {
        float x, e;
    };
    struct insert {
        piece where;
        double along;   // parameter along the piece
        int w;
        bool operator<(const insert& o) const { return std::tie(where, along, w) < std::tie(o.where, o.along, o.w); }
    };

    int vertex_in(const segment& s, int k) const { return k == 0 ? s.u : size_t(k) > s.cuts.size() ? s.v : s.cuts[size_t(k) - 1].second; }
    double t_in(const segment& s, int k) const { return k == 0 ? 0 : size_t(k) > s.cuts.size() ? 1 : s.cuts[size_t(k) - 1].first; }
    int pieces_of(const segment& s) const { return int(s.cuts.size()) + 1; }

    bool in_chain(const segment& s, int w) const {
        if (s.u == w || s.v == w) return true;
        for (const auto& [t, c] : s.cuts)
            if (c == w) return true;
        return false;
    }

    bool bent(const segment& s, int k) const {
        const int a = vertex_in(s, k), b = vertex_in(s, k + 1);
        return a != b && (off_segment(*g_, s, a) > bend_share || off_segment(*g_, s, b) > bend_share);
    }

    // Where the vertex is in the segment's chain: near the parameter it was
    // cut at (its cut's place may have moved by a tolerance since), or
    // anywhere; none when it is not.
    std::vector<int> chain_places(const segment& s, int w, double t) const {
        std::vector<int> at;
        if (s.u == w) at.push_back(0);
        if (s.v == w) at.push_back(pieces_of(s));
        if (!at.empty()) return at;
        constexpr int window = 8;
        const int guess = int(cut_index(s, t, false));
        for (int k = std::max(0, guess - window); k < std::min(int(s.cuts.size()), guess + window); ++k)
            if (s.cuts[size_t(k)].second == w) at.push_back(k + 1);
        if (!at.empty()) return at;
        for (size_t k = 0; k < s.cuts.size(); ++k)
            if (s.cuts[k].second == w) at.push_back(int(k) + 1);
        return at;
    }

    // The pieces that cross a piece of another segment inside both. Pieces
    // of a segment that runs straight through its cuts cross no piece of
    // another such segment (their crossings were cut), so the pieces
    // tried are the bent ones and those beside them (a piece beside a bent
    // one may cross where the bent one turned the segment back), each with
    // the pieces near it.
    std::vector<piece> crossing_pieces() {
        // Vertices are only added while mending, never moved.
        for (size_t w = spots_.size(); w < g_->vertices.size(); ++w)
            spots_.push_back({g_->vertices[w].x, g_->vertices[w].e});
        std::vector<piece> out;
        std::vector<char> off;   // by place in the chain: whether its vertex lies off the segment
        for (size_t i = 0; i < g_->segments.size(); ++i) {
            const segment& s = g_->segments[i];
            const int n = pieces_of(s);
            off.resize(size_t(n) + 1);
            const spot& from = spots_[size_t(s.u)];
            const spot& to = spots_[size_t(s.v)];
            for (int k = 0; k <= n; ++k)
                off[size_t(k)] = off_between(from, to, spots_[size_t(vertex_in(s, k))], g_->near_by) > bend_share;
            int last = -1;   // the last piece tried
            for (int k = 0; k < n; ++k) {
                if (!(off[size_t(k)] || off[size_t(k) + 1]) || vertex_in(s, k) == vertex_in(s, k + 1)) continue;
                for (int j = std::max(k - 1, last + 1); j <= std::min(k + 1, n - 1); ++j) {
                    add_crossing(piece{int(i), j}, &out);
                    last = j;
                }
            }
        }
        sort_unique(&out);
        return out;
    }

    // In order, each once, as a set of pieces would hold them.
    static void sort_unique(std::vector<piece>* pieces) {
        std::sort(pieces->begin(), pieces->end());
        pieces->erase(std::unique(pieces->begin(), pieces->end()), pieces->end());
    }

    // The piece and the pieces of other segments it crosses, onto the list.
    void add_crossing(piece p, std::vector<piece>* out) const {
        const segment& s = g_->segments[size_t(p.seg)];
        const int a = vertex_in(s, p.at), b = vertex_in(s, p.at + 1);
        if (a == b) return;
        const spot& pa = spots_[size_t(a)];
        const spot& pb = spots_[size_t(b)];
        const auto [x0, x1] = std::minmax(pa.x, pb.x);
        const auto [e0, e1] = std::minmax(pa.e, pb.e);
        pieces_near(x0, x1, e0, e1, p.seg, [&](piece o) {
            const segment& t = g_->segments[size_t(o.seg)];
            const int c = vertex_in(t, o.at), d = vertex_in(t, o.at + 1);
            double along = 0, x = 0, e = 0;
            if (c == d || a == c || a == d || b == c || b == d) return;
            if (!pieces_cross(spots_, a, b, c, d, &along, &x, &e)) return;
            out->push_back(p);
            out->push_back(o);
        });
    }

    // A segment's chain may meet two vertices within the tolerance of each
    // other in the wrong order: it comes to one, goes on to the other, and
    // its piece from there passes the first again (or the other way round),
    // crossing the pieces of other lines through it. A crossing piece whose
    // chain has such a vertex right before (or after) it takes the vertex
    // into it, out of the place where the chain met it, where the piece
    // before (or after) then passes it no more: the segment meets the vertex
    // once. One change to a segment a round; the places to look at again,
    // none where no chain changed.
    std::vector<bend_place> reorder(const std::vector<piece>& crossing) {
        std::vector<bend_place> again;
        std::set<int> changed;
        for (const piece& p : crossing)
            if (!changed.count(p.seg) && (take_before(p, &again) || take_after(p, &again))) changed.insert(p.seg);
        return again;
    }

    // The vertex before the piece's first (a run of cuts at it), when the
    // piece passes it and the one before the run does not: the chain
    // before, w.., a, b becomes before, a, w, b.
    bool take_before(piece p, std::vector<bend_place>* again) {
        const segment& s = g_->segments[size_t(p.seg)];
        if (p.at < 2) return false;
        const int a = vertex_in(s, p.at), b = vertex_in(s, p.at + 1), w = vertex_in(s, p.at - 1);
        int first = p.at - 1;
        while (first > 1 && vertex_in(s, first - 1) == w) --first;
        const int before = vertex_in(s, first - 1);
        if (w == a || w == b || on_piece(*g_, a, b, w) <= 0 || (before != a && on_piece(*g_, before, a, w) > 0))
            return false;
        replace_cuts(p.seg, size_t(first - 1), size_t(p.at - 1), a, w, again);
        return true;
    }

    // The vertex after the piece's last (a run of cuts at it), when the
    // piece passes it and the one after the run does not: the chain
    // a, b, w.., after becomes a, w, b, after.
    bool take_after(piece p, std::vector<bend_place>* again) {
        const segment& s = g_->segments[size_t(p.seg)];
        const int cuts = int(s.cuts.size());
        if (p.at + 2 > cuts) return false;
        const int a = vertex_in(s, p.at), b = vertex_in(s, p.at + 1), w = vertex_in(s, p.at + 2);
        int last = p.at + 2;
        while (last + 1 <= cuts && vertex_in(s, last + 1) == w) ++last;
        const int after = vertex_in(s, last + 1);
        if (w == a || w == b || on_piece(*g_, a, b, w) <= 0 || (after != b && on_piece(*g_, b, after, w) > 0))
            return false;
        replace_cuts(p.seg, size_t(p.at), size_t(last - 1), w, b, again);
        return true;
    }

    // The cuts from..to of the segment (from before to) become two, the
    // vertices x and then y, at the parameters of the first and the last
    // of them, so that the parameters stay in order; both are places to
    // look at again.
    void replace_cuts(int seg, size_t from, size_t to, int x, int y, std::vector<bend_place>* again) {
        auto& c = g_->segments[size_t(seg)].cuts;
        const double t0 = c[from].first, t1 = c[to].first;
        c.erase(c.begin() + long(from) + 1, c.begin() + long(to));
        c[from] = {t0, x};
        c[from + 1] = {t1, y};
        again->push_back({seg, x, t0});
        again->push_back({seg, y, t1});
    }

    // The bent pieces beside the places given.
    std::vector<piece> bent_pieces(const std::vector<bend_place>& places) const {
        std::vector<piece> out;
        for (const bend_place& b : places) {
            const segment& s = g_->segments[size_t(b.seg)];
            for (int k : chain_places(s, b.w, b.t)) {
                if (k > 0 && bent(s, k - 1)) out.push_back({b.seg, k - 1});
                if (k < pieces_of(s) && bent(s, k)) out.push_back({b.seg, k});
            }
        }
        sort_unique(&out);
        return out;
    }

    // One round: every bent piece cut at the vertices it passes, or else
    // where it first crosses a piece of another segment, and every piece
    // passing that crossing cut there too. The places to look at again:
    // each cut piece's ends and the vertex put in.
    std::vector<bend_place> cut(const std::vector<piece>& bent) {
        std::vector<insert> inserts;
        std::set<piece> crossed;   // each piece is cut at one crossing a round
        for (const piece& p : bent)
            if (!crossed.count(p)) cut_piece(p, &crossed, &inserts);
        return apply(&inserts);
    }

    // Calls look with every piece of another segment that may meet the
    // piece's extent: those around the stretch of parameters where its
    // straight segment passes within the widest bend of the extent.
    template <class Look>
    void near_pieces(piece p, Look look) const {
        const segment& s = g_->segments[size_t(p.seg)];
        const vertex& a = g_->vertices[size_t(vertex_in(s, p.at))];
        const vertex& b = g_->vertices[size_t(vertex_in(s, p.at + 1))];
        pieces_near(std::min(a.x, b.x), std::max(a.x, b.x), std::min(a.e, b.e), std::max(a.e, b.e), p.seg, look);
    }

    // Calls look with every piece of a segment but the one given that may
    // meet the box: those around the stretch of parameters where their
    // straight segments pass within the widest bend of it.
    template <class Look>
    void pieces_near(double x0, double x1, double e0, double e1, int except, Look look) const {
        const double pad_x = bend_pad * g_->near_by.position, pad_e = bend_pad * g_->near_by.depth;
        grid_->near(x0, x1, e0, e1, pad_x, pad_e, [&](int j, double lo, double hi) {
            if (j == except) return;
            const segment& t = g_->segments[size_t(j)];
            const size_t first = cut_index(t, lo, false);
            size_t last = first;   // the first cut past hi
            while (last < t.cuts.size() && t.cuts[last].first <= hi) ++last;
            const int from = int(first), to = std::min(pieces_of(t) - 1, int(last));
            for (int k = from; k <= to; ++k) look(piece{j, k});
        });
    }

    // The vertices of other segments through whose cells the piece passes
    // are put into it; where there are none, the piece and the first
    // piece of another segment it crosses (sharing no vertex with it, and
    // not cut at a crossing this round) are cut at the crossing's vertex.
    void cut_piece(piece p, std::set<piece>* crossed, std::vector<insert>* inserts) const {
        const segment& s = g_->segments[size_t(p.seg)];
        const int a = vertex_in(s, p.at), b = vertex_in(s, p.at + 1);
        const size_t before = inserts->size();
        const auto taken = [&](int w) {
            return std::any_of(inserts->begin() + long(before), inserts->end(), [w](const insert& n) { return n.w == w; });
        };
        std::optional<std::tuple<piece, double, double, double>> first;   // piece crossed, along, place
        near_pieces(p, [&](piece o) {
            const segment& t = g_->segments[size_t(o.seg)];
            const int c = vertex_in(t, o.at), d = vertex_in(t, o.at + 1);
            for (int w : {c, d}) {
                if (w == a || w == b) continue;
                const double along = on_piece(*g_, a, b, w);
                if (along > 0 && !taken(w) && !in_chain(s, w)) inserts->push_back({p, along, w});
            }
            double along = 0, x = 0, e = 0;
            if (!first && inserts->size() == before && c != d && a != c && a != d && b != c && b != d &&
                pieces_cross(g_->vertices, a, b, c, d, &along, &x, &e) && !crossed->count(o))
                first = {o, along, x, e};
        });
        if (inserts->size() > before || !first) return;
        const auto [o, along, x, e] = *first;
        const segment& t = g_->segments[size_t(o.seg)];
        const int c = vertex_in(t, o.at), d = vertex_in(t, o.at + 1);
        const int w = g_->crossing_at(x, e);
        if (w != a && w != b && !in_chain(s, w)) inserts->push_back({p, along, w});
        const vertex& vc = g_->vertices[size_t(c)];
        const vertex& vd = g_->vertices[size_t(d)];
        if (w != c && w != d && !in_chain(t, w)) inserts->push_back({o, segment_parameter(vc.x, vc.e, vd.x, vd.e, x, e), w});
        crossed->insert(p);
        crossed->insert(o);
        cut_passing(w, p, o, inserts);
    }

    // The vertex put in where two pieces cross is put into every other
    // piece that passes within the tolerance of it too, as a crossing is
    // into every segment passing it (cut_at_near_crossings): a piece two
    // lines share, or one running a hair beside, would pass the place
    // without a vertex, and the pieces about it cross there.
    void cut_passing(int w, piece p, piece o, std::vector<insert>* inserts) const {
        const vertex& v = g_->vertices[size_t(w)];
        pieces_near(v.x, v.x, v.e, v.e, p.seg, [&](piece n) {
            if (n.seg == o.seg) return;
            const segment& t = g_->segments[size_t(n.seg)];
            const int c = vertex_in(t, n.at), d = vertex_in(t, n.at + 1);
            if (w == c || w == d || in_chain(t, w)) return;
            const double along = on_piece(*g_, c, d, w);
            if (along > 0) inserts->push_back({n, along, w});
        });
    }

    // A piece two lines share is one edge of the graph: a vertex put into
    // one of them goes into every piece of another segment between the same
    // two vertices, else the piece left whole would run beside the cut one.
    void add_twins(std::vector<insert>* inserts) const {
        const auto key = [](int a, int b) { return uint64_t(uint32_t(std::min(a, b))) << 32 | uint32_t(std::max(a, b)); };
        std::unordered_map<uint64_t, std::vector<piece>> twins;
        for (const insert& n : *inserts) {
            const segment& s = g_->segments[size_t(n.where.seg)];
            twins.try_emplace(key(vertex_in(s, n.where.at), vertex_in(s, n.where.at + 1)));
        }
        if (twins.empty()) return;
        for (size_t i = 0; i < g_->segments.size(); ++i) {
            const segment& s = g_->segments[i];
            for (int k = 0; k < pieces_of(s); ++k)
                if (const auto it = twins.find(key(vertex_in(s, k), vertex_in(s, k + 1))); it != twins.end())
                    it->second.push_back({int(i), k});
        }
        const size_t given = inserts->size();
        for (size_t i = 0; i < given; ++i) {
            const insert n = (*inserts)[i];
            const segment& s = g_->segments[size_t(n.where.seg)];
            const int a = vertex_in(s, n.where.at);
            for (const piece& o : twins[key(a, vertex_in(s, n.where.at + 1))]) {
                if (o.seg == n.where.seg) continue;
                const bool same_way = vertex_in(g_->segments[size_t(o.seg)], o.at) == a;
                inserts->push_back({o, same_way ? n.along : 1 - n.along, n.w});
            }
        }
    }

    // The vertices put into their pieces, from the last piece of a segment
    // back, so that the places of the pieces before stay as they were; the
    // places to look at again.
    std::vector<bend_place> apply(std::vector<insert>* inserts) {
        add_twins(inserts);
        std::sort(inserts->begin(), inserts->end());
        std::vector<bend_place> again;
        for (size_t i = inserts->size(); i-- > 0;) {
            const insert& n = (*inserts)[i];
            segment& s = g_->segments[size_t(n.where.seg)];
            if (in_chain(s, n.w)) continue;
            const double t0 = t_in(s, n.where.at), t1 = t_in(s, n.where.at + 1), t = t0 + n.along * (t1 - t0);
            again.push_back({n.where.seg, vertex_in(s, n.where.at), t0});
            again.push_back({n.where.seg, vertex_in(s, n.where.at + 1), t1});
            again.push_back({n.where.seg, n.w, t});
            s.cuts.insert(s.cuts.begin() + n.where.at, {t, n.w});
        }
        return again;
    }

    plane_graph* g_;
    std::unique_ptr<segment_grid> grid_;
    std::vector<spot> spots_;   // by vertex
};

// Every segment becomes the edges between its ends and its cuts in order;
// a piece that two lines share is kept once. A piece that runs along a well
// (a crossing near a well merged with a point there bends the segment onto
// it) passes through the vertices at the well between its ends, as the
// well's own edges do.
void add_edges(plane_graph* g) {
    std::map<float, std::vector<std::pair<float, int>>> wells;   // made when first needed
    const auto along_well = [g, &wells](int from, int to, int corr, int seg) {
        if (wells.empty()) {
            for (size_t i = 0; i < g->vertices.size(); ++i)
                if (whole(g->vertices[i].x)) wells[g->vertices[i].x].push_back({g->vertices[i].e, int(i)});
            for (auto& [x, at] : wells) std::sort(at.begin(), at.end());
        }
        const auto& at = wells[g->vertices[size_t(from)].x];
        const float a = g->vertices[size_t(from)].e, b = g->vertices[size_t(to)].e;
        const auto first = std::upper_bound(at.begin(), at.end(), std::pair{std::min(a, b), std::numeric_limits<int>::max()});
        const auto last = std::lower_bound(at.begin(), at.end(), std::pair{std::max(a, b), -1});
        std::vector<int> between;
        for (auto it = first; it != last; ++it) between.push_back(it->second);
        if (a > b) std::reverse(between.begin(), between.end());
        for (int w : between) {
            g->join(from, w, corr, seg);
            from = w;
        }
        g->join(from, to, corr, seg);
    };
    const auto piece = [g, &along_well](int from, int to, int corr, int seg) {
        const vertex& a = g->vertices[size_t(from)];
        const vertex& b = g->vertices[size_t(to)];
        if (a.x == b.x && whole(a.x) && a.e != b.e) along_well(from, to, corr, seg);
        else g->join(from, to, corr, seg);
    };
    for (size_t i = 0; i < g->segments.size(); ++i) {
        segment& s = g->segments[i];
        int from = s.u;
        for (const auto& [t, w] : s.cuts) {
            piece(from, w, s.corr, int(i));
            from = w;
        }
        piece(from, s.v, s.corr, int(i));
    }
}

} // namespace

void add_lines(plane_graph* g, const corr_data* lines, line_choice choice) {
    collect_segments(g, lines, choice);
    cut_at_crossings(g);
    cut_at_touching_points(g);
    cut_at_near_crossings(g);
    for (segment& s : g->segments) {
        place_cuts(*g, &s);
        std::sort(s.cuts.begin(), s.cuts.end());
    }
    bend_mender(g).mend();
    g->near_pairs.clear();
    // Two halves a piece, and room for the wells' edges.
    size_t pieces = 0, at_wells = 0;
    for (const segment& s : g->segments) pieces += s.cuts.size() + 1;
    for (const vertex& v : g->vertices) at_wells += whole(v.x);
    g->halves.reserve(2 * (pieces + at_wells));
    add_edges(g);
    for (segment& s : g->segments) {
        s.cuts.clear();
        s.cuts.shrink_to_fit();
    }
    g->cut_arena.release();
}

void add_well_edges(plane_graph* g) {
    std::map<float, std::vector<int>> wells;
    for (size_t i = 0; i < g->vertices.size(); ++i)
        if (whole(g->vertices[i].x)) wells[g->vertices[i].x].push_back(static_cast<int>(i));
    for (auto& [x, ids] : wells) {
        std::sort(ids.begin(), ids.end(), [g](int a, int b) { return g->vertices[size_t(a)].e < g->vertices[size_t(b)].e; });
        auto dead = [g](int v) { return !(g->vertices[size_t(v)].arrives && g->vertices[size_t(v)].leaves); };
        for (size_t i = 0; i + 1 < ids.size(); ++i) {
            if (!dead(ids[i]) && !dead(ids[i + 1])) continue;
            g->join(ids[i], ids[i + 1], -1, -1);
        }
    }
    for (vertex& v : g->vertices)
        std::sort(v.out.begin(), v.out.end(), [g](int a, int b) { return g->halves[size_t(a)].angle < g->halves[size_t(b)].angle; });
}

// Every half edge's next with the face on the left: at its end, the edge
// next clockwise from the way back. Set vertex by vertex, so that tracing
// a face reads one half edge a step.
void link_faces(plane_graph* g) {
    for (const vertex& v : g->vertices) {
        const size_t k = v.out.size();
        for (size_t i = 0; i < k; ++i) g->halves[size_t(v.out[i] ^ 1)].next = v.out[(i + k - 1) % k];
    }
}

} // namespace body_graph
