// Writes the palettes a new settings root starts with (a grey ramp, "rb" and
// a rainbow, each of 240 colours) as .npl files into one folder.
//
//   fenwold-make-palettes <folder>
#include "graphics/palette/default_palettes.h"

#include <cstdio>
#include <string>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <folder>\n", argv[0]);
        return 2;
    }
    std::string problem;
    if (!write_default_palettes(argv[1], true, &problem)) {
        std::fprintf(stderr, "%s: %s\n", argv[0], problem.c_str());
        return 1;
    }
    return 0;
}
