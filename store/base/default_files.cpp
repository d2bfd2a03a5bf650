// Writing the compiled-in default files into a settings root's folders.
#include "store/base/default_files.h"

#include "platform/sys/files.h"
#include "platform/sys/paths.h"

#include <string_view>

namespace {

// The folder a default file goes to and its name below it; empty when its
// kind of file is skipped.
std::string destination(std::string_view name, const std::string& help_folder,
                        const std::string& import_folder) {
    auto below = [&](std::string_view prefix, const std::string& folder) -> std::string {
        if (folder.empty() || name.substr(0, prefix.size()) != prefix) return {};
        std::string base = plat::to_slashes(folder);
        if (base.back() != '/') base += '/';
        return base + std::string(name.substr(prefix.size()));
    };
    if (std::string path = below("help/", help_folder); !path.empty()) return path;
    return below("import/", import_folder);
}

} // namespace

bool install_default_files(const std::string& help_folder, const std::string& import_folder,
                           std::string* problem) {
    for (const default_file& f : default_files()) {
        const std::string path = destination(f.name, help_folder, import_folder);
        if (path.empty() || plat::path_exists(path)) continue;
        const std::string folder = path.substr(0, path.rfind('/'));
        const std::string_view bytes(reinterpret_cast<const char*>(f.bytes), f.size);
        if (!plat::make_folders(folder) || !plat::replace_file(path, bytes)) {
            if (problem) *problem = "Cannot write " + path;
            return false;
        }
    }
    return true;
}
