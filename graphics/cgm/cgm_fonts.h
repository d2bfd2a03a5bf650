// Text in a metafile: the font list a CGM consumer knows (from
// cgmfont.prm), the mapping of a device font to a CGM font index, the text
// attributes and layout values of a font, and framed text blocks.
#pragma once
#include "graphics/cgm/cgm_state.h"
#include "platform/gdi/gdi.h"

#include <string>
#include <vector>

// One font entry of cgmfont.prm: CGM index (key number + 1), device face,
// bold and italic flags.
struct cgm_font_entry {
    int index = 0;
    char face[34] = {};
    int bold = 0, italic = 0;
};

// The font table of the last successful read.
const std::vector<cgm_font_entry>& cgm_font_table();

// Reads the section of the consumer type (1 "SDI_MONTAGE", 2
// "ZEH_GRAPHICS") from folder + "cgmfont.prm" and writes FONT LIST:
// AUTO_FONT, then the fonts' CGM names. Without a folder the list comes
// from the user folder ([K47]/USER_PATH). 1, or 0 after a reported failure
// (the caller writes its default list).
int cgm_set_fontlist(int consumer_type, const char* folder);

// The CGM font index for a device font; 1 (the automatic font) when no
// entry fits.
int cgm_match_font(cgm_state* state, const plat::logfont* font);

// Character orientation, layout values and text attributes for the font
// with the plot's x and y scale factors.
void cgm_text_attributes(cgm_state* state, const plat::logfont* font, plat::hdc dc, double sx,
                         double sy);

// A block of text lines in a box given in inches, optionally framed.
struct cgm_text_block_rec {
    double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
    int frame = 0;
    plat::colorref frame_colour = 0;
    int frame_style = 0;
    float frame_width = 1;
    plat::colorref text_colour = 0;
    plat::logfont font;
    std::vector<std::string> lines;
};

struct cgm_box {
    int x1 = 0, x2 = 0, y1 = 0, y2 = 0;
};

cgm_box cgm_make_box(double x1, double x2, double y1, double y2);
// Inches to VDC units, rounded.
cgm_box cgm_scale_box(const cgm_state* state, double x1, double x2, double y1, double y2);
// VDC maximum - y for both y values.
cgm_box cgm_flip_box(const cgm_state* state, cgm_box box);

void cgm_text_block(cgm_state* state, plat::hdc dc, const cgm_text_block_rec* block, double sx,
                    double sy);
void cgm_text_frame(cgm_state* state, const cgm_box& box, const cgm_text_block_rec* block);
