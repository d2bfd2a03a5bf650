#include "graphics/cgm/cgm_colours.h"

#include "graphics/cgm/cgm_elements.h"
#include "platform/ui/message_box.h"

#include <array>
#include <vector>

namespace {

struct colour_table {
    std::vector<std::array<int16_t, 3>> entries =
        std::vector<std::array<int16_t, 3>>(cgm_colour_table_size, {-999, -999, -999});
    int count = cgm_palette_colours;
};

colour_table& table() {
    static colour_table t;
    return t;
}

} // namespace

void cgm_clear_colours() {
    table() = colour_table{};
}

int cgm_colour_count() {
    return table().count;
}

int cgm_colour_index(FILE* out, int red, int green, int blue) {
    colour_table& t = table();
    for (int i = 0; i < t.count; ++i) {
        const auto& e = t.entries[size_t(i)];
        if (e[0] == red && e[1] == green && e[2] == blue) return i + 1;
    }
    if (t.count >= cgm_colour_table_size) {
        plat::message_box(0, "ERROR: Maximum color sequence hit", "CGM Driver",
                          plat::mb_ok | plat::mb_iconerror);
        return 1;
    }
    t.entries[size_t(t.count)] = {int16_t(red), int16_t(green), int16_t(blue)};
    cgm_colour_table(out, t.count + 1, red, green, blue);
    return ++t.count;
}

int cgm_colour_of(FILE* out, plat::colorref colour) {
    return cgm_colour_index(out, int(plat::get_r(colour)), int(plat::get_g(colour)),
                            int(plat::get_b(colour)));
}

void cgm_palsetup(FILE* out, const plat::colorref* palette, int n) {
    if (!palette) return;
    for (int i = 0; i < n; ++i)
        cgm_colour_table(out, i + 1, int(plat::get_r(palette[i])), int(plat::get_g(palette[i])),
                         int(plat::get_b(palette[i])));
}

void cgm_define_colours(FILE* out, const plat::colorref* colours, int n) {
    if (!colours || n <= 0) return;
    colour_table& t = table();
    if (n > cgm_colour_table_size) n = cgm_colour_table_size;
    for (int i = 0; i < n; ++i) {
        const int r = int(plat::get_r(colours[i])), g = int(plat::get_g(colours[i])),
                  b = int(plat::get_b(colours[i]));
        t.entries[size_t(i)] = {int16_t(r), int16_t(g), int16_t(b)};
        cgm_colour_table(out, i + 1, r, g, b);
    }
    if (t.count < n) t.count = n;
}
