#include "graphics/cgm/cgm_colours.h"

#include "graphics/cgm/cgm_elements.h"

#include <algorithm>
#include <array>

namespace {

struct colour_entry {
    int red = 0, green = 0, blue = 0;
    bool used = false;
};

struct colour_table {
    std::array<colour_entry, cgm_colour_limit + 1> entries{}; // by index; 0 unused
    int palette = 0;            // indexes 1 .. palette hold a logical palette
    int next = cgm_palette_colours + 1;
    bool cube = false;          // the colour cube is defined
    // The index the last search found, 0 for none; forgotten whenever an
    // index is defined, so that it is always the lowest index of its colour.
    int last_found = 0;
};

colour_table& table() {
    static colour_table t;
    return t;
}

bool holds(const colour_table& t, int index, int red, int green, int blue) {
    const colour_entry& e = t.entries[size_t(index)];
    return e.used && e.red == red && e.green == green && e.blue == blue;
}

// The lowest index of the colour, 0 when none holds it; a plot asks for
// the same colour many times over, so the last index found is tried first.
int find(colour_table& t, int red, int green, int blue) {
    if (t.last_found && holds(t, t.last_found, red, green, blue)) return t.last_found;
    for (int i = 1; i <= cgm_colour_limit; ++i)
        if (holds(t, i, red, green, blue)) return t.last_found = i;
    return 0;
}

int free_count(const colour_table& t) {
    int n = 0;
    for (int i = 1; i <= cgm_colour_limit; ++i)
        if (!t.entries[size_t(i)].used && (i > t.palette)) ++n;
    return n;
}

// The next index no colour holds: 101 up, then from above the palette.
int free_index(colour_table& t) {
    for (; t.next <= cgm_colour_limit; ++t.next)
        if (!t.entries[size_t(t.next)].used) return t.next++;
    for (int i = t.palette + 1; i <= cgm_palette_colours; ++i)
        if (!t.entries[size_t(i)].used) return i;
    return 0;
}

int nearest(const colour_table& t, int red, int green, int blue) {
    int best = 1;
    long best_distance = -1;
    for (int i = 1; i <= cgm_colour_limit; ++i) {
        const colour_entry& e = t.entries[size_t(i)];
        if (!e.used) continue;
        const long dr = e.red - red, dg = e.green - green, db = e.blue - blue;
        const long distance = dr * dr + dg * dg + db * db;
        if (best_distance < 0 || distance < best_distance) best = i, best_distance = distance;
    }
    return best;
}

void define(FILE* out, colour_table& t, int index, int red, int green, int blue) {
    t.entries[size_t(index)] = {red, green, blue, true};
    t.last_found = 0;
    cgm_colour_table(out, index, red, green, blue);
}

} // namespace

void cgm_clear_colours() {
    table() = colour_table{};
}

int cgm_colour_count() {
    // Indexes 1 to 100 count as held whether a palette or a colour of the
    // plot took them.
    const colour_table& t = table();
    int n = cgm_palette_colours;
    for (int i = cgm_palette_colours + 1; i <= cgm_colour_limit; ++i)
        if (t.entries[size_t(i)].used) ++n;
    return n;
}

int cgm_cube_level(int levels, int k) {
    return (255 * k + (levels - 1) / 2) / (levels - 1);
}

int cgm_cube_levels_for(int free_indexes) {
    int levels = cgm_cube_levels;
    while (levels > 2 && levels * levels * levels > free_indexes) --levels;
    return levels;
}

namespace {

// Defines the colours of the largest cube the free indexes hold that the
// table does not hold yet.
void define_cube(FILE* out, colour_table& t) {
    t.cube = true;
    const int levels = cgm_cube_levels_for(free_count(t));
    for (int r = 0; r < levels; ++r)
        for (int g = 0; g < levels; ++g)
            for (int b = 0; b < levels; ++b) {
                const int red = cgm_cube_level(levels, r), green = cgm_cube_level(levels, g),
                          blue = cgm_cube_level(levels, b);
                if (find(t, red, green, blue)) continue;
                const int index = free_index(t);
                if (!index) return;
                define(out, t, index, red, green, blue);
            }
}

// The colour's index. A shade takes a free index while more than the
// reserve stays free, else the nearest colour held. Any other colour takes
// one while the cube keeps its room, else the nearest colour held once the
// cube is in.
int index_of(FILE* out, int red, int green, int blue, bool shade) {
    colour_table& t = table();
    red = std::clamp(red, 0, 255), green = std::clamp(green, 0, 255), blue = std::clamp(blue, 0, 255);
    if (int found = find(t, red, green, blue)) return found;
    const int free = free_count(t);
    const bool room = shade ? free > cgm_colour_reserve : free > (t.cube ? 0 : cgm_cube_colours);
    if (room) {
        const int index = free_index(t);
        define(out, t, index, red, green, blue);
        return index;
    }
    if (!shade && !t.cube) define_cube(out, t);
    return nearest(t, red, green, blue);
}

} // namespace

int cgm_colour_index(FILE* out, int red, int green, int blue) {
    return index_of(out, red, green, blue, false);
}

int cgm_shade_of(FILE* out, plat::colorref colour) {
    return index_of(out, int(plat::get_r(colour)), int(plat::get_g(colour)), int(plat::get_b(colour)), true);
}

int cgm_colour_of(FILE* out, plat::colorref colour) {
    return cgm_colour_index(out, int(plat::get_r(colour)), int(plat::get_g(colour)),
                            int(plat::get_b(colour)));
}

void cgm_palsetup(FILE* out, const plat::colorref* palette, int n) {
    if (!palette || n <= 0) return;
    colour_table& t = table();
    n = std::min(n, cgm_palette_colours);
    for (int i = 0; i < n; ++i)
        define(out, t, i + 1, int(plat::get_r(palette[i])), int(plat::get_g(palette[i])),
               int(plat::get_b(palette[i])));
    t.palette = std::max(t.palette, n);
}
