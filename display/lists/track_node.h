// The tracks of a log display: curve tracks, in which curves are drawn over
// a grid, and scale tracks, which carry depth or time ticks. A track list is
// a pooled list of track_node elements inside a track_area; nodes are plain
// records copied whole, so every field is a value or a raw pointer.
#pragma once
#include "store/base/plist.h"

#include <cstdint>
#include <type_traits>

enum track_kind : int32_t {
    TRACK_CURVE = 0,
    TRACK_DEPTH = 1,
    TRACK_TIME = 2,
    TRACK_DEPTH_TIME = 3,
};

// Grid of a curve track for one depth unit.
struct track_grid {
    int32_t grid_on;
    int32_t frame_on;
    int32_t major_lines;     // interior major vertical lines
    int32_t minor_lines;     // between two major lines
    int32_t further[2];
    float log_right;         // logarithmic grid's right value
    float log_left;
};

// Settings of a curve track; grids[0] serves displays in feet, grids[1] in metres.
struct track_def_c {
    float width;             // inches
    float gap;               // inches, to the next track
    track_grid grids[2];
};

struct track_node;

// Settings of a scale track.
struct track_def_d {
    float width;             // inches
    float gap;               // inches
    float long_tick;         // inches
    float short_tick;        // inches
    int32_t tick_alignment;
    int32_t second_flag;
    int32_t linked;          // 1: ticks repeated on the side of linked_track
    track_node* linked_track;
};

struct track_node {
    int32_t kind;            // track_kind
    track_def_c* curve_settings;   // owned; curve tracks
    track_def_d* scale_settings;   // owned; scale tracks
    int32_t left, top, right, bottom;   // device units; bottom -1 until set
    int32_t header_row;      // row counter while curve headers are drawn
    int32_t curve_count;     // curves shown in the track
    int32_t log_count;       // those with a logarithmic scale
    int32_t overlay;         // 1: laid over base_track instead of standing in the row
    track_node* base_track;
    int32_t overlay_offset;  // left edge relative to the base track's, device units
};

struct track_area {
    int32_t origin_x;
    int32_t origin_y;
    plist tracks;
    plist* track_list;       // &tracks
    int32_t unset[2];        // -999 at creation; the second is a new ruler's bottom
    int32_t values[5];       // 0 at creation
};

// Ticks and labels of one scale (depth in feet, depth in metres, or time).
struct scale_style {
    float label_step;        // in the scale's units
    float long_step;
    float short_step;
    float long_fraction;     // tick lengths as fractions of the track width,
    float short_fraction;    // written from the track's track_def_d before each use
    int32_t font;            // words handed to the scale drawer
    int32_t pen;
};

static_assert(std::is_trivially_copyable_v<track_node>);
