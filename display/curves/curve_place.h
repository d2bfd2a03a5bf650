// Where a curve's samples fall in a track: the visible sample range of the
// window and the device position of each sample and value. Depth curves
// are converted to the display's unit; time-sampled curves are placed in
// microseconds with their sample shift, the window moved up by it.
//
// What must stay true: a curve whose x scale cannot be used (not finite, or
// logarithmic with no positive left value) is not placed at all; the rows of
// the visible samples are taken to run in order only when every step of
// placing them stays finite, where rounding cannot turn a later sample back.
#pragma once
#include "platform/gdi/gdi.h"
#include "store/well/curve_records.h"

// The window a curve drawer draws into.
struct curve_window {
    plat::rect clip;          // the clip rectangle
    plat::rect track;         // the track, in the view's coordinates
    int display_unit = 0;     // 0 feet, 1 metres
    double top = 0, bottom = 0; // display units, or seconds for time-sampled curves
    double vscale = 1;        // device units per display unit, or per second
    int x_offset = 0, y_offset = 0;
};

// The curve's horizontal scale in the track (device units per unit, or per
// decade) and the values at the edges.
struct curve_scale {
    double left_value = 0, right_value = 0, x_scale = 1;
};

class curve_place {
  public:
    curve_place(const well_log* curve, const curve_window& w, const curve_scale& s);
    // false: nothing of the curve can be placed (no curve, no samples, an
    // unusable scale).
    bool usable() const { return usable_; }
    int first() const { return first_; }   // visible samples first..last
    int last() const { return last_; }
    int y(int i) const;
    int x(double value) const;
    // The last sample of i..end on device row `row`, the row of sample i.
    // Samples on one row follow one another; when the rows of the visible
    // samples run in order, the end is searched from guess samples on (the
    // length of the row before, say), else the samples are taken one by one.
    int row_end(int i, int end, int row, int guess) const;
    // Track edges with the offsets taken off.
    int left() const { return w_.track.left - w_.x_offset; }
    int right() const { return w_.track.right - w_.x_offset; }
    int top() const { return w_.track.top - w_.y_offset; }
    int bottom() const { return w_.track.bottom - w_.y_offset; }
    const well_log* curve() const { return c_; }

  private:
    double z(int i) const;   // in display units, or microseconds for time-sampled curves

    const well_log* c_;
    curve_window w_;
    curve_scale s_;
    bool usable_ = false;
    bool time_ = false;
    double top_z_ = 0, scale_ = 1, shift_ = 0;
    int first_ = 0, last_ = -1;
    bool rows_in_order_ = false;
};

inline constexpr float null_sample = -9999.25f;
