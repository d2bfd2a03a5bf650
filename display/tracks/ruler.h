// The standalone ruler of a log display: short and long ticks, labels and
// a caption written one letter a line ("SEC"; "TVD" and the unit word; the
// unit word and "KB" or "ASL").
#pragma once
#include "display/lists/track_node.h"
#include "display/tracks/scale_ticks.h"
#include "platform/gdi/gdi.h"

struct ruler_args {
    plat::rect area;              // left, top, right, bottom of the ruler
    scale_style style;            // steps and tick fractions of the ruler's scale
    bool tvd = false;             // depths are true vertical depths
    bool kb = true;               // depths below KB (else elevations above sea level)
};

void draw_ruler(plat::hdc dc, const plat::rect& clip, const dt_display& d, const ruler_args& a);
