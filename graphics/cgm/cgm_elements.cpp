#include "graphics/cgm/cgm_elements.h"

#include "graphics/cgm/cgm_colours.h"
#include "graphics/cgm/cgm_encode.h"
#include "graphics/cgm/cgm_state.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>
#include <utility>
#include <vector>

namespace {

// Element classes.
enum : int { delimiter = 0, descriptor = 1, picture = 2, control = 3, primitive = 4, attribute = 5 };

// Points per POLYLINE element; consecutive elements share one point.
constexpr int polyline_chunk = 8000;
// Points one POLYGON element holds.
constexpr int polygon_points = cgm_max_params / 4;
// Halvings of a long polygon before it is given up: each halves the box.
constexpr int polygon_depth = 32;

cgm_state& st() {
    return cgm_current();
}

void put_empty(FILE* out, int cls, int id) {
    cgm_put(out, cls, id, cgm_params{});
}

void put_int(FILE* out, int cls, int id, int v) {
    cgm_put(out, cls, id, cgm_params{}.i16(v));
}

// Writes a one-integer attribute when it differs from its cache.
void cached_int(FILE* out, int id, int& cache, int v) {
    if (!out || cache == v) return;
    put_int(out, attribute, id, v);
    cache = v;
}

// A colour index attribute, written when it differs from its cache. The
// cache keeps the value given: two colours that stand in the file as one
// index until the colour table is settled are told apart. An index that
// may still move is noted where it stands.
void cached_colour(FILE* out, int id, int& cache, int v) {
    if (!out || cache == v) return;
    const long at = cgm_index_moves(v) ? std::ftell(out) : -1;
    put_int(out, attribute, id, cgm_index_standing(v));
    if (at >= 0) cgm_note_index(at + long(cgm_header_size(2)), v);
    cache = v;
}

// Whether any of n cells (bytes, or the values given) may still move.
template <typename Cell>
bool cells_move(FILE* out, const Cell* cells, long n) {
    return out && cgm_colours_may_move() && std::any_of(cells, cells + n, [](Cell c) { return cgm_index_moves(c); });
}

// Writes a cell array or pattern table whose parameters hold cells from
// byte `cells_at` on; when they may still move (moving), they are noted
// where they stand. given: the values handed to the writer, when they are
// not the bytes themselves.
int put_cells(FILE* out, int cls, int id, const cgm_params& p, bool long_form, size_t cells_at, bool moving,
              int nx, int ny, int stride, int width, const int16_t* given) {
    const long at = moving ? std::ftell(out) : -1;
    const int written = cgm_put(out, cls, id, p, long_form);
    if (written == 0 && at >= 0)
        cgm_note_cells(at + long(cgm_header_size(p.size(), long_form) + cells_at), nx, ny, stride, width, given);
    return written;
}

// A cell array of one byte a cell; given as for put_cells.
int cell_array8(FILE* out, plat::point p, plat::point q, plat::point r, int nx, int ny, const uint8_t* cells,
                const int16_t* given) {
    if (nx < 0 || ny < 0 || (!cells && nx * ny > 0)) return -1;
    const long row = long(nx) + (nx % 2);
    if (row * ny + 20 > cgm_max_params) return -1;
    cgm_params params;
    params.point(p.x, p.y).point(q.x, q.y).point(r.x, r.y).i16(nx).i16(ny).i16(8).i16(1);
    for (long y = 0; y < ny; ++y) {
        for (long x = 0; x < nx; ++x) params.u8(cells[y * nx + x]);
        if (nx % 2) params.u8(0);
    }
    const bool moving = given ? cells_move(out, given, long(nx) * ny) : cells_move(out, cells, long(nx) * ny);
    return put_cells(out, primitive, 9, params, false, 20, moving, nx, ny, int(row), 1, given);
}

cgm_params points_params(const plat::point* points, int n) {
    cgm_params p;
    p.points(points, n);
    return p;
}

} // namespace

void cgm_begin_metafile(FILE* out, const char* name) {
    cgm_put(out, delimiter, 1, cgm_params{}.text(name));
}
void cgm_end_metafile(FILE* out) {
    put_empty(out, delimiter, 2);
}
void cgm_begin_picture(FILE* out, const char* name) {
    cgm_put(out, delimiter, 3, cgm_params{}.text(name));
}
void cgm_begin_picture_body(FILE* out) {
    put_empty(out, delimiter, 4);
}
void cgm_end_picture(FILE* out) {
    put_empty(out, delimiter, 5);
}

