// The plane graph of a section's lines, noded by snap rounding.
//
// The lines are rounded onto the tolerance grid (body_graph.h): every cell
// that holds a point of a line or a place where two segments cross is a
// vertex, made on the cell's centre; the points of lines at one well within
// the tolerance of each other, or chained by such, are one vertex there, a
// well being a column of its own. Every segment then runs through the
// centres of the cells of the vertices it passes, in the order it passes
// them. Rounded so, no two pieces cross but at a vertex, and no segment
// passes a vertex's cell without going through it: the outlines traced from
// the pieces close. A piece between two centres that still passes another
// vertex's cell is cut there too, again until none does, but never at a
// vertex more than a cell off the piece's segment: every node of an outline
// lies in a cell its line passes or one beside it. A piece two lines share
// is kept once. At each well, the stretch of the well between two
// neighbouring vertices where one of them is a dead end there (a line
// arrives and none leaves, or the other way round: the first and last well,
// lines that begin or end at a well) is an edge too. Lines that pass
// through a well do not cut the areas at it, so a body runs on across the
// well while both its lines do; a line that passes over a well between two
// of its points is given its point there first.

#include "display/bodies/body_graph.h"
#include "display/bodies/cell_heads.h"
#include "display/bodies/sorted_runs.h"

#include "store/xsection/xsec_correlations.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <span>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

namespace body_graph {
namespace {

// ---- the vertices of the points ------------------------------------------------------

// A cell of a gap by its column and row.
struct cell {
    int64_t column = 0, row = 0;
};

struct line_point {
    float x, e;
    const cor_pts* p;
    int corr;
    bool operator<(const line_point& o) const { return std::tie(x, e) < std::tie(o.x, o.e); }
};

class point_vertices {
  public:
    explicit point_vertices(plane_graph* g) : g_(g) {}

    // The vertex of a cell in a gap, made when first asked for, at the
    // place that first asks for it: a point of a line, or a crossing. A
    // crossing rounded into a cell beside its place stands at the cell's
    // border, in the cell, so that no two vertices share one place.
    int of_cell(int64_t column, int64_t row, float x, float e) {
        const uint64_t key = plane_graph::cell_key(column, row);
        if (const int w = cells_.first_or_push(key, int(g_->vertices.size())); w >= 0) return w;
        x = inside_gap(x, column);
        while (g_->grid.column_of(x) < column) x = std::nextafter(x, HUGE_VALF);
        while (g_->grid.column_of(x) > column) x = std::nextafter(x, -HUGE_VALF);
        e = float(std::clamp(double(e), g_->grid.row_top(row), g_->grid.row_top(row + 1)));
        while (g_->grid.row_of(e) < row) e = std::nextafter(e, HUGE_VALF);
        while (g_->grid.row_of(e) > row) e = std::nextafter(e, -HUGE_VALF);
        return add(x, e, 2 * column + 1, 2 * row);
    }

    // The vertex of the cell of a place in a gap at a positive position,
    // which lies in the cell already (of_cell moves it nowhere).
    int of_own_cell(int64_t column, int64_t row, float x, float e) {
        const uint64_t key = plane_graph::cell_key(column, row);
        if (const int w = cells_.first_or_push(key, int(g_->vertices.size())); w >= 0) return w;
        return add(x, e, 2 * column + 1, 2 * row);
    }

    // Points at one well within the tolerance of each other, or chained by
    // such, are one vertex, at the middle one of their depths; a point in a
    // gap is the vertex of its cell. The first point taking a vertex (by
    // position and depth) is the one it stands for. Gives the vertex of
    // each point, in the order they come; points at one place take one.
    std::vector<int> add_points(std::vector<line_point> points) {
        std::vector<int> vertex_of_point(points.size());
        const std::vector<uint32_t> came = sort_places(points);
        // The k-th point by place.
        const auto at = [&](size_t k) -> const line_point& { return points[came[k]]; };
        g_->vertices.reserve(points.size());
        cells_.reserve(points.size());
        g_->point_places.reserve(points.size());
        const auto take_at = [&](size_t k, int w) {
            take(at(k), w);
            vertex_of_point[came[k]] = w;
        };
        for (size_t from = 0, to = 0; from < points.size(); from = to) {
            to = from + 1;
            if (!whole(at(from).x)) {
                const line_point& p = at(from);
                const int64_t column = g_->grid.column_of(p.x), row = g_->grid.row_of(p.e);
                take_at(from, p.x > 0 ? of_own_cell(column, row, p.x, p.e) : of_cell(column, row, p.x, p.e));
                continue;
            }
            while (to < points.size() && at(to).x == at(from).x && double(at(to).e) - at(to - 1).e <= g_->near_by.depth) ++to;
            const line_point& middle = at(from + (to - from) / 2);
            const int w = add(middle.x, middle.e, int64_t(g_->grid.at_position(middle.x)), 2 * g_->grid.row_of(middle.e));
            for (size_t i = from; i < to; ++i) take_at(i, w);
        }
        return vertex_of_point;
    }

  private:
    // The points by place. Lines come one after another, each mostly along
    // the section one way, so their points are merged from the runs they
    // come in. Points at one place stand for their vertex in the order the
    // unstable sort puts them in, which the vertices' points and lines have
    // always followed: where two share a place, that sort decides, run on
    // keys that order the points as their places do (the same steps, so the
    // same order), each point's key one whole number.
    // Gives the number each point came by, in the order of their places.
    static std::vector<uint32_t> sort_places(const std::vector<line_point>& at) {
        std::vector<std::pair<uint64_t, uint32_t>> sorted(at.size());
        const auto keyed = [&at, &sorted] {
            for (size_t i = 0; i < at.size(); ++i) sorted[i] = {place_order(at[i].x, at[i].e), uint32_t(i)};
        };
        const auto by_place = [](const auto& a, const auto& b) { return a.first < b.first; };
        keyed();
        sort_runs(&sorted, by_place);
        for (size_t i = 1; i < sorted.size(); ++i)
            if (sorted[i - 1].first == sorted[i].first) {
                keyed();   // as they came, for the unstable sort
                std::sort(sorted.begin(), sorted.end(), by_place);
                break;
            }
        std::vector<uint32_t> came(at.size());
        for (size_t i = 0; i < sorted.size(); ++i) came[i] = sorted[i].second;
        return came;
    }

    // A place as a whole number that orders places as their positions,
    // then their depths, do (0 and -0 alike): each float's bits, its sign
    // turned over.
    static uint64_t place_order(float x, float e) {
        const auto bits = [](float v) {
            const uint32_t b = std::bit_cast<uint32_t>(v == 0 ? 0.0f : v);
            return uint64_t{b & 0x80000000u ? ~b : b | 0x80000000u};
        };
        return bits(x) << 32 | bits(e);
    }

    // A crossing a float's step from a well, rounded onto the well or past
    // it, stays in its gap: a float's step is a small share of a column.
    float inside_gap(float x, int64_t column) const {
        const float well = float(g_->grid.gap_of(column));
        return std::clamp(x, std::nextafter(well, well + 1), std::nextafter(well + 1, well));
    }

    int add(float x, float e, int64_t gx, int64_t ge) {
        vertex v;
        v.x = x;
        v.e = e;
        v.gx = gx;
        v.ge = ge;
        v.arrives = v.leaves = true;   // until a line's point takes it
        g_->vertices.push_back(std::move(v));
        return int(g_->vertices.size()) - 1;
    }

    void take(const line_point& at, int w) {
        vertex& v = g_->vertices[size_t(w)];
        if (!v.point) {
            v.point = at.p;
            v.corr = at.corr;
            v.arrives = v.leaves = false;
        }
        g_->point_places.push_back({place_key(at.x, at.e), w});
    }

