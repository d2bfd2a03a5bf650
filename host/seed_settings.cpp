// fenwold-seed: makes sure this user has a settings root. When the registry
// names none, or one that is not there, a default root is made under the
// Fenwold home folder and registered. The root's data-dictionary folder and
// user folder then get the default dictionaries and curve type list, unless
// they already hold their own. Run by ./setup; safe to run again.
#include "store/settings.h"
#include "store/settings_root.h"
#include "workarea/default_data.h"

#include <cstdio>
#include <filesystem>
#include <string>

namespace {

std::string setting(const char* key) {
    char value[1024] = "";
    read_sys_ini_key("K47", key, "", value, sizeof value);
    return value;
}

bool holds_dictionaries(const std::string& folder) {
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
        std::string ext = entry.path().extension().string();
        for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (ext == ".ddx") return true;
    }
    return false;
}

} // namespace

int main(int argc, char** argv) {
    std::string folder = argc > 1 ? argv[1] : "";
    std::string root, problem;
    if (!seed_settings_root(folder, &root, &problem)) {
        std::fprintf(stderr, "fenwold-seed: %s\n", problem.c_str());
        return 1;
    }
    std::string dict_folder = setting("DATA_DICT_PATH");
    std::string user_folder = setting("USER_PATH");
    if (!dict_folder.empty() && holds_dictionaries(dict_folder)) dict_folder.clear();
    if (!user_folder.empty() && std::filesystem::exists(user_folder + "/crvtype.prm"))
        user_folder.clear();
    if (int code = write_default_data(dict_folder, user_folder)) {
        std::fprintf(stderr, "fenwold-seed: writing the default data failed (code %d)\n", code);
        return 1;
    }
    std::printf("Settings root: %s\n", root.c_str());
    return 0;
}
