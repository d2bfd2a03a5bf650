// Hands the SEG-Y reader that the record layer's whole-well reader calls
// (get_segy_curve) to store/, which cannot link the display code. The
// program calls it once at start, beside td_register().
#pragma once

void seismic_register();
