// What every panel drawer settles before its traces: the clip region (the
// track widened by half its width on each side, since wiggles swing into
// the neighbours, within the clip rectangle), its pens and brushes, the
// spacing of its columns and where they lie, and the device row of each
// sample of a trace moved by its own shift.
#pragma once
#include "display/curves/curve_place.h"
#include "display/timedepth/time_depth.h"
#include "display/tracks/plot_select.h"
#include "graphics/plot/clipping.h"
#include "platform/gdi/gdi.h"

#include <vector>

// Sets the panel's clip region and puts back the region, pen and brush in
// force before when it goes: declare it after the pens it will select, so
// that they are put down before they are deleted.
class panel_clip {
  public:
    panel_clip(plat::hdc dc, const curve_window& w);
    ~panel_clip();
    panel_clip(const panel_clip&) = delete;
    panel_clip& operator=(const panel_clip&) = delete;
    const clip_box& box() const { return box_; }
    // The box further limited to the device's printable area.
    void limit_to_printable();

  private:
    plat::hdc dc_;
    plat::rect before_{};
    bool had_clip_ = false;
    plat::hgdiobj pen_before_ = nullptr, brush_before_ = nullptr;
    clip_box box_{};
};

// A pen and a brush of one colour; the pen is recorded in the plot state
// when selected.
class panel_pen {
  public:
    panel_pen(plat::hdc dc, int style, int device_width, plat::colorref colour);
    ~panel_pen();
    panel_pen(panel_pen&& other) noexcept;
    panel_pen(const panel_pen&) = delete;
    panel_pen& operator=(const panel_pen&) = delete;
    panel_pen& operator=(panel_pen&&) = delete;
    void use(plat::hdc dc) const;

  private:
    plat::hpen pen_ = nullptr;
    plat::hbrush brush_ = nullptr;
};

// A pen in the node's line settings (width through the device's line
// widths), in red when highlighted.
panel_pen line_pen(plat::hdc dc, const pen_words& line, bool highlighted = false);
// The solid 1-unit red pen of highlighted traces.
panel_pen highlight_pen(plat::hdc dc);

// Device units between two columns: one inch / traces per inch, times the
// view's horizontal factor; 0 when there is no such spacing.
double panel_spacing(float traces_per_inch, float view_factor);

// Where the columns of a panel lie: the first baseline
// floor(track left + spacing / 2), one spacing apart, gathers of a
// pre-stack curve separated by their gap of empty columns.
class panel_columns {
  public:
    panel_columns(const curve_window& w, double spacing, const well_log* gathers = nullptr);
    // All columns on the track's centre line.
    void centre();
    // Baseline of the trace at display position k.
    int x(int k) const;
    // false once the baseline lies past the track's right edge less half a spacing.
    bool fits(int k) const { return x(k) <= right_limit_; }
    double spacing() const { return spacing_; }

  private:
    int column_of(int k) const;
    double first_ = 0, spacing_ = 0;
    int right_limit_ = 0, centre_ = 0;
    bool centred_ = false;
    const well_log* gathers_ = nullptr;
};

// Device rows of the samples of a trace whose samples lie moved by `shift`
// (microseconds on a time-sampled curve, the curve's depth unit otherwise).
class trace_rows {
  public:
    trace_rows(const well_log* curve, const curve_window& w);
    // Samples first..last of the trace in the window; false when it has none.
    bool range(int trace, double shift, int count, int* first, int* last) const;
    int y(int trace, int index, double shift) const;

  private:
    const well_log* c_;
    curve_window w_;
    bool time_ = false;
    double scale_ = 1, top_z_ = 0, curve_shift_ = 0, moved_s_ = 0;
};

// Per-trace shifts of a trace panel in the curve's own axis: a time-sampled
// curve's static shifts as they are; a depth-sampled curve's turned into
// depths through the time-depth function (0 without one). Zeros without
// static shifts.
std::vector<double> panel_trace_shifts(const well_log* curve, const td_info* td, int count);
// Per-trace shifts of a panel or gather: a time-sampled curve's static
// shifts (in samples) times its time step; zeros for a depth-sampled one,
// whose traces keep their own start depths.
std::vector<double> panel_sample_shifts(const well_log* curve, int count);
