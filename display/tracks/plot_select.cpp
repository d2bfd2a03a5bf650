/*
 * Selects pens and fonts into a device context and mirrors each choice in the current plot state;
 * the font made by plot_use_font lives until plot_end_font puts the previous one back and deletes
 * it.
 */
#include "display/tracks/plot_select.h"

#include "graphics/plot/plot_ctx.h"

#include <cstdio>

plat::hgdiobj plot_use_pen(plat::hdc dc, plat::hpen pen) {
    plot_current().state.pen = pen;
    return plat::select_object(dc, pen);
}

plat::hgdiobj plot_use_font(plat::hdc dc, const plat::logfont& lf, plat::colorref colour) {
    plot_state& s = plot_current().state;
    plat::hfont font = plat::create_font_indirect(&lf);
    s.font = font;
    s.logfont = lf;
    s.text_colour = colour;
    plat::set_text_color(dc, colour);
    return plat::select_object(dc, font);
}

void plot_end_font(plat::hdc dc, plat::hgdiobj previous) {
    plat::hgdiobj ours = plat::select_object(dc, previous);
    plot_state& s = plot_current().state;
    // Cleared only while the state still names this font, so a later choice recorded there
    // survives.
    if (s.font == ours) s.font = nullptr;
    plat::delete_object(ours);
}

plat::logfont display_font(int height, int weight) {
    plat::logfont lf;
    lf.height = height;
    lf.weight = weight;
    lf.out_precision = 3; // stroke
    lf.quality = 1;       // draft
    std::snprintf(lf.face_name, sizeof lf.face_name, "%s", "Arial");
    return lf;
}
