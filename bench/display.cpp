// Drawing a log display against merely walking its samples: ten curve
// tracks laid out in a track list, each with its grid and a curve of
// 200,000 samples in a curve list, drawn into a 1200 x 1000 screen bitmap
// by the one-pass drivers (track_draw_area, then curve_draw, whose raster
// drawer keeps about one point per device row), and in the same run one
// pass over the same samples that only adds them up. Both are the best of
// three; the time per frame and the ratio are printed.
//
// Usage: bench_display [samples per curve].
#include "bench/best_of.h"
#include "display/curves/curve_draw.h"
#include "display/lists/curve_list.h"
#include "display/lists/track_list.h"
#include "display/timedepth/td_display_fields.h"
#include "display/tracks/track_draw.h"
#include "display/tracks/track_pens.h"
#include "platform/testing/ui_driver.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <vector>

namespace {

constexpr int tracks = 10;
constexpr int runs = 3;
constexpr int width = 1200, height = 1000;

double seconds_of(const std::function<void()>& work) { return best_of(runs, work); }

// 1000 ft of samples from 1000 ft.
well_log make_curve(int n, int k) {
    well_log c;
    c.type = 5500 + k;
    std::snprintf(c.desc.name, sizeof c.desc.name, "CURVE %d", k + 1);
    c.desc.top_depth = 1000;
    c.desc.step = 1000.0f / float(n);
    c.desc.bottom_depth = 1000 + c.desc.step * float(n - 1);
    c.desc.flags2 = td::flag2_linear;
    c.samples.resize(size_t(n));
    for (int i = 0; i < n; ++i)
        c.samples[size_t(i)] = 50.0f + 45.0f * std::sin(float(i) * 0.0007f * float(k + 1)) * std::cos(float(i) * 0.00003f);
    c.sample_count = n;
    return c;
}

// Ten tracks 1.1 inch wide and 0.1 inch apart at 100 dots per inch, one
// curve in each.
struct display {
    track_area* area;
    plist curves{};

    explicit display(const std::vector<well_log>& logs) {
        coord_set_dpi(100, 100);
        track_init_cntl();
        curve_init_cntl();
        track_set_def_c(1.1f, 0.1f);
        area = track_init_area(0, 0);
        curve_new_list(&curves);
        for (const well_log& log : logs) {
            track_node* t = track_append(area, 0);
            t->bottom = height;
            curve_node image{};
            image.curve = new well_log(log);
            image.right_value = 100;
            image.line_colour = 0x008C00;
            image.line_width = 4;
            image.wrap_colour = 0x0080E0;
            image.wrap_style = 1;
            image.wrap_width = 4;
            image.track_count = 1;
            image.tracks = static_cast<track_node**>(std::calloc(1, sizeof(track_node*)));
            image.x_scales = static_cast<float*>(std::calloc(1, sizeof(float)));
            image.tracks[0] = t;
            t->curve_count = 1;
            curve_append(&curves, &image);
        }
    }
    ~display() {
        curve_free_list(&curves);
        track_free_area(area);
        track_free_defaults();
        curve_free_cntl();
        track_free_cntl();
    }
};

void draw_frame(plat::hdc dc, display& d) {
    const pen_words grid[5] = {{0, 0, 4}, {0, 0x808080, 2}, {2, 0xC0C0C0, 1}, {0, 0xA0A0A0, 1}, {2, 0xD0D0D0, 1}};
    grid_pens_create(dc, grid);
    coord_vw view;
    view.vscale[0] = 1; // a device unit a foot: the 1000 ft fill the height
    scale_style styles[3] = {{100, 100, 20, 0, 0, 0, 0}, {50, 50, 10, 0, 0, 0, 0}, {0.1f, 0.1f, 0.01f, 0, 0, 0, 0}};
    track_draw_args ta;
    ta.area = {0, 0, width, height};
    ta.ref_depth = 1000;
    ta.styles = styles;
    track_draw_area(dc, &view, &d.area->tracks, ta);
    curve_draw_args ca;
    ca.area = ta.area;
    ca.ref_depth = 1000;
    curve_draw(dc, &view, &d.curves, ca);
    grid_pens_delete();
}

} // namespace

int main(int argc, char** argv) {
    const int n = argc > 1 ? std::atoi(argv[1]) : 200000;
    plat::testing::start_ui();
    std::vector<well_log> curves;
    for (int k = 0; k < tracks; ++k) curves.push_back(make_curve(n, k));
    plat::hdc dc = plat::create_compatible_dc(nullptr);
    plat::hbitmap bitmap = plat::create_compatible_bitmap(dc, width, height);
    plat::select_object(dc, bitmap);

    display d(curves);
    const double frame = seconds_of([&] { draw_frame(dc, d); });
    volatile double sink = 0;
    const double walk = seconds_of([&] {
        double sum = 0;
        for (const well_log& c : curves)
            for (float v : c.samples) sum += v;
        sink = sum;
    });
    std::printf("display: %d tracks of %d samples into %d x %d, one pass of the drivers\n", tracks, n, width,
                height);
    std::printf("  frame   %10.3f ms\n", frame * 1e3);
    std::printf("  walk    %10.3f ms  (summing the samples)\n", walk * 1e3);
    std::printf("  ratio   %10.1f x\n", frame / walk);
    plat::delete_dc(dc);
    plat::delete_object(bitmap);
    return 0;
}
