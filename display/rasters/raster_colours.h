// The colour of an amplitude in a colour raster. On a device the code is
// the combo bitmap's colour index of the amplitude (0 below the low end,
// 1 .. n - 2 across the range, n - 1 above it; n, white, for the
// background). In a metafile the code is the amplitude's class in the
// breakpoint table (1 .. n) turned into the metafile's colour index of the
// palette colour that a device shows for an amplitude of that class, so
// that both pictures look alike.
#pragma once
#include "graphics/combo/combo_bitmap.h"

#include <cstdint>
#include <cstdio>
#include <vector>

// A null sample counts as amplitude 0.
float raster_amplitude(float sample, int gain);

struct raster_colours {
    const COMBO_BITMAP* bitmap = nullptr; // device output: its data range
    int n = 0;                            // the slot's colour count
    std::vector<float> rgbampl;           // metafile output: the breakpoints
    std::vector<uint16_t> indexes;        // and the colour index of class k at k
    uint16_t background = 0;

    uint16_t code(float amplitude) const;
};

// Device output: codes through the bitmap's range, background n.
raster_colours raster_device_colours(const COMBO_BITMAP* bitmap, int n);
// Metafile output: gives the class colours of the slot their colour
// indexes and takes white's index for the background. False with a fault on the
// stack under `routine` when the breakpoint table cannot be made.
bool raster_metafile_colours(FILE* out, const char* routine, int slot, int low, int high, int n,
                             raster_colours* colours);
