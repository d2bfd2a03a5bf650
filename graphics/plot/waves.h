// Wavy lines: pen-style codes 1001 to 1008 ask for a wave whose amplitude
// is the code's size in inches instead of a device pen style.
#pragma once
#include "platform/gdi/gdi.h"

bool is_wave_code(int code);
// Amplitude in inches; 0.02 for any code outside the table (1002 too).
double wave_size_for_code(int code);
// Twelve offsets s sin(30 k); returns the step, s / 3 inches.
double wave_table_for_size(double size, double offsets[12]);
double wave_table_for_code(int code, double offsets[12]);

// Draws one stretch of a wave with the context's pen. The wave goes on from
// *last and *phase of the stretch before (a phase below 0 starts it anew)
// and leaves them for the next.
void draw_wave_line(plat::hdc dc, int x1, int y1, int x2, int y2, plat::point* last, int* phase,
                    const double offsets[12], double step);
