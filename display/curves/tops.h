// Formation tops across a track: a line in each top's own pen (a wavy line
// for the wave codes) and, unless the name length is negative, the name
// beside a line over the track's last quarter. In time mode the depths go
// through the time-depth function.
#pragma once
#include "display/timedepth/time_depth.h"
#include "display/tracks/plot_select.h"
#include "display/tracks/scale_ticks.h"
#include "platform/gdi/gdi.h"
#include "store/well/well_records.h"

struct tops_window {
    plat::rect clip;
    int x_start = 0, x_end = 0;
    int display_unit = 0;
    double top = 0, bottom = 0;  // display units, or seconds in time mode
    double vscale = 1;
    int y_offset = 0;
    int mode = SCALE_DEPTH;
    const td_info* td = nullptr;
};

void draw_tops(plat::hdc dc, const tops_window& w, const tops_set& tops, int name_length);
// The older variant: one pen for every top, red names, no wavy lines.
void draw_tops_simple(plat::hdc dc, const tops_window& w, const tops_set& tops, int name_length,
                      const pen_words& pen);
