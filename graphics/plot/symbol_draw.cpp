// Symbols on a device context. The symbol pen and brush are kept between
// calls and made again only when the colour or the pen width changes.
#include "graphics/plot/symbols.h"

#include "platform/ui/message_box.h"

#include <cmath>

namespace {

const double pi = 3.14159265358979323846;

// A null handle means the tool has not been made yet. Until the first draw, colour 0 and width 0
// are what load_symbols makes the tools with.
struct drawing_state {
    plat::hpen pen = nullptr;
    plat::hbrush brush = nullptr;
    plat::colorref colour = 0;
    int width = 0;
};

drawing_state& drawing() {
    static drawing_state d;
    return d;
}

using plat::point;

// Fills the triangle (centre, p, q) with the symbol brush.
void fill_part(plat::hdc dc, point centre, point p, point q) {
    // The edges are stroked with the pen draw_symbol selected. Only the brush is swapped, and
    // putting it back lets later outlines use the context's own brush.
    const point tri[3] = {centre, p, q};
    plat::hgdiobj old = plat::select_object(dc, drawing().brush);
    plat::polygon(dc, tri, 3);
    plat::select_object(dc, old);
}

// Bytes 2 to 9 of a definition line hold the eight part flags.
void flags_of(const symbol_line& line, int q, int8_t out[8]) {
    sym_rotate_flags(line.data() + 2, out, q);
}

// Builds the circle in a bitmap and copies it over in one go. The memory context does not share
// the target's selections, so pen and brush are selected into it here.
void sym_circle(plat::hdc dc, int x, int y, int a, int b, const symbol_line& line, int q) {
    // The odd size puts the middle pixel at (a, b): for a = 10 the box is 21 wide with its middle
    // at 10, which lands on x after the copy.
    int w = 2 * a + 1, h = 2 * b + 1;
    plat::hdc memory = plat::create_compatible_dc(dc);
    plat::hbitmap bitmap = plat::create_compatible_bitmap(dc, w, h);
    plat::hgdiobj old_bitmap = plat::select_object(memory, bitmap);
    plat::select_object(memory, drawing().pen);
    plat::select_object(memory, plat::get_stock_object(plat::null_brush));
    plat::ellipse(memory, 0, 0, w, h);
    plat::select_object(memory, drawing().brush);
    int8_t flags[8];
    flags_of(line, q, flags);
    for (int k = 0; k < 8; ++k) {
        if (!flags[k]) continue;
        // Flag k covers the angles from 45k to 45(k + 1) degrees, counterclockwise on the screen
        // because the sine is subtracted. Only the direction of the two end points counts, and
        // lying at twice the radius they lose less to rounding. With a = b = 10, flag 0 runs from
        // (30, 10) to (24, -4).
        double a1 = k * pi / 4, a2 = (k + 1) * pi / 4;
        plat::pie(memory, 0, 0, w, h, a + int(std::lround(a * 2 * std::cos(a1))),
                  b - int(std::lround(b * 2 * std::sin(a1))),
                  a + int(std::lround(a * 2 * std::cos(a2))),
                  b - int(std::lround(b * 2 * std::sin(a2))));
    }
    plat::bit_blt(dc, x - a, y - b, w, h, memory, 0, 0, plat::srccopy);
    // The bitmap must leave the context first, since a selected bitmap cannot be deleted.
    plat::select_object(memory, old_bitmap);
    plat::delete_object(bitmap);
    plat::delete_dc(memory);
}

// The eight half-edge points of a diamond or a square, from the right,
// clockwise on the screen.
void eighths(plat::hdc dc, point c, const point p[8], const symbol_line& line, int q) {
    int8_t flags[8];
    flags_of(line, q, flags);
    // The remainder closes the ring: the last part lies between p[7] and p[0].
    for (int k = 0; k < 8; ++k)
        if (flags[k]) fill_part(dc, c, p[k], p[(k + 1) % 8]);
}

void sym_diamond(plat::hdc dc, int x, int y, int a, int b, const symbol_line& line, int q) {
    const point outline[4] = {{x, y - b}, {x + a, y}, {x, y + b}, {x - a, y}};
    // The outline comes first because its inside is painted with the context's brush and would
    // cover the filled parts.
    plat::polygon(dc, outline, 4);
    const point p[8] = {{x + a, y},         {x + a / 2, y + b / 2}, {x, y + b},
                        {x - a / 2, y + b / 2}, {x - a, y},         {x - a / 2, y - b / 2},
                        {x, y - b},         {x + a / 2, y - b / 2}};
    eighths(dc, {x, y}, p, line, q);
}

void sym_square(plat::hdc dc, int x, int y, int a, int b, const symbol_line& line, int q) {
    plat::rectangle(dc, x - a, y - b, x + a, y + b);
    // Edge middles and corners alternate, so each part is half of a quarter of the square.
    const point p[8] = {{x + a, y}, {x + a, y + b}, {x, y + b}, {x - a, y + b},
                        {x - a, y}, {x - a, y - b}, {x, y - b}, {x + a, y - b}};
    eighths(dc, {x, y}, p, line, q);
}

void sym_triangle(plat::hdc dc, int x, int y, int a, int b, const symbol_line& line, int q) {
    // A non-negative result is 0 to 3 and so a valid row of shapes. It is negative when direction
    // plus turns is, for example direction 0 with q = -1.
    int g = sym_direction(line[2], q);
    if (g < 0) {
        plat::message_box(0, "Triangle points in an unknown direction", "plttrngl", plat::mb_ok);
        return;
    }
    // Apex first, then the base end that flag 1 fills with, then flag 2's.
    static const int shapes[4][3][2] = {{{1, 0}, {0, -1}, {0, 1}},   // right
                                        {{-1, 0}, {0, -1}, {0, 1}},  // left
                                        {{0, -1}, {1, 0}, {-1, 0}},  // up
                                        {{0, 1}, {1, 0}, {-1, 0}}};  // down
    point v[3];
    for (int i = 0; i < 3; ++i) v[i] = {x + shapes[g][i][0] * a, y + shapes[g][i][1] * b};
    const point outline[3] = {v[0], v[1], v[2]};
    plat::polygon(dc, outline, 3);
    // The centre is the middle of the base, so the two flags fill the halves on either side of the
    // axis through the apex.
    if (line[3]) fill_part(dc, {x, y}, v[0], v[1]);
    if (line[4]) fill_part(dc, {x, y}, v[0], v[2]);
}

void sym_spokes(plat::hdc dc, int x, int y, int ix, int ox, int iy, int oy,
                const symbol_line& line, int q) {
    int step = line[5];
    if (step <= 0) return; // never ends: refused when read
    // Angles count in eighths of a turn, so a quarter turn adds 2, and both ends are included.
    // From 0 to 7 with step 2 the spokes stand at 0, 90, 180 and 270 degrees.
    for (int r = line[3] + 2 * q; r <= line[4] + 2 * q; r += step) {
        double t = r * pi / 4;
        point outer{int(x + ox * std::cos(t) + 0.5), int(y - oy * std::sin(t) + 0.5)};
        point inner{int(x + ix * std::cos(t) + 0.5), int(y - iy * std::sin(t) + 0.5)};
        // Sets the exact centre, because adding 0.5 and truncating moves negative coordinates: -5
        // would become -4.
        if (line[1] == 0) inner = {x, y};
        const point spoke[2] = {inner, outer};
        plat::polyline(dc, spoke, 2);
    }
}

void sym_pointer(plat::hdc dc, int x, int y, int e, int c, const symbol_line& line, int q) {
    int direction = line[2];
    int g = sym_direction(direction, q);
    if (g < 0 || direction < 0 || direction > 3) return; // no angle to turn it by
    // Puts the anchor near a corner of the e by c box, as 0.7 times the cosine of 45 degrees is
    // about one half. For g = 0 phi is 225 degrees, and with x = y = 200 and e = c = 100 the
    // anchor is (248, 151), the upper right.
    double phi = (2 * g + 5) * pi / 4;
    point anchor{int(x - 0.7 * e * std::cos(phi) - 0.5), int(y + 0.7 * c * std::sin(phi) + 0.5)};
    int s = line[1];
    double l = std::sqrt(double(e) * e + double(c) * c);
    int h = int(s * l / 100);
    point tri[3] = {{h, h}, {-h, h}, {0, int(-(l - s) / 100)}};
    // The turn is made in a mapping whose units are equally long on both axes, so that it does not
    // distort the triangle where the two resolutions differ.
    int old_mode = plat::set_map_mode(dc, plat::mm_himetric);
    plat::dp_to_lp(dc, tri, 3);
    double rho = (2 * q + 2 * direction - 1) * pi / 4;
    // The new point is complete before it is assigned, so both coordinates are computed from the
    // old x and y.
    for (point& p : tri)
        p = {int(p.x * std::cos(rho) - p.y * std::sin(rho)),
             int(p.x * std::sin(rho) + p.y * std::cos(rho))};
    plat::lp_to_dp(dc, tri, 3);
    // The points are in device units again, so the old mapping must be back before they are drawn.
    plat::set_map_mode(dc, old_mode);
    for (point& p : tri) p = {p.x + anchor.x, p.y + anchor.y};
    plat::hgdiobj old = plat::select_object(dc, drawing().brush);
    plat::polygon(dc, tri, 3);
    plat::select_object(dc, old);
}

// Runs before the pen is selected into a context, as the old pen may be deleted here. The pen
// depends on colour and width, the brush on colour alone.
void make_tools(plat::colorref colour, int width) {
    drawing_state& d = drawing();
    if (!d.pen || width != d.width || colour != d.colour) {
        plat::delete_object(d.pen);
        d.pen = plat::create_pen(plat::ps_solid, width, colour);
    }
    if (!d.brush || colour != d.colour) {
        plat::delete_object(d.brush);
        d.brush = plat::create_solid_brush(colour);
    }
    // Stored only after both tests; set earlier, the new colour would leave the old brush in use.
    d.colour = colour;
    d.width = width;
}

} // namespace

