// Walks over a cross section's body tree: stratigraphic relations per well
// gap, counting, linking nodes to correlation points, device coordinates,
// and which bodies use a correlation.
//
// A body (body_poly) keeps, beside its lithology (attribute), its single-gap
// flag in attr_ints[0] and four display attributes in attr_ints[1] and
// attr_floats[0..2]; a node (poly_point) keeps the correlation number it
// lies on in corr_key and its device x and y in i1 and i2.
#pragma once
#include "display/bodies/body_tolerance.h"
#include "display/bodies/cell_heads.h"
#include "display/bodies/xsec_view.h"

#include <cstdint>
#include <map>
#include <span>
#include <unordered_map>
#include <utility>
#include <vector>

constexpr int body_single_gap_slot = 0;   // body_poly::attr_ints

// A line's points by place and its segments by position, so that a node is
// found on its line in logarithmic time whatever the line's length.
// The depths the builder may round a point at a well to, by the bits of the
// point's place: from the least to the greatest of the points of lines there
// within the tolerance of it, or chained by such (the builder makes them one
// vertex).
using well_chains = std::unordered_map<uint64_t, std::pair<float, float>>;

class line_lookup {
  public:
    // With the section's well chains, a segment ending at a well passes
    // near a place that a segment from its other end to any depth of the
    // chain there passes near.
    explicit line_lookup(const corr_data* line, const well_chains* chains = nullptr);
    // The line's first point at the place (position, effective depth), or none.
    const cor_pts* point_at(float x, float e) const;
    // The left point of the line's first segment that passes within twice
    // the tolerance of the place, between its ends (see segment_under); or none.
    const cor_pts* segment_under(float x, float e, const body_tolerance& near_by) const;

  private:
    // A segment's positions, its number along the line, its left point and
    // its right one (the next that bounds bodies).
    struct span {
        float lo, hi;
        size_t order;
        const cor_pts* p;
        const cor_pts* q;
        std::pair<float, float> p_depths, q_depths;   // the depths each end may be rounded to
    };
    // The first point at each place, by the bits of the place: one array,
    // sorted once, rather than a map node a point.
    std::vector<std::pair<uint64_t, const cor_pts*>> points_;
    cell_heads point_of_place_;   // each place's entry in points_, by its mixed bits
    std::vector<span> by_lo_;                                // by smallest position
    std::vector<float> reach_;                               // the largest hi up to each of by_lo_
};

// The correlation points of a section by position and effective depth, for
// finding the points where several lines meet without walking every line,
// and each line's lookup.
struct body_point_index {
    // A point of a line by its place (position and effective depth).
    struct placed {
        float x, e;
        const cor_pts* p;
    };
    // The lines' points with a finite place, by place; those at one place
    // in the order of the lines and their points.
    std::vector<placed> at;
    std::unordered_map<int, const corr_data*> by_number;   // the first line of each number
    std::unordered_map<int, line_lookup> lookups;          // of the first line of each number
    body_tolerance near_by;                                 // of the section
    well_chains chains;                                     // of the section's usable points
    explicit body_point_index(const corr_data* lines);
    const corr_data* line(int number) const;
    const line_lookup* lookup(int number) const;
    // The points at the place.
    std::span<const placed> points_at(float x, float e) const;
};

// Relation arrays and single-gap flags of the tree from first (with single
// set: of that body alone). A closed body keeps an array it already has.
// With an index of the section's points, coinciding points are looked up.
void body_relations(body_poly* first, const xsec_view* view, int single,
                    const body_point_index* points = nullptr);
// The codes of a body's relation entries: 'T' where the correlation under
// the gap is a top, 'B' a base, else 'S'. With the lines, a node where
// several lines' points coincide takes the line that runs on along the
// body, and a node where lines cross takes its own line.
void body_relation_codes(body_poly* body, corr_data* lines = nullptr, const body_point_index* points = nullptr);
// Releases the relation arrays of the tree.
void body_free_relations(body_poly* first);
// Adds one to the counter per body and stores each body's node count.
void body_count_tree(int32_t* counter, body_poly* first);
// Device x and y of every node from its correlation point; with the view,
// a node where two lines cross (it has no point) is placed along its line.
void body_refresh_device_points(body_poly* first, const xsec_view* view = nullptr);
// The device place of a node where its line crosses another, between the
// line's points p and q: x where its position lies in the gap, y along the
// line's device segment.
void body_place_crossing(poly_point* node, const cor_pts* p, const cor_pts* q, const xsec_view* view);

// Where the place (position x, effective depth e) lies along the segment
// p..q, 0 at p and 1 at q. It is read along the segment's longer side,
// counted in the steps a float can take at its ends: a steep segment is
// read from depth, whose steps are then the finer, a flat one from position.
double segment_parameter(const cor_pts* p, const cor_pts* q, double x, double e);
// The same for the segment from (px, pe) to (qx, qe).
double segment_parameter(double px, double pe, double qx, double qe, double x, double e);
// The left point of the line's segment that passes within twice the
// section's tolerance of the place, between its ends; or none.
const cor_pts* segment_under(float x, float e, const corr_data* line, const body_tolerance& near_by);

// Links every node to the point of its correlation at its position and
// effective depth; a node where its line crosses another has no point and
// only has to lie on its line. A body with a node that finds neither gets the warning
// "Correlations and Bodies DO NOT match" (3005073) and the walk goes on
// with the next body. Returns the number of bodies warned about.
int body_link_points(body_poly* first, corr_data* lines);
// The same through an index of the lines' points made beforehand.
int body_link_points(body_poly* first, const body_point_index& lines);
// The same for a tree read with its section: checks it against the lines.
int body_check_links(body_poly* first, corr_data* lines);

// 1 when a node of the body lies on the line (a line without points: 0).
int body_touches_correlation(const body_poly* body, const corr_data* line);
// Appends the ids of the bodies of the tree that use points of the line
// with that number.
void bodies_of_correlation(const xsec_view* view, const body_poly* first, int number, std::vector<int32_t>* ids);
