// The palettes a new settings root starts with, each of 240 colours: a grey
// ramp, "rb" (blue through white to red, the palette SetPalette falls back
// to) and a rainbow.
#pragma once
#include "platform/gdi/palette.h"

#include <string>
#include <vector>

struct default_palette {
    std::string file_name;   // base name, at most 8 characters
    std::string description; // the palette's name
    std::vector<plat::palette_entry> colours; // slot order, lowest value first
};

std::vector<default_palette> default_palettes();

// Writes every default palette as "<file name>.npl" into the folder, leaving
// files already there alone unless `replace` is set. Returns true, or false
// with the file that could not be written in *problem.
bool write_default_palettes(const std::string& folder, bool replace, std::string* problem);
