// Making the list of a work-area folder that has none: one entry for every
// data dictionary of the data-dictionary folder.
#pragma once
#include "workarea/list/workarea_list.h"

#include <vector>

// The dictionary entries for a new list, in name order. Unreadable
// dictionaries are passed over.
std::vector<wa_entry> wa_list_dictionaries(const std::string& dd_folder);

// Creates the folder's workarea.lst. The outcome is on the error stack:
// 1000500 when the folder takes no new file, 1000009 when there is no
// dictionary to list (no list is then left behind). A list that another
// process made meanwhile is kept as it is, never overwritten.
void create_work_area(const char* folder);
