// Tracing the plane graph's faces into outlines.
//
// Every bounded face of the plane graph (body_graph.h) is traced with the
// face kept on the left (counter-clockwise in position and depth); its
// lower chain from the leftmost to the rightmost vertex is the bottom line,
// its upper chain the top line. Faces that hold other lines
// without touching them come out as bodies of their own and are nested as
// children (body_nest.cpp). A place where lines cross is one node, worked
// out once and taken by every outline through it: it has no correlation
// point, and its depth and device place are interpolated along the
// lowest-numbered line through it; each outline's copy names the line it
// reaches the place along. Likewise a place in a gap that points of
// several lines were merged into is the one point lying there, whichever
// line an outline reaches it along. Lenses that would cut their layer into
// outlines that are no bodies are built apart and nested in the whole
// layer.

#include "display/bodies/body_build.h"

#include "display/bodies/body_graph.h"
#include "display/bodies/body_tree.h"
#include "display/bodies/body_walk.h"
#include "display/bodies/xsec_geometry.h"
#include "store/base/errors.h"
#include "store/xsection/xsec_correlations.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <new>
#include <set>
#include <tuple>
#include <unordered_set>
#include <utility>
#include <vector>

namespace {

using namespace body_walk;
using namespace body_graph;

// ---- faces to outlines ---------------------------------------------------------------

// The outlines whose top and bottom leave their shared left end along
// pieces that turn apart on the grid.
using parted_outlines = std::unordered_set<const body_poly*>;

// A node where segments cross: depth, shift and device place are worked
// out once, along the lowest-numbered line through the place, and every
// outline reaching the place takes that same node, standing on the line it
// reaches the place along.
poly_point crossing_node(const plane_graph& g, int v, int corr) {
    const vertex& at = g.vertices[size_t(v)];
    int& made = g.crossing_of[size_t(v)];
    if (made < 0) {
        const half_edge* along = nullptr;
        for (const out_edge& o : at.out) {
            const half_edge& e = g.halves[size_t(o.half)];
            if (e.seg >= 0 && (!along || e.corr < along->corr || (e.corr == along->corr && e.seg < along->seg)))
                along = &e;
        }
        poly_point n{};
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
        made = int(g.crossing_nodes.size());
        g.crossing_nodes.push_back(n);
    }
    poly_point n = g.crossing_nodes[size_t(made)];
    if (corr >= 0) n.corr_key = corr;
    return n;
}

// The node of a vertex on an outline that reaches it along the edge: at a
// well each line's own point there; in a gap the one point the vertex's
// cell stands for, whichever line reaches it (the points of other lines in
// the cell take it), so that the outlines through a place agree on its
// node; where segments cross only, the crossing's node, at the cell's
// centre.
poly_point node_of(const plane_graph& g, int v, const half_edge& along) {
    const vertex& at = g.vertices[size_t(v)];
    const cor_pts* p = at.point;
    int corr = at.corr;
    if (!p) return crossing_node(g, v, along.corr);
    if (along.seg >= 0 && whole(at.x)) {
        const segment& s = g.segments[size_t(along.seg)];
        if (const cor_pts* own = s.u == v ? s.p : s.v == v ? s.q : nullptr) {
            p = own;
            corr = along.corr;
        }
    }
    poly_point n{};
    n.corr_key = corr;
    n.x = p->x;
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

// Whether the face's walk from index from to index to stays within the
// position tolerance of where it starts, or in its column of the grid or
// the one beside it: crossings a hair to the side of a place on a steep
// line bound a face there as a step down would. (The places of vertices in
// neighbouring columns may lie up to two tolerances apart, their cells
// touching.)
bool stays_at_one_position(const plane_graph& g, const std::vector<int>& face, size_t from, size_t to) {
    const vertex& start = vertex_at(g, face, from);
    for (size_t i = from; i != to; i = (i + 1) % face.size()) {
        const vertex& v = vertex_at(g, face, i + 1);
        if (std::fabs(v.x - start.x) > g.near_by.position && std::llabs(v.gx - start.gx) > 2) return false;
    }
    return true;
}

// A face's outline: its lower chain from the leftmost vertex to the
// rightmost, and its upper chain. Where the face begins or ends inside a gap
// on a line that runs straight down there, within the position tolerance (a
// step of a line between its depths, or the places a steep line passes
// beside where others cross it), the upper chain takes that stretch: both
// chains start at its lower vertex and end where the lower chain ends, so
// the outline closes there as it would at a well. Among lenses built apart
// the same holds for any two vertices in a gap at the leftmost or the
// rightmost position (two lenses cross as often above as below the other's
// middle). Around a layer such a face is no body, and its lenses are lifted.
body_poly* outline_of_face(const plane_graph& g, const std::vector<int>& face, plist* outlines, xsec_view* view,
                           parted_outlines* parted) {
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
    if (!body) return nullptr;
    // Whether two lines leaving one vertex part is told exactly on the grid
    // places their pieces were rounded to.
    const size_t m = face.size();
    if (top_start == bottom_start &&
        turn(vertex_at(g, face, bottom_start), vertex_at(g, face, bottom_start + 1), vertex_at(g, face, bottom_start + m - 1)) != 0)
        parted->insert(body);
    int end = -1, reached = -1;
    if (!chain_to_line(g, face, bottom_start, 1, xmax, -1, &body->bottom, &end) ||
        !chain_to_line(g, face, top_start, -1, xmax, close_right ? end : -1, &body->top, &reached))
        err_set("trace_bodies", ERR_MEMORY, "", nullptr);
    return body;
}

double face_area(const plane_graph& g, const std::vector<int>& face) {
    double twice = 0;
    for (int h : face) {
        const vertex& a = g.vertices[size_t(g.halves[size_t(h)].from)];
        const vertex& b = g.vertices[size_t(g.halves[size_t(h)].to)];
        twice += double(a.gx) * double(b.ge) - double(b.gx) * double(a.ge);
    }
    return twice / 2;
}

// A face's walk cut into simple loops where it passes a vertex again (a
// face whose lobes meet at one vertex, in a cluster of crossings a cell or
// two across): each lobe is traced as an outline of its own; a loop round
// a part of the graph inside the face (its area not positive) is none.
// at holds, by vertex, its place in the walk not yet cut off, or -1; it is
// left all -1 again.
std::vector<std::vector<int>>& simple_loops(const plane_graph& g, const std::vector<int>& face,
                                            std::vector<std::vector<int>>* loops, std::vector<int>* at) {
    loops->clear();
    std::vector<int> open;   // half edges not yet in a loop
    const auto vertex_of = [&g](int h) { return size_t(g.halves[size_t(h)].from); };
    for (int h : face) {
        if (const int from = (*at)[vertex_of(h)]; from >= 0) {
            loops->emplace_back(open.begin() + from, open.end());
            for (size_t k = size_t(from); k < open.size(); ++k) (*at)[vertex_of(open[k])] = -1;
            open.resize(size_t(from));
        }
        (*at)[vertex_of(h)] = int(open.size());
        open.push_back(h);
    }
    for (int h : open) (*at)[vertex_of(h)] = -1;
    loops->push_back(std::move(open));
    for (std::vector<int>& loop : *loops) std::rotate(loop.begin(), std::min_element(loop.begin(), loop.end()), loop.end());
    return *loops;
}

// The outlines of the faces, with ids in the order of the faces' first half
// edges. A face is walked from its first half edge, and so traced alike
// wherever its walk is found; the faces are found vertex by vertex along
// the positions (the vertices are numbered so), so that outlines near one
// another lie near one another in the pools, in the order the nesting
// leaves them, and every later walk of the tree reads its bodies and nodes
// nearly in the order they are kept.
// The list holds them in the order they were found.
void trace_faces(plane_graph* g, plist* outlines, xsec_view* view, parted_outlines* parted) {
    g->crossing_of.assign(g->vertices.size(), -1);
    g->crossing_nodes.clear();
    struct traced {
        int first_half;
        body_poly* body;
    };
    std::vector<traced> made;
    const int32_t first_id = view->next_body_id;
    std::vector<int> face;
    std::vector<std::vector<int>> loops;
    std::vector<int> in_walk(g->vertices.size(), -1);
    for (const vertex& v : g->vertices) {
        for (const out_edge& o : v.out) {
            const int start = o.half;
            if (err_code()) break;
            if (g->halves[size_t(start)].used) continue;
            face.clear();
            for (int h = start; !g->halves[size_t(h)].used; h = g->halves[size_t(h)].next) {
                g->halves[size_t(h)].used = true;
                face.push_back(h);
            }
            std::rotate(face.begin(), std::min_element(face.begin(), face.end()), face.end());
            for (std::vector<int>& loop : simple_loops(*g, face, &loops, &in_walk)) {
                if (loop.size() < 3 || !(face_area(*g, loop) > 0)) continue;
                if (body_poly* b = outline_of_face(*g, loop, outlines, view, parted)) made.push_back({loop.front(), b});
            }
        }
    }
    std::sort(made.begin(), made.end(), [](const traced& a, const traced& b) { return a.first_half < b.first_half; });
    for (size_t k = 0; k < made.size(); ++k) made[k].body->id = first_id + int32_t(k);
}

void drop_body(plist* list, body_poly* b) {
    std::free(b->relations);
    plist_remove_all(&b->top);
    plist_remove_all(&b->bottom);
    poly_free_tree(&b->children, first_body(&b->children));
    plist_remove(list, b);
}

// How far, in tolerances, the place lies from the nearest piece of the
// line of nodes: the places taken in units of the tolerances, so that a
// steep line is measured across it as a shallow one is.
double tolerances_from(const poly_point* n, const plist* line, const body_tolerance& near_by) {
    const double x = n->x / near_by.position, e = double(n->y - n->shift) / near_by.depth;
    double nearest = HUGE_VAL;
    for (const poly_point* a = first_node(line); a; a = next_node(a)) {
        const poly_point* b = next_node(a) ? next_node(a) : a;
        const double ax = a->x / near_by.position, ae = double(a->y - a->shift) / near_by.depth;
        const double dx = b->x / near_by.position - ax, de = double(b->y - b->shift) / near_by.depth - ae;
        const double length = dx * dx + de * de;
        const double t = length > 0 ? std::clamp(((x - ax) * dx + (e - ae) * de) / length, 0.0, 1.0) : 0;
        nearest = std::min(nearest, std::hypot(ax + t * dx - x, ae + t * de - e));
    }
    return nearest;
}

// Whether every node of the outline lies within a cell of the tolerance
// grid of its other line (the cell's diagonal), measured across the lines.
bool thinner_than_a_cell(const body_poly* b, const body_tolerance& near_by) {
    for (const auto& [line, other] : {std::pair{&b->top, &b->bottom}, std::pair{&b->bottom, &b->top}})
        for (const poly_point* n = first_node(line); n; n = next_node(n))
            if (tolerances_from(n, other, near_by) > std::sqrt(2.0)) return false;
    return true;
}

// Lines leaving one place must part by a slope of 0.001 in a section whose
// tolerances are 1e-5 in position and 1e-3 in depth, and in proportion,
// unless the graph has told that they part: the outline's places are
// floats, whose steps can hide two lines parting at a hair's angle, but the
// grid places their pieces were rounded to tell it exactly. An outline that
// is not simple and whose top and bottom lie within the depth tolerance of
// each other everywhere, or within a cell of the tolerance grid measured
// across steep lines (a sliver between crossings rounded into neighbouring
// cells), is a sliver, and no body.
void classify_outlines(plist* outlines, const body_tolerance& near_by, const parted_outlines& parted) {
    const double slope = 1e-5 * near_by.depth / near_by.position;
    for (body_poly* b = first_body(outlines); b;) {
        body_poly* next = next_body(b);
        if (poly_is_simple_body(b, parted.count(b) ? 0.0 : slope)) b->simple = 1;
        else if (poly_is_flat(b, near_by.depth) || thinner_than_a_cell(b, near_by)) drop_body(outlines, b);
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
    parted_outlines parted;
    trace_faces(g, outlines, view, &parted);
    poly_remove_loops(outlines);
    classify_outlines(outlines, near_by, parted);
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
    for (const out_edge& o : g.vertices[size_t(v)].out) {
        const half_edge& e = g.halves[size_t(o.half)];
        if (e.corr == k) mine.push_back(g.angle(e.from, e.to));
        if (e.corr == m) theirs.push_back(g.angle(e.from, e.to));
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
        lens_lines.insert(number);
        ends[number] = {g.vertex_of(c->points), g.vertex_of(last)};
    }
    if (lens_lines.empty()) return lifted;
    std::map<int, int> parent;
    for (int k : lens_lines) parent[k] = k;
    std::set<int> blocked;
    for (size_t v = 0; v < g.vertices.size(); ++v) {
        std::set<int> through;
        for (const out_edge& o : g.vertices[v].out) through.insert(g.halves[size_t(o.half)].corr);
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
} // namespace

void trace_bodies(const corr_data* lines, plist* bodies, xsec_view* view) {
    try {
        plist outlines{};
        plist_init(&view->xs->poly_pool, &outlines);
        const int32_t first_id = view->next_body_id;
        const body_tolerance near_by = body_tolerance_of(lines);
        // Each graph is given back as soon as its outlines are made: the
        // nesting and the rebuild's matching need the outlines alone.
        std::set<int> lenses;
        {
            plane_graph all;
            outlines_of_lines(&all, lines, {}, &outlines, view, near_by);
            lenses = lenses_to_lift(all, lines, &outlines);
        }
        if (!lenses.empty() && !err_code()) {
            poly_free_tree(&outlines, first_body(&outlines));
            view->next_body_id = first_id;
            {
                plane_graph around;
                outlines_of_lines(&around, lines, {&lenses, false}, &outlines, view, near_by);
            }
            {
                plane_graph inner;
                inner.lenses_apart = true;
                outlines_of_lines(&inner, lines, {&lenses, true}, &outlines, view, near_by);
            }
        }
        nest_bodies(&outlines, bodies, near_by.depth);
    } catch (const std::bad_alloc&) {
        err_set("trace_bodies", ERR_MEMORY, "", nullptr);
    }
}
