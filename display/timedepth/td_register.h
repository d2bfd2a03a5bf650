// Hands the conversions that the record layer's whole-well reader calls
// (depth copies of synthetics and their amplitude range) to store/, which
// cannot link the display code. The program calls it once at start.
#pragma once

void td_register();
