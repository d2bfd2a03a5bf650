// The arithmetic of turning a column of the ASCII file into a log curve:
// the even-sampling test of a depth column, depths made from a start and an
// interval, resampling onto an even depth grid with gap filling, and the
// automatic display range of a "GENERAL" curve. Plain arrays in and out;
// the reformat wraps them around the well's curve records.
#pragma once
#include "store/well/curve_records.h"

#include <cstdint>
#include <vector>

// Output gaps of a curve, whatever null the input used.
constexpr float curve_null_sample = -9999.25f;
// The null of log columns in an ASCII file when the page names none.
constexpr float ascii_null_default = -999.25f;
// Depths closer than this are the same depth (in resampling depths read in
// double, a quarter of the step where that is finer).
constexpr double depth_tolerance = 0.001;

// 1 when every depth step agrees with the one before it within the depth
// tolerance (depths in double: within a quarter of that step where that is
// finer); mean_step is then the mean of all steps, else the mean of the
// steps before the first that disagrees. Steps are d[i] - d[i+1], so
// increasing depths give a negative step. Fewer than two depths: 1, mean 0.
int check_even_sampling(long count, const float* depths, double& mean_step);
int check_even_sampling(long count, const double* depths, double& mean_step);

// Whether a depth column (either order) holds one row per step of `step`,
// each within the depth tolerance of its place on the grid from the first:
// resampling then keeps every value where it stands.
bool sampled_at_step(const float* depths, long count, double step);
bool sampled_at_step(const double* depths, long count, double step);

// Depth i = i * interval + start, in float.
curve_samples generate_depths(long count, float start, float interval);

struct resampled_curve {
    curve_samples samples; // none when nothing could be resampled
    long first = 0;             // the first non-null input sample, in increasing depth order
    float start_depth = 0;      // depth of the first sample
    float end_depth = 0;        // depth of the last sample
};

// What resampling found of a run of depths, for the next curve on the same
// depths: whether, from sample `first` to `last` in increasing order, every
// window holds one sample on its output depth. The curves of one depth
// column share one; it is valid while the depths stay as they are.
struct depth_grid_memo {
    const float* depths = nullptr;
    long count = 0;
    double step = 0;
    long first = -1;
    long last = -1;
    bool one_per_window = false;
};

// Resamples values at depths (ascending or descending; the shorter of the
// two counts is used) onto an even grid of |step| from the first non-null
// sample to the last. Each output sample stands for a window centred on its
// depth (the first for the half window below it): an input sample at the
// centre gives its value, several samples their trapezoid mean, none an
// interpolation. Windows that hold only nulls are gaps (curve_null_sample)
// unless fill_gaps interpolates across them. No samples come back when all
// values are null, only one is not, or the step is not a usable length.
// The samples take the memory of `buffer` (a spent array, neither of the
// two read) where it has room.
resampled_curve resample_curve(const float* depths, long depth_count, const float* values,
                               long value_count, double step, float input_null, bool fill_gaps,
                               curve_samples buffer = {});
// The same over a column of values the caller owns: where the samples are
// the whole column unchanged (a log sampled at the step without nulls), the
// column itself becomes the samples and is left empty, instead of copied;
// `memo`, when given, spares later columns on the same depths the walk over
// them.
resampled_curve resample_column(const float* depths, long depth_count, curve_samples& column,
                                double step, float input_null, bool fill_gaps,
                                curve_samples buffer = {}, depth_grid_memo* memo = nullptr);
// The same over depths read in double, for columns whose rows lie on their
// grid only at that precision (fine steps deep in the hole).
resampled_curve resample_column(const double* depths, long depth_count, curve_samples& column,
                                double step, float input_null, bool fill_gaps,
                                curve_samples buffer = {});
// The same, every window through the general rule: a window holding one
// sample on its output depth is scanned as any other. The two agree on
// every input; this one is the check of the other.
resampled_curve resample_curve_by_rule(const float* depths, long depth_count, const float* values,
                                       long value_count, double step, float input_null,
                                       bool fill_gaps);

// The lowest and highest non-null sample of a curve, the start of the
// automatic scale of a "GENERAL" curve; false when every sample is null
// (left and right then keep their starting values 99999.99 and -99999.99).
bool general_curve_range(const float* samples, long count, double& left, double& right);
