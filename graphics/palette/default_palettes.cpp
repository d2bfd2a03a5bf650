/*
 * Builds three fixed palettes of file_palette_colours entries and writes them to disk. Each
 * generator turns the entry index into red, green and blue by a formula, with byte() doing the
 * rounding, and default_palettes() pairs the results with a file name and a description.
 * write_default_palettes() rebuilds that list on each call and saves one file per palette, so
 * nothing is shared between calls.
 */
#include "graphics/palette/default_palettes.h"

#include "graphics/palette/palette_files.h"
#include "graphics/palette/palette_slots.h"
#include "platform/sys/files.h"

#include <algorithm>
#include <cmath>

namespace {

// Rounds to the nearest integer before clamping, so 127.5 gives 128 and a slight overshoot cannot
// wrap round in uint8_t.
uint8_t byte(double v) {
    return uint8_t(std::clamp(int(std::lround(v)), 0, 255));
}

std::vector<plat::palette_entry> grey_ramp() {
    std::vector<plat::palette_entry> c;
    for (int k = 0; k < file_palette_colours; ++k) {
        // Dividing by the count less one makes the last entry exactly 255.
        const uint8_t v = byte(255.0 * k / (file_palette_colours - 1));
        c.push_back({v, v, v, 0});
    }
    return c;
}

// Blue for the lowest values, white in the middle, red for the highest.
std::vector<plat::palette_entry> red_blue() {
    std::vector<plat::palette_entry> c;
    const int half = file_palette_colours / 2;
    for (int k = 0; k < file_palette_colours; ++k) {
        if (k < half) {
            // Both halves divide by half - 1, so the blue half ends on white and the red half
            // starts on white: two white entries meet in the middle.
            const double t = double(k) / (half - 1);
            c.push_back({byte(255 * t), byte(255 * t), 255, 0});
        } else {
            const double t = double(k - half) / (half - 1);
            c.push_back({255, byte(255 * (1 - t)), byte(255 * (1 - t)), 0});
        }
    }
    return c;
}

// Hue from violet through blue, green and yellow to red.
std::vector<plat::palette_entry> rainbow() {
    std::vector<plat::palette_entry> c;
    for (int k = 0; k < file_palette_colours; ++k) {
        const double hue = 270.0 * (1.0 - double(k) / (file_palette_colours - 1));
        const double h = hue / 60.0;
        // A triangle wave between 0 and 1 for the channel that is changing: hue 270 gives h = 4.5
        // and x = 0.5, hence red 128, green 0, blue 255.
        const double x = 1.0 - std::fabs(std::fmod(h, 2.0) - 1.0);
        double r = 0, g = 0, b = 0;
        if (h < 1) r = 1, g = x;
        else if (h < 2) r = x, g = 1;
        else if (h < 3) g = 1, b = x;
        else if (h < 4) g = x, b = 1;
        else r = x, b = 1;
        c.push_back({byte(255 * r), byte(255 * g), byte(255 * b), 0});
    }
    return c;
}

} // namespace

std::vector<default_palette> default_palettes() {
    return {{"grey", "Grey ramp", grey_ramp()},
            {"rb", "Red-blue", red_blue()},
            {"rainbow", "Rainbow", rainbow()}};
}

bool write_default_palettes(const std::string& folder, bool replace, std::string* problem) {
    for (const default_palette& p : default_palettes()) {
        const std::string path = folder + "/" + p.file_name + ".npl";
        if (!replace && plat::path_exists(path)) continue;
        if (!write_palette_colours(path.c_str(), p.description.c_str(), p.colours.data(),
                                   int(p.colours.size()))) {
            // The first failure ends the loop; palettes written before it stay in the folder.
            if (problem) *problem = "Cannot write the palette file " + path;
            return false;
        }
    }
    return true;
}
