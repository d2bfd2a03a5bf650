// The column lists of the data-type pages: a combo box per column field
// that offers the field numbers "1", "2", ... of the section's first data
// line. A list offers every field up to dt_column_list_limit, as many as
// the cross-reference takes and more than any real log file holds (array
// logs have hundreds of curves); a line of millions of fields still costs
// no more than the line itself, and a field past the limit is reached by
// typing its number into the list's field.
#pragma once
#include "platform/types.h"

#include <cstdint>

constexpr int32_t dt_column_list_limit = 10000;

// Empties the list and offers fields 1 .. field_count (at most the limit);
// typing is taken when there are more.
void dt_fill_column_list(plat::hwnd combo, int32_t field_count);
// Shows field `field` (counted from 0): its entry, or its typed number
// when it lies past the list; nothing for a negative field.
void dt_show_column(plat::hwnd combo, int32_t field);
// The field (counted from 0) the list shows, picked or typed; dt_unset
// (-1) when it shows none or a text that names no field of field_count.
int32_t dt_shown_column(plat::hwnd combo, int32_t field_count);
