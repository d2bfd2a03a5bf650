// Upgrades of well and cross-section files of revisions 0 and 1. The record
// store opens such a file and reports 3005155 or 3005156; WELL_OPEN and
// xsec_open then convert it once (they are registered as the openers'
// revision upgrades from the start) and open it again.
//
// A conversion never leaves a file half converted: it works on a copy (a
// well) or builds a new file (a cross section) beside the original, stamps
// it with revision 2 and renames it over the original only when every step
// succeeded. A failed conversion leaves the original byte for byte as it
// was, so the next open tries again; its fault is shown as a warning.
#pragma once
#include "store/records/record_store.h"
#include "store/synthetics/p9_records.h"
#include "store/well/curve_records.h"
#include "store/well/curve_types.h"
#include "store/xsection/xsec_wells.h"

#include <vector>

// 0 when the file is current or was converted, 1 on failure (shown).
int convert_to_msd(const char* path);
int convert_xsec_to_msd(const char* path);

// Opens without converting: *revision_code is 0 for a current file, else
// 3005155 or 3005156 (not left on the stack). -1 on failure.
r3_handle well_open_rev(const char* path, int mode, int* revision_code);

// The repairs of an open well file (revision code as above): 0, or 1 after
// showing the fault.
int fix_old_well_01(r3_handle handle, int revision_code, const char* path, const crvtype_list* list);
// The repairs of a cross-section file, written to new_path (the original
// is only read): 0, or 1 after showing the fault.
int fix_old_xsec_01(const char* path, int revision_code, const crvtype_list* list, const char* new_path);

// Well file repairs; each writes the curves it changed under subkey (no
// writes for handle -1) and returns 0 or the code of the first fault.
int fix_curve_instances(r3_handle handle, std::vector<well_log>& logs, int subkey);
int fix_curve_names(r3_handle handle, std::vector<well_log>& logs, int subkey);
int fix_log_curves(r3_handle handle, std::vector<well_log>& logs, int subkey);
int clear_curve_ranges(r3_handle handle, std::vector<well_log>& logs, int subkey);
int set_curve_attributes(r3_handle handle, std::vector<well_log>& logs, const crvtype_list* list, int subkey);
void fix_old_tops(r3_handle handle);
void fix_depth_range(r3_handle handle, std::vector<well_log>& logs);
// Rewrites the oldest revision's P9 record (1, 9999) in the current form.
void fix_old_p9record(r3_handle handle, std::vector<well_log>& logs);

// Cross-section twins, on a well in memory: 1 when they changed anything.
int fix_xs_curve_instances(xs_well* well);
int fix_xs_curve_names(xs_well* well);
int fix_xs_log_curves(xs_well* well);
int clear_xs_curve_ranges(xs_well* well);
int set_xs_curve_attributes(xs_well* well, const crvtype_list* list);
int fix_xs_depth_range(xs_well* well);

// Stamps the file's header with revision 2: 0, or 1 after showing the fault.
int set_revision_name(const char* path);
