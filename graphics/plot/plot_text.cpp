/*
 * Draws text on a device context or, when plot_cgm_output gives a file, writes it as CGM text in
 * VDC units. plot_draw_text and plot_text_out choose the path on each call; the metafile path goes
 * through cgm_text_setup, which works from the colour and font recorded in plot_current, so these
 * must be recorded there before the call. The layout values in the shared cgm_state then place the
 * text. text_out_lines and the font helpers use a device context only, and text_font_begin must be
 * matched by text_font_end.
 */
#include "graphics/plot/plot_text.h"

#include "graphics/cgm/cgm_colours.h"
#include "graphics/cgm/cgm_elements.h"
#include "graphics/cgm/cgm_fonts.h"
#include "graphics/cgm/cgm_state.h"
#include "graphics/plot/plot_ctx.h"
#include "store/base/strings.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>

namespace {

// Text colour and attributes of the current font; returns the layout.
cgm_state& cgm_text_setup(plat::hdc dc) {
    cgm_state& s = cgm_current();
    const plot_ctx& ctx = plot_current();
    s.text_colour_index = cgm_colour_of(s.out, ctx.state.text_colour);
    cgm_text_attributes(&s, &ctx.state.logfont, dc, ctx.sx, ctx.sy);
    return s;
}

// A negative count takes the whole text and a large one is cut to its length: "abc" with 10 gives
// "abc", with 2 "ab". The text needs its terminator even when a count is given.
std::string first(const char* text, int count) {
    size_t n = std::strlen(text);
    if (count >= 0) n = std::min(n, size_t(count));
    return std::string(text, n);
}

int text_width(plat::hdc dc, const std::string& text) {
    int32_t cx = 0, cy = 0;
    plat::get_text_extent(dc, text.c_str(), int(text.size()), &cx, &cy);
    return cx;
}

// Moves a point at the top of a line of text to its baseline, by the
// font's layout values, as the text's turn asks.
void baseline_below(const cgm_state& s, int escapement, double* x, double* y) {
    const int d = (s.text_h - s.text_c) / 2;
    // Escapement is in tenths of a degree, so 2700 and -900 are the same quarter turn. With text_h
    // 100 and text_c 70, d is 15: level text moves down 85, while a turn of 900 moves it 15 up and
    // 15 left. Every other angle is treated as level.
    if (escapement == 2700 || escapement == -900) {
        *y -= d;
    } else if (escapement == 900 || escapement == -2700) {
        *y += d;
        *x -= d;
    } else {
        *y -= s.text_h - d;
    }
}

int cgm_draw_text(plat::hdc dc, const std::string& text, const plat::rect* r, unsigned format) {
    if (r->left < 0 || r->top < 0 || r->right < 0 || r->bottom < 0) return 0;
    cgm_state& s = cgm_text_setup(dc);
    const plot_ctx& ctx = plot_current();
    // The two flags removed here do not change the position. The rest is compared as a whole, so
    // dt_center joined to another flag is placed from the left edge.
    unsigned how = format & ~unsigned(dt_noprefix) & ~unsigned(dt_noclip);
    double x = r->left * ctx.sx;
    // Centring estimates the width as characters times text_w: with sx 10, a rectangle from 100 to
    // 200 and 5 characters of 40, x is 1000 + (1000 - 200) / 2 = 1400. Right alignment measures
    // the text on the device instead, and max keeps text wider than the rectangle from starting
    // left of it.
    if (how == dt_center)
        x = r->left * ctx.sx + (ctx.sx * r->width() - double(text.size()) * s.text_w) / 2;
    else if (how == dt_right)
        x = std::max(r->left, r->right - text_width(dc, text)) * ctx.sx;
    double y = ctx.ymax - r->top * ctx.sy;
    baseline_below(s, ctx.state.logfont.escapement, &x, &y);
    // The point worked out is the text's baseline.
    cgm_text_alignment(s.out, cgm_align_normal, cgm_align_normal, 0, 0);
    cgm_text(s.out, vdc_clamp(x), vdc_clamp(y), text.c_str());
    return s.text_h;
}

int device_draw_text(plat::hdc dc, const std::string& text, const plat::rect* r,
                     unsigned format) {
    // A rectangle that starts at -5 and ends at 50 is still drawn here, while the metafile path
    // turns away any negative edge.
    if (r->bottom < 0 || r->right < 0) return 0;
    return plat::draw_text(dc, text.c_str(), int(text.size()), r, format);
}

} // namespace

// The metafile path returns the layout's text height, the device path whatever plat::draw_text
// returns, so the two results are not in the same units.
int plot_draw_text(plat::hdc dc, const char* text, int count, const plat::rect* r,
                   unsigned format) {
    if (!text || !r) return 0;
    std::string line = first(text, count);
    return plot_cgm_output() ? cgm_draw_text(dc, line, r, format)
                             : device_draw_text(dc, line, r, format);
}

