// Relations, counts and links of body trees.
#include "display/bodies/body_tree.h"

#include "display/bodies/body_tolerance.h"
#include "display/bodies/body_walk.h"
#include "display/bodies/sorted_runs.h"
#include "display/bodies/xsec_geometry.h"
#include "store/base/errors.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdlib>
#include <map>
#include <tuple>
#include <unordered_map>
#include <utility>

namespace {

using namespace body_walk;

// How far a node where lines cross may lie off its line, in tolerances. The
// builder rounds every place into a cell of the tolerance grid, no larger
// than a tolerance either way, and a line goes through the vertex of every
// cell it passes: the node stands in such a cell, within a tolerance of the
// line. Near a well, a line is rounded from the one vertex of the points
// there within the tolerance of each other (or chained by such), which may
// lie many tolerances from its own point: a segment's end at a well is taken
// anywhere along its chain (well_chains).
constexpr double crossing_margin = 3;

// Whether the segment p..q passes through the box of the tolerances around
// (x, e) somewhere strictly between its ends: the stretch of the segment's
// parameter inside the box in position, cut with the one in depth.
bool passes_near(double px, double pe, double qx, double qe, double x, double e, const body_tolerance& near_by) {
    double lo = 0, hi = 1;
    const auto clip = [&lo, &hi](double from, double to, double at, double tolerance) {
        const double d = to - from;
        if (d == 0) return std::fabs(from - at) <= tolerance;
        double a = (at - tolerance - from) / d, b = (at + tolerance - from) / d;
        if (a > b) std::swap(a, b);
        lo = std::max(lo, a);
        hi = std::min(hi, b);
        return lo <= hi;
    };
    const body_tolerance box = near_by.times(crossing_margin);
    return clip(px, qx, x, box.position) && clip(pe, qe, e, box.depth) && hi > 0 && lo < 1;
}

bool passes_near(const cor_pts* p, const cor_pts* q, double x, double e, const body_tolerance& near_by) {
    return passes_near(p->x, p->y - p->shift, q->x, q->y - q->shift, x, e, near_by);
}

float eff(const cor_pts* p) { return p->y - p->shift; }
float eff(const poly_point* p) { return p->y - p->shift; }
bool whole(float x) { return std::floor(x) == x; }

template <class Fn>
void each_node(const body_poly* body, Fn fn) {
    for (const plist* line : {&body->top, &body->bottom})
        for (poly_point* p = first_node(line); p; p = next_node(p)) fn(p);
}

// Number of well gaps the body spans, from its smallest and largest position.
int gap_count(float pmin, float pmax) {
    double upper = std::ceil(pmax);
    if (pmax - std::floor(pmax) <= 0.001) upper = std::floor(pmax);
    return static_cast<int>(upper - std::floor(pmin + 0.001));
}

void make_relations(body_poly* body) {
    float pmin = 0, pmax = 0;
    bool any = false;
    each_node(body, [&](const poly_point* p) {
        pmin = any ? std::min(pmin, p->x) : p->x;
        pmax = any ? std::max(pmax, p->x) : p->x;
        any = true;
    });
    if (!any) return;
    const int count = gap_count(pmin, pmax);
    if (count <= 0) return;
    auto* rel = static_cast<strat_relation*>(std::calloc(static_cast<size_t>(count), sizeof(strat_relation)));
    if (!rel) {
        err_set("body_relations", ERR_MEMORY, "", nullptr);
        return;
    }
    const int first_gap = static_cast<int>(std::floor(pmin + 0.001));
    for (int i = 0; i < count; ++i) {
        const float left = static_cast<float>(first_gap + i), right = left + 1;
        float from = right, to = left;
        each_node(body, [&](const poly_point* p) {
            if (p->x < left || p->x > right) return;
            from = std::min(from, p->x);
            to = std::max(to, p->x);
        });
        rel[i] = {from <= to ? from : left, from <= to ? to : right, 'S'};
    }
    body->relations = rel;
    body->relation_count = count;
}

// Every node of the body at that well position has one effective depth.
bool meets_well_once(const body_poly* body, float position) {
    bool seen = false, once = true;
    float depth = 0;
    each_node(body, [&](const poly_point* p) {
        if (p->x != position) return;
        if (seen && eff(p) != depth) once = false;
        depth = eff(p);
        seen = true;
    });
    return once;
}

int single_gap(const body_poly* body) {
    if (body->relation_count != 1 || !body->relations) return 0;
    const strat_relation& r = body->relations[0];
    if (!whole(r.key) && !whole(r.value) && r.value - r.key < 1) return 1;
    for (float end : {r.key, r.value})
        if (whole(end) && !meets_well_once(body, end)) return 0;
    return 1;
}

char code_of(const cor_pts* point) {
    const int type = point ? point->ints[cor_relation_slot] : 0;
    return relation_is_top(type) ? 'T' : relation_is_base(type) ? 'B' : 'S';
}

bool at_node(const cor_pts* q, const poly_point* node) {
    return q && q->x == node->x && q->y - q->shift == node->y - node->shift;
}

corr_data* line_numbered(corr_data* lines, int number) {
    for (corr_data* c = lines; c; c = c->next)
        if (c->values[corr_number_slot] == number) return c;
    return nullptr;
}

// The correlation point that stands for the line bounding the body at the
// node: where points of several lines coincide there, the one whose line
// runs on to the next node (its previous point, or else its next, is that
// node); else the node's own point; for a node where lines cross, the
// point its line has before the crossing.
const cor_pts* bounding_point(const poly_point* node, const poly_point* next, corr_data* lines,
                              const body_point_index* points) {
    if (!node) return nullptr;
    if (!node->point) {
        if (!points) return segment_under(node->x, eff(node), line_numbered(lines, node->corr_key), body_tolerance_of(lines));
        const line_lookup* line = points->lookup(node->corr_key);
        return line ? line->segment_under(node->x, eff(node), points->near_by) : nullptr;
    }
    if (!next) return node->point;
    const cor_pts* after_next = nullptr;
    const auto consider = [&](const cor_pts* q) {
        if (!at_node(q, node)) return false;
        if (at_node(q->prev, next)) return true;
        if (!after_next && at_node(q->next, next)) after_next = q;
        return false;
    };
    if (points) {
        for (const body_point_index::placed& q : points->points_at(node->x, eff(node)))
            if (consider(q.p)) return q.p;
    } else {
        for (const corr_data* c = lines; c; c = c->next)
            for (const cor_pts* q = c->points; q; q = q->next)
                if (consider(q)) return q;
    }
    return after_next ? after_next : node->point;
}

void relations_of(body_poly* body, corr_data* lines, const body_point_index* points) {
    if (body->simple != 1) {
        std::free(body->relations);
        body->relations = nullptr;
        body->relation_count = 0;
        return;
    }
    // An array that is there keeps its codes (a rebuild takes them over).
    if (!body->relations) {
        make_relations(body);
        body_relation_codes(body, lines, points);
    }
    body->attr_ints[body_single_gap_slot] = single_gap(body);
}

const poly_point* line_node_at(const plist* line, float position) {
    for (const poly_point* p = first_node(line); p; p = next_node(p))
        if (p->x == position) return p;
    return nullptr;
}

// The node's point on its line, found through the line's lookup: the
// line's point at its place, else (where lines cross) none, the node only
// lying on its line. False where it finds neither. The lines are the
// caller's to change: the lookup keeps them as it was given them.
bool link_node(poly_point* node, const body_point_index& lines) {
    node->point = nullptr;
    const line_lookup* line = lines.lookup(node->corr_key);
    if (!line) return false;
    if (const cor_pts* q = line->point_at(node->x, eff(node))) {
        node->point = const_cast<cor_pts*>(q);
        return true;
    }
    return line->segment_under(node->x, eff(node), lines.near_by) != nullptr;
}

bool link_body(body_poly* body, const body_point_index& lines) {
    bool ok = true;
    each_node(body, [&](poly_point* node) { ok = ok && link_node(node, lines); });
    return ok;
}

int link_tree(body_poly* first, const body_point_index& lines) {
    int warned = 0;
    for (body_poly* b = first; b; b = next_body(b)) {
        if (!link_body(b, lines)) {
            ++warned;
            err_warn_clear("Edit Cross Section", 3005073, "Correlations and Bodies DO NOT match",
                           "Load Cross Section");
        }
        warned += link_tree(first_body(&b->children), lines);
    }
    return warned;
}

// The line's next point after p that bounds bodies, or none: the builder
// leaves out the others (body_point_usable), and joins the points on
// either side of them.
const cor_pts* next_usable(const cor_pts* p) {
    while (p && !body_point_usable(p)) p = p->next;
    return p;
}

// The usable points of lines at each well, chained where each lies within
// the depth tolerance of the next, as the builder makes them one vertex.
well_chains chains_of(const corr_data* lines, const body_tolerance& near_by) {
    std::map<float, std::vector<float>> wells;
    for (const corr_data* c = lines; c; c = c->next)
        for (const cor_pts* p = next_usable(c->points); p; p = next_usable(p->next))
            if (whole(p->x)) wells[p->x].push_back(eff(p));
    well_chains chains;
    for (auto& [x, depths] : wells) {
        std::sort(depths.begin(), depths.end());
        for (size_t from = 0, to = 0; from < depths.size(); from = to) {
            to = from + 1;
            while (to < depths.size() && double(depths[to]) - depths[to - 1] <= near_by.depth) ++to;
            if (to - from > 1)
                for (size_t i = from; i < to; ++i) chains.try_emplace(place_bits(x, depths[i]), depths[from], depths[to - 1]);
        }
    }
    return chains;
}

// Whether the segment passes near the place from some depths its ends may
// be rounded to: one of the segments between the extremes does, or the
// place lies between them.
bool passes_near_rounded(const cor_pts* p, const cor_pts* q, std::pair<float, float> p_depths,
                         std::pair<float, float> q_depths, double x, double e, const body_tolerance& near_by) {
    double lowest = HUGE_VAL, highest = -HUGE_VAL;
    const double t = p->x == q->x ? 0 : (x - p->x) / (double(q->x) - p->x);
    for (const double a : {p_depths.first, p_depths.second})
        for (const double b : {q_depths.first, q_depths.second}) {
            if (passes_near(p->x, a, q->x, b, x, e, near_by)) return true;
            lowest = std::min(lowest, a + t * (b - a));
            highest = std::max(highest, a + t * (b - a));
        }
    return p->x != q->x && t > 0 && t < 1 && e >= lowest && e <= highest;
}

// Only points at a well are chained.
std::pair<float, float> depths_of(const cor_pts* p, const well_chains* chains) {
    if (chains && !chains->empty() && whole(p->x))
        if (const auto it = chains->find(place_bits(p->x, eff(p))); it != chains->end()) return it->second;
    return {eff(p), eff(p)};
}

} // namespace

