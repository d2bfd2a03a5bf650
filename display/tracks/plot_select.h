// Pens and fonts chosen by the display drawers. Each choice is selected into
// the device context and recorded in the plot state at once, so that a
// metafile written by the same calls shows the same lines and text.
#pragma once
#include "platform/gdi/gdi.h"

// A pen as the display's settings give it: style (or wave code), colour and
// width in quarter points (1-9) or hundredths of a point (10 and more).
struct pen_words {
    int style = plat::ps_solid;
    plat::colorref colour = 0;
    int width = 1;
};

// Selects the pen and records it; returns the pen selected before.
plat::hgdiobj plot_use_pen(plat::hdc dc, plat::hpen pen);
// A new font from lf, selected and recorded with its text colour; returns
// the font selected before. The caller deletes the new font after putting
// the old one back with plot_end_font.
plat::hgdiobj plot_use_font(plat::hdc dc, const plat::logfont& lf, plat::colorref colour);
void plot_end_font(plat::hdc dc, plat::hgdiobj previous);

// "Arial" of the given height and weight with stroke precision and draft
// quality: the face the scales, the ruler and the tops write with.
plat::logfont display_font(int height, int weight);
