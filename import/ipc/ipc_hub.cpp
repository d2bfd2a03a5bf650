// Starting the hub application (slot 0) for the first application that
// attaches. The hub is found through its App Paths entry in the registry,
// else as "quenlit" in GENERAL/PROGRAM_PATH, and started directly with an
// argument vector. The attacher then waits, at most ten seconds, until the
// hub has taken part in the link (its area names a living window) or ended.
#include "import/ipc/ipc_area.h"
#include "import/ipc/ipc_internal.h"
#include "import/ipc/ipc_link.h"

#include "platform/sys/files.h"
#include "platform/sys/process.h"
#include "platform/sys/registry.h"
#include "platform/ui/window.h"
#include "store/base/settings.h"

#include <chrono>
#include <cstring>
#include <span>
#include <string>
#include <thread>

namespace {

constexpr const char* hub_app_paths_key =
    "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\quenlit.exe";
// The registry's unnamed (default) value of a key.
constexpr const char* default_value = "@";
constexpr int hub_ready_ms = 10000;

// The hub program, or empty when none is configured.
std::string hub_program() {
    std::string path;
    if (plat::reg_get_string(plat::hive::local_machine, hub_app_paths_key, default_value, path) &&
        !path.empty() && path.size() < static_cast<size_t>(ipc_path_size) &&
        plat::path_exists(path))
        return path;
    char folder[ipc_path_size] = "NULL";
    ipc_read_setting("GENERAL", "PROGRAM_PATH", "NULL", folder, ipc_path_size);
    if (std::strcmp(folder, "NULL") == 0) return {};
    ipc_norm_folder(folder);
    return std::string(folder) + "quenlit";
}

// Waits until the hub's area names a living window, the hub ends, or the
// time is up. The hub's area is the one we hold open meanwhile.
void wait_until_ready(plat::shm_handle hub, long pid) {
    size_t size = plat::shm_size(hub);
    auto* view = size >= static_cast<size_t>(ipc_area::size)
                     ? static_cast<uint8_t*>(plat::shm_map(hub))
                     : nullptr;
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(hub_ready_ms);
    bool ended = false;
    while (std::chrono::steady_clock::now() < until) {
        if (view) {
            plat::hwnd w = ipc_area::get_owner(std::span<const uint8_t>(view, size));
            if (w && plat::is_window(w)) break;
        }
        if (plat::wait_program(pid, 0) != -2) {
            ended = true;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (view) plat::shm_unmap(view, size);
    // The hub outlives this wait; its end is collected when it comes.
    if (!ended) std::thread([pid] { plat::wait_program(pid, -1); }).detach();
}

} // namespace

int ipc_start_hub() {
    bool existed = false;
    plat::shm_handle hub = plat::shm_create(ipc_area_name(ipc_hub_slot), ipc_area::size, &existed);
    if (!hub) return ipc_ok; // nothing to tell; nothing is started
    if (!existed) {
        std::string program = hub_program();
        long pid = program.empty() ? -1 : plat::start_program(program, {});
        if (pid < 0) {
            plat::shm_close(hub);
            return ipc_no_folder_or_hub;
        }
        wait_until_ready(hub, pid);
    }
    plat::shm_close(hub);
    return ipc_ok;
}
