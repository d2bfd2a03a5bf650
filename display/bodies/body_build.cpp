// The body builder.
//
// The lines are taken as a plane graph: a vertex per distinct (position,
// effective depth) of their points (points at one well within the
// tolerance of each other, or chained by such, are one, and a point in a
// gap within the tolerance of another is that one) and per place where
// two segments cross (a crossing within the tolerance of a vertex in its
// gap or on a well is that vertex, and a segment passing within the
// tolerance of a crossing goes through it), an edge per piece of a line
// segment between the vertices on it, in the order the segment passes
// through their boxes of the tolerance (a segment is cut where another
// crosses it and where a point of another line touches it, and a piece a
// merged place bent is cut again where it passes a vertex or crosses
// another piece; a piece that two lines share is kept once), and, at each
// well, the stretch of the well between two neighbouring vertices where one
// of them is a dead end there (a line arrives and none leaves, or the other
// way round: the first and last well, lines that begin or end at a well).
// Crossings are found by a sweep along the section. Lines that pass through
// a well do not cut the areas at it, so a body runs on across the well while
// both its lines do; a line that passes over a well between two of its
// points is given its point there first. Every bounded face of that graph is
// traced with the face kept on the left (counter-clockwise in position and
// depth); its lower chain from the leftmost to the rightmost vertex is the
// bottom line, its upper chain the top line. Faces that hold other lines
// without touching them come out as bodies of their own and are nested as
// children (body_nest.cpp). A place where lines cross is one node, worked
// out once and taken by every outline through it: it has no correlation
// point, and its depth and device place are interpolated along the
// lowest-numbered line through it; each outline's copy names the line it
// reaches the place along. Lenses that would cut their layer into outlines
// that are no bodies are built apart and nested in the whole layer.
#include "display/bodies/body_build.h"

#include "display/bodies/body_tolerance.h"
#include "display/bodies/body_tree.h"
#include "display/bodies/body_walk.h"
#include "display/bodies/cell_heads.h"
#include "display/bodies/corr_copies.h"
#include "display/bodies/xsec_geometry.h"
#include "store/base/errors.h"
#include "store/xsection/xsec_correlations.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <map>
#include <memory>
#include <memory_resource>
#include <new>
#include <optional>
#include <set>
#include <tuple>
#include <unordered_map>
#include <string>
#include <cstring>
#include <utility>
#include <vector>

namespace {

using namespace body_walk;

float eff(const poly_point* p) { return p->y - p->shift; }
float eff(const cor_pts* p) { return p->y - p->shift; }
bool whole(float x) { return std::floor(x) == x; }

// ---- the graph -----------------------------------------------------------------------

// Parameters along a segment this close to its ends are its ends.
constexpr double end_margin = 1e-6;

// One segment of a line between two of its points, and the vertices that
// cut it (crossings with other segments, points of other lines on it).
struct segment {
    int corr = -1;
    const cor_pts* p = nullptr;
    const cor_pts* q = nullptr;
    int u = 0, v = 0;
    std::pmr::vector<std::pair<double, int>> cuts;   // parameter along p..q, vertex
};

// A number in (-2, 2] that orders directions as their angle from the
// position axis in (-pi, pi] does, without a trigonometric call: the share
// of depth in the direction, folded back on the side of falling positions.
double pseudo_angle(double dx, double de) {
    const double sum = std::fabs(dx) + std::fabs(de);
    if (sum == 0) return 0;
    const double p = de / sum;
    if (dx >= 0) return p;
    return de >= 0 ? 2 - p : -2 - p;
}

struct half_edge {
    int from = 0, to = 0;
    int corr = -1;                  // line number, -1 along a well
    int seg = -1;                   // the line's segment it lies on
    int next = -1;                  // the half edge after it with the face on the left
    bool used = false;
    double angle = 0;
};

// A cache line each: the sweep, the edges and the faces read vertices in
// no order.
struct alignas(64) vertex {
    float x = 0, e = 0;
    int corr = -1;                  // a line through it and its point there
    int next_near = -1;             // the next vertex in its cell of the tolerances
    const cor_pts* point = nullptr; // none where two segments cross
    bool arrives = false, leaves = false;
    std::pmr::vector<int> out;      // half edges leaving it, by angle
};

// A segment, a vertex that cuts it, and the parameter along the segment the
// cut was made at.
struct bend_place {
    int seg = 0, w = 0;
    double t = 0;
};

// Where segments cross, the one node every outline through the place takes
// (its line number aside), made when it is first needed.
struct crossing_place {
    bool made = false;
    poly_point node{};
};

// A place by the bits of its position and effective depth (0 and -0 are one).
struct place_hash {
    size_t operator()(const std::pair<float, float>& p) const {
        const auto bits = [](float v) { return uint64_t{std::bit_cast<uint32_t>(v == 0 ? 0.0f : v)}; };
        const uint64_t h = (bits(p.first) << 32 | bits(p.second)) * 0x9e3779b97f4a7c15ull;
        return static_cast<size_t>(h ^ (h >> 32));
    }
};

// Cells four tolerances wide: a place needs the cells beside its own only
// where it lies within the tolerance of their border.
constexpr double cell_tolerances = 4;

// The cells beside the value's own (-1, 0, 1) that lie within the
// tolerance, or within the reach in tolerances (up to the cell's width).
std::pair<int64_t, int64_t> cells_within(double v, double tolerance, double reach = 1) {
    const double size = cell_tolerances * tolerance;
    const double in = v / size - std::floor(v / size);
    return {in * size <= reach * tolerance ? -1 : 0, (1 - in) * size <= reach * tolerance ? 1 : 0};
}

// How far from a crossing, in tolerances, a vertex is near it: the segments
// through such a vertex may pass within the tolerance of the crossing.
constexpr double near_crossing_reach = 2;

struct plane_graph {
    const xsec_view* view = nullptr;
    // Two places closer than this in position and effective depth are one.
    body_tolerance near_by;
    // Lenses built apart: a face may start or end on two vertices at one
    // position in a gap (see outline_of_face).
    bool lenses_apart = false;
    // The vertices' edge lists and the segments' cuts, given back all at once.
    std::pmr::monotonic_buffer_resource arena;
    std::vector<vertex> vertices;
    std::vector<half_edge> halves;  // twins at 2k and 2k + 1
    std::vector<segment> segments;
    std::unordered_map<std::pair<float, float>, int, place_hash> index;
    // Points whose places were merged (see merge_near_places), with the
    // place they take.
    std::unordered_map<std::pair<float, float>, std::pair<float, float>, place_hash> merged_places;
    // By vertex, filled while the faces are traced.
    mutable std::vector<crossing_place> crossing_nodes;
    // A crossing and a vertex within a few tolerances of it (but not within
    // the tolerance), found as the crossing is made (cut_at_near_crossings).
    std::vector<std::pair<int, int>> near_pairs;
    // Where segments are cut at a vertex that may lie off them (a crossing
    // merged with a vertex already there, a point or crossing the segment
    // passes near): the places where pieces may bend.
    std::vector<bend_place> bends;

