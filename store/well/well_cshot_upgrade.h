// The check-shot upgrade that opening a well file runs first: an old file
// holds a single check-shot table (record 66) and an alignment table (record
// 77) where current files hold named check-shot sets (record 95). The
// upgrade turns the old tables of a data set into the sets "Checkshots 1"
// and "Alignment 1", ties the curves of the well's time-depth function to the
// new check-shot set, writes the sets and only then deletes the old tables.
//
// What must stay true: the old tables leave the file only after the sets that
// replace them are safely written; a failed upgrade puts the curves it had
// rewritten back as they were, keeps the old tables and reports the fault,
// so the next open tries again. Once record 95 exists the upgrade does
// nothing.
#pragma once
#include "store/well/curve_records.h"

// Curve flag bits the upgrade reads and sets.
constexpr int32_t CRV_F2_TD_CANDIDATE = 0x2;  // word 2: a candidate time-depth curve
constexpr int32_t CRV_F2_TD_CURVE = 0x4;      // word 2: the time-depth curve
constexpr int32_t CRV_F2_CSHOT_ACTIVE = 0x10; // word 2: its check-shot set is the active one
constexpr int32_t CRV_F2_CORRECTED = 0x40;    // word 2: check-shot corrected
constexpr int32_t CRV_F2_ALIGNED = 0x80;      // word 2: aligned
constexpr int32_t CRV_F1_SET_LINKED = 0x400;  // word 1: the curve takes the new set id

// The link extension a +10000 companion takes when the old table carries no
// link block.
constexpr crv_link_ext cshot_default_link{0, 2, 3, 0.0, 0, 0, 1};

// Upgrades data set `subkey` of the well file at path. The file is looked at
// through an open for reading and opened for writing only when it holds old
// tables to upgrade, so a file that needs none is never changed. Returns 0
// when there was nothing to do, when the upgrade is done, and when the file
// cannot be opened for writing (it is then left as it is) but for a well
// another open holds for writing; otherwise the fault's code, with the
// report on the stack and the old tables in place.
int well_upgrade_cshots(const char* path, int subkey);
