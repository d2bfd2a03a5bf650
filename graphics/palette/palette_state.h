// The process-wide palette state that the slots, the palette files and the
// palette dialog share. Everything runs on the user-interface thread.
#pragma once
#include "graphics/palette/palette_slots.h"

struct palette_slot {
    plat::hpalette palette = nullptr;
    int count = 0;
    plat::hpalette painting = nullptr; // displaced by start_palette_paint
    plat::hdc painting_dc = nullptr;
    char name[palette_name_size] = {};
    char file_name[palette_file_name_size] = {};
};

struct palette_globals {
    palette_slot slots[palette_slots];
    bool initialised = false;
    int loaded = 0; // a palette file was read
    char user_path[user_path_size] = {};
    int section = section_seismic;
    plat::hwnd message_window = 0;
    plat::hwnd owner_window = 0;
    plat::hdc capture_dc = nullptr;
    plat::hpalette capture_displaced = nullptr;
    int colour_reminder = -1; // not read yet
    int display_ok = 1;
    bool reminder_considered = false;
    // The slot's file name and name when SetPalette started, for the dialog.
    char start_file_name[palette_file_name_size] = {};
    char start_name[palette_name_size] = {};
};

palette_globals& palette_state();
// The name of a settings section: "SEISMIC2D3D", "K47" or "STRUCT".
const char* palette_section_name(int section);
// The routine needs set_palette: false (with the error) before it ran.
bool palette_initialised(const char* routine);
// Logical palette entries of a colour.
plat::palette_entry palette_entry_of(plat::colorref colour);
