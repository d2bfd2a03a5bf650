/*
 * Supplies what panel drawing is built on: a clip guard, a pen with its brush, column positions,
 * sample rows and shifts for each trace. A panel_clip saves the device context's region, pen and
 * brush and restores them when it ends, so a panel_pen used under it must outlive it.
 * panel_columns turns a position into x and trace_rows a sample into y, both with the window's
 * scroll offset taken off. The shifts come from the two functions at the end and are passed to
 * trace_rows with each call.
 */
#include "display/panels/panel_frame.h"

#include "display/lists/curve_coords.h"
#include "display/lists/trace_fields.h"
#include "display/timedepth/td_display_fields.h"
#include "display/tracks/track_pens.h"
#include "graphics/plot/plot_lines.h"
#include "store/well/view_coords.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double us_per_s = 1000000.0;

plat::rect intersect(const plat::rect& a, const plat::rect& b) {
    return {std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
            std::min(a.bottom, b.bottom)};
}

} // namespace

panel_clip::panel_clip(plat::hdc dc, const curve_window& w) : dc_(dc) {
    const int left = w.track.left - w.x_offset, right = w.track.right - w.x_offset;
    // Lets wiggles swing half a track width past either edge: a track from 100 to 200 is clipped
    // at 50 and 250, unless the window's own clip is tighter.
    const int half = (right - left) / 2;
    const plat::rect widened{left - half, w.track.top - w.y_offset, right + half, w.track.bottom - w.y_offset};
    const plat::rect region = intersect(widened, w.clip);
    had_clip_ = plat::get_clip_rect(dc, &before_);
    pen_before_ = plat::get_current_object(dc, plat::obj_pen);
    brush_before_ = plat::get_current_object(dc, plat::obj_brush);
    plat::set_clip_rect(dc, &region);
    box_ = rect_swap_mid(region);
}

panel_clip::~panel_clip() {
    if (pen_before_) plot_use_pen(dc_, pen_before_);
    if (brush_before_) plat::select_object(dc_, brush_before_);
    // before_ counts only when a region was set earlier; otherwise null is passed.
    plat::set_clip_rect(dc_, had_clip_ ? &before_ : nullptr);
}

// Narrows only the box used to clip lines; the device context's region stays as the constructor
// set it.
void panel_clip::limit_to_printable() {
    clip_box limited;
    clip_to_printable(dc_, &box_, &limited);
    box_ = limited;
}

panel_pen::panel_pen(plat::hdc, int style, int device_width, plat::colorref colour)
    : pen_(plat::create_pen(style, device_width, colour)), brush_(plat::create_solid_brush(colour)) {}

panel_pen::~panel_pen() {
    if (pen_) plat::delete_object(pen_);
    if (brush_) plat::delete_object(brush_);
}

// The source is emptied so that its destructor does not delete handles this object now owns.
panel_pen::panel_pen(panel_pen&& other) noexcept : pen_(other.pen_), brush_(other.brush_) {
    other.pen_ = nullptr;
    other.brush_ = nullptr;
}

void panel_pen::use(plat::hdc dc) const {
    plot_use_pen(dc, pen_);
    plat::select_object(dc, brush_);
}

// Highlighting changes only the colour, to red (a colorref keeps red in its low byte); style and
// width stay those of the line.
panel_pen line_pen(plat::hdc dc, const pen_words& line, bool highlighted) {
    return panel_pen(dc, line.style, pen_width_for_device(dc, line.width), highlighted ? 0x0000FF : line.colour);
}

panel_pen highlight_pen(plat::hdc dc) {
    return panel_pen(dc, plat::ps_solid, 1, 0x0000FF);
}

// Device units between traces, or 0 when there is no usable spacing, which callers must test for.
// At 96 units an inch, 12 traces an inch and a view factor of 2 it is 16. The negated comparison
// also turns away NaN.
double panel_spacing(float traces_per_inch, float view_factor) {
    if (!(traces_per_inch > 0) || !std::isfinite(traces_per_inch) || !std::isfinite(view_factor)) return 0;
    const double spacing = coord_inch_to_dev_x(1.0f) / double(traces_per_inch) * view_factor;
    return spacing > 0 && std::isfinite(spacing) ? spacing : 0;
}

panel_columns::panel_columns(const curve_window& w, double spacing, const well_log* gathers)
    : spacing_(spacing), gathers_(gathers) {
    const int left = w.track.left - w.x_offset, right = w.track.right - w.x_offset;
    first_ = std::floor(left + spacing / 2);
    right_limit_ = td::trunc_int(right - spacing / 2);
    centre_ = (left + right) / 2;
}

void panel_columns::centre() {
    centred_ = true;
}

