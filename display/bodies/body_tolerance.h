// How close two places of a cross section must lie to be one place for its
// bodies: a share of the section's position range and of its depth range
// (effective depths), never less than two steps a float takes at the
// section's largest values, so that the same section builds the same bodies
// whatever its units. A section from well 1 to well 3 and 500 feet deep
// takes places within 1e-5 in position and 1e-3 in depth for one.
#pragma once
#include "display/bodies/xsec_view.h"

struct body_tolerance {
    double position = 1e-5;
    double depth = 1e-3;
    body_tolerance times(double k) const { return {position * k, depth * k}; }
};

// The tolerance of the lines' finite points.
body_tolerance body_tolerance_of(const corr_data* lines);
// Whether every number of the point that places it is finite.
bool body_point_finite(const cor_pts* p);
