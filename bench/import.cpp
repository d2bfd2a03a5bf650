// A whole import against pandas and against the least any reader can do,
// on one log file: a generated 1,000,000-line, 8-column blank-separated log
// (a depth column and seven curves) is loaded in the import dialog, its
// seven curves are given a curve type each in the cross-reference grid, and
// Reformat reads, resamples and writes them into a well file made for the
// run. In the same run pandas reads the same file with read_csv and a
// whitespace separator, and one plain pass reads the file and reads every
// field as a number into float arrays: the fair limit, which uses the
// import's own memory handling and number reader. Each time is the best of
// five.
//
// The dialog runs headless and is driven as a user would drive it; our time
// is that of Select ASCII (the file loaded and cut into lines) plus that of
// the Reformat command (from the button to the result box).
//
// Usage: bench_import [lines [well copy]]. Given a path for the copy, the
// clock is held at one instant for the run and the last well written is
// copied there, so that two builds' wells can be compared byte for byte.
// FENWOLD_PYTHON names the interpreter that has
// pandas (default: the system's /usr/bin/python3, else python3).
#include "import/dialog/fenwold_dlg.h"
#include "import/dialog/text_store.h"
#include "platform/sys/clock.h"
#include "platform/sys/large_memory.h"
#include "import/pages/dt_logs.h"
#include "import/dialog/fenwold_export.h"
#include "platform/testing/input_driver.h"
#include "platform/testing/ui_driver.h"
#include "platform/ui/dialog.h"
#include "platform/ui/dialog_base.h"
#include "resources/resources.h"
#include "store/well/curve_records.h"
#include "store/base/errors.h"
#include "store/records/record_store.h"
#include "store/base/settings.h"
#include "store/base/settings_root.h"
#include "store/well/well_file.h"
#include "workarea/dictionary/default_data.h"

#include "bench/pandas_peer.h"

#include <fcntl.h>
#include <unistd.h>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace fs = std::filesystem;
namespace t = plat::testing;

