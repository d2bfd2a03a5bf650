// Body polygons of a cross section: the areas between correlation lines that
// the display's body builder makes, each with a top and a bottom line of
// points lying on correlation lines, carried attributes and child polygons;
// the geometric tests and clean-ups the builder calls; and their record in
// the cross-section file (kind 106, key 1, subkey 0, data part only).
//
// Positions across the section are x values in which the wells stand at
// whole numbers; heights compare by the effective value y - shift, and
// "above" means a greater effective value. Equality is exact unless a
// tolerance is named.
//
// Polygons and points are elements of pooled lists (store/base/plist.h): every
// polygon list of one tree (the top level and each child list) draws from
// one polygon pool, every point line from one point pool. A polygon owns
// its relation array (C allocator); the display's poly_free_tree releases
// a tree.
#pragma once
#include "store/records/field_layout.h"
#include "store/base/plist.h"
#include "store/records/record_store.h"
#include "store/xsection/xsec_records.h"

#include <compare>
#include <cstdint>
#include <span>
#include <vector>

// The pointer comes last so that the point takes 32 bytes, no padding:
// a large section's trees hold millions of them.
struct poly_point {
    int32_t corr_key;     // key of the correlation line the point lies on
    float x;
    float y;              // copied from the correlation point's value
    float shift;          // copied from the correlation point's shift
    int32_t i1, i2;       // copied from the correlation point by the builder
    cor_pts* point;       // the point of that line it stands for, or none
};

struct strat_relation {
    float key;            // a whole number
    float value;
    char flag;
};

struct body_poly {
    int32_t simple;             // 1: a simple body between consecutive wells
    int32_t id;                 // unique, from the caller's counter
    int32_t attribute;          // -2 when none
    int32_t relation_count;
    strat_relation* relations;  // relation_count, owned, or none
    int32_t attr_ints[2];
    float attr_floats[3];
    int32_t point_total;        // top plus bottom points, as the builder keeps it
    plist top;                  // poly_point, left to right as built
    plist bottom;
    plist children;             // body_poly, same pool as this polygon's list
};

constexpr int poly_pool_per_block = 10;
constexpr int point_pool_per_block = 20;
constexpr int poly_record_limit = 1500;   // polygons, relations and points per line
constexpr int poly_no_attribute = -2;
// The int of a correlation point that marks it as taken (poly_best_match).
constexpr int cor_marker_index = 0;

// Record 106: the polygon count, then one block per polygon in depth-first
// order (a polygon, its children each followed by their own, then its next
// sibling). A block is the head, the relations, the middle, the top points
// (count first) and the bottom points (count first).
namespace poly_rec {
using layout::field;
using layout::ftype;
inline constexpr field count{0, 4, ftype::i32, "polygon count"};
inline constexpr int head_size = 20;
inline constexpr field parent{0, 4, ftype::i32, "parent id"};
inline constexpr field simple{4, 4, ftype::i32, "simple flag"};
inline constexpr field id{8, 4, ftype::i32, "id"};
inline constexpr field attribute{12, 4, ftype::i32, "attribute"};
inline constexpr field relations{16, 4, ftype::i32, "relation count"};
inline constexpr field head[] = {parent, simple, id, attribute, relations};
static_assert(layout::table_fits(head, head_size));
inline constexpr int relation_size = 9;
inline constexpr field rel_key{0, 4, ftype::f32, "relation key"};
inline constexpr field rel_value{4, 4, ftype::f32, "relation value"};
inline constexpr field rel_flag{8, 1, ftype::i8, "relation flag"};
inline constexpr field relation[] = {rel_key, rel_value, rel_flag};
static_assert(layout::table_fits(relation, relation_size));
inline constexpr int middle_size = 28;
inline constexpr field attr_ints{0, 8, ftype::i32, "attribute ints"};
inline constexpr field attr_floats{8, 12, ftype::f32, "attribute floats"};
inline constexpr field point_total{20, 4, ftype::i32, "point total"};
inline constexpr field top_count{24, 4, ftype::i32, "top point count"};
inline constexpr field middle[] = {attr_ints, attr_floats, point_total, top_count};
static_assert(layout::table_fits(middle, middle_size));
inline constexpr int point_size = 16;
inline constexpr field pt_key{0, 4, ftype::i32, "correlation key"};
inline constexpr field pt_x{4, 4, ftype::f32, "x"};
inline constexpr field pt_y{8, 4, ftype::f32, "y"};
inline constexpr field pt_shift{12, 4, ftype::f32, "shift"};
inline constexpr field point[] = {pt_key, pt_x, pt_y, pt_shift};
static_assert(layout::table_fits(point, point_size));
inline constexpr field bottom_count{0, 4, ftype::i32, "bottom point count"};
inline constexpr int fixed_size = head_size + middle_size + 4;   // 52
} // namespace poly_rec

