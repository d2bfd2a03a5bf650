/*
 * Draws plot symbols from symbol.spt as CGM polylines and polygons. cgm_draw_symbol loads the
 * table at the first symbol, looks up the id and hands each symbol line to the routine for its
 * shape, along with the position, size, aspect and quarter turns. The first value of a line
 * selects the shape; the meaning of the rest depends on it. The table is shared by all calls until
 * cgm_free_symbols or a change of folder has it read again.
 */
#include "graphics/cgm/cgm_symbols.h"

#include "graphics/cgm/cgm_elements.h"
#include "graphics/plot/line_readers.h"
#include "graphics/plot/symbols.h"
#include "platform/sys/files.h"
#include "store/base/settings.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace {

using plat::point;

struct cgm_symbol_table {
    std::string folder;
    std::vector<symbol_def> symbols;
    // Set after a read attempt by the drawer even if no symbols came of it, so an empty table does
    // not mean "not read yet".
    bool loaded = false;
};

cgm_symbol_table& table() {
    static cgm_symbol_table t;
    return t;
}

// One symbol line in VDC, with the sizes that every shape shares.
struct shape_at {
    FILE* out;
    int x, y, size;
    double aspect;
    int q;
    // Refers into the symbol table, so a shape must not outlive the drawing of its line.
    const symbol_line& line;
};

void polygon(FILE* out, std::initializer_list<point> points) {
    std::vector<point> p(points);
    cgm_polygon(out, p.data(), int(p.size()));
}

void polyline(FILE* out, std::initializer_list<point> points) {
    std::vector<point> p(points);
    cgm_polyline(out, p.data(), int(p.size()));
}

void flags_of(const shape_at& s, int8_t out[8]) {
    // The eight flags follow the shape number and the size, in values 2 to 9 of the line.
    cgm_rotate_flags(s.line.data() + 2, out, s.q);
}

void circle(const shape_at& s, int a) {
    int8_t flags[8];
    flags_of(s, flags);
    point arc[121];
    // Steps of 3 degrees; point 120 closes the circle on point 0.
    for (int i = 0; i <= 120; ++i) {
        double t = i * 3 * 6.2831852 / 360;
        arc[i] = {int(s.x + a * std::cos(t) + 0.5), int(s.y + a * s.aspect * std::sin(t) + 0.5)};
        // Every 15 steps complete 45 degrees: i = 15 ends the eighth of flag 0, i = 120 that of
        // flag 7. A sector is its 16 arc points and the centre. Zero is left out because no eighth
        // ends there.
        if (i % 15 == 0 && i > 0 && flags[i / 15 - 1]) {
            std::vector<point> sector(arc + i - 15, arc + i + 1);
            sector.push_back({s.x, s.y});
            cgm_polygon(s.out, sector.data(), int(sector.size()));
        }
    }
    cgm_polyline(s.out, arc, 121);
}

// Eighths around the centre, counterclockwise on the plot from the right.
void eighths(const shape_at& s, const point v[8], const point w[8]) {
    int8_t flags[8];
    flags_of(s, flags);
    point c{s.x, s.y};
    for (int k = 0; k < 8; ++k)
        if (flags[k]) polygon(s.out, {c, v[k], w[k], c});
}

void diamond(const shape_at& s, int a, int b) {
    int x = s.x, y = s.y, a2 = a / 2, b2 = b / 2;
    polyline(s.out, {{x - a, y}, {x, y + b}, {x + a, y}, {x, y - b}, {x - a, y}});
    // v holds the corner and w the middle of the edge that bound each eighth. Eighth 0 lies
    // between the right corner and the middle of the upper right edge; eighth 1 shares that middle
    // and goes on to the top.
    const point v[8] = {{x + a, y}, {x, y + b}, {x, y + b}, {x - a, y},
                        {x - a, y}, {x, y - b}, {x, y - b}, {x + a, y}};
    const point w[8] = {{x + a2, y + b2}, {x + a2, y + b2}, {x - a2, y + b2}, {x - a2, y + b2},
                        {x - a2, y - b2}, {x - a2, y - b2}, {x + a2, y - b2}, {x + a2, y - b2}};
    eighths(s, v, w);
}

