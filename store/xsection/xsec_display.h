// The display routines that cross-section records and sections need: the
// release of a body polygon tree, the walk and release of correlation
// lines and points, and linear interpolation. They belong to the display
// code, which registers them here when it starts (display/bodies/xsec_geometry.h),
// so the record store never links the display code.
//
// Until they are registered, xsec_display() is none: the correlation order
// of a cross-section save reports that they are missing, and the releases
// fall back on the store's own walks so that nothing is left behind.
#pragma once
#include <cstdint>
#include <memory>

struct body_poly;
struct cor_pts;
struct corr_data;
struct plist;
struct well_log;

struct xsec_display_routines {
    // Releases the polygon and every polygon after it in its list, with
    // their relations, point lines and children.
    void (*poly_free_tree)(plist* list, body_poly* first);
    // The line n steps along the chain (the last when the chain is shorter).
    corr_data* (*get_nth_cor)(corr_data* first, int n);
    // Frees a chain of points.
    void (*free_cor_pts)(cor_pts* first);
    // y0 + (y1 - y0) / (x1 - x0) x (x - x0).
    double (*lerp)(double x0, double y0, double x1, double y1, double x);
};

// Registers the routines (copied; none clears them).
void xsec_register_display(const xsec_display_routines* routines);
// The registered routines, or none.
const xsec_display_routines* xsec_display();

// The trace routines of the display code that a whole-well read calls for
// the synthetics of a well: the depth copy of a time-sampled curve through
// the well's time-depth curve, and the display amplitude range of a trace
// curve. The time-depth code registers them (display/timedepth/td_register.h).
struct well_trace_routines {
    // A new depth-sampled copy, or none with the fault on the error stack.
    std::unique_ptr<well_log> (*td_make_depth_trace)(const well_log* curve, const well_log* td_curve, float depth_step);
    // Writes high and low (low = -high) and returns low.
    int32_t (*trace_amp_range)(const well_log* curve, int32_t* high, int32_t* low);
};

// Registers the routines (copied; none or an incomplete set clears them).
void well_register_traces(const well_trace_routines* routines);
// The registered routines, or none.
const well_trace_routines* well_traces();
