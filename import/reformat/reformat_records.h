// Helpers of the tops builder, shared with its tests.
#pragma once
#include "store/well/well_records.h"

#include <cstddef>

// Removes leading and trailing blanks (not TABs) in place, working on the
// first 63 characters; the new length.
size_t trim_blanks(char* text);

// The occurrence number of the top at index: 1 plus the number of earlier
// tops of the set whose names are equal ignoring case.
int count_top_duplicates(const tops_set& tops, size_t index);
