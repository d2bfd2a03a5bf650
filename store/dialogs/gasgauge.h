// The progress gauge: a modal dialog ("PERCENTDLG") with two lines of text,
// a bar, a percentage and, while minimised, a red bar drawn into its icon.
// The job does not loop by itself: with pumping on, every paint of the gauge
// posts wm_timer (id 0) to the gauge's parent, whose window procedure does
// one step and reports the new value; gasgauge_stop makes the next paint
// close the gauge. One gauge at a time, on the user-interface thread.
//
// Job: gasgauge_setup, gasgauge_pump_on, gasgauge_start (returns when the
// gauge has closed: 1 done, 0 closed by the user); in the parent's wm_timer:
// a step, gasgauge_set_value or gasgauge_set_percent; at the end
// gasgauge_stop.
#pragma once
#include "platform/gdi/gdi.h"
#include "platform/ui/messages.h"

constexpr int gasgauge_text_chars = 34;
enum : int {
    GASGAUGE_TEXT1 = 10002,
    GASGAUGE_TEXT2 = 10003,
    GASGAUGE_CLOSE = 10004,
    GASGAUGE_BAR = 10006,
    GASGAUGE_PERCENT = 10007,
};

// Accessors: each stores the value when `set` is nonzero and returns the
// current one. The text accessors copy at most 34 characters (none counts
// as empty) and return the kept text, or none before the first setting.
plat::hinstance gasgauge_instance(plat::hinstance value, int set);
plat::hwnd gasgauge_window(plat::hwnd value, int set);
unsigned gasgauge_total(unsigned value, int set);
unsigned gasgauge_value(unsigned value, int set);
int gasgauge_done(int value, int set);
int gasgauge_pump(int value, int set);
const char* gasgauge_title(const char* value, int set);
const char* gasgauge_text1(const char* value, int set);
const char* gasgauge_text2(const char* value, int set);
// Setting 1 while 0 also asks the gauge window to paint at once.
int gasgauge_repaint(int value, int set);

// 0 when a gauge runs or the instance is none (1000005 on the stack); 1
// without a parent (the gauge then runs without a window until
// gasgauge_stop); else the dialog's result: 1 done, 0 closed, negative when
// it could not open (1000300).
int gasgauge_start(plat::hwnd parent, plat::hinstance instance);
int gasgauge_setup(const char* title, const char* text1, const char* text2, unsigned total);
int gasgauge_set_title(const char* text);
int gasgauge_set_text1(const char* text);
int gasgauge_set_text2(const char* text);
int gasgauge_set_value(unsigned value);
int gasgauge_set_percent(unsigned percent);
int gasgauge_reset();
int gasgauge_stop();
int gasgauge_pump_on();
int gasgauge_pump_off();
int gasgauge_update(plat::hwnd gauge);
int gasgauge_paint(plat::hwnd gauge, plat::hbrush red, plat::hbrush background, int flag);
int gasgauge_show_values(plat::hwnd gauge);
int gasgauge_paint_icon(plat::hwnd gauge, plat::hdc dc, plat::hbrush brush, int paint);
intptr_t GasGaugeDlgProc(plat::hwnd dialog, unsigned msg, uintptr_t wparam, intptr_t lparam);
