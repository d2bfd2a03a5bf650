// Painting a packed DIB of the combo bitmaps on a device context, in the
// mode the setting `dibmode` of section [general] chooses once per process:
// palette-relative colours through the slot's palette selected in the
// context, or (the value holds "rgb") an RGB copy of the DIB made from the
// slot's colours at each paint.
#pragma once
#include "platform/gdi/gdi.h"

#include <cstdint>

int HVXSetDIBitsToDevice(plat::hdc dc, int x, int y, int width, int height, int sx, int sy,
                         int first_scan, int scan_lines, const uint8_t* bits, const uint8_t* dib,
                         int slot);
int HVXStretchDIBits(plat::hdc dc, int x, int y, int width, int height, int sx, int sy,
                     int swidth, int sheight, const uint8_t* bits, const uint8_t* dib, int slot);

// True when the RGB mode is in use (reads the setting on first use).
bool dib_rgb_mode();
// Forgets the choice, so that the next paint reads the setting again (tests).
void dib_mode_reset();
