// The user's way into the SEG-Y trace readers from a well display: a SEG-Y
// file chosen in a file dialog (starting in [K47] IMPORT_PATH, which keeps
// the folder chosen last), then the read-trace dialog (READ_TRC_DLG), in
// which the user picks the trace range, amplitude scalar, texts and whether
// the file holds time or depth traces. Traces read are appended to the
// display's curve list and the display's view is refitted.
//
// One read-trace dialog runs at a time: its values live in one record of
// this module. A unit radio button converts the start depth and datum
// elevation only when the unit really changes. The depth interval is shown
// in the depth unit and handed to the reader in thousandths of it.
#pragma once
#include "display/seismic/segy_field_readers.h"
#include "display/seismic/well_display.h"
#include "platform/types.h"

#include <cstdint>
#include <string>

// 1 traces added; -3 cancelled or no file; 0 out of memory.
int load_segy_trace(plat::hwnd parent, well_display* display);
// Procedure of READ_TRC_DLG; its initialisation value is the well_display,
// whose request_path names the file.
intptr_t ReadTraceDlgProc(plat::hwnd dialog, unsigned msg, uintptr_t wparam, intptr_t lparam);
// The dialog's values read and the traces appended: 0, or -1 (the user has
// been told of a refused field; a reader's fault is on the error stack).
int create_segy_trace(plat::hwnd dialog, well_display* display, const char* path);
int read_depth_segy(plat::hwnd dialog, well_display* display, const char* path, segy_depth_block block);

// A SEG-Y file chosen in the open (or, with save, the save) dialog. The
// first folder is the key's value in the section of mdl_sys.ini, else the
// machine's common data folder; the chosen folder is written back to the
// key. filter: "description|pattern|..." ending in '|'; none for SEG-Y
// files. buffer (1024 bytes): in the proposed name, out the chosen path.
// 0 chosen, 1 cancelled.
int segy_file_dialog(const char* key, char* buffer, plat::hwnd parent, const char* section, const char* filter,
                     int save);
// Writes one key of mdl_sys.ini: READ_CFG's result.
int put_sys_ini_value(const char* section, const char* key, const char* value);
// The folder of the file dialog when the settings name none: the machine's
// common data folder (the first of XDG_DATA_DIRS, else /usr/local/share)
// followed by "Holmvetric/Data/Modeling", without a trailing separator.
std::string segy_default_folder();