line_lookup::line_lookup(const corr_data* line, const well_chains* chains) {
    size_t count = 0;
    for (const cor_pts* p = line ? line->points : nullptr; p; p = p->next) ++count;
    points_.reserve(count);
    by_lo_.reserve(count);
    size_t order = 0;
    for (const cor_pts* p = next_usable(line ? line->points : nullptr); p; ++order) {
        points_.push_back({place_bits(p->x, eff(p)), p});
        const cor_pts* q = next_usable(p->next);
        if (q && !(p->x == q->x && eff(p) == eff(q)))
            by_lo_.push_back({std::min(p->x, q->x), std::max(p->x, q->x), order, p, q, depths_of(p, chains), depths_of(q, chains)});
        p = q;
    }
    // A line runs one way along the section (lines going back and forth are
    // left out), so its segments mostly come in order already. Spans of
    // one smallest position may lie in any order: segment_under reads them
    // all, by their order along the line.
    const auto by_lo = [](const span& a, const span& b) { return a.lo < b.lo; };
    if (!std::is_sorted(by_lo_.begin(), by_lo_.end(), by_lo)) std::sort(by_lo_.begin(), by_lo_.end(), by_lo);
    // The first point along the line at each place: sorted by place as a
    // stable sort does, so that of the points at one place the first along
    // the line comes first and is kept.
    sort_runs(&points_, [](const auto& a, const auto& b) { return a.first < b.first; });
    points_.erase(std::unique(points_.begin(), points_.end(), [](const auto& a, const auto& b) { return a.first == b.first; }),
                  points_.end());
    point_of_place_.reserve(points_.size());
    for (size_t i = 0; i < points_.size(); ++i) point_of_place_.push(place_key(points_[i].first), int(i));
    reach_.reserve(by_lo_.size());
    float reach = -HUGE_VALF;
    for (const span& s : by_lo_) reach_.push_back(reach = std::max(reach, s.hi));
}

