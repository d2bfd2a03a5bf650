// The peer the text benchmarks are measured against: pandas reading the
// same blank-separated file. The interpreter is FENWOLD_PYTHON when set,
// else the system's /usr/bin/python3, else python3 on the path.
#pragma once
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace bench {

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
