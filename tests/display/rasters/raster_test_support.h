// What the colour raster suites share: a palette slot set up from the grey
// ramp, curves of traces built in the test, one call of each drawer with
// the arguments a test changes, and the cell arrays and colour table of a
// metafile the drawers wrote.
#pragma once
#include "display/rasters/colour_rasters.h"
#include "display/rasters/raster_colours.h"
#include "display/timedepth/td_axes.h"
#include "graphics/cgm/cgm_colours.h"
#include "graphics/cgm/cgm_state.h"
#include "graphics/plot/plot_ctx.h"
#include "store/well/view_coords.h"
#include "tests/graphics/support/cgm_elements_read.h"
#include "tests/graphics/support/palette_fixture.h"

#include <array>
#include <functional>
#include <string>
#include <vector>

namespace rastertest {

// A depth curve of traces from `start` at `step` feet.
inline well_log depth_traces(float start, float step,
                             const std::vector<std::vector<float>>& traces) {
    well_log c;
    c.type = 5005;
    c.index_kind = td::index_depth;
    c.desc.depth_units = 0;
    c.desc.top_depth = start;
    c.desc.step = step;
    c.sample_count = traces.empty() ? 0 : int(traces[0].size());
    c.desc.bottom_depth = start + step * float(c.sample_count - 1);
    c.trace_count = int(traces.size());
    c.traces = traces;
    return c;
}

// A time curve of traces from `start` at `step` two-way microseconds.
inline well_log time_traces(float start, float step,
                            const std::vector<std::vector<float>>& traces) {
    well_log c = depth_traces(0, 0, traces);
    c.index_kind = td::index_time;
    td::time_start(&c) = start;
    td::time_step(&c) = step;
    td::time_end(&c) = start + step * float(c.sample_count - 1);
    return c;
}

inline std::vector<float> ramp(int n, float first, float step) {
    std::vector<float> v(static_cast<size_t>(n));
    for (int k = 0; k < n; ++k)
        v[size_t(k)] = first + step * float(k);
    return v;
}

// The arguments a test changes; the defaults put a depth window of 100 ft
// from 1000 ft on 400 rows at 4 rows a foot, 10 traces an inch at 100
// dots an inch (a spacing of 10), amplitudes -1000 .. 1000.
struct call {
    plat::rect box{0, 0, 599, 399};
    int x_origin = 0, band_right = 0;
    int unit = 0;
    float top_value = 1000, window_top = 1000, window_bottom = 1100, vscale = 4;
    float tpi = 10, width_factor = 1;
    int x_offset = 0, y_offset = 0, gain = 1, low = -1000, high = 1000;
    int cgm = 0;
    const well_log* depth_to_time = nullptr;

