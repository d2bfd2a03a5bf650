// A whole cross section in memory (xs_dat): its own records, its wells, its
// correlation lines and body polygons; read from a cross-section file in one
// step, written back in one step, released in one step.
//
// An xs_dat is made by open_cross_section, owned by its caller, written by
// build_cross_section and released only by free_cross_section. Its polygon
// tree and correlation points are released through the display routines
// when those are registered (store/xsection/xsec_display.h).
#pragma once
#include "store/xsection/body_polygons.h"
#include "store/well/dd_codec.h"
#include "store/base/plist.h"
#include "store/well/well_header.h"
#include "store/xsection/xsec_records.h"
#include "store/xsection/xsec_well_parms.h"
#include "store/xsection/xsec_wells.h"

#include <cstdint>
#include <vector>

// View settings of the display programs; open_cross_section sets defaults.
struct xs_view {
    int32_t ints[11];
    float group1[5];
    float group2[5];
    float tail[5];
};

struct xs_dat {
    xsec_info info{};
    corr_data* correlations = nullptr;
    std::vector<xs_well> well_ptr;          // one per well slot
    rnd_annot* rnd_annots = nullptr;
    int32_t rnd_count = 0;
    int32_t well_count = 0;                 // copy of the info's well count
    int32_t corr_count = 0;
    float elev_top = 0, elev_base = 0;      // highest curve top, lowest curve base, as elevations
    float elev_top_copy = 0, elev_base_copy = 0;
    float value2_min = 0, value2_max = 0;   // range of the wells' info value 2
    xs_view view{};
    int32_t words[30] = {};
    int16_t body_fills[xsec_body_fill_max] = {};   // -1 when not read
    int32_t body_count = 0;                 // also the number of body polygons
    xsec_well_parms* parms = nullptr;
    int32_t parm_count = 0;
    ddinfo_entry* db = nullptr;
    int32_t db_count = 0;
    data_dict dict{};
    plist polygons{};
    plist_pool poly_pool{};
    plist_pool point_pool{};
    char comment[xsec_comment_size] = {};
    char** tops_sources = nullptr;
    int32_t tops_source_count = 0;
};

// Reads the whole file into a new cross section (an old revision is read
// without converting it). Sets *out; none with the fault on the stack.
void open_cross_section(const char* path, xs_dat** out);
// Writes the cross section into the file, creating it when there is none.
// Faults on the stack, traced under "build_cross_section()".
void build_cross_section(const char* path, xs_dat* xs);
// Releases the cross section and clears the caller's pointer.
void free_cross_section(xs_dat** xs);

// The well parameter record of the cross section: 1, or 0 with a fault on
// the stack (writer); 1 when blocks were read, 0 otherwise (reader).
int xsec_put_parms(r3_handle handle, const xs_dat* xs);
int ReadParameterRecord(r3_handle handle, xs_dat* xs);