    plane_graph* g_;
    cell_heads cells_;   // the vertex of each cell in a gap, by cell_key
};

// Where a segment's end is for the rounding: its vertex at a well, its
// point in a gap.
std::pair<float, float> noded_end(const vertex& w, const cor_pts* p) {
    if (whole(w.x)) return {w.x, w.e};
    return {p->x, eff(p)};
}

void collect_segments(plane_graph* g, point_vertices* made, const corr_data* lines, line_choice choice) {
    const auto taken = [&choice](const corr_data* c) {
        return c->points && c->points->next && choice.takes(c->values[corr_number_slot]);
    };
    size_t points = 0, lines_taken = 0;
    for (const corr_data* c = lines; c; c = c->next)
        if (taken(c)) {
            ++lines_taken;
            for (const cor_pts* p = c->points; p; p = p->next) ++points;
        }
    std::vector<line_point> at;
    at.reserve(points);
    for (const corr_data* c = lines; c; c = c->next)
        if (taken(c))
            for (const cor_pts* p = c->points; p; p = p->next) at.push_back({p->x, eff(p), p, c->values[corr_number_slot]});
    const std::vector<int> vertex_of_point = made->add_points(std::move(at));
    g->segments.reserve(points - lines_taken);
    size_t k = 0;   // the points in the order they came to add_points
    for (const corr_data* c = lines; c; c = c->next) {
        if (!taken(c)) continue;
        const int number = c->values[corr_number_slot];
        int v = vertex_of_point[k++];
        for (const cor_pts* p = c->points; p->next; p = p->next) {
            const cor_pts* q = p->next;
            const int u = v;
            v = vertex_of_point[k++];
            if (u == v) continue;   // points of one cell
            // By the places the points take: a step at a well runs along
            // it, and neither arrives there nor leaves.
            const float xu = g->vertices[size_t(u)].x, xv = g->vertices[size_t(v)].x;
            if (xu < xv) g->vertices[size_t(u)].leaves = g->vertices[size_t(v)].arrives = true;
            if (xu > xv) g->vertices[size_t(v)].leaves = g->vertices[size_t(u)].arrives = true;
            const auto [px, pe] = noded_end(g->vertices[size_t(u)], p);
            const auto [qx, qe] = noded_end(g->vertices[size_t(v)], q);
            g->segments.push_back({number, p, q, u, v, px, pe, qx, qe, std::pmr::vector<int>(&g->chain_arena)});
            g->segments.back().chain.reserve(4);   // its ends and a vertex or two: one piece of the arena
        }
    }
}

// ---- which cells a segment passes ----------------------------------------------------

// The parameters t in [0, 1] where a + t d lies in [lo, hi), as the bounds
// of an interval, each open or closed: in doubles for the segments' float
// places, in whole numbers for the grid's.
template <class T>
struct bound {
    T num = 0, den = 1;   // den > 0
    bool open = false;
};

template <class T>
bool less_than(const bound<T>& a, const bound<T>& b) {
    using wide = std::conditional_t<std::is_integral_v<T>, __int128, T>;
    return wide(a.num) * b.den < wide(b.num) * a.den;
}

template <class T>
struct stretch {
    bound<T> lo{0, 1, false}, hi{1, 1, false};
    bool empty = false;

    // Narrows the stretch to where a + t d lies in [from, to).
    void narrow(T a, T d, T from, T to) {
        if (d == 0) {
            empty = empty || a < from || !(a < to);
            return;
        }
        bound<T> l, h;
        if (d > 0) l = {from - a, d, false}, h = {to - a, d, true};
        else l = {a - to, -d, true}, h = {a - from, -d, false};
        take_lo(l);
        take_hi(h);
    }
    void take_lo(const bound<T>& b) {
        if (less_than(lo, b)) lo = b;
        else if (!less_than(b, lo)) lo.open = lo.open || b.open;
    }
    void take_hi(const bound<T>& b) {
        if (less_than(b, hi)) hi = b;
        else if (!less_than(hi, b)) hi.open = hi.open || b.open;
    }
    bool holds_any() const {
        if (empty) return false;
        if (less_than(lo, hi)) return true;
        return !less_than(hi, lo) && !lo.open && !hi.open;
    }
};

cell cell_of(int64_t gx, int64_t ge) { return {(gx - 1) / 2, ge / 2}; }
cell cell_of(const vertex& w) { return cell_of(w.gx, w.ge); }

// Whether the segment passes the cell, or with a reach the block of cells
// within that many cells of it: in grid positions, exact, and in depths
// against the rows' borders, as the points are rounded into their rows.
bool passes(const snap_grid& grid, const segment& seg, cell c, int64_t reach = 0) {
    stretch<double> s;
    const double px = grid.at_position(seg.px), qx = grid.at_position(seg.qx);
    s.narrow(px, qx - px, double(2 * (c.column - reach)), double(2 * (c.column + reach) + 2));
    s.narrow(double(seg.pe), double(seg.qe) - seg.pe, grid.row_top(c.row - reach), grid.row_top(c.row + reach + 1));
    return s.holds_any();
}

bool both_pass(const snap_grid& grid, const segment& a, const segment& b, cell c) {
    return passes(grid, a, c) && passes(grid, b, c);
}

bool in_gap(const vertex& w) { return w.gx % 2 != 0; }

// The order a segment passes the cells in, from p to q: by grid position,
// then by grid depth, each the way the segment runs; cells a segment along
// a row or a column of the grid reaches alike, by their place.
struct along {
    using order = std::array<int64_t, 4>;
    int64_t sx = 0, se = 0;
    explicit along(const segment& s)
        : sx(s.qx > s.px ? 1 : s.qx < s.px ? -1 : 0), se(s.qe > s.pe ? 1 : s.qe < s.pe ? -1 : 0) {}
    order key(const vertex& w) const { return {sx * w.gx, se * w.ge, w.gx, w.ge}; }
};

// Vertices with their place in a segment's order, each vertex read once.
struct by_way {
    along::order key;
    int id;
    bool operator<(const by_way& o) const { return key < o.key; }
};

// ---- a coarse grid of the cells ------------------------------------------------------

// The middle one of the values, 0 where there are none.
template <class T>
T middle_of(std::vector<T> values) {
    if (values.empty()) return T{};
    auto middle = values.begin() + std::ptrdiff_t(values.size() / 2);
    std::nth_element(values.begin(), middle, values.end());
    return *middle;
}

// A coarse grid over the extent of a section's vertices, each coarse cell
// holding the vertices in a gap whose cells meet it, with their grid
// places, in the order of their coarse cells column by column, so that a
// search reads a coarse cell's vertices in one run of memory; and the
// vertices near each of many segments, found column by column. A coarse
// cell is as wide and as high as the segments' middle extent, no less than
// a vertex's reach (two cells) and no more than the share of the section's
// extent that twice the square root of a count cells a side gives: the
// cells follow the segments, so that a segment meets a few of them and
// each holds few vertices, however steep or flat the lines run.
class coarse_grid {
  public:
    struct placed {
        int64_t gx = 0, ge = 0;
        int id = -1;
    };

    coarse_grid(const plane_graph& g, size_t count) : g_(g) {
        double x_lo = HUGE_VAL, x_hi = -HUGE_VAL, e_lo = HUGE_VAL, e_hi = -HUGE_VAL;
        for (const vertex& v : g.vertices) {
            x_lo = std::min(x_lo, double(v.x));
            x_hi = std::max(x_hi, double(v.x));
            e_lo = std::min(e_lo, double(v.e));
            e_hi = std::max(e_hi, double(v.e));
        }
        std::vector<double> widths, heights;
        for (const segment& s : g.segments) {
            widths.push_back(std::fabs(double(s.qx) - s.px));
            heights.push_back(std::fabs(double(s.qe) - s.pe));
        }
        const double across = std::clamp(2 * std::sqrt(double(count)), 16.0, 4096.0);
        const double span_x = x_hi > x_lo ? x_hi - x_lo : 1, span_e = e_hi > e_lo ? e_hi - e_lo : 1;
        const double reach_x = 4.0 / double(g.grid.columns), reach_e = 4 * g.grid.row;
        size_x_ = std::max(std::min(span_x / across, middle_of(std::move(widths))), reach_x);
        size_e_ = std::max(std::min(span_e / across, middle_of(std::move(heights))), reach_e);
        // Columns no more than a few a vertex or segment, whatever the widths.
        const double most = 4 * double(count) + 16;
        if (span_x / size_x_ > most) size_x_ = span_x / most;
        nx_ = int(std::ceil(span_x / size_x_)) + 1;
        x_lo_ = x_lo;
        e_lo_ = e_lo;
        fill();
    }

