// Numbers from text: the syntax checks of a real number and an integer,
// converters that add a range test and report on the error stack, and the
// dialog-field checks that beep, warn, put the caret back into a refused
// field and rewrite an accepted value in a fixed format.
#pragma once
#include "platform/types.h"

enum : int {
    ERR_NOT_INTEGER = 1001001,
    ERR_NOT_NUMBER = 1001002,
    ERR_OUT_OF_RANGE = 1001003,
    ERR_FIELD_NOT_NUMBER = 1001004,
    ERR_FIELD_NOT_INTEGER = 1001005,
    ERR_FIELD_OUT_OF_RANGE = 1001006,
};
constexpr int field_text_size = 20;   // a field is read with at most 19 characters
constexpr int window_text_size = 260; // a window with at most 259
constexpr float null_sample = -9999.25f;

// 1 when the text is a real number (or an integer), else 0. Both first trim
// blanks at both ends in place; chkstr_int turns a leading '+' into a blank.
int chkstr_real(char* text);
int chkstr_int(char* text);

// The value, also when out of range (then 1001003 "%.2f to %.2f" or
// "%d to %d" on the stack); 0 and 1001002 or 1001001 when not a number.
double str_to_double(char* text, double min, double max);
float str_to_float(char* text, float min, float max);
int str_to_int(char* text, int min, int max);

// The same on a window's text, read with at most max_chars - 1 characters
// (max_chars at most 260).
double wnd_get_double(plat::hwnd window, int max_chars, double min, double max);
float wnd_get_float(plat::hwnd window, int max_chars, float min, float max);
int wnd_get_int(plat::hwnd window, int max_chars, int min, int max);

// Field checks: 1 and the value stored (the field rewritten "%.1f", "%d" or
// by the decimals); 0 after a beep and a warning naming `message`, with
// the field's text selected and the focus in it.
int chkfield_float(plat::hwnd dialog, int id, float min, float max, const char* message,
                   float* result);
// decimals 0 to 9 for that many places, 99 for "%g", anything else one
// place; the range is widened by 0.001 on both sides.
int chkfield_float_prec(plat::hwnd dialog, int id, float min, float max, int decimals,
                        const char* message, float* result);
int chkfield_int(plat::hwnd dialog, int id, int min, int max, const char* message, int* result);

// With flag 0, every value but the null sample becomes 10 to its power.
void antilog_values(int flag, int count, float* values);
