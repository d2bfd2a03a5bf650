/*
 * Writes a curve's text notes into its track, each at the height of its depth or time.
 * draw_annotations sets the clip, font and text modes once, passes each note inside the window to
 * write_lines, and then puts the device context back as it was.
 */
#include "display/curves/annotations.h"

#include "display/timedepth/td_display_fields.h"
#include "display/tracks/plot_select.h"
#include "graphics/plot/plot_text.h"

#include <algorithm>
#include <string>

namespace {

constexpr plat::colorref annotation_colour = 0x282880;
// Counted over the whole note, line ends included, before it is split into lines.
constexpr size_t max_text = 199;

void write_lines(plat::hdc dc, int x, int y, const std::string& text, int line_height) {
    size_t at = 0;
    while (at <= text.size()) {
        const size_t end = text.find_first_of("\r\n", at);
        const std::string line = text.substr(at, end == std::string::npos ? std::string::npos : end - at);
        if (!line.empty()) plot_text_out(dc, x, y, line.c_str(), int(line.size()));
        if (end == std::string::npos) break;
        // CR LF (or LF CR) ends one line.
        at = end + 1;
        // Only two different characters pair up, so blank lines survive: in "A\r\n\r\nB" the B
        // lands two line steps below the A, and "\n\n" also counts as two ends.
        if (at < text.size() && (text[at] == '\r' || text[at] == '\n') && text[at] != text[end]) ++at;
        y += line_height + 2;
    }
}

} // namespace

void draw_annotations(plat::hdc dc, const curve_window& w, const well_log* curve, double font_x,
                      double font_y) {
    if (!curve) return;
    // The smaller of the stored count and the list's size keeps the index inside text_items.
    const int count = std::min<int>(td::annotation_count(curve), int(curve->text_items.size()));
    if (count <= 0) return;
    plat::rect before;
    const bool had_clip = plat::get_clip_rect(dc, &before);
    plat::set_clip_rect(dc, &w.track);
    plat::logfont lf;
    lf.width = int(0.125 * font_x + 0.5);
    lf.height = int(0.125 * font_y + 0.5);
    lf.weight = 200;
    lf.out_precision = 7;
    const plat::hgdiobj font_before = plot_use_font(dc, lf, annotation_colour);
    const int bk = plat::set_bk_mode(dc, plat::bk_transparent);
    const unsigned align = plat::set_text_align(dc, 0);
    const int line_height = int(0.125 * font_y);
    const bool time = td::is_time_sampled(curve);
    for (int i = 0; i < count; ++i) {
        const crv_text_item& item = curve->text_items[size_t(i)];
        const double value = time ? item.time : item.depth;
        if (value < w.top || value > w.bottom) continue;
        // With top 1000 and vscale 2, a note at 1010.3 gives 20.6 + 0.5, cut to row 21.
        const int y = td::trunc_int((value - w.top) * w.vscale + 0.5);
        write_lines(dc, w.track.left + 1, y, item.text.substr(0, max_text), line_height);
    }
    plat::set_text_align(dc, align);
    plat::set_bk_mode(dc, bk);
    plot_end_font(dc, font_before);
    // Without an earlier clip, null takes the track's clip off again.
    plat::set_clip_rect(dc, had_clip ? &before : nullptr);
}
