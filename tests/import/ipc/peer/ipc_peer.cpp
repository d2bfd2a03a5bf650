// A second process for the inter-process tests: another application of the
// link, or a peer that misbehaves. Lines go to $FENWOLD_PEER_LOG.
//
//   ipc_peer echo SLOT TO            attaches as SLOT with a window; each
//                                    payload message (WM_APP+200) is fetched
//                                    and sent back to slot TO as WM_APP+201;
//                                    a close request ends it
//   ipc_peer send SLOT MSG SIZE SEED sends a made-up payload of SIZE bytes
//   ipc_peer post SLOT MSG WP LP ... posts raw messages to SLOT's window
//   ipc_peer offset SLOT VALUE       writes VALUE as SLOT's write offset
//   ipc_peer mutex-die NAME          takes the named mutex and is killed
//   ipc_peer shm-orphan NAME         makes named memory and ends holding it
//   ipc_peer window                  makes a window, notes its handle and
//                                    every message; WM_APP+9 kills the
//                                    process, WM_CLOSE ends it
#include "import/ipc/ipc_area.h"
#include "import/ipc/ipc_link.h"
#include "platform/sys/files.h"
#include "platform/sys/named_mutex.h"
#include "platform/sys/shared_memory.h"
#include "platform/ui/application.h"
#include "platform/ui/window.h"
#include "tests/import/ipc/peer/peer_data.h"

#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <span>
#include <string>
#include <vector>

namespace {

using ipc_peer::checksum;
using ipc_peer::made_up;
using ipc_peer::msg_echo;
using ipc_peer::msg_payload;

int echo_to = -1;

void note(const std::string& line) {
    if (const char* path = std::getenv("FENWOLD_PEER_LOG"); path && *path)
        plat::append_file(path, line + "\n");
}

intptr_t echo_proc(plat::hwnd w, unsigned m, uintptr_t wp, intptr_t lp) {
    if (m == msg_payload) {
        char* payload = nullptr;
        int length = 0;
        int rc = ipc_receive(wp, lp, &payload, &length);
        char line[96];
        std::snprintf(line, sizeof line, "got %d %d %08x", rc, length,
                      rc == ipc_ok ? checksum(payload, length) : 0u);
        note(line);
        if (rc == ipc_ok)
            note("echoed " + std::to_string(ipc_send(echo_to, msg_echo, 0, length, payload)));
        std::free(payload);
        return 0;
    }
    if (m == plat::wm_close || m == plat::wm_timer) {
        note("closing");
        ipc_detach();
        plat::destroy_window(w);
        plat::app_quit(0);
        return 0;
    }
    if (ipc_dispatch(w, m, wp, lp, -1)) return 0;
    return plat::def_window_proc(w, m, wp, lp);
}

int echo(int slot, int to) {
    echo_to = to;
    if (!plat::app_start("ipc_peer", true)) return 2;
    plat::register_window_class("IpcPeer", echo_proc);
    plat::hwnd w = plat::create_window("IpcPeer", "peer", 0, 0, 0, 10, 10, 0, 0, nullptr, 0);
    int rc = ipc_attach(w, slot);
    note("attached " + std::to_string(rc));
    plat::set_timer(w, 1, 60000); // never outlive a test run
    return plat::app_run();
}

int send(int slot, unsigned msg, int size, int seed) {
    std::vector<char> bytes = made_up(size, seed);
    int rc = ipc_send(slot, msg, 0, size, bytes.data());
    note("sent " + std::to_string(rc));
    return rc == ipc_ok ? 0 : 1;
}

int post(int slot, char** args, int count) {
    plat::hwnd w = ipc_slot_window(slot);
    for (int i = 0; i + 2 < count; i += 3) {
        auto msg = static_cast<unsigned>(std::strtoul(args[i], nullptr, 0));
        auto wp = static_cast<uintptr_t>(std::strtoull(args[i + 1], nullptr, 0));
        auto lp = static_cast<intptr_t>(std::strtoll(args[i + 2], nullptr, 0));
        plat::post_message(w, msg, wp, lp);
    }
    note("posted");
    return 0;
}

int set_offset(int slot, int32_t value) {
    plat::shm_handle h = plat::shm_open_existing(ipc_area_name(slot));
    if (!h) return 1;
    size_t size = plat::shm_size(h);
    auto* view = static_cast<uint8_t*>(plat::shm_map(h));
    if (!view) return 1;
    ipc_area::set_write_offset(std::span<uint8_t>(view, size), value);
    plat::shm_unmap(view, size);
    plat::shm_close(h);
    note("offset set");
    return 0;
}

int mutex_die(const char* name) {
    plat::mutex_handle m = plat::mutex_open(name);
    if (!m || plat::mutex_wait(m) == plat::wait_result::failed) return 1;
    note("held");
    std::raise(SIGKILL);
    return 0;
}

int shm_orphan(const char* name) {
    bool existed = false;
    plat::shm_handle h = plat::shm_create(name, 4096, &existed);
    if (!h) return 1;
    auto* view = static_cast<char*>(plat::shm_map(h));
    if (view) std::strcpy(view, "left behind");
    note("made");
    std::_Exit(0); // ends holding it, as a crash would
}

intptr_t window_proc(plat::hwnd w, unsigned m, uintptr_t wp, intptr_t lp) {
    if (m == plat::wm_close || m == plat::wm_timer) {
        note("closing");
        plat::destroy_window(w);
        plat::app_quit(0);
        return 0;
    }
    if (m == plat::wm_app + 9) std::raise(SIGKILL);
    if (m >= plat::wm_app) {
        note("msg " + std::to_string(m) + " " + std::to_string(wp) + " " + std::to_string(lp));
        return 0;
    }
    return plat::def_window_proc(w, m, wp, lp);
}

int window() {
    if (!plat::app_start("ipc_peer", true)) return 2;
    plat::register_window_class("PeerWindow", window_proc);
    plat::hwnd w = plat::create_window("PeerWindow", "peer", 0, 0, 0, 10, 10, 0, 0, nullptr, 0);
    char line[32];
    std::snprintf(line, sizeof line, "window %u", w);
    note(line);
    plat::set_timer(w, 1, 60000);
    return plat::app_run();
}

} // namespace

int main(int argc, char** argv) {
    std::string mode = argc > 1 ? argv[1] : "";
    auto arg = [&](int i) { return i < argc ? std::atoi(argv[i]) : 0; };
    if (mode == "echo" && argc == 4) return echo(arg(2), arg(3));
    if (mode == "send" && argc == 6)
        return send(arg(2), static_cast<unsigned>(std::strtoul(argv[3], nullptr, 0)), arg(4),
                    arg(5));
    if (mode == "post" && argc >= 6) return post(arg(2), argv + 3, argc - 3);
    if (mode == "offset" && argc == 4)
        return set_offset(arg(2), static_cast<int32_t>(std::atol(argv[3])));
    if (mode == "mutex-die" && argc == 3) return mutex_die(argv[2]);
    if (mode == "shm-orphan" && argc == 3) return shm_orphan(argv[2]);
    if (mode == "window" && argc == 2) return window();
    std::fprintf(stderr, "ipc_peer: unknown use\n");
    return 2;
}
