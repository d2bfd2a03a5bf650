// The traces of a run of pre-stack groups read into a gather curve (type
// 5035) and its depth copy: everything of a pre-stack load but putting the
// curves into a display's curve list, which the list code does with them.
#pragma once
#include "display/seismic/prestack_index.h"
#include "store/well/curve_records.h"

#include <cstdint>
#include <memory>
#include <string>

struct prestack_curves {
    well_log time;                   // the gathers in time, at the display's time step
    std::unique_ptr<well_log> depth; // their copy in depth
    std::string layout_text;         // "2D SEGY, CDP Groups", ...
    int32_t one_signed = 0;          // 1: not to be shown as variable area
};

// Reads the request's groups: the index from its file when the request's
// reload flag is set (released here), else the request's cached index (the
// caller's, never released here); the traces at the time step; the depth
// copy through the depth-to-time curve at the depth step. 0, or -1 with the
// fault on the stack (nothing on it when the first key is not in the index
// or the index file could not be read, which the user has been told).
int prestack_read_curves(plat::hwnd owner, prestack_request* request, float time_step, const well_log* depth_to_time,
                         float depth_step, prestack_curves* out);

// The curve name of the request's gathers: "<name> CDPs", "<name> in-line
// <line>" or "<name> x-line <line>".
std::string prestack_mnemonic(const prestack_request& request);
// Where trace t (counted from 0) of a file starts.
int64_t prestack_trace_offset(int32_t t, int32_t samples, int32_t bytes);
