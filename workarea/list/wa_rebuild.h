// Finding one entry of a list with all its fields, and rebuilding entries
// from the files they stand for: a well entry made again from its well file
// (with an identifier generated from its dictionary), the latitude and
// longitude fields of a well entry, and a well's identifier for the selector.
#pragma once
#include "store/well/well_file.h"
#include "workarea/list/workarea_list.h"

#include <string>
#include <vector>

// The first entry of the kind (0 to 9) whose file name (when given) or else
// name equals the wanted text, letter case aside; its head, position and
// fields in *head. False when there is none, or no usable list or folder.
bool wa_list_read(const char* folder, int kind, const char* name, const char* file,
                  wa_entry_head* head);

// The fields after FILENAME as (label with ':', trimmed value) pairs, labels
// cut to 19 characters and values to 79. Returns their number.
int wa_parse_fields(std::string_view text, wa_entry_head* head);

// A well's entry made anew from its file in the work-area folder: the
// dictionary is read again from the data-dictionary folder, a new
// identifier generated, and the info record, attributes and dictionary are
// written back before the entry is built. Empty when anything fails (the
// stack shown for an unreadable file, cleared otherwise).
wa_entry UpdateWAList(const char* file, const char* dd_folder, const char* folder);

// The first five attributes made again from the info record.
void wa_refresh_attributes(well_info* info, const data_dict& dict, std::vector<ddinfo_entry>& list);

// Appends "OLatitude:" and "OLongitude:" to a well entry from its file.
void update_well_latlong(wa_entry& entry, const char* folder);

// The identifier of a well file: 0, or -1 with a trace on the error stack.
int openwell(const char* path, std::string* identifier);
