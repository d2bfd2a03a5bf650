// Parameter files: INI files of the suite (import templates among them)
// that a user keeps in a folder and picks by extension. The Load and Save
// dialogs; the upgrade that, when a folder is opened for loading, marks old
// files (OWNER/VERSION below 3.0) as version 3.0 and renames them after
// their titles; and the roundings that make display scales.
#pragma once
#include "platform/ui/messages.h"

constexpr int parmfile_path_size = 1024;

// The caller's block for both dialogs.
struct parmfile_dlg_params {
    char path[parmfile_path_size]; // in: start folder and proposed name; out: the chosen file
    int count;                     // in: number of extensions; out: -1 when cancelled or not shown
    const char* const* extensions; // without the dot ("tpl")
    const char* const* descriptions; // one label per extension ("Template File")
};

// 0 when a file was chosen (its path in the block); 1 otherwise, with
// count -1 and the path unchanged. An empty path shows nothing.
int load_prmfile_dlg(plat::hwnd owner, parmfile_dlg_params* block);
// 0 when a name was chosen (its path, ending with the chosen type's
// extension, in the block); 1 otherwise, count -1.
int save_prmfile_dlg(plat::hwnd owner, parmfile_dlg_params* block);
// Upgrades the old parameter files of a folder, for the block's extensions.
// A file whose new name is taken keeps its old one; the user is told.
void read_prmfile_desc(const char* folder, const parmfile_dlg_params* block);
// The title with every character but letters and digits made '_', then the
// extension (with its dot). The output holds both and a NUL.
char* prmfile_name_from_title(const char* title, char* out, const char* extension);
intptr_t load_prmfile_hook(plat::hwnd dialog, unsigned msg, uintptr_t wparam, intptr_t lparam);

// Half away from zero.
int round_nearest_int(double value);
// The value rounded down (direction 0) or up to the step (-1: 10 above
// 150, else 5); magnitudes below 5 round to hundredths in steps of 0.1.
float round_axis_value(double value, int direction, int step);
// a and b become a range of ten equal divisions around them, in the same
// orientation; decimals the places a label needs.
void nice_axis_range(double* a, double* b, int* decimals);
