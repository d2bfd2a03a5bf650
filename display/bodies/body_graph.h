// The plane graph the body builder traces: a vertex per place where lines
// meet, an edge per piece of a line between two of them, and the stretches
// of the wells that close bodies there. body_graph.cpp makes it from the
// lines (the noding); body_trace.cpp traces its faces into outlines.
#pragma once
#include "display/bodies/body_tolerance.h"
#include "display/bodies/cell_heads.h"
#include "display/bodies/xsec_view.h"
#include "store/xsection/body_polygons.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <memory_resource>
#include <set>
#include <unordered_map>
#include <utility>
#include <vector>

namespace body_graph {

inline float eff(const poly_point* p) { return p->y - p->shift; }
inline float eff(const cor_pts* p) { return p->y - p->shift; }
inline bool whole(float x) { return std::floor(x) == x; }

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
inline double pseudo_angle(double dx, double de) {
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
inline std::pair<int64_t, int64_t> cells_within(double v, double tolerance, double reach = 1) {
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
    // The vertices' edge lists, given back all at once.
    std::pmr::monotonic_buffer_resource arena;
    // The segments' cuts, given back once the edges are made (add_lines):
    // the faces are traced from the edges alone.
    std::pmr::monotonic_buffer_resource cut_arena;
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

    // A vertex for a point of a line, or the one at its place already. A
    // merged place stands for the point that lies at it: every outline
    // through the place in a gap takes that one point (see node_of).
    int vertex_of(const cor_pts* p, int corr) {
        const auto place = place_of(p);
        auto [it, fresh] = index.try_emplace(place, static_cast<int>(vertices.size()));
        if (fresh) return add_vertex(place.first, place.second, corr, p);
        vertex& v = vertices[size_t(it->second)];
        if (stands_at(p, place) && !stands_at(v.point, place)) {
            v.point = p;
            v.corr = corr;
        }
        return it->second;
    }
    static bool stands_at(const cor_pts* p, std::pair<float, float> place) {
        return p && p->x == place.first && eff(p) == place.second;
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
    // the nearest where there are several (in tolerances, the larger of
    // position and depth; ties by the first made), but for a vertex in the
    // gap across a well: merged with it, the lines would cross the well and
    // come back. The crossing is taken at the float place its vertex would
    // keep, and held to the others as they are kept: held in doubles before
    // it is rounded, a crossing a hair past the tolerance of another would
    // be kept within it, two vertices of one place.
    int crossing_at(double exact_x, double exact_e) {
        const double x = float(exact_x), e = float(exact_e);
        const int64_t cx = cell_of(x, cell_tolerances * near_by.position);
        const int64_t ce = cell_of(e, cell_tolerances * near_by.depth);
        const auto [x0, x1] = cells_within(x, near_by.position, near_crossing_reach);
        const auto [e0, e1] = cells_within(e, near_by.depth, near_crossing_reach);
        int found = -1;
        double nearest = HUGE_VAL;   // the found vertex's distance, in tolerances
        const size_t pairs = near_pairs.size();
        const double gap = std::floor(x);
        for (int64_t i = cx + x0; i <= cx + x1; ++i)
            for (int64_t k = ce + e0; k <= ce + e1; ++k) {
                for (int w = near.head(cell_key(i, k)); w >= 0; w = vertices[size_t(w)].next_near) {
                    const vertex& v = vertices[size_t(w)];
                    if (std::floor(v.x) != gap && !whole(v.x)) continue;   // across a well
                    const double dx = std::fabs(v.x - x), de = std::fabs(v.e - e);
                    const double far = std::max(dx / near_by.position, de / near_by.depth);
                    if (dx <= near_by.position && de <= near_by.depth) {
                        if (far < nearest || (far == nearest && w < found)) found = w, nearest = far;
                    } else if (dx <= near_crossing_reach * near_by.position && de <= near_crossing_reach * near_by.depth)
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

// Adds the chosen lines' pieces to the graph, cut where they cross or touch.
void add_lines(plane_graph* g, const corr_data* lines, line_choice choice);
// Adds the stretches of the wells that close bodies, and orders each
// vertex's edges by angle.
void add_well_edges(plane_graph* g);
// Links every half edge to the next one round its face.
void link_faces(plane_graph* g);

} // namespace body_graph