namespace {

constexpr int columns = bench::log_columns;
constexpr int runs = 5;

// The curve types the seven curve columns are mapped to, one per grid row.
const char* const curve_types[columns - 1] = {
    "GAMMA RAY", "BULK DENSITY", "NEUTRON POROSITY", "SHEAR SONIC",
    "CALIPER", "SPONTANEOUS POTENTIAL", "DEEP RESISTIVITY"};

// Picks a row's curve type in the cross-reference grid by mouse.
void choose_type(CSpreadSheetHVX& grid, int32_t row, const char* name) {
    int x = (grid.column_x(XREF_COL_TYPE) + grid.column_x(XREF_COL_TYPE + 1)) / 2;
    int y = (row - grid.top_row()) * grid.row_height() + grid.row_height() / 2;
    t::mouse_press(grid.handle(), x, y);
    t::mouse_release(grid.handle(), x, y);
    t::pump();
    t::dialog_driver g(grid.handle());
    for (int i = 0; i < g.count(IDC_CELL_TYPE); ++i)
        if (g.item_text(IDC_CELL_TYPE, i) == name) {
            g.select(IDC_CELL_TYPE, i);
            t::pump();
            return;
        }
    throw std::runtime_error(std::string("no curve type ") + name);
}

// A well file holding only its info record, for the run to write into.
void make_well(const fs::path& path) {
    fs::remove(path);
    well_info info{};
    std::snprintf(info.identifier, sizeof info.identifier, "%s", "BENCH-1");
    std::snprintf(info.name, sizeof info.name, "%s", "BENCH ONE");
    info.units = 1;
    r3_handle h = well_create(path.c_str(), &info);
    if (h <= 0) throw std::runtime_error("cannot create " + path.string());
    well_close(h);
}

// The curves of the well that hold one sample per line of the file.
int curves_in(const fs::path& path, long lines) {
    r3_handle h = WELL_OPEN(path.c_str(), R3_MODE_READ);
    if (h <= 0) return -1;
    std::vector<well_log> logs;
    WELL_GETALLCURVE(h, CRV_GET_ALL, &logs, WELL_DATA_SET);
    well_close(h);
    err_clear();
    int curves = 0;
    for (const well_log& log : logs)
        curves += log.sample_count == lines;
    return curves;
}

struct import_times {
    double load = -1;     // Select ASCII
    double reformat = -1; // Reformat
    double total() const { return load + reformat; }
};

double seconds_since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The least a reader of the file can do: one read, then every field of
// every line read as a number into one float array per column. It is given
// every technique the import itself uses, so that it stays a lower bound:
// the file and the arrays in huge pages without a zero fill
// (plat::large_vector), the arrays made at their full length before the
// pass, and the text store's own number reader. Its time in seconds.
double one_pass(const fs::path& log, long lines) {
    auto start = std::chrono::steady_clock::now();
    const size_t size = size_t(fs::file_size(log));
    plat::large_vector<char> bytes(size);
    const int fd = ::open(log.c_str(), O_RDONLY);
    size_t got = 0;
    while (fd >= 0 && got < size) {
        const ssize_t n = ::read(fd, bytes.data() + got, size - got);
        if (n <= 0) break;
        got += size_t(n);
    }
    if (fd >= 0) ::close(fd);
    if (got != size) throw std::runtime_error("cannot read " + log.string());
    std::vector<plat::large_vector<float>> values(columns);
    for (auto& column : values)
        column.resize(size_t(lines));
    std::string_view text(bytes.data(), size);
    size_t at = 0;
    long line = 0;
    for (; line < lines && at < size; ++line) {
        for (auto& column : values) {
            double v = 0;
            const size_t taken = scan_double(text.substr(at), v);
            if (taken == 0) throw std::runtime_error("one pass: not a number");
            column[size_t(line)] = float(v);
            at += taken;
        }
        at = text.find('\n', at);
        at = at == std::string_view::npos ? size : at + 1;
    }
    if (line != lines || at != size) throw std::runtime_error("one pass: lines lost");
    return seconds_since(start);
}

// One import of the whole file into the well: its load and Reformat times.
import_times run_import(const fs::path& log, const fs::path& well) {
    import_times took;
    t::reset();
    t::on_next_dialog([&](t::dialog_driver& d) {
        auto* dlg = dynamic_cast<CFenwoldDlg*>(plat::dialog_base::from_handle(d.handle()));
        // The load starts when the file is chosen, not when the file
        // dialog opens.
        auto loading = std::chrono::steady_clock::now();
        t::on_next_file_dialog([&](t::file_dialog_driver& f) {
            f.enter_folder(log.parent_path().string());
            f.set_name(log.filename().string());
            loading = std::chrono::steady_clock::now();
            f.accept();
        });
        d.click(IDC_SELECT_ASCII);
        took.load = seconds_since(loading);
        t::pump();
        d.click(IDC_UPDATE_WELL);
        std::snprintf(dlg->well_path, sizeof dlg->well_path, "%s", well.c_str());
        std::snprintf(dlg->well_identifier, sizeof dlg->well_identifier, "%s", "BENCH-1");

        // The logs page: the whole file, depths in the first column, every
        // other column a curve.
        t::pick_tab(dlg->tab_control(), TAB_LOGS);
        t::dialog_driver logs(dlg->page(TAB_LOGS).handle());
        logs.select(LOGS_START_COMBO, DT_CHOICE_EDGE);
        logs.select(LOGS_END_COMBO, DT_CHOICE_EDGE);
        logs.click(LOGS_COLUMN_MODE);
        logs.select(LOGS_DEPTH_COLUMN, 0);
        logs.focus(LOGS_DEPTH_COLUMN);
        // The cross-reference: each curve column gets its curve type in
        // the grid, which also marks it for import.
        auto& page = dynamic_cast<DTlogs&>(dlg->page(TAB_LOGS));
        t::on_next_dialog([&page](t::dialog_driver& x) {
            CSpreadSheetHVX& grid = page.xref().grid();
            for (int32_t row = 0; row < grid.row_count() && row < columns - 1; ++row)
                choose_type(grid, row, curve_types[row]);
            x.accept();
        });
        logs.click(LOGS_XREF);
        t::run_until([&page] { return !page.xref().is_open(); });
        if (!logs.checked(LOGS_IMPORT)) logs.click(LOGS_IMPORT);

        // Labels the import makes unique may be shown for review.
        t::on_next_dialog([](t::dialog_driver& x) { x.accept(); });
        auto start = std::chrono::steady_clock::now();
        d.click(plat::idc_ok);
        took.reformat = seconds_since(start);
        d.click(plat::idc_cancel);
    });
    import_fenwold(0, well.parent_path().c_str());
    return took;
}

} // namespace

