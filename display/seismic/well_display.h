// The display record of a well window, as far as the trace loaders read and
// extend it: its curve list, time-depth function and sonic, the depth range
// of its data, the elevations of its depth zero and datum, its check shots,
// and the view the loaders refit once traces have been added. The window's
// code owns the record and everything its pointers name.
#pragma once
#include "display/timedepth/time_depth.h"
#include "store/base/plist.h"
#include "store/editing/curve_node.h"
#include "store/well/view_coords.h"
#include "store/well/well_records.h"

#include <cstdint>
#include <memory>
#include <vector>

// What the read-trace dialog's request field holds once traces were added.
constexpr int32_t TRACES_ADDED = 99;

// The depth-parameter dialog's record.
struct segy_depth_parms {
    curve_node* time_curve = nullptr;   // an element of the display's curve list
    float interval = 0;                 // time sample interval, microseconds
    int32_t unused = 0;
    int32_t use_cshots = 0;
    int32_t radio_choice = 0;           // 1: the second of the two radio buttons
};

// The display's depth window and the view onto it: rows are pixels of the
// whole scroll height, counted from the window top.
struct display_view {
    coord_vw* coords = nullptr;         // scales of the view (the coordinate routines)
    int32_t scale_kind = 0;             // the vertical scale kind in use
    int32_t top_row = 0;                // first pixel row shown
    int32_t pixel_height = 0;           // pixel rows shown at once
    int32_t moved = 0;                  // set when the view was moved by code
    float window_top = 0;               // depth window of the scroll range, storage unit
    float window_bottom = 0;
    int32_t scroll_height = 0;          // pixels of the whole window
    std::vector<int32_t> scroll_entries;   // each carries the scroll height
};

struct well_display {
    plist* curves = nullptr;            // the display's curve list
    td_info* td = nullptr;              // its time-depth function; sample_interval is the time step
    TD_sonic** sonic = nullptr;         // its sonic; the depth unit of depth traces by default
    int32_t correction_mode = 0;        // for td_create: 0 none, 1 check shots, 2 alignment
    well_log** reference_curve = nullptr;   // its depth step is the step of depth copies
    int32_t storage_unit = 0;           // unit of the depth range below
    int32_t display_unit = 0;           // unit the depths are shown in
    float max_depth = 0;                // depth range of the display's data
    float min_depth = 0;
    int32_t ref_elevation_unit = 0;
    float ref_elevation = 0;            // elevation of depth zero
    float datum_elevation = 0;          // datum of depth traces, entered in the read-trace dialog
    std::unique_ptr<cshot_set> working_cshot;   // given to td_create for depth traces
    const cshot_list* cshots = nullptr; // the well's check-shot sets; active_id is the default
    int32_t chosen_cshot_id = 0;        // the set copied into the working set
    // The read-trace dialog's request: the chosen file's path while it runs,
    // TRACES_ADDED after traces were added.
    const char* request_path = nullptr;
    int32_t request = 0;
    segy_depth_parms* depth_parms = nullptr;   // the depth-parameter dialog's record
    curve_node* result = nullptr;       // the node added by the last successful read
    display_view view;
    int32_t no_depth = 0;               // 1: the read-trace dialog offers time traces only
    const char* filter = nullptr;       // file types of the SEG-Y file dialog: "text|pattern|...|"
};
