// The sixteen palette slots. A slot holds a logical palette of 16 fixed
// colours followed by the slot's own colours (240 for every palette read
// from a file), the palette's name and the base name of its file. This
// unit sets slots up from files (and runs the selection dialog), brackets
// painting with a slot's palette, reads its colours, realises changed
// palettes and tells the application, draws a slot as a colour bar, and
// keeps the process-wide palette settings.
//
// Results are 1 for success and 0 for failure unless a routine says
// otherwise; faults go on the error stack under the routine's name with
// code 1000009. The CamelCase layer returns 1 or -1.
#pragma once
#include "platform/gdi/gdi.h"
#include "platform/gdi/palette.h"

#include <cstdint>

struct COMBO_BITMAP;

constexpr int palette_slots = 16;
constexpr int fixed_colours = 16;
constexpr int file_palette_colours = 240;
constexpr int palette_name_size = 80;
// A palette file keeps its whole name: a base name of up to 251 characters
// leaves room for the extension in a file name of 255.
constexpr int palette_file_name_size = 252;
constexpr int user_path_size = 1024;

// Posted (zero parameters) to the palette message window.
constexpr unsigned MSG_PALETTE_UPDATED = 0x0400 + 0x2000; // colours of a slot changed
constexpr unsigned MSG_PALETTE_RESCALE = 0x0400 + 0x2001; // colour count or data range changed

// The bit of a slot argument that asks for the palette of a .btm file.
constexpr int palette_from_btm = 0x10000000;

// Palette settings sections of mdl_sys.ini.
enum palette_section : int { section_seismic = 0, section_main = 1, section_struct = 2 };

int set_palette(plat::hwnd window, const char* name, COMBO_BITMAP* bitmap, int slot_flags);
// 1, 2 (dialog cancelled) or -1.
int SetPalette(plat::hwnd window, const char* name, float* low, float* high,
               plat::hpalette* palette, int* count, int slot_flags, int section);

int start_palette_paint(plat::hdc dc, int slot);
int end_palette_paint(plat::hdc dc, int slot);
int StartPalettePaint(plat::hdc dc, plat::hpalette palette, plat::hpalette* painting);
int EndPalettePaint(plat::hdc dc, plat::hpalette* painting);
int capture_palette(plat::hdc dc, int slot);
void release_palette();

int get_palette_colour_count(int slot);
// Copies the slot's colours first .. first + count - 1; returns n, 0 on failure.
int get_palette_entries(int slot, int first, int count, plat::palette_entry* entries);
// Index into the slot's whole palette (fixed colours included); 0xFFFF for
// an invalid slot.
uint16_t get_nearest_index(int slot, plat::colorref colour);

int display_updated_palettes(plat::hwnd window, int update_colours);
// The number of entries that changed, or -1.
int DisplayUpdatedPalette(plat::hwnd window, plat::hpalette palette, int update_colours);

int destroy_palette(int slot); // slot -1: every slot
int DestroyPalette(plat::hpalette* palette, int* count, char* file_name);

int fill_palette_window(plat::hwnd window, int slot);
int fill_palette_hdc(plat::hdc dc, const plat::rect* r, int slot);
// Fills a DIB of the combo bitmaps with a ramp from index a to b; 1 or -1.
int FillPaletteDIB(uint8_t* dib, int width, plat::hpalette palette, int a, int b);

int set_palette_name(int slot, const char* name);
const char* get_palette_name(int slot);
int set_palette_filename(int slot, const char* file_name);
const char* get_palette_filename(int slot);
int valid_palette(int slot);
plat::colorref fixed_colour(int entry);
const char* get_user_path();
int set_message_window(plat::hwnd window);
plat::hwnd get_message_window();
void use_main_palette_section();
void use_struct_palette_section();
int get_colour_reminder();
int set_colour_reminder(int remind);
int palette_display_ok();

// The slot table's own items, for the palette files, dialog and editor.
plat::hpalette* slot_palette_address(int slot);
int* slot_count_address(int slot);
