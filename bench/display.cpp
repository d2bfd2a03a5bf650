// Drawing a log display against merely walking its samples: ten tracks,
// each with its grid and a curve of 200,000 samples, drawn into a
// 1200 x 1000 screen bitmap through the raster drawer (which keeps about
// one point per device row), and in the same run one pass over the same
// samples that only adds them up. Both are the best of three; the time per
// frame and the ratio are printed.
//
// Usage: bench_display [samples per curve].
#include "display/curves/curve_line.h"
#include "display/timedepth/td_display_fields.h"
#include "display/tracks/track_grid.h"
#include "display/tracks/track_pens.h"
#include "graphics/plot/plot_ctx.h"
#include "platform/testing/ui_driver.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <vector>

namespace {

constexpr int tracks = 10;
constexpr int runs = 3;
constexpr int width = 1200, height = 1000;

double seconds_of(const std::function<void()>& work) {
    double best = 1e30;
    for (int i = 0; i < runs; ++i) {
        auto t = std::chrono::steady_clock::now();
        work();
        best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - t).count());
    }
    return best;
}

well_log make_curve(int n, int k) {
    well_log c;
    c.type = 5500 + k;
    c.desc.top_depth = 1000;
    c.desc.step = 1000.0f / float(n);
    c.desc.flags2 = td::flag2_linear;
    c.samples.resize(size_t(n));
    for (int i = 0; i < n; ++i)
        c.samples[size_t(i)] = 50.0f + 45.0f * std::sin(float(i) * 0.0007f * float(k + 1)) * std::cos(float(i) * 0.00003f);
    c.sample_count = n;
    return c;
}

void draw_frame(plat::hdc dc, const std::vector<well_log>& curves) {
    const pen_words grid[5] = {{0, 0, 4}, {0, 0x808080, 2}, {2, 0xC0C0C0, 1}, {0, 0xA0A0A0, 1}, {2, 0xD0D0D0, 1}};
    grid_pens_create(dc, grid);
    const plat::rect page{0, 0, width, height};
    const scale_style style{100, 100, 20, 0.2f, 0.1f, 0, 0};
    const curve_pens pens{{0, 0x008C00, 4}, {1, 0x0080E0, 4}, false};
    for (int t = 0; t < tracks; ++t) {
        const plat::rect track{t * 120, 0, t * 120 + 110, height};
        track_window w;
        w.origin = w.top = 1000;
        w.vscale = 1;
        draw_track_frame_lin(dc, page, track, w, track_grid{1, 1, 1, 4, {1, 1}, 0, 0}, style);
        curve_window cw;
        cw.clip = page;
        cw.track = track;
        cw.top = 1000;
        cw.bottom = 2000;
        draw_curve_line(dc, cw, &curves[size_t(t)], curve_scale{0, 100, 1.1}, pens);
    }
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

    const double frame = seconds_of([&] { draw_frame(dc, curves); });
    volatile double sink = 0;
    const double walk = seconds_of([&] {
        double sum = 0;
        for (const well_log& c : curves)
            for (float v : c.samples) sum += v;
        sink = sum;
    });
    std::printf("display: %d tracks of %d samples into %d x %d\n", tracks, n, width, height);
    std::printf("  frame   %10.3f ms\n", frame * 1e3);
    std::printf("  walk    %10.3f ms  (summing the samples)\n", walk * 1e3);
    std::printf("  ratio   %10.1f x\n", frame / walk);
    plat::delete_dc(dc);
    plat::delete_object(bitmap);
    return 0;
}
