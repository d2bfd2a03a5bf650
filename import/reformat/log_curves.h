// The log curves of a Reformat: every imported column of the logs page's
// section becomes a depth-indexed curve, resampled onto an even depth grid
// and described from its curve type; the labels are then made unique and
// the run's curve array assembled (curve_labels.h).
//
// Depths come from the page's depth column or from a start depth and a
// sample interval. Problems are lines of the run's report; faults of the
// depth column (or of the resampling step taken from it) end the run at
// once, the others let the run go on to collect the other pages' problems.
#pragma once
#include "import/pages/dt_logs.h"
#include "import/reformat/reformat_state.h"
#include "import/dialog/text_store.h"
#include "import/xref/xref_entry.h"
#include "platform/types.h"

#include <span>
#include <string>

class dt_page;

// What the logs page says about its section.
struct logs_page_input {
    bool depth_from_column = true;  // "Column Number"; else "Parameters"
    dt_descriptor depth_column{};   // the page's depth column
    int32_t first_line = dt_unset;  // first and last data line of the section
    int32_t last_line = dt_unset;
    char delimiter = ' ';
    std::string start_depth;        // texts of the edits, as typed
    std::string sample_interval;
    std::string resample_to;
    std::string null_value;
    bool fill_gaps = false;
};

logs_page_input read_logs_page(dt_page& page);

// The well the curves go to.
struct logs_target {
    plat::hwnd window = 0;            // owner of the label dialogs
    bool update = false;              // an existing well is updated
    const char* well_path = "";
    const char* well_identifier = "";
};

// The curve step over explicit inputs; ReformatLogs reads them from the
// dialog. Same answers as ReformatLogs.
int reformat_logs(const text_store& text, const logs_page_input& page,
                  std::span<const xref_entry> rows, const logs_target& target,
                  reformat_state& state);
