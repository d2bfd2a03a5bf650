// The module's logo, drawn in code: a log track with a curve crossing three
// beds, under the module's name. Drawn once per box on a memory bitmap.
#include "legacy/about/about_box.h"

#include <cmath>
#include <vector>

using namespace plat;

namespace {

void fill(hdc dc, int left, int top, int right, int bottom, colorref colour) {
    hbrush brush = create_solid_brush(colour);
    rect r{left, top, right, bottom};
    fill_rect(dc, &r, brush);
    delete_object(brush);
}

// The beds behind the track: sand, shale, sand.
void draw_beds(hdc dc) {
    fill(dc, 0, 0, logo_width, logo_height, rgb(255, 255, 255));
    fill(dc, 8, 8, 64, 34, rgb(240, 214, 140));
    fill(dc, 8, 34, 64, 58, rgb(150, 170, 150));
    fill(dc, 8, 58, 64, 88, rgb(240, 214, 140));
}

// A curve that swings left in the sands and right in the shale.
void draw_curve(hdc dc) {
    std::vector<point> points;
    for (int y = 8; y <= 88; y += 2) {
        double shale = (y >= 34 && y < 58) ? 1.0 : 0.0;
        int x = 20 + int(24 * shale + 5 * std::sin(y * 0.45));
        points.push_back({x, y});
    }
    hpen pen = create_pen(ps_solid, 2, rgb(170, 20, 20));
    hgdiobj old = select_object(dc, pen);
    polyline(dc, points.data(), int(points.size()));
    select_object(dc, old);
    delete_object(pen);
}

void draw_frame_and_name(hdc dc) {
    hgdiobj old = select_object(dc, get_stock_object(black_pen));
    hgdiobj brush = select_object(dc, get_stock_object(null_brush));
    rectangle(dc, 8, 8, 64, 88);
    select_object(dc, brush);
    select_object(dc, old);
    hfont font = create_font(-16, 0, 0, 0, fw_bold, 0, 0, 0, 0, 0, 0, 0, 0, "Sans Serif");
    hgdiobj old_font = select_object(dc, font);
    set_bk_mode(dc, bk_transparent);
    set_text_color(dc, rgb(20, 60, 120));
    text_out(dc, 70, 30, "FNW", 3);
    select_object(dc, old_font);
    delete_object(font);
}

} // namespace

hbitmap load_logo_bitmap() {
    hdc screen = get_dc(0);
    hdc memory = create_compatible_dc(screen);
    hbitmap bitmap = create_compatible_bitmap(screen, logo_width, logo_height);
    release_dc(0, screen);
    if (!memory || !bitmap) {
        if (memory) delete_dc(memory);
        if (bitmap) delete_object(bitmap);
        return nullptr;
    }
    hgdiobj old = select_object(memory, bitmap);
    draw_beds(memory);
    draw_curve(memory);
    draw_frame_and_name(memory);
    select_object(memory, old);
    delete_dc(memory);
    return bitmap;
}