void cgm_metafile_version(FILE* out, int version) {
    put_int(out, descriptor, 1, version);
}
void cgm_metafile_description(FILE* out, const char* text) {
    cgm_put(out, descriptor, 2, cgm_params{}.text(text), true);
}
void cgm_vdc_type(FILE* out, int type) {
    put_int(out, descriptor, 3, type);
}
void cgm_integer_precision(FILE* out, int bits) {
    put_int(out, descriptor, 4, bits);
}
void cgm_real_precision(FILE* out, int form, int exponent, int fraction) {
    cgm_put(out, descriptor, 5, cgm_params{}.i16(form).i16(exponent).i16(fraction));
}
void cgm_colour_precision(FILE* out, int bits) {
    put_int(out, descriptor, 7, bits);
}
void cgm_colour_index_precision(FILE* out, int bits) {
    put_int(out, descriptor, 8, bits);
}
void cgm_max_colour_index(FILE* out, int index) {
    put_int(out, descriptor, 9, index);
}
void cgm_colour_value_extent(FILE* out, const int min[3], const int max[3]) {
    cgm_params p;
    for (int i = 0; i < 3; ++i) p.i16(min[i]);
    for (int i = 0; i < 3; ++i) p.i16(max[i]);
    cgm_put(out, descriptor, 10, p);
}

// Every element this writer can put into a metafile.
void cgm_metafile_element_list(FILE* out) {
    static const int pairs[][2] = {
        {0, 1},  {0, 2},  {0, 3},  {0, 4},  {0, 5},  {1, 1},  {1, 2},  {1, 3},  {1, 4},  {1, 5},
        {1, 7},  {1, 8},  {1, 9},  {1, 10}, {1, 11}, {1, 13}, {2, 1},  {2, 2},  {2, 3},  {2, 6},
        {2, 7},  {3, 1},  {4, 1},  {4, 4},  {4, 5},  {4, 7},  {4, 9},  {4, 13}, {5, 1},  {5, 2},
        {5, 3},  {5, 4},  {5, 10}, {5, 11}, {5, 12}, {5, 13}, {5, 14}, {5, 15}, {5, 16}, {5, 17},
        {5, 18}, {5, 19}, {5, 20}, {5, 21}, {5, 22}, {5, 23}, {5, 25}, {5, 30}, {5, 32}, {5, 33},
        {5, 34}};
    cgm_params p;
    p.i16(int(std::size(pairs)));
    for (const auto& pair : pairs) p.i16(pair[0]).i16(pair[1]);
    cgm_put(out, descriptor, 11, p, true);
}

void cgm_font_list(FILE* out, const char* const* names, int n) {
    cgm_params p;
    for (int i = 0; i < n; ++i) p.text(names[i]);
    cgm_put(out, descriptor, 13, p, true);
}

void cgm_scaling_mode(FILE* out, int mode, float factor) {
    cgm_put(out, picture, 1, cgm_params{}.i16(mode).real(factor));
}
void cgm_colour_selection_mode(FILE* out, int mode) {
    put_int(out, picture, 2, mode);
}
void cgm_line_width_mode(FILE* out, int mode) {
    put_int(out, picture, 3, mode);
}
void cgm_vdc_extent(FILE* out, int x1, int y1, int x2, int y2) {
    cgm_put(out, picture, 6, cgm_params{}.point(x1, y1).point(x2, y2));
}
void cgm_background_colour(FILE* out, int red, int green, int blue) {
    cgm_put(out, picture, 7, cgm_params{}.i16(red).i16(green).i16(blue));
}
void cgm_vdc_integer_precision(FILE* out, int bits) {
    put_int(out, control, 1, bits);
}

int cgm_polyline(FILE* out, const plat::point* points, int n) {
    if (n < 0) return -1;
    if (!out || !points) return 0;
    if (n == 0) return cgm_put(out, primitive, 1, cgm_params{});
    // Long lines go out in pieces of at most 8000 points, each starting on
    // the last point of the one before, so the line stays unbroken.
    cgm_polyline_writer line(out);
    line.add(points, size_t(n));
    line.finish();
    return 0;
}

cgm_polyline_writer::cgm_polyline_writer(FILE* out) : out_(out) {}

// A full element is written once a further point shows the line goes on;
// the next element starts on its last point.
void cgm_polyline_writer::add(const plat::point* points, size_t n) {
    const size_t chunk = polyline_chunk;
    while (n > 0) {
        if (held_ == chunk) {
            cgm_put(out_, primitive, 1, element_);
            element_.clear();
            element_.point(last_.x, last_.y);
            held_ = 1;
        }
        const size_t take = std::min(n, chunk - held_);
        element_.points(points, int(take));
        held_ += take;
        last_ = points[take - 1];
        points += take, n -= take;
    }
}