    // Every vertex in a gap whose cell, or a cell beside it, may meet one
    // of the segments given (by number, in order), with the segment's
    // number, some more than once.
    // Column by column of the coarse grid, every segment passing a column
    // in turn: each column's vertices are read while they are at hand.
    template <class Take>
    void near_segments(const std::vector<segment>& segments, const std::vector<size_t>& which, Take take) const {
        struct spanned {
            int first, last;
            size_t seg;
        };
        // By first column, and by number in a column: counted into the
        // columns in the order given, which is by number.
        std::vector<spanned> by_first(which.size());
        std::vector<size_t> starts(size_t(nx_) + 1, 0);
        for (size_t i : which) ++starts[size_t(column(std::min(segments[i].px, segments[i].qx))) + 1];
        for (size_t i = 1; i < starts.size(); ++i) starts[i] += starts[i - 1];
        for (size_t i : which) {
            const segment& s = segments[i];
            const int first = column(std::min(s.px, s.qx));
            by_first[starts[size_t(first)]++] = {first, column(std::max(s.px, s.qx)), i};
        }
        std::vector<spanned> active;
        size_t next = 0;
        for (int i = 0; i < nx_; ++i) {
            std::erase_if(active, [i](const spanned& a) { return a.last < i; });
            for (; next < by_first.size() && by_first[next].first == i; ++next) active.push_back(by_first[next]);
            if (first_[size_t(i)] == first_[size_t(i) + 1]) continue;
            const auto from_row = in_cells_.begin() + first_[size_t(i)], to_row = in_cells_.begin() + first_[size_t(i) + 1];
            for (const spanned& a : active) {
                const auto [from, to] = rows_in_column(i, segments[a.seg]);
                auto k = std::lower_bound(from_row, to_row, from, [](const in_cell& c, int64_t r) { return c.row < r; });
                for (; k != to_row && k->row <= to; ++k) take(a.seg, std::as_const(k->at));
            }
        }
    }

  private:
    struct in_cell {
        int64_t row;
        placed at;
    };

    int column(double x) const { return int(std::clamp(std::floor((x - x_lo_) / size_x_), 0.0, double(nx_ - 1))); }
    int64_t row(double e) const { return int64_t(std::clamp(std::floor((e - e_lo_) / size_e_), -0x1p60, 0x1p60)); }

    // The coarse cells a vertex's cell, or a cell beside it, may meet: its
    // place lies in its cell, so they lie within two cells' size of it.
    template <class Take>
    void boxes(const vertex& v, Take take) const {
        const double dx = 2.0 / double(g_.grid.columns), de = 2 * g_.grid.row;
        for (int i = column(v.x - dx); i <= column(v.x + dx); ++i)
            for (int64_t k = row(v.e - de); k <= row(v.e + de); ++k) take(i, k);
    }

    // Counted into the columns, each column in order of row and vertex:
    // the boxes come by vertex, so counted into the rows first where the
    // rows are no more than a few a box, else each column sorted.
    void fill() {
        std::vector<std::pair<int, in_cell>> all;
        for (size_t w = 0; w < g_.vertices.size(); ++w)
            if (const vertex& v = g_.vertices[w]; in_gap(v))
                boxes(v, [&](int i, int64_t k) { all.push_back({i, {k, {v.gx, v.ge, int(w)}}}); });
        const bool by_rows = rows_counted(&all);
        first_.assign(size_t(nx_) + 1, 0);
        for (const auto& [i, c] : all) ++first_[size_t(i) + 1];
        for (size_t i = 1; i < first_.size(); ++i) first_[i] += first_[i - 1];
        std::vector<uint32_t> next(first_.begin(), first_.end() - 1);
        in_cells_.resize(all.size());
        for (const auto& [i, c] : all) in_cells_[next[size_t(i)]++] = c;
        if (by_rows) return;
        for (size_t i = 0; i + 1 < first_.size(); ++i)
            std::sort(in_cells_.begin() + first_[i], in_cells_.begin() + first_[i + 1], [](const in_cell& a, const in_cell& b) {
                return std::tie(a.row, a.at.id) < std::tie(b.row, b.at.id);
            });
    }

    // The boxes, in order of vertex, counted into their rows in that order,
    // where the rows they span are no more than a few a box; false, and the
    // boxes as they were, where they are more.
    static bool rows_counted(std::vector<std::pair<int, in_cell>>* all) {
        if (all->empty()) return true;
        int64_t lo = all->front().second.row, hi = lo;
        for (const auto& [i, c] : *all) lo = std::min(lo, c.row), hi = std::max(hi, c.row);
        if (uint64_t(hi - lo) >= 4 * all->size() + 16) return false;
        std::vector<uint32_t> first(size_t(hi - lo) + 2, 0);
        for (const auto& [i, c] : *all) ++first[size_t(c.row - lo) + 1];
        for (size_t k = 1; k < first.size(); ++k) first[k] += first[k - 1];
        std::vector<std::pair<int, in_cell>> out(all->size());
        for (const auto& item : *all) out[first[size_t(item.second.row - lo)]++] = item;
        all->swap(out);
        return true;
    }

    // The rows of the coarse cells the segment passes in a column: those
    // between its depths at the column's borders, or at its ends within it.
    std::pair<int64_t, int64_t> rows_in_column(int i, const segment& s) const {
        if (s.px == s.qx) return std::minmax(row(s.pe), row(s.qe));
        const double from = std::max(double(std::min(s.px, s.qx)), x_lo_ + i * size_x_);
        const double to = std::min(double(std::max(s.px, s.qx)), x_lo_ + (i + 1) * size_x_);
        const double slope = (double(s.qe) - s.pe) / (double(s.qx) - s.px);
        const double e_from = s.pe + (from - s.px) * slope, e_to = s.pe + (to - s.px) * slope;
        return {row(std::min(e_from, e_to)), row(std::max(e_from, e_to))};
    }

