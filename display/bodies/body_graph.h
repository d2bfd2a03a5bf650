// The plane graph the body builder traces: a vertex per cell of the
// tolerance grid where lines meet or have a point, an edge per piece of a
// line between two of them, and the stretches of the wells that close
// bodies there. body_graph.cpp makes it from the lines (the noding, by snap
// rounding); body_trace.cpp traces its faces into outlines.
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
#include <utility>
#include <vector>

namespace body_graph {

inline float eff(const poly_point* p) { return p->y - p->shift; }
inline float eff(const cor_pts* p) { return p->y - p->shift; }
inline bool whole(float x) { return std::floor(x) == x; }

// The tolerance grid the lines are snap rounded on. Each gap between two
// wells is cut into columns no wider than the position tolerance, and the
// depths into rows one depth tolerance high; a cell is a column by a row.
// Places are counted in half cells, so that every cell's centre and every
// well lies on whole numbers: a cell's centre at an odd grid position and
// an even grid depth, a well at an even grid position. A cell holds the
// places from its left border up to its right one and from its shallower
// border down to its deeper one, the right and deeper borders not included;
// a well is a column of its own, no wider than itself. Positions are
// counted in wells (a gap is one wide); a gap's columns are so few that a
// float's position times them is exact in a double.
struct snap_grid {
    int64_t columns = 1;   // a gap's columns
    double row = 1;        // a row's height, the depth tolerance

    snap_grid() = default;
    explicit snap_grid(const body_tolerance& near_by)
        : columns(int64_t(std::ceil(1 / std::clamp(near_by.position, 0x1p-24, 1.0)))), row(near_by.depth) {}

    // The grid position of a position: exact, a float by a whole number.
    double at_position(double x) const { return 2 * double(columns) * x; }
    // The column a place in a gap lies in, one of its gap's.
    int64_t column_of(double x) const {
        const double gap = std::floor(x);
        const double c = std::floor(double(columns) * x);
        return std::clamp(int64_t(c), int64_t(gap) * columns, (int64_t(gap) + 1) * columns - 1);
    }
    // The gap a column lies in, by the well on its left (left of position 0
    // too, where a division would round towards it).
    int64_t gap_of(int64_t column) const { return column >= 0 ? column / columns : -((-column - 1) / columns) - 1; }
    // The shallower border of a row.
    double row_top(int64_t r) const { return (double(r) - 0.5) * row; }
    // The row a depth lies in, by the same borders as row_top.
    int64_t row_of(double e) const {
        const double guess = std::floor(e / row + 0.5);
        int64_t r = std::fabs(guess) < 0x1p60 ? int64_t(guess) : (guess > 0 ? int64_t{1} << 60 : -(int64_t{1} << 60));
        while (e < row_top(r)) --r;
        while (e >= row_top(r + 1)) ++r;
        return r;
    }
};

// One segment of a line between two of its points, and the vertices it is
// rounded through in order, its ends included. It is rounded from where its
// ends' vertices are at a well (points there within the tolerance of each
// other are one), and from its points' own places in a gap.
struct segment {
    int corr = -1;
    const cor_pts* p = nullptr;
    const cor_pts* q = nullptr;
    int u = 0, v = 0;
    float px = 0, pe = 0, qx = 0, qe = 0;
    std::pmr::vector<int> chain;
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
};

// A half edge leaving a vertex, and the vertex it goes to.
struct out_edge {
    int half = -1;
    int to = -1;
};

// The half edges leaving a vertex: a few each, kept in the graph's arena
// and given back with it, so that a vertex fits a cache line and its list
// lies near those of the vertices numbered next to it.
class edge_list {
  public:
    const out_edge* begin() const { return items_; }
    const out_edge* end() const { return items_ + size_; }
    out_edge* begin() { return items_; }
    out_edge* end() { return items_ + size_; }
    size_t size() const { return size_; }
    const out_edge& operator[](size_t i) const { return items_[i]; }

