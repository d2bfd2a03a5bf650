// The wells of a cross section in memory and in the cross-section file.
// A cross-section file keeps a full copy of each well: its records stand
// under the well's slot as subkey, its synthetic and time-depth curves under
// slot x 100 + 9999 and its SEG-Y references under slot x 100 + 9998.
// read_well_data fills an xs_well from one slot, save_well_data writes it
// back, free_xsec_well releases what it holds.
#pragma once
#include "store/well/curve_records.h"
#include "store/records/record_store.h"
#include "store/well/well_file.h"
#include "store/well/well_header.h"
#include "store/well/well_records.h"

#include <cstdint>
#include <memory>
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

    xs_well() = default;
    xs_well(xs_well&& other) noexcept;
    xs_well& operator=(xs_well&& other) noexcept;
    ~xs_well();
};

// The data sets of a cross-section well slot.
inline int xsec_synth_set(int slot) { return slot * 100 + WELL_SYNTH_SET; }
inline int xsec_segy_set(int slot) { return slot * 100 + WELL_SEGY_SET; }

// Reads the well of slot b; on a fault the steps read so far stay in the
// well for the caller's release, and the fault is on the stack under
// "read_well_data()".
void read_well_data(r3_handle handle, xs_well* well, int slot);
// Writes the well under slot s; the first fault ends the save, traced under
// "save_well_data()".
void save_well_data(r3_handle handle, xs_well* well, int slot);
void write_xsec_synth(r3_handle handle, xs_well* well, int slot);
void write_xsec_td_curves(r3_handle handle, xs_well* well, int slot);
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
