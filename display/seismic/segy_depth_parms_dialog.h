// The choice of time-depth parameters for depth SEG-Y: the time curve of
// the display, the time sample interval and whether a check-shot set of the
// well corrects it. The dialog works on the display's segy_depth_parms
// record (its depth_parms) and copies the chosen set into the display's
// working set.
#pragma once
#include "display/seismic/well_display.h"
#include "platform/types.h"

#include <cstdint>
#include <memory>

// Control ids of the depth-parameter dialog.
enum segy_depth_control : int {
    SD_TIME_CURVE = 13730,
    SD_USE_CSHOTS = 13731,
    SD_INTERVAL = 13733,
    SD_FIRST_CHOICE = 13734,
    SD_SECOND_CHOICE = 13735,
    SD_HELP = 13736,
    SD_SET_LABEL = 13737,
    SD_SETS = 13738,
};

// Procedure of SEGY_DEPTH_PARM_DLG; its initialisation value is the
// well_display. Ends with 1 (IDOK) or -3.
intptr_t SegyDepthParmDlgProc(plat::hwnd dialog, unsigned msg, uintptr_t wparam, intptr_t lparam);

// The set of the id copied into the working set (which is reused when there
// is one): 0; 1 when the id is not positive or no set has it (the id then
// becomes 0).
int copy_cshot_set(int32_t* id, const cshot_list* list, std::unique_ptr<cshot_set>* working);