void cgm_polyline_writer::finish() {
    if (held_ > 0) cgm_put(out_, primitive, 1, element_);
    element_.clear();
    held_ = 0;
}

namespace {

// The part of a polygon on one side of the line x = at (or y = at): keep
// below (coordinate <= at) or above. A crossing lands on the line, worked
// out from the edge's lower end.
std::vector<plat::point> polygon_side(const std::vector<plat::point>& in, bool along_x, int at,
                                      bool below) {
    auto coordinate = [&](plat::point p) { return along_x ? p.x : p.y; };
    auto inside = [&](plat::point p) { return below ? coordinate(p) <= at : coordinate(p) >= at; };
    std::vector<plat::point> out;
    for (size_t i = 0; i < in.size(); ++i) {
        const plat::point a = in[i], b = in[(i + 1) % in.size()];
        if (inside(a)) out.push_back(a);
        const int ca = coordinate(a) - at, cb = coordinate(b) - at;
        if ((ca < 0 && cb > 0) || (ca > 0 && cb < 0)) {
            // Computed from the lower end, so both sides get the same point.
            const plat::point lo = ca < cb ? a : b, hi = ca < cb ? b : a;
            const double t = double(at - coordinate(lo)) / double(coordinate(hi) - coordinate(lo));
            const int other = int(std::lround(along_x ? lo.y + t * (hi.y - lo.y)
                                                      : lo.x + t * (hi.x - lo.x)));
            out.push_back(along_x ? plat::point{at, other} : plat::point{other, at});
        }
    }
    return out;
}

// A polygon too long for one element, halved across its longer side until
// each part fits; the parts together cover what the polygon covers. The
// halves overlap by a 128th of the side, so that no reader shows a seam
// where their smoothed edges meet.
int polygon_parts(FILE* out, const std::vector<plat::point>& points, int depth) {
    if (points.size() < 3) return 0;
    if (int(points.size()) <= polygon_points)
        return cgm_put(out, primitive, 7, points_params(points.data(), int(points.size())));
    int xmin = points[0].x, xmax = xmin, ymin = points[0].y, ymax = ymin;
    for (const plat::point& p : points) {
        xmin = std::min(xmin, p.x), xmax = std::max(xmax, p.x);
        ymin = std::min(ymin, p.y), ymax = std::max(ymax, p.y);
    }
    const bool along_x = xmax - xmin >= ymax - ymin;
    const int low = along_x ? xmin : ymin, high = along_x ? xmax : ymax;
    if (depth >= polygon_depth || high - low < 2) return -1;
    const int at = low + (high - low) / 2, overlap = (high - low) / 128;
    if (polygon_parts(out, polygon_side(points, along_x, at + overlap, true), depth + 1) < 0)
        return -1;
    return polygon_parts(out, polygon_side(points, along_x, at - overlap, false), depth + 1);
}

} // namespace

int cgm_polygon(FILE* out, const plat::point* points, int n) {
    if (n < 0) return -1;
    if (!out || !points) return 0;
    if (n <= polygon_points) return cgm_put(out, primitive, 7, points_params(points, n));
    return polygon_parts(out, std::vector<plat::point>(points, points + n), 0);
}

void cgm_text(FILE* out, int x, int y, const char* text) {
    cgm_put(out, primitive, 4, cgm_params{}.point(x, y).i16(1).text(text));
}

void cgm_restricted_text(FILE* out, int dx, int dy, int x, int y, const char* text) {
    cgm_put(out, primitive, 5, cgm_params{}.i16(dx).i16(dy).point(x, y).i16(1).text(text));
}

void cgm_order_pair(int* a, int* b) {
    if (*a > *b) std::swap(*a, *b);
}

void cgm_rectangle_polygon(FILE* out, int x1, int y1, int x2, int y2) {
    cgm_order_pair(&x1, &x2);
    cgm_order_pair(&y1, &y2);
    const plat::point corners[4] = {{x1, y1}, {x1, y2}, {x2, y2}, {x2, y1}};
    cgm_polygon(out, corners, 4);
}

