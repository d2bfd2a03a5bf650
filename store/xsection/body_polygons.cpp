// Body polygons: construction, geometric tests and clean-ups for the body
// builder, and the polygon record.
//
// What must stay true: a tree written and read back is the same tree (the
// same parents, children and order, the same point totals); the record
// buffer is sized from the tree that is walked; the reader creates nothing
// from a record it cannot read whole.
#include "store/xsection/body_polygons.h"

#include "store/base/errors.h"
#include "store/well/well_file.h"
#include "store/well/well_record_io.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <memory_resource>
#include <new>
#include <tuple>
#include <unordered_map>
#include <vector>

namespace {

using layout::reader;
using layout::writer;

// Holds bodies of a cross-section as a tree of polygons, each with a top line, a bottom line and a
// list of children, and builds, cleans, compares and stores them. Most geometry uses the effective
// depth, y less shift, from eff(). For storing, xsec_putpoly calls poly_encode, which measures the
// tree and then writes it, parents before children. For reading, xsec_getpoly sets up the pools
// and calls poly_decode, which parses the record into plain structs before it makes list nodes.
// Nodes come from the pools; relation arrays come from malloc.
constexpr float flat_tolerance = 0.0001f;
constexpr double slope_tolerance = 0.001;

float eff(const poly_point* p) { return p->y - p->shift; }
bool whole(float x) { return std::floor(x) == x; }

poly_point* first_pt(const plist* line) { return static_cast<poly_point*>(plist_first(line)); }
poly_point* last_pt(const plist* line) { return static_cast<poly_point*>(plist_last(line)); }
poly_point* next_pt(const poly_point* p) {
    return static_cast<poly_point*>(plist_step(PLIST_NEXT, const_cast<poly_point*>(p)));
}
poly_point* prev_pt(const poly_point* p) {
    return static_cast<poly_point*>(plist_step(PLIST_PREV, const_cast<poly_point*>(p)));
}
body_poly* first_poly(const plist* list) { return static_cast<body_poly*>(plist_first(list)); }
body_poly* next_poly(const body_poly* p) {
    return static_cast<body_poly*>(plist_step(PLIST_NEXT, const_cast<body_poly*>(p)));
}

// The copy keeps the `point` pointer of the original, so both follow the same source point. Null
// when the list gives no node.
poly_point* append_copy(plist* line, const poly_point* p) {
    void* mem = plist_add(line);
    return mem ? new (mem) poly_point(*p) : nullptr;
}

// Exact comparison, with no tolerance. Points with different y can share a place: y 10 with shift
// 2 and y 8 with shift 0 are both at depth 8.
bool same_place(const poly_point* a, const poly_point* b) { return a->x == b->x && eff(a) == eff(b); }

// A polygon whose last top and last bottom points both follow another point
// and coincide is closed.
bool is_closed(const body_poly* poly) {
    const poly_point* t = last_pt(&poly->top);
    const poly_point* b = last_pt(&poly->bottom);
    return t && b && prev_pt(t) && prev_pt(b) && same_place(t, b);
}

// A point with a NaN is at no place: same_place matches it with none.
bool has_place(const poly_point* p) { return !std::isnan(p->x) && !std::isnan(eff(p)); }

// A point's place by the bits of its position and effective depth (0 and
// -0 are one), as same_place tells places apart.
uint64_t place_key(const poly_point* p) {
    // Apart from zero and NaN, equal floats have equal bits, so the key matches exactly where
    // same_place does. Zero is folded here; NaN has to be kept out by the caller through
    // has_place. The position fills the high 32 bits, the depth the low 32.
    const auto bits = [](float v) { return uint64_t{std::bit_cast<uint32_t>(v == 0 ? 0.0f : v)}; };
    return bits(p->x) << 32 | bits(eff(p));
}

// Whether the line's positions rise, or fall, from each point to the next:
// then no two of its points share a place.
bool positions_run_one_way(const plist* line) {
    const poly_point* p = first_pt(line);
    if (!p || !next_pt(p)) return true;
    // The first two points set the direction. The negated test in the loop makes an equal x or a
    // NaN end the walk with false, so such a line gets the full clean-up.
    const bool rising = next_pt(p)->x > p->x;
    for (const poly_point* q = next_pt(p); q; p = q, q = next_pt(q))
        if (!(rising ? q->x > p->x : q->x < p->x)) return false;
    return true;
}

// Removes every point that closes a loop back to an earlier point, with the
// points of the loop: walking the line, a point at the place of a point kept
// before it cuts the line back to that one. The kept points are found by
// their place, so a line of many points is cleaned in one walk.
void remove_line_loops(plist* line) {
    // The kept points by place, their nodes from one arena for the walk
    // (a line only loses points here, so its count bounds them).
    const size_t points = size_t(plist_count(line));
    // An estimate, not a limit: the arena asks for more when the buffer is used up. Erased nodes
    // are not reused before the arena goes. It is declared ahead of the map because the map's
    // nodes must not outlive it.
    std::pmr::monotonic_buffer_resource arena(points * 48 + 1024);
    std::pmr::unordered_map<uint64_t, poly_point*> kept(&arena);
    kept.reserve(points);
    for (poly_point* s = first_pt(line); s;) {
        // Taken first, because s itself goes when it closes a loop. The cut runs backwards from s,
        // so the point after it stays valid.
        poly_point* after = next_pt(s);
        // Such a point stays in the line but not in the map; it is still removed when it lies
        // inside a loop that is cut.
        if (!has_place(s)) {
            s = after;
            continue;
        }
        // For A B C B' D, with B' at the place of B, the insert at B' finds B. The walk back
        // removes B' and C and stops at B, leaving A B D. The map must hold just points still in
        // the line, otherwise a later match would walk back towards a node that is gone.
        if (const auto [at, fresh] = kept.try_emplace(place_key(s), s); !fresh) {
            for (poly_point* p = s, *q = at->second; p != q;) {
                poly_point* back = prev_pt(p);
                // The first point removed is s, whose place belongs to the earlier kept point; the
                // comparison with p keeps that entry. Entries of the loop's other points go, so a
                // later point at one of their places counts as new.
                if (const auto it = has_place(p) ? kept.find(place_key(p)) : kept.end(); it != kept.end() && it->second == p)
                    kept.erase(it);
                plist_remove(line, p);
                p = back;
            }
        }
        s = after;
    }
}

// Keeps only the first and last point of each run with one x.
void thin_vertical_runs(plist* line) {
    // Of four points at x 5 the middle two go; a run of one or two is left as it is. The points
    // between matter neither for the extent of the run nor for its joins to the neighbours.
    for (poly_point* p = first_pt(line); p;) {
        poly_point* last = p;
        while (next_pt(last) && next_pt(last)->x == p->x) last = next_pt(last);
        // When the run is a single point, m starts at last and the loop does nothing.
        for (poly_point* m = last != p ? next_pt(p) : last; m != last;) {
            poly_point* after = next_pt(m);
            plist_remove(line, m);
            m = after;
        }
        p = next_pt(last);
    }
}

// Worked in double to limit rounding. Two points at one x give an infinity or a NaN, which the
// caller has to allow for.
double slope(const poly_point* a, const poly_point* b) {
    return (static_cast<double>(eff(b)) - eff(a)) / (static_cast<double>(b->x) - a->x);
}

// Every whole x after the first point's up to the last point's is met in
// increasing order.
bool meets_every_well(const plist* line) {
    // The line must not be empty. From x 2.5 to 5 the search starts at 3 and has to meet 3, 4 and
    // 5, ending at 6, which is past 5. If 4 is missing, expected stays at 4 and the answer is
    // false. A whole first x is not itself looked for.
    const poly_point* first = first_pt(line);
    const poly_point* last = last_pt(line);
    double expected = std::floor(first->x) + 1.0;
    for (const poly_point* p = first; p; p = next_pt(p))
        if (p->x == expected) expected += 1.0;
    return expected > std::floor(last->x);
}

// With raw the stored y is compared and the shift ignored; without it the effective depth decides.
bool has_point(const plist* line, const poly_point* p, bool raw) {
    for (const poly_point* q = first_pt(line); q; q = next_pt(q))
        if (q->x == p->x && (raw ? q->y == p->y : eff(q) == eff(p))) return true;
    return false;
}

// The share of the polygon's own points found at the same x and y in the candidate's corresponding
// line: 6 found of 8 counted gives 0.75. Points whose source has a nonzero marker are left out,
// while points without a source count. Extra points in the candidate do not lower the score, and
// nothing to count gives 0.
float match_unmarked(const body_poly* poly, const body_poly* cand) {
    int counted = 0, matched = 0;
    auto score_line = [&](const plist* mine, const plist* theirs) {
        for (const poly_point* p = first_pt(mine); p; p = next_pt(p)) {
            if (p->point && p->point->ints[cor_marker_index] != 0) continue;
            ++counted;
            if (has_point(theirs, p, true)) ++matched;
        }
    };
    score_line(&poly->top, &cand->top);
    score_line(&poly->bottom, &cand->bottom);
    return counted ? static_cast<float>(matched) / static_cast<float>(counted) : 0.0f;
}

// Walks the candidate, its siblings and (depth first) their children;
// true once the best score reached 1.
template <class Score>
bool best_match_walk(const body_poly* poly, body_poly* cand, float* best, body_poly** out, Score score) {
    for (body_poly* c = cand; c; c = next_poly(c)) {
        // A candidate that is not simple scores 0, but its children are still walked. *best comes
        // from the caller and must be set beforehand; since a score has to exceed it, the first of
        // equal candidates stays.
        float s = c->simple ? score(poly, c) : 0.0f;
        if (s > *best) {
            *best = s;
            *out = c;
        }
        if (*best >= 1.0f) return true;
        if (body_poly* child = first_poly(&c->children))
            if (best_match_walk(poly, child, best, out, score)) return true;
    }
    return false;
}

// Every simple candidate of the walk is scored; the better match wins.
// held is the segment count of the best candidate so far.
void segment_match_walk(const std::vector<poly_segment>& mine, body_poly* cand, float* best, body_poly** out,
                        size_t* held) {
    // Unlike best_match_walk this does not stop at a score of 1, because a later candidate with
    // the same score and fewer segments may still win.
    for (body_poly* c = cand; c; c = next_poly(c)) {
        if (c->simple) {
            const std::vector<poly_segment> theirs = poly_boundary_segments(c);
            const float s = poly_segment_share(mine, theirs);
            // While nothing is held the segment count passed is 0, so a score equal to *best
            // cannot win on the tie rule and has to exceed it.
            if (poly_better_match(s, theirs.size(), *best, *out ? *held : 0)) {
                *best = s;
                *out = c;
                *held = theirs.size();
            }
        }
        segment_match_walk(mine, first_poly(&c->children), best, out, held);
    }
}

} // namespace