void square(const shape_at& s, int a, int b) {
    int x = s.x, y = s.y;
    polyline(s.out, {{x - a, y - b}, {x - a, y + b}, {x + a, y + b}, {x + a, y - b}, {x - a, y - b}});
    // Here v holds the middles of the sides and w the corners, so each filled part is half of a
    // quadrant.
    const point v[8] = {{x + a, y}, {x, y + b}, {x, y + b}, {x - a, y},
                        {x - a, y}, {x, y - b}, {x, y - b}, {x + a, y}};
    const point w[8] = {{x + a, y + b}, {x + a, y + b}, {x - a, y + b}, {x - a, y + b},
                        {x - a, y - b}, {x - a, y - b}, {x + a, y - b}, {x + a, y - b}};
    eighths(s, v, w);
}

void triangle(const shape_at& s, int a, int b) {
    int g = sym_direction(s.line[2], s.q);
    if (g < 0) return;
    int x = s.x, y = s.y;
    // Base end, apex, other base end; then the base ends flags 1 and 2 fill to.
    struct form {
        point first, apex, last, half1, half2;
    };
    // The centre is the middle of the base and the apex lies twice the half size away. half1 is
    // the base end on the right-hand side when looking from the base to the apex, in all four
    // directions, so a filled half turns with the symbol.
    const form forms[4] = {
        {{x, y - b}, {x + 2 * a, y}, {x, y + b}, {x, y - b}, {x, y + b}},  // right
        {{x - a, y}, {x, y + 2 * b}, {x + a, y}, {x + a, y}, {x - a, y}},  // up
        {{x, y - b}, {x - 2 * a, y}, {x, y + b}, {x, y + b}, {x, y - b}},  // left
        {{x - a, y}, {x, y - 2 * b}, {x + a, y}, {x - a, y}, {x + a, y}}}; // down
    const form& f = forms[g];
    if (g == 1 || g == 3)
        polyline(s.out, {f.first, f.last, f.apex, f.first});
    else
        polyline(s.out, {f.first, f.apex, f.last, f.first});
    point c{x, y};
    if (s.line[3]) polygon(s.out, {c, f.apex, f.half1, c});
    if (s.line[4]) polygon(s.out, {c, f.apex, f.half2, c});
}

void spokes(const shape_at& s) {
    int step = s.line[5];
    if (step <= 0) return; // never ends: refused when read
    // Inner and outer radius, as percentages of the symbol size.
    int ri = s.size * s.line[1] / 100, ro = s.size * s.line[2] / 100;
    auto at = [&](int r, double t) {
        return point{int(s.x + r * std::cos(t) + 0.5), int(s.y + r * s.aspect * std::sin(t) + 0.5)};
    };
    // Angles count in eighths of a turn and the end is included, so a quarter turn adds 2. From 0
    // to 7 in steps of 2 gives spokes at 0, 90, 180 and 270 degrees.
    for (int r = s.line[3] + 2 * s.q; r <= s.line[4] + 2 * s.q; r += step) {
        double t = r * 3.14159265358979323846 / 4;
        point inner = ri == 0 ? point{s.x, s.y} : at(ri, t);
        polyline(s.out, {inner, at(ro, t)});
    }
}