    // The last vertex made in each cell (cell_tolerances wide), for finding
    // the one near a place; the others of the cell follow by next_near.
    cell_heads near;

    static uint64_t cell_key(int64_t cx, int64_t ce) {
        const uint64_t k = (static_cast<uint64_t>(cx) << 32) ^ static_cast<uint64_t>(static_cast<uint32_t>(ce));
        return k * 0x9e3779b97f4a7c15ull;
    }
    // The tolerance is a share of the section's extent, so the cells of its
    // places are few; a place beyond them all shares the outermost cell.
    static int64_t cell_of(double v, double size) {
        const double cell = std::floor(v / size);
        constexpr double bound = 0x1p60;
        return std::fabs(cell) < bound ? static_cast<int64_t>(cell) : cell > 0 ? int64_t{1} << 60 : -(int64_t{1} << 60);
    }

    // The place of a point of a line in the graph.
    std::pair<float, float> place_of(const cor_pts* p) const {
        const std::pair<float, float> own{p->x, eff(p)};
        if (merged_places.empty()) return own;
        const auto it = merged_places.find(own);
        return it == merged_places.end() ? own : it->second;
    }

    // A vertex for a point of a line, or the one at its place already.
    int vertex_of(const cor_pts* p, int corr) {
        const auto place = place_of(p);
        auto [it, fresh] = index.try_emplace(place, static_cast<int>(vertices.size()));
        return fresh ? add_vertex(place.first, place.second, corr, p) : it->second;
    }

    // A new vertex, in its cell of the tolerances. A crossing is found by
    // its cell alone (crossing_at): only points of lines are indexed by
    // their place.
    int add_vertex(float x, float e, int corr, const cor_pts* point) {
        const int id = static_cast<int>(vertices.size());
        vertex v{.out = std::pmr::vector<int>(&arena)};
        v.x = x;
        v.e = e;
        v.corr = corr;
        v.point = point;
        v.arrives = v.leaves = point == nullptr;
        v.out.reserve(4);
        v.next_near = near.push(
            cell_key(cell_of(x, cell_tolerances * near_by.position), cell_of(e, cell_tolerances * near_by.depth)), id);
        vertices.push_back(std::move(v));
        return id;
    }

    // The vertex at a crossing; a crossing next to a vertex already there
    // (three lines through one place, a point just off a line) is that one,
    // but for a vertex in the gap across a well: merged with it, the lines
    // would cross the well and come back.
    int crossing_at(double x, double e) {
        const int64_t cx = cell_of(x, cell_tolerances * near_by.position);
        const int64_t ce = cell_of(e, cell_tolerances * near_by.depth);
        const auto [x0, x1] = cells_within(x, near_by.position, near_crossing_reach);
        const auto [e0, e1] = cells_within(e, near_by.depth, near_crossing_reach);
        int found = -1;
        const size_t pairs = near_pairs.size();
        const double gap = std::floor(x);
        for (int64_t i = cx + x0; i <= cx + x1; ++i)
            for (int64_t k = ce + e0; k <= ce + e1; ++k) {
                for (int w = near.head(cell_key(i, k)); w >= 0; w = vertices[size_t(w)].next_near) {
                    const vertex& v = vertices[size_t(w)];
                    if (std::floor(v.x) != gap && !whole(v.x)) continue;   // across a well
                    const double dx = std::fabs(v.x - x), de = std::fabs(v.e - e);
                    if (dx <= near_by.position && de <= near_by.depth && (found < 0 || w < found)) found = w;
                    else if (dx <= near_crossing_reach * near_by.position && de <= near_crossing_reach * near_by.depth)
                        near_pairs.push_back({-1, w});
                }
            }
        if (found >= 0) {
            near_pairs.resize(pairs);
            return found;
        }
        const int made = add_vertex(float(x), float(e), -1, nullptr);
        for (size_t i = pairs, n = near_pairs.size(); i < n; ++i) {
            const int w = near_pairs[i].second;
            near_pairs[i].first = made;
            if (!vertices[size_t(w)].point) near_pairs.push_back({w, made});
        }
        return made;
    }

