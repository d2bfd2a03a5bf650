// Trapezoids and strips of body fills.
//
// What must stay true: every polygon handed to the pattern fill holds at
// most 256 points; a column whose outline crossings do not pair up (a
// damaged outline) is left unfilled rather than filled inside out.
#include "display/bodies/body_fill.h"

#include "display/bodies/body_pattern.h"
#include "graphics/plot/plot_lines.h"
#include "store/base/errors.h"

#include <algorithm>
#include <new>

namespace {

using plat::point;

const body_poly* first_body(const plist* list) { return static_cast<const body_poly*>(plist_first(list)); }
const body_poly* next_body(const body_poly* b) {
    return static_cast<const body_poly*>(plist_step(PLIST_NEXT, const_cast<body_poly*>(b)));
}

// y of the segment at x, rounded half up as the cut of a column does it.
int cut_y(const fill_segment& s, int x) {
    // Needs lx and rx to differ, which holds because pt2polyline drops vertical segments. A
    // segment from (0,10) to (4,13) cut at x 2 gives 11.5, so 12.
    double y = s.ly + static_cast<double>(s.ry - s.ly) * (x - s.lx) / (s.rx - s.lx);
    return static_cast<int>(y + 0.5);
}

struct x_range {
    int min = 0, max = 0;
};

// Needs at least one point; fill_main_polygon skips pieces with fewer than two before it asks.
x_range range_of(const fill_piece& piece) {
    x_range r{piece.front().x, piece.front().x};
    for (const point& p : piece) {
        r.min = std::min(r.min, p.x);
        r.max = std::max(r.max, p.x);
    }
    return r;
}

// The segments of the closed children's outlines that reach into the range.
void add_child_holes(const body_poly* body, const xsec_view* view, int adjust, x_range range,
                     std::vector<fill_segment>* segments) {
    for (const body_poly* child = first_body(&body->children); child; child = next_body(child)) {
        // Only direct children with simple equal to 1 cut a hole. Bodies nested deeper lie inside
        // such a child's hole or belong to a child that cuts none, and are not looked at here.
        if (child->simple != 1) continue;
        for (const fill_piece& piece : body_outline_pieces(0, child, view, adjust)) {
            bool overlaps = std::any_of(piece.begin(), piece.end(),
                                        [&](const point& p) { return p.x >= range.min && p.x <= range.max; });
            // The hole's segments join the body's own in one list with no mark of whose they are;
            // the pairing in fill_columns alone turns them into a gap.
            if (overlaps && piece.size() > 1)
                pt2polyline(segments, piece.data(), 0, static_cast<int>(piece.size()) - 1);
        }
    }
}

void fill_trapezoid(plat::hdc dc, const body_poly* body, const point (&trap)[5], float scale, const fill_set* set) {
    if (body->attribute < 0) fill_white_polygon(dc, 5, trap);
    else fill_strips(dc, 5, trap, scale, body->attribute, set);
}

// Cuts the segments into columns between the distinct end x values and fills
// the space between each pair of segments in a column.
void fill_columns(plat::hdc dc, const body_poly* body, std::vector<fill_segment> segments, x_range range,
                  float scale, const fill_set* set) {
    std::vector<int> xs;
    for (const fill_segment& s : segments) {
        xs.push_back(s.lx);
        xs.push_back(s.rx);
    }
    std::sort(xs.begin(), xs.end());
    xs.erase(std::unique(xs.begin(), xs.end()), xs.end());
    // Bucket k takes the segments that start at xs[k]. Every segment ends at some xs value to the
    // right of its start, so the last bucket stays empty and k + 1 is a valid index below.
    std::vector<std::vector<fill_segment>> buckets(xs.size());
    for (const fill_segment& s : segments)
        buckets[static_cast<size_t>(std::lower_bound(xs.begin(), xs.end(), s.lx) - xs.begin())].push_back(s);
    for (size_t k = 0; k + 1 < xs.size(); ++k) {
        const int x0 = xs[k], x1 = xs[k + 1];
        std::vector<fill_segment>& bucket = buckets[k];
        // Segments reaching past the column are cut at x1 and the rest is handed to the next
        // bucket, which may cut it again. Both parts use the same rounded y, so neighbouring
        // trapezoids meet without a gap. The bucket reference stays valid because only the inner
        // vector of k + 1 grows.
        for (fill_segment& s : bucket) {
            if (s.rx <= x1) continue;
            const int y = cut_y(s, x1);
            buckets[k + 1].push_back({x1, y, s.rx, s.ry});
            s.rx = x1;
            s.ry = y;
        }
        // Tested after the cutting, not before: a child's segment that starts left of the body's
        // range must still be carried into the columns within it.
        if (x0 < range.min || x0 >= range.max) continue;
        // Segments that start at one point have equal ly, so their right ends decide which is the
        // upper one.
        std::sort(bucket.begin(), bucket.end(), [](const fill_segment& a, const fill_segment& b) {
            return a.ly != b.ly ? a.ly < b.ly : a.ry < b.ry;
        });
        if (bucket.size() % 2) continue;   // a damaged outline: no inside to tell
        // Pairs run from the smallest y down. With a body from y 0 to 100 and a child from 40 to
        // 60, the pairs are 0 to 40 and 60 to 100, and the child's area stays unfilled.
        for (size_t i = 0; i + 1 < bucket.size(); i += 2) {
            const fill_segment& up = bucket[i];
            const fill_segment& down = bucket[i + 1];
            const point trap[5] = {{x0, up.ly}, {x1, up.ry}, {x1, down.ry}, {x0, down.ly}, {x0, up.ly}};
            fill_trapezoid(dc, body, trap, scale, set);
        }
    }
}

// ---- strips ----------------------------------------------------------------------------

using chain = std::vector<point>;

// The chain's y at x over its first sloping segment that spans x, truncated.
int chain_y(const chain& c, int x) {
    for (size_t i = 0; i + 1 < c.size(); ++i) {
        const point a = c[i], b = c[i + 1];
        // Vertical segments are passed over, as they have no single y at x and would divide by
        // zero. At an x shared by two sloping segments the earlier one in the chain counts.
        if (a.x == b.x || x < std::min(a.x, b.x) || x > std::max(a.x, b.x)) continue;
        return static_cast<int>(a.y + static_cast<double>(b.y - a.y) * (x - a.x) / (b.x - a.x));
    }
    return c.back().y;
}

// From the start point along the outline (forwards or backwards) until the
// largest x is reached.
chain walk_chain(const std::vector<point>& ring, size_t start, int direction, int xmax) {
    const size_t n = ring.size();
    chain c;
    // Adding n before the remainder lets a direction of -1 wrap round: from index 0 in a ring of 5
    // the next is 4. The step count bounds the walk to one turn.
    for (size_t step = 0, i = start; step < n; ++step, i = (i + n + static_cast<size_t>(direction)) % n) {
        c.push_back(ring[i]);
        if (ring[i].x == xmax) break;
    }
    return c;
}

// Runs along the upper chain from left to right and back along the lower one, then repeats the
// first point to close. Chain points on the borders are left out by the strict comparisons,
// because chain_y already supplies the four corners.
std::vector<point> strip_polygon(const chain& upper, const chain& lower, int left, int right) {
    std::vector<point> poly;
    poly.push_back({left, chain_y(upper, left)});
    for (const point& p : upper)
        if (p.x > left && p.x < right) poly.push_back(p);
    poly.push_back({right, chain_y(upper, right)});
    poly.push_back({right, chain_y(lower, right)});
    for (auto it = lower.rbegin(); it != lower.rend(); ++it)
        if (it->x > left && it->x < right) poly.push_back(*it);
    poly.push_back({left, chain_y(lower, left)});
    poly.push_back(poly.front());
    return poly;
}

int fill_strip_range(plat::hdc dc, const chain& upper, const chain& lower, int left, int right, float scale,
                     int pattern, const fill_set* set) {
    std::vector<point> poly = strip_polygon(upper, lower, left, right);
    if (static_cast<int>(poly.size()) <= fill_strip_points) {
        body_pattern_fill(dc, poly.data(), static_cast<int>(poly.size()), scale, pattern, set);
        return 0;
    }
    // A strip one unit wide cannot be halved: mid would equal left and the right half would be the
    // same strip again, without end.
    if (right - left < 2) {
        err_set("fill_strips", ERR_ARGUMENT, "An outline holds too many points in one place", nullptr);
        return -1;
    }
    // Both halves include mid, so they share that border. The left half is drawn first, so it
    // remains drawn when the right one fails.
    const int mid = left + (right - left) / 2;
    if (fill_strip_range(dc, upper, lower, left, mid, scale, pattern, set) != 0) return -1;
    return fill_strip_range(dc, upper, lower, mid, right, scale, pattern, set);
}

} // namespace

