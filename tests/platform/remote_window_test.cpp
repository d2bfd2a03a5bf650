// Windows of another process: reached by posting, tested for life, and dead
// once their process ends, however it ends.
#include "platform/testing/ui_driver.h"
#include "platform/ui/remote_windows.h"
#include "platform/ui/window.h"
#include "tests/support/peer_process.h"
#include "tests/support/scratch.h"

#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>

namespace {
using namespace plat;

// Takes the number from a line such as "window 65536", where 7 is the length of "window ". An
// empty line gives 0, which the tests treat as no window.
hwnd handle_from(const std::string& line) {
    return line.empty() ? 0 : static_cast<hwnd>(std::strtoul(line.c_str() + 7, nullptr, 10));
}

TEST(RemoteWindows, PostingAcrossProcessesKeepsEveryWord) {
    plat::testing::start_ui();
    fwtest::scratch_dir dir;
    fwtest::peer_process peer(FENWOLD_IPC_PEER, {"window"}, dir.file("peer.log"));
    hwnd w = handle_from(peer.wait_line("window "));
    ASSERT_NE(w, 0u);
    EXPECT_TRUE(is_window(w));
    // The first word fills 48 bits and the second is negative, so a transport that cut words to 32
    // bits or lost the sign would fail.
    EXPECT_TRUE(post_message(w, wm_app + 5, uintptr_t(0xFFFFFFFFFFFFull), -7));
    EXPECT_TRUE(post_message(w, wm_app + 6, 1, 2));
    EXPECT_EQ(peer.wait_line("msg " + std::to_string(wm_app + 6)), "msg 32774 1 2");
    EXPECT_EQ(peer.lines().at(1), "msg 32773 281474976710655 -7") << "order and values kept";

    EXPECT_TRUE(post_message(w, wm_close, 0, 0));
    EXPECT_EQ(peer.wait_exit(), 0);
    EXPECT_FALSE(is_window(w));
    EXPECT_FALSE(post_message(w, wm_app + 5, 0, 0));
}

TEST(RemoteWindows, WindowOfAKilledProcessIsDead) {
    plat::testing::start_ui();
    fwtest::scratch_dir dir;
    fwtest::peer_process peer(FENWOLD_IPC_PEER, {"window"}, dir.file("peer.log"));
    hwnd w = handle_from(peer.wait_line("window "));
    ASSERT_NE(w, 0u);
    EXPECT_TRUE(post_message(w, wm_app + 9, 0, 0));
    // Signal 9 cannot be caught, so the peer has no chance to withdraw its window; the checks
    // below must notice the death themselves.
    EXPECT_EQ(peer.wait_exit(), 128 + 9);
    EXPECT_FALSE(is_window(w));
    EXPECT_FALSE(post_message(w, wm_app + 5, 0, 0));
}

TEST(RemoteWindows, OwnWindowsArePublishedUntilDestroyed) {
    plat::testing::start_ui();
    register_window_class("RemoteWindowsTest", [](hwnd w, unsigned m, uintptr_t wp, intptr_t lp) {
        return def_window_proc(w, m, wp, lp);
    });
    hwnd w = create_window("RemoteWindowsTest", "", 0, 0, 0, 10, 10, 0, 0, nullptr, 0);
    ASSERT_NE(w, 0u);
    char name[16];
    // The link is named after the handle in eight hex digits, padded with zeros.
    std::snprintf(name, sizeof name, "%08x", w);
    namespace fs = std::filesystem;
    fs::path link = fs::path(detail::published_windows_folder()) / name;
    EXPECT_TRUE(fs::is_symlink(link));
    destroy_window(w);
    // is_symlink looks at the link itself, so one left behind is noticed even if its target is
    // gone.
    EXPECT_FALSE(fs::is_symlink(link));
    EXPECT_FALSE(is_window(w));
}

} // namespace