// The sorted pieces of both lines, as poly_segment_share needs them. Pieces of no length are
// dropped and repeated ones kept. The gap between the ends of top and bottom adds no segment.
std::vector<poly_segment> poly_boundary_segments(const body_poly* poly) {
    std::vector<poly_segment> out;
    for (const plist* line : {&poly->top, &poly->bottom})
        for (const poly_point* p = first_pt(line); p && next_pt(p); p = next_pt(p)) {
            const poly_point* q = next_pt(p);
            poly_segment s{p->x, eff(p), q->x, eff(q)};
            if (s.x0 == s.x1 && s.e0 == s.e1) continue;
            // The lesser end goes first, so the direction in which a line runs does not matter:
            // (3, 10) to (2, 12) becomes (2, 12) to (3, 10).
            if (std::tie(s.x1, s.e1) < std::tie(s.x0, s.e0)) s = {s.x1, s.e1, s.x0, s.e0};
            out.push_back(s);
        }
    std::sort(out.begin(), out.end());
    return out;
}

// Steps through both lists together, so both must be sorted. Equal segments pair off one to one:
// mine A A B against theirs A B shares 2 of 3. The share is of mine alone, so swapping the
// arguments can change the result.
float poly_segment_share(const std::vector<poly_segment>& mine, const std::vector<poly_segment>& theirs) {
    if (mine.empty()) return 0.0f;
    size_t shared = 0;
    for (size_t i = 0, k = 0; i < mine.size() && k < theirs.size();) {
        if (mine[i] < theirs[k]) ++i;
        else if (theirs[k] < mine[i]) ++k;
        else ++shared, ++i, ++k;
    }
    return static_cast<float>(shared) / static_cast<float>(mine.size());
}

