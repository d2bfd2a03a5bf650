// Hit tests and lithology of bodies.
#include "display/bodies/body_lithology.h"

#include "display/bodies/body_build.h"
#include "display/bodies/body_walk.h"
#include "store/base/errors.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// Finds the body under a click and sets, clears or derives its lithology. A click becomes section
// coordinates, then a search through the nested bodies, each tested by winding number against an
// outline built from its top and bottom lines. Defining writes the value both to the body and to
// the correlation points its nodes refer to; undefining takes it back from them. Those slots on
// the points are the shared state from which body_common_lith can later work out the attributes of
// a set of bodies. Positions count wells from 1, with fractions for places in the gaps.
constexpr const char* editor = "Edit Cross Section";
constexpr int ERR_BODY_LINKS = 3005073;
constexpr int ERR_BODY_SELECT = 3005075;

using namespace body_walk;
bool whole(float x) { return std::floor(x) == x; }

template <class Fn>
void each_node(const body_poly* body, Fn fn) {
    for (const plist* line : {&body->top, &body->bottom})
        for (poly_point* p = first_node(line); p; p = step(p, PLIST_NEXT)) fn(p);
}

void add_point(std::vector<plat::point>* ring, int x, int y) {
    if (!ring->empty() && ring->back().x == x && ring->back().y == y) return;
    ring->push_back({x, y});
}

// Top line forward, bottom line backward; a node on a well stands for the
// well column's width at its depth, crossed in the direction of travel.
std::vector<plat::point> device_outline(const body_poly* body, const xsec_view* view) {
    std::vector<plat::point> ring;
    auto visit = [&](const poly_point* p, bool rightwards) {
        // Position 1 is column 0. Position 0 wraps round to the largest size_t, so the range test
        // below sends it to the node's own device place.
        const size_t well = static_cast<size_t>(p->x) - 1;
        if (!whole(p->x) || well >= view->columns.size()) {
            add_point(&ring, p->i1, p->i2);
            return;
        }
        const xs_column& c = view->columns[well];
        add_point(&ring, rightwards ? c.left : c.right, p->i2);
        add_point(&ring, rightwards ? c.right : c.left, p->i2);
    };
    for (const poly_point* p = first_node(&body->top); p; p = step(p, PLIST_NEXT)) visit(p, true);
    for (const poly_point* p = last_node(&body->bottom); p; p = step(p, PLIST_PREV)) visit(p, false);
    // winds_around joins the last point to the first itself, so a repeated closing point is not
    // needed.
    if (ring.size() > 1 && ring.back().x == ring.front().x && ring.back().y == ring.front().y) ring.pop_back();
    return ring;
}

// Non-zero winding number of the closed ring around the point.
bool winds_around(const std::vector<plat::point>& ring, int x, int y) {
    int winding = 0;
    for (size_t i = 0; i < ring.size(); ++i) {
        const plat::point a = ring[i], b = ring[(i + 1) % ring.size()];
        const long long cross = static_cast<long long>(b.x - a.x) * (y - a.y) - static_cast<long long>(x - a.x) * (b.y - a.y);
        // An edge counts where it starts at or above y and ends below it, or the reverse, so a
        // corner exactly at y is not counted twice and level edges not at all. In the square
        // (0,0), (10,0), (10,10), (0,10), the point (5,5) gets cross 50 from the edge at x = 10,
        // which adds 1; the edge at x = 0 also gives 50 but runs the other way and adds nothing.
        if (a.y <= y) {
            if (b.y > y && cross > 0) ++winding;
        } else if (b.y <= y && cross < 0) {
            --winding;
        }
    }
    return winding != 0;
}

body_poly* find_body(body_poly* first, const xsec_view* view, int x, int y) {
    for (body_poly* b = first; b; b = next_body(b)) {
        if (b->simple == 1 && winds_around(device_outline(b, view), x, y)) {
            // The innermost body wins: the enclosing one is returned only if none of its children
            // holds the place.
            body_poly* inner = find_body(first_body(&b->children), view, x, y);
            return inner ? inner : b;
        }
        // Children are searched even when their parent is not hit, since a body whose simple is
        // not 1 is never a hit itself.
        if (body_poly* inner = find_body(first_body(&b->children), view, x, y)) return inner;
    }
    return nullptr;
}

// Clears one slot only: neighbouring bodies with the same value each record it on a point they
// share, and the other's entry has to stay.
void free_slot(cor_pts* point, int value) {
    for (int s = 0; s < cor_lith_slot_count; ++s)
        if (point->shorts[s] == value) {
            point->shorts[s] = 0;
            return;
        }
}

// The value goes into the point's first free slot; a point whose slots are
// all taken does not record it.
void record_value(cor_pts* point, int value) {
    for (int s = 0; s < cor_lith_slot_count; ++s)
        if (point->shorts[s] == 0) {
            point->shorts[s] = static_cast<int16_t>(value);
            return;
        }
}

