// SEG-Y traces read straight from a file into a log display: each reader
// makes a trace curve and its copy in the other domain, appends a node to
// the display's curve list, widens the display's depth range and hands the
// node back. Time files are converted to depth through the display's
// time-depth function; depth files get a time copy through a function built
// from the display's sonic and check shots. Pre-stack gathers go the same
// way through their index file.
//
// What must stay true: a reader that fails appends nothing and leaves the
// display's depth range as it was, with its fault on the error stack
// (except a fault of the file's headers, shown by the SEG-Y layer).
//
// Depth steps: an entered depth interval is passed, like a depth file's own
// interval, in thousandths of the depth unit (segy_depth_step).
#pragma once
#include "display/seismic/prestack_index.h"
#include "display/seismic/well_display.h"
#include "store/well/curve_types.h"

#include <cstdint>

// The time-depth parameters of a depth file, in the order the read-trace
// dialog hands them over.
struct segy_depth_block {
    TD_sonic** sonic = nullptr;      // the display's sonic reference
    float interval = 0;              // the entered interval, thousandths of the depth unit
    int32_t interval_changed = 0;    // 1: interval replaces the file's own
    int32_t correction_mode = 0;
    int32_t depth_unit = 0;          // 1 metres
    int32_t zero[16] = {};
};

// Time traces first..last (counted from 1) of the file. sample_choice is
// SEGY_IBM_BIG or SEGY_IEEE_BIG for a float file, else -1;
// start in microseconds. 0 and *out, or -1.
int get_segy_field_traces(well_display* display, const char* path, const char* name, int32_t sample_choice,
                          int32_t first, int32_t last, float scalar, float traces_per_inch, int32_t variable_area,
                          float start, const char* text1, const char* text2, curve_node** out);
// Depth traces; start is a depth in the block's unit below the display's
// datum elevation.
int get_segy_field_depth_traces(well_display* display, const char* path, const char* name, int32_t sample_choice,
                                int32_t first, int32_t last, float scalar, float traces_per_inch,
                                int32_t variable_area, float start, const char* text1, const char* text2,
                                const segy_depth_block& block, curve_node** out);
// The request's gathers (prestack_read_curves) as a node of the display.
int get_prestack_traces(plat::hwnd owner, well_display* display, prestack_request* request, curve_node** out);

// The curve type list whose entries give new trace nodes their pens; the
// caller keeps it alive while it is set. None: nodes keep zero pens.
void set_trace_curve_types(const crvtype_list* list);
// The pens of the type's entry copied into the node: line and wrap colour
// from the entry's first two display ints, both styles from the third, both
// widths from the fourth. Nothing when the type has no entry.
void copy_type_pens(int32_t type, curve_node* node);
