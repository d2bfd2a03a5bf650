// Cross-section files: record-store files of type "X-SECTION" that hold the
// cross section's own records and a full copy of each of its wells (the
// well records under the well's slot as subkey). This file creates, opens
// and closes them.
//
// Opening a file of an old revision converts it once and opens it again
// (convert_xsec_to_msd, registered from the start; a test may register
// another or none, and with none such a file is refused with a clear error).
#pragma once
#include "store/records/record_store.h"
#include "store/xsection/xsec_records.h"

// Creates the file with its info record (index room for 100 entries per
// well), only where no file has the name yet. The handle, or -1 with the
// fault on the stack and no file left.
r3_handle xsec_create(const char* path, xsec_info* info);
// xsec_create for a work file that is to replace a section: it takes like's
// permission bits and group before it holds a byte.
r3_handle xsec_create_work_file(const char* path, xsec_info* info, const plat::file_access& like);
// Opens an existing cross-section file (mode as for R3OPEN), converting an
// old revision first. -1 with the fault on the stack and nothing open.
r3_handle xsec_open(const char* path, int mode);
// Opens without converting: *revision_code is 0 for a current file, else
// the old revision's code (3005155 or 3005156), which is not left on the
// stack. -1 on failure.
r3_handle xsec_open_rev(const char* path, int mode, int* revision_code);
void xsec_close(r3_handle handle);

// The conversion of an old revision's file in place: 0 when the file is
// current afterwards.
using xsec_revision_upgrade_fn = int (*)(const char* path);
void xsec_set_revision_upgrade(xsec_revision_upgrade_fn upgrade);