const cor_pts* line_lookup::point_at(float x, float e) const {
    const int i = point_of_place_.head(place_key(x, e));
    return i < 0 ? nullptr : points_[size_t(i)].second;
}

// The segments whose positions come within the box of the place: from the
// last that begins before the box ends back to where none before reaches it.
const cor_pts* line_lookup::segment_under(float x, float e, const body_tolerance& near_by) const {
    const double margin = near_by.times(crossing_margin).position;
    const double from = double(x) - margin, to = double(x) + margin;
    size_t k = size_t(std::upper_bound(by_lo_.begin(), by_lo_.end(), to, [](double v, const span& s) { return v < s.lo; }) -
                      by_lo_.begin());
    const span* first = nullptr;
    while (k > 0 && reach_[k - 1] >= from) {
        const span& s = by_lo_[--k];
        if (s.hi >= from && (!first || s.order < first->order) &&
            passes_near_rounded(s.p, s.q, s.p_depths, s.q_depths, x, e, near_by))
            first = &s;
    }
    return first ? first->p : nullptr;
}

namespace {

// Points in the order of their places, position first.
bool by_place(const body_point_index::placed& a, const body_point_index::placed& b) {
    return std::tie(a.x, a.e) < std::tie(b.x, b.e);
}

} // namespace

