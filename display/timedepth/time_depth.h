// A well's time-depth function: built from a sonic log (slowness in
// microseconds per unit of depth) by filling its gaps, clipping it to a
// plausible range and integrating it, optionally corrected to a check-shot
// set or to an old alignment table, then inverted into a table of depth at
// regular two-way times. The two lookups convert single values.
//
// Units: the tables hold one-way microseconds; the lookups take and return
// two-way seconds (one-way microseconds / 500000). Float arithmetic is kept
// in 32-bit floats where the stored tables of older programs were made that
// way, so tables built here match theirs bit for bit.
//
// What must stay true: every read and write stays inside its array for any
// input, however short or odd; a fault leaves its report on the error stack
// and the tables in the state the routine documents.
#pragma once
#include "store/well/curve_records.h"
#include "store/well/well_align_record.h"
#include "store/well/well_records.h"

#include <cstdint>
#include <memory>
#include <vector>

// The time-depth function of a well. depth_to_time: a depth-indexed curve of
// one-way times, one sample more than the sonic it came from.
// time_to_depth: a time-indexed curve of depths at two-way times
// 0, sample_interval, 2 x sample_interval, ...
struct td_info {
    int32_t sample_interval = 2000; // two-way microseconds
    well_log depth_to_time;
    well_log time_to_depth;
};

// The private copy of a sonic curve that td_create fills and clips in place.
using TD_sonic = well_log;

constexpr int TD_SONIC_TYPE = 5001;
constexpr int ERR_TD_NO_SAMPLES = 3000043;

// Correction modes of td_create.
enum td_mode : int32_t { TD_MODE_NONE = 0, TD_MODE_CHECKSHOT = 1, TD_MODE_ALIGN = 2 };

std::unique_ptr<td_info> td_init_td_info();
std::unique_ptr<TD_sonic> td_init_TD_sonic(const well_log* sonic);

// Builds both tables. mode is written back with the correction really
// applied; success is an empty error stack.
void td_create(td_info* td, TD_sonic* sonic, int32_t* mode, float ref_elevation, int32_t ref_unit,
               const cshot_set* cshot, const align_data* align);

// Two-way seconds at a depth (in the curve's depth unit), and back. curve is
// a depth_to_time table or a stored curve of that shape; -1.0 with 3000043
// on the stack when it holds no samples.
float td_get_time_from_depth(float depth, const well_log* curve);
float td_get_depth_from_time(float time, const well_log* curve);

// The steps of td_create, each reporting under its own name.
void gaprmv(int count, float* samples);
void clip_curve_range(int count, float* samples, float low, float high);
int tz_comp(const float* sonic, curve_samples* out, int count, float step, int value_unit, int depth_unit);
int do_chkst(well_log* function, float ref_elevation, int32_t ref_unit, const cshot_set* cshot, float* z0);
int do_align(well_log* function, float ref_elevation, int32_t ref_unit, const align_data* align, float* z0);
// Removes, in stored order, every sample whose time is below the time of
// the last kept one. do_chkst hands it a copy, never the caller's set.
void chkst_drop_reversals(cshot_set* cshot);
void z_to_t(int n, const float* times, int m, float* depths, float time_step, float depth_step, float start_depth,
            float z0);
