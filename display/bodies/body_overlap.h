// The areas of two bodies and what they cover in common. A body is the
// region between its top and bottom lines, both running with increasing
// position, so two bodies are compared stretch by stretch along the
// section: between consecutive ends of their segments each line is one
// straight piece.
#pragma once
#include "store/xsection/body_polygons.h"

#include <vector>

// A segment of a body's outline (ends ordered as poly_boundary_segments
// gives them) and whether it lies on the body's top line.
struct outline_piece {
    poly_segment segment;
    bool top;
};

// Areas in position times effective depth: of each body, and what both
// cover.
struct body_areas {
    double first, second, common;
};
// The areas of two outlines; pieces straight down (at a well, or a step)
// bound no stretch and are passed over.
body_areas areas_of(const std::vector<outline_piece>& a, const std::vector<outline_piece>& b);