// The body under the last click, or none after the warning that says why.
body_poly* clicked_body(xsec_view* view) {
    if (!view->xs || !view->xs->correlations) {
        err_warn_clear(editor, ERR_BODY_LINKS, "Must have correlations to define bodies", "Define Body Lithology");
        return nullptr;
    }
    // Adding the scroll offset brings the cursor into the coordinates the well columns and
    // outlines are in.
    const int x = view->cursor_x + view->scroll_x, y = view->cursor_y + view->scroll_y;
    body_poly* body = body_at_point(first_body(&view->xs->polygons), view, x, y);
    if (!body) {
        const bool on_well = whole(xsec_x_to_position(view, x));
        err_warn_clear(editor, ERR_BODY_SELECT,
                       on_well ? "You must select a body outside the well..." : "Cannot Define An Unclosed Body...",
                       nullptr);
        return nullptr;
    }
    view->selected_body = body->id;
    return body;
}

void nodes_of(const body_poly* body, std::vector<cor_pts*>* points) {
    each_node(body, [&](const poly_point* p) {
        if (!p->point) return;
        // Each point is listed once however many nodes refer to it, so that defining a body takes
        // one slot per point and undefining frees one.
        for (const cor_pts* q : *points)
            if (q == p->point) return;
        points->push_back(p->point);
    });
}

} // namespace

float xsec_x_to_position(const xsec_view* view, int x) {
    const int n = xsec_well_count(view);
    for (int k = 0; k < n; ++k) {
        const xs_column& c = view->columns[static_cast<size_t>(k)];
        if (x >= c.left && x <= c.right) return static_cast<float>(k + 1);
        if (k + 1 < n) {
            const int r = c.right, l = view->columns[static_cast<size_t>(k) + 1].left;
            // Dividing by one more than the gap's width keeps the fraction between 0 and 1, so a
            // place in a gap is not taken for a well. With r = 100 and l = 109, x = 105 gives 1.5
            // after the first well.
            if (x > r && x < l) return static_cast<float>(k + 1) + static_cast<float>(x - r) / static_cast<float>(l - r + 1);
        }
    }
    // Places outside the wells get whole numbers too, -1 on the left and n + 1 otherwise, so
    // body_at_point turns them down as it does wells.
    return n > 0 && x < view->columns.front().left ? -1.0f : static_cast<float>(n + 1);
}

int32_t xsec_position_to_x(const xsec_view* view, float position) {
    const int k = static_cast<int>(std::floor(position));
    const int n = xsec_well_count(view);
    // Without wells there is no column to read, and the clamp below needs n to be at least 1.
    if (n == 0) return 0;
    const xs_column& at = view->columns[static_cast<size_t>(std::clamp(k, 1, n) - 1)];
    // A well gives the middle of its column; positions before the first well or past the last give
    // the middle of that outermost one.
    if (whole(position) || k < 1 || k >= n) return (at.left + at.right) / 2;
    const int r = at.right, l = view->columns[static_cast<size_t>(k)].left;
    return static_cast<int32_t>(std::lround(r + (position - static_cast<float>(k)) * static_cast<float>(l - r + 1)));
}

body_poly* body_at_point(body_poly* first, const xsec_view* view, int x, int y) {
    // Outlines run across the well columns, so a place on a well could fall inside one; it is
    // refused before the search.
    if (whole(xsec_x_to_position(view, x))) return nullptr;
    return find_body(first, view, x, y);
}

int define_body_lith(xsec_view* view, int value) {
    body_poly* body = clicked_body(view);
    if (!body) return 0;
    std::vector<cor_pts*> points;
    nodes_of(body, &points);
    body->attribute = value;
    for (cor_pts* p : points) record_value(p, value);
    body_given_by_user(view, body->id);
    return 1;
}

int undefine_body_lith(xsec_view* view) {
    body_poly* body = clicked_body(view);
    if (!body) return 0;
    std::vector<cor_pts*> points;
    nodes_of(body, &points);
    // The attribute is the value to be freed, so the points are cleared before it is reset.
    for (cor_pts* p : points) free_slot(p, body->attribute);
    body->attribute = poly_no_attribute;
    body_given_by_user(view, body->id);
    return 1;
}

void body_common_lith(int mapping, body_poly* first, const int32_t* table, int table_size) {
    for (body_poly* b = first; b; b = next_body(b)) {
        body_common_lith(mapping, first_body(&b->children), table, table_size);
        if (b->simple != 1) continue;
        std::vector<cor_pts*> points;
        nodes_of(b, &points);
        if (points.empty()) continue;
        // A common value must be among the first point's, so only those are tried, in slot order.
        // If the points hold 5 and 7, 7 alone, and 7 and 9, then 5 fails and 7 is taken. With none
        // in common the attribute stays as it was.
        for (int s = 0; s < cor_lith_slot_count; ++s) {
            const int value = points.front()->shorts[s];
            if (value == 0) continue;
            bool common = true;
            for (const cor_pts* p : points) {
                bool held = false;
                for (int k = 0; k < cor_lith_slot_count; ++k) held = held || p->shorts[k] == value;
                common = common && held;
            }
            if (!common) continue;
            // A value outside the table is stored unmapped.
            b->attribute = mapping && table && value >= 0 && value < table_size ? table[value] : value;
            break;
        }
    }
}
