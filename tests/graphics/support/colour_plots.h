// Plots of many colours written as metafiles, and what a metafile draws in
// what colour: the colour table tests check every colour a plot asked for
// against the colour its element is drawn in.
#pragma once
#include "graphics/cgm/cgm_colours.h"
#include "graphics/cgm/cgm_elements.h"
#include "tests/graphics/support/cgm_elements_read.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace fwtest {

using rgb = std::array<int, 3>;

// A plot's colours: `shades` shades of a blue scale first, then `colours`
// colours spread over the whole cube in no order, each asked for twice.
inline std::vector<rgb> plot_colours(int shades, int colours) {
    std::vector<rgb> asked;
    for (int k = 0; k < shades; ++k) asked.push_back({0, 40 + k * 200 / std::max(1, shades), 255 - k * 100 / std::max(1, shades)});
    unsigned seed = unsigned(colours) * 7919u + 17u;
    auto next = [&] { return int((seed = seed * 1103515245u + 12345u) >> 16) % 256; };
    for (int k = 0; k < colours; ++k) asked.push_back({next(), next(), next()});
    return asked;
}

inline size_t distinct(const std::vector<rgb>& colours) {
    return std::set<rgb>(colours.begin(), colours.end()).size();
}

// Draws the colours in turn, each by one kind of element that takes a
// colour: pen (a polyline), text, solid fill, pattern fill, and for the
// shades cells of a cell array; then all of them once more in the same way.
inline void draw_colours(FILE* out, const std::vector<rgb>& colours, int shades) {
    for (int pass = 0; pass < 2; ++pass) {
        std::vector<int16_t> cells;
        for (size_t k = 0; k < colours.size(); ++k) {
            const rgb& c = colours[k];
            const int x = int(k % 1000) * 10;
            if (int(k) < shades) {
                cells.push_back(int16_t(cgm_shade_of(out, plat::rgb(unsigned(c[0]), unsigned(c[1]), unsigned(c[2])))));
                if (cells.size() == 16 || int(k) + 1 == shades) {
                    cgm_cell_array(out, {0, 0}, {int(cells.size()), 10}, {int(cells.size()), 0}, int(cells.size()), 1,
                                   cells.data());
                    cells.clear();
                }
                continue;
            }
            const int index = cgm_colour_index(out, c[0], c[1], c[2]);
            switch (k % 4) {
            case 0: {
                cgm_line_colour(out, index);
                const plat::point line[2] = {{x, 0}, {x, 100}};
                cgm_polyline(out, line, 2);
                break;
            }
            case 1:
                cgm_text_colour(out, index);
                cgm_text(out, x, 200, "a");
                break;
            case 2:
                cgm_interior_style(out, 1);
                cgm_fill_colour(out, index);
                cgm_rectangle_polygon(out, x, 300, x + 5, 305);
                break;
            default: {
                const int16_t cell[1] = {int16_t(index)};
                cgm_pattern_table(out, 1, 1, 1, cell);
                cgm_interior_style(out, 2);
                cgm_pattern_index(out, 1);
                cgm_rectangle_polygon(out, x, 400, x + 5, 405);
                break;
            }
            }
        }
    }
}

// The colour every colour-taking primitive of a metafile is drawn in, in
// the order they stand: each cell of a cell array counts as one.
inline std::vector<rgb> drawn_colours(const std::string& bytes) {
    std::map<int, rgb> table;
    std::map<int, std::vector<int>> patterns;
    int line = 1, text = 1, fill = 1, style = 1, pattern = 1;
    std::vector<rgb> drawn;
    auto colour = [&](int index) { return table.count(index) ? table[index] : rgb{-1000, -1000, -1000}; };
    for (const cgm_element& e : cgm_split(bytes)) {
        if (e.cls == 5) {
            switch (e.id) {
            case 4: line = e.i16(0); break;
            case 14: text = e.i16(0); break;
            case 22: style = e.i16(0); break;
            case 23: fill = e.i16(0); break;
            case 25: pattern = e.i16(0); break;
            case 32: {
                std::vector<int>& cells = patterns[e.i16(0)];
                cells.clear();
                for (size_t at = 8; at + 1 < e.params.size(); at += 2) cells.push_back(e.i16(at));
                break;
            }
            case 34: table.emplace(e.i16(0), rgb{e.i16(2), e.i16(4), e.i16(6)}); break;
            default: break;
            }
        } else if (e.cls == 4 && e.id == 1) {
            drawn.push_back(colour(line));
        } else if (e.cls == 4 && e.id == 4) {
            drawn.push_back(colour(text));
        } else if (e.cls == 4 && e.id == 7) {
            drawn.push_back(style == 2 && !patterns[pattern].empty() ? colour(patterns[pattern][0]) : colour(fill));
        } else if (e.cls == 4 && e.id == 9) {
            const int nx = e.i16(12), ny = e.i16(14), precision = e.i16(16);
            for (int y = 0; y < ny; ++y)
                for (int x = 0; x < nx; ++x)
                    drawn.push_back(colour(precision == 8 ? int(uint8_t(e.params[size_t(20 + y * (nx + nx % 2) + x)]))
                                                          : e.i16(size_t(20 + 2 * (y * nx + x)))));
        }
    }
    return drawn;
}

inline int worst_channel(const rgb& a, const rgb& b) {
    return std::max({std::abs(a[0] - b[0]), std::abs(a[1] - b[1]), std::abs(a[2] - b[2])});
}

} // namespace fwtest