// ---- model and geometry --------------------------------------------------------------

body_poly* init_poly(plist_pool* point_pool, plist_pool* child_pool, plist* list, int* id_counter);
void poly_refresh_points(plist* list);
void poly_remove_loops(plist* list);
int poly_is_flat(const body_poly* poly);
// The same where top and bottom may lie the depth given apart (a section's
// depth tolerance): thinner than that, a body is no body at any depth scale.
int poly_is_flat(const body_poly* poly, double depth_tolerance);
int poly_is_simple_body(const body_poly* poly);
// The same where the first segments of its top and bottom lines leaving one
// place must differ in slope (effective depth per position) by this much;
// 0.001 above.
int poly_is_simple_body(const body_poly* poly, double slope_tolerance);
int poly_starts_closed(const plist* line);
int poly_same_point(const poly_point* a, const poly_point* b);
int point_above_line(const poly_point* a, const poly_point* b, const poly_point* c, int flag);
int poly_end_conflict(const plist* list, const poly_point* point);
void poly_close_ends(plist* list, const plist* line);
void poly_split_runs(plist* list, plist* line, plist_pool* child_pool, plist_pool* point_pool, int* id_counter);
void poly_count_points(const void* unused, const plist* line, int* lead, int* run);
body_poly* poly_find_nearest(plist* list, int corr_a, float x, int corr_b, int flag);
void poly_flatten_tree(body_poly* poly, plist* source, plist* target, int depth);
void poly_best_match(const body_poly* poly, body_poly* candidate, float* best, body_poly** out);
// The second match scores the share of the polygon's boundary segments that
// coincide with segments of a candidate's boundary (top or bottom line) and
// walks every candidate: the best match wins (see poly_better_match).
void poly_best_match2(const body_poly* poly, body_poly* candidate, float* best, body_poly** out);

// One segment of a polygon's boundary: two consecutive points of its top or
// bottom line, by x and effective value, the smaller (x, value) first.
struct poly_segment {
    float x0, e0, x1, e1;
    auto operator<=>(const poly_segment&) const = default;
};
// The polygon's boundary segments, sorted; segments of no length are left out.
std::vector<poly_segment> poly_boundary_segments(const body_poly* poly);
// The share of the first set's segments that the second set holds too.
float poly_segment_share(const std::vector<poly_segment>& mine, const std::vector<poly_segment>& theirs);
// Whether a candidate with this score and segment count matches better than
// the best so far: the higher share wins; at an equal share the candidate
// with fewer segments of its own, the one closer to the polygon's outline.
bool poly_better_match(float score, size_t segments, float best, size_t best_segments);
void trim_corr_ends(corr_data* first);
// Whether trim_corr_ends keeps the line's point: it stands on a well, or
// another of the lines from first has a point at the very same place.
bool corr_point_kept(const corr_data* first, const corr_data* line, const cor_pts* p);

// ---- record 106 ------------------------------------------------------------------------

// The data part of the tree from the first top-level polygon and its
// siblings, sized from the tree itself; none when the tree does not fit the
// record (more than 1500 polygons, relations or points of a line: 1000004
// in *code) or memory runs out (1000002).
std::vector<uint8_t> poly_encode(const body_poly* first, int* count, int* code);
// Builds the tree of a data part into the list (bound to the polygon pool)
// with points from the point pool: the number of polygons, -1 for a damaged
// or excessive record (nothing is then created), or the number made before
// memory ran out (1000002 in *code).
int poly_decode(std::span<const uint8_t> data, plist* list, plist_pool* point_pool, int* code);

void xsec_putpoly(r3_handle handle, int count, body_poly* first);
int xsec_getpoly(r3_handle handle, plist_pool* poly_pool, plist_pool* point_pool, const void* unused, plist* list);