body_point_index::body_point_index(const corr_data* lines)
    : near_by(body_tolerance_of(lines)), chains(chains_of(lines, near_by)) {
    size_t count = 0;
    for (const corr_data* c = lines; c; c = c->next)
        for (const cor_pts* q = c->points; q; q = q->next) ++count;
    at.reserve(count);
    for (const corr_data* c = lines; c; c = c->next) {
        if (by_number.try_emplace(c->values[corr_number_slot], c).second)
            lookups.try_emplace(c->values[corr_number_slot], c, &chains);
        for (const cor_pts* q = c->points; q; q = q->next)
            if (std::isfinite(q->x) && std::isfinite(eff(q))) at.push_back({q->x, eff(q), q});
    }
    sort_runs(&at, by_place);
}

std::span<const body_point_index::placed> body_point_index::points_at(float x, float e) const {
    const auto [from, to] = std::equal_range(at.begin(), at.end(), placed{x, e, nullptr}, by_place);
    return {from, to};
}

const corr_data* body_point_index::line(int number) const {
    auto it = by_number.find(number);
    return it == by_number.end() ? nullptr : it->second;
}

const line_lookup* body_point_index::lookup(int number) const {
    auto it = lookups.find(number);
    return it == lookups.end() ? nullptr : &it->second;
}

void body_relation_codes(body_poly* body, corr_data* lines, const body_point_index* points) {
    for (int i = 0; i < body->relation_count && body->relations; ++i) {
        strat_relation& r = body->relations[i];
        const poly_point* bottom = line_node_at(&body->bottom, r.value);
        const poly_point* top = line_node_at(&body->top, r.value);
        if (bottom && top && eff(bottom) != eff(top)) {
            bottom = nullptr;
            for (const poly_point* p = first_node(&body->bottom); p && !bottom; p = next_node(p))
                if (p->x > r.key) bottom = p;
        }
        r.flag = code_of(bounding_point(bottom, bottom ? next_node(bottom) : nullptr, lines, points));
    }
}

namespace {

void relations_walk(body_poly* first, corr_data* lines, int single, const body_point_index* points) {
    for (body_poly* b = first; b; b = next_body(b)) {
        relations_of(b, lines, points);
        if (single) return;
        relations_walk(first_body(&b->children), lines, 0, points);
    }
}

} // namespace

void body_relations(body_poly* first, const xsec_view* view, int single, const body_point_index* points) {
    corr_data* lines = view && view->xs ? view->xs->correlations : nullptr;
    if (points || single) {
        relations_walk(first, lines, single, points);
        return;
    }
    const body_point_index index(lines);
    relations_walk(first, lines, 0, &index);
}

void body_free_relations(body_poly* first) {
    for (body_poly* b = first; b; b = next_body(b)) {
        std::free(b->relations);
        b->relations = nullptr;
        b->relation_count = 0;
        body_free_relations(first_body(&b->children));
    }
}