int cgm_circle_polygon(FILE* out, int cx, int cy, int radius) {
    const double pi = 3.14159265358979323846;
    int n = int(std::ceil(2 * pi * radius / 50.0 / 4.0));
    if (n < 1) n = 1;
    double step = pi / 2 / n;
    std::vector<plat::point> points;
    points.reserve(size_t(4 * n));
    for (int k = 0; k < 4 * n; ++k) {
        double a = k * step;
        points.push_back({cx + int(std::ceil(radius * std::cos(a))),
                          cy + int(std::ceil(radius * std::sin(a)))});
    }
    if (cgm_polygon(out, points.data(), int(points.size())) < 0) return -1;
    return int(points.size());
}

int cgm_cell_array(FILE* out, plat::point p, plat::point q, plat::point r, int nx, int ny,
                   const int16_t* cells) {
    if (nx < 0 || ny < 0 || (!cells && nx * ny > 0)) return -1;
    // Indexes that all fit a byte go out one byte a cell: the precision
    // readers take (some draw nothing of 16-bit cells). A colour met once
    // the table was full fits one too, as the index it is drawn in.
    const long n = long(nx) * ny;
    std::vector<int16_t> standing;
    const int16_t* values = cells;
    if (cgm_colours_settled()) {
        standing.assign(cells, cells + n);
        for (int16_t& c : standing) c = int16_t(cgm_index_standing(c));
        values = standing.data();
    }
    if (std::all_of(values, values + n, [](int16_t c) { return c >= 0 && c < 256; })) {
        const std::vector<uint8_t> small(values, values + n);
        return cell_array8(out, p, q, r, nx, ny, small.data(), cells);
    }
    if (n * 2 + 20 > cgm_max_params) return -1;
    cgm_params params;
    params.point(p.x, p.y).point(q.x, q.y).point(r.x, r.y).i16(nx).i16(ny).i16(16).i16(1);
    for (long i = 0; i < n; ++i) params.i16(values[i]);
    return put_cells(out, primitive, 9, params, false, 20, cells_move(out, cells, n), nx, ny, 2 * nx, 2, cells);
}

int cgm_cell_array8(FILE* out, plat::point p, plat::point q, plat::point r, int nx, int ny,
                    const uint8_t* cells) {
    if (!cgm_colours_settled() || !cells || nx <= 0 || ny <= 0) return cell_array8(out, p, q, r, nx, ny, cells, nullptr);
    std::vector<uint8_t> standing(cells, cells + long(nx) * ny);
    for (uint8_t& c : standing) c = uint8_t(cgm_index_standing(c));
    return cell_array8(out, p, q, r, nx, ny, standing.data(), nullptr);
}

void cgm_arc_3point(FILE* out, plat::point a, plat::point b, plat::point c) {
    cgm_put(out, primitive, 13, cgm_params{}.point(a.x, a.y).point(b.x, b.y).point(c.x, c.y));
}

void cgm_line_bundle_index(FILE* out, int index) {
    cached_int(out, 1, st().line_bundle, index);
}

void cgm_line_type(FILE* out, int type) {
    // The consumers know no line types 10 and 11: long dash and dash-dot.
    if (type == 10) type = 2;
    if (type == 11) type = 4;
    cached_int(out, 2, st().line_type, type);
}

// Absolute width mode: the width is a VDC value.
void cgm_line_width(FILE* out, int width) {
    width = std::clamp(width, 0, 32767);
    cached_int(out, 3, st().line_width, width);
}

void cgm_line_colour(FILE* out, int index) {
    cached_colour(out, 4, st().line_colour, index);
}
void cgm_text_font_index(FILE* out, int index) {
    cached_int(out, 10, st().text_font, index);
}
void cgm_text_precision(FILE* out, int precision) {
    cached_int(out, 11, st().text_precision, precision);
}

void cgm_char_expansion(FILE* out, float factor) {
    if (!out || st().char_expansion == factor) return;
    cgm_put(out, attribute, 12, cgm_params{}.real(factor));
    st().char_expansion = factor;
}

void cgm_char_spacing(FILE* out, float spacing) {
    if (!out || st().char_spacing == spacing) return;
    cgm_put(out, attribute, 13, cgm_params{}.real(spacing));
    st().char_spacing = spacing;
}

void cgm_text_colour(FILE* out, int index) {
    cached_colour(out, 14, st().text_colour, index);
}
void cgm_char_height(FILE* out, int height) {
    cached_int(out, 15, st().char_height, height);
}