int pt2polyline(std::vector<fill_segment>* segments, const point* points, int first, int last) {
    // Here last is the index of the last point, not a count, so a single point (last 0) yields no
    // segment.
    if (last <= 0) return 1;
    try {
        for (int i = first; i < last; ++i) {
            point a = points[i], b = points[i + 1];
            if (a.x == b.x) continue;
            // Turning the segment so that the smaller x comes first loses the outline's direction,
            // which the filling does not need; the cutting in fill_columns relies on lx being
            // below rx.
            if (b.x < a.x) std::swap(a, b);
            segments->push_back({a.x, a.y, b.x, b.y});
        }
        return 1;
    } catch (const std::bad_alloc&) {
        err_set("pt2polyline", ERR_MEMORY, "", nullptr);
        return -1;
    }
}

int points_to_segments(fill_segment* segments, int count, int capacity, const point* points, int first, int last) {
    // Counts first and writes afterwards, so an array that is too small is left untouched. New
    // segments go after the count already there.
    int n = count;
    for (int i = first; i < last; ++i)
        if (points[i].x != points[i + 1].x) ++n;
    if (n > capacity) return -1;
    n = count;
    for (int i = first; i < last; ++i) {
        point a = points[i], b = points[i + 1];
        if (a.x == b.x) continue;
        if (b.x < a.x) std::swap(a, b);
        segments[n++] = {a.x, a.y, b.x, b.y};
    }
    return n;
}

