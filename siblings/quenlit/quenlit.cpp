// quenlit stand-in: the hub application of the inter-process link.
//
//   quenlit              runs the hub: attaches as slot 0 with a hidden
//                        window and records every message of the link it
//                        receives, one line each, until asked to close.
//   quenlit --close N    asks the application of slot N to close and ends.
//
// The record goes to the file named by $QUENLIT_LOG, else to quenlit.log in
// the IPC folder. Lines: "attached <result>", "attach <slot>", "report
// <slot>", "detach <slot>", "command", "data <length> <checksum>" (a payload
// message, number WM_APP+200), "close-request <slot> <result>", "closing".
//
// $QUENLIT_CLOSE lists slots (comma-separated) that the hub asks to close as
// soon as they report their attach; $QUENLIT_LIFETIME (seconds) ends the hub
// after that time whatever happens, so a forgotten hub does not linger.
#include "import/ipc/ipc_link.h"

#include "platform/sys/files.h"
#include "platform/ui/application.h"
#include "platform/ui/window.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <sstream>
#include <string>

namespace {

constexpr unsigned hub_msg_data = 0x8000 + 200;
constexpr uintptr_t lifetime_timer = 1;

std::string log_path() {
    if (const char* path = std::getenv("QUENLIT_LOG"); path && *path) return path;
    char folder[ipc_path_size];
    if (ipc_get_path(folder) != ipc_ok) return {};
    return std::string(folder) + "quenlit.log";
}

void note(const std::string& line) {
    static const std::string path = log_path();
    if (!path.empty()) plat::append_file(path, line + "\n");
}

std::set<uintptr_t> slots_to_close() {
    std::set<uintptr_t> out;
    const char* list = std::getenv("QUENLIT_CLOSE");
    std::stringstream in(list ? list : "");
    for (std::string item; std::getline(in, item, ',');)
        if (!item.empty()) out.insert(std::strtoul(item.c_str(), nullptr, 10));
    return out;
}

// FNV-1a of a payload, to tell payloads apart in the record.
uint32_t checksum(const char* data, int length) {
    uint32_t h = 2166136261u;
    for (int i = 0; i < length; ++i)
        h = (h ^ static_cast<uint8_t>(data[i])) * 16777619u;
    return h;
}

void record_payload(uintptr_t wparam, intptr_t lparam) {
    char* payload = nullptr;
    int length = 0;
    int rc = ipc_receive(wparam, lparam, &payload, &length);
    char line[96];
    if (rc == ipc_ok)
        std::snprintf(line, sizeof line, "data %d %08x", length, checksum(payload, length));
    else
        std::snprintf(line, sizeof line, "data refused %d", rc);
    std::free(payload);
    note(line);
}

void close_down(plat::hwnd window) {
    note("closing");
    ipc_detach();
    plat::destroy_window(window);
    plat::app_quit(0);
}

intptr_t hub_proc(plat::hwnd w, unsigned m, uintptr_t wp, intptr_t lp) {
    switch (m) {
    case ipc_msg_attach:
        note("attach " + std::to_string(wp));
        break;
    case ipc_msg_detach:
        note("detach " + std::to_string(wp));
        break;
    case ipc_msg_command:
        note("command");
        break;
    case ipc_msg_report: {
        note("report " + std::to_string(wp));
        static const std::set<uintptr_t> close = slots_to_close();
        if (close.count(wp)) {
            int rc = ipc_send(static_cast<int>(wp), ipc_msg_command, 0, 0, nullptr);
            note("close-request " + std::to_string(wp) + " " + std::to_string(rc));
        }
        return 0;
    }
    case hub_msg_data:
        record_payload(wp, lp);
        return 0;
    case plat::wm_timer:
        if (wp == lifetime_timer) close_down(w);
        return 0;
    case plat::wm_close:
        close_down(w);
        return 0;
    default:
        break;
    }
    // A close request becomes WM_CLOSE to this window.
    if (ipc_dispatch(w, m, wp, lp, -1)) return 0;
    return plat::def_window_proc(w, m, wp, lp);
}

int run_hub() {
    if (!plat::app_start("quenlit", true)) return 2;
    plat::register_window_class("QuenlitHub", hub_proc);
    plat::hwnd window =
        plat::create_window("QuenlitHub", "quenlit", 0, 0, 0, 10, 10, 0, 0, nullptr, 0);
    if (!window) return 2;
    int rc = ipc_attach(window, ipc_hub_slot);
    note("attached " + std::to_string(rc));
    if (rc != ipc_ok && rc != ipc_broadcast_failed) return 1;
    if (const char* life = std::getenv("QUENLIT_LIFETIME"); life && std::atoi(life) > 0)
        plat::set_timer(window, lifetime_timer, static_cast<unsigned>(std::atoi(life)) * 1000u);
    return plat::app_run();
}

// Asks the application of a slot to close: 0 when its window was reached.
int close_request(int slot) {
    plat::hwnd window = ipc_slot_window(slot);
    if (!window || !plat::is_window(window)) return 1;
    return ipc_send(slot, ipc_msg_command, 0, 0, nullptr) == ipc_ok ? 0 : 1;
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "--close") == 0) return close_request(std::atoi(argv[2]));
    if (argc != 1) {
        std::fprintf(stderr, "usage: quenlit [--close slot]\n");
        return 2;
    }
    return run_hub();
}