    const plane_graph& g_;
    int nx_ = 1;
    double x_lo_ = 0, e_lo_ = 0, size_x_ = 1, size_e_ = 1;
    std::vector<uint32_t> first_;   // each column's first entry, and one past the last column's
    std::vector<in_cell> in_cells_;
};

// ---- crossings -----------------------------------------------------------------------

// Where two segments cross inside both, as parameters along each; false
// where they do not, or run parallel.
bool crossing(const segment& a, const segment& b, double* t, double* u) {
    const double px = a.px, pe = a.pe, rx = b.px, re = b.pe;
    const double ax = double(a.qx) - px, ae = double(a.qe) - pe;
    const double bx = double(b.qx) - rx, be = double(b.qe) - re;
    const double d = ax * be - ae * bx;
    if (d == 0) return false;
    const double wx = rx - px, we = re - pe;
    *t = (wx * be - we * bx) / d;
    *u = (wx * ae - we * ax) / d;
    return *t > 0 && *t < 1 && *u > 0 && *u < 1;
}

// The gap a segment lies in, by its first column.
int64_t first_column(const plane_graph& g, const segment& s) {
    return int64_t(std::floor((double(s.px) + s.qx) / 2)) * g.grid.columns;
}

// The cell a crossing is rounded into: its own when both segments pass
// it, else one beside it that both pass (its place is computed, and may
// lie a rounding past a border, even past a well), else its own, in the
// segments' gap.
cell crossing_cell(const plane_graph& g, const segment& a, const segment& b, double x, double e) {
    const int64_t gap = first_column(g, a);
    const cell own{std::clamp(g.grid.column_of(x), gap, gap + g.grid.columns - 1), g.grid.row_of(e)};
    for (const auto& [dc, dr] : {std::pair{0, 0}, {0, -1}, {0, 1}, {-1, 0}, {1, 0}, {-1, -1}, {-1, 1}, {1, -1}, {1, 1}}) {
        const cell beside{own.column + dc, own.row + dr};
        if (beside.column < gap || beside.column >= gap + g.grid.columns) continue;
        if (both_pass(g.grid, a, b, beside)) return beside;
    }
    return own;
}

// Whether a crossing lies on a well as far as the floats tell (its
// position rounds onto the well, or past it) where both segments leave or
// reach one vertex: the lines part there, and cross nowhere else.
bool at_shared_well_end(const plane_graph& g, const segment& a, const segment& b, double x) {
    const double gap = double(first_column(g, a) / g.grid.columns);
    const float at = float(x);
    if (at > gap && at < gap + 1) return false;
    const double well = at <= gap ? gap : gap + 1;
    for (const int w : {a.u, a.v})
        if (g.vertices[size_t(w)].x == well && (w == b.u || w == b.v)) return true;
    return false;
}

// Whether a point lies on the segment as far as the floats tell: the
// segment's depth at its position, or its position at its depth, a float's
// step from the point's own (a line touching another at a point given a
// hair across it).
bool on_as_floats_tell(const segment& s, float x, float e) {
    const auto step = [](float v) { return 1.5 * (double(std::nextafter(std::fabs(v), HUGE_VALF)) - std::fabs(v)); };
    const double dx = double(s.qx) - s.px, de = double(s.qe) - s.pe;
    if (dx != 0) {
        const double t = (double(x) - s.px) / dx;
        if (t >= 0 && t <= 1 && std::fabs(s.pe + t * de - e) <= step(e)) return true;
    }
    if (de != 0) {
        const double t = (double(e) - s.pe) / de;
        if (t >= 0 && t <= 1 && std::fabs(s.px + t * dx - x) <= step(x)) return true;
    }
    return false;
}

// The vertex of an end of either segment that lies on the other as far as
// the floats tell, in a cell beside the crossing's that both segments pass
// as they pass the crossing's: the place they cross at; else -1. So both
// meet there in the same order as at the crossing. (Where a third vertex
// lies between on one of them, they may still cross before the end: the
// rounding is checked for that afterwards, see round_lines.)
int end_at(const plane_graph& g, const segment& a, const segment& b, cell at) {
    if (!both_pass(g.grid, a, b, at)) return -1;
    for (const auto& [s, o] : {std::pair{&a, &b}, std::pair{&b, &a}})
        for (const auto& [w, x, e] : {std::tuple{s->u, s->px, s->pe}, std::tuple{s->v, s->qx, s->qe}}) {
            const vertex& end = g.vertices[size_t(w)];
            if (!in_gap(end)) continue;
            const cell c = cell_of(end);
            if (std::abs(c.column - at.column) <= 1 && std::abs(c.row - at.row) <= 1 && on_as_floats_tell(*o, x, e) &&
                both_pass(g.grid, a, b, c))
                return w;
        }
    return -1;
}

// A sweep along the section: segments enter in order of their smallest
// position and leave once the sweep has passed their largest; only segments
// that are in at the same time, and whose depth ranges meet, are tried.
// Each crossing's cell is a vertex, and goes into both segments' chains.
// A crossing taken to be one segment's end: the two segments, by number.
struct end_taken {
    int a, b;
};

using segment_pairs = std::set<std::pair<int, int>>;

void round_crossings(plane_graph* g, point_vertices* made, const segment_pairs& kept_apart, std::vector<end_taken>* taken) {
    struct span {
        float x0, x1, e0, e1;
    };
    std::vector<span> spans;
    spans.reserve(g->segments.size());
    std::vector<size_t> order(g->segments.size());
    for (size_t i = 0; i < g->segments.size(); ++i) {
        const segment& s = g->segments[i];
        spans.push_back({std::min(s.px, s.qx), std::max(s.px, s.qx), std::min(s.pe, s.qe), std::max(s.pe, s.qe)});
        order[i] = i;
    }
    sort_runs(&order, [&spans](size_t a, size_t b) { return std::tie(spans[a].x0, a) < std::tie(spans[b].x0, b); });
    std::vector<size_t> active;
    for (size_t j : order) {
        std::erase_if(active, [&](size_t i) { return spans[i].x1 < spans[j].x0; });
        for (size_t i : active) {
            if (spans[i].e1 < spans[j].e0 || spans[j].e1 < spans[i].e0) continue;
            segment& a = g->segments[std::min(i, j)];
            segment& b = g->segments[std::max(i, j)];
            double t = 0, u = 0;
            if (!crossing(a, b, &t, &u)) continue;
            const double x = a.px + t * (double(a.qx) - a.px);
            const double e = a.pe + t * (double(a.qe) - a.pe);
            if (at_shared_well_end(*g, a, b, x)) continue;
            const cell at = crossing_cell(*g, a, b, x, e);
            const std::pair<int, int> pair{int(std::min(i, j)), int(std::max(i, j))};
            const int end = kept_apart.count(pair) ? -1 : end_at(*g, a, b, at);
            if (end >= 0) taken->push_back({pair.first, pair.second});
            const int w = end >= 0 ? end : made->of_cell(at.column, at.row, float(x), float(e));
            a.chain.push_back(w);
            b.chain.push_back(w);
        }
        active.push_back(j);
    }
}

// ---- the vertices by position ---------------------------------------------------------

// The vertices numbered in the order of their positions, those at one
// position in the order they were made: the order the faces are traced in.
// So every later step that reads vertices near one another in the section
// reads them near one another in memory, their edge lists included.
void number_by_position(plane_graph* g) {
    const size_t n = g->vertices.size();
    std::vector<std::pair<float, int>> at(n);
    for (size_t v = 0; v < n; ++v) at[v] = {g->vertices[v].x, int(v)};
    sort_runs(&at, std::less<>());
    std::vector<int> number(n);
    for (size_t k = 0; k < n; ++k) number[size_t(at[k].second)] = int(k);
    // Moved in place, cycle by cycle (the vertex numbered k comes from
    // at[k], whose place then takes the one it is to hold), rather than
    // into a second array as large.
    for (size_t start = 0; start < n; ++start) {
        if (at[start].second < 0 || size_t(at[start].second) == start) continue;
        const vertex held = g->vertices[start];
        for (size_t k = start;;) {
            const size_t from = size_t(at[k].second);
            at[k].second = -1;
            if (from == start) {
                g->vertices[k] = held;
                break;
            }
            g->vertices[k] = g->vertices[from];
            k = from;
        }
    }
    for (vertex& v : g->vertices) v.out.reserve(4, &g->arena);
    for (segment& s : g->segments) {
        s.u = number[size_t(s.u)];
        s.v = number[size_t(s.v)];
        for (int& w : s.chain) w = number[size_t(w)];
    }
    g->numbered = std::move(number);
}

// ---- rounding the segments through the cells ----------------------------------------

// A segment's chain in the order it passes the cells, its ends first and
// last, each vertex once.
void order_chain(const plane_graph& g, segment* s, std::vector<by_way>* keyed) {
    const along way(*s);
    auto& c = s->chain;
    if (std::all_of(c.begin(), c.end(), [s](int w) { return w == s->u || w == s->v; })) {
        c.assign({s->u, s->v});
        return;
    }
    c.push_back(s->u);
    c.push_back(s->v);
    keyed->clear();
    for (int w : c) keyed->push_back({way.key(g.vertices[size_t(w)]), w});
    std::sort(keyed->begin(), keyed->end());
    for (size_t k = 0; k < c.size(); ++k) c[k] = (*keyed)[k].id;
    c.erase(std::unique(c.begin(), c.end()), c.end());
    // A crossing rounded into a cell the segment does not pass may sort
    // past an end: the ends stay the ends.
    if (c.front() != s->u || c.back() != s->v) {
        std::erase_if(c, [s](int w) { return w == s->u || w == s->v; });
        c.insert(c.begin(), s->u);
        c.push_back(s->v);
    }
}

// A segment along a well runs through the vertices at the well between its
// ends, as the well's own edges do.
void chain_along_well(const plane_graph& g, const std::map<float, std::vector<int>>& wells, segment* s,
                      std::vector<by_way>* keyed) {
    const auto& at = wells.at(g.vertices[size_t(s->u)].x);
    const int64_t a = g.vertices[size_t(s->u)].ge, b = g.vertices[size_t(s->v)].ge;
    for (int w : at) {
        const int64_t ge = g.vertices[size_t(w)].ge;
        if (ge > std::min(a, b) && ge < std::max(a, b)) s->chain.push_back(w);
    }
    order_chain(g, s, keyed);
}

// The vertices in a gap by the column of the grid their cell lies in, each
// column's by grid depth: a segment finds the vertices near it in the
// columns it spans and those beside them that hold any, between the rows
// it passes there and those beside them, with no coarse grid to build.
class column_index {
  public:
    explicit column_index(const plane_graph& g) : grid_(g.grid) {
        placed_.reserve(g.vertices.size());
        for (size_t w = 0; w < g.vertices.size(); ++w)
            if (const vertex& v = g.vertices[w]; in_gap(v)) placed_.push_back({v.gx, v.ge, int(w)});
        const auto by_column = [](const coarse_grid::placed& a, const coarse_grid::placed& b) { return a.gx < b.gx; };
        const auto by_place = [](const coarse_grid::placed& a, const coarse_grid::placed& b) {
            return std::tie(a.gx, a.ge) < std::tie(b.gx, b.ge);
        };
        // Numbered by position, the vertices come by column already.
        if (!std::is_sorted(placed_.begin(), placed_.end(), by_column)) std::sort(placed_.begin(), placed_.end(), by_place);
        for (size_t k = 0; k < placed_.size();) {
            size_t end = k + 1;
            while (end < placed_.size() && placed_[end].gx == placed_[k].gx) ++end;
            std::sort(placed_.begin() + std::ptrdiff_t(k), placed_.begin() + std::ptrdiff_t(end), by_place);
            columns_.push_back(placed_[k].gx);
            starts_.push_back(uint32_t(k));
            k = end;
        }
        starts_.push_back(uint32_t(placed_.size()));
    }

