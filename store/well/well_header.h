// A well's descriptive data in memory: the well header with its location
// blocks and location description list, and the attribute entries.
//
// These structures are filled in the caller's memory by the well-header
// editor library and stored field by field in well files, so their field
// order and text widths are fixed. A header owns its blocks and its list,
// the list owns its field array; all are allocated with the C allocator and
// released together by well_freeheader.
#pragma once
#include <cstdint>

constexpr float well_null_value = -9999.25f;
constexpr int loc_list_capacity = 16; // location fields a list holds at most

// One attribute: a field code and its value text.
struct ddinfo_entry {
    char code[20];  // "WELLNAME:", "KB:", ... or a five-character code and ':'
    char value[80]; // at most 79 characters
};

// One location description field.
struct loc_field {
    int32_t id;    // location field id of the system
    char code[20]; // the attribute code it came from
    char value[192];
};

// The location description list of a header.
struct loc_list {
    int32_t system;    // location system 1 to 14, -1 when not set
    int32_t count;     // used fields, 0 to 16
    loc_field* fields; // room for 16
};

// One block of further well attributes ("run").
struct well_loc_block {
    char text1[32];
    char text2[128];
    float value1;
    float value2;
    char text3[128];
    char text4[128];
    int32_t flag;
    float value3;
    float value4;
    float value5;
    char text5[32];
    char text6[32];
    float values[14];
};

struct well_header {
    char name[128];
    char operator_name[128];
    char uwi_api[64];
    char well_id[64];
    char loc_description[128];
    char comments[512]; // may hold two lines separated by CR LF
    char licence_date[32];
    char rig_release_date[32];
    int32_t units; // 0 feet, otherwise metres
    float value_a;
    float value_b;
    float kb;
    float ground_elevation;
    float td_drilled;
    float td_logged;
    char deepest_formation[64];
    int32_t symbol_id;
    char field_name[128];
    char pool_name[128];
    char zone_name[128];
    int32_t run_count; // entries of loc_blocks
    well_loc_block* loc_blocks;
    ::loc_list* loc_list; // the type named before the member takes its name
    float value_c;
    int32_t extra_int;
    double longitude;
    double latitude;
    int32_t units2;
    int32_t extra_flag2;
    int32_t extra_flag3;
    char extra_text1[32];
    char extra_text2[192];
};

// A new header with one block and an empty location list, null values set;
// none when memory runs out (nothing is left allocated, nothing reported).
well_header* well_newheader();
// A new zeroed header with only an empty location list (no blocks).
well_header* well_newheader_list();
// Releases the list's fields, the list, the blocks and the header.
void well_freeheader(well_header* header);

// Clears a block and sets its null values.
void well_clear_block(well_loc_block* block);
