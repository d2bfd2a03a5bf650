/*
 * Keeps registry values in one profile file per hive and works out the folders they live in. Reads
 * and writes bring the key path into one form, use it as a section name and leave parsing and
 * saving to the profile functions. All paths start from fenwold_home, which looks at the
 * environment on each call, so a changed variable takes effect at once.
 */
#include "platform/sys/registry.h"
#include "platform/sys/windows_folders.h"

#include "platform/sys/files.h"
#include "platform/sys/profile.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <pwd.h>
#include <unistd.h>

namespace plat {
namespace {

// "SOFTWARE/Holmvetric\\Installation Info\\" -> "SOFTWARE\\Holmvetric\\Installation Info"
std::string key_section(std::string_view key) {
    std::string out;
    for (char c : key) {
        if (c == '/') c = '\\';
        // Drops leading and repeated separators, so at most one is left at the end for the check
        // below to remove: "/A//B/" becomes "A\B".
        if (c == '\\' && (out.empty() || out.back() == '\\')) continue;
        out.push_back(c);
    }
    if (!out.empty() && out.back() == '\\') out.pop_back();
    return out;
}

bool same_nocase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

} // namespace

std::string fenwold_home() {
    if (const char* home = std::getenv("FENWOLD_HOME"); home && *home) return home;
    const char* user_home = std::getenv("HOME");
    if (!user_home || !*user_home) {
        // Without a usable HOME, the account's own entry gives the folder, and /tmp stands in when
        // there is no entry.
        const passwd* pw = ::getpwuid(::getuid());
        user_home = pw ? pw->pw_dir : "/tmp";
    }
    return std::string(user_home) + "/.fenwold";
}

std::string windows_folder() { return fenwold_home() + "/Windows/"; }

std::string system_folder() { return windows_folder() + "System32/"; }

std::string hive_file(hive h) {
    return fenwold_home() + (h == hive::local_machine ? "/HKEY_LOCAL_MACHINE.ini"
                                                      : "/HKEY_CURRENT_USER.ini");
}

bool reg_get_string(hive h, std::string_view key, std::string_view name, std::string& value) {
    auto v = profile_value(hive_file(h), key_section(key), name);
    // On failure the caller's value is left as it was.
    if (!v) return false;
    value = *v;
    return true;
}

bool reg_set_string(hive h, std::string_view key, std::string_view name, std::string_view value) {
    // The profile writer creates the file but not its folder, so the folder must exist first.
    if (!make_folders(fenwold_home())) return false;
    // Quoted, so blanks and quotes at either end survive the profile rules.
    std::string quoted = "\"" + std::string(value) + "\"";
    return write_profile_string(key_section(key).c_str(), std::string(name).c_str(),
                                quoted.c_str(), hive_file(h).c_str()) == 1;
}

bool reg_key_exists(hive h, std::string_view key) {
    const std::string wanted = key_section(key);
    for (const std::string& section : profile_sections(hive_file(h)))
        if (same_nocase(key_section(section), wanted)) return true;
    return false;
}

} // namespace plat