    // The vertices' columns a segment reads, as a range of columns_: those
    // within a column of the ones it spans; and whether it spans few.
    // Grid positions are exact, so a cell whose block of cells beside it
    // the segment passes lies there.
    struct reach {
        uint32_t k0, k1;
        bool narrow;
    };
    // The segments of a line come one after another along it, so the
    // columns are searched from where the segment before left off (hint).
    reach reach_of(const segment& s, size_t hint) const {
        const int64_t from = int64_t(std::floor(grid_.at_position(std::min(s.px, s.qx)) / 2));
        const int64_t to = int64_t(std::floor(grid_.at_position(std::max(s.px, s.qx)) / 2));
        size_t k = first_at_least(2 * (from - 1) + 1, hint);
        const size_t k0 = k;
        while (k < columns_.size() && columns_[k] <= 2 * (to + 1) + 1) ++k;
        return {uint32_t(k0), uint32_t(k), to - from <= widest};
    }
    size_t vertices() const { return placed_.size(); }

    // Every vertex in a gap whose cell lies within a column and two rows
    // of a cell the segment passes (one row more than the block of cells
    // beside a cell, for the floats' rounding of depths), each once; some
    // more. A segment of a few columns is read between the rows of its
    // ends in each, a wider one between those it passes there.
    // The segments of a line come one after another along it, so each
    // column is searched from where it was last left (cursors, one a
    // column, made by cursors()).
    std::vector<uint32_t> cursors() const { return {starts_.begin(), starts_.end() - 1}; }
    template <class Take>
    void near(const segment& s, const reach& r, std::vector<uint32_t>* cursors, Take take) const {
        int64_t ge_lo = 2 * (grid_.row_of(std::min(s.pe, s.qe)) - row_reach);
        int64_t ge_hi = 2 * (grid_.row_of(std::max(s.pe, s.qe)) + row_reach);
        for (size_t k = r.k0; k < r.k1; ++k) {
            if (!r.narrow) std::tie(ge_lo, ge_hi) = rows_near(s, columns_[k]);
            const size_t from = first_at_depth(k, ge_lo, (*cursors)[k]);
            (*cursors)[k] = uint32_t(from);
            const auto last = placed_.begin() + starts_[k + 1];
            for (auto w = placed_.begin() + std::ptrdiff_t(from); w != last && w->ge <= ge_hi; ++w) take(std::as_const(*w));
        }
    }

  private:
    static constexpr int64_t widest = 16;
    static constexpr int64_t row_reach = 2;

    // The first column at or past the grid position gx (or none: the
    // count), searched from the hint.
    size_t first_at_least(int64_t gx, size_t hint) const {
        return gallop(0, columns_.size(), hint, [&](size_t k) { return columns_[k] >= gx; });
    }

    // The first of column k's vertices at or below the grid depth ge (or
    // the column's end), searched from the hint.
    size_t first_at_depth(size_t k, int64_t ge, size_t hint) const {
        return gallop(starts_[k], starts_[k + 1], hint, [&](size_t i) { return placed_[i].ge >= ge; });
    }

    // The first index in [first, last) where holds (false before it, true
    // from it on), or last: searched in steps doubling away from the hint,
    // then halving between the last two places tried.
    template <class Holds>
    static size_t gallop(size_t first, size_t last, size_t hint, Holds holds) {
        hint = std::clamp(hint, first, last);
        size_t lo = 0, hi = 0;   // the first lies in (lo, hi]
        if (hint == last || holds(hint)) {
            hi = hint;
            for (size_t step = 1;; step *= 2) {
                if (hi == first) return first;
                lo = hi - first >= step ? hi - step : first;
                if (!holds(lo)) break;
                hi = lo;
            }
        } else {
            lo = hint;
            for (size_t step = 1;; step *= 2) {
                hi = std::min(last, lo + step);
                if (hi == last || holds(hi)) break;
                lo = hi;
            }
        }
        while (hi - lo > 1) {
            const size_t mid = lo + (hi - lo) / 2;
            (holds(mid) ? hi : lo) = mid;
        }
        return hi;
    }

    // The grid depths of the rows a segment many columns wide passes within
    // a column of the one at grid position gx, and two rows beside them.
    std::pair<int64_t, int64_t> rows_near(const segment& s, int64_t gx) const {
        const double px = grid_.at_position(s.px), qx = grid_.at_position(s.qx);
        const double lo = std::min(px, qx), hi = std::max(px, qx);
        const auto depth_at = [&](double x) {
            const double t = (std::clamp(x, lo, hi) - px) / (qx - px);
            return double(s.pe) + t * (double(s.qe) - s.pe);
        };
        const double a = depth_at(double(gx - 3)), b = depth_at(double(gx + 3));
        return {2 * (grid_.row_of(std::min(a, b)) - row_reach), 2 * (grid_.row_of(std::max(a, b)) + row_reach)};
    }

    snap_grid grid_;
    std::vector<coarse_grid::placed> placed_;   // by column, then by grid depth
    std::vector<int64_t> columns_;              // the grid position of each column held
    std::vector<uint32_t> starts_;              // each column's first in placed_, and one past the last
};

// The vertices beside each segment: in a cell it does not pass but beside
// one it does. A piece of it is rounded again through these alone. Each
// segment's are in the order of their numbers, which is that of their grid
// positions too (the vertices are numbered by position).
struct beside_segments {
    std::vector<int> ids;
    std::vector<size_t> first;   // each segment's first, and one past the last one's

