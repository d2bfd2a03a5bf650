// The earlier build's about box ("AboutBox"): the module's icon, its logo
// and six lines of text. The logo is drawn in code, so the box needs no
// picture file.
#pragma once
#include "platform/gdi/gdi.h"

constexpr int about_help_id = 1000;
constexpr int about_line_count = 6;
constexpr int logo_width = 120;
constexpr int logo_height = 96;

intptr_t AboutDlgProc(plat::hwnd dialog, unsigned msg, uintptr_t wparam, intptr_t lparam);

// Draws the bitmap at (x, y) of the target with the raster operation; the
// size and the place are taken through the target's mapping mode. Nothing
// for no bitmap.
void blit_logo(plat::hdc dc, plat::hbitmap bitmap, int x, int y, uint32_t rop);

// A new bitmap of the module's logo ("HVXLogo"); the caller deletes it.
plat::hbitmap load_logo_bitmap();

// The text lines the box shows.
const char* about_line(int index);
