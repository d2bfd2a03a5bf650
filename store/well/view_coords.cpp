// View coordinates and depth units.
#include "store/well/view_coords.h"

#include "store/base/errors.h"

#include <climits>
#include <cmath>
#include <new>

namespace {

// Converts between device units, inches, world units and depths. The resolution, world origin and
// default scales are shared by all views, while each view keeps its own device rectangle, ratios,
// zoom and scales. The resolution has to be set first, since margins and scales are computed from
// it once and do not follow a later coord_set_dpi. coord_map_device derives the world-per-device
// ratios that the point conversions use, and coord_set_view reaches it with a rectangle worked out
// from the previous ratios.
int dpi_x = 0;
int dpi_y = 0;
coord_point world_origin{0, 0};
float default_vscale[3] = {};
float default_hscale[3] = {};

// Truncation toward zero, clamped to the int range (NaN gives 0).
int to_int(double v) {
    // NaN fails both comparisons below and would reach the cast, which is undefined for it.
    if (std::isnan(v)) return 0;
    if (v >= static_cast<double>(INT_MAX)) return INT_MAX;
    if (v <= static_cast<double>(INT_MIN)) return INT_MIN;
    return static_cast<int>(v);
}

// To nearest, half away from zero.
int to_nearest(double v) { return to_int(v >= 0 ? v + 0.5 : v - 0.5); }

// A zero ratio gives 0, so callers land on the view's left or top edge.
double divided(double a, double b) { return b == 0.0 ? 0.0 : a / b; }

int inch_to_dev(int resolution, float inches) {
    float product = static_cast<float>(resolution) * inches;
    return to_int(product + 0.5);
}

float dev_to_inch(int resolution, int device, int per_world, double world_per_dev) {
    if (resolution == 0) return 0.0f;
    float inches = static_cast<float>(device) / static_cast<float>(resolution);
    if (!per_world) return inches;
    float factor = static_cast<float>(world_per_dev);
    return factor == 0.0f ? 0.0f : inches / factor;
}

// Device units per depth or distance unit: 96 dots to the inch and 20 units per inch give 4.8.
// Zero stands for no scale.
float scale_for(int one_inch, float units_per_inch) {
    return units_per_inch == 0.0f ? 0.0f : static_cast<float>(one_inch) / units_per_inch;
}

void set_scale(float (&scales)[3], const float (&defaults)[3], int kind, float units_per_inch, int one_inch) {
    // Here -1 is a request, not a scale: it copies all three defaults and ignores `kind`.
    if (units_per_inch == -1.0f) {
        for (int k = 0; k < 3; ++k) scales[k] = defaults[k];
        return;
    }
    if (kind >= 0 && kind <= 2) scales[kind] = scale_for(one_inch, units_per_inch);
}

// A kind outside 0 to 2 reads scale 1, whereas set_scale ignores such a kind.
float pick_scale(const float (&scales)[3], int kind) { return scales[kind == 0 ? 0 : kind == 2 ? 2 : 1]; }

} // namespace

int coord_dpi_x(plat::hdc dc) { return plat::get_device_caps(dc, plat::logpixelsx); }
int coord_dpi_y(plat::hdc dc) { return plat::get_device_caps(dc, plat::logpixelsy); }

void coord_init_device(plat::hdc dc) {
    world_origin = {0, 0};
    coord_set_dpi(coord_dpi_x(dc), coord_dpi_y(dc));
}

void coord_set_dpi(int horizontal, int vertical) {
    dpi_x = horizontal;
    dpi_y = vertical;
}

int coord_inch_to_dev_x(float inches) { return inch_to_dev(dpi_x, inches); }
int coord_inch_to_dev_y(float inches) { return inch_to_dev(dpi_y, inches); }

float coord_dev_to_inch_x(const coord_vw* view, int device, int per_world) {
    return dev_to_inch(dpi_x, device, per_world, view ? view->x_world_per_dev : 0.0);
}

float coord_dev_to_inch_y(const coord_vw* view, int device, int per_world) {
    return dev_to_inch(dpi_y, device, per_world, view ? view->y_world_per_dev : 0.0);
}

std::unique_ptr<coord_vw> coord_init_vw() {
    std::unique_ptr<coord_vw> view(new (std::nothrow) coord_vw);
    if (!view) {
        err_set("coord_init_vw", ERR_MEMORY, nullptr, nullptr);
        return nullptr;
    }
    view->y_margin = coord_inch_to_dev_y(0.75f);
    view->x_margin = coord_inch_to_dev_x(0.75f);
    return view;
}

void coord_map_device(int left, int top, int right, int bottom, coord_vw* view) {
    // A span under 10, inverted rectangles included, leaves the view unchanged; this also keeps
    // the divisors below from being zero.
    if (right - left < 10 || bottom - top < 10) return;
    view->dev_left = left;
    view->dev_top = top;
    view->dev_right = right;
    view->dev_bottom = bottom;
    view->x_world_per_dev = static_cast<double>(view->world_x_end - view->world_x_origin) / (right - left);
    view->y_world_per_dev = static_cast<double>(view->world_y_end - view->world_y_origin) / (bottom - top);
    // Kept for coord_apply_zoom: a top of 72 at zoom 2 is stored as 144, which at zoom 4 gives a
    // top of 36.
    view->zoomed_top = to_int(view->y_zoom * static_cast<float>(top));
    view->zoomed_left = to_int(view->x_zoom * static_cast<float>(left));
}

