// Copies of correlation lines for the body builder, which trims and sorts
// its own copy and leaves the section's lines alone; and the numbering of
// the lines that body nodes refer to.
#pragma once
#include "display/bodies/xsec_view.h"

// Numbers the lines 0, 1, 2 ... in list order.
void number_correlations(corr_data* first);
// A copy of the section's lines, or none (also while a fault stands on
// the error stack; out of memory: 1000002 under "dup_correlations()").
corr_data* dup_correlations(const xs_dat* xs);
// A copy of the list with its points, or none (1000002 under "dup_corr_info()").
corr_data* dup_corr_info(const corr_data* first);
// A copy of the points, linked afresh, or none (1000002 under "dup_cor_pts()").
cor_pts* dup_cor_pts(const cor_pts* first);
