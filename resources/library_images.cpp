// Icons and cursors of the library's services: the gauge's icon and the
// cursor of help mode (an arrow with a question mark).
#include "platform/ui/resources.h"

namespace fwres {
namespace {
using namespace plat;

// Shared by both pictures; the cursor uses black and white alone. The leading FF in each value
// makes the colour opaque.
constexpr pixel_palette_entry colours[] = {
    {'k', 0xFF000000},
    {'w', 0xFFFFFFFF},
    {'r', 0xFFFF0000},
    {'g', 0xFF00A000},
};

// A dial with a needle over a red and green strip. The strip is part of the fixed drawing and does
// not follow the progress of a job; the gauge dialog has a separate bar for that.
constexpr const char* gauge_rows[] = {
    "................................", "................................",
    "................................", "................................",
    "................................", "................................",
    "...........kkkkkkkkkk...........", ".........kkkkkkkkkkkkkk.........",
    ".......kkkkwwwwwkwwwwkkkk.......", "......kkkwwwwwwwkwwwwwwkkk......",
    ".....kkkwwkwwwwwwwwwwkwwkkk.....", "....kkkwwwwwwwwwwwwwwwwwwkkk....",
    "....kkwwwwwwwwwwwwwwwrrwwwkk....", "...kkwwwwwwwwwwwwwwwwrwwwwwkk...",
    "...kkwkwwwwwwwwwwwwwrrwwwkwkk...", "..kkwwwwwwwwwwwwwwwrrwwwwwwwkk..",
    "..kkwwwwwwwwwwwwwwrrwwwwwwwwkk..", "..kkwwwwwwwwwwwwwrrwwwwwwwwwkk..",
    "..kkwwwwwwwwwwkkkkwwwwwwwwwwkk..", "..kkwwwwwwwwwwkkkkwwwwwwwwwwkk..",
    "..kkkkwwwwwwwwkkkkwwwwwwwwkkkk..", "..kkwwwwwwwwwwwwwwwwwwwwwwwwkk..",
    "..kkkkkkkkkkkkkkkkkkkkkkkkkkkk..", "..kkkkkkkkkkkkkkkkkkkkkkkkkkkk..",
    "................................", "...kkkkkkkkkkkkkkkkkkkkkkkkkk...",
    "...krrrrrrrrrrrrrrrrggggggggk...", "...krrrrrrrrrrrrrrrrggggggggk...",
    "...krrrrrrrrrrrrrrrrggggggggk...", "...kkkkkkkkkkkkkkkkkkkkkkkkkk...",
    "................................", "................................",
};

// The array stops after 17 rows, the last that has a pixel, although the entry in cursors gives a
// height of 32. The white fill inside a black outline keeps the shape visible on light and dark
// ground.
constexpr const char* help_cursor_rows[] = {
    "k...............................", "kk..............................",
    "kwk.............kkkkkk..........", "kwwk..........kkwwwwwwkk........",
    "kwwwk.........kwwkkkkwwk........", "kwwwwk........kwwk..kwwk........",
    "kwwwwwk.......kkkk..kwwk........", "kwwwwwwk...........kwwkk........",
    "kwwwwwwwk.........kwwkk.........", "kwwwwwwwwk........kwwk..........",
    "kwwwwwkkkk........kwwk..........", "kwwkwwk...........kkkk..........",
    "kwk.kwwk..........kwwk..........", "kk..kwwk..........kwwk..........",
    "k....kwwk.........kkkk..........", ".....kwwk.......................",
    "......kk........................",
};

// The gauge dialog's icon control asks for this picture by the same name, so a change of name has
// to be made in both places.
constexpr image_template icons[] = {
    {"GASGAUGEICON", 32, 32, gauge_rows, colours},
};

// The closing 0, 0 is the hot spot, the pixel that counts as the pointer's position: the arrow's
// tip, at the start of the first row.
constexpr image_template cursors[] = {
    {"HelpCursor", 32, 32, help_cursor_rows, colours, 0, 0},
};

// The first member, for dialogs, is empty; icons and cursors follow in that order.
constexpr resource_table table{{}, icons, cursors};
} // namespace

const resource_table& library_images() {
    return table;
}

} // namespace fwres
