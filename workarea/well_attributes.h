// Conversions between a well header and its attribute list.
//
// A well's descriptive data lives in two forms: the header (fixed named
// fields, location blocks, a location description list) and the flat
// attribute list laid out after the location system's data dictionary. The
// location-specific half of each conversion is the system's field map
// (workarea/location_systems.h); this unit chooses the map and handles the
// five general attributes every list begins with.
#pragma once
#include "store/well_header.h"
#include "workarea/location_systems.h"

// The five general attributes, at indexes 0 to 4 of every list built here.
constexpr const char* ddinfo_general_codes[5] = {"WELLNAME:", "KB:", "KB_UNITS:", "LONGITUDE:",
                                                 "LATITUDE:"};

// A new attribute list of 100 entries: the general attributes, then the
// location fields and header codes of the header's system. Stores the number
// of entries used (0 for a header without a system) in *count. None on
// failure (1000002 under "transfer_to_ddinfo"; *count not written). The
// caller releases the list with free().
ddinfo_entry* transfer_to_ddinfo(const well_header* header, int* count);