bool poly_better_match(float score, size_t segments, float best, size_t best_segments) {
    if (score != best) return score > best;
    return score > 0 && segments < best_segments;
}

namespace {

// ---- record ------------------------------------------------------------------------------

struct tree_size {
    int polygons = 0;
    // Starts at 4 for the polygon count at the front of the record.
    size_t bytes = 4;
    bool fits = true;
};

// Adds up the room for these siblings and everything below them. Once fits is false the walk
// breaks off and bytes is incomplete, so fits must be checked before bytes is used.
void measure(const body_poly* p, tree_size* size) {
    for (; p; p = next_poly(p)) {
        int top = plist_count(&p->top);
        int bottom = plist_count(&p->bottom);
        int relations = p->relations ? std::max(p->relation_count, 0) : 0;
        if (++size->polygons > poly_record_limit || relations > poly_record_limit || top > poly_record_limit ||
            bottom > poly_record_limit)
            size->fits = false;
        // Room for the point total the polygon claims, as the format has it,
        // but never more than a readable polygon can hold: a damaged total
        // must not make the record huge.
        int claimed = std::min(p->point_total, 2 * poly_record_limit);
        // The larger of the claim and the real count: a claim of 10 with 7 + 5 points gives room
        // for 12, a claim of 20 gives room for 20. Because the blocks are written without gaps,
        // spare room ends up as zeros at the end of the record. A negative claim falls back to the
        // real count.
        size_t points = static_cast<size_t>(std::max(claimed, top + bottom));
        size->bytes += poly_rec::fixed_size + static_cast<size_t>(relations) * poly_rec::relation_size +
                       points * poly_rec::point_size;
        if (!size->fits) return;
        measure(first_poly(&p->children), size);
    }
}

// Returns the position after the last point. The span must have been sized by measure from this
// same tree. y and shift are stored apart, so both come back and not just their difference.
size_t encode_points(const plist* line, std::span<uint8_t> out, size_t pos) {
    for (const poly_point* q = first_pt(line); q; q = next_pt(q), pos += poly_rec::point_size) {
        writer w(out.subspan(pos, poly_rec::point_size));
        w(poly_rec::pt_key, q->corr_key);
        w(poly_rec::pt_x, q->x);
        w(poly_rec::pt_y, q->y);
        w(poly_rec::pt_shift, q->shift);
    }
    return pos;
}

// Block order: head, relations, middle part ending in the top count, top points, bottom count,
// bottom points. parse_block reads the same order, so the two must change together, along with the
// sizes used in measure.
size_t encode_block(const body_poly* p, int32_t parent, std::span<uint8_t> out, size_t pos) {
    using namespace poly_rec;
    // The same rule as in measure: without an array the count is taken as 0. If the two differed,
    // the blocks would no longer fit the measured room.
    int32_t relations = p->relations ? std::max(p->relation_count, 0) : 0;
    writer head(out.subspan(pos, head_size));
    head(poly_rec::parent, parent);
    head(simple, p->simple);
    head(id, p->id);
    head(attribute, p->attribute);
    head(poly_rec::relations, relations);
    pos += head_size;
    for (int32_t i = 0; i < relations; ++i, pos += relation_size) {
        writer r(out.subspan(pos, relation_size));
        r(rel_key, p->relations[i].key);
        r(rel_value, p->relations[i].value);
        r(rel_flag, p->relations[i].flag);
    }
    writer middle(out.subspan(pos, middle_size));
    middle(attr_ints, p->attr_ints);
    middle(attr_floats, p->attr_floats);
    middle(point_total, p->point_total);
    middle(top_count, static_cast<int32_t>(plist_count(&p->top)));
    pos = encode_points(&p->top, out, pos + middle_size);
    writer{out.subspan(pos, 4)}(bottom_count, static_cast<int32_t>(plist_count(&p->bottom)));
    return encode_points(&p->bottom, out, pos + 4);
}

// A parent is written before its children and named in them by its id. The reader relies on both:
// it looks the parent up among the polygons already made, so ids have to differ within a tree for
// it to come back the same.
size_t encode_tree(const body_poly* p, int32_t parent, std::span<uint8_t> out, size_t pos) {
    for (; p; p = next_poly(p)) {
        pos = encode_block(p, parent, out, pos);
        pos = encode_tree(first_poly(&p->children), p->id, out, pos);
    }
    return pos;
}

// A point as parsed, held outside the pools until the entire record has proved readable.
struct stored_point {
    int32_t key;
    float x, y, shift;
};

// One parsed block. It owns its memory through vectors, so a damaged record can be dropped midway
// without touching the caller's list.
struct stored_poly {
    int32_t parent = -1, simple = 0, id = 0, attribute = 0;
    std::vector<strat_relation> relations;
    int32_t attr_ints[2] = {};
    float attr_floats[3] = {};
    int32_t point_total = 0;
    std::vector<stored_point> top, bottom;
};

// A count of at most the record limit, read at pos; false past the end.
bool read_count(std::span<const uint8_t> data, size_t pos, const layout::field& f, int32_t* n) {
    // The first test guards the subtraction, which is unsigned and would wrap to a huge number if
    // pos were past the end.
    if (pos > data.size() || data.size() - pos < 4) return false;
    reader{data.subspan(pos, 4)}(f, *n);
    return *n >= 0 && *n <= poly_record_limit;
}

bool parse_points(std::span<const uint8_t> data, size_t* pos, int32_t n, std::vector<stored_point>* out) {
    // The room is checked before the resize, so a count larger than the data can supply allocates
    // nothing. The caller must pass an n that is not negative and a *pos within the data.
    if (data.size() - *pos < static_cast<size_t>(n) * poly_rec::point_size) return false;
    out->resize(static_cast<size_t>(n));
    for (stored_point& q : *out) {
        reader r(data.subspan(*pos, poly_rec::point_size));
        r(poly_rec::pt_key, q.key);
        r(poly_rec::pt_x, q.x);
        r(poly_rec::pt_y, q.y);
        r(poly_rec::pt_shift, q.shift);
        *pos += poly_rec::point_size;
    }
    return true;
}

// Moves *pos on just after the bytes passed over have been checked to exist, which keeps the
// unsigned subtractions valid throughout. After false, *p may be partly filled and is to be
// discarded.
bool parse_block(std::span<const uint8_t> data, size_t* pos, stored_poly* p) {
    using namespace poly_rec;
    if (data.size() - *pos < static_cast<size_t>(head_size)) return false;
    reader head(data.subspan(*pos, head_size));
    int32_t relations = 0;
    head(poly_rec::parent, p->parent);
    head(simple, p->simple);
    head(id, p->id);
    head(attribute, p->attribute);
    head(poly_rec::relations, relations);
    *pos += head_size;
    // The range is tested first, so a negative count never reaches the cast to size_t. The middle
    // part is included in the size test, which covers its reader below.
    if (relations < 0 || relations > poly_record_limit ||
        data.size() - *pos < static_cast<size_t>(relations) * relation_size + middle_size)
        return false;
    p->relations.resize(static_cast<size_t>(relations));
    for (strat_relation& r : p->relations) {
        reader rr(data.subspan(*pos, relation_size));
        rr(rel_key, r.key);
        rr(rel_value, r.value);
        rr(rel_flag, r.flag);
        *pos += relation_size;
    }
    reader middle(data.subspan(*pos, middle_size));
    middle(attr_ints, p->attr_ints);
    middle(attr_floats, p->attr_floats);
    middle(point_total, p->point_total);
    int32_t top = 0, bottom = 0;
    middle(top_count, top);
    // The top count is part of the middle block, already known to be present, so only its range
    // needs a test. The bottom count follows the top points and goes through read_count, which
    // checks for its bytes as well.
    if (top < 0 || top > poly_record_limit) return false;
    *pos += middle_size;
    if (!parse_points(data, pos, top, &p->top)) return false;
    if (!read_count(data, *pos, bottom_count, &bottom)) return false;
    *pos += 4;
    return parse_points(data, pos, bottom, &p->bottom);
}

// Appends the stored points to a line; false when memory ran out.
bool make_points(plist* line, const std::vector<stored_point>& points) {
    // Points added before a failure stay in the line.
    for (const stored_point& q : points) {
        void* mem = plist_add(line);
        if (!mem) return false;
        new (mem) poly_point{q.key, q.x, q.y, q.shift, 0, 0, nullptr};
    }
    return true;
}

// One polygon of the stored tree in the list its parent names (the top
// level when the parent is -1 or unknown).
enum class made_as { none, partly, whole };

// With none, nothing was added; with partly, the polygon is in its list but lacks points; with
// whole, all points are there. A failed relation array sets an error yet can still give whole. The
// list must already be tied to its pool, since the pool is taken from it for the children.
made_as make_polygon(const stored_poly& s, plist* list, plist_pool* point_pool,
                  std::unordered_map<int32_t, body_poly*>* made) {
    plist* into = list;
    if (s.parent != -1) {
        // Finds polygons made earlier, which is why parents come first in the record. If an id
        // repeats, the map holds the latest polygon with it, and later children go there.
        auto it = made->find(s.parent);
        if (it != made->end()) into = &it->second->children;
    }
    void* mem = plist_add(into);
    if (!mem) {
        err_set("xsec_getpoly", ERR_MEMORY, "Cannot create new polygon", nullptr);
        return made_as::none;
    }
    auto* p = new (mem) body_poly{};
    p->simple = s.simple;
    p->id = s.id;
    p->attribute = s.attribute;
    std::copy(std::begin(s.attr_ints), std::end(s.attr_ints), p->attr_ints);
    std::copy(std::begin(s.attr_floats), std::end(s.attr_floats), p->attr_floats);
    p->point_total = s.point_total;
    plist_init(point_pool, &p->top);
    plist_init(point_pool, &p->bottom);
    // Children draw on the pool of the top list, so polygons of all levels share one pool.
    plist_init(list->pool, &p->children);
    (*made)[s.id] = p;
    if (!s.relations.empty()) {
        // Taken with malloc, apart from the pools. The count is set only once the array exists, so
        // it never promises relations that are not there.
        p->relations = static_cast<strat_relation*>(std::malloc(s.relations.size() * sizeof(strat_relation)));
        if (p->relations) {
            std::copy(s.relations.begin(), s.relations.end(), p->relations);
            p->relation_count = static_cast<int32_t>(s.relations.size());
        } else {
            err_set("xsec_getpoly", ERR_MEMORY, "Cannot create stratigraphic relationship", nullptr);
        }
    }
    if (make_points(&p->top, s.top) && make_points(&p->bottom, s.bottom)) return made_as::whole;
    err_set("xsec_getpoly", ERR_MEMORY, "Cannot create new polygon", nullptr);
    return made_as::partly;
}

} // namespace

