// Text for the plot: in a metafile as TEXT elements with the font mapped to
// CGM text attributes, on a device with its own text calls; and the small
// font routines of the drawing code.
#pragma once
#include "platform/gdi/gdi.h"

// The box placements of plot_draw_text: the device's own text-in-a-box
// flags, which the metafile road follows.
enum : unsigned {
    dt_left = plat::dt_left,
    dt_center = plat::dt_center,
    dt_right = plat::dt_right,
    dt_noclip = plat::dt_noclip,
    dt_noprefix = plat::dt_noprefix
};

// Returns the text height; 0 when nothing is drawn (text outside the
// positive quadrant).
int plot_draw_text(plat::hdc dc, const char* text, int count, const plat::rect* r,
                   unsigned format);
int plot_text_out(plat::hdc dc, int x, int y, const char* text, int count);
// One line per CR or LF separated part, each line height + 2 lower.
void text_out_lines(plat::hdc dc, int x, int y, const char* text, int line_height);

// Selects a font of width a c and height b d (rounded) and sets alignment,
// text colour and background mode, handing the previous ones back through
// the same arguments; returns the previous font.
plat::hfont text_font_begin(plat::hdc dc, double a, double b, double c, double d,
                            plat::colorref* colour, int* bk_mode, unsigned* align);
void text_font_end(plat::hdc dc, plat::hfont previous, plat::colorref colour, int bk_mode,
                   unsigned align);
// A new font like the given one, scaled for the device (at least 1 high
// and wide).
plat::hfont font_scale_for_device(const plat::logfont* font, plat::hdc dc, double x_factor,
                                  double y_factor);
int compare_names_nocase(const void* a, const void* b);
