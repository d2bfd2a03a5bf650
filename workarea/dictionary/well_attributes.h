// Conversions between a well header and its attribute list.
//
// A well's descriptive data lives in two forms: the header (fixed named
// fields, location blocks, a location description list) and the flat
// attribute list laid out after the location system's data dictionary. The
// location-specific half of each conversion is the system's field map
// (workarea/dictionary/location_systems.h); this unit chooses the map and handles the
// five general attributes every list begins with.
#pragma once
#include "store/well/dd_codec.h"
#include "store/well/well_file.h"
#include "store/well/well_header.h"
#include "workarea/dictionary/location_systems.h"

// The five general attributes, at indexes 0 to 4 of every list built here.
constexpr const char* ddinfo_general_codes[5] = {
    "WELLNAME:", "KB:", "KB_UNITS:", "LONGITUDE:", "LATITUDE:"};

// A new attribute list of 100 entries: the general attributes, then the
// location fields and header codes of the header's system. Stores the number
// of entries used (0 for a header without a system) in *count. None on
// failure (1000002 under "transfer_to_ddinfo"; *count not written). The
// caller releases the list with free().
ddinfo_entry* transfer_to_ddinfo(const well_header* header, int* count);

// Copies the header's identity into the well's info record: name (40
// characters), identifier (27), KB, units, latitude, longitude and the
// symbol id. The dictionary name and the other fields stay.
void header_to_wellinfo(const well_header* header, well_info* info);

// Fills an existing header from the info record and the attribute list: the
// identity from the info record, null values, one cleared location block,
// then the mapped header fields of the header's location system. The
// general attributes of the list are not read.
void ddinfo_to_header(const well_info* info, int count, const ddinfo_entry* list,
                      well_header* header);

// A new header from the info record and the attribute list; its location
// system follows the info record's dictionary name, which is upper-cased in
// place. None on failure (1000002 under "transfer_from_ddinfo"). The caller
// releases it with well_freeheader.
well_header* transfer_from_ddinfo(well_info* info, const ddinfo_entry* list, int count);

// For a header saved as a new well: loads the system's dictionary from the
// data-dictionary folder (DATA_DICT_PATH of [K47]) into `dict` (its old
// arrays released; a null `dict` uses one of its own, released on return),
// writes the dictionary name, well name and identifier into the info record,
// and returns the header's attribute list with its count. `filename`
// (dd_filename_size bytes) receives a new well file name for the work-area
// `folder`, or is empty. Faults (the folder setting, the dictionary, the
// name) stay on the error stack; the list is still returned when it could
// be built. A dictionary that could not be loaded leaves its own error and
// no name is made from it.
ddinfo_entry* build_well_ddinfo(const well_header* header, well_info* info, data_dict* dict,
                                int* count, const char* folder, char* filename);
