// Pictures of the earlier build's dialogs, kept under the build's plots
// folder for a person to look at.
#pragma once
#include "platform/testing/ui_driver.h"

#include <filesystem>
#include <string>

namespace fwtest {

inline std::string keep_picture(plat::testing::dialog_driver& d, const std::string& name) {
    const std::string png = d.save_png(name);
    if (png.empty()) return png;
    const std::filesystem::path folder = std::filesystem::path(FENWOLD_PLOT_DIR) / "legacy";
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    const std::filesystem::path kept = folder / (name + ".png");
    std::filesystem::copy_file(png, kept, std::filesystem::copy_options::overwrite_existing, ec);
    return ec ? std::string() : kept.string();
}

} // namespace fwtest
