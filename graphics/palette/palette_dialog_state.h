// The state of the palette dialog and its colour editing, one set per
// process (only one palette dialog is open at a time), and the editing
// operations the dialog procedure calls.
#pragma once
#include "graphics/palette/palette_dialog.h"
#include "graphics/palette/palette_files.h"
#include "graphics/palette/palette_slots.h"

struct palette_dialog_state {
    plat::hwnd dialog = 0;
    palette_dialog_request request;
    float initial_low = 0, initial_high = 0;
    char* names[max_listed_palettes] = {};
    char* file_names[max_listed_palettes] = {};
    int list_count = 0;
    int mode = 0; // 0 list mode, 1 define mode
    int modified = 0;
    int apply_pending = 0;
    bool cancel_pressed = false;
    int save_decision = -1;
    bool initialised = false;
    char name_buffer[palette_name_size] = {};
    char file_buffer[palette_file_name_size] = {};
    // Drawing areas in dialog coordinates: the inner rectangles of the bar
    // and the sample (right and bottom inclusive) and the pointer columns.
    uint8_t* bar_dib = nullptr;
    plat::rect bar;
    uint8_t* sample_dib = nullptr;
    plat::rect sample;
    plat::rect left_column, right_column;
    // Editing.
    int current = -1;
    int left_entry = -1, right_entry = -1;
    int left_position = -1, right_position = -1;
    int active = 1; // 1 the left pointer, 0 the right one
    bool left_drag = false, right_drag = false;
    plat::palette_entry colour;
    int pointers_differ = 0;
    bool in_mouse = false, in_range = false, in_rgb = false;
};

palette_dialog_state& palette_dialog();

int colour_count(const palette_dialog_state& s);
plat::hpalette slot_palette(const palette_dialog_state& s);

// Geometry of the bar: the position of an entry and the entry of a position.
int entry_position(const palette_dialog_state& s, int entry);
int position_entry(const palette_dialog_state& s, int y);

int update_pointer_position(palette_dialog_state& s, int side, int y, int active);
void draw_pointer(plat::hdc dc, const plat::rect& column, int y, int side, int active, int erase);
int update_left_pointer(palette_dialog_state& s, int y, int active);
int update_right_pointer(palette_dialog_state& s, int y, int active);
int update_current_colour(palette_dialog_state& s, int direction);
int update_sample_colour(palette_dialog_state& s, int moved_bar);
// Paints the colour bar at once under the slot's palette: its DIB holds
// palette indices, so it shows changed colours without being filled again.
int update_sample_palette(palette_dialog_state& s);
// Repaints the bar and the sample after a colour change.
int update_current_RGB(palette_dialog_state& s, int moved_bar);
int new_palette(palette_dialog_state& s);
void update_edit_buttons(palette_dialog_state& s);
int do_copy(palette_dialog_state& s);
int do_flip(palette_dialog_state& s);
int do_interpolation(palette_dialog_state& s);
int finish_palette_changes(palette_dialog_state& s, int first, int count,
                           const plat::palette_entry* entries);
void set_modified(plat::hwnd dialog, int* modified, int value);

int linear_colour_step(int steps, plat::palette_entry* out, const plat::palette_entry* first,
                       int step, const plat::palette_entry* last);
int logarithmic_colour_step(int step, const plat::palette_entry* to,
                            const plat::palette_entry* from, plat::palette_entry* out, int steps);
int get_interpolation_mode(plat::hwnd owner, int* mode);
intptr_t InterpolationModeDlg(plat::hwnd dialog, unsigned msg, uintptr_t wparam, intptr_t lparam);

// Mouse and scroll messages of the define mode.
void palette_mouse(palette_dialog_state& s, unsigned msg, int x, int y);
void palette_entry_scroll(palette_dialog_state& s, unsigned code);
void palette_rgb_scroll(palette_dialog_state& s, int bar, unsigned code, int position);
// Paints the bar, the sample and the pointer columns on the dialog.
void paint_palette_areas(palette_dialog_state& s, plat::hdc dc);
