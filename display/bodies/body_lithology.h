// Finding the body under the cursor and giving bodies a lithology. A body's
// lithology is also recorded in the lithology slots of the correlation
// points on its outline, one slot per body that uses the point, so that it
// can be found again from the points (body_common_lith).
#pragma once
#include "display/bodies/xsec_view.h"

// The innermost closed body whose outline holds the device point (given
// in the section's device units, scroll offsets included), or none; a point
// on a well column is in no body.
body_poly* body_at_point(body_poly* first, const xsec_view* view, int x, int y);

// Gives the body under the last click the lithology: 1, or 0 with a
// warning (3005073 without correlations, 3005075 without a body there).
// Each point of its outline records the value in its first free slot; a
// point whose ten slots are taken does not record it, and values already
// there stay, since other bodies and later rebuilds may still use them.
int define_body_lith(xsec_view* view, int value);
// Clears the lithology of the body under the last click: 1, or 0 with a warning.
int undefine_body_lith(xsec_view* view);

// For each closed body of the tree: the first value that stands in a slot
// of every point of its outline becomes its lithology (with the mapping
// flag, the table's entry for that value when the table has one).
void body_common_lith(int mapping, body_poly* first, const int32_t* table, int table_size);
