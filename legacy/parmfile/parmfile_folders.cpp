// Folders of the parameter-file dialogs, listed without moving the
// process's working folder.
#include "legacy/parmfile/parmfile_folders.h"

#include "platform/sys/paths.h"
#include "store/base/paths.h"

#include <algorithm>
#include <filesystem>
#include <strings.h>

namespace fs = std::filesystem;

namespace {

// Turns paths into the slash-separated form the dialogs keep and builds the sorted file and folder
// lists for such a folder. Both listings resolve the folder through plat::resolve_path and read it
// with error codes, so a folder that cannot be opened gives no entries instead of a filesystem
// exception. Joining a name and offering "[..]" rest on the same root test.
bool less_blind(const std::string& a, const std::string& b) {
    return strcasecmp(a.c_str(), b.c_str()) < 0;
}

} // namespace

std::string parmfile_join(const std::string& folder, const std::string& name) {
    return parmfile_is_root(folder) ? "/" + name : folder + "/" + name;
}

std::string parmfile_folder_of(const char* path) {
    char drive[3] = "", folder[1024] = "";
    path_split(path, drive, folder, nullptr, nullptr);
    std::string f = plat::to_slashes(std::string(drive) + folder);
    // The size test keeps a lone "/" whole: "/data/prm/" loses its last slash, "/" stays.
    while (f.size() > 1 && f.back() == '/')
        f.pop_back();
    return f.empty() ? "/" : f;
}

bool parmfile_is_root(const std::string& folder) {
    return folder.empty() || folder == "/";
}

std::string parmfile_parent(const std::string& folder) {
    size_t at = folder.rfind('/');
    // "/data/prm" gives "/data"; "/data" has its slash at 0 and gives "/", not an empty string.
    if (at == std::string::npos || at == 0) return "/";
    return folder.substr(0, at);
}

std::vector<std::string> parmfile_files(const std::string& folder) {
    std::vector<std::string> names;
    std::error_code ec;
    for (fs::directory_iterator it(plat::resolve_path(folder), ec), end; !ec && it != end;
         it.increment(ec))
        if (it->is_regular_file(ec)) names.push_back(it->path().filename().string());
    std::sort(names.begin(), names.end(), less_blind);
    return names;
}

std::vector<std::string> parmfile_folder_entries(const std::string& folder) {
    std::vector<std::string> names;
    std::error_code ec;
    for (fs::directory_iterator it(plat::resolve_path(folder), ec), end; !ec && it != end;
         it.increment(ec)) {
        std::string name = it->path().filename().string();
        if (name.empty() || name[0] == '.' || !it->is_directory(ec)) continue;
        names.push_back("[" + name + "]");
    }
    // The closing bracket takes part in the sort: "[data2]" comes before "[data]", since '2' is
    // less than ']'.
    std::sort(names.begin(), names.end(), less_blind);
    if (!parmfile_is_root(folder)) names.insert(names.begin(), "[..]");
    return names;
}

bool parmfile_plain_name(const std::string& name) {
    return !name.empty() && name != "." && name != ".." &&
           name.find_first_of("/\\") == std::string::npos;
}