// Reads the file only while the table is empty, so a failed load is tried again on the next call.
// Returns the number of symbols held.
int load_symbols(const char* folder) {
    std::vector<symbol_def>& table = symbol_table_for_loading();
    if (table.empty()) {
        int count = 0;
        read_sym(&count, &table, folder);
    }
    make_tools(drawing().colour, drawing().width);
    return int(table.size());
}

void free_symbols() {
    symbol_table_for_loading().clear();
    drawing_state& d = drawing();
    plat::delete_object(d.pen);
    plat::delete_object(d.brush);
    // Null handles make the next make_tools create new tools instead of using the deleted ones.
    d = drawing_state{};
}

void draw_symbol(plat::hdc dc, int x, int y, double size, int angle, int id,
                 plat::colorref colour, int pen_width) {
    make_tools(colour, pen_width);
    int e = int(size + 0.5);
    int dpi_x = plat::get_device_caps(dc, plat::logpixelsx);
    // Scales the height by the ratio of the resolutions to keep the symbol's proportions: size 20
    // at 100 by 200 dots per inch gives e = 20 and c = 40.
    int c = dpi_x > 0 ? int(double(plat::get_device_caps(dc, plat::logpixelsy)) * e / dpi_x) : e;
    const symbol_def* symbol = find_symbol(symbol_table(), id);
    if (!symbol) return;
    if (size < 5) plat::set_pixel(dc, x, y, colour);
    plat::hgdiobj old_pen = plat::select_object(dc, drawing().pen);
    int q = angle / 90;
    for (const symbol_line& line : symbol->lines) {
        int s = line[1];
        // The percentage is of the full size, while a and b are half extents: e = 40 and s = 50
        // give a = 10, a part 20 wide.
        int a = e * s / 200, b = c * s / 200;
        switch (line[0]) {
        case sym_shape_circle:
            sym_circle(dc, x, y, a, b, line, q);
            break;
        case sym_shape_diamond:
            sym_diamond(dc, x, y, a, b, line, q);
            break;
        case sym_shape_square:
            sym_square(dc, x, y, a, b, line, q);
            break;
        case sym_shape_triangle:
            sym_triangle(dc, x, y, a, b, line, q);
            break;
        case sym_shape_spokes:
            // Spoke radii are percentages of the whole e and c, not of their halves: e = 40 and s
            // = 50 start the spoke 20 from the centre.
            sym_spokes(dc, x, y, e * s / 100, e * line[2] / 100, c * s / 100, c * line[2] / 100,
                       line, q);
            break;
        case sym_shape_pointer:
            sym_pointer(dc, x, y, e, c, line, q);
            break;
        default:
            // The parser lets any byte through as a shape code, so an unknown one ends up here;
            // the remaining parts are still drawn.
            plat::message_beep(0x30);
            break;
        }
    }
    plat::select_object(dc, old_pen);
}
