// Drawing every track of a log display in one call: the grid and frame of
// each curve track and the depth and time scales of each scale track, and
// the standalone ruler. These drivers settle where the window starts and
// which scale entry, grid block and tick lengths serve each track, then hand
// the work to the frame, scale and ruler drawers.
//
// Coordinates: a depth z of the display lies at device y
// (z - reference depth) x vertical scale + top_offset, where the reference
// depth is in display units and the vertical scale is the view's for the
// display unit (or for time in time mode); the drawers take x_offset and
// y_offset off every position. Elevations (kb = 0) grow upward: the depth
// scale is negated and values become elevation - depth.
#pragma once
#include "display/lists/track_draw_setup.h"
#include "display/lists/track_node.h"
#include "display/timedepth/time_depth.h"
#include "display/tracks/plot_select.h"
#include "platform/gdi/gdi.h"
#include "store/well/view_coords.h"

struct plist;

// The font and pens of the scale tracks' labels, ticks and linked lines.
struct scale_drawing {
    plat::logfont font = display_font(14, 400);
    double font_x = 1, font_y = 1;   // scale factors handed to font_scale_for_device
    plat::colorref text_colour = 0;
    pen_words middle_pen;            // lines to a linked track
    pen_words last_pen;              // ticks
};

// What every track of one display is drawn with.
struct track_draw_args {
    plat::rect area{};               // clip rectangle of the area, device units
    int ref_unit = 0;                // unit flag of the reference depth
    float ref_depth = 0;             // depth at device y top_offset
    int display_unit = 0;            // 0 feet, 1 metres
    int kb = 1;                      // 1 depths below KB, 0 elevations above sea level
    float elevation = 0;             // reference elevation, in the reference depth's unit
    const td_info* td = nullptr;     // the well's time-depth function (time mode, time scales)
    int mode = TRACK_MODE_DEPTH;     // 1 depth, 2 time
    int x_offset = 0, y_offset = 0;  // taken off every position drawn
    int top_offset = 0;              // device y of the reference depth
    scale_drawing scales;
    scale_style* styles = nullptr;   // three entries: feet, metres, time (track_style_entry)
};

// Every track of the list that meets the area, and every linked scale track
// wherever it lies. 0; -1 with 1000005 (time mode without a function, or no
// scale_style table) or a trace "Error drawing in time mode", with nothing
// drawn.
int track_draw_area(plat::hdc dc, const coord_vw* view, plist* tracks, const track_draw_args& a);

// One track with the window top worked out by track_draw_area (display
// units, or seconds in time mode). 0; -1 with 1000005 for a track of no
// known kind or without the settings its kind needs.
int track_draw_one(plat::hdc dc, const coord_vw* view, track_node* track, const track_draw_args& a, double top);

// One scale of a scale track (domain SCALE_DEPTH or SCALE_TIME) with the
// entry given; the track's tick alignment, and the rectangle and alignment
// of the track its scale is linked to.
void track_draw_scale(plat::hdc dc, const track_node* track, const track_draw_args& a, const scale_style& entry,
                      int domain, double vscale, double top);

// The standalone ruler (track_init_ruler) with its ticks, labels and caption
// ("TVD" with tvd set; "KB" or "ASL" by kb), its window starting at the
// depth of the area's top (through the view's origin and top_offset). 0; -1 with 1000005 (time mode without a function, no ruler) or a
// trace "Error drawing in time mode".
int track_draw_ruler(plat::hdc dc, const coord_vw* view, const track_node* ruler, const track_draw_args& a,
                     const scale_style& entry, bool tvd);
