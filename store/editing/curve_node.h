// One curve of a log display's curve list: the curve shown, its converted
// copies, its display settings and the tracks it is shown in. The lists
// themselves live with the display code (display/lists); the record store's
// editor records and undo buffers take a node too, so the node is declared
// here, below both.
//
// A node is a plain record: curve lists hold their nodes in pooled list
// elements and curve_append copies a caller's image in whole, so every field
// is a value or a raw pointer and nothing here has a constructor.
//
// Ownership: a node owns everything its pointers name, except that a node
// whose reverse flag is 1 shows another node's data in reversed polarity and
// owns only its tracks, header rows and x scales arrays and its marker line;
// the curves, companion, time copy, wavelet record, texts and the editor's
// records at the end stay the other node's. The curves, the wavelet record (a p9_wavelet where the
// editor records made it) and the editor's records at the end are made with
// new; the texts with malloc.
#pragma once
#include <cstdint>
#include <type_traits>

struct well_log;
struct crv_fill;
struct track_node;
struct p9_control;
struct p9_block3;

// Eight display values that a SEG-Y reference carries for a trace curve
// (the first five whole numbers, the second of them a colour).
struct trace_ref_values {
    int32_t ints[5];
    float floats[3];
};

// A vertical marker line drawn over a trace panel.
struct curve_marker_line {
    int32_t colour;
    int32_t style;
    int32_t width;
    float x_inches;
    float top_depth;
    float bottom_depth;
};

struct curve_node {
    well_log* curve;          // the curve shown, in its own domain
    well_log* companion;      // a second curve the node owns; the undo buffers keep their copy here
    well_log* time_copy;      // the curve converted to time; drawn in time mode
    double right_value;       // curve value at the right edge of its tracks
    double left_value;        // curve value at the left edge
    int32_t fill_count;
    crv_fill* fills;          // fill_count entries
    int32_t track_count;      // slots: tracks the curve is shown in
    track_node** tracks;      // one track per slot
    float* x_scales;          // one per slot: horizontal scale in that track
    int32_t active;           // 1: answers for tracks shared with other curves
    int32_t current_slot;     // the slot curve_adjust_track and curve_move work on
    void* wavelet;            // synthetic or panel parameters; starts with the wavelet_kind
    char* text1;
    char* text2;
    char* texts[3];           // texts 3-5 (trace readers: file path, two dialog texts)
    int32_t first_trace;
    int32_t last_trace;
    float amplitude_scale;
    float traces_per_inch;
    int32_t reverse;          // 1: another node's data in reversed polarity ("Rev.")
    int32_t line_colour;      // RGB value of the curve line and its header text
    int32_t line_style;       // pen style
    int32_t wrap_colour;      // pen of the parts drawn again past a track edge
    int32_t wrap_style;
    int32_t line_width;       // quarter points (1-9) or hundredths of a point (10 and more)
    int32_t wrap_width;
    int32_t no_wrap;          // 1: not drawn again past the track edges
    int32_t styles[4];        // carried for the line drawers
    int32_t variable_area;    // 1: positive wiggle lobes filled
    int32_t decimals;         // digits after the point of header scale values
    void* fill_extra;         // released together with the fills
    void* saved_track;        // one int32, then a track_def_c image for a new track
    curve_marker_line* marker_line;
    int32_t* header_rows;     // one per slot: the header row in that track
    int32_t colour_values[2]; // handed to the colour rasters
    int32_t sample_type;      // segy_sample_type used by the SEG-Y readers
    int32_t depth_flag;       // 1: depth-sampled traces
    int32_t interval_changed; // set by the depth reader from its dialog
    float entered_interval;
    float datum_elevation;
    // Kept only by the well editor's curve records (store/editing): a
    // synthetic's time control and third parameter block, and values the
    // editor carries beside the display settings.
    p9_control* control;
    p9_block3* block3;
    int32_t edit_value;       // stored after the two scale values
    float edit_float;         // stored before the texts
    int32_t panel_value;      // follows traces_per_inch among the trace-panel values
    float trace_shift;        // taken off the trace curve's times in a SEG-Y reference
    trace_ref_values* ref_values;
};

static_assert(std::is_trivially_copyable_v<curve_node>);
