// Parameter files: the Load and Save dialogs, the upgrade of old files, and
// the axis roundings. Paths are held as strings here, so a folder of any
// length takes its separator.
#include "store/dialogs/parmfile.h"

#include "platform/sys/file_io.h"
#include "platform/sys/files.h"
#include "platform/sys/paths.h"
#include "platform/sys/profile.h"
#include "platform/ui/common_dialogs.h"
#include "platform/ui/message_box.h"
#include "platform/ui/window.h"
#include "store/base/paths.h"
#include "store/base/settings.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <strings.h>
#include <vector>

using namespace plat;

namespace {

constexpr size_t file_buffer_size = 2048;
constexpr size_t title_buffer_size = 256;
constexpr size_t title_chars = 254;

std::string lower(std::string s) {
    for (char& c : s)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

std::string upper(std::string s) {
    for (char& c : s)
        c = char(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

bool ends_with(const std::string& s, const std::string& tail) {
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// What both dialogs start from: the folder and name of the block's path,
// and the file-type list.
struct prepared {
    std::string folder; // no trailing separator, except the root
    std::string name;   // name and extension of the path
    std::string filter; // pairs, each part ending in NUL
};

// Both dialogs build on this. The filter pairs keep the order of block->extensions, so a filter
// index can be turned back into an extension.
prepared prepare(const parmfile_dlg_params* block) {
    char drive[3] = "", folder[parmfile_path_size] = "", name[256] = "", extension[256] = "";
    path_split(block->path, drive, folder, name, extension);
    prepared p;
    p.folder = to_slashes(std::string(drive) + folder);
    // The loop stops at one character so that the root "/" survives.
    while (p.folder.size() > 1 && p.folder.back() == '/')
        p.folder.pop_back();
    p.name = std::string(name) + extension;
    for (int i = 0; i < block->count; ++i) {
        std::string ext = lower(block->extensions[i] ? block->extensions[i] : "");
        std::string description =
            block->descriptions && block->descriptions[i] ? block->descriptions[i] : "";
        // Description "Plot" and extension "PXS" give "Plot (*.pxs)|*.pxs|".
        p.filter += description + " (*." + ext + ")|*." + ext + "|";
    }
    p.filter += "All Files(*.*)|*.*|";
    // Each bar ends a part. The final one becomes a NUL that, with the string's own terminator,
    // makes the double NUL the dialog needs at the end of its list.
    std::replace(p.filter.begin(), p.filter.end(), '|', '\0');
    return p;
}

bool give_back(parmfile_dlg_params* block, const std::string& path) {
    if (path.size() >= sizeof block->path) return false; // cannot be held: as if cancelled
    std::memcpy(block->path, path.c_str(), path.size() + 1);
    return true;
}

// Overwrites the caller's count, which must be set again before the block is reused: both dialogs
// treat a count below 1 as cancelled.
int cancelled(parmfile_dlg_params* block) {
    block->count = -1;
    return 1;
}

// A name is taken by any other entry of the folder that matches it without
// regard to case, as the suite's files were named where case is ignored.
bool name_taken(const std::string& folder, const std::string& name, const std::string& own) {
    std::error_code ec;
    // With the error_code forms an unreadable folder ends the loop instead of throwing, and the
    // name counts as free.
    for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end;
         it.increment(ec)) {
        std::string entry = it->path().filename().string();
        // The file's own entry is skipped, or a change from A.PXS to a.pxs would collide with
        // itself.
        if (entry != own && strcasecmp(entry.c_str(), name.c_str()) == 0) return true;
    }
    return false;
}

// Renames through the file layer, which finds existing names without regard
// to case: a change of case alone goes by way of a temporary name.
bool rename_file(const std::string& from, const std::string& to, bool case_only) {
    if (!case_only) return file_layer().rename(from.c_str(), to.c_str()) == 0;
    std::string step = from + ".renaming";
    if (path_exists(step) || file_layer().rename(from.c_str(), step.c_str()) != 0) return false;
    if (file_layer().rename(step.c_str(), to.c_str()) == 0) return true;
    // The second step failed, so the first is taken back; otherwise the file would stay under the
    // temporary name.
    file_layer().rename(step.c_str(), from.c_str());
    return false;
}

// One file's upgrade: version 3.0 written, then the file renamed after its
// title unless that name is taken. Returns a line for the user when the
// rename could not be made, else empty.
std::string upgrade(const std::string& folder, const std::string& name,
                    const std::string& new_extension, const std::string& plot_defaults) {
    // The folder must already end in a slash; read_prmfile_desc sees to it.
    std::string path = folder + name;
    auto version = profile_value(path, "OWNER", "VERSION");
    // A missing or empty version counts as 1.0, so such a file is upgraded.
    double v = version && !version->empty() ? std::atof(version->c_str()) : 1.0;
    if (v >= 3.0) return {};
    std::string title = profile_value(path, "OWNER", "TITLE").value_or("").substr(0, title_chars);
    if (title.empty())
        title = profile_value(path, "OWNER", "KVO_TITLE").value_or("").substr(0, title_chars);
    // With no title the file name serves, dot included: old.pxs then becomes old_pxs.pxs.
    if (title.empty()) title = name;
    std::vector<char> new_name(title.size() + new_extension.size() + 1);
    prmfile_name_from_title(title.c_str(), new_name.data(), new_extension.c_str());
    std::string target = folder + new_name.data();

    // Written before the rename, while path still names the file. A file whose rename then fails
    // is already at 3.0, so later passes skip it and its message comes once.
    if (!write_profile_string("OWNER", "VERSION", "3.0", path.c_str()))
        return {}; // tried again next time
    if (target == path) return {};
    if (name_taken(folder, new_name.data(), name))
        return name + " -> " + new_name.data() + " (that name is taken)";
    if (!rename_file(path, target, strcasecmp(name.c_str(), new_name.data()) == 0))
        return name + " -> " + new_name.data();
    // plot_defaults is held in upper case, so path is raised too. If the renamed file is the one
    // the setting names, the new path is passed on, since the old name is gone.
    if (!plot_defaults.empty() && upper(path) == plot_defaults) {
        const char* keys[] = {"PLOT_DEFAULTS_FILE"};
        const char* values[] = {target.c_str()};
        READ_CFG("CORVANCE", keys, values, 1);
    }
    return {};
}

// The names are collected before any rename, as changing a folder during its iteration leaves open
// which entries appear. Sorting settles who gets a shared title: if a.pxs and b.pxs are both
// titled Well 1, a.pxs becomes Well_1.pxs and b.pxs is reported.
std::vector<std::string> files_of(const std::string& folder) {
    std::vector<std::string> names;
    std::error_code ec;
    for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end;
         it.increment(ec))
        if (it->is_regular_file(ec)) names.push_back(it->path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

void upgrade_extension(const std::string& folder, const std::string& extension,
                       std::vector<std::string>& failed) {
    std::string plot_defaults;
    // Only the first three letters count, in either case; for other extensions plot_defaults stays
    // empty and upgrade leaves the setting alone.
    if (strncasecmp(extension.c_str(), "pxs", 3) == 0) {
        char value[parmfile_path_size] = "";
        if (read_sys_ini_key("CORVANCE", "PLOT_DEFAULTS_FILE", "", value, sizeof value) > 0)
            plot_defaults = upper(to_slashes(value));
    }
    // Wholly lower or wholly upper endings are taken: a.pxs and a.PXS, but not a.Pxs.
    std::string low = "." + lower(extension), high = "." + upper(extension);
    for (const std::string& name : files_of(folder)) {
        if (!ends_with(name, low) && !ends_with(name, high)) continue;
        std::string problem = upgrade(folder, name, "." + extension, plot_defaults);
        if (!problem.empty()) failed.push_back(problem);
    }
}

std::string folder_of_dialog(hwnd dialog) {
    char buffer[parmfile_path_size] = "";
    send_message(dialog, cdm_getfolderpath, sizeof buffer, reinterpret_cast<intptr_t>(buffer));
    return buffer;
}

// Borrowed from the caller: set when the Load dialog starts, read on folder changes and cleared
// when the dialog returns. Being one variable, it serves one Load dialog at a time.
const parmfile_dlg_params* hooked_block = nullptr;

// A step of a power of ten, exactly where the power is small.
double scaled(double value, int exponent) {
    double p = std::pow(10.0, std::abs(exponent));
    // Dividing avoids an inexact factor such as 0.01: 25 with exponent -2 is 25 / 100, exactly
    // 0.25.
    return exponent >= 0 ? value * p : value / p;
}

} // namespace

// Changes files on disk: matching files below version 3.0 are upgraded. Failures over all
// extensions are gathered so that the user gets one box.
void read_prmfile_desc(const char* folder, const parmfile_dlg_params* block) {
    if (!folder || !block) return;
    std::string dir = to_slashes(folder);
    if (dir.empty() || dir.back() != '/') dir += '/';
    std::vector<std::string> failed;
    for (int i = 0; i < block->count; ++i)
        if (block->extensions && block->extensions[i])
            upgrade_extension(dir, block->extensions[i], failed);
    if (failed.empty()) return;
    std::string text = "These parameter files were upgraded but keep their old names:\n";
    for (const auto& line : failed)
        text += "\n" + line;
    message_box(0, text.c_str(), "Load Parameter File", mb_ok | mb_iconwarning);
}

// The caller's buffer must hold the title, the extension and a NUL. "Well 1/A" with ".pxs" gives
// "Well_1_A.pxs"; a null title leaves just the extension.
char* prmfile_name_from_title(const char* title, char* out, const char* extension) {
    size_t n = 0;
    for (const char* c = title ? title : ""; *c; ++c)
        out[n++] = std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
    std::strcpy(out + n, extension ? extension : "");
    return out;
}

intptr_t load_prmfile_hook(hwnd dialog, unsigned msg, uintptr_t, intptr_t lparam) {
    if (msg == wm_initdialog) {
        auto* ofn = reinterpret_cast<open_file_name*>(lparam);
        hooked_block = ofn ? reinterpret_cast<const parmfile_dlg_params*>(ofn->cust_data) : nullptr;
        return 1;
    }
    if (msg == wm_notify && reinterpret_cast<notify_header*>(lparam)->code == cdn_folderchange &&
        hooked_block)
        read_prmfile_desc(folder_of_dialog(dialog).c_str(), hooked_block);
    return 0;
}

int load_prmfile_dlg(hwnd owner, parmfile_dlg_params* block) {
    if (!block) return 1;
    // At least one extension is required because extensions[0] is used below.
    if (!block->path[0] || block->count < 1) return cancelled(block);
    prepared p = prepare(block);
    // Runs before the dialog opens, so its first listing already has the new names.
    read_prmfile_desc(p.folder.c_str(), block);
    std::vector<char> file(file_buffer_size, '\0'), title(title_buffer_size, '\0');
    std::string proposed = p.name.empty() ? std::string("*.") + block->extensions[0] : p.name;
    std::snprintf(file.data(), file.size(), "%s", proposed.c_str());
    open_file_name ofn;
    ofn.owner = owner;
    ofn.filter = p.filter.c_str();
    ofn.filter_index = 1;
    ofn.file = file.data();
    ofn.max_file = unsigned(file.size());
    ofn.file_title = title.data();
    ofn.max_file_title = unsigned(title.size());
    ofn.initial_dir = p.folder.c_str();
    ofn.title = "Load Parameter File";
    ofn.flags = ofn_explorer | ofn_filemustexist | ofn_pathmustexist | ofn_enablehook;
    ofn.hook = load_prmfile_hook;
    ofn.cust_data = reinterpret_cast<intptr_t>(block);
    bool chosen = get_open_file_name(&ofn);
    // Cleared whatever the outcome, so the pointer does not outlive the caller's block.
    hooked_block = nullptr;
    if (!chosen || !give_back(block, file.data())) return cancelled(block);
    return 0;
}

int save_prmfile_dlg(hwnd owner, parmfile_dlg_params* block) {
    if (!block) return 1;
    if (!block->path[0] || block->count < 1) return cancelled(block);
    prepared p = prepare(block);
    std::vector<char> file(file_buffer_size, '\0'), title(title_buffer_size, '\0');
    std::snprintf(file.data(), file.size(), "%s", p.name.c_str());
    open_file_name ofn;
    ofn.owner = owner;
    ofn.filter = p.filter.c_str();
    ofn.filter_index = 1;
    ofn.file = file.data();
    ofn.max_file = unsigned(file.size());
    ofn.file_title = title.data();
    ofn.max_file_title = unsigned(title.size());
    ofn.initial_dir = p.folder.c_str();
    ofn.title = "Save Parameter File";
    ofn.flags = ofn_explorer | ofn_hidereadonly | ofn_overwriteprompt;
    if (!get_save_file_name(&ofn)) return cancelled(block);
    std::string path = file.data();
    // filter_index starts at 1. With two extensions, index 3 is All Files: type 2 fails the test
    // below and the name stays as typed.
    int type = ofn.filter_index - 1;
    if (type >= 0 && type < block->count && block->extensions[type]) {
        std::string tail = std::string(".") + block->extensions[type];
        // Case is ignored, so A.PXS is kept; run.v2 under *.pxs becomes run.v2.pxs.
        if (!ends_with(lower(path), lower(tail))) {
            path += tail;
            // The dialog asked about the name as typed; the file written is
            // this one, so ask again before it replaces another.
            if (path_exists(path)) {
                std::string text = path + " already exists.\nDo you want to replace it?";
                if (message_box(owner, text.c_str(), "Save Parameter File",
                                mb_yesno | mb_iconwarning) != id_yes)
                    return cancelled(block);
            }
        }
    }
    if (!give_back(block, path)) return cancelled(block);
    return 0;
}

int round_nearest_int(double value) {
    // The conversion cuts toward zero, so adding the half rounds away from it: 2.5 gives 3 and
    // -2.5 gives -3. The value must fit an int.
    return int(value > 0 ? value + 0.5 : value - 0.5);
}

float round_axis_value(double value, int direction, int step) {
    // The limits lie 1000 inside the int range, so n can be raised to the next multiple below
    // without overflow for steps up to 1000.
    if (value > 2147482647.0) return 2147482647.0f;
    if (value < -2147482648.0) return -2147482648.0f;
    bool negative = value < 0;
    if (negative) {
        // Negative values are rounded by size, so the direction flips: -7 down becomes 7 up, which
        // is 10 in steps of 5, then -10.
        direction = !direction;
        value = -value;
    }
    bool small = value < 5;
    if (small) {
        // Values under 5 are rounded to tenths, whatever step was passed: 1.234 up goes through
        // 123.4, 124 and 130 to 1.3.
        value *= 100;
        step = 10;
    }
    int n = int(direction ? std::ceil(value) : std::floor(value));
    if (step <= 0) step = n > 150 ? 10 : 5; // -1 asks for it; no other step can divide
    int r = n % step;
    double result = r == 0 ? n : (direction ? n + (step - r) : n - r);
    if (small) result /= 100;
    return float(negative ? -result : result);
}

// Fits an axis of ten even steps to two values. For 3 and 97 the rounded ends are 3 and 100, the
// raw step 9.7 is scaled to 97, 100 is picked and scaled back to 10, giving 0 to 100 and 1
// decimal.
void nice_axis_range(double* a, double* b, int* decimals) {
    if (!a || !b) return;
    double lo = round_axis_value(std::min(*a, *b), 0, -1);
    double hi = round_axis_value(std::max(*a, *b), 1, -1);
    double step = (hi - lo) / 10;
    if (step == 0) step = 10;
    int exponent = 0;
    // These loops bring step between 10 and 100 for the table; exponent records the shift, so the
    // true step is step times 10 to the exponent.
    while (step < 10) {
        step *= 10;
        --exponent;
    }
    while (step > 100) {
        step /= 10;
        ++exponent;
    }
    step = std::floor(step);
    static const double nice[] = {10, 15, 20, 25, 30, 40, 50, 60, 75, 100};
    double pick = 100;
    // The first entry not below step is taken; step is at most 100 here, which the last entry
    // covers.
    for (double n : nice)
        if (n >= step) {
            pick = n;
            break;
        }
    if (pick == step) {
        step = scaled(step, exponent);
    } else {
        step = scaled(pick, exponent);
        double k = lo < 0 ? std::trunc(lo / step - 0.5) : std::trunc(lo / step);
        lo = k * step;
        hi = lo + 10 * step;
    }
    // An axis given from high to low keeps that order.
    if (*b < *a) {
        *a = hi;
        *b = lo;
    } else {
        *a = lo;
        *b = hi;
    }
    // A step scaled up once gives 1 decimal, twice gives 2; a step that was 10 or more also gives
    // 2.
    if (decimals) *decimals = exponent < 0 ? -exponent : 2;
}
