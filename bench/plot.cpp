// Writing a plot as a binary metafile: 10,000,000 polyline points and
// 100,000 texts go out through the plot primitives as CGM elements. In the same run
// GNU libplot writes the same polyline and texts as a binary CGM (the peer),
// and the same points are written as raw big-endian 16-bit words through
// one 64 KiB buffer (the limit of the disk and the encoding).
//
// A metafile is published durably when it is closed: written beside its
// name, synced, renamed over it and the folder synced, so that a crash
// leaves the old plot or the new one. The least the job needs therefore
// includes that publish, and the limit is given both ways: the raw words
// written with no sync, and the same words published as the
// metafile is. Our time is given both ways too: the plot written (up to
// the close) and the plot published. The headline is the encoding: our
// plot written against the raw words, neither synced (the goal is within
// 3); the published figures stand beside it. Each figure is the median of
// five runs. libplot writes with a plain fopen and fclose and syncs
// nothing. Our metafile is put through the tests' structural check; a
// faulty one ends the run with its faults.
//
// Usage: bench_plot [points].
#include "graphics/cgm/cgm_file.h"
#include "graphics/cgm/cgm_state.h"
#include "graphics/plot/plot_ctx.h"
#include "graphics/plot/plot_lines.h"
#include "graphics/plot/plot_text.h"
#include "platform/sys/files.h"
#include "platform/testing/ui_driver.h"
#include "platform/ui/message_box.h"
#include "tests/support/cgm_check.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <plot.h>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr int texts = 100000;
constexpr int runs = 5;
constexpr double encoding_goal = 3;

using bench_clock = std::chrono::steady_clock;

double seconds_since(bench_clock::time_point start) {
    return std::chrono::duration<double>(bench_clock::now() - start).count();
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Each run writes a file that is not there yet: the file of the run
// before is removed first, outside the time, so that no writer pays for
// freeing the last one's blocks.
double seconds_of(const fs::path& output, const std::function<void()>& work) {
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        fs::remove(output);
        auto t = bench_clock::now();
        work();
        times.push_back(seconds_since(t));
    }
    return median(times);
}

std::vector<plat::point> curve(long n) {
    std::vector<plat::point> points(static_cast<size_t>(n));
    for (long i = 0; i < n; ++i)
        points[size_t(i)] = {int(i % 3000), int(1500 + 1400 * std::sin(i * 0.001))};
    return points;
}

// Our plot; returns the seconds it took up to the close, before the publish.
double write_cgm(const fs::path& path, const std::vector<plat::point>& points, plat::hdc dc) {
    const auto start = bench_clock::now();
    cgm_page_setup(&cgm_current(), 11, 8.5, 1000);
    plot_ctx& ctx = plot_current();
    ctx.sx = ctx.sy = 1;
    ctx.ymax = cgm_current().vdc_y2;
    FILE* out = cgm_open(path.c_str(), 3, "");
    clip_box page{0, 11000, 0, 8500};
    plot_polyline(dc, points.data(), int(points.size()), &page);
    for (int i = 0; i < texts; ++i) plot_text_out(dc, 10 * (i % 1000), 10 * (i / 1000), "depth 1234.5", -1);
    const double written = seconds_since(start);
    cgm_close(out);
    return written;
}

// The same polyline and texts through libplot's CGM plotter, in a user
// space as large as our VDC extent.
void write_libplot(const fs::path& path, const std::vector<plat::point>& points) {
    FILE* out = std::fopen(path.c_str(), "wb");
    plPlotterParams* params = pl_newplparams();
    pl_setplparam(params, "PAGESIZE", const_cast<char*>("letter"));
    pl_setplparam(params, "CGM_ENCODING", const_cast<char*>("binary"));
    plPlotter* plotter = pl_newpl_r("cgm", nullptr, out, stderr, params);
    pl_openpl_r(plotter);
    pl_fspace_r(plotter, 0, 0, 11000, 11000);
    pl_fmove_r(plotter, points[0].x, 8500 - points[0].y);
    for (size_t i = 1; i < points.size(); ++i) pl_fcont_r(plotter, points[i].x, 8500 - points[i].y);
    pl_endpath_r(plotter);
    for (int i = 0; i < texts; ++i) {
        pl_fmove_r(plotter, 10 * (i % 1000), 8500 - 10 * (i / 1000));
        pl_alabel_r(plotter, 'l', 'b', "depth 1234.5");
    }
    pl_closepl_r(plotter);
    pl_deletepl_r(plotter);
    pl_deleteplparams(params);
    std::fclose(out);
}

