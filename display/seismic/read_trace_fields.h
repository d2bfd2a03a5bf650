// The values a user enters in the read-trace dialog, read and checked before
// the field readers run: the trace range, amplitude scalar, start time or
// depth, datum elevation and the two texts shown with the traces.
//
// A field that fails its check is named to the user in a warning, with the
// caret put back into it; a last trace before the first is refused the same
// way.
#pragma once
#include "platform/types.h"

#include <cstdint>

// Control ids of the read-trace dialog's fields.
enum read_trace_control : int {
    RT_PATH = 13700,
    RT_FORMAT = 13701,
    RT_TRACES = 13702,
    RT_SAMPLES = 13703,
    RT_INTERVAL = 13704,        // time mode: the file's interval in milliseconds
    RT_IBM = 13706,
    RT_IEEE = 13707,
    RT_KIND_GROUP = 13708,
    RT_TIME = 13709,
    RT_DEPTH = 13710,
    RT_FIRST = 13712,
    RT_START_LABEL = 13713,
    RT_START = 13714,
    RT_LAST = 13715,
    RT_SCALAR = 13716,
    RT_TEXT1 = 13717,
    RT_TEXT2 = 13718,
    RT_INTERVAL_UNIT = 13719,
    RT_HELP = 13720,
    RT_FEET = 13721,
    RT_METRES = 13722,
    RT_UNIT_GROUP = 13723,
    RT_DATUM = 13724,
    RT_DATUM_LABEL = 13725,
    RT_DEPTH_INTERVAL = 13740,  // depth mode: the interval in the depth unit
};

struct read_trace_fields {
    int32_t sample_choice = -1;   // 0 IBM, 1 IEEE for float files; else -1
    int32_t first = 0, last = 0;  // counted from 1
    float scalar = 0;
    float start = 0;              // milliseconds, or a depth
    float datum = 0;              // depth traces only
    char text1[81] = {};          // at most 80 characters, blanks trimmed
    char text2[81] = {};
};

// Reads the dialog's fields for a file of the sample type and trace count;
// depth asks for a start depth and datum elevation. 0, or -1 after the user
// has been told what to change.
int get_read_trace_fields(plat::hwnd dialog, int32_t file_type, int32_t traces, bool depth, read_trace_fields* out);
