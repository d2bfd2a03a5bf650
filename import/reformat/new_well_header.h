// The header of a new well: the suite's header editor library `wellheader`
// describes it, and the location system named in the settings chooses the
// location fields it offers. Also two small helpers of the same family
// around the location system's data dictionary.
#pragma once
#include "platform/types.h"
#include "store/well/well_header.h"

#include <array>
#include <string>
#include <vector>

// The editor library's entry points, bound by name.
extern "C" {
// Shows the editor on the header; 2 when the user cancelled.
using edit_well_header_proc = int (*)(well_header* header, const char* folder, int mode);
// Fills the location list's count, or its fields, for a location system.
using dd_fields_proc = void (*)(loc_list* list, int system);
}
constexpr const char* wellheader_library = "wellheader";
constexpr int edit_well_header_cancelled = 2;

// The location system of a REFORMAT/DD_FILE value (case ignored): the
// system whose dictionary it names, 14 for any other text.
int dd_file_system(const char* dd_file);
// The location system the settings name ("wcdn_twp" when unset).
int reformat_loc_system();

// Loads the editor library under another name and forgets the procedures
// bound so far; tests use it to run without the library.
void wellheader_use_library(const char* name);

// Releases the header's location block and its location list with the
// list's fields; the header itself stays.
void free_header_parts(well_header* header);

// A chosen well (mode 0) or well data dictionary (mode 1) of the work area:
// its path, or empty when none was chosen or the selector failed.
std::string search_well_dd(plat::hwnd window, const char* folder, const void* unused, int mode);

// One attribute code slot of a save-as list.
using dd_code_slot = std::array<char, 100>;
// Fills every empty slot with the code of the dictionary field of the same
// place; an empty list first gets one slot per field.
void update_DD_saveas(const char* dict_path, std::vector<dd_code_slot>& slots);