// The points as raw big-endian 16-bit words, converted into one small
// buffer and written from it a block at a time, as our writer writes: a
// buffer of the whole job would add only the cost of its own memory.
void write_words(FILE* out, const std::vector<plat::point>& points) {
    constexpr size_t block = 65536;
    std::vector<unsigned char> bytes(block);
    size_t used = 0;
    for (const plat::point& p : points) {
        if (used == block) {
            std::fwrite(bytes.data(), 1, used, out);
            used = 0;
        }
        const auto x = uint16_t(p.x), y = uint16_t(p.y);
        bytes[used++] = uint8_t(x >> 8), bytes[used++] = uint8_t(x);
        bytes[used++] = uint8_t(y >> 8), bytes[used++] = uint8_t(y);
    }
    std::fwrite(bytes.data(), 1, used, out);
}

void write_raw(const fs::path& path, const std::vector<plat::point>& points) {
    FILE* out = std::fopen(path.c_str(), "wb");
    if (!out) return;
    write_words(out, points);
    std::fclose(out);
}

// The same words published the way the metafile is.
void write_raw_published(const fs::path& path, const std::vector<plat::point>& points) {
    const std::string temporary = plat::temporary_beside(path.string());
    FILE* out = std::fopen(temporary.c_str(), "wbx");
    if (!out) return;
    write_words(out, points);
    plat::publish_stream(out, temporary, path.string());
}

} // namespace

int main(int argc, char** argv) {
    long n = argc > 1 ? std::max(2L, std::atol(argv[1])) : 10000000;
    plat::testing::start_ui();
    plat::set_message_box_handler([](const plat::message_box_request&) { return 1; });
    fs::path dir = fs::temp_directory_path() / "fenwold-bench-plot";
    fs::create_directories(dir);
    std::vector<plat::point> points = curve(n);
    plat::hdc dc = plat::create_compatible_dc(nullptr);
    const double raw = seconds_of(dir / "plot.raw", [&] { write_raw(dir / "plot.raw", points); });
    const double raw_published =
        seconds_of(dir / "published.raw", [&] { write_raw_published(dir / "published.raw", points); });
    std::vector<double> written_times;
    const double ours =
        seconds_of(dir / "plot.cgm", [&] { written_times.push_back(write_cgm(dir / "plot.cgm", points, dc)); });
    const double written = median(written_times);
    const double peer = seconds_of(dir / "libplot.cgm", [&] { write_libplot(dir / "libplot.cgm", points); });
    plat::delete_dc(dc);
    const std::string faults = fwtest::cgm_file_faults((dir / "plot.cgm").string());
    auto size = [&](const char* name) { return static_cast<unsigned long long>(fs::file_size(dir / name)); };
    const double encoding = written / raw;
    std::printf("Plot as a binary CGM: %ld polyline points and %d texts, median of %d runs\n", n, texts, runs);
    std::printf("  encoding: fenwold written / raw words unsynced  %.2f  (goal: within %.0f; %s)\n", encoding,
                encoding_goal, encoding <= encoding_goal ? "met" : "NOT MET");
    std::printf("  published: fenwold / raw words published       %.2f  (the limit with the sync; 1 is the least)\n",
                ours / raw_published);
    std::printf("  peer: fenwold published / libplot unsynced     %.2f  (below 1: we are faster)\n", ours / peer);
    std::printf("  metafile check                                 %s\n", faults.empty() ? "sound" : "FAULTY");
    std::printf("  raw 16-bit words, unsynced     %8.4f s  %10llu bytes\n", raw, size("plot.raw"));
    std::printf("  raw words published (limit)    %8.4f s  %10llu bytes\n", raw_published, size("published.raw"));
    std::printf("  fenwold CGM written            %8.4f s  (up to the close)\n", written);
    std::printf("  fenwold CGM published          %8.4f s  %10llu bytes\n", ours, size("plot.cgm"));
    std::printf("  GNU libplot CGM (peer)         %8.4f s  %10llu bytes  (unsynced)\n", peer, size("libplot.cgm"));
    if (!faults.empty()) std::printf("%s\n", faults.c_str());
    fs::remove_all(dir);
    return faults.empty() ? 0 : 1;
}