    void reserve(uint32_t count, std::pmr::memory_resource* arena) {
        if (count <= capacity_) return;
        auto* items = static_cast<out_edge*>(arena->allocate(count * sizeof(out_edge), alignof(out_edge)));
        std::copy(items_, items_ + size_, items);
        items_ = items;
        capacity_ = count;
    }
    void push_back(out_edge e, std::pmr::memory_resource* arena) {
        if (size_ == capacity_) reserve(capacity_ ? 2 * capacity_ : 4, arena);
        items_[size_++] = e;
    }

  private:
    out_edge* items_ = nullptr;
    uint32_t size_ = 0, capacity_ = 0;
};

// A cache line each: a segment's vertices lie far apart in their array.
// A vertex is a cell the lines were rounded into (or a place at a well):
// its grid place is the cell's centre, which the graph is made on (the
// order of the edges round it, the faces' turns); its place is that of the
// point of a line, or else the crossing, that first fell into the cell,
// which the outlines take.
struct alignas(64) vertex {
    float x = 0, e = 0;
    int64_t gx = 0, ge = 0;         // grid position and depth
    const cor_pts* point = nullptr; // none where segments cross only
    int corr = -1;                  // a line with a point in the cell, and the point
    bool arrives = false, leaves = false;
    edge_list out;                  // half edges leaving it, by angle
};
static_assert(sizeof(vertex) == 64);

// Which way c lies from the line through a and b: exact, on the grid places.
inline int turn(const vertex& a, const vertex& b, const vertex& c) {
    const __int128 v = __int128(b.gx - a.gx) * (c.ge - a.ge) - __int128(b.ge - a.ge) * (c.gx - a.gx);
    return v > 0 ? 1 : v < 0 ? -1 : 0;
}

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

struct plane_graph {
    const xsec_view* view = nullptr;
    // Two places closer than this in position and effective depth are one.
    body_tolerance near_by;
    snap_grid grid;
    // Lenses built apart: a face may start or end on two vertices at one
    // position in a gap (see outline_of_face).
    bool lenses_apart = false;
    // The vertices' edge lists, given back all at once.
    std::pmr::monotonic_buffer_resource arena;
    // The segments' chains, given back once the edges are made (add_lines):
    // the faces are traced from the edges alone.
    std::pmr::monotonic_buffer_resource chain_arena;
    std::vector<vertex> vertices;   // by position (body_graph.cpp)
    std::vector<half_edge> halves;  // twins at 2k and 2k + 1
    std::vector<segment> segments;
    // The vertex of each point of a line, by the point's own place
    // (place_key): its number as it was made, and, once the vertices are
    // numbered by position, the number each took. The places are kept as
    // the points take their vertices, and indexed when first asked for.
    std::vector<std::pair<uint64_t, int>> point_places;
    mutable cell_heads index;
    mutable bool indexed = false;
    std::vector<int> numbered;
    // Where segments cross, the one node every outline through the place
    // takes (its line number aside), made when it is first needed, while
    // the faces are traced: by vertex, its number among those made, or -1.
    mutable std::vector<int> crossing_of;
    mutable std::vector<poly_point> crossing_nodes;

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

    // The vertex of a point of a line, or -1.
    int vertex_of(const cor_pts* p) const {
        if (!indexed) {
            index.reserve(point_places.size());
            for (const auto& [key, w] : point_places) index.first_or_push(key, w);
            indexed = true;
        }
        const int w = index.head(place_key(p->x, eff(p)));
        return w < 0 || numbered.empty() ? w : numbered[size_t(w)];
    }

    void join(int u, int v, int corr, int seg) {
        if (u == v) return;
        for (const out_edge& o : vertices[size_t(u)].out)   // a piece two lines share is kept once
            if (o.to == v) return;
        for (int k = 0; k < 2; ++k) {
            half_edge h;
            h.from = k ? v : u;
            h.to = k ? u : v;
            h.corr = corr;
            h.seg = seg;
            vertices[static_cast<size_t>(h.from)].out.push_back({static_cast<int>(halves.size()), h.to}, &arena);
            halves.push_back(h);
        }
    }

    // The direction from one vertex to another, as pseudo_angle orders it,
    // on their grid places.
    double angle(int from, int to) const {
        const vertex& a = vertices[size_t(from)];
        const vertex& b = vertices[size_t(to)];
        return pseudo_angle(double(b.gx - a.gx), double(b.ge - a.ge));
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
