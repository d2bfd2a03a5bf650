// Resampling of whole curves between the depth axis and the two-way-time
// axis of a well. Depth to time averages the log over the depth span each
// time sample covers (a triangular weighting); time to depth interpolates
// linearly in time at each output depth; reflection coefficients are summed.
//
// Z is a time_to_depth table (depths at two-way times 0, dt_Z, ...), D a
// depth_to_time curve (one-way times at regular depths). The make routines
// return a new curve the caller owns, or none with the fault on the error
// stack. The fill routines fill a target whose header is set and whose
// samples and traces are absent; the two depth-to-time fillers read the
// target's start-time field as the source's start depth and its time-step
// field as its depth step, and overwrite start and end times.
#pragma once
#include "store/well/curve_records.h"

#include <cstdint>
#include <memory>

// Curve type codes the conversions dispatch on.
constexpr int CRV_REFLECTION = 5003;
constexpr int CRV_SYNTHETIC = 5002;
constexpr int CRV_SEISMIC = 5005;

// One window for all traces, and a window per trace (with static shifts).
bool td_is_one_window_trace(int type);
bool td_is_window_trace(int type);

std::unique_ptr<well_log> td_make_time_log(const well_log* S, float a, float unused, const well_log* Z, float dt);
void td_dlog_2_tlog(const well_log* S, float a, float b, well_log* T, const well_log* Z, float dt);
std::unique_ptr<well_log> td_make_time_trace(const well_log* S, const well_log* Z, float dt);
void td_m_dlog_2_tlog(const well_log* S, float a, float b, well_log* T, const well_log* Z, float dt);

std::unique_ptr<well_log> td_make_depth_trace(const well_log* S, const well_log* D, float depth_step);
void td_tlog_2_dlog(const well_log* S, well_log* T, const well_log* D);
void td_m_tlog_2_dlog(const well_log* S, well_log* T, const well_log* D);
void td_m_tlog_2_dlog_b(const well_log* S, well_log* T, const well_log* D);
void td_rc_tlog_2_dlog(const well_log* S, well_log* T, const well_log* D);

// Display amplitude range of a seismic or synthetic curve: writes high and
// low = -high, returns low; 4000 / -4000 when nothing qualifies. The earlier
// build has none (td_amp_range.cpp is left out of it).
int32_t trace_amp_range(const well_log* curve, int32_t* high, int32_t* low);
