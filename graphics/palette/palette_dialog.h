// The palette selection dialog "SELMDPAL_DLG" (procedure DefinePaletteDlg)
// and the video reminder "VIDEO_REMINDER_DLG". In the list mode the user
// chooses which palette file of USER_PATH a slot shows and sets the data
// range of a bitmap; in the define mode the colours are edited and saved.
#pragma once
#include "platform/gdi/palette.h"
#include "platform/ui/messages.h"

#include <cstdint>

// Control ids of "SELMDPAL_DLG".
enum : int {
    ID_PALETTE_NAME = 101,
    idc_pal_high = 102,
    idc_pal_low = 103,
    idc_pal_left_column = 104,
    idc_pal_bar = 105,
    idc_pal_right_column = 106,
    idc_pal_list_mode = 107,
    idc_pal_define_mode = 108,
    idc_pal_entry = 109,
    idc_pal_entry_scroll = 110,
    idc_pal_entry_low = 111,
    idc_pal_entry_high = 112,
    idc_pal_sample = 113,
    idc_pal_red = 114,
    idc_pal_red_bar = 115,
    idc_pal_green = 116,
    idc_pal_green_bar = 117,
    idc_pal_blue = 118,
    idc_pal_blue_bar = 119,
    idc_pal_save = 120,
    idc_pal_unused = 121,
    idc_pal_flip = 122,
    idc_pal_interpolate = 123,
    idc_pal_copy = 124,
    idc_pal_help = 125,
    idc_pal_apply = 126,
};

// Controls of "VIDEO_REMINDER_DLG".
enum : int { idc_reminder_line1 = 301, idc_reminder_line4 = 304, idc_reminder_again = 310 };

// What SetPalette hands the dialog: the bitmap's range fields, edited in
// place, and the slot's palette and count.
struct palette_dialog_request {
    float* low = nullptr;
    float* high = nullptr;
    int slot = 0;
    plat::hpalette* palette = nullptr;
    int* count = nullptr;
};

// Runs the dialog owned by `owner`: IDOK, IDCANCEL, or another value after
// errors.
intptr_t run_palette_dialog(plat::hwnd owner, const palette_dialog_request& request);

intptr_t DefinePaletteDlg(plat::hwnd dialog, unsigned msg, uintptr_t wparam, intptr_t lparam);

// "%.2e" beyond +-9999999, else "%.2f".
void format_data_value(double value, char* buffer);

// The reminder: 1 remind again, 0 not; 0 without an owner window.
int show_video_reminder(plat::hwnd owner, int mode, int count);
intptr_t video_reminder_dlg_proc(plat::hwnd dialog, unsigned msg, uintptr_t wparam,
                                 intptr_t lparam);
