// Writing a plot as a metafile against the least the job needs: 1,000,000
// polyline points and 10,000 texts go out through the plot primitives as
// CGM elements, and in the same run the same points are written as raw
// big-endian 16-bit words with one fwrite (the limit of the disk and the
// encoding). Both are the best of three; the ratio is printed.
//
// Usage: bench_plot [points].
#include "graphics/cgm/cgm_file.h"
#include "graphics/cgm/cgm_state.h"
#include "graphics/plot/plot_ctx.h"
#include "graphics/plot/plot_lines.h"
#include "graphics/plot/plot_text.h"
#include "platform/testing/ui_driver.h"
#include "platform/ui/message_box.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <iostream>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr int texts = 10000;
constexpr int runs = 3;

double seconds_of(const std::function<void()>& work) {
    double best = 1e30;
    for (int i = 0; i < runs; ++i) {
        auto t = std::chrono::steady_clock::now();
        work();
        best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - t).count());
    }
    return best;
}

std::vector<plat::point> curve(long n) {
    std::vector<plat::point> points(static_cast<size_t>(n));
    for (long i = 0; i < n; ++i)
        points[size_t(i)] = {int(i % 3000), int(1500 + 1400 * std::sin(i * 0.001))};
    return points;
}

void write_cgm(const fs::path& path, const std::vector<plat::point>& points, plat::hdc dc) {
    cgm_page_setup(&cgm_current(), 11, 8.5, 1000);
    plot_ctx& ctx = plot_current();
    ctx.sx = ctx.sy = 1;
    ctx.ymax = cgm_current().vdc_y2;
    FILE* out = cgm_open(path.c_str(), 3, "");
    clip_box page{0, 11000, 0, 8500};
    plot_polyline(dc, points.data(), int(points.size()), &page);
    for (int i = 0; i < texts; ++i) plot_text_out(dc, 10 * (i % 1000), 10 * (i / 1000), "depth 1234.5", -1);
    cgm_close(out);
}

void write_raw(const fs::path& path, const std::vector<plat::point>& points) {
    std::vector<unsigned char> bytes(points.size() * 4);
    for (size_t i = 0; i < points.size(); ++i) {
        auto x = uint16_t(points[i].x), y = uint16_t(points[i].y);
        bytes[4 * i] = uint8_t(x >> 8), bytes[4 * i + 1] = uint8_t(x);
        bytes[4 * i + 2] = uint8_t(y >> 8), bytes[4 * i + 3] = uint8_t(y);
    }
    FILE* out = std::fopen(path.c_str(), "wb");
    std::fwrite(bytes.data(), 1, bytes.size(), out);
    std::fclose(out);
}

} // namespace

int main(int argc, char** argv) {
    long n = argc > 1 ? std::atol(argv[1]) : 1000000;
    plat::testing::start_ui();
    plat::set_message_box_handler([](const plat::message_box_request&) { return 1; });
    fs::path dir = fs::temp_directory_path() / "fenwold-bench-plot";
    fs::create_directories(dir);
    std::vector<plat::point> points = curve(n);
    plat::hdc dc = plat::create_compatible_dc(nullptr);
    double cgm = seconds_of([&] { write_cgm(dir / "plot.cgm", points, dc); });
    double raw = seconds_of([&] {
        write_raw(dir / "plot.raw", points);
    });
    plat::delete_dc(dc);
    std::cout << "points: " << n << ", texts: " << texts << "\n"
              << "cgm: " << cgm << " s (" << fs::file_size(dir / "plot.cgm") << " bytes)\n"
              << "raw words: " << raw << " s (" << fs::file_size(dir / "plot.raw") << " bytes)\n"
              << "ratio raw / cgm: " << raw / cgm << "\n";
    fs::remove_all(dir);
    return 0;
}
