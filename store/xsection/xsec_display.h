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
#include <string>

struct body_poly;
struct cor_pts;
struct corr_data;
struct plist;
struct segy_ref;
struct well_log;
struct xs_well;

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

// The display routines the whole-well reader uses for a cross section's
// seismic and synthetic curves. The time-depth code and the SEG-Y code
// register theirs separately: each registration sets the routines it
// gives and keeps the others. A step whose routine is missing is left out
// (see read_well_data).
struct xsec_well_routines {
    // Loads the traces the reference names into a new curve at the end of
    // the well's curves (keyed by the reference's key): 0, or -1 (or a
    // fault on the stack) when the SEG-Y file cannot be read.
    int (*get_segy_curve)(xs_well* well, const segy_ref* ref);
    // A depth-sampled copy of a time-sampled trace or synthetic through the
    // time-depth curve, or none with the fault on the stack.
    std::unique_ptr<well_log> (*td_make_depth_trace)(const well_log* curve, const well_log* td, float depth_step);
    // The display amplitude range of a seismic or synthetic curve: writes
    // high and low (low = -high) and returns low.
    int32_t (*trace_amp_range)(const well_log* curve, int32_t* high, int32_t* low);
    // Whether the SEG-Y file a reference names is gone or is no SEG-Y file;
    // otherwise why it does not open, where it does not (empty where it
    // opens). Without it no reference is taken for gone.
    bool (*segy_file_gone)(const char* path, std::string* why);
};

void xsec_register_well_routines(const xsec_well_routines* routines);
// The routines registered so far (each may be none).
xsec_well_routines xsec_well_display();
