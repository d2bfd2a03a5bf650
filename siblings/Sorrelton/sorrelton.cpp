// Sorrelton stand-in: the reformat report viewer. view_report(owner, mode,
// folder) records its call and shows the newest report of the work area (a
// file ending in ".rpt", any case), or says that the folder holds none.
#include "siblings/common/sibling_calls.h"

#include "platform/ui/message_box.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;

constexpr const char* caption = "View Reformat Report";
// A box shows the start of a long report; the rest stays in the file.
constexpr int shown_lines = 40;

bool is_report(const fs::directory_entry& entry) {
    std::error_code ec;
    if (!entry.is_regular_file(ec)) return false;
    std::string ext = entry.path().extension().string();
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    return ext == ".rpt";
}

// The report written last; empty when the folder holds none.
fs::path newest_report(const std::string& folder) {
    fs::path newest;
    fs::file_time_type newest_time{};
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(folder, ec)) {
        if (!is_report(entry)) continue;
        auto when = entry.last_write_time(ec);
        if (ec) continue;
        if (newest.empty() || when > newest_time) {
            newest = entry.path();
            newest_time = when;
        }
    }
    return newest;
}

std::string report_text(const fs::path& report) {
    std::ifstream in(report, std::ios::binary);
    std::string text = report.filename().string() + ":\n\n", line;
    int count = 0;
    while (std::getline(in, line)) {
        if (count++ == shown_lines) {
            text += "...\n";
            break;
        }
        if (!line.empty() && line.back() == '\r') line.pop_back();
        text += line + "\n";
    }
    return text;
}

} // namespace

extern "C" __attribute__((visibility("default"))) int view_report(uint32_t owner, int mode, const char* folder) {
    sibling::note("view_report " + std::to_string(owner) + " " + std::to_string(mode) + " " +
                  sibling::text(folder));
    const std::string where = folder ? folder : "";
    fs::path report = where.empty() ? fs::path() : newest_report(where);
    if (report.empty()) {
        std::string text = "There is no reformat report in " + (where.empty() ? "(no folder)" : where) + ".";
        plat::message_box(owner, text.c_str(), caption, plat::mb_ok | plat::mb_iconinformation);
        return 1;
    }
    plat::message_box(owner, report_text(report).c_str(), caption, plat::mb_ok | plat::mb_iconinformation);
    return 1;
}
