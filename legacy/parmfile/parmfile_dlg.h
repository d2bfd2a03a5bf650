// The earlier build's parameter-file dialogs: "LoadParmFileDB" with
// LParmFileDlgProc and "SaveParmFileDB" with SParmFileDlgProc, run through
// modal_parm_dialog with a parmfile_dlg_params block. Both list the files
// of one folder by their titles ([OWNER] TITLE, else KVO_TITLE) and walk
// folders and drives; the save dialog writes the typed title into the file
// it gives back, names new files from the time, and deletes files.
// The block's count comes back -1 when nothing was chosen.
#pragma once
#include "platform/ui/messages.h"
#include "store/dialogs/parmfile.h"

#include <string>
#include <vector>

enum parmfile_dlg_ids : int {
    IDC_PARM_DESC = 15540,
    IDC_PARM_FILES = 15541,
    IDC_PARM_OK = 15542,
    IDC_PARM_CLOSE = 15543,
    IDC_PARM_HELP_LOAD = 15544,
    IDC_PARM_HELP_SAVE = 15545,
    IDC_PARM_FOLDER = 15546,
    IDC_PARM_NAME = 15547,
    IDC_PARM_DRIVES = 15548,
    IDC_PARM_FOLDERS = 15549,
    IDC_PARM_DELETE = 15550,
};

constexpr int parmfile_desc_chars = 79;
constexpr int parmfile_first_slots = 100;
constexpr int parmfile_slot_step = 50;
constexpr int parmfile_slot_reserve = 10;

intptr_t LParmFileDlgProc(plat::hwnd dialog, unsigned msg, uintptr_t wparam, intptr_t lparam);
intptr_t SParmFileDlgProc(plat::hwnd dialog, unsigned msg, uintptr_t wparam, intptr_t lparam);

// Fills the dialog's list box with the titles of the folder's files that
// carry one of the block's extensions (their first three letters, either
// case), their names going to the slots in the same order. The slots grow
// by 50 whenever fewer than 10 are left; `capacity` follows them. The entry
// whose path is the block's path (case-blind) is selected and its title
// and name shown in 15540 and 15547. Returns its index, or -1.
int read_prmfile_desc(plat::hwnd dialog, int list_id, const char* folder,
                      const parmfile_dlg_params* block, int* capacity,
                      std::vector<std::string>* slots);

// The title a parameter file is listed by, at most 79 characters.
std::string parmfile_title(const std::string& path);
