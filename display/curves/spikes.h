// Reflection coefficients as spikes from the track's centre line: one
// polyline in the curve's pen, or one line a sample in the colours of a
// colour set (two colours by sign, or a list cycled per non-zero sample,
// counted from the top of the curve so a sample keeps its colour when the
// window scrolls).
#pragma once
#include "display/curves/curve_place.h"
#include "display/tracks/plot_select.h"
#include "platform/gdi/gdi.h"

#include <vector>

// The display's colour set of exploded synthetics and coloured spikes.
struct colour_set {
    int variable_area = 0;
    float traces_per_inch = 0;
    int cycle_direction = 1;   // 1: list order
    int centred = 0;
    int two_colour = 0;
    std::vector<plat::colorref> colours;
    plat::colorref positive = 0, negative = 0;
    int pen_width = 1;
    float amplitude_scale = 1;
};

void draw_spikes(plat::hdc dc, const curve_window& w, const well_log* curve, const curve_scale& s,
                 const pen_words& pen);
void draw_spikes_coloured(plat::hdc dc, const curve_window& w, const well_log* curve, const curve_scale& s,
                          const colour_set& set, int pen_style, int pen_width);
