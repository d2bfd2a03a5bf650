// The help adapter: viewer calls to our help window, documents to the
// desktop's opener.
#include "platform/ui/help.h"

#include "platform/ui/detail.h"
#include "platform/ui/resources.h"
#include "platform/ui/window.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QUrl>
#include <dlfcn.h>
#include <mutex>

namespace plat {
namespace {
// Guards both handlers. They are copied out under it and called after it is released, so a handler
// may itself install another one.
std::mutex handler_lock;
std::function<void(const help_call&)> help_handler;
std::function<int(const std::string&)> open_handler;

// False without a user interface, for an empty path or for a file that does not exist; the desktop
// is not asked in those cases.
bool open_with_desktop(const std::string& path) {
    if (!ui_available() || path.empty() || !QFileInfo::exists(QString::fromStdString(path)))
        return false;
    bool ok = false;
    detail::on_ui(
        [&] { ok = QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(path))); });
    return ok;
}
} // namespace

hwnd html_help(hwnd owner, const char* file, unsigned command, uintptr_t data) {
    // The file name is copied and a null one becomes empty, which resolve_help reports as no help
    // file set up.
    help_call call{owner, file ? file : "", command, data, {}, 0};
    // Only for these two commands is data the address of a text. Reading it as one for a topic id
    // would follow a number as a pointer.
    if ((command == hh_display_index || command == hh_alink_lookup) && data)
        call.text = reinterpret_cast<const char*>(data);
    if (command == hh_display_search && data)
        call.query_size = reinterpret_cast<const hh_fts_query*>(data)->struct_size;
    std::function<void(const help_call&)> handler;
    {
        std::lock_guard lock(handler_lock);
        handler = help_handler;
    }
    if (handler)
        handler(call);
    else
        show_help(call);
    return 0;
}

// An installed handler decides the result alone, and it receives an empty string for a null path.
int shell_open(hwnd, const char* path) {
    std::function<int(const std::string&)> handler;
    {
        std::lock_guard lock(handler_lock);
        handler = open_handler;
    }
    std::string p = path ? path : "";
    if (handler) return handler(p);
    return open_with_desktop(p) ? 0 : -1;
}

void set_help_handler(std::function<void(const help_call&)> handler) {
    std::lock_guard lock(handler_lock);
    help_handler = std::move(handler);
}

void set_shell_open_handler(std::function<int(const std::string&)> handler) {
    std::lock_guard lock(handler_lock);
    open_handler = std::move(handler);
}

std::string module_file_name(hinstance instance) {
    // A null instance is answered like the plug-in's own; any other gives an empty name.
    if (instance && instance != plugin_instance()) return {};
    Dl_info info{};
    // Looks up the address of this very function, which gives the file of the module this code is
    // linked into.
    if (!dladdr(reinterpret_cast<void*>(&module_file_name), &info) || !info.dli_fname) return {};
    return QFileInfo(QString::fromUtf8(info.dli_fname)).absoluteFilePath().toStdString();
}

} // namespace plat
