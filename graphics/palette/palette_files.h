// Palette files (.npl, and the older .pal) and .btm files in the folder
// USER_PATH: reading them into a slot, writing a slot back, listing the
// palettes of the folder for the selection dialog, and saving combo
// bitmaps as .btm files (ordinary 8-bit bitmap files whose 256-colour
// table doubles as the palette).
//
// Palette file: a 168-byte header (count n of 3..240, an 80-byte
// description, an 84-byte symbolic name) and n colours, each a 32-bit
// red + green * 256 + blue * 65536, stored last colour first. Every
// multi-byte field is little-endian.
#pragma once
#include "platform/gdi/gdi.h"
#include "platform/gdi/palette.h"

#include <cstdint>
#include <string>

struct COMBO_BITMAP;

constexpr int palette_header_size = 168;
constexpr int btm_header_size = 54;
constexpr int btm_table_entries = 256;
constexpr int btm_pixel_offset = btm_header_size + 4 * btm_table_entries;
constexpr int max_listed_palettes = 256;

// Dialog controls the file routines enable and disable.
constexpr int palette_save_button = 120;
constexpr int palette_apply_button = 126;

struct palette_file_header {
    int32_t count = 0;
    char description[80] = {};
    char symbolic_name[84] = {};
};

// The 40-byte info header of a .btm file, field by field.
struct btm_info_header {
    uint32_t size = 40;
    int32_t width = 0, height = 0;
    uint16_t planes = 1, bit_count = 8;
    uint32_t compression = 0, image_size = 0;
    int32_t x_resolution = 0, y_resolution = 0;
    uint32_t colours_used = 0, colours_important = 0;
};

int read_palette_file_header(int fh, palette_file_header* header);
int write_palette_file_header(const palette_file_header* header, int fh);

int get_palette(plat::hwnd message_window, plat::hwnd owner, plat::hwnd dialog,
                const plat::rect* bar, const plat::rect* current, const char* folder, int slot,
                const char* name, int* loaded, plat::hpalette* palette, int* count,
                int* apply_pending, int* modified, int report_missing);
int get_btm_palette(plat::hwnd message_window, plat::hwnd owner, plat::hwnd dialog,
                    const plat::rect* bar, const plat::rect* current, const char* folder, int slot,
                    const char* name, int* loaded, plat::hpalette* palette, int* count,
                    int* apply_pending, int* modified, int report_missing);
int write_palette_file(plat::hwnd dialog, const char* folder, int slot, const char* file_name,
                       const char* description, plat::hpalette palette, int count, int* modified);
// New array of count colours (red, green, blue, 0) in palette order, or
// none; the caller frees it with std::free.
plat::palette_entry* read_palette_colours(const char* path, int* count);

// The pixel offset, or 0.
uint32_t read_btm_file_header(int fh, btm_info_header* info);
int write_btm_file_header(int fh, const btm_info_header* info);
int write_btm_file(const char* name, int slot, const uint8_t* dib);
int partial_save_to_btm(plat::hdc dc, const char* name, int width, int height,
                        COMBO_BITMAP* bitmap, int x, int y, int flags);
int save_to_btm(plat::hdc dc, const char* name, COMBO_BITMAP* bitmap, int flags);

// Pointer into path at the file name (with its extension) of a .btm path.
const char* get_btm_fname(const char* path);
// New copy (std::free) of the palette's name, or none.
char* internal_read_palette_name(const char* path);

// The base name of a palette's files: the name without a palette
// extension (".npl", ".pal", ".btm" in any case); palettes are found and
// kept by their whole names.
std::string palette_base_name(const char* name);

// What find_palette_file found.
enum class palette_lookup { found, missing, ambiguous };
// The file of a palette in the folder, found whatever its case: name.btm
// for a .btm palette, else name.npl before name.pal. A name of 8
// characters may have been cut to the width of an older fixed field: when
// nothing has that name, the one file whose name begins with it is taken;
// several such files are ambiguous. On found, *path is the file and *base
// its whole base name; otherwise *path is the file the name asked for.
palette_lookup find_palette_file(const char* folder, const std::string& name, bool btm,
                                 std::string* path, std::string* base);

int fill_palette_list(plat::hwnd dialog, const char* folder, int slot, int combo_id,
                      char** names, char** file_names, int* count, int loaded, int accept_btm);
// Releases the entries of a list.
void free_palette_list(char** names, char** file_names, int* count);

int create_palette(plat::hpalette* slot_palette, const plat::palette_entry* entries, int entry_count,
                   plat::hwnd message_window, plat::hwnd owner, plat::hwnd dialog,
                   const plat::rect* bar, const plat::rect* current, int* count,
                   int* apply_pending);

// The bytes of a palette file of these colours (slot order), for the
// default palettes and tests.
int write_palette_colours(const char* path, const char* description,
                          const plat::palette_entry* colours, int count);
