#include "host/seeding.h"

#include "display/fills/default_patterns.h"
#include "graphics/cgm/cgm_defaults.h"
#include "graphics/palette/default_palettes.h"
#include "store/base/default_files.h"
#include "store/base/settings.h"
#include "store/base/settings_root.h"
#include "workarea/dictionary/default_data.h"

#include <cctype>
#include <filesystem>

namespace {

std::string setting(const char* key, const char* section = "K47") {
    char value[1024] = "";
    read_sys_ini_key(section, key, "", value, sizeof value);
    return value;
}

bool holds_dictionaries(const std::string& folder) {
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
        std::string ext = entry.path().extension().string();
        for (char& c : ext)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (ext == ".ddx") return true;
    }
    return false;
}

} // namespace

bool seed_user_settings(const std::string& folder, std::string* root, std::string* problem) {
    if (!seed_settings_root(folder, root, problem)) return false;
    // A root made before the help pages were shipped gets them now; pages
    // already there stay as they are. The sample goes only into a new root's
    // import folder, never into one the user keeps files in.
    if (!install_default_files(setting("HELP_PATH", "GENERAL"), "", problem))
        return false;
    std::string dict_folder = setting("DATA_DICT_PATH");
    std::string user_folder = setting("USER_PATH");
    // The user's patterns, in either layout, are never replaced.
    if (!user_folder.empty() && !std::filesystem::exists(user_folder + "/pattern.fll") &&
        !std::filesystem::exists(user_folder + "/pattern.kvo") &&
        !std::filesystem::exists(user_folder + "/pattern.dat")) {
        if (int code = write_default_patterns(user_folder)) {
            *problem = "writing the default fill patterns failed (code " + std::to_string(code) + ")";
            return false;
        }
    }
    if (!dict_folder.empty() && holds_dictionaries(dict_folder)) dict_folder.clear();
    if (!user_folder.empty() && std::filesystem::exists(user_folder + "/crvtype.prm"))
        user_folder.clear();
    if (int code = write_default_data(dict_folder, user_folder)) {
        *problem = "writing the default data failed (code " + std::to_string(code) + ")";
        return false;
    }
    // The palettes the palette code falls back to; palettes already there stay.
    const std::string palette_folder = setting("USER_PATH", "SEISMIC2D3D");
    if (!palette_folder.empty() && !write_default_palettes(palette_folder, false, problem))
        return false;
    // The metafile font list beside the user's patterns and the plot
    // symbols where the symbol code looks; files already there stay.
    const std::string font_folder = setting("USER_PATH");
    if (!font_folder.empty() && !write_default_cgm_fonts(font_folder, problem)) return false;
    const std::string symbol_folder = setting("SYMBOL_PATH", "GENERAL");
    if (!symbol_folder.empty() && !write_default_symbols(symbol_folder, problem)) return false;
    return true;
}