void body_count_tree(int32_t* counter, body_poly* first) {
    for (body_poly* b = first; b; b = next_body(b)) {
        ++*counter;
        b->point_total = plist_count(&b->top) + plist_count(&b->bottom);
        body_count_tree(counter, first_body(&b->children));
    }
}

double segment_parameter(double px, double pe, double qx, double qe, double x, double e) {
    const double dx = std::fabs(qx - px), de = std::fabs(qe - pe);
    const double x_steps = dx / std::max({std::fabs(px), std::fabs(qx), 1.0});
    const double e_steps = de / std::max({std::fabs(pe), std::fabs(qe), 1.0});
    if (x_steps >= e_steps) return dx > 0 ? (x - px) / (qx - px) : 0;
    return (e - pe) / (qe - pe);
}

double segment_parameter(const cor_pts* p, const cor_pts* q, double x, double e) {
    return segment_parameter(p->x, eff(p), q->x, eff(q), x, e);
}

const cor_pts* segment_under(float x, float e, const corr_data* line, const body_tolerance& near_by) {
    for (const cor_pts* p = line ? line->points : nullptr; p && p->next; p = p->next) {
        const cor_pts* q = p->next;
        if (p->x == q->x && eff(p) == eff(q)) continue;
        if (passes_near(p, q, x, e, near_by)) return p;
    }
    return nullptr;
}

void body_place_crossing(poly_point* node, const cor_pts* p, const cor_pts* q, const xsec_view* view) {
    const double t = segment_parameter(p, q, node->x, eff(node));
    const double y0 = p->ints[cor_device_y_slot], y1 = q->ints[cor_device_y_slot];
    node->i1 = xsec_position_to_x(view, node->x);
    node->i2 = static_cast<int32_t>(std::lround(y0 + t * (y1 - y0)));
}

namespace {

// A place where lines cross is one place on the screen too: the first node
// there to be placed fixes it for every other node at the same place.
using screen_place = std::pair<float, float>;

void refresh_tree(body_poly* first, const xsec_view* view, const body_tolerance& near_by,
                  std::map<screen_place, std::pair<int32_t, int32_t>>* placed) {
    for (body_poly* b = first; b; b = next_body(b)) {
        each_node(b, [&](poly_point* p) {
            if (p->point) {
                p->i1 = p->point->ints[cor_device_x_slot];
                p->i2 = p->point->ints[cor_device_y_slot];
                return;
            }
            const screen_place key{p->x, eff(p)};
            if (auto it = placed->find(key); it != placed->end()) {
                p->i1 = it->second.first;
                p->i2 = it->second.second;
                return;
            }
            const corr_data* line = view && view->xs ? line_numbered(view->xs->correlations, p->corr_key) : nullptr;
            if (const cor_pts* left = segment_under(p->x, eff(p), line, near_by)) {
                body_place_crossing(p, left, left->next, view);
                placed->emplace(key, std::pair{p->i1, p->i2});
            }
        });
        refresh_tree(first_body(&b->children), view, near_by, placed);
    }
}

} // namespace

void body_refresh_device_points(body_poly* first, const xsec_view* view) {
    std::map<screen_place, std::pair<int32_t, int32_t>> placed;
    refresh_tree(first, view, body_tolerance_of(view && view->xs ? view->xs->correlations : nullptr), &placed);
}

int body_link_points(body_poly* first, corr_data* lines) { return link_tree(first, body_point_index(lines)); }

int body_link_points(body_poly* first, const body_point_index& lines) { return link_tree(first, lines); }

int body_check_links(body_poly* first, corr_data* lines) { return link_tree(first, body_point_index(lines)); }

int body_touches_correlation(const body_poly* body, const corr_data* line) {
    if (!body || !line || !line->points) return 0;
    int touches = 0;
    each_node(body, [&](const poly_point* p) {
        if (p->corr_key == line->values[corr_number_slot]) touches = 1;
    });
    return touches;
}

void bodies_of_correlation(const xsec_view* view, const body_poly* first, int number, std::vector<int32_t>* ids) {
    for (const body_poly* b = first; b; b = next_body(b)) {
        bool uses = false;
        each_node(b, [&](const poly_point* p) { uses = uses || p->corr_key == number; });
        if (uses) ids->push_back(b->id);
        bodies_of_correlation(view, first_body(&b->children), number, ids);
    }
}