// ---- model and geometry --------------------------------------------------------------

body_poly* init_poly(plist_pool* point_pool, plist_pool* child_pool, plist* list, int* id_counter) {
    void* mem = plist_add(list);
    if (!mem) {
        err_set("init_poly()", ERR_MEMORY, nullptr, nullptr);
        return nullptr;
    }
    auto* p = new (mem) body_poly{};
    // The counter moves on only after a node was obtained, so a failure uses up no id. Without a
    // counter the id is 0, and polygons sharing an id cannot be told apart as parents in the
    // stored record.
    p->id = id_counter ? (*id_counter)++ : 0;
    p->attribute = poly_no_attribute;
    plist_init(point_pool, &p->top);
    plist_init(point_pool, &p->bottom);
    plist_init(child_pool, &p->children);
    return p;
}

// The points carry copies of y and shift, so this has to run after the source points move, or the
// geometry goes on using the old depths. x is not refreshed, points without a source keep their
// values, and children of the listed polygons are not visited.
void poly_refresh_points(plist* list) {
    for (body_poly* p = first_poly(list); p; p = next_poly(p))
        for (plist* line : {&p->top, &p->bottom})
            for (poly_point* q = first_pt(line); q; q = next_pt(q))
                if (q->point) {
                    q->y = q->point->y;
                    q->shift = q->point->shift;
                }
}

