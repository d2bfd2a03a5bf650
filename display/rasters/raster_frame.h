// What every colour drawer works out before it paints: the request (the
// arguments the drawers share), the trace spacing, the raster height, the
// window on the curve's own axis and the rows each sample takes, the
// traces' usable samples and shifts, and the device y of a sample.
//
// Axis: a time-indexed curve's samples lie at microseconds (start time + k
// x time step), a depth-indexed curve's at depths in its own unit. A time
// curve's window is kept less its sample shift, and the shift is added back
// when a sample is placed on the device.
//
// What must stay true: no division by a zero step or an empty window; a
// window shorter than one step still draws its sample across the
// rectangle, and trace counts and sample counts never exceed the arrays.
#pragma once
#include "platform/gdi/gdi.h"
#include "store/well/curve_records.h"

struct raster_request {
    const char* routine = "";
    bool trace_messages = false; // the texts of draw_color_trace and draw_color_prestack
    plat::hdc dc = nullptr;
    const plat::rect* box = nullptr;
    int x_origin = 0;
    int scale_unit = 0;
    float top_value = 0;
    int window_unit = 0;
    float window_top = 0, window_bottom = 0;
    float vscale = 0;
    const well_log* curve = nullptr;
    const well_log* depth_to_time = nullptr; // none for panels and synthetics
    float traces_per_inch = 0, width_factor = 0;
    int x_offset = 0, y_offset = 0, gain = 0, low = 0, high = 0;
    bool cgm = false;
};

struct raster_frame {
    double spacing = 0;         // S: device units from one trace to the next
    int height = 0;             // Hr: rows of the plotting rectangle
    bool time = false;          // the curve is time-indexed
    double step = 0;            // time step (us) or depth step
    double shift = 0;           // time curves: sample shift x time step (us)
    double top = 0, bottom = 0; // the window on the curve's axis
    double rows_per_sample = 0; // r
    int samples = 0;            // samples per trace (at least 1)
};

// Checks the request and works out the frame. False when there is nothing
// to draw: an empty rectangle or window quietly, a fault (no curve, no
// trace spacing, no sample step) with its message on the stack.
bool raster_frame_make(const raster_request& q, raster_frame* f);

// The smallest multiple of 8 above trunc(extent); -1 for a raster too wide
// to hold.
int raster_width(double extent);

// The usable samples of a trace: its own count when the curve keeps one
// (never more than the array), else the curve's; of a single-trace curve
// its samples.
struct trace_samples {
    const float* data = nullptr;
    int count = 0;
};
trace_samples raster_trace(const well_log* curve, int trace);
trace_samples raster_single_trace(const well_log* curve);
// Traces a drawer may use: the count asked for, within the curve's.
int raster_trace_count(const well_log* curve, int asked);
// The curve's trace that column i shows (the last first when the curve's
// order is reversed).
int raster_trace_of_column(const well_log* curve, int column, int count);

// How a trace's static shift is counted.
enum class static_kind {
    microseconds, // one-way microseconds; depth curves turn it into a depth
    samples,      // in samples of the time step (panels)
};
// The trace's shift on the curve's axis (0 without static shifts).
double raster_trace_shift(const raster_request& q, const raster_frame& f, int trace,
                          static_kind kind);

// The axis value of sample k (a depth curve's samples counted from the
// trace's own start when `own_start`, else from the curve's start), and
// the nearest sample to an axis value within the frame's sample count.
double raster_sample_axis(const raster_frame& f, const well_log* curve, int k, int trace,
                          bool own_start);
int raster_index_at(const raster_frame& f, const well_log* curve, double axis, int trace,
                    bool own_start);
// The device y of an axis value: trunc(y + 0.5) - y offset.
int raster_device_y(const raster_request& q, const raster_frame& f, double axis);

// The leading arguments every drawer takes, gathered into a request.
raster_request raster_leading(const char* routine, plat::hdc dc, const plat::rect* box,
                              int x_origin, int scale_unit, float top_value, int window_unit,
                              float window_top, float window_bottom, float vscale,
                              const well_log* curve);
// The trailing ones most drawers share.
void raster_trailing(raster_request* q, float traces_per_inch, float width_factor, int x_offset,
                     int y_offset, int gain, int low, int high, int cgm);

// 1000002 with "Error creating bitmap for display." under the routine.
void raster_out_of_memory(const char* routine);
