// The body builder.
//
// The lines are taken as a plane graph: a vertex per distinct (position,
// effective depth) of their points and per place where two segments cross,
// an edge per piece of a line segment between the vertices on it (a
// segment is cut where another crosses it and where a point of another
// line touches it; a piece that two lines share is kept once), and, at each well, the stretch of the well between
// two neighbouring vertices where one of them is a dead end there (a line
// arrives and none leaves, or the other way round: the first and last well,
// lines that begin or end at a well). Lines that pass through a well do not
// cut the areas at it, so a body runs on across the well while both its
// lines do. Every bounded face of that graph is traced with the face kept on
// the left (counter-clockwise in position and depth); its lower chain from
// the leftmost to the rightmost vertex is the bottom line, its upper chain
// the top line. Faces that hold other lines without touching them come out
// as bodies of their own and are nested as children. A node where two lines
// cross stands on one of them and is a point of neither: it has no
// correlation point, and its depth and device place are interpolated along
// its line.
#include "display/bodies/body_build.h"

#include "display/bodies/body_tree.h"
#include "display/bodies/corr_copies.h"
#include "display/bodies/xsec_geometry.h"
#include "store/base/errors.h"
#include "store/xsection/xsec_correlations.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <new>
#include <set>
#include <utility>
#include <vector>

namespace {

body_poly* first_body(const plist* list) { return static_cast<body_poly*>(plist_first(list)); }
body_poly* next_body(const body_poly* b) {
    return static_cast<body_poly*>(plist_step(PLIST_NEXT, const_cast<body_poly*>(b)));
}
const poly_point* first_node(const plist* line) { return static_cast<const poly_point*>(plist_first(line)); }
const poly_point* last_node(const plist* line) { return static_cast<const poly_point*>(plist_last(line)); }
const poly_point* step(const poly_point* p, int direction) {
    return static_cast<const poly_point*>(plist_step(direction, const_cast<poly_point*>(p)));
}

float eff(const poly_point* p) { return p->y - p->shift; }
float eff(const cor_pts* p) { return p->y - p->shift; }
bool whole(float x) { return std::floor(x) == x; }

// ---- the graph -----------------------------------------------------------------------

// Two places closer than this in position and effective depth are one.
constexpr double same_position = 1e-5;
constexpr double same_depth = 1e-3;
// Parameters along a segment this close to its ends are its ends.
constexpr double end_margin = 1e-6;

// One segment of a line between two of its points, and the vertices that
// cut it (crossings with other segments, points of other lines on it).
struct segment {
    int corr = -1;
    const cor_pts* p = nullptr;
    const cor_pts* q = nullptr;
    int u = 0, v = 0;
    std::vector<std::pair<double, int>> cuts;   // parameter along p..q, vertex
};

struct half_edge {
    int from = 0, to = 0;
    int corr = -1;                  // line number, -1 along a well
    int seg = -1;                   // the line's segment it lies on
    double angle = 0;
    bool used = false;
};

struct vertex {
    float x = 0, e = 0;
    int corr = -1;                  // a line through it and its point there
    const cor_pts* point = nullptr; // none where two segments cross
    bool arrives = false, leaves = false;
    std::vector<int> out;           // half edges leaving it, by angle
};

struct plane_graph {
    std::vector<vertex> vertices;
    std::vector<half_edge> halves;  // twins at 2k and 2k + 1
    std::vector<segment> segments;
    std::map<std::pair<float, float>, int> index;
    std::set<std::pair<int, int>> joined;

    int vertex_of(const cor_pts* p, int corr) {
        auto [it, fresh] = index.try_emplace({p->x, eff(p)}, static_cast<int>(vertices.size()));
        if (fresh) vertices.push_back({p->x, eff(p), corr, p, false, false, {}});
        return it->second;
    }

    // The vertex at a crossing; a crossing next to a vertex already there
    // (three lines through one place, a point just off a line) is that one.
    int crossing_at(double x, double e) {
        for (size_t i = 0; i < vertices.size(); ++i) {
            const vertex& v = vertices[i];
            if (std::fabs(v.x - x) <= same_position && std::fabs(v.e - e) <= same_depth) return int(i);
        }
        auto [it, fresh] = index.try_emplace({float(x), float(e)}, static_cast<int>(vertices.size()));
        if (fresh) vertices.push_back({float(x), float(e), -1, nullptr, true, true, {}});
        return it->second;
    }

