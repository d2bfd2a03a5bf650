// The data of one Reformat run, one per module: the well it writes, its
// header and dictionary, and the curves, tops, check shots, TVD table and
// deviation survey built from the pages, with the report of the problems
// met. Each run starts by resetting it and ends by releasing it.
#pragma once
#include "import/reformat/curve_labels.h"
#include "store/well/curve_records.h"
#include "store/well/dd_codec.h"
#include "store/well/well_file.h"
#include "store/well/well_header.h"
#include "store/well/well_records.h"

#include <cstdint>
#include <string>
#include <vector>

constexpr size_t reformat_path_size = 1024;
// A well name of up to 40 bytes (the info record's field) and its end.
constexpr size_t reformat_name_size = 41;
constexpr size_t reformat_report_size = 2048;

struct reformat_state {
    char well_path[reformat_path_size];
    well_info info;
    well_header* header;         // released with well_freeheader
    data_dict dict;              // released with dd_free
    ddinfo_entry* entries;       // the C allocator's; entry_count of them
    int entry_count;
    char well_name[reformat_name_size];
    float kb;
    int32_t units;               // 0 feet, 1 metres
    std::vector<well_log> curves;
    // The new curves' labels and what becomes of the well's own curves;
    // the save deletes the records it names (see curve_labels.h).
    curve_label_set labels;
    tops_set tops;
    cshot_list cshots;
    tvd_data tvd;
    deviation survey;
    char report[reformat_report_size];
    int32_t abort;               // 1 once a problem has been met
    int32_t cancelled;           // 1 when the user cancelled the run in one of its dialogs
    int save_error;              // the system's reason (an errno) a save failed for, or 0
    int save_fault;              // the store's own code where it refused the save, or 0
    bool save_partial;           // an update failed after its first write
    bool well_busy;              // the save found another program writing the well
    std::string cuts;            // a line for each name cut to fit its field, and
                                 // one for the log lines passed over without a depth
};

// The module's one state; empty until the first run.
reformat_state& the_reformat_state();

// Releases everything the state holds and empties it.
void reformat_state_reset(reformat_state& state);
