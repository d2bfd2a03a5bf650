// Upgrades of well and cross-section files of revisions 0 and 1. The record
// store opens such a file and reports 3005155 or 3005156; WELL_OPEN and
// xsec_open then convert it once (they are registered as the openers'
// revision upgrades from the start) and open it again.
//
// A conversion never leaves a file half converted: it works on a copy (a
// well) or builds a new file (a cross section) beside the original, stamps
// it with revision 2 and renames it over the original only when every step
// succeeded. A failed conversion leaves the original byte for byte as it
// was, so the next open tries again; its fault is shown as a warning. The
// original that a conversion replaces is kept beside it under the name of
// its revision (upgrade_files.h), and a conversion holds the file's lock
// from its first look at the revision to the rename, so two processes
// opening one old file convert it once.
//
// A curve record that cannot be read does not stop a conversion: it is
// carried into the converted file byte for byte as it stands, and the user
// is told which curve it was (a warning, and the error log names it).
#pragma once
#include "store/records/record_store.h"
#include "store/synthetics/p9_records.h"
#include "store/upgrade/curve_fixes.h"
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

// A curve record of a data set that could not be read.
struct unread_curve {
    int32_t type, instance, subkey;
};
// Reads every curve of the data set (the records WELL_GETALLCURVE reads)
// record by record: the readable ones into logs, the keys of the others
// into unread, their faults cleared. 0, or the code of a fault that kept
// the records from being listed (on the stack).
int read_each_curve(r3_handle handle, int subkey, std::vector<well_log>* logs, std::vector<unread_curve>* unread);
// The keys of the unread curves of one data set.
std::vector<curve_key> unread_keys(const std::vector<unread_curve>& unread, int subkey);
// Tells the user which curves of the file could not be read and were kept
// as they stand: an entry in the error log and a warning; the stack is
// left clear.
void report_unread_curves(const char* name, const char* path, const std::vector<unread_curve>& unread);

// Well file repairs; each writes the curves it changed under subkey (no
// writes for handle -1) and returns 0 or the code of the first fault.
int fix_curve_instances(r3_handle handle, std::vector<well_log>& logs, int subkey,
                        std::span<const curve_key> reserved = {});
int fix_curve_names(r3_handle handle, std::vector<well_log>& logs, int subkey);
int fix_log_curves(r3_handle handle, std::vector<well_log>& logs, int subkey);
int clear_curve_ranges(r3_handle handle, std::vector<well_log>& logs, int subkey);
int set_curve_attributes(r3_handle handle, std::vector<well_log>& logs, const crvtype_list* list, int subkey);
// Tops and depth range: a record that cannot be read is skipped (the stack
// cleared); a write fault returns its code, on the stack.
int fix_old_tops(r3_handle handle);
int fix_depth_range(r3_handle handle, std::vector<well_log>& logs);
// Rewrites the oldest revision's P9 record (1, 9999) in the current form.
void fix_old_p9record(r3_handle handle, std::vector<well_log>& logs);

// Cross-section twins, on a well in memory: 1 when they changed anything.
int fix_xs_curve_instances(xs_well* well, std::span<const curve_key> reserved = {});
int fix_xs_curve_names(xs_well* well);
int fix_xs_log_curves(xs_well* well);
int clear_xs_curve_ranges(xs_well* well);
int set_xs_curve_attributes(xs_well* well, const crvtype_list* list);
int fix_xs_depth_range(xs_well* well);

// Stamps the file's header with revision 2: 0, or 1 after showing the fault.
int set_revision_name(const char* path);
