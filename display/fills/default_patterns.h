// The pattern set a new settings root starts with: common lithologies as
// 16 x 16 bitmaps (sand dots, shale dashes, limestone bricks, ...) and a
// few solid colours.
#pragma once
#include "display/fills/fill_set.h"

#include <string>

// A new set of the default patterns (released with fill_free).
fill_set* default_fill_set();

// Writes pattern.fll and pattern.dat of the default set into the folder.
// Returns 0, or the error code left on the stack.
int write_default_patterns(const std::string& folder);