void coord_set_view(int world_width, int world_height, int dev_top, int dev_bottom, coord_vw* view) {
    view->world_x_origin = world_origin.x;
    view->world_y_origin = world_origin.y;
    view->world_x_end = world_width;
    view->world_y_end = world_height;
    // Sizes the rectangle by the current ratio: a width of 1001 at 2.0 gives 501 device units.
    // coord_map_device then recomputes the ratio from those whole units, as 1001 / 501.
    int right = to_int(divided(world_width, view->x_world_per_dev) + 0.5) + view->dev_left;
    int bottom = dev_bottom;
    // With COORD_KEEP_BOTTOM the caller's `dev_bottom` is used, otherwise it is ignored. A
    // successful mapping replaces the marker with a real ratio, so the next call computes the
    // bottom.
    if (view->y_world_per_dev != COORD_KEEP_BOTTOM)
        bottom = dev_top + to_int(divided(world_height, view->y_world_per_dev) + 0.5);
    view->dev_top = dev_top;
    coord_map_device(view->dev_left, dev_top, right, bottom, view);
}

void coord_apply_zoom(coord_vw* view) {
    int left = view->x_zoom == 0.0f ? view->dev_left : to_int(view->zoomed_left / view->x_zoom);
    int top = view->y_zoom == 0.0f ? view->dev_top : to_int(view->zoomed_top / view->y_zoom);
    // The far edges move by the same shift, which keeps the size and so the ratios valid. They
    // come first because they need the old left and top.
    view->dev_right += left - view->dev_left;
    view->dev_bottom += top - view->dev_top;
    view->dev_left = left;
    view->dev_top = top;
}

coord_point coord_get_origin(const coord_vw* view) { return {view->dev_left, view->dev_top}; }

coord_point coord_dev_to_world(const coord_vw* view, int x, int y) {
    return {to_nearest((static_cast<double>(x) - view->dev_left) * view->x_world_per_dev),
            to_nearest((static_cast<double>(y) - view->dev_top) * view->y_world_per_dev)};
}

// Inverse of coord_dev_to_world up to rounding: with dev_left 72 and a ratio of 2.0, world 200
// becomes 100 + 72 = 172.
coord_point coord_world_to_dev(const coord_vw* view, int wx, int wy) {
    return {to_nearest(divided(wx, view->x_world_per_dev)) + view->dev_left,
            to_nearest(divided(wy, view->y_world_per_dev)) + view->dev_top};
}

// Uses the resolution of the moment, and views take the value over when coord_set_vscale is called
// with -1.
void coord_set_def_vscale(int kind, float units_per_inch) {
    if (kind >= 0 && kind <= 2) default_vscale[kind] = scale_for(coord_inch_to_dev_y(1.0f), units_per_inch);
}

void coord_set_def_hscale(int kind, float units_per_inch) {
    if (kind >= 0 && kind <= 2) default_hscale[kind] = scale_for(coord_inch_to_dev_x(1.0f), units_per_inch);
}

void coord_set_vscale(coord_vw* view, int kind, float units_per_inch) {
    set_scale(view->vscale, default_vscale, kind, units_per_inch, coord_inch_to_dev_y(1.0f));
}

void coord_set_hscale(coord_vw* view, int kind, float units_per_inch) {
    set_scale(view->hscale, default_hscale, kind, units_per_inch, coord_inch_to_dev_x(1.0f));
}

// With `per_world` set, device units cancel out: 4.8 per depth unit times 2.0 world units each
// gives 9.6.
float coord_get_vscale(const coord_vw* view, int kind, int per_world) {
    float scale = pick_scale(view->vscale, kind);
    return per_world ? scale * static_cast<float>(view->y_world_per_dev) : scale;
}

float coord_get_hscale(const coord_vw* view, int kind, int per_world) {
    float scale = pick_scale(view->hscale, kind);
    return per_world ? scale * static_cast<float>(view->x_world_per_dev) : scale;
}

// `device` is a distance from the point whose depth is `origin`: 480 at scale 4.8 from 1000 gives
// 1100.
float coord_dev_to_depth(const coord_vw* view, int, int device, float origin, int kind) {
    float scale = coord_get_vscale(view, kind, 0);
    if (scale == 0.0f) return origin;
    return static_cast<float>(device) / scale + origin;
}

// A float holds whole numbers exactly up to 16,777,216; larger coordinates may be rounded.
void coord_rect_to_float(coord_frect* out, const coord_rect* in) {
    out->left = static_cast<float>(in->left);
    out->right = static_cast<float>(in->right);
    out->top = static_cast<float>(in->top);
    out->bottom = static_cast<float>(in->bottom);
}

// Zero means feet and any other `from` metres; `to` is compared with `from` and not otherwise
// examined.
float conv_depth_units(int from, float value, int to) {
    if (from == to) return value;
    double factor = COORD_FEET_PER_METRE;
    return static_cast<float>(from != 0 ? value * factor : value / factor);
}