// A line whose positions run one way has neither a loop nor a run at one
// position, and is only read.
void poly_remove_loops(plist* list) {
    for (body_poly* p = first_poly(list); p; p = next_poly(p))
        for (plist* line : {&p->top, &p->bottom})
            if (!positions_run_one_way(line)) {
                // Loops go first, because cutting one can join runs. With x values 2, 2, 3, 2, 2,
                // where the second and fourth points share a place, the cut leaves three points at
                // 2, and the middle one goes in the thinning. In the other order it would remain.
                remove_line_loops(line);
                thin_vertical_runs(line);
            }
}

int poly_is_flat(const body_poly* poly) { return poly_is_flat(poly, flat_tolerance); }

// Compares each top point with the bottom line at the same x, over every bottom segment that
// covers it. The bottom's own points are not checked against the top, and a top point that no
// segment covers is passed over. A line of fewer than two points is not flat.
int poly_is_flat(const body_poly* poly, double depth_tolerance) {
    if (plist_count(&poly->top) < 2 || plist_count(&poly->bottom) < 2) return 0;
    for (const poly_point* p = first_pt(&poly->top); p; p = next_pt(p))
        for (const poly_point* q = first_pt(&poly->bottom); q && next_pt(q); q = next_pt(q)) {
            const poly_point* r = next_pt(q);
            float lo = std::min(q->x, r->x), hi = std::max(q->x, r->x);
            // The reach in x is widened by flat_tolerance whatever depth tolerance was passed.
            // Vertical segments are skipped, as the interpolation would divide by zero.
            if (p->x < lo - flat_tolerance || p->x > hi + flat_tolerance || r->x == q->x) continue;
            // Linear interpolation: between (2, 10) and (4, 14) a top point at x 3 is held against
            // 10 + 0.5 * 4 = 12. A depth of 13 there is 1 off, and with the default tolerance the
            // polygon is not flat.
            double at = eff(q) + (static_cast<double>(p->x) - q->x) / (static_cast<double>(r->x) - q->x) *
                                     (static_cast<double>(eff(r)) - eff(q));
            if (std::fabs(eff(p) - at) > depth_tolerance) return 0;
        }
    return 1;
}

int poly_is_simple_body(const body_poly* poly) { return poly_is_simple_body(poly, slope_tolerance); }

