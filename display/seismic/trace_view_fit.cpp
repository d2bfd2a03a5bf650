// Refitting a well display's view to its data.
#include "display/seismic/trace_view_fit.h"

#include <algorithm>
#include <cmath>

namespace {

// Fits the view's depth window to the data while keeping the depth at mid-screen in place.
// view_fit_traces must read that depth before it moves the window, and turn it back into a row
// only after view_set_height has set the new scroll height.
constexpr float margin_inches = 5.0f;

// Vertical device units per storage depth unit, with or without the view's
// own factor.
float vertical_scale(const display_view& v, int per_world) {
    return v.coords ? coord_get_vscale(v.coords, v.scale_kind, per_world) : 0.0f;
}

} // namespace

float view_depth_at_pixel(const well_display* d, int32_t pixel) {
    const display_view& v = d->view;
    if (v.scroll_height <= 0) return v.window_top;
    return v.window_top + float(pixel) / float(v.scroll_height) * (v.window_bottom - v.window_top);
}

int32_t view_pixel_at_depth(const well_display* d, float depth) {
    const display_view& v = d->view;
    const float span = v.window_bottom - v.window_top;
    // An empty or reversed window maps every depth to pixel 0.
    if (!(span > 0)) return 0;
    // In a window from 100 to 300 and 1000 pixels high, depth 150 gives 250; results are held
    // between 0 and the height.
    const double p = std::trunc(double(depth - v.window_top) * v.scroll_height / span);
    if (p < 1) return 0;
    return int32_t(std::min<double>(p, v.scroll_height));
}

void view_set_height(well_display* d) {
    display_view& v = d->view;
    const double height = std::trunc(double(v.window_bottom - v.window_top) * vertical_scale(v, 0));
    // Clamped before the cast, which could not hold a larger value.
    v.scroll_height = int32_t(std::clamp<double>(height, 0, 2147483647.0));
    std::fill(v.scroll_entries.begin(), v.scroll_entries.end(), v.scroll_height);
}

void view_fit_traces(well_display* d) {
    if (!d) return;
    display_view& v = d->view;
    // The inner max keeps the bounds in order, as std::clamp requires.
    const float middle = std::clamp(view_depth_at_pixel(d, v.top_row + v.pixel_height / 2), d->min_depth,
                                    std::max(d->min_depth, d->max_depth));
    const float scale = vertical_scale(v, 1);
    // The scale is per unit of the display; the window is kept in storage units.
    const float shown = scale > 0 ? float(coord_inch_to_dev_y(1.0f)) / scale * margin_inches : 0.0f;
    const float margin = conv_depth_units(d->display_unit ? 1 : 0, shown, d->storage_unit ? 1 : 0);
    v.window_top = d->min_depth - margin;
    v.window_bottom = d->max_depth + margin;
    view_set_height(d);
    v.moved = 1;
    v.top_row = std::max(0, view_pixel_at_depth(d, middle) - v.pixel_height / 2);
}
