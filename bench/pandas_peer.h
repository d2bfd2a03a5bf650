// What the text benchmarks share: a scratch folder, the 8-column log file
// they read, and the peer they are measured against, pandas reading the
// same file. The interpreter is FENWOLD_PYTHON when set, else the system's
// /usr/bin/python3, else python3 on the path.
#pragma once
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

namespace bench {

constexpr int log_columns = 8;

// A new folder of the run's own under the temporary folder.
inline std::filesystem::path scratch_folder() {
    auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
    std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("fenwold-bench-" + std::to_string(stamp));
    std::filesystem::create_directories(folder);
    return folder;
}

// A log file of `lines` rows: depth from 1500 in steps of `step`, then seven
// curve columns of repeating values.
inline void write_log(const std::filesystem::path& path, long lines, double step) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) throw std::runtime_error("cannot write " + path.string());
    for (long i = 0; i < lines; ++i) {
        double depth = 1500.0 + double(i) * step;
        std::fprintf(f, "%11.4f %9.4f %7.4f %8.4f %9.3f %7.3f %9.4f %10.4f\n", depth,
                     45.0 + double(i % 173) * 0.37, 2.1 + double(i % 61) * 0.009,
                     0.05 + double(i % 89) * 0.003, 60.0 + double(i % 127) * 0.41,
                     8.5 + double(i % 11) * 0.05, -35.0 + double(i % 53) * 0.7,
                     0.2 + double(i % 997) * 1.13);
    }
    std::fclose(f);
}

inline std::string python() {
    if (const char* p = std::getenv("FENWOLD_PYTHON")) return p;
    return std::filesystem::exists("/usr/bin/python3") ? "/usr/bin/python3" : "python3";
}

// pandas' best of `runs` reads of a file of `lines` rows and `columns`
// columns, in seconds; negative when it could not run. The script and its
// answer are written into `folder`.
inline double run_pandas(const std::filesystem::path& folder, const std::filesystem::path& path,
                         long lines, int columns, int runs) {
    std::filesystem::path script = folder / "read.py";
    std::filesystem::path answer = folder / "pandas.txt";
    std::ofstream(script) << "import sys, time\n"
                             "import pandas as pd\n"
                             "best = None\n"
                             "for _ in range("
                          << runs
                          << "):\n"
                             "    t = time.perf_counter()\n"
                             "    df = pd.read_csv(sys.argv[1], sep=r'\\s+', header=None)\n"
                             "    t = time.perf_counter() - t\n"
                             "    best = t if best is None else min(best, t)\n"
                             "assert df.shape == (int(sys.argv[2]), "
                          << columns
                          << ")\n"
                             "print(best)\n";
    std::string command = "'" + python() + "' '" + script.string() + "' '" + path.string() + "' " +
                          std::to_string(lines) + " > '" + answer.string() + "'";
    if (std::system(command.c_str()) != 0) return -1;
    double seconds = -1;
    std::ifstream(answer) >> seconds;
    return seconds;
}

} // namespace bench
