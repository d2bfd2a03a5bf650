// The wells of a cross section in memory and in the cross-section file.
// A cross-section file keeps a full copy of each well: its records stand
// under the well's slot as subkey, its synthetic and time-depth curves under
// slot x 100 + 9999 and its SEG-Y references under slot x 100 + 9998.
// read_well_data fills an xs_well from one slot, save_well_data writes it
// back, free_xsec_well releases what it holds.
#pragma once
#include "store/records/record_store.h"
#include "store/synthetics/p9_records.h"
#include "store/well/curve_records.h"
#include "store/well/well_display_records.h"
#include "store/well/well_file.h"
#include "store/well/well_header.h"
#include "store/well/well_records.h"
#include "store/well/well_segy_refs.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// One curve of a cross-section well: the curve in depth and, for synthetic
// and reflectivity curves, its copy in time.
struct xs_curve {
    float display[2] = {};     // the descriptor's values 3 and 4
    well_log log;              // first copy: in depth
    well_log second;           // second copy: in time (synthetics), else cleared
    int32_t synth_index = -1;  // synthetic information entry, -1 for none
    int32_t segy_slot = -1;    // entry of the well's SEG-Y references
    int32_t copy = 0;          // 1 for a reversed copy made on reading
    int32_t type() const { return log.type; }
};

// The parameters of one synthetic of a well, as its P9 record holds them.
struct synth_info {
    p9_record p9;
    int32_t instance = 0;      // the synthetic's instance: the record's key
    int32_t used = 1;
    int32_t amp_low = 0, amp_high = 0;
};

struct xs_well {
    well_info info{};
    std::vector<xs_curve> curves;
    std::unique_ptr<tops_set> tops;
    std::unique_ptr<tvd_data> tvd;
    std::unique_ptr<cshot_set> active_cshot;   // copy of the active set
    float value2 = 0;                          // working copy of the info's value 2
    char text[1024] = {};                      // text record 79, at most 1023 characters
    std::vector<int32_t> track_control;        // one per curve, cleared on reading
    std::unique_ptr<deviation> survey;
    well_header* header = nullptr;             // owned, released with well_freeheader
    std::unique_ptr<cshot_list> cshots;
    int32_t amp_low = 0, amp_high = 0;
    // Fills between curves. A fill whose int 3 is above 1 holds, after
    // reading, the name of its first curve in unstored_a and the index of
    // its second curve in the curve array in unstored_b[0] (-1 for none).
    std::vector<crv_fill> fills;
    std::optional<std::string> ann_header, ann_footer;   // records 71 and 72
    std::vector<synth_info> synth;
    std::vector<segy_ref> segy;                // at each seismic curve's SEG-Y slot

    xs_well() = default;
    xs_well(xs_well&& other) noexcept;
    xs_well& operator=(xs_well&& other) noexcept;
    ~xs_well();
};

// The data sets of a cross-section well slot.
inline int xsec_synth_set(int slot) { return slot * 100 + WELL_SYNTH_SET; }
inline int xsec_segy_set(int slot) { return slot * 100 + WELL_SEGY_SET; }

// Builds a well's header from its attribute entries; the work-area code
// registers it (transfer_from_ddinfo). Without one, a well without a header
// record is read without a header.
using xs_header_builder_fn = well_header* (*)(well_info* info, const ddinfo_entry* entries, int count);
void xsec_set_header_builder(xs_header_builder_fn builder);

// Reads the well of slot b; on a fault the steps read so far stay in the
// well for the caller's release, and the fault is on the stack under
// "read_well_data()".
void read_well_data(r3_handle handle, xs_well* well, int slot);
// Writes the well under slot s; the first fault ends the save, traced under
// "save_well_data()".
void save_well_data(r3_handle handle, xs_well* well, int slot);
void write_xsec_synth(r3_handle handle, xs_well* well, int slot);
void write_xsec_td_curves(r3_handle handle, xs_well* well, int slot);
// Writes the P9 record of each synthetic whose curve the well holds, with
// the record's own tail values.
void write_xsec_synfo(r3_handle handle, xs_well* well, int slot);

// The steps of read_well_data that complete a well: its header from the
// attribute entries, its SEG-Y trace curves (asking whether to remove a
// reference whose file is gone or is no SEG-Y file, and saying why the
// traces of a file that opens cannot be read, its reference kept) and its
// synthetics converted to depth with one synth_info each.
void readwell(r3_handle handle, xs_well* well);
void check_segy_refs(r3_handle handle, xs_well* well, int slot);
void append_synth_info(r3_handle handle, xs_well* well, int slot);
// 1 when an entry of the well holds the curve in its second slot.
int has_xs_curve(const xs_well* well, int type, int instance);
// Releases what the well holds and leaves it empty.
void free_xsec_well(xs_well* well);

int is_seismic_curve(const xs_curve* c);
int is_td_curve(const xs_curve* c);
int is_refl_curve(const xs_curve* c);
int is_synth_curve(const xs_curve* c);
// The SEG-Y slot of the last seismic curve plus 1; 0 when there is none.
int next_segy_slot(const xs_well* well);
// The first curve of type 5020, or none.
xs_curve* find_td_curve(xs_well* well);
