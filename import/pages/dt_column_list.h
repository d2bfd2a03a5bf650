// The column lists of the data-type pages: a combo box per column field
// that offers the field numbers "1", "2", ... of the section's first data
// line. A list offers the first dt_column_list_limit fields only, so that a
// line of millions of fields costs no more than the line itself; a field
// past them is reached by typing its number into the list's field.
#pragma once
#include "platform/types.h"

#include <cstdint>

constexpr int32_t dt_column_list_limit = 300;

// Empties the list and offers fields 1 .. field_count (at most the limit);
// typing is taken when there are more.
void dt_fill_column_list(plat::hwnd combo, int32_t field_count);
// Shows field `field` (counted from 0): its entry, or its typed number
// when it lies past the list; nothing for a negative field.
void dt_show_column(plat::hwnd combo, int32_t field);
// The field (counted from 0) the list shows, picked or typed; dt_unset
// (-1) when it shows none or a text that names no field of field_count.
int32_t dt_shown_column(plat::hwnd combo, int32_t field_count);
