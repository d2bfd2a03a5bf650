// Case-blind resolution of existing paths.
#include "platform/sys/paths.h"

#include <algorithm>
#include <dirent.h>
#include <optional>
#include <strings.h>
#include <sys/stat.h>
#include <vector>

namespace plat {
namespace {

bool entry_exists(const std::string& path) {
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0;
}

// The first name in name order of `folder` that equals `name` ignoring case.
std::optional<std::string> match_in_folder(const std::string& folder, const std::string& name) {
    DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
    if (!dir) return std::nullopt;
    std::optional<std::string> best;
    while (const dirent* e = ::readdir(dir)) {
        if (::strcasecmp(e->d_name, name.c_str()) != 0) continue;
        if (!best || *best > e->d_name) best = e->d_name;
    }
    ::closedir(dir);
    return best;
}

std::vector<std::string> components(const std::string& path) {
    std::vector<std::string> parts;
    size_t start = 0;
    while (start <= path.size()) {
        size_t end = path.find('/', start);
        if (end == std::string::npos) end = path.size();
        if (end > start) parts.push_back(path.substr(start, end - start));
        start = end + 1;
    }
    return parts;
}

} // namespace

bool is_separator(char c) { return c == '/' || c == '\\'; }

std::string to_slashes(std::string_view path) {
    std::string s(path);
    std::replace(s.begin(), s.end(), '\\', '/');
    return s;
}

std::string resolve_path(std::string_view path) {
    std::string p = to_slashes(path);
    if (p.empty() || entry_exists(p)) return p;
    const bool absolute = p.front() == '/';
    const bool trailing = p.size() > 1 && p.back() == '/';
    std::vector<std::string> parts = components(p);

    std::string done = absolute ? "/" : "";
    bool lost = false; // once a component matches nothing, keep the rest as given
    for (size_t i = 0; i < parts.size(); ++i) {
        std::string name = parts[i];
        if (!lost && name != "." && name != ".." && !entry_exists(done + name)) {
            if (auto match = match_in_folder(done, name)) name = *match;
            else lost = true;
        }
        done += name;
        if (i + 1 < parts.size()) done += '/';
    }
    if (trailing && !parts.empty()) done += '/';
    return done;
}

std::string resolve_for_create(std::string_view path) {
    std::string p = to_slashes(path);
    std::string existing = resolve_path(p);
    if (entry_exists(existing)) return existing;
    size_t cut = p.find_last_of('/', p.size() > 1 && p.back() == '/' ? p.size() - 2 : p.npos);
    if (cut == std::string::npos) return p;
    // The folder keeps its trailing '/' through resolution.
    return resolve_path(p.substr(0, cut + 1)) + p.substr(cut + 1);
}

} // namespace plat