void pointer(const shape_at& s) {
    int g = sym_direction(s.line[2], s.q);
    if (g < 0) return;
    int ha = s.size / 2, hb = (s.size * s.line[1] / 100) / 2;
    int hay = int(ha * s.aspect + 0.5), hby = int(hb * s.aspect + 0.5);
    const int sx[4] = {1, -1, -1, 1}, sy[4] = {1, 1, -1, -1};
    // c is the tip, at the corner of the symbol's box in direction g; m is the middle of the
    // arrow's base, back towards the centre. With size 100, line[1] = 40, aspect 1 and g = 0 the
    // offsets are tip (50, 50), m (10, 10) and base ends (-10, 30) and (30, -10).
    point c{s.x + sx[g] * ha, s.y + sy[g] * hay};
    point m{c.x - sx[g] * 2 * hb, c.y - sy[g] * 2 * hby};
    point p1, p2;
    switch (g) {
    case 0:
        p1 = {m.x - hb, m.y + hby}, p2 = {m.x + hb, m.y - hby};
        break;
    case 1:
        p1 = {m.x + hb, m.y + hby}, p2 = {m.x - hb, m.y - hby};
        break;
    case 2:
        p1 = {m.x + hb, m.y - hby}, p2 = {m.x - hb, m.y + hby};
        break;
    default:
        p1 = {m.x - hb, m.y - hby}, p2 = {m.x + hb, m.y + hby};
        break;
    }
    polygon(s.out, {p1, p2, c, p1});
}

} // namespace

void cgm_rotate_flags(const int8_t in[8], int8_t out[8], int q) {
    sym_rotate_flags(in, out, q);
}

int cgm_read_symbols(const char* folder) {
    cgm_symbol_table& t = table();
    std::string path = folder && *folder ? folder : t.folder;
    if (path.empty()) {
        char stored[1024] = "";
        read_sys_ini_key("GENERAL", "SYMBOL_PATH", "", stored, sizeof stored);
        path = stored;
    }
    // Either separator may come from the settings; after this a single test for the final slash is
    // enough.
    std::replace(path.begin(), path.end(), '\\', '/');
    if (!path.empty() && path.back() != '/') path += '/';
    path += "symbol.spt";
    FILE* file = plat::open_stream(path, "rb");
    if (!file) return -1;
    std::string text;
    char line[1024];
    while (read_text_line(line, sizeof line, file)) text += line;
    std::fclose(file);
    t.symbols = parse_symbols(text, nullptr);
    t.loaded = true;
    return int(t.symbols.size());
}

void cgm_set_symbol_folder(const char* folder) {
    table().folder = folder ? folder : "";
    // Without this the symbols of the previous folder would go on being drawn.
    cgm_free_symbols();
}

void cgm_free_symbols() {
    table().symbols.clear();
    table().loaded = false;
}

void cgm_draw_symbol(FILE* out, int x, int y, int size, int height, int angle, int id) {
    cgm_symbol_table& t = table();
    if (!t.loaded) {
        // Read once: a missing file is reported once, not for every symbol.
        int count = 0;
        read_sym(&count, &t.symbols, t.folder.c_str());
        t.loaded = true;
    }
    const symbol_def* symbol = find_symbol(t.symbols, id);
    // The size test also protects the division below from zero.
    if (!symbol || !out || size <= 0) return;
    double aspect = double(height) / size;
    int q = angle / 90;
    for (const symbol_line& line : symbol->lines) {
        shape_at s{out, x, y, size, aspect, q, line};
        // line[1] is the full width as a percentage of size, and a is half of that: size 200 with
        // 50 gives 100 wide, so a = 50. With height 100 the aspect is 0.5 and b becomes 25.
        int a = size * line[1] / 200;
        int b = int(a * aspect + 0.5);
        switch (line[0]) {
        case sym_shape_circle:
            circle(s, a);
            break;
        case sym_shape_diamond:
            diamond(s, a, b);
            break;
        case sym_shape_square:
            square(s, a, b);
            break;
        case sym_shape_triangle:
            triangle(s, a, b);
            break;
        case sym_shape_spokes:
            spokes(s);
            break;
        case sym_shape_pointer:
            pointer(s);
            break;
        default:
            break;
        }
    }
}
