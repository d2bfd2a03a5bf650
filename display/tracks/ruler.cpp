/*
 * Draws a ruler by walking one scale three times, for short ticks, long ticks and labels, and then
 * writes the caption down its left side. Font, pen and background mode are set once for all of it
 * and put back in reverse order.
 */
#include "display/tracks/ruler.h"

#include "display/timedepth/td_axes.h"
#include "graphics/plot/plot_ctx.h"

#include <vector>

namespace {

constexpr int semibold = 600;

// The domain is the display's own mode, so the walk steps evenly in y and needs no time-depth
// function.
dt_tick_set ruler_set(const plat::rect& r, const dt_display& d, double step, int from, int to) {
    dt_tick_set s;
    s.top_y = r.top;
    s.bottom_y = r.bottom;
    s.x_start = from;
    s.x_end = to;
    s.value_unit = d.display_unit;
    s.start = d.top;
    s.step = step;
    s.domain = d.mode;
    return s;
}

std::vector<const char*> caption(const dt_display& d, const ruler_args& a) {
    std::vector<const char*> unit = d.display_unit ? std::vector<const char*>{"M", "E", "T", "E", "R"}
                                                   : std::vector<const char*>{"F", "E", "E", "T"};
    if (d.mode == SCALE_TIME) return {"S", "E", "C"};
    std::vector<const char*> out;
    if (a.tvd) {
        out = {"T", "V", "D", ""};
        out.insert(out.end(), unit.begin(), unit.end());
        return out;
    }
    out = unit;
    out.push_back("");
    if (a.kb)
        out.insert(out.end(), {"K", "B"});
    else
        out.insert(out.end(), {"A", "S", "L"});
    return out;
}

} // namespace

void draw_ruler(plat::hdc dc, const plat::rect& clip, const dt_display& d, const ruler_args& a) {
    const plat::rect& r = a.area;
    plat::hgdiobj font_before = plot_use_font(dc, display_font(15, semibold), plat::rgb(0, 0, 0));
    // Black and one unit wide, as the stock pen draws; made here so that a
    // metafile is told the width too.
    plat::hpen pen = plat::create_pen(plat::ps_solid, 1, plat::rgb(0, 0, 0));
    plat::hgdiobj pen_before = plot_use_pen(dc, pen);
    const int bk = plat::set_bk_mode(dc, plat::bk_transparent);
    plat::text_metrics tm;
    plat::get_text_metrics(dc, &tm);

    // Ticks share the width less 20: a ruler 60 wide with a fraction of 0.5 gets ticks 20 long.
    const int h = r.right - r.left - 20;
    const int short_from = r.right - td::trunc_int(h * a.style.short_fraction);
    const int long_from = r.right - td::trunc_int(h * a.style.long_fraction);
    draw_dt_track_ruler(dc, clip, d, ruler_set(r, d, a.style.short_step, short_from, r.right));
    draw_dt_track_ruler(dc, clip, d, ruler_set(r, d, a.style.long_step, long_from, r.right));
    // Right-aligned labels end at x_start, which is where the long ticks begin.
    dt_tick_set labels = ruler_set(r, d, a.style.label_step, long_from, long_from);
    labels.labels = true;
    labels.right_align = true;
    labels.half_height = tm.height / 2;
    draw_dt_track_ruler(dc, clip, d, labels);

    const std::vector<const char*> letters = caption(d, a);
    // Three letters centred as five lines start one line higher than their true centre would put
    // them.
    const int lines = d.mode == SCALE_TIME ? 5 : int(letters.size());
    draw_caption(dc, r.left + 3, r.top, r.bottom, tm.height, letters.data(), int(letters.size()), lines, false);

    plat::set_bk_mode(dc, bk);
    plot_use_pen(dc, pen_before);
    // Deleted only after the old pen is back, as a selected pen must not be.
    plat::delete_object(pen);
    plot_end_font(dc, font_before);
}