void cgm_char_orientation(FILE* out, int up_x, int up_y, int base_x, int base_y) {
    int* c = st().char_orientation;
    if (!out || (c[0] == up_x && c[1] == up_y && c[2] == base_x && c[3] == base_y)) return;
    cgm_put(out, attribute, 16, cgm_params{}.i16(up_x).i16(up_y).i16(base_x).i16(base_y));
    c[0] = up_x, c[1] = up_y, c[2] = base_x, c[3] = base_y;
}

void cgm_text_path(FILE* out, int path) {
    if (!out || st().text_path == path) return;
    put_int(out, attribute, 17, path);
    st().text_path = path;
}

void cgm_text_alignment(FILE* out, int horizontal, int vertical, float cont_h, float cont_v) {
    cgm_state& s = st();
    if (!out || (s.text_align[0] == horizontal && s.text_align[1] == vertical &&
                 s.text_align_cont[0] == cont_h && s.text_align_cont[1] == cont_v))
        return;
    cgm_put(out, attribute, 18,
            cgm_params{}.i16(horizontal).i16(vertical).real(cont_h).real(cont_v));
    s.text_align[0] = horizontal, s.text_align[1] = vertical;
    s.text_align_cont[0] = cont_h, s.text_align_cont[1] = cont_v;
}

void cgm_char_set_index(FILE* out, int index) {
    cached_int(out, 19, st().char_set, index);
}
void cgm_alt_char_set_index(FILE* out, int index) {
    cached_int(out, 20, st().alt_char_set, index);
}
void cgm_fill_bundle_index(FILE* out, int index) {
    cached_int(out, 21, st().fill_bundle, index);
}
void cgm_interior_style(FILE* out, int style) {
    cached_int(out, 22, st().interior_style, style);
}
void cgm_fill_colour(FILE* out, int index) {
    cached_colour(out, 23, st().fill_colour, index);
}
void cgm_edge_visibility(FILE* out, int on) {
    put_int(out, attribute, 30, on);
}
void cgm_pattern_index(FILE* out, int index) {
    cached_int(out, 25, st().pattern_index, index);
}

void cgm_pattern_table(FILE* out, int index, int nx, int ny, const int16_t* cells) {
    if (!out || nx < 0 || ny < 0 || (!cells && nx * ny > 0)) return;
    const long n = long(nx) * ny;
    cgm_params given;
    given.i16(index).i16(nx).i16(ny).i16(16);
    for (long i = 0; i < n; ++i) given.i16(cells[i]);
    // An index whose colours moved since it was sent is sent again.
    const bool slot = index >= 1 && index <= cgm_pattern_slots;
    std::string* sent = slot ? &st().pattern_sent[size_t(index - 1)] : nullptr;
    if (sent && *sent == given.bytes()) return;
    const bool moving = cells_move(out, cells, n);
    const bool translated = moving || cgm_colours_settled();
    cgm_params p;
    if (translated) {
        p.i16(index).i16(nx).i16(ny).i16(16);
        for (long i = 0; i < n; ++i) p.i16(cgm_index_standing(cells[i]));
    }
    const int written = put_cells(out, attribute, 32, translated ? p : given, true, 8, moving, nx, ny, 2 * nx, 2, cells);
    if (written == 0 && sent) *sent = given.bytes();
}

void cgm_pattern_size(FILE* out, int hx, int hy, int wx, int wy) {
    int* c = st().pattern_size;
    if (!out || (c[0] == hx && c[1] == hy && c[2] == wx && c[3] == wy)) return;
    cgm_put(out, attribute, 33, cgm_params{}.i16(hx).i16(hy).i16(wx).i16(wy));
    c[0] = hx, c[1] = hy, c[2] = wx, c[3] = wy;
}

void cgm_colour_table(FILE* out, int index, int red, int green, int blue) {
    cgm_put(out, attribute, 34, cgm_params{}.i16(index).i16(red).i16(green).i16(blue));
}

void cgm_line_attributes(FILE* out, int type, int width, int colour_index) {
    cgm_line_type(out, type);
    if (width & 0x8000)
        cgm_line_width(out, 1);
    else if (width > 0)
        cgm_line_width(out, width);
    if (colour_index > 0) cgm_line_colour(out, colour_index);
}

void cgm_orientation_for_angle(FILE* out, int angle) {
    switch (angle) {
    case 0:
        cgm_char_orientation(out, 0, 10000, 10000, 0);
        break;
    case 90:
        cgm_char_orientation(out, -10000, 0, 0, 10000);
        break;
    case 180:
        cgm_char_orientation(out, 0, -10000, -10000, 0);
        break;
    case 270:
        cgm_char_orientation(out, 10000, 0, 0, -10000);
        break;
    default:
        break;
    }
}
