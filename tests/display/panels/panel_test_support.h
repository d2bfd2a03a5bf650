// Trace curves for the panel tests: time-sampled traces at 4 ms on a track
// 100 units wide, one inch being 100 device units, so that 10 traces per
// inch put the columns 10 units apart from x 5.
#pragma once
#include "display/curves/curve_place.h"
#include "display/panels/trace_panels.h"
#include "display/timedepth/td_axes.h"
#include "store/well/view_coords.h"

#include <vector>

namespace paneltest {

constexpr float step_us = 4000.0f;

// Traces of the given samples, the wiggles on.
inline well_log trace_curve(int type, std::vector<std::vector<float>> traces) {
    well_log c;
    c.type = type;
    c.instance = 1;
    c.index_kind = td::index_time;
    td::time_start(&c) = 0;
    td::time_step(&c) = step_us;
    c.sample_count = traces.empty() ? 0 : static_cast<int>(traces[0].size());
    td::time_end(&c) = step_us * static_cast<float>(c.sample_count);
    c.trace_count = static_cast<int>(traces.size());
    c.traces = std::move(traces);
    c.trace_int1 = 1;
    return c;
}

// A single-trace curve (synthetics, wavelets).
inline well_log single_trace(int type, std::vector<float> samples) {
    well_log c = trace_curve(type, {});
    c.sample_count = static_cast<int>(samples.size());
    c.samples.assign(samples.begin(), samples.end());
    td::time_end(&c) = step_us * static_cast<float>(c.sample_count);
    return c;
}

// A track at x 0..width over `seconds` from time 0 at `per_second` units a
// second; a wide clip, so only the panel's own region limits the drawing.
inline curve_window window(double seconds, double per_second = 1000, int width = 100) {
    curve_window w;
    w.clip = {-1000, -1000, 3000, 30000};
    w.track = {0, 0, width, int(seconds * per_second)};
    w.top = 0;
    w.bottom = seconds;
    w.vscale = per_second;
    return w;
}

inline panel_settings settings(float amplitude = 1, int variable_area = 0) {
    coord_set_dpi(100, 100);
    panel_settings s;
    s.amplitude_scale = amplitude;
    s.traces_per_inch = 10;
    s.line = {0, plat::rgb(0, 0, 255), 1};
    s.variable_area = variable_area;
    return s;
}

} // namespace paneltest
