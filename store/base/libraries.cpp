/*
 * Loads modules and finds functions in them by name through the platform layer, and can tell the
 * user of a failure in a message box. The handle that load_library stores is what load_function
 * takes as its library, so the load comes first. Both return 1 or 0 whether or not a box is shown.
 */
#include "store/base/libraries.h"

#include "platform/sys/library.h"
#include "platform/ui/message_box.h"

#include <cstdio>

namespace {

constexpr size_t text_size = 104; // 103 characters; long names are cut

void tell(plat::hwnd owner, const char* text, const char* caption) {
    plat::message_box(owner, text, caption, plat::mb_ok | plat::mb_iconinformation);
}

} // namespace

int load_library(plat::hwnd owner, const char* name, void** handle, int show) {
    long error = 0;
    void* module = plat::load_module(name ? name : "", &error);
    // Stored before the result is tested, so a failed load also overwrites an old handle.
    if (handle) *handle = module;
    if (module) return 1;
    if (show) {
        char text[text_size];
        std::snprintf(text, sizeof text, "Error: Cannot load %s Library. Number %ld", name ? name : "",
                      error);
        tell(owner, text, "Load Library");
    }
    return 0;
}

int load_function(plat::hwnd owner, void* library, const char* name, void** function, int show) {
    char text[text_size];
    // Leaves before *function is written, whereas a failed lookup below stores the null result.
    if (!library) {
        if (show) {
            std::snprintf(text, sizeof text, "Error: Cannot load %s Function. (Library not loaded)",
                          name ? name : "");
            tell(owner, text, "Load function");
        }
        return 0;
    }
    long error = 0;
    void* f = plat::module_function(library, name, &error);
    if (function) *function = f;
    if (f) return 1;
    if (show) {
        std::snprintf(text, sizeof text, "Error: Cannot load %s Function. Number %ld", name ? name : "",
                      error);
        tell(owner, text, "Load function");
    }
    return 0;
}
