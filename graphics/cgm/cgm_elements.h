// One writer per metafile element. Every writer takes the output stream
// (none writes nothing). The attribute writers keep the last value they
// wrote in the writer's state and write only a new value.
#pragma once
#include "graphics/cgm/cgm_encode.h"
#include "platform/ui/messages.h"

#include <cstdint>
#include <cstdio>

// Delimiters.
void cgm_begin_metafile(FILE* out, const char* name);
void cgm_end_metafile(FILE* out);
void cgm_begin_picture(FILE* out, const char* name);
void cgm_begin_picture_body(FILE* out);
void cgm_end_picture(FILE* out);

// Metafile descriptor.
void cgm_metafile_version(FILE* out, int version);
void cgm_metafile_description(FILE* out, const char* text);
void cgm_vdc_type(FILE* out, int type);
void cgm_integer_precision(FILE* out, int bits);
void cgm_real_precision(FILE* out, int form, int exponent, int fraction);
void cgm_colour_precision(FILE* out, int bits);
void cgm_colour_index_precision(FILE* out, int bits);
void cgm_max_colour_index(FILE* out, int index);
void cgm_colour_value_extent(FILE* out, const int min[3], const int max[3]);
void cgm_metafile_element_list(FILE* out);
void cgm_font_list(FILE* out, const char* const* names, int n);

// Picture descriptor and control.
void cgm_scaling_mode(FILE* out, int mode, float factor);
void cgm_colour_selection_mode(FILE* out, int mode);
void cgm_line_width_mode(FILE* out, int mode);
void cgm_vdc_extent(FILE* out, int x1, int y1, int x2, int y2);
// A direct colour whatever the colour selection mode.
void cgm_background_colour(FILE* out, int red, int green, int blue);
void cgm_vdc_integer_precision(FILE* out, int bits);

// Graphical primitives. Points are VDC; the polygon and polyline writers
// return 0, or -1 for a negative count. A polyline too long for one element
// goes out in pieces that share their end points; a polygon too long for
// one is cut into parts that together cover the same area (-1 when it
// cannot be cut small enough).
int cgm_polyline(FILE* out, const plat::point* points, int n);
// A polyline handed over a few points at a time, written in the elements
// cgm_polyline writes for the same points at once; only one element's
// points are held at a time. finish() writes what is held (a line of no
// points writes nothing).
class cgm_polyline_writer {
  public:
    explicit cgm_polyline_writer(FILE* out);
    bool empty() const { return held_ == 0; }
    void add(const plat::point* points, size_t n);
    void finish();

  private:
    FILE* out_;
    cgm_params element_; // the held points, encoded
    size_t held_ = 0;
    plat::point last_{};
};
int cgm_polygon(FILE* out, const plat::point* points, int n);
void cgm_text(FILE* out, int x, int y, const char* text);
void cgm_restricted_text(FILE* out, int dx, int dy, int x, int y, const char* text);
void cgm_rectangle_polygon(FILE* out, int x1, int y1, int x2, int y2);
int cgm_circle_polygon(FILE* out, int cx, int cy, int radius);
// Cells row by row, one byte a cell when every index fits one (as
// cgm_cell_array8), else two; -1 when they do not fit one element.
int cgm_cell_array(FILE* out, plat::point p, plat::point q, plat::point r, int nx, int ny,
                   const int16_t* cells);
// The same with one byte a cell (local colour precision 8), each row
// padded to a whole word; for indexes below 256, the cells most readers
// take.
int cgm_cell_array8(FILE* out, plat::point p, plat::point q, plat::point r, int nx, int ny,
                    const uint8_t* cells);
void cgm_arc_3point(FILE* out, plat::point a, plat::point b, plat::point c);

// Attributes (cached).
void cgm_line_bundle_index(FILE* out, int index);
void cgm_line_type(FILE* out, int type);
// In VDC units: the file declares absolute width mode.
void cgm_line_width(FILE* out, int width);
void cgm_line_colour(FILE* out, int index);
void cgm_text_font_index(FILE* out, int index);
void cgm_text_precision(FILE* out, int precision);
void cgm_char_expansion(FILE* out, float factor);
void cgm_char_spacing(FILE* out, float spacing);
void cgm_text_colour(FILE* out, int index);
void cgm_char_height(FILE* out, int height);
void cgm_char_orientation(FILE* out, int up_x, int up_y, int base_x, int base_y);
void cgm_text_path(FILE* out, int path);
// Horizontal: normal 0, left 1, centre 2, right 3; vertical: normal 0,
// top 1, cap 2, half 3, base 4, bottom 5. Normal alignment of text running
// right puts the point at the left end of the baseline.
enum : int { cgm_align_normal = 0, cgm_align_left = 1, cgm_align_top = 1 };
void cgm_text_alignment(FILE* out, int horizontal, int vertical, float cont_h, float cont_v);
void cgm_char_set_index(FILE* out, int index);
void cgm_alt_char_set_index(FILE* out, int index);
void cgm_fill_bundle_index(FILE* out, int index);
void cgm_interior_style(FILE* out, int style);
void cgm_fill_colour(FILE* out, int index);
void cgm_pattern_index(FILE* out, int index);
// EDGE VISIBILITY: 0 off, 1 on (not cached: the prologue sets it once).
void cgm_edge_visibility(FILE* out, int on);
// Sent again only when the index's cells change (indexes 1 to 512).
void cgm_pattern_table(FILE* out, int index, int nx, int ny, const int16_t* cells);
void cgm_pattern_size(FILE* out, int hx, int hy, int wx, int wy);
// Not cached: every call defines the index again.
void cgm_colour_table(FILE* out, int index, int red, int green, int blue);

// LINE TYPE; LINE WIDTH (1 when bit 15 of the width is set, else the width
// in VDC units when positive); LINE COLOUR when the index is positive.
void cgm_line_attributes(FILE* out, int type, int width, int colour_index);
// CHARACTER ORIENTATION for 0, 90, 180 and 270 degrees; other angles write
// nothing.
void cgm_orientation_for_angle(FILE* out, int angle);
// Puts the smaller of the two values first.
void cgm_order_pair(int* a, int* b);
