// Adding an item (well, cross section, dictionary, wavelet, model) to a
// work area's list: the entry that stands for the same item is replaced,
// otherwise the new one is appended; well entries carry the well's UWI/API
// and whether they are the active well of that UWI/API. The name of the
// last item added is left in REFORMAT/NEW_WAENTRY of the settings.
#pragma once
#include "workarea/list/workarea_list.h"

#include <string>
#include <vector>

struct data_dict;
struct well_header;

// Adds the item, creating the list when the folder has none; also adds the
// entry of a well's or cross section's dictionary when the data-dictionary
// folder holds it, in the same rewrite of the list: both are listed or,
// after a failure, neither. Always 0: a failure leaves its fault on the
// error stack.
int add_wa_entry(int kind, const char* name, const char* file, const char* dict_name,
                 const char* folder, const std::vector<ddinfo_entry>* list, const data_dict* dict,
                 const well_header* header);

// Adds one entry. Returns 0 with, for kinds 0 and 1, the title of the
// entry's dictionary in *title (empty for other kinds), or -1 with the fault
// on the error stack.
int add_wa_entry_file(const char* folder, const data_dict* dict, int kind, const char* name,
                      const char* file, const char* type, const std::vector<ddinfo_entry>* list,
                      const well_header* header, std::string* title);

// The attribute list stored in a well (kind 1) or cross-section file; false
// when the file cannot be opened or holds none.
bool wa_read_file_db(const char* path, int kind, std::vector<ddinfo_entry>* list);

// True when one of the first `count` entries is a well entry, other than one
// of the file to ignore, that stands for the UWI/API.
bool wa_uwi_taken(const std::vector<wa_entry>& entries, size_t count, const char* uwi,
                  const char* ignore_file);
bool wa_entry_shares_uwi(std::string_view entry, const char* uwi, const char* ignore_file);
