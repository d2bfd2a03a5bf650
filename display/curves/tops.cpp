/*
 * Draws a track's tops as horizontal lines with optional names. Both entry points set the text
 * state once through tops_text, then pass each top whose state is 1 to draw_one. That asks top_row
 * for the row and draws nothing when there is none. The pen travels in the device context, not as
 * an argument, so it has to be selected before draw_one runs.
 */
#include "display/curves/tops.h"

#include "display/timedepth/td_axes.h"
#include "display/tracks/track_pens.h"
#include "graphics/plot/plot_ctx.h"
#include "graphics/plot/plot_lines.h"
#include "graphics/plot/plot_text.h"
#include "graphics/plot/waves.h"
#include "store/base/errors.h"
#include "store/well/view_coords.h"

#include <cmath>
#include <cstring>
#include <optional>
#include <string>

namespace {

constexpr int semibold = 600;
// A colorref holds red in its low byte, so this is pure red.
constexpr plat::colorref simple_text = 0x0000FF;

// Where a top lies on the display, or none outside the window.
std::optional<int> top_row(const tops_window& w, int units, float depth) {
    double value;
    if (w.mode == SCALE_TIME) {
        if (!w.td) return std::nullopt;
        // The time-depth function has a depth unit of its own; the depth is converted to that unit
        // for the lookup, not to the display unit.
        const int fn_unit = w.td->depth_to_time.desc.depth_units != 0 ? 1 : 0;
        value = td_get_time_from_depth(conv_depth_units(units, depth, fn_unit), &w.td->depth_to_time);
        if (err_code()) return std::nullopt;
    } else {
        value = conv_depth_units(units, depth, w.display_unit);
    }
    if (value < w.top || value > w.bottom) return std::nullopt;
    // Adding a half before the truncation rounds to the nearest row: with top 1000, scale 2 and
    // offset 5, depth 1010.3 gives 21.1, so 21, and less 5 it is row 16.
    return td::trunc_int((value - w.top) * w.vscale + 0.5) - w.y_offset;
}

void line(plat::hdc dc, const tops_window& w, int x1, int x2, int y, int wave_code) {
    // Metafile output gets the straight line even for a wave code.
    if (wave_code && !plot_cgm_output()) {
        double offsets[12];
        const double step = wave_table_for_code(wave_code, offsets);
        plat::point last{x1, y};
        int phase = -1;
        draw_wave_line(dc, x1, y, x2, y, &last, &phase, offsets, step);
        return;
    }
    const clip_box box = rect_swap_mid(w.clip);
    const plat::point p[2] = {{x1, y}, {x2, y}};
    plot_line_styled(dc, p, 2, &box);
}

struct top_pen {
    plat::hpen pen;
    int wave_code;
};

void draw_one(plat::hdc dc, const tops_window& w, const top_entry& t, int units, int name_length, int wave_code,
              const plat::text_metrics& tm) {
    const std::optional<int> y = top_row(w, units, t.depth);
    if (!y) return;
    if (name_length < 0) {
        line(dc, w, w.x_start, w.x_end, *y, wave_code);
        return;
    }
    line(dc, w, w.x_end - (w.x_end - w.x_start) / 4, w.x_end, *y, wave_code);
    // The name may fill its array without a NUL, so the array's size bounds the search for its
    // end.
    const std::string name(t.name, strnlen(t.name, sizeof t.name));
    const std::string shown = name.substr(0, size_t(name_length));
    plot_text_out(dc, w.x_start + td::trunc_int(2.5 * tm.ave_char_width), *y - tm.height / 2, shown.c_str(),
                  int(shown.size()));
}

// Font, alignment and background of the tops; undone by the destructor.
class tops_text {
  public:
    tops_text(plat::hdc dc, plat::colorref colour) : dc_(dc) {
        font_before_ = plot_use_font(dc, display_font(14, semibold), colour);
        align_ = plat::set_text_align(dc, 0);
        bk_ = plat::set_bk_mode(dc, plat::bk_transparent);
        // Measured after the font is selected, so draw_one centres the names by the height of the
        // font in use.
        plat::get_text_metrics(dc, &tm);
    }
    ~tops_text() {
        plat::set_bk_mode(dc_, bk_);
        plat::set_text_align(dc_, align_);
        plot_end_font(dc_, font_before_);
    }
    tops_text(const tops_text&) = delete;
    tops_text& operator=(const tops_text&) = delete;
    plat::text_metrics tm;

  private:
    plat::hdc dc_;
    plat::hgdiobj font_before_;
    unsigned align_;
    int bk_;
};

} // namespace

void draw_tops(plat::hdc dc, const tops_window& w, const tops_set& tops, int name_length) {
    tops_text text(dc, 0);
    const plat::hgdiobj before = plat::get_current_object(dc, plat::obj_pen);
    for (const top_entry& t : tops.tops) {
        if (t.state != 1) continue;
        const bool wave = is_wave_code(t.line_style);
        const plat::colorref colour = plat::colorref(t.colour);
        // A wave code is not a pen style, so such a top gets a solid pen and its shape comes from
        // draw_wave_line.
        plat::hpen pen = plat::create_pen(wave ? plat::ps_solid : t.line_style,
                                          pen_width_for_device(dc, td::trunc_int(t.line_width)), colour);
        plot_use_pen(dc, pen);
        plat::set_text_color(dc, colour);
        plot_current().state.text_colour = colour;
        draw_one(dc, w, t, tops.units != 0 ? 1 : 0, name_length, wave ? t.line_style : 0, text.tm);
        // A pen must not be deleted while it is selected, so the earlier one goes back first.
        plot_use_pen(dc, before);
        plat::delete_object(pen);
    }
}

void draw_tops_simple(plat::hdc dc, const tops_window& w, const tops_set& tops, int name_length,
                      const pen_words& pen_settings) {
    tops_text text(dc, simple_text);
    plat::hpen pen = plat::create_pen(pen_settings.style, pen_width_for_device(dc, pen_settings.width),
                                      pen_settings.colour);
    const plat::hgdiobj before = plot_use_pen(dc, pen);
    for (const top_entry& t : tops.tops)
        if (t.state == 1) draw_one(dc, w, t, tops.units != 0 ? 1 : 0, name_length, 0, text.tm);
    plot_use_pen(dc, before);
    plat::delete_object(pen);
}
