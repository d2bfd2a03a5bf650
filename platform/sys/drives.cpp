// The one drive of this host and its current folder.
#include "platform/sys/drives.h"

#include <filesystem>
#include <mutex>

namespace plat {

namespace {

std::mutex lock;
std::string root_folder; // empty until set: the working folder

} // namespace

std::vector<char> drive_names() {
    return {'/'};
}

char drive_of(std::string_view) {
    return '/';
}

std::string drive_folder(char drive) {
    if (drive != '/') return {};
    std::lock_guard guard(lock);
    if (!root_folder.empty()) return root_folder;
    std::error_code ec;
    std::string cwd = std::filesystem::current_path(ec).string();
    return ec ? std::string("/") : cwd;
}

bool set_drive_folder(std::string_view folder) {
    if (folder.empty() || folder.front() != '/') return false;
    std::lock_guard guard(lock);
    root_folder = std::string(folder);
    return true;
}

} // namespace plat
