// Pieces of the header band above the tracks of a log display: the row
// layout from the header font's height, the name a curve is headed with,
// and the 3-D buttons drawn in the band.
#pragma once
#include "platform/gdi/gdi.h"
#include "store/editing/curve_node.h"

#include <cstddef>

// Offsets from the band's base line, negative upward.
enum curve_header_offset : int {
    HDR_SCALE_BOTTOM = 0,
    HDR_SCALE_TOP = 1,
    HDR_SCALE_MARK = 2, // -1: the layout has no scale row
    HDR_SCALE_LINE = 3,
    HDR_NAME_BOTTOM = 4,
    HDR_NAME_TOP = 5,
};

// The six offsets for the text height h of the 12-unit header font:
// 0, -h, -h-1, -h-1, -h-2, -2h-2 (a row is 2h+3 high).
void curve_header_layout(plat::hdc dc, int offsets[6]);
// The curve's header name, trimmed of blanks: a reversed node's kind and
// instance ("(3)Reverse"), "TVD GR" for a TVD curve, else the mnemonic.
// Empty for a node without a curve. Returns the buffer.
char* curve_header_name(char* buffer, size_t size, const curve_node* node);

// The rectangle filled with the button-face colour and framed as below.
void draw_button_face(plat::hdc dc, const plat::rect& r, int pressed);
// A one-unit 3-D frame just inside left, top, right, bottom: white on the
// left and top edges and dark grey on the right and bottom, the other way
// round when pressed.
void draw_button_frame(plat::hdc dc, int left, int top, int right, int bottom, int pressed);