int fill_strips(plat::hdc dc, int count, const point* points, float scale, int pattern, const fill_set* set) {
    if (count < 2) return 0;
    try {
        std::vector<point> ring(points, points + count);
        // The closing point is dropped so that the walk round the ring does not meet the same
        // corner twice.
        if (ring.back().x == ring.front().x && ring.back().y == ring.front().y) ring.pop_back();
        size_t start = 0;
        int xmax = ring[0].x;
        for (size_t i = 0; i < ring.size(); ++i) {
            const point p = ring[i];
            xmax = std::max(xmax, p.x);
            // The start is the leftmost point, and of several the one with the smallest y, so a
            // vertical left side belongs to the chain that goes down it.
            if (p.x < ring[start].x || (p.x == ring[start].x && p.y < ring[start].y)) start = i;
        }
        const int xmin = ring[start].x;
        // A polygon without width has no area to fill, and counts as done.
        if (xmin == xmax) return 0;
        chain forward = walk_chain(ring, start, 1, xmax);
        chain backward = walk_chain(ring, start, -1, xmax);
        // Both chains begin at the start point, so they are compared up to two units further
        // right. For the corners (0,0), (10,0), (10,5), (0,5) the probe is 2: forward gives 0,
        // backward skips its vertical side and gives 5, so forward is the upper chain.
        const int probe = std::min(xmin + 2, xmax);
        const bool forward_upper = chain_y(forward, probe) <= chain_y(backward, probe);
        const chain& upper = forward_upper ? forward : backward;
        const chain& lower = forward_upper ? backward : forward;
        // Strips are counted from the polygon's own left edge: x from 10 to 400 gives 10 to 170,
        // 170 to 330 and 330 to 400.
        for (int left = xmin; left < xmax; left += fill_strip_width) {
            const int right = std::min(left + fill_strip_width, xmax);
            if (fill_strip_range(dc, upper, lower, left, right, scale, pattern, set) != 0) return -1;
        }
        return 0;
    } catch (const std::bad_alloc&) {
        err_set("fill_strips", ERR_MEMORY, "", nullptr);
        return -1;
    }
}

void fill_white_polygon(plat::hdc dc, int count, const point* points) {
    if (count < 3) return;
    body_fill_solid(dc, points, count, plat::rgb(255, 255, 255));
}

void fill_main_polygon(plat::hdc dc, const xsec_view* view, const body_poly* body, int, float scale,
                       const fill_set* set, int adjust) {
    constexpr const char* name = "fill_main_polygon";
    fill_pieces pieces = body_outline_pieces(view->whole_column, body, view, adjust);
    // The pieces alone cannot tell a failure from a body with nothing to draw, so the error state
    // is asked.
    if (err_code()) {
        err_trace(name, "%s", "Error in generate polygon body to fill.");
        return;
    }
    try {
        for (const fill_piece& piece : pieces) {
            if (piece.size() < 2) continue;
            // A fresh list for each piece keeps the segments of different pieces from being paired
            // with one another.
            std::vector<fill_segment> segments;
            // pt2polyline has set the error already; the remaining pieces are left undrawn.
            if (pt2polyline(&segments, piece.data(), 0, static_cast<int>(piece.size()) - 1) < 0) break;
            // Taken from the body's piece alone, so that columns which only a child's outline
            // reaches are not filled.
            const x_range range = range_of(piece);
            add_child_holes(body, view, adjust, range, &segments);
            fill_columns(dc, body, std::move(segments), range, scale, set);
        }
    } catch (const std::bad_alloc&) {
        err_set(name, ERR_MEMORY, "", nullptr);
    }
}

int body_fill_walk(plat::hdc dc, body_poly* first, const xsec_view* view, int body_id, float scale,
                   const fill_set* set, int adjust) {
    for (const body_poly* b = first; b; b = next_body(b)) {
        // A body that is not closed is not filled itself, but its children are still visited
        // below.
        if (b->simple == 1 && (body_id == -1 || b->id == body_id)) {
            fill_main_polygon(dc, view, b, b->id, scale, set, adjust);
            if (body_id != -1) return 1;
        }
        auto* child = static_cast<body_poly*>(plist_first(&b->children));
        // A 1 from below ends every level above as well. With -1 no level returns 1, so the whole
        // tree is walked.
        if (child && body_fill_walk(dc, child, view, body_id, scale, set, adjust)) return 1;
    }
    return 0;
}

void body_fill(plat::hdc dc, int body_id, xsec_view* view, float scale, const fill_set* set, int adjust) {
    if (!view || !view->xs) return;
    // no_well_columns wins when both switches are set; with neither, the caller's adjustment
    // stays.
    if (view->no_well_columns) adjust = 0;
    else if (view->first_track_only) adjust = 1;
    body_fill_walk(dc, static_cast<body_poly*>(plist_first(&view->xs->polygons)), view, body_id, scale, set, adjust);
}
