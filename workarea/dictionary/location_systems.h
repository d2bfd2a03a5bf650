// Location systems and their field maps.
//
// Each location system has a data dictionary of its own and so its own
// attribute codes. A system's map says which codes carry which well-header
// fields (both ways), which codes become location description fields with
// which ids, and where each location field sits on the system's location
// form. The three families of conversions (header maps, attribute writers,
// list readers) are one table-driven routine each; the per-system names
// below choose the table.
#pragma once
#include "store/well/well_header.h"

#include <span>

constexpr int loc_system_count = 14;
constexpr int ddinfo_list_capacity = 100; // entries of every attribute list built here
constexpr int loc_label_size = 23;        // a location field label and its NUL

enum loc_system_number : int32_t {
    LOC_CDN_NTS = 1,
    LOC_CDN_FPS = 2,
    LOC_CDN_PAP = 3,
    LOC_CDN_TWP = 4,
    LOC_SYSTEM_5 = 5, // no dictionary of its own: handled as LOC_INT_INT
    LOC_INT_INT = 6,
    LOC_INT_ANS = 7,
    LOC_SMERVOK = 8,
    LOC_USA_GCO = 9,
    LOC_USA_SAP = 10,
    LOC_USA_SCP = 11,
    LOC_USA_TWP = 12,
    LOC_USA_WTX = 13,
    LOC_WELLNAME = 14,
};

// A location system as the import utility lists it: the dictionary name
// (also the base name of its `.ddx`) and the text shown for it.
struct loc_system {
    int32_t number;
    const char* dict_name;
    const char* display;
};

// The fourteen dictionaries in the order of their names ("wint_itl" is a
// second name of system 6).
extern const loc_system loc_systems[loc_system_count];

// The dictionary written for a system number (5 and 6 give "wint_int"); none
// outside 1 to 14.
const char* loc_system_dict_name(int32_t number);

// ---------------------------------------------------------------- the maps

// Header fields a system's codes carry.
enum class loc_header_slot {
    ident, // identification code, always written empty
    td_logged,
    text1, // first location block
    deepest_formation,
    operator_name,
    text4, // first location block
    uwi_api,
    value_c,
    comments_first,  // first comment line
    comments_second, // second comment line
    comments_whole,  // the whole comments in one code
    loc_description,
};

enum : unsigned {
    loc_read = 1,        // the header map reads it
    loc_write = 2,       // the attribute writer emits the field's value
    loc_write_empty = 4, // the attribute writer emits it with an empty value
};

struct loc_header_code {
    loc_header_slot slot;
    const char* code;
    unsigned use;
};

// A location field id with its code (none when the id has a place on the
// form but no code) and its label and place.
struct loc_code {
    const char* code;
    int32_t id;
    const char* label;
    int32_t row;
    int32_t column;
};

struct loc_field_map {
    int32_t system;
    std::span<const loc_header_code> header_codes; // in the writer's order
    std::span<const loc_code> loc_codes;
};

// The map of a system 1 to 14 (5 has the header codes of 6 and no location
// codes); none otherwise.
const loc_field_map* loc_field_map_of(int32_t system);

// ---------------------------------------------------------------- generic forms

// Header map: writes the mapped header fields from the attribute list.
void loc_apply_header_map(int32_t system, well_header* header, int count, const ddinfo_entry* list);
// Attribute writer: from index 5 on, the location fields and then the header
// codes; returns the number of entries in use in the whole list (which has
// room for 100).
int loc_write_attributes(int32_t system, const loc_list* locations, ddinfo_entry* list,
                         const well_header* header);
// List reader: location fields from the attribute list (at most 16); sets
// the count and returns 0.
int loc_read_list(int32_t system, int count, const ddinfo_entry* list, loc_list* locations);

// Label (at most 22 characters), row and column of a location field on the
// system's form; empty and 0, 0 for an unknown pair.
void loc_field_layout(int32_t system, int32_t id, char* label, int32_t* row, int32_t* column);

// ---------------------------------------------------------------- per system

#define FW_LOC_SYSTEM(name)                                                                        \
    void ddinfo_to_header_##name(well_header* header, int count, const ddinfo_entry* list);        \
    int header_to_ddinfo_##name(const loc_list* locations, ddinfo_entry* list,                     \
                                const well_header* header);                                        \
    int ddinfo_to_loclist_##name(int count, const ddinfo_entry* list, loc_list* locations);

FW_LOC_SYSTEM(wcdn_nts)
FW_LOC_SYSTEM(wcdn_fps)
FW_LOC_SYSTEM(wcdn_pap)
FW_LOC_SYSTEM(wcdn_twp)
FW_LOC_SYSTEM(wint_int)
FW_LOC_SYSTEM(wint_ans)
FW_LOC_SYSTEM(wsmervok)
FW_LOC_SYSTEM(wusa_gco)
FW_LOC_SYSTEM(wusa_sap)
FW_LOC_SYSTEM(wusa_scp)
FW_LOC_SYSTEM(wusa_twp)
FW_LOC_SYSTEM(wusa_wtx)
FW_LOC_SYSTEM(wellname)
#undef FW_LOC_SYSTEM

// System 5's own list reader: the codes of system 6 into the ids 1085,
// 1086, 1087 and 1089. No dispatcher chooses it.
int ddinfo_to_loclist_sys5(int count, const ddinfo_entry* list, loc_list* locations);
