// Correlation lines of a cross section as a whole: their release and their
// order by depth. Both use the display's correlation routines
// (store/xsection/xsec_display.h); ordering needs them registered.
#pragma once
#include "store/xsection/xsec_records.h"

// Frees every line of the chain with its points.
void free_correlations(corr_data* first);
// Compares the raw values (not shifted) of two lines where their x ranges
// overlap, at the first place they differ: 1 when a's value is the greater
// there, -1 when b's is, 0 when they never differ, do not overlap, or are
// the same line.
int cor_compare_depth(const corr_data* a, const corr_data* b);
// Orders the first n lines by rising value, exchanging the lines' contents
// (stored fields and point chains) while the chain links stay; *current (a
// line number counted from 1) follows its line. Returns first; none, with
// the fault on the stack, when the display routines are not registered.
corr_data* sort_cor(int n, corr_data* first, int32_t* current);
