// Filling closed cross-section bodies. A body's outline becomes device
// polylines, one per gap between two wells, plus rectangles that carry the
// body across each well column wherever no log track covers it; each
// polyline, with the outlines of the closed children that overlap it as
// holes, is cut into trapezoids between vertical lines through all segment
// end points; each trapezoid is filled with the pattern whose id is the
// body's lithology, in strips at most 160 device units wide, or with white
// when the lithology is undefined (below 0).
//
// Device points are the correlation points' device x and y, and the well
// columns' and tracks' edges, less the view's scroll offsets.
#pragma once
#include "display/bodies/xsec_view.h"
#include "platform/gdi/gdi.h"

#include <vector>

struct fill_set;

using fill_piece = std::vector<plat::point>;
using fill_pieces = std::vector<fill_piece>;

// One segment, its left end first (the smaller x); vertical ones are not kept.
struct fill_segment {
    int32_t lx = 0, ly = 0, rx = 0, ry = 0;
};

constexpr int fill_strip_width = 160;
constexpr int fill_strip_points = 256;   // at most, in one polygon handed on

// Fills the closed body with that id, or every closed body when the id is
// -1, with the view's well-column switches deciding the well-edge
// adjustment (0 without well columns, 1 with the first track only, else the
// one given). Nothing happens without a body tree.
void body_fill(plat::hdc dc, int body_id, xsec_view* view, float scale, const fill_set* set, int adjust);

// Walks the tree from first (children after their parent, then the next
// bodies) and fills each closed body that has the id, or every one for -1;
// returns 1 once the requested body was filled (its level is then left).
int body_fill_walk(plat::hdc dc, body_poly* first, const xsec_view* view, int body_id, float scale,
                   const fill_set* set, int adjust);

// Fills one body; faults under "fill_main_polygon".
void fill_main_polygon(plat::hdc dc, const xsec_view* view, const body_poly* body, int body_id, float scale,
                       const fill_set* set, int adjust);

// The device pieces of a body's outline (gap polylines, then well-column
// rectangles), each clipped to the plot box and closed. Out of memory:
// 1000002 under "body_outline_pieces" and no pieces.
fill_pieces body_outline_pieces(int whole_column, const body_poly* body, const xsec_view* view, int adjust);

// Adds the rectangles that carry the body across well `well` (0 = the
// first well) to the pieces.
void body_well_rects(int whole_column, int well, fill_pieces* pieces, const plist* top, const plist* bottom,
                     const xsec_view* view, int adjust);

// Appends the segments of points first .. last: 1, or -1 after 1000002
// under "pt2polyline". Nothing to do (last <= 0): 1.
int pt2polyline(std::vector<fill_segment>* segments, const plat::point* points, int first, int last);
// The same into a fixed array of capacity segments: the new count, or -1
// (nothing added) when they would not fit.
int points_to_segments(fill_segment* segments, int count, int capacity, const plat::point* points, int first,
                       int last);

// Fills an x-monotone polygon in vertical strips of at most 160 units; a
// strip that would hold more than 256 points is cut narrower. Returns 0, or
// -1 when a strip one unit wide still holds too many (1000004 under
// "fill_strips"; the strips before it are drawn).
int fill_strips(plat::hdc dc, int count, const plat::point* points, float scale, int pattern, const fill_set* set);

// Fills a polygon with white.
void fill_white_polygon(plat::hdc dc, int count, const plat::point* points);

// Appends the point unless it repeats the last one.
void polyline_add_point(fill_piece* piece, int x, int y);