// Tests the ends first, then how the lines leave the start, then contact in between, and last that
// both lines have a point at each whole x. The parameter hides the file constant of the same name,
// which the overload without it passes in.
int poly_is_simple_body(const body_poly* poly, double slope_tolerance) {
    const poly_point* t0 = first_pt(&poly->top);
    const poly_point* b0 = first_pt(&poly->bottom);
    if (!t0 || !b0) return 0;
    const poly_point* tn = last_pt(&poly->top);
    const poly_point* bn = last_pt(&poly->bottom);
    // Top and bottom must start at one x, and may differ in depth there only if x is whole: depths
    // 100 and 120 pass at x 3 but not at 3.5. The next line asks the same of the last points.
    if (t0->x != b0->x || (eff(t0) != eff(b0) && !whole(t0->x))) return 0;
    if (tn->x != bn->x || (eff(tn) != eff(bn) && !whole(tn->x))) return 0;
    const poly_point* t1 = next_pt(t0);
    const poly_point* b1 = next_pt(b0);
    if (!t1 || !b1) return 0;
    // Lines from a common start must part at once: slopes 2.0 and 2.0005 differ by less than the
    // default 0.001 and fail. If both first segments are vertical the same way, the difference is
    // NaN, which compares false and counts as no parting.
    if (!(std::fabs(slope(t0, t1) - slope(b0, b1)) >= slope_tolerance || eff(t0) != eff(b0))) return 0;
    // No top point but the first two and the last with a bottom point at
    // its position as deep or deeper: the bottom's places by position (and
    // depth), so that each top point asks the deepest at its position, the
    // first past it found on from the top point before where the top runs
    // on to greater positions (as built), else searched.
    std::vector<std::pair<float, float>> bottom;
    for (const poly_point* q = b0; q; q = next_pt(q))
        if (has_place(q)) bottom.push_back({q->x, eff(q)});
    // Pairs sort by position and then depth, so the last entry of a position has its greatest
    // depth. A line already in order skips the sort.
    if (!std::is_sorted(bottom.begin(), bottom.end())) std::sort(bottom.begin(), bottom.end());
    const auto before = [](float x, const std::pair<float, float>& q) { return x < q.first; };
    size_t past = 0;   // the first bottom place past the last top point asked
    // Below any finite x, so the first top point asked steps on from the beginning of the list.
    float asked = -HUGE_VALF;
    int count = plist_count(&poly->top);
    int i = 0;
    for (const poly_point* p = t0; p; p = next_pt(p), ++i) {
        // With 5 top points just those with i 2 and 3 are asked. A NaN position matches nothing
        // and would spoil the comparison with asked.
        if (i < 2 || i > count - 2 || std::isnan(p->x)) continue;
        // Going back to a smaller x needs a fresh search. Otherwise past only moves forward, so a
        // top running towards greater x goes through the bottom places once in total.
        if (p->x < asked) past = size_t(std::upper_bound(bottom.begin(), bottom.end(), p->x, before) - bottom.begin());
        else
            while (past < bottom.size() && !before(p->x, bottom[past])) ++past;
        asked = p->x;
        // past is one beyond the places at or before this x, so the entry before it is the
        // greatest depth at this x, if the bottom has a point there at all.
        if (past > 0 && bottom[past - 1].first == p->x && bottom[past - 1].second >= eff(p)) return 0;
    }
    return meets_every_well(&poly->top) && meets_every_well(&poly->bottom) ? 1 : 0;
}

// A line with fewer than two points gives 0.
int poly_starts_closed(const plist* line) {
    const poly_point* p = first_pt(line);
    const poly_point* q = p ? next_pt(p) : nullptr;
    return q && same_place(p, q) ? 1 : 0;
}

int poly_same_point(const poly_point* a, const poly_point* b) { return same_place(a, b) ? 1 : 0; }

// Above means a larger effective depth value than the line through a and b. With a at (0, 10) and
// b at (2, 14), the line is at 12 for x 1; a c of exactly 12 gives 1 if flag is set and 0 if not.
// a and b must differ in x, as the slope divides by the distance.
int point_above_line(const poly_point* a, const poly_point* b, const poly_point* c, int flag) {
    float slope = (eff(b) - eff(a)) / (b->x - a->x);
    float at = eff(a) + slope * (c->x - a->x);
    return (flag ? eff(c) >= at : eff(c) > at) ? 1 : 0;
}

// Looks for a polygon end with the point's key but another x; the depth plays no part. Closed
// polygons are tested too, children are not.
int poly_end_conflict(const plist* list, const poly_point* point) {
    for (const body_poly* p = first_poly(list); p; p = next_poly(p))
        for (const poly_point* end : {last_pt(&p->top), last_pt(&p->bottom)})
            if (end && end->corr_key == point->corr_key && end->x != point->x) return 1;
    return 0;
}

void poly_close_ends(plist* list, const plist* line) {
    const poly_point* first = first_pt(line);
    if (!first) return;
    // Open polygons whose last top or bottom point has the key of the line's first point get a
    // copy of that point. When both ends have the key, both lines end in the same point, and
    // is_closed then holds.
    for (body_poly* p = first_poly(list); p; p = next_poly(p)) {
        if (is_closed(p)) continue;
        const poly_point* t = last_pt(&p->top);
        const poly_point* b = last_pt(&p->bottom);
        if (t && t->corr_key == first->corr_key) append_copy(&p->top, first);
        if (b && b->corr_key == first->corr_key) append_copy(&p->bottom, first);
    }
}