    std::span<const int> of(size_t segment) const { return {ids.data() + first[segment], ids.data() + first[segment + 1]}; }
};

// Every segment through the cells of the vertices it passes. The search
// finds a segment's own crossings again, and a vertex twice where its cell
// lies at a coarse cell's border: its chain is made each vertex once when it
// is ordered, and its vertices beside it here.
void round_segments(plane_graph* g, beside_segments* beside) {
    std::map<float, std::vector<int>> wells;
    for (size_t i = 0; i < g->vertices.size(); ++i)
        if (!in_gap(g->vertices[i])) wells[g->vertices[i].x].push_back(int(i));
    std::vector<by_way> keyed;
    std::vector<size_t> searched;   // the segments in a gap
    searched.reserve(g->segments.size());
    for (size_t i = 0; i < g->segments.size(); ++i) {
        segment& s = g->segments[i];
        const vertex& u = g->vertices[size_t(s.u)];
        const vertex& v = g->vertices[size_t(s.v)];
        if (!in_gap(u) && !in_gap(v) && u.gx == v.gx) chain_along_well(*g, wells, &s, &keyed);
        else searched.push_back(i);
    }
    std::vector<std::pair<uint32_t, int>> found_beside;   // segment, vertex
    // A segment's own ends are its chain's ends whatever the search finds
    // of them.
    const auto take = [&](size_t i, const coarse_grid::placed& w) {
        segment& s = g->segments[i];
        if (w.id == s.u || w.id == s.v) return;
        const int64_t first = first_column(*g, s);
        const cell c = cell_of(w.gx, w.ge);
        if (c.column < first || c.column >= first + g->grid.columns) return;   // across a well
        if (!passes(g->grid, s, c, 1)) return;
        if (passes(g->grid, s, c)) s.chain.push_back(w.id);
        else found_beside.push_back({uint32_t(i), w.id});
    };
    // Each segment reads the columns of vertices it spans, unless the wide
    // ones together span many more of them than there are vertices (many
    // long lines across one another): those search the coarse grid, made
    // only then.
    std::vector<size_t> wide;
    {
        const column_index columns(*g);
        std::vector<column_index::reach> reaches;
        reaches.reserve(searched.size());
        size_t spanned = 0;
        for (size_t i : searched) {
            reaches.push_back(columns.reach_of(g->segments[i], reaches.empty() ? 0 : reaches.back().k0));
            if (!reaches.back().narrow) spanned += reaches.back().k1 - reaches.back().k0;
        }
        const bool wide_by_columns = spanned <= 4 * columns.vertices() + 4096;
        std::vector<uint32_t> cursors = columns.cursors();
        for (size_t n = 0; n < searched.size(); ++n) {
            const size_t i = searched[n];
            if (wide_by_columns || reaches[n].narrow)
                columns.near(g->segments[i], reaches[n], &cursors, [&](const coarse_grid::placed& w) { take(i, w); });
            else
                wide.push_back(i);
        }
    }
    if (!wide.empty())
        coarse_grid(*g, std::max(g->segments.size(), g->vertices.size())).near_segments(g->segments, wide, take);
    for (size_t i : searched) order_chain(*g, &g->segments[i], &keyed);
    // Counted into the segments, then each segment's in order, each once.
    std::vector<uint32_t> first(g->segments.size() + 1, 0);
    for (const auto& [i, w] : found_beside) ++first[i + 1];
    for (size_t i = 1; i < first.size(); ++i) first[i] += first[i - 1];
    std::vector<int> ids(found_beside.size());
    std::vector<uint32_t> next(first.begin(), first.end() - 1);
    for (const auto& [i, w] : found_beside) ids[next[i]++] = w;
    beside->first.assign(g->segments.size() + 1, 0);
    for (size_t i = 0; i < g->segments.size(); ++i) {
        const auto from = ids.begin() + std::ptrdiff_t(first[i]), to = ids.begin() + std::ptrdiff_t(first[i + 1]);
        std::sort(from, to);
        beside->ids.insert(beside->ids.end(), from, std::unique(from, to));
        beside->first[i + 1] = beside->ids.size();
    }
}

// ---- rounding the pieces again -----------------------------------------------------

// Whether the piece between the grid places of a and b passes the cell of
// w: exact, in whole grid numbers.
bool piece_passes(const vertex& a, const vertex& b, const vertex& w) {
    stretch<int64_t> s;
    s.narrow(a.gx, b.gx - a.gx, w.gx - 1, w.gx + 1);
    s.narrow(a.ge, b.ge - a.ge, w.ge - 1, w.ge + 1);
    return s.holds_any();
}

// A segment measured in tolerances: whether it passes within the tolerance
// of a place, in position and in depth, and where a place lies along it.
struct in_tolerances {
    double px, pe, dx, de, length;
    in_tolerances(const segment& s, const body_tolerance& near_by)
        : px(s.px / near_by.position), pe(s.pe / near_by.depth), dx((double(s.qx) - s.px) / near_by.position),
          de((double(s.qe) - s.pe) / near_by.depth), length(dx * dx + de * de) {}

    bool within(const vertex& w, const body_tolerance& near_by) const {
        stretch<double> st;
        const double x = w.x / near_by.position, e = w.e / near_by.depth;
        st.narrow(px, dx, x - 1, x + 1);
        st.narrow(pe, de, e - 1, e + 1);
        return st.holds_any();
    }
    static bool near_each_other(const vertex& v, const vertex& w, const body_tolerance& near_by) {
        return std::fabs(double(v.x) - w.x) <= near_by.position && std::fabs(double(v.e) - w.e) <= near_by.depth;
    }
    double along(const vertex& w, const body_tolerance& near_by) const {
        return length > 0 ? ((w.x / near_by.position - px) * dx + (w.e / near_by.depth - pe) * de) / length : 0;
    }
};

// Whether a piece's end and a vertex in a gap are one place for a cut: in
// a gap both, within the tolerance of each other. An end at a well, a
// column of its own, is never one place with a vertex in a gap: a line
// running along another within the tolerance up to beside the well where
// the other ends is cut there too.
bool one_place(const vertex& end, const vertex& w, const body_tolerance& near_by) {
    return in_gap(end) && in_tolerances::near_each_other(end, w, near_by);
}

// A cut at a vertex within the tolerance of a segment: the segment's
// number, and the vertex by its grid place (which stays when the lines are
// rounded again, as its number need not).
struct tolerance_cut {
    int seg;
    int64_t gx, ge;
    bool operator<(const tolerance_cut& o) const { return std::tie(seg, gx, ge) < std::tie(o.seg, o.gx, o.ge); }
};
using tolerance_cuts = std::set<tolerance_cut>;

// Iterated snap rounding: a piece between two centres that passes the cell
// of another vertex is cut at its centre, again until no piece passes one.
// A piece passes only cells between its ends, so a chain stays in the
// order of its segment and each cut shortens a piece: the rounding ends.
// But a piece is cut only at the vertices beside its segment, so that no
// chain drifts more than a cell off its segment (in stars of many lines,
// cut after cut would carry it several tolerances off); a piece passing
// the cell of a vertex farther off passes it as it is. A piece is cut too
// at a vertex beside its segment whose place lies within the tolerance of
// the segment, between the places of the piece's ends along it and not
// within the tolerance of either in a gap (those are one place), wherever
// its cell lies: so a line running along another within the tolerance is
// cut where the other bends or ends, the two share their pieces there, and
// the wedge the other leaves when it parts from it closes. Such a cut is
// made wherever it leaves the graph plane, crowded or not: a cut the
// lines' rounding finds crossing another piece (cut_crossings) is refused,
// and the lines are rounded again without it. The cuts made are kept.
void round_again(plane_graph* g, const beside_segments& beside, const tolerance_cuts& refused, std::vector<tolerance_cut>* made) {
    std::vector<int> on_chain(g->vertices.size(), -1);   // the segment whose chain it was last seen in
    std::vector<int> found;
    for (size_t i = 0; i < g->segments.size(); ++i) {
        const std::span<const int> near = beside.of(i);
        if (near.empty()) continue;
        segment& s = g->segments[i];
        for (int w : s.chain) on_chain[size_t(w)] = int(i);
        const along way(s);
        const in_tolerances measured(s, g->near_by);
        for (size_t k = 0; k + 1 < s.chain.size();) {
            const vertex& a = g->vertices[size_t(s.chain[k])];
            const vertex& b = g->vertices[size_t(s.chain[k + 1])];
            found.clear();
            // A cell the piece passes has its centre within a cell of the
            // piece's positions; a place within the tolerance of the segment
            // lies within two more.
            const int64_t from = std::min(a.gx, b.gx) - 3, to = std::max(a.gx, b.gx) + 3;
            const double ta = measured.along(a, g->near_by), tb = measured.along(b, g->near_by);
            int nearest = -1;   // of the vertices within the tolerance, the first along the piece
            double t_nearest = 0;
            auto w = std::lower_bound(near.begin(), near.end(), from, [g](int v, int64_t x) { return g->vertices[size_t(v)].gx < x; });
            for (; w != near.end() && g->vertices[size_t(*w)].gx <= to; ++w) {
                if (on_chain[size_t(*w)] == int(i)) continue;
                const vertex& at = g->vertices[size_t(*w)];
                if (piece_passes(a, b, at)) {
                    found.push_back(*w);
                    continue;
                }
                const double t = measured.along(at, g->near_by);
                if (at.point && in_gap(at) && std::min(ta, tb) < t && t < std::max(ta, tb) && measured.within(at, g->near_by) &&
                    !one_place(a, at, g->near_by) && !one_place(b, at, g->near_by) &&
                    (nearest < 0 || std::fabs(t - ta) < std::fabs(t_nearest - ta)) && !refused.count({int(i), at.gx, at.ge}))
                    nearest = *w, t_nearest = t;
            }
            if (found.empty() && nearest >= 0) {
                found.push_back(nearest);
                made->push_back({int(i), g->vertices[size_t(nearest)].gx, g->vertices[size_t(nearest)].ge});
            }
            if (found.empty()) {
                ++k;
                continue;
            }
            std::sort(found.begin(), found.end(), [&](int x, int y) {
                return way.key(g->vertices[size_t(x)]) < way.key(g->vertices[size_t(y)]);
            });
            for (int w : found) on_chain[size_t(w)] = int(i);
            s.chain.insert(s.chain.begin() + std::ptrdiff_t(k + 1), found.begin(), found.end());
        }
    }
}

// How many pieces ahead of the one joined its vertices are fetched.
constexpr size_t fetch_ahead = 8;

// Every segment becomes the edges along its chain; a piece that two lines
// share is kept once.
void add_edges(plane_graph* g) {
    for (size_t i = 0; i < g->segments.size(); ++i) {
        const segment& s = g->segments[i];
        const size_t n = s.chain.size();
        for (size_t k = 0; k + 1 < n; ++k) {
            // A segment's vertices lie far apart in memory: those a few
            // pieces ahead are fetched while this one is joined, first the
            // vertex, then (once it is at hand) its edge list.
            if (k + 2 * fetch_ahead < n) __builtin_prefetch(&g->vertices[size_t(s.chain[k + 2 * fetch_ahead])]);
            if (k + fetch_ahead < n) __builtin_prefetch(g->vertices[size_t(s.chain[k + fetch_ahead])].out.begin(), 1);
            g->join(s.chain[k], s.chain[k + 1], s.corr, int(i));
        }
    }
}

// ---- crossings taken to be an end, checked --------------------------------------------

// Whether the pieces a..b and c..d cross inside both.
bool pieces_cross(const vertex& a, const vertex& b, const vertex& c, const vertex& d) {
    return turn(a, b, c) * turn(a, b, d) < 0 && turn(c, d, a) * turn(c, d, b) < 0;
}

// A segment's pieces by their grid positions (lowest first), each with its
// ends: its chain runs its way in position, so the ranges follow one
// another.
struct piece_span {
    int64_t x0, x1;
    int a, b;
};
std::vector<piece_span> spans_of(const plane_graph& g, const segment& s) {
    std::vector<piece_span> out;
    for (size_t k = 0; k + 1 < s.chain.size(); ++k) {
        const int64_t x0 = g.vertices[size_t(s.chain[k])].gx, x1 = g.vertices[size_t(s.chain[k + 1])].gx;
        out.push_back({std::min(x0, x1), std::max(x0, x1), s.chain[k], s.chain[k + 1]});
    }
    if (!out.empty() && out.front().x0 > out.back().x0) std::reverse(out.begin(), out.end());
    return out;
}

// Whether a piece of s crosses a piece of t but at a vertex, anywhere along
// them: past a third vertex on one, two segments that leave the end taken
// for their crossing may meet again. Each piece is tried against those of
// the other whose positions meet its own.
bool chains_cross(const plane_graph& g, const segment& s, const segment& t) {
    const auto v = [&g](int w) -> const vertex& { return g.vertices[size_t(w)]; };
    const std::vector<piece_span> ps = spans_of(g, s), pt = spans_of(g, t);
    size_t from = 0;
    for (const piece_span& p : ps) {
        while (from < pt.size() && pt[from].x1 < p.x0) ++from;
        for (size_t m = from; m < pt.size() && pt[m].x0 <= p.x1; ++m)
            if (pieces_cross(v(p.a), v(p.b), v(pt[m].a), v(pt[m].b))) return true;
    }
    return false;
}

// Whether a vertex lies inside the piece from a to b, on it between its
// ends: exact, on the grid places.
bool inside_piece(const vertex& a, const vertex& b, const vertex& w) {
    return turn(a, b, w) == 0 && std::min(a.gx, b.gx) <= w.gx && w.gx <= std::max(a.gx, b.gx) &&
           std::min(a.ge, b.ge) <= w.ge && w.ge <= std::max(a.ge, b.ge) && !(w.gx == a.gx && w.ge == a.ge) &&
           !(w.gx == b.gx && w.ge == b.ge);
}

// Whether the piece from a to b comes within half a cell of w's grid place
// in position and in depth, borders included: exact, in whole grid numbers.
bool near_piece(const vertex& a, const vertex& b, const vertex& w) {
    stretch<int64_t> s;
    s.narrow(a.gx, b.gx - a.gx, w.gx - 1, w.gx + 2);
    s.narrow(a.ge, b.ge - a.ge, w.ge - 1, w.ge + 2);
    return s.holds_any();
}

// ---- boxes met by a sweep ------------------------------------------------------------

// A box of grid places, of one of a few kinds, and its item's number.
struct swept_box {
    int64_t x0, x1, e0, e1;
    int item;
    int kind;
};

// The boxes in at the place the sweep has reached, by kind and by band of
// grid depths: a box lies in every band it meets, but a box meeting more
// than a few bands lies in a list of its own that every box is tried
// against. Bands are kept while they hold boxes, so that a tall box reads
// those bands alone.
class swept_bands {
  public:
    swept_bands(int kinds, int64_t band) : band_(std::max<int64_t>(band, 1)), active_(size_t(kinds)), tall_(size_t(kinds)) {}