    void join(int u, int v, int corr, int seg) {
        if (u == v) return;
        for (int h : vertices[size_t(u)].out)   // a piece two lines share is kept once
            if (halves[size_t(h)].to == v) return;
        for (int k = 0; k < 2; ++k) {
            half_edge h;
            h.from = k ? v : u;
            h.to = k ? u : v;
            h.corr = corr;
            h.seg = seg;
            const vertex& a = vertices[static_cast<size_t>(h.from)];
            const vertex& b = vertices[static_cast<size_t>(h.to)];
            h.angle = pseudo_angle(static_cast<double>(b.x) - a.x, static_cast<double>(b.e) - a.e);
            vertices[static_cast<size_t>(h.from)].out.push_back(static_cast<int>(halves.size()));
            halves.push_back(h);
        }
    }
};

// Line numbers a graph is made of: all lines, or those in the set, or those
// not in it.
struct line_choice {
    const std::set<int>* set = nullptr;
    bool inside = true;
    bool takes(int number) const { return !set || (set->count(number) > 0) == inside; }
};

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

int root_index(std::vector<int>* parent, int k) {
    while ((*parent)[size_t(k)] != k) k = (*parent)[size_t(k)] = (*parent)[size_t((*parent)[size_t(k)])];
    return k;
}

// A point in a gap within the tolerance of another point (a line stepping
// off a hair to the side of where it starts, or of where another line
// passes) is that point's place too, as a crossing within the tolerance of
// a vertex is that vertex: left apart, the short piece between them bends
// no line, but the lines through the one place pass the other without a
// vertex. Points so linked, or chained by such links, take the place of
// one at a well among them, else the first by position and depth.
void merge_gap_places(plane_graph* g, const std::vector<std::pair<float, float>>& at) {
    const double dx = g->near_by.position, de = g->near_by.depth;
    std::vector<int> parent;   // made when the first link is found
    const auto link = [&](size_t i, size_t k) {
        if (parent.empty()) {
            parent.resize(at.size());
            for (size_t n = 0; n < at.size(); ++n) parent[n] = int(n);
        }
        // The root of a group is a point at a well when it has one, else its first.
        const int a = root_index(&parent, int(i)), b = root_index(&parent, int(k));
        const bool a_well = whole(at[size_t(a)].first), b_well = whole(at[size_t(b)].first);
        const bool a_first = a_well != b_well ? a_well : a < b;
        parent[size_t(a_first ? b : a)] = a_first ? a : b;
    };
    for (size_t i = 0; i < at.size(); ++i) {
        const auto [x, e] = at[i];
        if (whole(x)) continue;
        // The runs of one position within the tolerance, and in each the
        // depths within the tolerance.
        const auto next_run = [&at](auto run) { return std::upper_bound(run, at.end(), std::pair{run->first, HUGE_VALF}); };
        auto run = std::lower_bound(at.begin(), at.end(), std::pair{float(x - dx), -HUGE_VALF});
        for (; run != at.end() && double(run->first) - x <= dx; run = next_run(run)) {
            if (std::fabs(double(run->first) - x) > dx) continue;
            auto it = std::lower_bound(run, at.end(), std::pair{run->first, float(e - de)});
            for (; it != at.end() && it->first == run->first && double(it->second) - e <= de; ++it)
                if (it - at.begin() != long(i) && std::fabs(double(it->second) - e) <= de)
                    link(i, size_t(it - at.begin()));
        }
    }
    if (parent.empty()) return;
    for (size_t i = 0; i < at.size(); ++i) {
        const int r = root_index(&parent, int(i));
        if (size_t(r) == i) continue;
        const auto own = g->merged_places.find(at[size_t(r)]);
        g->merged_places[at[i]] = own == g->merged_places.end() ? at[size_t(r)] : own->second;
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
            g->segments.push_back({number, p, q, u, v, std::pmr::vector<std::pair<double, int>>(&g->arena)});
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
    if (d * d <= 1e-24 * (ax * ax + ae * ae) * (bx * bx + be * be)) return false;   // parallel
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

// The parameter of the vertex along the piece from a to b when the vertex
// lies on it between its ends (a line touching another, or running along
// it), else -1. A vertex beside the piece but past its positions lies
// beside its end, not on it: cut there, the piece would turn back.
double on_piece(const plane_graph& g, int a, int b, int w) {
    const vertex& p = g.vertices[size_t(a)];
    const vertex& q = g.vertices[size_t(b)];
    const vertex& v = g.vertices[size_t(w)];
    // A vertex within the tolerance of a place on the piece lies within the
    // depth tolerance, and the rise over the position tolerance, of the
    // piece's depth at its position (a hair more, for rounding): most
    // vertices a segment is tried with are told apart by that alone.
    if (const double run = double(q.x) - p.x; run != 0) {
        const double slope = (double(q.e) - p.e) / run;
        const double at = p.e + slope * (double(v.x) - p.x);
        if (std::fabs(at - v.e) > 1.001 * (g.near_by.depth + std::fabs(slope) * g.near_by.position)) return -1;
    }
    const double t = segment_parameter(p.x, p.e, q.x, q.e, v.x, v.e);
    if (t <= end_margin || t >= 1 - end_margin) return -1;
    if (std::fabs(double(q.x) - p.x) > g.near_by.position && (v.x < std::min(p.x, q.x) || v.x > std::max(p.x, q.x)))
        return -1;
    const double x = p.x + t * (double(q.x) - p.x), e = p.e + t * (double(q.e) - p.e);
    return std::fabs(x - v.x) <= g.near_by.position && std::fabs(e - v.e) <= g.near_by.depth ? t : -1;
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

// The points of lines that lie on a segment between its ends: each point
// kept in the cells of a coarse grid its box of the tolerance meets, and
// each segment tried with the points of the cells it passes through.
void cut_at_touching_points(plane_graph* g) {
    std::vector<int> points;
    places_extent extent;
    for (size_t w = 0; w < g->vertices.size(); ++w) {
        if (!g->vertices[w].point) continue;
        points.push_back(int(w));
        extent.add(g->vertices[w]);
    }
    if (points.empty() || g->segments.empty()) return;
    const cell_grid grid = extent.grid(g->segments.size());
    const auto boxes = [&](int w, auto take) {
        const vertex& v = g->vertices[size_t(w)];
        const double dx = g->near_by.position, de = g->near_by.depth;
        for (int i = grid.column(v.x - dx); i <= grid.column(v.x + dx); ++i)
            for (int k = grid.row(v.e - de); k <= grid.row(v.e + de); ++k) take(grid.at(i, k));
    };
    std::vector<uint32_t> first(grid.cells() + 1, 0);
    for (int w : points) boxes(w, [&first](size_t c) { ++first[c + 1]; });
    for (size_t c = 1; c < first.size(); ++c) first[c] += first[c - 1];
    std::vector<uint32_t> next(first.begin(), first.end() - 1);
    std::vector<int> in_cells(first.back());
    for (int w : points) boxes(w, [&](size_t c) { in_cells[next[c]++] = w; });

    std::vector<int> tried(g->vertices.size(), -1);   // the segment a point was last tried with
    for (size_t i = 0; i < g->segments.size(); ++i) {
        segment& s = g->segments[i];
        const vertex& p = g->vertices[size_t(s.u)];
        const vertex& q = g->vertices[size_t(s.v)];
        grid.walk(p.x, p.e, q.x, q.e, [&](size_t c) {
            for (uint32_t k = first[c]; k < first[c + 1]; ++k) {
                const int w = in_cells[k];
                if (tried[size_t(w)] == int(i) || w == s.u || w == s.v) continue;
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
// So a segment that passes within the tolerance of a crossing its line does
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
bool narrow_to(double p, double q, double min, double max, double* lo, double* hi) {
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

// A cut that lies off its segment by more than this share of the tolerance
// bends the segment there; less is a crossing rounded to a float.
constexpr double bend_share = 0.05;

// The most a piece may be bent off its segment, in tolerances: pieces of
// a segment are looked for that far around it.
constexpr double bend_pad = 4;

// The most rounds of mending: each cuts pieces at what they pass or cross.
constexpr int mend_rounds = 16;

// How far the vertex lies off the segment between its ends, in tolerances
// (the larger of position and depth).
double off_segment(const plane_graph& g, const segment& s, int w) {
    const vertex& p = g.vertices[size_t(s.u)];
    const vertex& q = g.vertices[size_t(s.v)];
    const vertex& v = g.vertices[size_t(w)];
    const double t = std::clamp(segment_parameter(p.x, p.e, q.x, q.e, v.x, v.e), 0.0, 1.0);
    const double x = p.x + t * (double(q.x) - p.x), e = p.e + t * (double(q.e) - p.e);
    return std::max(std::fabs(x - v.x) / g.near_by.position, std::fabs(e - v.e) / g.near_by.depth);
}

// Where the pieces a-b and c-d cross inside both, as the parameter along
// the first and the place.
bool pieces_cross(const plane_graph& g, int a, int b, int c, int d, double* t, double* x, double* e) {
    const vertex& p = g.vertices[size_t(a)];
    const vertex& q = g.vertices[size_t(b)];
    const vertex& r = g.vertices[size_t(c)];
    const vertex& s = g.vertices[size_t(d)];
    const auto side = [](const vertex& o, const vertex& m, const vertex& n) {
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
// a bent piece can pass within the tolerance of a vertex or cross another
// piece where the straight segments did neither (lines fanning out from
// nearly one place at a well, crossing there a tolerance or two apart).
// Every bent piece is cut again, as the segments were, at the vertices it
// passes and where it crosses another piece, until nothing is left to cut.
// Pieces bend only at the places plane_graph::bends names; the pieces a
// bent one may meet are found among the segments that pass near it.
class bend_mender {
  public:
    explicit bend_mender(plane_graph* g) : g_(g) {}

    void mend() {
        std::vector<bend_place> places = std::move(g_->bends);
        for (int round = 0; round < mend_rounds; ++round) {
            const std::set<piece> bent = bent_pieces(places);
            if (bent.empty()) return;
            if (!grid_) grid_ = std::make_unique<segment_grid>(*g_);
            places = cut(bent);
        }
    }

  private:
    // A piece: its segment and its place in the segment's chain of vertices
    // (the segment's first vertex, its cuts in order, its last vertex).
    struct piece {
        int seg, at;
        bool operator<(const piece& o) const { return std::tie(seg, at) < std::tie(o.seg, o.at); }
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

    // The bent pieces beside the places given.
    std::set<piece> bent_pieces(const std::vector<bend_place>& places) const {
        std::set<piece> out;
        for (const bend_place& b : places) {
            const segment& s = g_->segments[size_t(b.seg)];
            for (int k : chain_places(s, b.w, b.t)) {
                if (k > 0 && bent(s, k - 1)) out.insert({b.seg, k - 1});
                if (k < pieces_of(s) && bent(s, k)) out.insert({b.seg, k});
            }
        }
        return out;
    }

    // One round: every bent piece cut at the vertices it passes, or else
    // where it first crosses a piece of another segment. The places to look
    // at again: each cut piece's ends and the vertex put in.
    std::vector<bend_place> cut(const std::set<piece>& bent) {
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
        grid_->near(std::min(a.x, b.x), std::max(a.x, b.x), std::min(a.e, b.e), std::max(a.e, b.e),
                    bend_pad * g_->near_by.position, bend_pad * g_->near_by.depth, [&](int j, double lo, double hi) {
                        if (j == p.seg) return;
                        const segment& t = g_->segments[size_t(j)];
                        const size_t first = cut_index(t, lo, false);
                        size_t last = first;   // the first cut past hi
                        while (last < t.cuts.size() && t.cuts[last].first <= hi) ++last;
                        const int from = int(first), to = std::min(pieces_of(t) - 1, int(last));
                        for (int k = from; k <= to; ++k) look(piece{j, k});
                    });
    }

    // The vertices of other segments the piece passes within the tolerance
    // of are put into it; where there are none, the piece and the first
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
                pieces_cross(*g_, a, b, c, d, &along, &x, &e) && !crossed->count(o))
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
    }

    // The vertices put into their pieces, from the last piece of a segment
    // back, so that the places of the pieces before stay as they were; the
    // places to look at again.
    std::vector<bend_place> apply(std::vector<insert>* inserts) {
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


void add_lines(plane_graph* g, const corr_data* lines, line_choice choice) {
    collect_segments(g, lines, choice);
    cut_at_crossings(g);
    size_t pieces = 0;
    for (const segment& s : g->segments) pieces += s.cuts.size() + 1;
    g->halves.reserve(2 * pieces + 2 * g->vertices.size());
    cut_at_touching_points(g);
    cut_at_near_crossings(g);
    for (segment& s : g->segments) {
        place_cuts(*g, &s);
        std::sort(s.cuts.begin(), s.cuts.end());
    }
    bend_mender(g).mend();
    g->near_pairs.clear();
    add_edges(g);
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

// ---- faces to outlines ---------------------------------------------------------------

// A node where segments cross: depth, shift and device place are worked
// out once, along the lowest-numbered line through the place, and every
// outline reaching the place takes that same node, standing on the line it
// reaches the place along.
poly_point crossing_node(const plane_graph& g, int v, int corr) {
    const vertex& at = g.vertices[size_t(v)];
    crossing_place& place = g.crossing_nodes[size_t(v)];
    if (!place.made) {
        const half_edge* along = nullptr;
        for (int h : at.out) {
            const half_edge& e = g.halves[size_t(h)];
            if (e.seg >= 0 && (!along || e.corr < along->corr || (e.corr == along->corr && e.seg < along->seg)))
                along = &e;
        }
        poly_point& n = place.node;
        n.x = at.x;
        n.y = at.e;
        if (along) {
            const segment& s = g.segments[size_t(along->seg)];
            const double t = segment_parameter(s.p, s.q, at.x, at.e);
            n.corr_key = along->corr;
            n.shift = static_cast<float>(s.p->shift + t * (double(s.q->shift) - s.p->shift));
            n.y = at.e + n.shift;
            body_place_crossing(&n, s.p, s.q, g.view);
        }
        place.made = true;
    }
    poly_point n = place.node;
    if (corr >= 0) n.corr_key = corr;
    return n;
}

poly_point node_of(const plane_graph& g, int v, const half_edge& along) {
    const vertex& at = g.vertices[size_t(v)];
    const cor_pts* p = at.point;
    int corr = at.corr;
    if (!p && along.seg < 0) return crossing_node(g, v, -1);   // a well edge to a crossing
    if (along.seg >= 0) {
        const segment& s = g.segments[size_t(along.seg)];
        if (s.u == v || s.v == v) {
            p = s.u == v ? s.p : s.q;
            corr = along.corr;
        } else if (!p) {
            return crossing_node(g, v, along.corr);
        }
    }
    poly_point n{};
    n.corr_key = corr;
    n.x = at.x;
    n.y = p->y;
    n.shift = p->shift;
    n.i1 = p->ints[cor_device_x_slot];
    n.i2 = p->ints[cor_device_y_slot];
    return n;
}

bool append_node(plist* line, const poly_point& n) {
    void* mem = plist_add(line);
    if (!mem) return false;
    new (mem) poly_point(n);
    return true;
}

// Walks the face from index start in the direction given until the
// rightmost position, or until the vertex end when there is one; appends
// the nodes to the line and gives the vertex it ended on.
bool chain_to_line(const plane_graph& g, const std::vector<int>& faces, size_t start, int direction, float xmax,
                   int end, plist* line, int* reached) {
    const size_t m = faces.size();
    size_t i = start;
    for (size_t count = 0; count <= m; ++count) {
        const int v = g.halves[size_t(faces[i])].from;
        const size_t j = (i + m + size_t(direction)) % m;
        // The edge between this node and the next one of the chain (the
        // one before it for the last node).
        const bool last = end >= 0 ? v == end : g.vertices[size_t(v)].x == xmax;
        const int along = direction > 0 ? faces[last ? (i + m - 1) % m : i] : faces[last ? i : j];
        if (!append_node(line, node_of(g, v, g.halves[size_t(along)]))) return false;
        *reached = v;
        if (last) return true;
        i = j;
    }
    return true;
}

// The vertex where the face's walk is at index i.
const vertex& vertex_at(const plane_graph& g, const std::vector<int>& face, size_t i) {
    return g.vertices[size_t(g.halves[size_t(face[i % face.size()])].from)];
}

// The index of the first vertex at the position, walking the face from
// index start in the direction given.
size_t first_at(const plane_graph& g, const std::vector<int>& face, size_t start, int direction, float x) {
    const size_t m = face.size();
    size_t i = start;
    for (size_t count = 0; count < m && vertex_at(g, face, i).x != x; ++count) i = (i + m + size_t(direction)) % m;
    return i;
}

// Whether the face's walk from index from to index to stays at one position.
bool stays_at_one_position(const plane_graph& g, const std::vector<int>& face, size_t from, size_t to) {
    const float x = vertex_at(g, face, from).x;
    for (size_t i = from; i != to; i = (i + 1) % face.size())
        if (vertex_at(g, face, i + 1).x != x) return false;
    return true;
}

// A face's outline: its lower chain from the leftmost vertex to the
// rightmost, and its upper chain. Where the face begins or ends inside a gap
// on a line that runs straight down there (a step of a line between its
// depths), the upper chain takes that stretch: both chains start at its
// lower vertex and end where the lower chain ends, so the outline closes
// there as it would at a well. Among lenses built apart the same holds for
// any two vertices in a gap at the leftmost or the rightmost position (two
// lenses cross as often above as below the other's middle). Around a layer
// such a face is no body, and its lenses are lifted.
void outline_of_face(const plane_graph& g, const std::vector<int>& face, plist* outlines, xsec_view* view) {
    float xmin = 0, xmax = 0;
    size_t bottom_start = 0, top_start = 0;
    for (size_t i = 0; i < face.size(); ++i) {
        const vertex& v = vertex_at(g, face, i);
        if (i == 0 || v.x < xmin) xmin = v.x;
        if (i == 0 || v.x > xmax) xmax = v.x;
    }
    bool seen = false;
    for (size_t i = 0; i < face.size(); ++i) {
        const vertex& v = vertex_at(g, face, i);
        if (v.x != xmin) continue;
        if (!seen || v.e < vertex_at(g, face, bottom_start).e) bottom_start = i;
        if (!seen || v.e > vertex_at(g, face, top_start).e) top_start = i;
        seen = true;
    }
    const size_t bottom_end = first_at(g, face, bottom_start, 1, xmax);
    const size_t top_end = first_at(g, face, top_start, -1, xmax);
    const bool close_left = !whole(xmin) && (g.lenses_apart || stays_at_one_position(g, face, top_start, bottom_start));
    const bool close_right = !whole(xmax) && (g.lenses_apart || stays_at_one_position(g, face, bottom_end, top_end));
    if (close_left) top_start = bottom_start;
    body_poly* body = init_poly(&view->xs->point_pool, &view->xs->poly_pool, outlines, &view->next_body_id);
    if (!body) return;
    int end = -1, reached = -1;
    if (!chain_to_line(g, face, bottom_start, 1, xmax, -1, &body->bottom, &end) ||
        !chain_to_line(g, face, top_start, -1, xmax, close_right ? end : -1, &body->top, &reached))
        err_set("trace_bodies", ERR_MEMORY, "", nullptr);
}

double face_area(const plane_graph& g, const std::vector<int>& face) {
    double twice = 0;
    for (int h : face) {
        const vertex& a = g.vertices[size_t(g.halves[size_t(h)].from)];
        const vertex& b = g.vertices[size_t(g.halves[size_t(h)].to)];
        twice += static_cast<double>(a.x) * b.e - static_cast<double>(b.x) * a.e;
    }
    return twice / 2;
}

void trace_faces(plane_graph* g, plist* outlines, xsec_view* view) {
    g->crossing_nodes.assign(g->vertices.size(), crossing_place{});
    std::vector<int> face;
    for (size_t start = 0; start < g->halves.size() && !err_code(); ++start) {
        if (g->halves[start].used) continue;
        face.clear();
        for (int h = static_cast<int>(start); !g->halves[size_t(h)].used; h = g->halves[size_t(h)].next) {
            g->halves[size_t(h)].used = true;
            face.push_back(h);
        }
        if (face.size() >= 3 && face_area(*g, face) > 0) outline_of_face(*g, face, outlines, view);
    }
}

void drop_body(plist* list, body_poly* b) {
    std::free(b->relations);
    plist_remove_all(&b->top);
    plist_remove_all(&b->bottom);
    poly_free_tree(&b->children, first_body(&b->children));
    plist_remove(list, b);
}

// Lines leaving one place must part by a slope of 0.001 in a section whose
// tolerances are 1e-5 in position and 1e-3 in depth, and in proportion.
void classify_outlines(plist* outlines, const body_tolerance& near_by) {
    const double slope = 1e-5 * near_by.depth / near_by.position;
    for (body_poly* b = first_body(outlines); b;) {
        body_poly* next = next_body(b);
        if (poly_is_simple_body(b, slope)) b->simple = 1;
        else if (poly_is_flat(b)) drop_body(outlines, b);
        else b->simple = 0;
        b = next;
    }
}

// ---- lenses ----------------------------------------------------------------------------

// The outlines of the faces the chosen lines make, cleaned and classified.
void outlines_of_lines(plane_graph* g, const corr_data* lines, line_choice choice, plist* outlines, xsec_view* view,
                       const body_tolerance& near_by) {
    g->view = view;
    g->near_by = near_by;
    add_lines(g, lines, choice);
    add_well_edges(g);
    link_faces(g);
    trace_faces(g, outlines, view);
    poly_remove_loops(outlines);
    classify_outlines(outlines, near_by);
}

bool in_gap(const corr_data* c) {
    const cor_pts* last = c->points;
    while (last && last->next) last = last->next;
    return c->points && last != c->points && !whole(c->points->x) && !whole(last->x);
}

int root_of(std::map<int, int>* parent, int k) {
    while ((*parent)[k] != k) k = (*parent)[k] = (*parent)[(*parent)[k]];
    return k;
}

// Whether line k meets line m at the vertex from one side: m runs on through
// it (two edges there), and both of k's edges there lie between the same two
// of m's (k touches m there and does not cross it).
bool touches_from_one_side(const plane_graph& g, int v, int k, int m) {
    std::vector<double> mine, theirs;
    for (int h : g.vertices[size_t(v)].out) {
        const half_edge& e = g.halves[size_t(h)];
        if (e.corr == k) mine.push_back(e.angle);
        if (e.corr == m) theirs.push_back(e.angle);
    }
    if (theirs.size() != 2 || mine.size() != 2) return false;
    const double lo = std::min(theirs[0], theirs[1]), hi = std::max(theirs[0], theirs[1]);
    const auto between = [lo, hi](double a) { return a > lo && a < hi; };
    for (double a : mine)
        if (a == lo || a == hi) return false;
    return between(mine[0]) == between(mine[1]);
}

// A lens whose lines lie in one gap and touch the lines around them only at
// their ends or from one side can still cut the layer around it into outlines that are no
// bodies (a lens from the layer's upper line to its lower one leaves an
// outline on either side that turns back). Such lenses are lifted out: the
// layer is built without them and the lenses on their own, to be nested in
// it. The lines of the lenses to lift, when an outline is not a body.
std::set<int> lenses_to_lift(const plane_graph& g, const corr_data* lines, const plist* outlines) {
    std::set<int> lifted;
    bool all_bodies = true;
    for (const body_poly* b = first_body(outlines); b; b = next_body(b)) all_bodies = all_bodies && b->simple == 1;
    if (all_bodies) return lifted;

    std::set<int> lens_lines;
    std::map<int, std::pair<int, int>> ends;   // the vertices of a lens line's first and last point
    for (const corr_data* c = lines; c; c = c->next) {
        if (!in_gap(c)) continue;
        const int number = c->values[corr_number_slot];
        const cor_pts* last = c->points;
        while (last->next) last = last->next;
        const auto at = [&g](const cor_pts* p) {
            auto it = g.index.find(g.place_of(p));
            return it == g.index.end() ? -1 : it->second;
        };
        lens_lines.insert(number);
        ends[number] = {at(c->points), at(last)};
    }
    if (lens_lines.empty()) return lifted;
    std::map<int, int> parent;
    for (int k : lens_lines) parent[k] = k;
    std::set<int> blocked;
    for (size_t v = 0; v < g.vertices.size(); ++v) {
        std::set<int> through;
        for (int h : g.vertices[v].out) through.insert(g.halves[size_t(h)].corr);
        for (int k : through) {
            if (!lens_lines.count(k)) continue;
            const bool end = ends[k].first == int(v) || ends[k].second == int(v);
            for (int m : through) {
                if (lens_lines.count(m)) parent[root_of(&parent, k)] = root_of(&parent, m);
                else if (!end && !touches_from_one_side(g, int(v), k, m)) blocked.insert(k);
            }
        }
    }
    std::map<int, bool> group_ok;
    for (int k : lens_lines) {
        const int r = root_of(&parent, k);
        if (!group_ok.count(r)) group_ok[r] = true;
        group_ok[r] = group_ok[r] && !blocked.count(k);
    }
    for (int k : lens_lines)
        if (group_ok[root_of(&parent, k)]) lifted.insert(k);
    return lifted;
}

// ---- attributes ----------------------------------------------------------------------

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

// The pools are sized for the section, so that a large one is made of a
// few large blocks: lines of s segments in all may cross in up to s^2 / 2
// places, each adding a body of a few nodes; the blocks grow from the usual
// 10 bodies and 20 nodes up to a bound.
void start_pools(xs_dat* xs) {
    if (xs->polygons.pool == &xs->poly_pool) poly_free_tree(&xs->polygons, first_body(&xs->polygons));
    long segments = 0;
    for (const corr_data* c = xs->correlations; c; c = c->next)
        for (const cor_pts* p = c->points; p && p->next; p = p->next) ++segments;
    const long crossings = segments * segments / 2;
    const int bodies = static_cast<int>(std::clamp<long>(crossings / 8, poly_pool_per_block, 16384));
    const int nodes = static_cast<int>(std::clamp<long>(crossings / 2, point_pool_per_block, 65536));
    plist_pool_init(&xs->poly_pool, sizeof(body_poly), bodies);
    plist_pool_init(&xs->point_pool, sizeof(poly_point), nodes);
    plist_init(&xs->poly_pool, &xs->polygons);
}

bool same_place(const cor_pts* a, const cor_pts* b) { return a->x == b->x && a->y == b->y && a->shift == b->shift; }

// The segment of the line (its left point) that the point lies on between
// the segment's ends, or none; a line that has a point there is not touched.
cor_pts* touched_segment(const cor_pts* end, corr_data* line, double same_depth) {
    for (cor_pts* a = line->points; a; a = a->next)
        if (same_place(a, end)) return nullptr;
    for (cor_pts* a = line->points; a && a->next; a = a->next) {
        const cor_pts* b = a->next;
        if (!(end->x > std::min(a->x, b->x) && end->x < std::max(a->x, b->x))) continue;
        const double at = lerp(a->x, eff(a), b->x, eff(b), end->x);
        if (std::fabs(at - eff(end)) <= same_depth) return a;
    }
    return nullptr;
}

// A line that ends in a gap on another line touches it there: the copy of
// the other line gets a point at that place, so that the end is kept as a
// junction. False when memory runs out.
bool pin_end(cor_pts* end, corr_data* own, corr_data* lines, double same_depth) {
    if (whole(end->x)) return true;
    for (corr_data* c = lines; c; c = c->next) {
        if (c == own) continue;
        cor_pts* a = touched_segment(end, c, same_depth);
        if (!a) continue;
        auto* pin = static_cast<cor_pts*>(std::malloc(sizeof(cor_pts)));
        if (!pin) return false;
        *pin = *end;
        pin->ints[cor_relation_slot] = a->ints[cor_relation_slot];
        pin->prev = a;
        pin->next = a->next;
        a->next->prev = pin;
        a->next = pin;
        ++c->values[corr_point_count_index];
        return true;
    }
    return true;
}

bool pin_touching_ends(corr_data* lines, double same_depth) {
    for (corr_data* c = lines; c; c = c->next) {
        cor_pts* last = c->points;
        while (last && last->next) last = last->next;
        if (!last || last == c->points) continue;
        if (!pin_end(c->points, c, lines, same_depth) || !pin_end(last, c, lines, same_depth)) {
            err_set("trace_bodies", ERR_MEMORY, "", nullptr);
            return false;
        }
    }
    return true;
}

// A line whose positions go one way, back, and that way again. A single
// turn is a line's own shape (half of a lens drawn from its upper end round
// to its lower end turns once); a line that doubles back over itself twice
// bounds no area a body can be made of.
bool goes_back_and_forth(const corr_data* c) {
    int way = 0, turns = 0;
    for (const cor_pts* p = c->points; p && p->next; p = p->next) {
        const int here = p->next->x > p->x ? 1 : p->next->x < p->x ? -1 : 0;
        if (here && way && here != way) ++turns;
        if (here) way = here;
    }
    return turns >= 2;
}

// The warning that a line, or a part of it, is left out of the bodies.
void warn_left_out(const corr_data* c, int place, const char* why) {
    const std::string name(c->name, strnlen(c->name, sizeof c->name));
    const std::string text = "Correlation " + std::to_string(place) + (name.empty() ? "" : " (" + name + ")") + why;
    err_warn_clear("Edit Cross Section", 3005073, text.c_str(), "Build Bodies");
}

// A line that goes back and forth encloses nothing a body can be made of:
// the copy loses its points and the user is told which line it is.
void leave_out_lines_going_back_and_forth(corr_data* copy) {
    int place = 1;
    for (corr_data* c = copy; c; c = c->next, ++place) {
        if (!goes_back_and_forth(c)) continue;
        free_cor_pts(c->points);
        c->points = nullptr;
        warn_left_out(c, place, " goes back and forth; it bounds no body");
    }
}

// A point whose position or depth is no number (or an infinite one) cannot
// be placed: the copy of its line goes on without it, and the user is told
// which line lost points.
void leave_out_points_without_depth(corr_data* copy) {
    int place = 1;
    for (corr_data* c = copy; c; c = c->next, ++place) {
        bool lost = false;
        for (cor_pts* p = c->points; p;) {
            cor_pts* next = p->next;
            if (!body_point_finite(p)) {
                (p->prev ? p->prev->next : c->points) = next;
                if (next) next->prev = p->prev;
                std::free(p);
                --c->values[corr_point_count_index];
                lost = true;
            }
            p = next;
        }
        if (lost) warn_left_out(c, place, " has points without a depth; they bound no body");
    }
}

// A line that passes over a well between two of its points gets a point
// there, on its segment, so that the bodies it bounds meet the well. False
// when memory runs out.
bool add_well_points(corr_data* lines, const xsec_view* view) {
    for (corr_data* c = lines; c; c = c->next)
        for (cor_pts* p = c->points; p && p->next; p = p->next) {
            cor_pts* q = p->next;
            const float well = p->x < q->x ? std::floor(p->x) + 1 : std::ceil(p->x) - 1;
            if (!(well > std::min(p->x, q->x) && well < std::max(p->x, q->x))) continue;
            auto* at = static_cast<cor_pts*>(std::malloc(sizeof(cor_pts)));
            if (!at) {
                err_set("trace_bodies", ERR_MEMORY, "", nullptr);
                return false;
            }
            const double t = (double(well) - p->x) / (double(q->x) - p->x);
            *at = *p;
            std::fill(std::begin(at->shorts), std::end(at->shorts), int16_t{0});
            at->x = well;
            at->y = static_cast<float>(p->y + t * (double(q->y) - p->y));
            at->shift = static_cast<float>(p->shift + t * (double(q->shift) - p->shift));
            at->ints[cor_device_x_slot] = xsec_position_to_x(view, well);
            at->ints[cor_device_y_slot] = static_cast<int32_t>(std::lround(
                p->ints[cor_device_y_slot] + t * (double(q->ints[cor_device_y_slot]) - p->ints[cor_device_y_slot])));
            at->prev = p;
            at->next = q;
            p->next = at;
            q->prev = at;
            ++c->values[corr_point_count_index];
        }
    return true;
}


// Steps shared by build and rebuild: the new tree into the list.
bool new_tree(xsec_view* view, plist* list) {
    xs_dat* xs = view->xs;
    number_correlations(xs->correlations);
    corr_data* copy = dup_correlations(xs);
    if (err_code()) return false;
    leave_out_points_without_depth(copy);
    leave_out_lines_going_back_and_forth(copy);
    if (!pin_touching_ends(copy, body_tolerance_of(copy).depth)) {
        free_correlations(copy);
        return false;
    }
    trim_corr_ends(copy);
    if (!add_well_points(copy, view)) {
        free_correlations(copy);
        return false;
    }
    trace_bodies(copy, list, view);
    free_correlations(copy);
    if (err_code()) return false;
    body_link_points(first_body(list), xs->correlations);
    return true;
}

} // namespace

int point_in_body(const poly_point* node, const body_poly* body) {
    std::vector<const poly_point*> ring;
    for (const poly_point* p = first_node(&body->top); p; p = step(p, PLIST_NEXT)) ring.push_back(p);
    for (const poly_point* p = last_node(&body->bottom); p; p = step(p, PLIST_PREV)) ring.push_back(p);
    if (ring.size() < 2) return 0;
    const double x = node->x, e = eff(node);
    int crossings = 0;
    for (size_t i = 0; i < ring.size(); ++i) {
        const poly_point* a = ring[i];
        const poly_point* b = ring[(i + 1) % ring.size()];
        const double lo = std::min(a->x, b->x), hi = std::max(a->x, b->x);
        if (a->x == b->x) {
            if (x == a->x && e >= std::min(eff(a), eff(b)) && e <= std::max(eff(a), eff(b))) return -1;
            continue;
        }
        if (x < lo || x > hi) continue;
        const double at = lerp(a->x, eff(a), b->x, eff(b), x);
        if (std::fabs(at - e) <= 0.0001) return -1;
        if (x < hi && at > e) ++crossings;
    }
    return crossings % 2 ? 1 : 0;
}

void trace_bodies(const corr_data* lines, plist* bodies, xsec_view* view) {
    try {
        plist outlines{};
        plist_init(&view->xs->poly_pool, &outlines);
        const int32_t first_id = view->next_body_id;
        const body_tolerance near_by = body_tolerance_of(lines);
        plane_graph all;
        outlines_of_lines(&all, lines, {}, &outlines, view, near_by);
        const std::set<int> lenses = lenses_to_lift(all, lines, &outlines);
        if (!lenses.empty() && !err_code()) {
            poly_free_tree(&outlines, first_body(&outlines));
            view->next_body_id = first_id;
            plane_graph around, inner;
            inner.lenses_apart = true;
            outlines_of_lines(&around, lines, {&lenses, false}, &outlines, view, near_by);
            outlines_of_lines(&inner, lines, {&lenses, true}, &outlines, view, near_by);
        }
        nest_bodies(&outlines, bodies);
    } catch (const std::bad_alloc&) {
        err_set("trace_bodies", ERR_MEMORY, "", nullptr);
    }
}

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

int build_bodies(xsec_view* view) {
    xs_dat* xs = view->xs;
    start_pools(xs);
    view->next_body_id = 1;
    view->selected_body = -1;
    if (!new_tree(view, &xs->polygons)) return 0;
    body_relations(first_body(&xs->polygons), view, 0);
    xs->body_count = 0;
    body_count_tree(&xs->body_count, first_body(&xs->polygons));
    return 1;
}

void rebuild_bodies(xsec_view* view) {
    xs_dat* xs = view->xs;
    if (xs->polygons.pool != &xs->poly_pool) {
        build_bodies(view);
        return;
    }
    plist fresh{};
    plist_init(&xs->poly_pool, &fresh);
    if (!new_tree(view, &fresh)) {
        poly_free_tree(&fresh, first_body(&fresh));
        return;
    }
    if (xs->body_count > 0) transfer_body_attrs(first_body(&fresh), first_body(&xs->polygons), view);
    poly_free_tree(&xs->polygons, first_body(&xs->polygons));
    xs->polygons = fresh;
    body_relations(first_body(&xs->polygons), view, 0);
    xs->body_count = 0;
    body_count_tree(&xs->body_count, first_body(&xs->polygons));
}
