// The font list (cgmfont.prm) and plot symbols (symbol.spt) a new settings
// root starts with, as the palettes and fill patterns are seeded: the font
// list maps the common sans, serif and fixed faces to the metafile's
// standard font names for both consumer types; the symbols are simple
// markers (dots, circles, squares, diamonds, triangles, crosses, stars,
// pointers).
#pragma once
#include <string>

std::string cgm_default_font_list();
extern const char cgm_default_symbols[];

// Write cgmfont.prm, or symbol.spt, into the folder unless the folder
// already holds one (the user's own stays). True, or false with the reason
// in *problem.
bool write_default_cgm_fonts(const std::string& folder, std::string* problem);
bool write_default_symbols(const std::string& folder, std::string* problem);