// Drops the line's first point, then uses up the run of points sharing the place of the second,
// making one polygon from each neighbouring pair. For F R1 R2 R3 Z with the R's at one place, it
// makes R1 over R2 and R2 over R3 and leaves Z in the line. A run of one is removed and makes no
// polygon.
void poly_split_runs(plist* list, plist* line, plist_pool* child_pool, plist_pool* point_pool, int* id_counter) {
    poly_point* first = first_pt(line);
    if (!first) return;
    plist_remove(line, first);
    poly_point* r = first_pt(line);
    if (!r) return;
    // Kept by value, because r is removed from the line while the run is still being compared.
    const float x = r->x;
    const float value = eff(r);
    // By the time the step runs, r is already the former s, so next_pt(r) is read from a node
    // still in the line.
    for (poly_point* s = next_pt(r); s && s->x == x && eff(s) == value; s = next_pt(r)) {
        body_poly* p = init_poly(point_pool, child_pool, list, id_counter);
        if (!p) return;
        append_copy(&p->top, r);
        append_copy(&p->bottom, s);
        plist_remove(line, r);
        r = s;
    }
    plist_remove(line, r);
}

// lead counts the points with a source before the first without one. That one is passed over, and
// run counts the points straight after it that lie at the place of the line's first point. Three
// with a source, one without and two at the first place give 3 and 2. If every point has a source,
// run stays 0.
void poly_count_points(const void*, const plist* line, int* lead, int* run) {
    *lead = 0;
    *run = 0;
    const poly_point* first = first_pt(line);
    const poly_point* q = first;
    while (q && q->point) {
        ++*lead;
        q = next_pt(q);
    }
    if (!q) return;
    for (q = next_pt(q); q && same_place(q, first); q = next_pt(q)) ++*run;
}

body_poly* poly_find_nearest(plist* list, int corr_a, float x, int corr_b, int flag) {
    // The opening distance is that from x to -1000, so an end has to be nearer than that to be
    // chosen: for x 5, nearer than 1005.
    float best = std::fabs(x - -1000.0f);
    body_poly* candidate = nullptr;
    for (body_poly* p = first_poly(list); p; p = next_poly(p)) {
        if (is_closed(p)) continue;
        // flag picks the line whose end must match corr_a: the bottom for 0, the top otherwise.
        // corr_b is looked for at the end of the other line.
        const poly_point* on_a = flag == 0 ? last_pt(&p->bottom) : last_pt(&p->top);
        const poly_point* on_b = flag == 0 ? last_pt(&p->top) : last_pt(&p->bottom);
        if (!on_a || on_a->corr_key != corr_a) continue;
        // Both ends match, so this polygon is returned at once, whatever its distance and any
        // candidate found before.
        if (on_b && on_b->corr_key == corr_b) return p;
        float distance = std::fabs(on_a->x - x);
        if (distance < best) {
            best = distance;
            candidate = p;
        }
    }
    return candidate;
}

// Moves the polygon and all below it to target, children ahead of their parent. At depth 0 the
// polygon's siblings stay; deeper levels take all siblings. For P with children C1 and C2, and G
// under C1, the order is G, C1, C2, P. source must be the list that holds poly. If target gives no
// node, the walk at that level stops and the polygon remains in source.
void poly_flatten_tree(body_poly* poly, plist* source, plist* target, int depth) {
    for (body_poly* p = poly; p;) {
        // Read before p is removed from its list below.
        body_poly* next = depth > 0 ? next_poly(p) : nullptr;
        if (body_poly* child = first_poly(&p->children)) poly_flatten_tree(child, &p->children, target, depth + 1);
        void* mem = plist_add(target);
        if (!mem) return;
        // A member-wise copy, taking over the line heads and the relations pointer. Its child list
        // is then started empty, as the children have been moved to target already.
        auto* copy = new (mem) body_poly(*p);
        plist_init(p->children.pool, &copy->children);
        plist_remove(source, p);
        p = next;
    }
}

void poly_best_match(const body_poly* poly, body_poly* candidate, float* best, body_poly** out) {
    best_match_walk(poly, candidate, best, out, match_unmarked);
}

void poly_best_match2(const body_poly* poly, body_poly* candidate, float* best, body_poly** out) {
    // Counted from the candidate the caller already holds, so a search continued over several
    // lists still breaks ties against it.
    size_t held = *out ? poly_boundary_segments(*out).size() : 0;
    segment_match_walk(poly_boundary_segments(poly), candidate, best, out, &held);
}

// Points at a whole x are kept in any case. Others need a point with exactly the same x, y and
// shift on another line.
bool corr_point_kept(const corr_data* first, const corr_data* line, const cor_pts* p) {
    if (whole(p->x)) return true;
    for (const corr_data* other = first; other; other = other->next) {
        if (other == line) continue;
        for (const cor_pts* q = other->points; q; q = q->next)
            if (q->x == p->x && q->y == p->y && q->shift == p->shift) return true;
    }
    return false;
}

// Trims each line from both ends up to the first kept point; points between kept ones stay,
// whatever the test would say of them. A point goes only when no other line has its equal, so
// trimming one line cannot change the outcome for another. A line can end up empty.
void trim_corr_ends(corr_data* first) {
    for (corr_data* c = first; c; c = c->next) {
        while (c->points && !corr_point_kept(first, c, c->points)) {
            cor_pts* gone = c->points;
            c->points = gone->next;
            // The new first point must have no predecessor: the trimming from the tail steps by
            // prev and would otherwise reach the freed point.
            if (c->points) c->points->prev = nullptr;
            std::free(gone);
        }
        cor_pts* tail = c->points;
        while (tail && tail->next) tail = tail->next;
        while (tail && !corr_point_kept(first, c, tail)) {
            cor_pts* back = tail->prev;
            (back ? back->next : c->points) = nullptr;
            std::free(tail);
            tail = back;
        }
        // Counted afresh after both trims, so the stored number agrees with the list, 0 for an
        // emptied line.
        int count = 0;
        for (cor_pts* p = c->points; p; p = p->next) ++count;
        c->values[corr_point_count_index] = count;
    }
}

