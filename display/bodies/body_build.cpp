// The body builder: the section's lines copied and made ready (points
// without a depth and lines going back and forth left out, ends touching a
// line pinned to it, a loose end past a line cut back to where it last
// crossed one, a point given to a line where it passes a well), then
// the bodies traced (body_trace.cpp) from the plane graph of the copies
// (body_graph.cpp), nested (body_nest.cpp), and on a rebuild the old
// bodies' attributes carried over (body_match.cpp).
#include "display/bodies/body_build.h"

#include "display/bodies/body_graph.h"
#include "display/bodies/body_tolerance.h"
#include "display/bodies/body_tree.h"
#include "display/bodies/body_walk.h"
#include "display/bodies/corr_copies.h"
#include "display/bodies/xsec_geometry.h"
#include "store/base/errors.h"
#include "store/xsection/xsec_correlations.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

namespace {

using namespace body_walk;
using body_graph::eff;
using body_graph::whole;

// The pools are sized for the section, so that a large one is made of a
// few large blocks: lines of s segments in all may cross in up to s^2 / 2
// places, each adding a body of a few nodes; the blocks grow from the usual
// 10 bodies and 20 nodes up to a bound.
// The tree in them goes at once with their blocks; only its relation
// arrays are released one by one.
void start_pools(xs_dat* xs) {
    if (xs->polygons.pool == &xs->poly_pool) body_free_relations(first_body(&xs->polygons));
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

// Where the segment from p to q crosses the segment from a to b (effective
// depths): the shares of the way from p to q (inside (0, 1)) and from a to
// b (ends included, and a rounding step past them, so that a segment
// passing a point between two segments crosses one of them); false where
// they do not cross or run parallel.
bool crossing_share(const cor_pts* p, const cor_pts* q, const cor_pts* a, const cor_pts* b, double* t, double* u) {
    const double dx = double(q->x) - p->x, de = eff(q) - eff(p);
    const double fx = double(b->x) - a->x, fe = eff(b) - eff(a);
    const double across = dx * fe - de * fx;
    if (across == 0) return false;
    const double gx = double(a->x) - p->x, ge = eff(a) - eff(p);
    *t = (gx * fe - ge * fx) / across;
    *u = (gx * de - ge * dx) / across;
    constexpr double step = 1e-9;
    return *t > 0 && *t < 1 && *u >= -step && *u <= 1 + step;
}

// A point on the segment from a to b at the place given: its own copy of
// a, with a's device place and relation moved along the segment.
cor_pts* point_on(const cor_pts* a, const cor_pts* b, float x, double e) {
    auto* at = static_cast<cor_pts*>(std::malloc(sizeof(cor_pts)));
    if (!at) return nullptr;
    const double u = b->x == a->x ? 0 : (double(x) - a->x) / (double(b->x) - a->x);
    *at = *a;
    std::fill(std::begin(at->shorts), std::end(at->shorts), int16_t{0});
    at->x = x;
    at->shift = static_cast<float>(a->shift + u * (double(b->shift) - a->shift));
    at->y = static_cast<float>(e + at->shift);
    for (const int slot : {cor_device_x_slot, cor_device_y_slot})
        at->ints[slot] = static_cast<int32_t>(std::lround(a->ints[slot] + u * (double(b->ints[slot]) - a->ints[slot])));
    return at;
}

// The place where the line's segment from p to its loose end q last
// crosses another line, nearest q: the other line's segment (its point a
// before b), the share from p to q and the share from a to b; false where
// no line crosses it.
struct crossing_place {
    corr_data* line = nullptr;
    cor_pts* a = nullptr;
    double t = 0, u = 0;
};
bool last_crossing(const cor_pts* p, const cor_pts* q, const corr_data* own, corr_data* lines, crossing_place* out) {
    bool found = false;
    for (corr_data* c = lines; c; c = c->next) {
        if (c == own) continue;
        for (cor_pts* a = c->points; a && a->next; a = a->next) {
            double t = 0, u = 0;
            if (crossing_share(p, q, a, a->next, &t, &u) && (!found || t > out->t)) *out = {c, a, t, u}, found = true;
        }
    }
    return found;
}

// Cuts the line at the place where it crosses the other line's segment
// from a: the part of it from p on towards its end is dropped for one
// point there, and the other line gets a point at the very same place
// (where it crosses at a point of the other line, that point is the place).
// False when memory runs out.
bool cut_at(corr_data* own, cor_pts* p, cor_pts* q, const crossing_place& at, bool forward) {
    cor_pts* b = at.a->next;
    const float x = static_cast<float>(p->x + at.t * (double(q->x) - p->x));
    const double e = eff(p) + at.t * (eff(q) - eff(p));
    cor_pts* theirs = point_on(at.a, b, x, e);
    cor_pts* vertex = !theirs ? nullptr : same_place(theirs, at.a) ? at.a : same_place(theirs, b) ? b : nullptr;
    if (vertex) {
        std::free(theirs);
        theirs = vertex;
    }
    cor_pts* mine = theirs ? point_on(p, q, x, e) : nullptr;
    if (!mine) {
        if (!vertex) std::free(theirs);
        return false;
    }
    mine->y = theirs->y;
    mine->shift = theirs->shift;
    mine->ints[cor_device_x_slot] = theirs->ints[cor_device_x_slot];
    mine->ints[cor_device_y_slot] = theirs->ints[cor_device_y_slot];
    const auto towards_end = [forward](cor_pts* n) { return forward ? n->next : n->prev; };
    for (cor_pts* gone = towards_end(p); gone;) {
        cor_pts* next = towards_end(gone);
        std::free(gone);
        --own->values[corr_point_count_index];
        gone = next;
    }
    (forward ? p->next : p->prev) = mine;
    mine->prev = forward ? p : nullptr;
    mine->next = forward ? nullptr : p;
    if (!forward) own->points = mine;
    ++own->values[corr_point_count_index];
    if (vertex) return true;
    theirs->prev = at.a;
    theirs->next = b;
    at.a->next = theirs;
    b->prev = theirs;
    ++at.line->values[corr_point_count_index];
    return true;
}

// A line that runs past another one and ends loose in a gap (on no well
// and no other line's point) ends where it last crossed a line before the
// point it would be trimmed back to: the part beyond is cut off, and the
// other line gets a point there too, so that the place is kept as a
// junction and the area between the two lines up to it is a body.
// Forward: the line's last end, else its first. False when memory runs out.
bool end_at_last_crossing(corr_data* own, corr_data* lines, bool forward) {
    cor_pts* end = own->points;
    if (forward)
        while (end && end->next) end = end->next;
    if (!end || corr_point_kept(lines, own, end)) return true;
    for (cor_pts* q = end;;) {
        cor_pts* p = forward ? q->prev : q->next;
        if (!p) return true;
        crossing_place at;
        if (last_crossing(p, q, own, lines, &at)) return cut_at(own, p, q, at, forward);
        if (corr_point_kept(lines, own, p)) return true;
        q = p;
    }
}

bool end_loose_ends_at_crossings(corr_data* lines) {
    for (corr_data* c = lines; c; c = c->next)
        if (c->points && c->points->next &&
            (!end_at_last_crossing(c, lines, true) || !end_at_last_crossing(c, lines, false))) {
            err_set("trace_bodies", ERR_MEMORY, "", nullptr);
            return false;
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

// The warnings that lines, or parts of them, are left out of the bodies,
// in the order they are found.
using warnings = std::vector<std::string>;

// A warning about a line (a part of it left out of the bodies, or a depth
// far out): the line by its place and name, and why.
void left_out(const corr_data* c, int place, const char* why, warnings* out) {
    const std::string name(c->name, strnlen(c->name, sizeof c->name));
    out->push_back("Correlation " + std::to_string(place) + (name.empty() ? "" : " (" + name + ")") + why);
}

// A line that goes back and forth encloses nothing a body can be made of:
// the copy loses its points and the user is told which line it is.
void leave_out_lines_going_back_and_forth(corr_data* copy, warnings* out) {
    int place = 1;
    for (corr_data* c = copy; c; c = c->next, ++place) {
        if (!goes_back_and_forth(c)) continue;
        free_cor_pts(c->points);
        c->points = nullptr;
        left_out(c, place, " goes back and forth; it bounds no body", out);
    }
}

// A point whose position or depth is no number (or an infinite one), or
// lies beyond body_place_bound, or whose position lies beyond
// body_position_bound, cannot be placed: the copy of its line goes on
// without it, and the user is told which line lost points, and why.
void leave_out_points_without_depth(corr_data* copy, warnings* out) {
    int place = 1;
    for (corr_data* c = copy; c; c = c->next, ++place) {
        bool lost = false, beyond = false, far = false;
        for (cor_pts* p = c->points; p;) {
            cor_pts* next = p->next;
            if (!body_point_usable(p)) {
                (!body_point_finite(p) ? lost : body_point_along(p) ? beyond : far) = true;
                (p->prev ? p->prev->next : c->points) = next;
                if (next) next->prev = p->prev;
                std::free(p);
                --c->values[corr_point_count_index];
            }
            p = next;
        }
        if (lost) left_out(c, place, " has points without a depth; they bound no body", out);
        if (beyond) left_out(c, place, " has points beyond 1.8e19, more than a depth can be; they bound no body", out);
        if (far) left_out(c, place, " has points more than 1024 wells along; they bound no body", out);
    }
}

// A line with a depth so far from the other lines' that the section's
// tolerance, a share of its whole depth range, makes many of their places
// one: its bodies are built all the same, and the user is told which line
// it is, the depth and how near places are one.
void tell_far_depth(const corr_data* copy, const body_tolerance& near_by, warnings* out) {
    const body_far_depth far = body_far_depth_of(copy, near_by);
    if (!far.line) return;
    int place = 1;
    for (const corr_data* c = copy; c != far.line; c = c->next) ++place;
    char why[160];
    std::snprintf(why, sizeof why,
                  " has a depth of %.3g, so far from the other lines that their places within %.3g of each other are one; "
                  "bodies thinner than that are lost",
                  far.depth, far.tolerance);
    left_out(far.line, place, why, out);
}

// The warnings the view's last build or rebuild did not give, in one box,
// a line each; the view then keeps these, so that a cause is told once while
// it stays, and again once it has gone and come back.
void warn_once(xsec_view* view, warnings now) {
    std::string told;
    for (const std::string& text : now)
        if (std::find(view->warned.begin(), view->warned.end(), text) == view->warned.end())
            told += (told.empty() ? "" : "\n") + text;
    if (!told.empty()) err_warn_clear("Edit Cross Section", 3005073, told.c_str(), "Build Bodies");
    view->warned = std::move(now);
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

// Steps shared by build and rebuild: the section's lines copied and made
// ready for tracing, or none with the fault on the stack.
corr_data* ready_lines(xsec_view* view) {
    xs_dat* xs = view->xs;
    number_correlations(xs->correlations);
    corr_data* copy = dup_correlations(xs);
    if (err_code()) return nullptr;
    warnings left;
    leave_out_points_without_depth(copy, &left);
    leave_out_lines_going_back_and_forth(copy, &left);
    const body_tolerance near_by = body_tolerance_of(copy);
    tell_far_depth(copy, near_by, &left);
    warn_once(view, std::move(left));
    if (!pin_touching_ends(copy, near_by.depth) || !end_loose_ends_at_crossings(copy)) {
        free_correlations(copy);
        return nullptr;
    }
    trim_corr_ends(copy);
    if (!add_well_points(copy, view)) {
        free_correlations(copy);
        return nullptr;
    }
    return copy;
}

// The tree of the ready lines (which it frees) into the section's list,
// its nodes linked to the section's points through their index.
bool new_tree(xsec_view* view, corr_data* copy, const body_point_index& points) {
    xs_dat* xs = view->xs;
    trace_bodies(copy, &xs->polygons, view);
    free_correlations(copy);
    if (err_code()) return false;
    body_link_points(first_body(&xs->polygons), points);
    return true;
}

// Relations and counts of the section's new tree, by the same index of the
// section's points as its links.
void finish_tree(xsec_view* view, const body_point_index& points) {
    xs_dat* xs = view->xs;
    body_relations(first_body(&xs->polygons), view, 0, &points);
    xs->body_count = 0;
    body_count_tree(&xs->body_count, first_body(&xs->polygons));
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

int build_bodies(xsec_view* view) {
    xs_dat* xs = view->xs;
    start_pools(xs);
    view->lost.reset();
    view->next_body_id = 1;
    view->selected_body = -1;
    corr_data* copy = ready_lines(view);
    if (!copy) return 0;
    const body_point_index points(xs->correlations);
    if (!new_tree(view, copy, points)) return 0;
    finish_tree(view, points);
    return 1;
}

// The old tree stays until the lines are copied and what the matching needs
// of it is kept; then it goes before the new one is built, so that the two
// are never held at once.
void rebuild_bodies(xsec_view* view) {
    xs_dat* xs = view->xs;
    if (xs->polygons.pool != &xs->poly_pool) {
        build_bodies(view);
        return;
    }
    corr_data* copy = ready_lines(view);
    if (!copy) return;
    kept_bodies old = xs->body_count > 0 ? keep_old_bodies(first_body(&xs->polygons), view) : nullptr;
    if (err_code()) {
        free_correlations(copy);
        return;
    }
    start_pools(xs);
    const body_point_index points(xs->correlations);
    if (!new_tree(view, copy, points)) {
        poly_free_tree(&xs->polygons, first_body(&xs->polygons));
        xs->body_count = 0;
        return;
    }
    if (old) transfer_kept_attrs(first_body(&xs->polygons), *old, view);
    old.reset();
    finish_tree(view, points);
}