int main(int argc, char** argv) {
    long lines = argc > 1 ? std::atol(argv[1]) : 1000000;
    const char* well_copy = argc > 2 ? argv[2] : nullptr;
    if (well_copy) plat::set_clock_source([]() -> int64_t { return 1767225600; });
    fs::path folder = bench::scratch_folder();
    fs::create_directories(folder / "wa");
    setenv("FENWOLD_HOME", (folder / "home").c_str(), 1);
    std::string root, problem;
    if (!seed_settings_root("", &root, &problem)) {
        std::fprintf(stderr, "no settings root: %s\n", problem.c_str());
        return 1;
    }
    // The curve type list and dictionaries a new installation gets.
    char dicts[1024] = "", user[1024] = "";
    read_sys_ini_key("K47", "DATA_DICT_PATH", "", dicts, sizeof dicts);
    read_sys_ini_key("K47", "USER_PATH", "", user, sizeof user);
    if (write_default_data(dicts, user) != 0) {
        std::fprintf(stderr, "cannot write the default data\n");
        return 1;
    }
    fs::path log = folder / "log.txt";
    bench::write_log(log, lines, 0.125);
    std::printf("file: %ld lines, %d columns, %.1f MB\n", lines, columns,
                double(fs::file_size(log)) / 1e6);

    t::start_ui();
    fenwold_resources_install();
    fs::path well = folder / "wa" / "bench.wel";
    // The plain pass and the import take turns, so that both meet the
    // machine in the same state.
    import_times ours;
    double least = -1;
    for (int r = 0; r < runs; ++r) {
        double pass = one_pass(log, lines);
        if (least < 0 || pass < least) least = pass;
        make_well(well);
        import_times took = run_import(log, well);
        int curves = curves_in(well, lines);
        if (curves != columns - 1) {
            std::fprintf(stderr, "the well holds %d whole curves, not %d\n", curves, columns - 1);
            for (const auto& b : t::boxes())
                std::fprintf(stderr, "box: %s\n", b.text.c_str());
            fs::remove_all(folder);
            return 1;
        }
        if (ours.reformat < 0 || took.total() < ours.total()) ours = took;
    }
    double well_mb = double(fs::file_size(well)) / 1e6;
    if (well_copy) fs::copy_file(well, well_copy, fs::copy_options::overwrite_existing);
    double theirs = bench::run_pandas(folder, log, lines, columns, runs);
    fs::remove_all(folder);

    std::printf("fair limit, one pass (one read, every field read as a number into float "
                "arrays, the import's memory handling): %.3f s\n",
                least);
    std::printf("fenwold load %.3f s + Reformat (%d curves read, resampled and written, %.1f MB "
                "well file) %.3f s: %.3f s\n",
                ours.load, columns - 1, well_mb, ours.reformat, ours.total());
    if (theirs < 0)
        std::printf("pandas read_csv: could not run (install python3-pandas)\n");
    else
        std::printf("pandas read_csv (whitespace separator): %.3f s\n", theirs);
    std::printf("ratio fenwold / fair limit: %.2f (the goal: at most 1.5, the well's bytes "
                "unchanged)\n",
                ours.total() / least);
    if (theirs < 0) return 1;
    std::printf("ratio pandas / fenwold: %.2f (above 1: the import is faster than pandas "
                "reading alone)\n",
                theirs / ours.total());
    return 0;
}
