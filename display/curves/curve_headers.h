// Pieces of the header band above the tracks of a log display: the row
// layout from the header font's height, the name a curve is headed with,
// and the 3-D buttons drawn in the band.
#pragma once
#include "platform/gdi/gdi.h"
#include "store/editing/curve_node.h"
#include "store/well/view_coords.h"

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

// The right-button-down message: hit-test only, nothing drawn or changed.
constexpr int HDR_MSG_RBUTTONDOWN = 516;
// Header text of hidden curves, and the background of a name hit.
constexpr plat::colorref HDR_HIDDEN_COLOUR = 0xCACACA;
constexpr plat::colorref HDR_HIGHLIGHT_COLOUR = 0xFFFF00;

// The header band above the tracks (band = its rectangle; its bottom is the
// base line the offsets count from): per curve and track, the scale row
// (values at the edges, units, the scale line, or trace numbers) and the
// name row, each curve of a shared track one row higher than the last.
// With hit_test set nothing but the name hit is drawn: the node whose name
// holds the point (px, py), given in device units, is returned, drawn again
// on the highlight colour and made to work on that slot, unless the message
// is HDR_MSG_RBUTTONDOWN, which only answers. Returns the last node hit, or
// none.
curve_node* curve_draw_headers(plat::hdc dc, const coord_vw* view, const plat::rect& band, struct plist* curves,
                               const int layout[6], int hit_test, int px, int py, int message);

// What a phase or frequency panel's wavelet record holds for its trace
// numbers, after the wavelet kind.
struct panel_wavelet {
    int32_t kind;
    int32_t label_step;
    int32_t panel_count;
    float end_value;
    float start_value;
};

// The trace-number scale of a trace-panel curve in the scale row from
// row_top to row_bottom, its first tick half a trace spacing right of left.
void curve_draw_trace_numbers(const coord_vw* view, plat::hdc dc, const curve_node* node, int left, int row_top,
                              int row_bottom);

// The rectangle filled with the button-face colour and framed as below.
void draw_button_face(plat::hdc dc, const plat::rect& r, int pressed);
// A one-unit 3-D frame just inside left, top, right, bottom: white on the
// left and top edges and dark grey on the right and bottom, the other way
// round when pressed.
void draw_button_frame(plat::hdc dc, int left, int top, int right, int bottom, int pressed);