    void join(int u, int v, int corr, int seg) {
        if (u == v || !joined.insert({std::min(u, v), std::max(u, v)}).second) return;
        for (int k = 0; k < 2; ++k) {
            half_edge h;
            h.from = k ? v : u;
            h.to = k ? u : v;
            h.corr = corr;
            h.seg = seg;
            const vertex& a = vertices[static_cast<size_t>(h.from)];
            const vertex& b = vertices[static_cast<size_t>(h.to)];
            h.angle = std::atan2(static_cast<double>(b.e) - a.e, static_cast<double>(b.x) - a.x);
            vertices[static_cast<size_t>(h.from)].out.push_back(static_cast<int>(halves.size()));
            halves.push_back(h);
        }
    }
};

void collect_segments(plane_graph* g, const corr_data* lines) {
    for (const corr_data* c = lines; c; c = c->next) {
        if (!c->points || !c->points->next) continue;
        const int number = c->values[corr_number_slot];
        for (const cor_pts* p = c->points; p->next; p = p->next) {
            const cor_pts* q = p->next;
            int u = g->vertex_of(p, number), v = g->vertex_of(q, number);
            if (p->x < q->x) g->vertices[size_t(u)].leaves = g->vertices[size_t(v)].arrives = true;
            if (p->x > q->x) g->vertices[size_t(v)].leaves = g->vertices[size_t(u)].arrives = true;
            if (u != v) g->segments.push_back({number, p, q, u, v, {}});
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
    if (std::fabs(d) <= 1e-12 * std::hypot(ax, ae) * std::hypot(bx, be)) return false;   // parallel
    const double wx = double(r.x) - p.x, we = double(r.e) - p.e;
    *t = (wx * be - we * bx) / d;
    *u = (wx * ae - we * ax) / d;
    return *t > end_margin && *t < 1 - end_margin && *u > end_margin && *u < 1 - end_margin;
}

void cut_at_crossings(plane_graph* g) {
    for (size_t i = 0; i < g->segments.size(); ++i)
        for (size_t j = i + 1; j < g->segments.size(); ++j) {
            segment& a = g->segments[i];
            segment& b = g->segments[j];
            if (a.u == b.u || a.u == b.v || a.v == b.u || a.v == b.v) continue;
            double t = 0, u = 0;
            if (!crossing(*g, a, b, &t, &u)) continue;
            const vertex& p = g->vertices[size_t(a.u)];
            const vertex& q = g->vertices[size_t(a.v)];
            const int c = g->crossing_at(p.x + t * (double(q.x) - p.x), p.e + t * (double(q.e) - p.e));
            a.cuts.push_back({t, c});
            b.cuts.push_back({u, c});
        }
}

// The parameter of the vertex along the segment when the vertex lies on it
// between its ends (a line touching another, or running along it), else -1.
double on_segment(const plane_graph& g, const segment& s, int w) {
    const vertex& p = g.vertices[size_t(s.u)];
    const vertex& q = g.vertices[size_t(s.v)];
    const vertex& v = g.vertices[size_t(w)];
    if (p.x == q.x) {
        if (v.x != p.x) return -1;
        const double t = (double(v.e) - p.e) / (double(q.e) - p.e);
        return t > end_margin && t < 1 - end_margin ? t : -1;
    }
    const double t = (double(v.x) - p.x) / (double(q.x) - p.x);
    if (t <= end_margin || t >= 1 - end_margin) return -1;
    return std::fabs(p.e + t * (double(q.e) - p.e) - v.e) <= same_depth ? t : -1;
}

void cut_at_touching_points(plane_graph* g) {
    for (segment& s : g->segments)
        for (size_t w = 0; w < g->vertices.size(); ++w) {
            if (!g->vertices[w].point || int(w) == s.u || int(w) == s.v) continue;
            const double t = on_segment(*g, s, int(w));
            if (t > 0) s.cuts.push_back({t, int(w)});
        }
}

// Every segment becomes the edges between its ends and its cuts in order;
// a piece that two lines share is kept once.
void add_edges(plane_graph* g) {
    for (size_t i = 0; i < g->segments.size(); ++i) {
        segment& s = g->segments[i];
        std::sort(s.cuts.begin(), s.cuts.end());
        int from = s.u;
        for (const auto& [t, w] : s.cuts) {
            g->join(from, w, s.corr, int(i));
            from = w;
        }
        g->join(from, s.v, s.corr, int(i));
    }
}

void add_lines(plane_graph* g, const corr_data* lines) {
    collect_segments(g, lines);
    cut_at_crossings(g);
    cut_at_touching_points(g);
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

// The half edge after h with the face on the left: at h's end, the edge
// next clockwise from the way back.
int next_half(const plane_graph& g, int h) {
    const vertex& v = g.vertices[size_t(g.halves[size_t(h)].to)];
    const int twin = h ^ 1;
    const auto at = std::find(v.out.begin(), v.out.end(), twin) - v.out.begin();
    const auto k = static_cast<long>(v.out.size());
    return v.out[size_t((at - 1 + k) % k)];
}

// ---- faces to outlines ---------------------------------------------------------------

// A node where two segments cross stands on the line it is reached along,
// at the depth and device place interpolated along that segment.
poly_point crossing_node(const plane_graph& g, const vertex& at, const half_edge& along, const xsec_view* view) {
    const segment& s = g.segments[size_t(along.seg)];
    const double t = s.q->x != s.p->x ? (double(at.x) - s.p->x) / (double(s.q->x) - s.p->x)
                                      : (double(at.e) - eff(s.p)) / (double(eff(s.q)) - eff(s.p));
    poly_point n{};
    n.corr_key = along.corr;
    n.x = at.x;
    n.shift = static_cast<float>(s.p->shift + t * (double(s.q->shift) - s.p->shift));
    n.y = at.e + n.shift;
    body_place_crossing(&n, s.p, s.q, view);
    return n;
}

poly_point node_of(const plane_graph& g, int v, const half_edge& along, const xsec_view* view) {
    const vertex& at = g.vertices[size_t(v)];
    const cor_pts* p = at.point;
    int corr = at.corr;
    if (!p && along.seg < 0)   // a well edge to a crossing: take a line through it
        for (int h : at.out)
            if (g.halves[size_t(h)].seg >= 0) return crossing_node(g, at, g.halves[size_t(h)], view);
    if (along.seg >= 0) {
        const segment& s = g.segments[size_t(along.seg)];
        if (s.u == v || s.v == v) {
            p = s.u == v ? s.p : s.q;
            corr = along.corr;
        } else if (!p) {
            return crossing_node(g, at, along, view);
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
// rightmost position; appends the nodes to the line.
bool chain_to_line(const plane_graph& g, const std::vector<int>& faces, size_t start, int direction, float xmax,
                   plist* line, const xsec_view* view) {
    const size_t m = faces.size();
    size_t i = start;
    for (size_t count = 0; count <= m; ++count) {
        const int v = g.halves[size_t(faces[i])].from;
        const size_t j = (i + m + size_t(direction)) % m;
        // The edge between this node and the next one of the chain (the
        // one before it for the last node).
        const bool last = g.vertices[size_t(v)].x == xmax;
        const int along = direction > 0 ? faces[last ? (i + m - 1) % m : i] : faces[last ? i : j];
        if (!append_node(line, node_of(g, v, g.halves[size_t(along)], view))) return false;
        if (last) return true;
        i = j;
    }
    return true;
}

void outline_of_face(const plane_graph& g, const std::vector<int>& face, plist* outlines, xsec_view* view) {
    float xmin = 0, xmax = 0;
    size_t bottom_start = 0, top_start = 0;
    for (size_t i = 0; i < face.size(); ++i) {
        const vertex& v = g.vertices[size_t(g.halves[size_t(face[i])].from)];
        if (i == 0 || v.x < xmin) xmin = v.x;
        if (i == 0 || v.x > xmax) xmax = v.x;
    }
    bool seen = false;
    for (size_t i = 0; i < face.size(); ++i) {
        const vertex& v = g.vertices[size_t(g.halves[size_t(face[i])].from)];
        if (v.x != xmin) continue;
        const auto e_of = [&](size_t k) { return g.vertices[size_t(g.halves[size_t(face[k])].from)].e; };
        if (!seen || v.e < e_of(bottom_start)) bottom_start = i;
        if (!seen || v.e > e_of(top_start)) top_start = i;
        seen = true;
    }
    body_poly* body = init_poly(&view->xs->point_pool, &view->xs->poly_pool, outlines, &view->next_body_id);
    if (!body) return;
    if (!chain_to_line(g, face, top_start, -1, xmax, &body->top, view) ||
        !chain_to_line(g, face, bottom_start, 1, xmax, &body->bottom, view))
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
    for (size_t start = 0; start < g->halves.size() && !err_code(); ++start) {
        if (g->halves[start].used) continue;
        std::vector<int> face;
        for (int h = static_cast<int>(start); !g->halves[size_t(h)].used; h = next_half(*g, h)) {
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

void classify_outlines(plist* outlines) {
    for (body_poly* b = first_body(outlines); b;) {
        body_poly* next = next_body(b);
        if (poly_is_simple_body(b)) b->simple = 1;
        else if (poly_is_flat(b)) drop_body(outlines, b);
        else b->simple = 0;
        b = next;
    }
}

// ---- nesting -------------------------------------------------------------------------

body_poly* move_body(plist* from, body_poly* b, plist* to, body_poly* before) {
    void* mem = plist_add(to);
    if (!mem) return nullptr;
    auto* copy = new (mem) body_poly(*b);
    plist_remove(from, b);
    if (before) plist_move(copy, PLIST_BEFORE, before, to);
    return copy;
}

void nest_body(body_poly* outline, plist* outlines, plist* level) {
    for (body_poly* b = first_body(level); b;) {
        body_poly* next = next_body(b);
        switch (body_inside(outline, b)) {
        case body_place::before:
            move_body(outlines, outline, level, b);
            return;
        case body_place::inside:
            level = &b->children;
            next = first_body(level);
            break;
        case body_place::contains:
            poly_flatten_tree(b, level, outlines, 0);
            break;
        case body_place::after:
            break;
        }
        b = next;
    }
    move_body(outlines, outline, level, nullptr);
}

struct extent {
    float pmin = 0, pmax = 0, emin = 0, emax = 0;
};

template <class Fn>
void each_node(const body_poly* body, Fn fn) {
    for (const plist* line : {&body->top, &body->bottom})
        for (const poly_point* p = first_node(line); p; p = step(p, PLIST_NEXT)) fn(p);
}

extent extent_of(const body_poly* b) {
    extent x;
    bool any = false;
    each_node(b, [&](const poly_point* p) {
        x.pmin = any ? std::min(x.pmin, p->x) : p->x;
        x.pmax = any ? std::max(x.pmax, p->x) : p->x;
        x.emin = any ? std::min(x.emin, eff(p)) : eff(p);
        x.emax = any ? std::max(x.emax, eff(p)) : eff(p);
        any = true;
    });
    return x;
}

// ---- attributes ----------------------------------------------------------------------

void take_over(body_poly* b, const body_poly* old, const xsec_view* view) {
    b->attribute = old->attribute;
    std::copy(std::begin(old->attr_ints), std::end(old->attr_ints), b->attr_ints);
    std::copy(std::begin(old->attr_floats), std::end(old->attr_floats), b->attr_floats);
    std::free(b->relations);
    b->relations = nullptr;
    b->relation_count = 0;
    body_relations(b, view, 1);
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

bool transfer_walk(body_poly* first, body_poly* old_first, const xsec_view* view) {
    for (body_poly* b = first; b; b = next_body(b)) {
        if (b->simple == 1) {
            float best = 0;
            body_poly* match = nullptr;
            poly_best_match2(b, old_first, &best, &match);
            if (best > 0.5f && match) take_over(b, match, view);
            else clear_attributes(b);
            if (err_code()) return false;
        }
        if (!transfer_walk(first_body(&b->children), old_first, view)) return false;
    }
    return true;
}

void start_pools(xs_dat* xs) {
    if (xs->polygons.pool == &xs->poly_pool) poly_free_tree(&xs->polygons, first_body(&xs->polygons));
    plist_pool_init(&xs->poly_pool, sizeof(body_poly), poly_pool_per_block);
    plist_pool_init(&xs->point_pool, sizeof(poly_point), point_pool_per_block);
    plist_init(&xs->poly_pool, &xs->polygons);
}

bool same_place(const cor_pts* a, const cor_pts* b) { return a->x == b->x && a->y == b->y && a->shift == b->shift; }

// The segment of the line (its left point) that the point lies on between
// the segment's ends, or none; a line that has a point there is not touched.
cor_pts* touched_segment(const cor_pts* end, corr_data* line) {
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
bool pin_end(cor_pts* end, corr_data* own, corr_data* lines) {
    if (whole(end->x)) return true;
    for (corr_data* c = lines; c; c = c->next) {
        if (c == own) continue;
        cor_pts* a = touched_segment(end, c);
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

bool pin_touching_ends(corr_data* lines) {
    for (corr_data* c = lines; c; c = c->next) {
        cor_pts* last = c->points;
        while (last && last->next) last = last->next;
        if (!last || last == c->points) continue;
        if (!pin_end(c->points, c, lines) || !pin_end(last, c, lines)) {
            err_set("trace_bodies", ERR_MEMORY, "", nullptr);
            return false;
        }
    }
    return true;
}

// Steps shared by build and rebuild: the new tree into the list.
bool new_tree(xsec_view* view, plist* list) {
    xs_dat* xs = view->xs;
    number_correlations(xs->correlations);
    corr_data* copy = dup_correlations(xs);
    if (err_code()) return false;
    if (!pin_touching_ends(copy)) {
        free_correlations(copy);
        return false;
    }
    trim_corr_ends(copy);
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

body_place body_inside(const body_poly* outline, const body_poly* body) {
    bool touches = false, inside = false;
    each_node(outline, [&](const poly_point* p) {
        const int where = point_in_body(p, body);
        inside = inside || where == 1;
        touches = touches || where == -1;
    });
    if (inside) return body_place::inside;
    const extent o = extent_of(outline), b = extent_of(body);
    if (!touches) {
        if (o.pmax <= b.pmin) return body_place::before;
        if (o.pmin >= b.pmax) return body_place::after;
        if (o.emin > b.emax) return body_place::before;
        if (o.emax < b.emin) return body_place::after;
        if (o.pmin < b.pmin && o.pmax > b.pmax && o.emin < b.emin && o.emax > b.emax) {
            bool holds = false;
            each_node(body, [&](const poly_point* p) { holds = holds || point_in_body(p, outline) == 1; });
            if (holds) return body_place::contains;
        }
    }
    if (o.pmin < b.pmin) return body_place::before;
    if (o.pmin != b.pmin) return body_place::after;
    return o.emax > b.emax ? body_place::before : body_place::after;
}

void nest_bodies(plist* outlines, plist* bodies) {
    while (body_poly* o = first_body(outlines)) nest_body(o, outlines, bodies);
}

void trace_bodies(const corr_data* lines, plist* bodies, xsec_view* view) {
    try {
        plane_graph g;
        add_lines(&g, lines);
        add_well_edges(&g);
        plist outlines{};
        plist_init(&view->xs->poly_pool, &outlines);
        trace_faces(&g, &outlines, view);
        poly_remove_loops(&outlines);
        classify_outlines(&outlines);
        nest_bodies(&outlines, bodies);
    } catch (const std::bad_alloc&) {
        err_set("trace_bodies", ERR_MEMORY, "", nullptr);
    }
}

void transfer_body_attrs(body_poly* new_first, body_poly* old_first, const xsec_view* view) {
    transfer_walk(new_first, old_first, view);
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