// ---- record 106 ------------------------------------------------------------------------

std::vector<uint8_t> poly_encode(const body_poly* first, int* count, int* code) {
    *count = 0;
    *code = 0;
    tree_size size;
    // Must run on the unchanged tree right before encoding, as the buffer below gets exactly this
    // size. On failure the result is empty, *count is 0 and *code tells why.
    measure(first, &size);
    if (!size.fits) {
        *code = ERR_ARGUMENT;
        return {};
    }
    try {
        std::vector<uint8_t> out(size.bytes, 0);
        writer{std::span<uint8_t>(out).subspan(0, 4)}(poly_rec::count, static_cast<int32_t>(size.polygons));
        encode_tree(first, -1, out, 4);
        *count = size.polygons;
        return out;
    } catch (const std::bad_alloc&) {
        *code = ERR_MEMORY;
        return {};
    }
}

// Returns the number of polygons made, or -1 for a damaged record, with nothing created. Works in
// two passes: every block is parsed, then the polygons are made. list must be set up with its pool
// beforehand.
int poly_decode(std::span<const uint8_t> data, plist* list, plist_pool* point_pool, int* code) {
    *code = 0;
    int32_t count = 0;
    if (data.size() < 4) return -1;
    reader{data.subspan(0, 4)}(poly_rec::count, count);
    if (count == 0) return 0;
    if (count < 0 || count > poly_record_limit) return -1;
    std::vector<stored_poly> stored;
    try {
        stored.resize(static_cast<size_t>(count));
        size_t pos = 4;
        // Bytes after the last block are not looked at; poly_encode leaves zeros there when a
        // polygon claims more points than it has.
        for (stored_poly& p : stored)
            if (!parse_block(data, &pos, &p)) return -1;
    } catch (const std::bad_alloc&) {
        *code = ERR_MEMORY;
        // Nothing was made; *code sets this 0 apart from that of an empty record.
        return 0;
    }
    std::unordered_map<int32_t, body_poly*> made;
    int n = 0;
    try {
        for (const stored_poly& p : stored) {
            made_as result = make_polygon(p, list, point_pool, &made);
            // A polygon lacking some points is counted, since it is in the list. After a failure
            // those made so far stay there, and *code tells that the tree is incomplete.
            if (result != made_as::none) ++n;
            if (result != made_as::whole) {
                *code = ERR_MEMORY;
                break;
            }
        }
    } catch (const std::bad_alloc&) {
        err_set("xsec_getpoly", ERR_MEMORY, "Cannot create new polygon", nullptr);
        *code = ERR_MEMORY;
    }
    return n;
}

void xsec_putpoly(r3_handle handle, int count, body_poly* first) {
    constexpr const char* name = "xsec_putpoly";
    // Returns without touching the store, so a record already there remains. Otherwise count is
    // not used further: the number stored comes from walking the tree.
    if (count == 0) return;
    int walked = 0, code = 0;
    std::vector<uint8_t> data = poly_encode(first, &walked, &code);
    if (code == ERR_MEMORY) {
        err_set(name, code, " cannot allocate polygon data", nullptr);
        return;
    }
    if (code) {
        err_set(name, code, "The polygon tree is too large to store", nullptr);
        return;
    }
    // With no polygon in the tree, replace gets empty data instead of a lone zero count.
    if (walked == 0) data.clear();
    well_io::guarded(name, [&] {
        well_io::replace(handle, REC_XSEC_POLY, 1, 0, {}, data, name, "Error writing checkshot record");
    });
}

// Gives the number of polygons read; -1 when there is no record, it is empty or it is damaged; 0
// when the search or the read fails or more than one record is found.
int xsec_getpoly(r3_handle handle, plist_pool* poly_pool, plist_pool* point_pool, const void*, plist* list) {
    constexpr const char* name = "xsec_getpoly";
    int found = R3FIND(handle, REC_XSEC_POLY, 1, 0, nullptr);
    // The error is cleared, so the caller sees just the 0. A failed read further down leaves its
    // error traced instead.
    if (err_code() || found > 1) {
        err_clear();
        return 0;
    }
    if (found == 0) return -1;
    unsigned char* header = nullptr;
    unsigned char* data = nullptr;
    int header_length = 0, data_length = 0;
    int rc = R3READ(handle, REC_XSEC_POLY, 1, 0, &header, &header_length, &data, &data_length);
    std::free(header);
    if (rc != 0 || err_code()) {
        std::free(data);
        err_trace(name, "%s", "");
        return 0;
    }
    if (!data || data_length <= 0) {
        std::free(data);
        return -1;
    }
    // Reached only with data in hand; on the returns above, the pools and the list are as the
    // caller passed them. The pools come first, because the list is tied to poly_pool and decoding
    // draws on both.
    plist_pool_init(poly_pool, sizeof(body_poly), poly_pool_per_block);
    plist_pool_init(point_pool, sizeof(poly_point), point_pool_per_block);
    plist_init(poly_pool, list);
    int code = 0;
    int n = poly_decode(std::span<const uint8_t>(data, static_cast<size_t>(data_length)), list, point_pool, &code);
    // Decoding copies all it needs, so the buffer can go whatever the result.
    std::free(data);
    // This error sets a damaged record apart from a missing one, which also returns -1 but sets
    // none here.
    if (n < 0) err_set(name, ERR_CONTENT, "Damaged polygon record", nullptr);
    return n;
}
