// Sibling libraries and their functions loaded by name, with a message box
// to the user on failure (not a report on the error stack).
#pragma once
#include "platform/types.h"

// Loads the library and stores its handle in *handle (none on failure):
// 1, or 0 after "Error: Cannot load %s Library. Number %ld" in a box
// captioned "Load Library" when `show` is set.
int load_library(plat::hwnd owner, const char* name, void** handle, int show);

// Looks a function up in a loaded library and stores it in *function: 1,
// or 0 after "Error: Cannot load %s Function. Number %ld" (or, without a
// library, "... (Library not loaded)" with *function left as it was) in a
// box captioned "Load function" when `show` is set.
int load_function(plat::hwnd owner, void* library, const char* name, void** function, int show);
