// Case-blind resolution of existing paths.
#include "platform/sys/paths.h"

#include <algorithm>
#include <dirent.h>
#include <filesystem>
#include <optional>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>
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

// The text of a symbolic link, or none when the entry is no link.
std::optional<std::string> read_link(const std::string& path) {
    std::string text(256, '\0');
    for (;;) {
        const ssize_t n = ::readlink(path.c_str(), text.data(), text.size());
        if (n < 0) return std::nullopt;
        if (static_cast<size_t>(n) < text.size()) return text.substr(0, static_cast<size_t>(n));
        text.resize(text.size() * 2);
    }
}

// The folder part of a path with its '/', or "" for a bare name.
std::string folder_part(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// As many links as the system itself follows in one path.
constexpr int max_links = 40;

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

std::string link_target(std::string_view path) {
    const std::string resolved = resolve_path(path);
    std::string at = resolved;
    for (int hops = 0; hops < max_links; ++hops) {
        std::optional<std::string> text = read_link(at);
        if (!text) return at;
        at = text->starts_with('/') ? *text : folder_part(at) + *text;
    }
    return resolved;
}

std::string absolute_path(std::string_view path) {
    std::error_code error;
    const std::filesystem::path made = std::filesystem::absolute(std::filesystem::path(path), error);
    return error ? std::string(path) : made.string();
}

} // namespace plat
