// The CGM writer's process-wide state: the metafile descriptor values that
// the prologue writes, the output stream, the last value written of every
// cached attribute element, the patterns already sent, the page's VDC units
// per inch and the text layout of the current font. One metafile with one
// picture is open at a time; everything runs on the drawing thread.
#pragma once
#include "platform/gdi/gdi.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

constexpr int cgm_pattern_slots = 512;

// The font text was last measured in, on which context, its metrics and
// its CGM font index (0 until matched): the texts of one font are measured
// and matched once, not each on its own.
struct cgm_measured_font {
    bool known = false;
    plat::hdc dc = nullptr;
    plat::logfont font;
    plat::text_metrics metrics;
    int font_index = 0;
};

struct cgm_state {
    int vdc_x1 = 0, vdc_x2 = 32000, vdc_y1 = 0, vdc_y2 = 32000;
    int metafile_version = 1;
    int vdc_type = 0;
    int vdc_integer_precision = 16, integer_precision = 16;
    int real_precision[3] = {0, 9, 23};
    int colour_precision = 16, colour_index_precision = 16;
    int max_colour_index = 255;
    int colour_min[3] = {0, 0, 0}, colour_max[3] = {255, 255, 255};
    int line_width_mode = 0;
    int scaling_mode = 1;
    float metric_scale = 10.0f; // mm per VDC unit after the page set-up
    FILE* out = nullptr;        // none: the plot primitives draw on a device context

    // Attribute caches: the last value written, -1 (or 0) before any.
    int line_type = -1, line_width = -1, line_colour = -1, line_bundle = -1;
    int interior_style = -1, fill_bundle = -1, fill_colour = -1, pattern_index = -1;
    int text_font = -1, text_precision = -1, text_colour = -1, char_height = -1;
    int char_set = -1, alt_char_set = -1, text_align[2] = {-1, -1};
    float char_expansion = 0, char_spacing = 0, text_align_cont[2] = {0, 0};
    int char_orientation[4] = {0, 0, 0, 0};
    int text_path = 0;
    int pattern_size[4] = {0, 0, 0, 0};
    // The parameters last sent for each pattern index, empty before any.
    std::vector<std::string> pattern_sent = std::vector<std::string>(cgm_pattern_slots);

    double units_per_inch_x = 0, units_per_inch_y = 0;

    // Text layout of the current font in VDC units (height, character
    // height, character width, leading) and the text colour index.
    int text_h = 0, text_c = 0, text_w = 0, text_l = 0;
    int text_colour_index = 1;
    cgm_measured_font measured;
};

// The writer's state.
cgm_state& cgm_current();
// Back to the defaults (the colour table is the page set-up's to clear).
void cgm_reset_state(cgm_state* state);
// Forgets what earlier metafiles sent: attribute caches, patterns and
// colours, so that a new file carries every element it relies on; fonts
// are measured afresh as well.
void cgm_forget_sent(cgm_state* state);