    void trace(plat::hdc dc, const well_log& w, int traces) const {
        draw_color_trace(dc, &box, x_origin, 0, 0, 0, unit, top_value, unit, window_top,
                         window_bottom, vscale, &w, depth_to_time, traces, tpi, width_factor,
                         x_offset, y_offset, gain, low, high, cgm);
    }
    void smooth_trace(plat::hdc dc, const well_log& w, int traces) const {
        draw_smooth_color_trace(dc, &box, x_origin, 0, 0, 0, unit, top_value, unit, window_top,
                                window_bottom, vscale, &w, depth_to_time, traces, tpi, width_factor,
                                x_offset, y_offset, gain, low, high, cgm);
    }
    void prestack(plat::hdc dc, const well_log& w, int traces) const {
        draw_color_prestack(dc, &box, x_origin, 0, 0, 0, unit, top_value, unit, window_top,
                            window_bottom, vscale, &w, depth_to_time, traces, tpi, width_factor,
                            x_offset, y_offset, gain, low, high, cgm);
    }
    void smooth_prestack(plat::hdc dc, const well_log& w, int traces) const {
        draw_smooth_color_prestack(dc, &box, x_origin, 0, 0, 0, unit, top_value, unit, window_top,
                                   window_bottom, vscale, &w, depth_to_time, traces, tpi,
                                   width_factor, x_offset, y_offset, gain, low, high, cgm);
    }
    void panel(plat::hdc dc, const well_log& w, int traces, int repeats) const {
        draw_color_panel(dc, &box, x_origin, 0, 0, 0, unit, top_value, unit, window_top,
                         window_bottom, vscale, &w, nullptr, traces, repeats, tpi, width_factor,
                         x_offset, y_offset, gain, low, high, cgm);
    }
    void smooth_panel(plat::hdc dc, const well_log& w, int traces, int repeats) const {
        draw_smooth_color_panel(dc, &box, x_origin, 0, 0, 0, unit, top_value, unit, window_top,
                                window_bottom, vscale, &w, nullptr, traces, repeats, tpi,
                                width_factor, x_offset, y_offset, gain, low, high, cgm);
    }
    void synth(plat::hdc dc, const well_log& w, int copies) const {
        draw_color_synth(dc, &box, x_origin, 0, band_right, 0, unit, top_value, unit, window_top,
                         window_bottom, vscale, &w, copies, tpi, width_factor, x_offset, y_offset,
                         gain, low, high, cgm);
    }
};

// One CELL ARRAY element: its corners, size and cells, the cells turned
// into image rows (the top row first) from the element's bottom-up rows.
struct cell_array {
    plat::point p, q, r;
    int nx = 0, ny = 0, precision = 0;
    std::vector<int> cells;
    int at(int col, int row) const { return cells[size_t((ny - 1 - row) * nx + col)]; }
};

struct metafile {
    std::vector<cell_array> arrays;
    std::vector<std::array<int, 4>> colours; // index, red, green, blue as written
};

inline metafile read_metafile(const std::string& bytes) {
    metafile m;
    for (const fwtest::cgm_element& e : fwtest::cgm_split(bytes)) {
        if (e.cls == 4 && e.id == 9) {
            cell_array a;
            a.p = {e.i16(0), e.i16(2)};
            a.q = {e.i16(4), e.i16(6)};
            a.r = {e.i16(8), e.i16(10)};
            a.nx = e.i16(12);
            a.ny = e.i16(14);
            a.precision = e.i16(16);
            const size_t row = a.precision == 8 ? size_t(a.nx + a.nx % 2) : size_t(2 * a.nx);
            for (int y = 0; y < a.ny; ++y)
                for (int x = 0; x < a.nx; ++x) {
                    const size_t at = 20 + size_t(y) * row + size_t(a.precision == 8 ? x : 2 * x);
                    if (at + (a.precision == 8 ? 0 : 1) >= e.params.size()) continue;
                    a.cells.push_back(a.precision == 8 ? int(uint8_t(e.params[at])) : e.i16(at));
                }
            m.arrays.push_back(a);
        } else if (e.cls == 5 && e.id == 34) {
            m.colours.push_back({e.i16(0), e.i16(2), e.i16(4), e.i16(6)});
        }
    }
    return m;
}

// A palette slot (0, the grey ramp) and the device resolution of the calls.
class RasterFixture : public fwtest::PaletteFixture {
  protected:
    void SetUp() override {
        PaletteFixture::SetUp();
        ASSERT_EQ(set_palette(window, "grey", nullptr, 0), 1);
        plat::testing::reset();
        coord_set_dpi(100, 100);
        plot_current() = plot_ctx{};
    }
    void TearDown() override {
        cgm_current().out = nullptr;
        plot_current() = plot_ctx{};
        PaletteFixture::TearDown();
    }
    // What a drawing wrote as a metafile of its own.
    metafile metafile_of(const std::function<void()>& draw) {
        cgm_clear_colours();
        cgm_forget_sent(&cgm_current());
        const std::string bytes = fwtest::cgm_capture([&](FILE* f) {
            cgm_current().out = f;
            draw();
            cgm_current().out = nullptr;
        });
        return read_metafile(bytes);
    }
    plat::colorref slot_colour(int code) {
        plat::palette_entry e{};
        get_palette_entries(0, code, 1, &e);
        return plat::rgb(e.red, e.green, e.blue);
    }
    // The colour index of an amplitude's class (default range, 240 colours)
    // in the metafile written last: the index the drawing gave the class's
    // colour, or the nearest colour's once the table was full.
    static int class_of(float v, int low = -1000, int high = 1000) {
        raster_colours c;
        if (!raster_metafile_colours(nullptr, "class_of", 0, low, high, 240, &c)) return -1;
        return c.code(v);
    }
};

// A canvas filled with one colour, so that what a drawer left alone shows.
inline void paint_canvas(fwtest::canvas& c, int w, int h, plat::colorref colour) {
    plat::rect all{0, 0, w, h};
    plat::hbrush brush = plat::create_solid_brush(colour);
    plat::fill_rect(c.dc, &all, brush);
    plat::delete_object(brush);
}

} // namespace rastertest