// Adds one gap for each gather that ends before position k. With gathers of 3 and 4 traces and a
// gap of 2, position 2 stays at column 2 and position 4 moves to 6. A size of 0 ends the search.
int panel_columns::column_of(int k) const {
    const int gap = gathers_ ? trace_words::gather_gap(gathers_) : 0;
    if (gap == 0) return k;
    int q = 0, start = 0;
    for (int size = trace_words::gather_size(gathers_, 0); size > 0 && k >= start + size;
         size = trace_words::gather_size(gathers_, ++q))
        start += size;
    return k + q * gap;
}

int panel_columns::x(int k) const {
    if (centred_) return centre_;
    return td::trunc_int(first_ + column_of(k) * spacing_);
}

trace_rows::trace_rows(const well_log* curve, const curve_window& w) : c_(curve), w_(w) {
    time_ = td::is_time_sampled(curve);
    if (time_) {
        // Time rows are reckoned in microseconds while the window is in seconds: 500 units a
        // second become 0.0005 a microsecond, so a shift of 4000 moves a row by 2 units.
        scale_ = std::fabs(w.vscale) / us_per_s;
        curve_shift_ = td::time_shift_us(curve) * scale_;
        top_z_ = w.top * us_per_s;
        moved_s_ = td::time_shift_us(curve) / us_per_s;
    } else {
        scale_ = std::fabs(w.vscale);
        top_z_ = w.top;
    }
}

// Works back from the window to the trace's samples, so the shifts that y adds are subtracted
// here. A top of 1.0 s with a curve shift of 0.1 s and a trace shift of 50000 looks up 0.85 s.
bool trace_rows::range(int trace, double shift, int count, int* first, int* last) const {
    if (count <= 0 || !std::isfinite(scale_)) return false;
    double top = w_.top, bottom = w_.bottom;
    if (time_) {
        top -= moved_s_ + shift / us_per_s;
        bottom -= moved_s_ + shift / us_per_s;
    } else {
        const int unit = td::depth_unit(c_);
        // Converted first, because the shift is in the curve's depth unit and not the display's.
        top = conv_depth_units(w_.display_unit, float(top), unit) - shift;
        bottom = conv_depth_units(w_.display_unit, float(bottom), unit) - shift;
    }
    *first = curve_trace_z_to_index(c_, top, count, trace);
    *last = curve_trace_z_to_index(c_, bottom, count, trace);
    return true;
}

int trace_rows::y(int trace, int index, double shift) const {
    double z = curve_trace_index_to_z(c_, index, trace) + shift;
    if (!time_) z = conv_depth_units(td::depth_unit(c_), float(z), w_.display_unit);
    // Adding 0.5 before the cut rounds rows below the top to the nearest unit. At 0.0005 units a
    // microsecond, a sample 200000 below the top lies at 100, or 70 with a scroll offset of 30.
    return td::trunc_int((z - top_z_) * scale_ + curve_shift_ + 0.5) - w_.y_offset;
}

// Gives microseconds for time curves and the curve's own depth unit otherwise. Traces with no
// static, or one that is not finite, keep 0.
std::vector<double> panel_trace_shifts(const well_log* curve, const td_info* td, int count) {
    std::vector<double> out(static_cast<size_t>(std::max(count, 0)), 0.0);
    const std::vector<float>* statics = td::static_shifts(curve);
    if (!statics) return out;
    const bool time = td::is_time_sampled(curve);
    // Both lookups read the depth-indexed table of times.
    const bool can_convert = td && td::sample_count(&td->depth_to_time) > 0;
    // A depth curve can turn a static time into a depth only through the table; without one its
    // traces stay unshifted.
    if (!time && !can_convert) return out;
    const int unit = td::depth_unit(curve);
    const float start = td::depth_start(curve);
    float start_time = 0;
    int td_unit = 0;
    if (!time) {
        td_unit = td::depth_unit(&td->depth_to_time);
        start_time = td_get_time_from_depth(conv_depth_units(unit, start, td_unit), &td->depth_to_time);
    }
    for (size_t i = 0; i < out.size() && i < statics->size(); ++i) {
        const float s = (*statics)[i];
        if (!std::isfinite(s)) continue;
        if (time) {
            out[i] = s;
        } else {
            // The static is added to the time at the curve's start, and the depth found there less
            // the start is the shift: a start of 1000 that moves to 1030 gives 30.
            const float depth = td_get_depth_from_time(start_time + float(s / us_per_s), &td->depth_to_time);
            out[i] = double(conv_depth_units(td_unit, depth, unit)) - start;
        }
    }
    return out;
}

// Here a static counts samples and is multiplied by the time step, so 3 at a step of 2000 gives
// 6000. Depth curves get zeros.
std::vector<double> panel_sample_shifts(const well_log* curve, int count) {
    std::vector<double> out(static_cast<size_t>(std::max(count, 0)), 0.0);
    const std::vector<float>* statics = td::static_shifts(curve);
    if (!statics || !td::is_time_sampled(curve)) return out;
    for (size_t i = 0; i < out.size() && i < statics->size(); ++i)
        if (std::isfinite((*statics)[i])) out[i] = double((*statics)[i]) * td::time_step(curve);
    return out;
}