int plot_text_out(plat::hdc dc, int x, int y, const char* text, int count) {
    if (!text) return 0;
    std::string line = first(text, count);
    if (!plot_cgm_output()) return plat::text_out(dc, x, y, line.c_str(), int(line.size()));
    // Tested before the setup, so a point turned away writes no text attributes either.
    if (x < 0 || y < 0) return 0;
    cgm_state& s = cgm_text_setup(dc);
    // The device point is the text's top left corner, as TextOut takes it,
    // and the text is declared to hang from it.
    const plat::point at = plot_to_vdc(plot_current(), x, y);
    // Set for each text, because a metafile keeps an alignment until the next one and
    // cgm_draw_text uses another.
    cgm_text_alignment(s.out, cgm_align_left, cgm_align_top, 0, 0);
    cgm_text(s.out, at.x, at.y, line.c_str());
    return s.text_h;
}

void text_out_lines(plat::hdc dc, int x, int y, const char* text, int line_height) {
    if (!text) return;
    const char* p = text;
    if (!std::strpbrk(p, "\r\n")) {
        plat::text_out(dc, x, y, p, int(std::strlen(p)));
        return;
    }
    while (*p) {
        size_t n = std::strcspn(p, "\r\n");
        plat::text_out(dc, x, y, p, int(n));
        y += line_height + 2;
        p += n;
        // CR LF (or LF CR) ends one line.
        if (*p == '\r' || *p == '\n') {
            // Two equal characters are two line ends: "a\n\nb" at y 0 with line_height 10 puts "b"
            // at 24.
            char end = *p++;
            if ((*p == '\r' || *p == '\n') && *p != end) ++p;
        }
    }
}

// Colour, mode and alignment go in as new values and come back as the previous ones, ready for
// text_font_end. A null pointer leaves that setting alone, but text_font_end still sets all three,
// so the caller must then supply the value itself.
plat::hfont text_font_begin(plat::hdc dc, double a, double b, double c, double d,
                            plat::colorref* colour, int* bk_mode, unsigned* align) {
    plat::logfont lf;
    lf.width = int(a * c + 0.5);
    lf.height = int(b * d + 0.5);
    lf.weight = 200;
    lf.out_precision = 7;   // outline fonts only
    lf.clip_precision = 0x80; // always clip outline fonts
    if (align) *align = plat::set_text_align(dc, *align);
    if (colour) *colour = plat::set_text_color(dc, *colour);
    if (bk_mode) *bk_mode = plat::set_bk_mode(dc, *bk_mode);
    return plat::select_object(dc, plat::create_font_indirect(&lf));
}

void text_font_end(plat::hdc dc, plat::hfont previous, plat::colorref colour, int bk_mode,
                   unsigned align) {
    // Selecting the previous font hands back the one text_font_begin made, which nothing else
    // holds. It must still be the selected font at this point, or another one would be deleted in
    // its place.
    plat::hgdiobj temporary = plat::select_object(dc, previous);
    plat::delete_object(temporary);
    plat::set_text_align(dc, align);
    plat::set_text_color(dc, colour);
    plat::set_bk_mode(dc, bk_mode);
}

plat::hfont font_scale_for_device(const plat::logfont* font, plat::hdc dc, double x_factor,
                                  double y_factor) {
    if (!font) return nullptr;
    // The unscaled font is selected just long enough to measure its average character width, which
    // the scaled width is worked out from. The caller owns the font returned.
    plat::hfont probe = plat::create_font_indirect(font);
    plat::hgdiobj old = plat::select_object(dc, probe);
    plat::text_metrics tm;
    plat::get_text_metrics(dc, &tm);
    plat::select_object(dc, old);
    plat::delete_object(probe);
    plat::logfont scaled = *font;
    // A negative height asks for the character height: keep its sign.
    int height = int(font->height * y_factor);
    // A height of 0 would ask for the default size, so 12 scaled by 0.05 becomes 1.
    scaled.height = height < 0 ? std::min(-1, height) : std::max(1, height);
    scaled.out_precision = 7;
    scaled.width = std::max(1, int(tm.ave_char_width * x_factor));
    return plat::create_font_indirect(&scaled);
}

// Takes pointers to the string pointers, as qsort passes the elements of an array of names.
int compare_names_nocase(const void* a, const void* b) {
    const char* x = *static_cast<const char* const*>(a);
    const char* y = *static_cast<const char* const*>(b);
    for (;; ++x, ++y) {
        int u = std::tolower(static_cast<unsigned char>(*x));
        int v = std::tolower(static_cast<unsigned char>(*y));
        // Stops at the first difference or at a shared terminator. "ab" sorts before "ABC" because
        // its terminator, 0, is less than "c".
        if (u != v || !u) return u - v;
    }
}
