// What the link's tests share: a settings root and Fenwold home of their
// own (so named areas meet no other test's), the project mode, and a window
// that hands every message to the link first and keeps what reached it.
#pragma once
#include "import/ipc/ipc_link.h"
#include "platform/sys/registry.h"
#include "platform/sys/shared_memory.h"
#include "platform/testing/ui_driver.h"
#include "platform/ui/window.h"
#include "store/base/errors.h"
#include "tests/support/settings_root.h"
#include "workarea/list/project_mode.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace ipc_test {

struct received {
    unsigned message;
    uintptr_t wparam;
    intptr_t lparam;
    int fetched = 0; // ipc_receive's answer for payload messages
    std::vector<char> payload;
};

// Messages that carry a payload in these tests.
inline bool carries_payload(unsigned m) {
    return m == 0x8000 + 200 || m == 0x8000 + 201;
}

inline std::vector<received>& inbox() {
    static std::vector<received> messages;
    return messages;
}

inline int cancel_command = 2; // what a close request posts: IDCANCEL

inline intptr_t recording_proc(plat::hwnd w, unsigned m, uintptr_t wp, intptr_t lp) {
    if (m >= plat::wm_app || m == plat::wm_command || m == plat::wm_close) {
        received r{m, wp, lp, 0, {}};
        if (carries_payload(m)) {
            char* data = nullptr;
            int length = 0;
            r.fetched = ipc_receive(wp, lp, &data, &length);
            if (data) r.payload.assign(data, data + length);
            std::free(data);
        }
        inbox().push_back(std::move(r));
    }
    if (ipc_dispatch(w, m, wp, lp, cancel_command)) return 0;
    if (m == plat::wm_close) return 0;
    return plat::def_window_proc(w, m, wp, lp);
}

inline size_t count_of(unsigned message) {
    size_t n = 0;
    for (auto& r : inbox())
        n += r.message == message;
    return n;
}

// Whether a slot's area exists: its application takes part in the link.
inline bool area_exists(int slot) {
    plat::shm_handle h = plat::shm_open_existing(ipc_area_name(slot));
    if (h) plat::shm_close(h);
    return h != nullptr;
}

class link_fixture : public ::testing::Test {
  public:
    static plat::hwnd make_window() {
        return plat::create_window("IpcTestWindow", "ipc test", 0, 0, 0, 10, 10, 0, 0, nullptr, 0);
    }

  protected:
    void SetUp() override {
        plat::testing::start_ui();
        inbox().clear();
        cancel_command = 2;
        err_clear();
        set_mode("1");
        plat::register_window_class("IpcTestWindow", recording_proc);
        window_ = make_window();
    }
    void TearDown() override {
        ipc_detach();
        plat::destroy_window(window_);
    }
    static void set_mode(const char* mode) {
        plat::reg_set_string(plat::hive::current_user, project_mode_key, project_mode_value, mode);
    }
    static void set_hub_program(const std::string& path) {
        plat::reg_set_string(plat::hive::local_machine,
                             "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\quenlit.exe",
                             "@", path);
    }
    std::string file(const std::string& name) const { return root_.root() + "User/" + name; }

    fwtest::temp_settings_root root_;
    plat::hwnd window_ = 0;
};

} // namespace ipc_test
