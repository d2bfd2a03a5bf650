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
// The close of a plot past the colour table: 5,000 colours drawn by every
// element kind that takes a colour (pen, text, solid fill, pattern fill,
// cell array), so that the table is settled and what was written before
// rewritten, against the close of the same drawing in 100 colours, which
// has nothing to settle (the goal: within 1.3). Each close is timed
// alone, publish included, median of five runs taken in turn.
//
// Usage: bench_plot [points], or bench_plot close for the close alone.
#include "graphics/cgm/cgm_colours.h"
#include "graphics/cgm/cgm_elements.h"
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
constexpr double close_goal = 1.3;
// The close case: the plot's colours past the table and within it, and
// how many times the drawing goes over them.
constexpr int many_colours = 5000;
constexpr int few_colours = 100;
constexpr int close_passes = 200;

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

// Colour k of a plot of `colours` colours, spread over the whole cube:
// k times an odd number is a different colour for every k below 2^24.
plat::colorref colour_of(int k, int colours) {
    const unsigned v = unsigned(k % colours) * 7919u * 2029u & 0xFFFFFFu;
    return plat::rgb(v >> 16, v >> 8 & 0xFF, v & 0xFF);
}

// Step k of the drawing: one element of each kind in turn, in colour k.
void draw_step(FILE* out, int k, int colours) {
    const int index = cgm_colour_of(out, colour_of(k, colours));
    const int x = k % 3000 * 3, y = k / 3000 % 8000;
    switch (k % 5) {
    case 0: {
        cgm_line_colour(out, index);
        const plat::point line[2] = {{x, y}, {x + 3, y + 3}};
        cgm_polyline(out, line, 2);
        break;
    }
    case 1:
        cgm_text_colour(out, index);
        cgm_text(out, x, y, "a");
        break;
    case 2:
        cgm_interior_style(out, 1);
        cgm_fill_colour(out, index);
        cgm_rectangle_polygon(out, x, y, x + 3, y + 3);
        break;
    case 3: {
        const int16_t cell[1] = {int16_t(index)};
        cgm_pattern_table(out, 1, 1, 1, cell);
        cgm_interior_style(out, 2);
        cgm_pattern_index(out, 1);
        cgm_rectangle_polygon(out, x, y, x + 3, y + 3);
        break;
    }
    default: {
        int16_t cells[16];
        for (int i = 0; i < 16; ++i) cells[i] = int16_t(cgm_colour_of(out, colour_of(k + i, colours)));
        cgm_cell_array(out, {x, y}, {x + 16, y + 1}, {x + 16, y}, 16, 1, cells);
        break;
    }
    }
}

// The drawing in `colours` colours; returns the seconds of its close alone.
double close_of(const fs::path& path, int colours) {
    cgm_page_setup(&cgm_current(), 11, 8.5, 1000);
    FILE* out = cgm_open(path.c_str(), 3, "");
    if (!out) return 0;
    for (int k = 0; k < close_passes * many_colours; ++k) draw_step(out, k, colours);
    const auto start = bench_clock::now();
    cgm_close(out);
    return seconds_since(start);
}

struct close_figures {
    double past = 0, fits = 0;
    unsigned long long past_bytes = 0, fits_bytes = 0;
    std::string faults;
};

// Both closes, five runs each taken in turn, each into a file not there yet.
close_figures closes(const fs::path& dir) {
    std::vector<double> past, fits;
    close_figures f;
    for (int i = 0; i < runs; ++i) {
        fs::remove(dir / "past.cgm");
        fs::remove(dir / "fits.cgm");
        past.push_back(close_of(dir / "past.cgm", many_colours));
        fits.push_back(close_of(dir / "fits.cgm", few_colours));
    }
    f.past = median(past), f.fits = median(fits);
    f.past_bytes = fs::file_size(dir / "past.cgm"), f.fits_bytes = fs::file_size(dir / "fits.cgm");
    f.faults = fwtest::cgm_file_faults((dir / "past.cgm").string()) + fwtest::cgm_file_faults((dir / "fits.cgm").string());
    return f;
}

bool print_closes(const close_figures& f) {
    const double ratio = f.past / f.fits;
    std::printf("Closing a plot: %d colours over every element kind against the same drawing in %d, median of %d runs\n",
                many_colours, few_colours, runs);
    std::printf("  close past the table / close that fits  %.2f  (goal: within %.1f; %s)\n", ratio, close_goal,
                ratio <= close_goal ? "met" : "NOT MET");
    std::printf("  metafile check                          %s\n", f.faults.empty() ? "sound" : "FAULTY");
    std::printf("  close past the table    %8.4f s  %10llu bytes\n", f.past, f.past_bytes);
    std::printf("  close that fits         %8.4f s  %10llu bytes\n", f.fits, f.fits_bytes);
    if (!f.faults.empty()) std::printf("%s\n", f.faults.c_str());
    return f.faults.empty();
}

} // namespace

int main(int argc, char** argv) {
    const bool close_only = argc > 1 && std::string(argv[1]) == "close";
    long n = argc > 1 && !close_only ? std::max(2L, std::atol(argv[1])) : 10000000;
    plat::testing::start_ui();
    plat::set_message_box_handler([](const plat::message_box_request&) { return 1; });
    fs::path dir = fs::temp_directory_path() / "fenwold-bench-plot";
    fs::create_directories(dir);
    const bool closes_sound = print_closes(closes(dir));
    if (close_only) {
        fs::remove_all(dir);
        return closes_sound ? 0 : 1;
    }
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
    return faults.empty() && closes_sound ? 0 : 1;
}
