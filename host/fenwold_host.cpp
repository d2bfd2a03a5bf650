// fenwold-host: a minimal host of the import plug-in, as the suite's own
// host would run it. It makes the user interface, makes sure a settings
// root exists (seeding a default one on the first run), loads the plug-in
// "fenwold" by name (with --earlier the earlier build's plug-in,
// "fenwold_earlier"), and calls its export on the work-area folder given;
// with --sample, a folder that is not there yet is made first as a copy of
// the sample work area named.
//
//   fenwold-host [--earlier] [--sample <sample work area>] <work-area folder>
//
// Exit status: 0 when the import dialog ran and closed, 1 when it could not
// run (no display, no settings root, the plug-in or its export missing).
#include "host/sample_copy.h"
#include "host/seeding.h"
#include "platform/sys/process.h"
#include "platform/types.h"
#include "platform/ui/application.h"
#include "store/base/libraries.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

using import_fn = int (*)(plat::hwnd, const char*);

int fail(const std::string& text) {
    std::fprintf(stderr, "fenwold-host: %s\n", text.c_str());
    return 1;
}

// Whether the toolkit's platform draws no window anywhere: the dialog then
// runs where nobody can see it.
bool shows_nothing(const char* platform) {
    const std::string name = platform ? std::string(platform).substr(0, std::string(platform).find(':')) : "";
    return name == "offscreen" || name == "minimal";
}

// What to set when the user interface finds no display to draw on.
std::string no_display() {
    std::string named;
    for (const char* variable : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"}) {
        const char* value = std::getenv(variable);
        if (!value || !*value) continue;
        named += (named.empty() ? "" : ", ") + std::string(variable) + "=" + value;
        if (variable == std::string("QT_QPA_PLATFORM")) break; // the others are not asked then
    }
    return "no display" + (named.empty() ? std::string() : " can be opened (" + named + ")") +
           ": set DISPLAY to a running X display (or WAYLAND_DISPLAY to a Wayland one), or "
           "QT_QPA_PLATFORM=offscreen to run without one";
}

} // namespace

int main(int argc, char** argv) {
    int next = 1;
    const bool earlier = next < argc && std::string(argv[next]) == "--earlier";
    next += earlier;
    const bool from_sample = next < argc && std::string(argv[next]) == "--sample";
    const char* sample = from_sample && next + 1 < argc ? argv[next + 1] : nullptr;
    next += from_sample ? 2 : 0;
    if (next != argc - 1)
        return fail("usage: fenwold-host [--earlier] [--sample <sample work area>] <work-area folder>");
    const char* given = argv[next];
    const std::string plugin_name = earlier ? "fenwold_earlier" : "fenwold";
    std::error_code ec;
    std::string folder = std::filesystem::absolute(given, ec).lexically_normal().string();

    // The display first: without one nothing is made, the sample's copy
    // neither.
    const char* platform = std::getenv("QT_QPA_PLATFORM");
    if (!plat::app_start("fenwold-host", false)) return fail(no_display());

    if (sample && !ec) {
        bool made = false;
        std::string problem;
        if (!copy_sample_work_area(sample, folder, &made, &problem)) return fail(problem);
        if (made) std::printf("Made your copy of the sample work area: %s\n", folder.c_str());
    }
    if (ec || !std::filesystem::is_directory(folder))
        return fail("the work-area folder " + std::string(given) + " does not exist");
    if (folder.size() > 1023) return fail("the work-area folder's path is longer than 1023 characters");

    std::string root, problem;
    if (!seed_user_settings("", &root, &problem)) return fail(problem);

    void* plugin = nullptr;
    void* function = nullptr;
    if (!load_library(0, plugin_name.c_str(), &plugin, 1))
        return fail("the plug-in " + plugin_name + " cannot be loaded");
    if (!load_function(0, plugin, "import_fenwold", &function, 1) || !function)
        return fail("the plug-in has no import_fenwold");
    if (shows_nothing(platform))
        std::printf("The import dialog is open without a display (QT_QPA_PLATFORM=%s): nothing of it can be seen.\n"
                    "End it with Ctrl+C, or kill %ld from another terminal.\n",
                    platform, plat::current_process_id());
    std::fflush(stdout);
    int result = reinterpret_cast<import_fn>(function)(0, folder.c_str());
    std::printf("import_fenwold returned %d\n", result);
    return 0;
}
