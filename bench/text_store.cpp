// The text store against pandas on one log file: a generated 1,000,000-line,
// 8-column blank-separated log is loaded, cut into lines and read column by
// column as floats; in the same run pandas reads the same file with
// read_csv and a whitespace separator. Both times are the best of three.
//
// Usage: bench_text_store [lines]. FENWOLD_PYTHON names the interpreter that
// has pandas (default: the system's /usr/bin/python3, else python3).
#include "import/dialog/text_store.h"

#include "platform/ui/message_box.h"
#include "store/base/errors.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include "bench/pandas_peer.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr int columns = bench::log_columns;
constexpr int runs = 3;

struct stages {
    double load = 0, cut = 0, columns = 0;
    double total() const { return load + cut + columns; }
};

double since(std::chrono::steady_clock::time_point& t) {
    auto now = std::chrono::steady_clock::now();
    double s = std::chrono::duration<double>(now - t).count();
    t = now;
    return s;
}

// Load, cut and read every column.
stages run_text_store(const fs::path& path, long lines) {
    stages took;
    auto t = std::chrono::steady_clock::now();
    text_store store;
    store.set_file_path(path.string());
    store.PreloadAscii();
    took.load = since(t);
    store.TranslateAscii();
    took.cut = since(t);
    int32_t fields = 0;
    char delimiter = line_delimiter(store.line(0), fields);
    double check = 0;
    for (int c = 0; c < columns; ++c) {
        long count = 0;
        int nan = 0;
        std::vector<float> values =
            store.return_value_col(count, dt_column(dt_file_edge, c, dt_file_edge), delimiter, nan);
        if (nan || count != lines) throw std::runtime_error("column read failed");
        check += values[size_t(lines) / 2];
        benchmark::DoNotOptimize(values.data());
    }
    benchmark::DoNotOptimize(check);
    took.columns = since(t);
    return took;
}

} // namespace

int main(int argc, char** argv) {
    long lines = argc > 1 ? std::atol(argv[1]) : 1000000;
    fs::path folder = bench::scratch_folder();
    fs::path path = folder / "log.txt";
    bench::write_log(path, lines, 0.1524);
    std::printf("file: %ld lines, %d columns, %.1f MB\n", lines, columns,
                double(fs::file_size(path)) / 1e6);

    stages best;
    for (int r = 0; r < runs; ++r) {
        stages took = run_text_store(path, lines);
        if (r == 0 || took.total() < best.total()) best = took;
    }
    double ours = best.total();
    double theirs = bench::run_pandas(folder, path, lines, columns, runs);
    fs::remove_all(folder);

    std::printf("fenwold text store (load, cut, %d float columns): %.3f s "
                "(load %.3f, cut %.3f, columns %.3f)\n",
                columns, ours, best.load, best.cut, best.columns);
    if (theirs < 0) {
        std::printf("pandas read_csv: could not run (install python3-pandas)\n");
        return 1;
    }
    std::printf("pandas read_csv (whitespace separator): %.3f s\n", theirs);
    std::printf("ratio pandas / fenwold: %.2f (above 1: the text store is faster)\n",
                theirs / ours);
    return 0;
}
