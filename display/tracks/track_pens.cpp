/*
 * Keeps the grid pens in one table for the whole process, so a handle taken from grid_pen must not
 * be used after the pens are created again or deleted.
 */
#include "display/tracks/track_pens.h"

#include <cmath>

namespace {

plat::hpen pens[5] = {};

} // namespace

int pen_width_for_device(plat::hdc dc, int width) {
    double r = 300;
    if (dc) r = (plat::get_device_caps(dc, plat::logpixelsx) + plat::get_device_caps(dc, plat::logpixelsy)) / 2;
    // A width of 5 is 125 hundredths: at 300 units per inch, 300 x 1.25 / 72 is 5.2, so 5 units.
    const double hundredths = width < 10 ? width * 25.0 : width;
    const int units = int(std::trunc(r * hundredths / 100.0 / 72.0 + 0.5));
    return units < 1 ? 1 : units;
}

void grid_pens_create(plat::hdc dc, const pen_words words[5]) {
    grid_pens_delete();
    for (int i = 0; i < 5; ++i)
        pens[i] = plat::create_pen(words[i].style, pen_width_for_device(dc, words[i].width), words[i].colour);
}

void grid_pens_delete() {
    for (plat::hpen& p : pens) {
        if (p) plat::delete_object(p);
        p = nullptr;
    }
}

plat::hpen grid_pen(int n) {
    if (n >= 1 && n <= 5 && pens[n - 1]) return pens[n - 1];
    return plat::get_stock_object(plat::black_pen);
}
