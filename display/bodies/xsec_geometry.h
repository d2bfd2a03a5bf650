// Small routines of the cross-section body code that the record layer also
// needs: releasing a body polygon tree, walking and releasing correlation
// lines and points, and linear interpolation. xsec_geometry_register hands
// them to the record layer (store/xsection/xsec_display.h); the program calls it once
// before it reads or writes cross sections.
#pragma once
#include "store/xsection/body_polygons.h"
#include "store/xsection/xsec_records.h"

// Releases the polygon and every polygon after it in the list: for each its
// relation array, its top and bottom point lines and, recursively, its
// children; then the polygon leaves the list. Nothing happens for none.
void poly_free_tree(plist* list, body_poly* first);
// The correlation line n steps along the chain from first; the last line
// when the chain is shorter, none when first is none.
corr_data* get_nth_cor(corr_data* first, int n);
// Frees a chain of correlation points, following the next links.
void free_cor_pts(cor_pts* first);
// y0 + (y1 - y0) / (x1 - x0) x (x - x0), worked in extended precision.
double lerp(double x0, double y0, double x1, double y1, double x);

void xsec_geometry_register();
