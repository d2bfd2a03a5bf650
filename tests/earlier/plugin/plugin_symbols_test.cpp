// The earlier build's plug-in as a host and a linker see it: it exports
// import_fenwold alone, and carries none of the code that build leaves out.
#include "platform/sys/library.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <string>

namespace {

// The output of the symbol lister on files (by default the plug-in).
std::string symbols(const std::string& options, const std::string& files = std::string("'") + FENWOLD_EARLIER_PLUGIN + "'") {
    const std::string command = std::string(FENWOLD_NM) + " " + options + " " + files + " 2>/dev/null";
    std::string text;
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
        std::array<char, 4096> chunk{};
        size_t n = 0;
        while ((n = std::fread(chunk.data(), 1, chunk.size(), pipe)) > 0) text.append(chunk.data(), n);
        ::pclose(pipe);
    }
    return text;
}

TEST(EarlierPlugin, LoadsByNameAndExportsOnlyTheImportEntry) {
    long error = 0;
    plat::module_handle plugin = plat::load_module(FENWOLD_EARLIER_PLUGIN, &error);
    ASSERT_NE(plugin, nullptr) << "error " << error;
    EXPECT_NE(plat::module_function(plugin, "import_fenwold", &error), nullptr);
    for (const char* hidden : {"err_set", "read_sys_ini_key", "tz_comp", "readsegy"})
        EXPECT_EQ(plat::module_function(plugin, hidden, &error), nullptr) << hidden;
    plat::free_module(plugin);

    const std::string exported = symbols("-D --defined-only --format=just-symbols");
    EXPECT_EQ(exported.find("import_fenwold"), exported.rfind("import_fenwold")) << exported;
    for (const char* line : {"err_set\n", "readsegy\n"}) EXPECT_EQ(exported.find(line), std::string::npos) << line;
}

// The plug-in and the earlier build's libraries it is linked from.
TEST(EarlierPlugin, LinksNothingOfWhatThatBuildLeavesOut) {
    const std::string all = symbols("-C --defined-only") + symbols("-C --defined-only", FENWOLD_EARLIER_LIBS);
    ASSERT_NE(all.find("readsegy("), std::string::npos) << "the lister must see the plug-in's own symbols";
    ASSERT_NE(all.find("tz_comp("), std::string::npos) << "and those of the libraries";
    ASSERT_NE(all.find("ipc_area_name("), std::string::npos);
    const char* absent[] = {
        "set_palette(", "SetPalette(", "start_palette_paint(",             // palettes
        "new_combo_bitmap(", "create_combo_bitmap(",                     // combo bitmaps
        "draw_color_trace(", "draw_smooth_color_trace(", "panel_colour(", // colour rasters
        "read_prestack_index(", "prestack_read_curves(",                 // pre-stack index files
        "load_horizons(", "draw_horizons(",                              // horizon files
        "ipc_link_bind(", "ipc_link_send_pos(",                          // the data-management link
        "trace_amp_range(",                                              // the colour displays' range
    };
    for (const char* name : absent) EXPECT_EQ(all.find(name), std::string::npos) << name;
}

} // namespace