    // Every box of the kind in at the place where b enters whose depths
    // meet b's (some more than once); boxes the sweep has passed go.
    template <class Meet>
    void meet(const swept_box& b, int kind, Meet take) {
        auto& bands = active_[size_t(kind)];
        for (auto it = bands.lower_bound(of(b.e0)); it != bands.end() && it->first <= of(b.e1);) {
            scan(b, &it->second, take);
            it = it->second.empty() ? bands.erase(it) : std::next(it);
        }
        scan(b, &tall_[size_t(kind)], take);
    }
    void add(const swept_box& b) {
        if (of(b.e1) - of(b.e0) > tall_bands) {
            tall_[size_t(b.kind)].push_back(&b);
            return;
        }
        auto& bands = active_[size_t(b.kind)];
        for (int64_t k = of(b.e0); k <= of(b.e1); ++k) bands[k].push_back(&b);
    }

  private:
    static constexpr int64_t tall_bands = 16;

    template <class Meet>
    static void scan(const swept_box& b, std::vector<const swept_box*>* in, Meet& take) {
        for (size_t i = 0; i < in->size();) {
            const swept_box* p = (*in)[i];
            if (p->x1 < b.x0) {
                (*in)[i] = in->back();
                in->pop_back();
                continue;
            }
            if (p->e0 <= b.e1 && b.e0 <= p->e1) take(*p);
            ++i;
        }
    }
    int64_t of(int64_t e) const { return e >= 0 ? e / band_ : -((-e + band_ - 1) / band_); }
    int64_t band_;
    std::vector<std::map<int64_t, std::vector<const swept_box*>>> active_;
    std::vector<std::vector<const swept_box*>> tall_;
};

// A band as high as the middle one of the boxes' heights: each box meets a
// few bands, and a band holds few boxes beside one another.
int64_t middle_height(const std::vector<swept_box>& boxes) {
    if (boxes.empty()) return 1;
    std::vector<int64_t> heights;
    heights.reserve(boxes.size());
    for (const swept_box& b : boxes) heights.push_back(b.e1 - b.e0);
    return std::max<int64_t>(middle_of(std::move(heights)), 2);
}

// The cuts at vertices within the tolerance that leave a piece of theirs
// crossing another piece but at a vertex, or passing through another's
// vertex or within half a cell of it: a sweep along the grid positions over
// every piece and every vertex (as the box within half a cell of it), those
// in at once and in one band of depths tried where a piece is a cut's.
std::vector<tolerance_cut> cut_crossings(const plane_graph& g, const std::vector<tolerance_cut>& made) {
    if (made.empty()) return {};
    struct piece {
        int a, b;
        int seg;   // where the segment has cuts, else -1
        int cut;   // the cut of made at one of its ends, or -1
    };
    // Kinds of boxes: a piece of a segment without cuts, one with, a vertex.
    enum { plain_piece, cut_piece, a_vertex };
    std::vector<std::vector<int>> cut_at(g.segments.size());   // a segment's cuts, by index into made
    for (size_t c = 0; c < made.size(); ++c) cut_at[size_t(made[c].seg)].push_back(int(c));
    std::vector<piece> pieces;
    std::vector<swept_box> boxes;
    for (size_t i = 0; i < g.segments.size(); ++i) {
        const auto& chain = g.segments[i].chain;
        for (size_t k = 0; k + 1 < chain.size(); ++k) {
            const vertex& a = g.vertices[size_t(chain[k])];
            const vertex& b = g.vertices[size_t(chain[k + 1])];
            int cut = -1;
            for (int c : cut_at[i])
                for (const vertex* end : {&a, &b})
                    if (end->gx == made[size_t(c)].gx && end->ge == made[size_t(c)].ge) cut = c;
            const int seg = cut_at[i].empty() ? -1 : int(i);
            boxes.push_back({std::min(a.gx, b.gx), std::max(a.gx, b.gx), std::min(a.ge, b.ge), std::max(a.ge, b.ge),
                             int(pieces.size()), seg < 0 ? plain_piece : cut_piece});
            pieces.push_back({chain[k], chain[k + 1], seg, cut});
        }
    }
    const int64_t band = middle_height(boxes);
    for (size_t w = 0; w < g.vertices.size(); ++w) {
        const vertex& v = g.vertices[w];
        boxes.push_back({v.gx - 1, v.gx + 1, v.ge - 1, v.ge + 1, int(w), a_vertex});
    }
    std::sort(boxes.begin(), boxes.end(), [](const swept_box& p, const swept_box& q) { return p.x0 < q.x0; });
    std::vector<bool> bad(made.size(), false);
    // A piece at a cut refuses that cut; any other piece of a segment with
    // cuts, which the cuts may have moved, refuses them all.
    const auto refuse = [&](const piece& p) {
        if (p.cut >= 0) bad[size_t(p.cut)] = true;
        else if (p.seg >= 0)
            for (int c : cut_at[size_t(p.seg)]) bad[size_t(c)] = true;
    };
    const auto two_pieces = [&](const piece& p, const piece& q) {
        if (p.a == q.a || p.a == q.b || p.b == q.a || p.b == q.b) return;
        const vertex &a = g.vertices[size_t(p.a)], &b = g.vertices[size_t(p.b)];
        const vertex &c = g.vertices[size_t(q.a)], &d = g.vertices[size_t(q.b)];
        if (pieces_cross(a, b, c, d) || inside_piece(a, b, c) || inside_piece(a, b, d) || inside_piece(c, d, a) ||
            inside_piece(c, d, b)) {
            refuse(p);
            refuse(q);
        }
    };
    // A piece the rounding cut at cells it passes goes through them; a
    // piece at a cut may not pass within half a cell of another vertex.
    const auto piece_and_vertex = [&](const piece& p, int w) {
        if (p.cut < 0 || bad[size_t(p.cut)] || w == p.a || w == p.b) return;
        if (near_piece(g.vertices[size_t(p.a)], g.vertices[size_t(p.b)], g.vertices[size_t(w)])) bad[size_t(p.cut)] = true;
    };
    swept_bands in(3, band);
    for (const swept_box& q : boxes) {
        if (q.kind == a_vertex) {
            in.meet(q, cut_piece, [&](const swept_box& p) { piece_and_vertex(pieces[size_t(p.item)], q.item); });
        } else if (q.kind == plain_piece) {
            in.meet(q, cut_piece, [&](const swept_box& p) { two_pieces(pieces[size_t(p.item)], pieces[size_t(q.item)]); });
        } else {
            const piece& mine = pieces[size_t(q.item)];
            for (const int kind : {plain_piece, cut_piece})
                in.meet(q, kind, [&](const swept_box& p) { two_pieces(pieces[size_t(p.item)], mine); });
            in.meet(q, a_vertex, [&](const swept_box& w) { piece_and_vertex(mine, w.item); });
        }
        in.add(q);
    }
    std::vector<tolerance_cut> out;
    for (size_t c = 0; c < made.size(); ++c)
        if (bad[c]) out.push_back(made[c]);
    return out;
}

// The lines noded and rounded; false where a crossing taken to be a
// segment's end left the two segments crossing elsewhere (a third vertex
// lies between the crossing's cell and the end on one of them, or past it):
// those two are kept apart, their crossing a vertex of its own cell, and
// the lines are to be rounded again from the start; false too where a cut
// at a vertex within the tolerance of a segment left a piece crossing
// another: the cut is refused, and the lines rounded again.
bool round_lines(plane_graph* g, const corr_data* lines, line_choice choice, segment_pairs* kept_apart,
                 tolerance_cuts* refused) {
    g->grid = snap_grid(g->near_by);
    point_vertices made(g);
    collect_segments(g, &made, lines, choice);
    std::vector<end_taken> taken;
    round_crossings(g, &made, *kept_apart, &taken);
    number_by_position(g);
    std::vector<tolerance_cut> cuts;
    {
        beside_segments beside;
        round_segments(g, &beside);
        round_again(g, beside, *refused, &cuts);
    }
    bool sound = true;
    for (const tolerance_cut& c : cut_crossings(*g, cuts)) {
        refused->insert(c);
        sound = false;
    }
    for (const end_taken& e : taken) {
        const segment& a = g->segments[size_t(e.a)];
        const segment& b = g->segments[size_t(e.b)];
        if (chains_cross(*g, a, b)) {
            kept_apart->insert({e.a, e.b});
            sound = false;
        }
    }
    return sound;
}

// Everything the lines put into the graph, gone.
void clear_lines(plane_graph* g) {
    g->segments.clear();
    g->vertices.clear();
    g->point_places.clear();
    g->index = cell_heads();
    g->indexed = false;
    g->numbered.clear();
    g->chain_arena.release();
    g->arena.release();
}

} // namespace

void add_lines(plane_graph* g, const corr_data* lines, line_choice choice) {
    segment_pairs kept_apart;
    tolerance_cuts refused;
    while (!round_lines(g, lines, choice, &kept_apart, &refused)) clear_lines(g);
    // Two halves a piece, and room for the wells' edges.
    size_t pieces = 0, at_wells = 0;
    for (const segment& s : g->segments) pieces += s.chain.size();
    for (const vertex& v : g->vertices) at_wells += !in_gap(v);
    g->halves.reserve(2 * (pieces + at_wells));
    add_edges(g);
    for (segment& s : g->segments) {
        s.chain.clear();
        s.chain.shrink_to_fit();
    }
    g->chain_arena.release();
}

void add_well_edges(plane_graph* g) {
    std::map<float, std::vector<int>> wells;
    for (size_t i = 0; i < g->vertices.size(); ++i)
        if (!in_gap(g->vertices[i])) wells[g->vertices[i].x].push_back(static_cast<int>(i));
    for (auto& [x, ids] : wells) {
        std::sort(ids.begin(), ids.end(), [g](int a, int b) { return g->vertices[size_t(a)].ge < g->vertices[size_t(b)].ge; });
        auto dead = [g](int v) { return !(g->vertices[size_t(v)].arrives && g->vertices[size_t(v)].leaves); };
        for (size_t i = 0; i + 1 < ids.size(); ++i) {
            if (!dead(ids[i]) && !dead(ids[i + 1])) continue;
            g->join(ids[i], ids[i + 1], -1, -1);
        }
    }
    // Each edge's angle worked out once, from its ends' grid places. Two
    // edges (a line passing through) change places only where the second
    // comes first, as the sort would have them.
    std::vector<std::pair<double, out_edge>> by_angle;
    for (size_t v = 0; v < g->vertices.size(); ++v) {
        edge_list& out = g->vertices[v].out;
        if (out.size() < 2) continue;
        if (out.size() == 2) {
            if (g->angle(int(v), out[1].to) < g->angle(int(v), out[0].to)) std::swap(out.begin()[0], out.begin()[1]);
            continue;
        }
        by_angle.clear();
        for (const out_edge& o : out) by_angle.push_back({g->angle(int(v), o.to), o});
        std::sort(by_angle.begin(), by_angle.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        for (size_t k = 0; k < by_angle.size(); ++k) out.begin()[k] = by_angle[k].second;
    }
}

// Every half edge's next with the face on the left: at its end, the edge
// next clockwise from the way back. Set vertex by vertex, so that tracing
// a face reads one half edge a step.
void link_faces(plane_graph* g) {
    for (const vertex& v : g->vertices) {
        const size_t k = v.out.size();
        for (size_t i = 0; i < k; ++i) g->halves[size_t(v.out[i].half ^ 1)].next = v.out[(i + k - 1) % k].half;
    }
}

} // namespace body_graph
