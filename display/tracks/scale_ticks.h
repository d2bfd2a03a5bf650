// Ticks and labels of depth and time scales: one tick or label set at a
// time (draw_dt_track and the ruler's variant), the scales of a scale
// track with their alignment and linked-track lines, and the
// self-contained scale track with its caption.
//
// A scale whose domain differs from the display's mode places its values
// through the time-depth function; its time shift is added to times made
// from depths and taken off times before they become depths, in the start
// conversion and in the walk alike, so a tick sits at its label's value.
// What must stay true: a zero step or a window that never advances draws
// nothing more instead of looping.
#pragma once
#include "display/lists/track_node.h"
#include "display/timedepth/time_depth.h"
#include "display/tracks/plot_select.h"
#include "platform/gdi/gdi.h"

enum scale_domain : int { SCALE_DEPTH = 1, SCALE_TIME = 2 };

// The display the scale is drawn on.
struct dt_display {
    int display_unit = 0;        // 0 feet, 1 metres
    double top = 0;              // window top: display units, or seconds in time mode
    double vscale = 1;           // device units per display unit, or per second
    int mode = SCALE_DEPTH;      // display mode: 1 depth, 2 time
    const td_info* td = nullptr; // needed when a scale's domain is not the mode
    int x_offset = 0, y_offset = 0;
};

// One set of ticks or labels.
struct dt_tick_set {
    int top_y = 0, bottom_y = 0; // rows the set may use
    int x_start = 0, x_end = 0;  // a tick's ends, or a label's box
    int value_unit = 0;          // unit of start, base and step (depth scales)
    double start = 0;            // value at the window top, in the scale's domain
    double base = 0;             // elevation reference (downward = false)
    double step = 0;
    int domain = SCALE_DEPTH;
    bool downward = true;        // false: elevations, value = base - depth
    bool labels = false;
    int half_height = 0;         // of a label
    bool right_align = false;
};

// The function's time shift in two-way seconds: its time-indexed table's
// sample shift times its time step.
double td_time_shift_s(const td_info* td);

void draw_dt_track(plat::hdc dc, const plat::rect& clip, const dt_display& d, const dt_tick_set& s);
// The ruler's variant: no x offset, the first value truncated toward zero,
// labels written at x_start and iy - half height, ticks from x_start to x_end.
void draw_dt_track_ruler(plat::hdc dc, const plat::rect& clip, const dt_display& d,
                         const dt_tick_set& s);

// The scale of a scale track: its entry, tick alignment (0 or 1 ticks end
// at the right edge, 2 or 4 start at the left, others centred), the linked
// track's rectangle and alignment (none: no linked lines), the scale's
// domain and orientation, its font and text colour, and the middle (linked
// lines) and last (ticks) pens.
struct scale_track_args {
    plat::rect track;
    scale_style style;
    int alignment = 1;
    const plat::rect* linked = nullptr;
    int linked_alignment = -1;
    int domain = SCALE_DEPTH;
    bool downward = true;
    double base = 0;
    int value_unit = 0;
    double start = 0;
    plat::logfont font;
    double font_x = 1, font_y = 1;
    plat::colorref text_colour = 0;
    pen_words middle_pen, last_pen;
};
void draw_scale_ticks(plat::hdc dc, const plat::rect& clip, const dt_display& d,
                      const scale_track_args& a);
// Ticks over the track width times the long fraction, labels and the
// caption letters ("FEET"/"METER" and "ASL", or "SEC").
void draw_scale_track(plat::hdc dc, const plat::rect& clip, const dt_display& d,
                      const scale_track_args& a);

// Draws a caption one letter per line from x, centred between top and
// bottom as if it had `lines` lines; an empty entry is a blank line.
void draw_caption(plat::hdc dc, int x, int top, int bottom, int line_height, const char* const* letters,
                  int count, int lines, bool right_align);
