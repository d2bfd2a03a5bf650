// The import launchers: the foreign-format imports of the work-area
// selector's "Import File Format" list. Each format is handled by a sibling
// library of the suite, loaded by name and called on the selector's thread,
// or by the DOS-file importer program, started and waited for. Afterwards
// REFORMAT/NEW_WAENTRY of the settings tells which entry the import added.
//
// What must stay true: NEW_WAENTRY is cleared before every import, and an
// import whose clear failed reports nothing, so a name left by an earlier
// import is never taken for a new one; programs start from an argument
// vector, so no file or folder name can change what is run.
#pragma once
#include "platform/types.h"

#include <string>

// The import types, as the selector's format list numbers them.
enum wa_import_type : int {
    WA_IMPORT_LAS = 1,
    WA_IMPORT_QC = 2,
    WA_IMPORT_DOS = 3,
    WA_IMPORT_PLASWICK = 4,
    WA_IMPORT_ASCII = 5,
    WA_IMPORT_FELLMARK = 6,
    WA_IMPORT_REPORT = 7,
};

// The name of the DOS-file importer program in K47/PROGRAM_PATH.
constexpr const char* wa_dos_program = "Ormsgate";

// Runs the import of the type on the folder. 1 with the new entry's name in
// *new_name when the import added one, else 0.
int proc_import(plat::hwnd owner, plat::hinstance instance, int type, const char* folder,
                std::string* new_name);

// The LAS import: the user picks LAS files, which go to the LAS importer.
// 1 when the importer imported.
int wa_import_las(plat::hwnd owner, const char* folder, plat::hinstance instance);

// Starts the DOS-file importer and waits until it ends: 1, or 0 when it is
// missing or cannot start (the user is told).
int wa_launch_dos_import(plat::hwnd owner);

// Frees every sibling library loaded and forgets its entry point.
void import_libs_free();

// K47/PROGRAM_PATH, checked and ending with a separator, read at the first
// call and then kept; empty when it is not a valid folder.
std::string wa_program_path();
// Forgets the kept program folder (after the settings changed).
void wa_program_path_reset();

// The generic loader: the entry point of a sibling library, loading the
// library into *library when it is not loaded yet; none after a box.
void* wa_load_entry(void** library, plat::hwnd owner, const char* library_name,
                    const char* function_name);
// Calls the entry point with (owner, folder), or (owner, -1, folder) for a
// report viewer: 1 when it returned 1, else 0.
int wa_call_entry(void** library, plat::hwnd owner, const char* library_name,
                  const char* function_name, const char* folder);

// Installs the import utility and the launchers into the work-area
// selector, so its Import button runs them.
void wa_importing_install();
