// The link between real processes: payloads both ways through the shared
// area and packet files, the hub started on the first attach and asking a
// dialog to close, a killed holder of a slot's mutex, and a peer that posts
// nonsense.
#include "platform/ui/dialog.h"
#include "store/base/settings.h"
#include "tests/import/ipc/ipc_fixture.h"
#include "tests/import/ipc/peer/peer_data.h"
#include "tests/support/peer_process.h"

#include <filesystem>
#include <string>
#include <vector>

namespace {
using namespace ipc_test;
using fwtest::peer_process;
using fwtest::wait_until;
namespace fs = std::filesystem;

using IpcProcesses = link_fixture;

// The checksum as eight hexadecimal digits, the form in which the peer logs it, so that a log line
// can be compared as text.
std::string hex_checksum(const std::vector<char>& p) {
    char text[16];
    std::snprintf(text, sizeof text, "%08x",
                  ipc_peer::checksum(p.data(), static_cast<int>(p.size())));
    return text;
}

TEST_F(IpcProcesses, PayloadsTravelBothWays) {
    ASSERT_EQ(ipc_attach(window_, 23), ipc_ok);
    peer_process peer(FENWOLD_IPC_PEER, {"echo", "24", "23"}, file("peer.log"));
    // The peer must have joined before anything is sent to slot 24, since a send to an absent
    // application is dropped without an error.
    ASSERT_EQ(peer.wait_line("attached"), "attached 1");
    ASSERT_TRUE(wait_until([] { return count_of(ipc_msg_attach) == 1; }));
    EXPECT_EQ(inbox()[0].wparam, 24u);
    EXPECT_EQ(ipc_slot_alive(24), 1);

    // Small and large ones, then enough of one size to go round the area.
    std::vector<int> sizes = {1, 100, 8192, 8193, 100000};
    // Nine times 8000 is 72000 bytes, more than the ring of 65528 holds, so at least one payload
    // wraps in the peer's area and one echo in ours.
    sizes.insert(sizes.end(), 9, 8000);
    for (size_t i = 0; i < sizes.size(); ++i) {
        std::vector<char> p = ipc_peer::made_up(sizes[i], static_cast<int>(i));
        ASSERT_EQ(ipc_send(24, ipc_peer::msg_payload, 0, sizes[i], p.data()), ipc_ok);
        // One payload is under way at a time, so the last inbox entry is the echo of this one.
        ASSERT_TRUE(wait_until([&] { return count_of(ipc_peer::msg_echo) == i + 1; })) << sizes[i];
        const received& echo = inbox().back();
        EXPECT_EQ(echo.fetched, ipc_ok);
        EXPECT_EQ(echo.payload, p) << "payload " << i << " of " << sizes[i] << " bytes";
        // The lparam tells which way the payload took: 8192 bytes still go through the area and
        // keep their length there, while 8193 go through a packet file and give 0.
        EXPECT_EQ(echo.lparam, sizes[i] > 8192 ? 0 : sizes[i]) << "area or packet file";
        EXPECT_EQ(peer.count("got 1 " + std::to_string(sizes[i]) + " " + hex_checksum(p)), 1);
    }
    // The peer may log an echo after it has already reached us, so the lines are waited for
    // instead of counted at once.
    EXPECT_TRUE(
        wait_until([&] { return peer.count("echoed 1") == static_cast<int>(sizes.size()); }));

    // The close request carries no payload. The peer answers it by leaving: it exits with 0, its
    // detach reaches us and its area disappears.
    ASSERT_EQ(ipc_send(24, ipc_msg_command, 0, 0, nullptr), ipc_ok);
    EXPECT_EQ(peer.wait_exit(), 0);
    ASSERT_TRUE(wait_until([] { return count_of(ipc_msg_detach) == 1; }));
    EXPECT_EQ(ipc_slot_alive(24), 0);
    EXPECT_FALSE(area_exists(24));
    EXPECT_TRUE(fs::is_empty(root_.root() + "ipc")) << "every packet file was read and removed";
}

// A dialog that takes part in the link as the import dialog does.
int dialog_attach_result = 0;
// The link sees a message before the dialog does. A close request is turned into a posted cancel
// command, which comes back through this procedure as an ordinary wm_command and ends the dialog.
intptr_t linked_dialog(plat::hwnd d, unsigned m, uintptr_t wp, intptr_t lp) {
    if (m == plat::wm_initdialog) {
        dialog_attach_result = ipc_attach(d, ipc_fenwold_slot);
        return 1;
    }
    if (ipc_dispatch(d, m, wp, lp, plat::idc_cancel)) return 1;
    if (m == plat::wm_command && plat::loword(wp) == plat::idc_cancel) {
        plat::end_dialog(d, plat::idc_cancel);
        return 1;
    }
    return 0;
}

TEST_F(IpcProcesses, HubStartsAndItsCloseRequestEndsTheDialog) {
    set_hub_program(FENWOLD_QUENLIT);
    // The environment is set before the attach because the hub started by it inherits these
    // values. QUENLIT_CLOSE names slot 16, the one the hub asks to close.
    setenv("QUENLIT_LOG", file("quenlit.log").c_str(), 1);
    setenv("QUENLIT_CLOSE", "16", 1);
    setenv("QUENLIT_LIFETIME", "60", 1);
    fwtest::log_lines hub_log(file("quenlit.log"));

    static constexpr plat::control_template controls[] = {
        plat::ctl::pushbutton(plat::idc_cancel, "Close", 6, 6, 40, 14),
    };
    static constexpr plat::dialog_template linked{
        "LINKED", "Linked", 0, 0, 100, 40, plat::ds_modalframe | plat::ws_caption, 8, controls};
    // The driver does nothing, so the dialog can end only through the hub's close request.
    plat::testing::on_next_dialog([](plat::testing::dialog_driver&) {});
    intptr_t ended = plat::dialog_box_indirect(nullptr, linked, 0, linked_dialog, 0);
    EXPECT_EQ(dialog_attach_result, ipc_ok);
    EXPECT_EQ(ended, plat::idc_cancel);
    // The dialog procedure does not detach, so the process is still attached after the dialog has
    // gone and leaves here.
    EXPECT_EQ(ipc_detach(), ipc_ok);
    EXPECT_EQ(ipc_detach(), ipc_not_attached);
    // The hub writes its log on its own time. Once the detach line is there, the earlier lines can
    // be counted without waiting.
    EXPECT_EQ(hub_log.wait_line("detach 16"), "detach 16");
    EXPECT_EQ(hub_log.count("attached 1"), 1);
    EXPECT_EQ(hub_log.count("report 16"), 1);
    EXPECT_EQ(hub_log.count("close-request 16 1"), 1);

    // The hub runs now: a second attach reports to it without starting another.
    ASSERT_EQ(ipc_attach(window_, ipc_fenwold_slot), ipc_ok);
    // The new report makes the hub ask slot 16 to close again, and this time the request reaches
    // window_ as a command.
    ASSERT_TRUE(wait_until([] { return count_of(plat::wm_command) == 1; }));
    EXPECT_EQ(inbox().back().wparam, static_cast<uintptr_t>(plat::idc_cancel));
    // Still one attached line, so no second hub was started, while the report count has gone up to
    // 2.
    EXPECT_EQ(hub_log.count("attached"), 1);
    EXPECT_EQ(hub_log.count("report 16"), 2);
    EXPECT_EQ(ipc_detach(), ipc_ok);

    // A close request to the hub ends it, and its slot is free.
    ASSERT_EQ(ipc_send(ipc_hub_slot, ipc_msg_command, 0, 0, nullptr), ipc_ok);
    EXPECT_EQ(hub_log.wait_line("closing"), "closing");
    EXPECT_TRUE(wait_until([] { return !area_exists(ipc_hub_slot); }));
}

TEST_F(IpcProcesses, OneShotCloseRequestFromTheHubProgram) {
    ASSERT_EQ(ipc_attach(window_, 23), ipc_ok);
    peer_process closer(FENWOLD_QUENLIT, {"--close", "23"}, file("quenlit.log"), "QUENLIT_LOG");
    EXPECT_EQ(closer.wait_exit(), 0);
    ASSERT_TRUE(wait_until([] { return count_of(plat::wm_command) == 1; }));
    // Nobody holds slot 7, so the program finds no window to ask and says so with exit code 1.
    peer_process nobody(FENWOLD_QUENLIT, {"--close", "7"}, file("quenlit.log"), "QUENLIT_LOG");
    EXPECT_EQ(nobody.wait_exit(), 1);
}

TEST_F(IpcProcesses, KilledHolderOfTheMutexDoesNotHangTheNextSender) {
    ASSERT_EQ(ipc_attach(window_, 23), ipc_ok);
    peer_process holder(FENWOLD_IPC_PEER, {"mutex-die", "HVX+AndrovelMutex"}, file("holder.log"));
    // 128 + 9 is an end by signal 9: the holder had no chance to release the mutex of slot 23.
    EXPECT_EQ(holder.wait_exit(), 128 + 9);
    EXPECT_EQ(holder.count("held"), 1);

    peer_process sender(FENWOLD_IPC_PEER,
                        {"send", "23", std::to_string(ipc_peer::msg_payload), "500", "7"},
                        file("sender.log"));
    // The sender has to take the mutex left behind by the dead holder. The limit makes a hang show
    // up as a failure.
    EXPECT_EQ(sender.wait_exit(15000), 0);
    ASSERT_TRUE(wait_until([] { return count_of(ipc_peer::msg_payload) == 1; }));
    EXPECT_EQ(inbox().back().fetched, ipc_ok);
    // made_up gives the same bytes for the same size and number in both processes, so the payload
    // can be rebuilt here for comparison.
    EXPECT_EQ(inbox().back().payload, ipc_peer::made_up(500, 7));
}

TEST_F(IpcProcesses, NonsenseFromAnotherProcessIsDropped) {
    ASSERT_EQ(ipc_attach(window_, 23), ipc_ok);
    std::string folder = root_.root() + "ipc/";
    std::string secret = root_.root() + "secret.txt";
    fwtest::write_bytes(secret, std::string("\x03\0\0\0abc", 7));
    // The header bytes 00 CA 9A 3B claim a length of 0x3B9ACA00, 1000000000, with only ten bytes
    // behind it. The explicit count keeps the leading zero byte.
    fwtest::write_bytes(folder + "0000abcd.ipc", std::string("\x00\xCA\x9A\x3B", 4) + "0123456789");
    fs::create_symlink(secret, folder + "0000ABCE.ipc");
    // A single byte is too short for the four-byte length, so this packet fails while its header
    // is read.
    fwtest::write_bytes(folder + "0000abcf.ipc", "\x05");

    const unsigned payload = ipc_peer::msg_payload;
    struct {
        unsigned message;
        const char* wparam;
        const char* lparam;
        int fetched; // for payload messages
    } posts[] = {
        {payload, "65529", "10", ipc_bad_message},
        {payload, "0", "8193", ipc_bad_message},
        {payload, "0", "-5", ipc_bad_message},
        {payload, "0x100000000", "0", ipc_bad_message},
        {payload, "0xABCD", "0", ipc_packet_read_failed},
        {payload, "0xABCE", "0", ipc_packet_open_failed},
        {payload, "0xABCF", "0", ipc_packet_read_failed},
        {payload, "0xDEAD", "0", ipc_packet_open_failed},
        {ipc_msg_attach, "26", "0", 0},
        {ipc_msg_attach, "0xFFFFFFFFFFFFFFFF", "0", 0},
        {ipc_msg_detach, "99", "0", 0},
        {ipc_msg_detach, "23", "0", 0},
        {plat::wm_app + 300, "0", "0", 0},
    };
    std::vector<std::string> args = {"post", "23"};
    for (auto& p : posts)
        args.insert(args.end(), {std::to_string(p.message), p.wparam, p.lparam});
    peer_process poster(FENWOLD_IPC_PEER, args, file("poster.log"));
    EXPECT_EQ(poster.wait_exit(), 0);
    // This is the last row, and posted messages keep their order, so its arrival means that the
    // others are in the inbox too.
    ASSERT_TRUE(wait_until([] { return count_of(plat::wm_app + 300) == 1; }));
    // The exact size also shows that none of the messages drew an extra one, and it lets row i be
    // compared with entry i.
    ASSERT_EQ(inbox().size(), std::size(posts));
    for (size_t i = 0; i < std::size(posts); ++i) {
        EXPECT_EQ(inbox()[i].message, posts[i].message) << i;
        EXPECT_EQ(inbox()[i].fetched, posts[i].fetched) << "message " << i;
        EXPECT_TRUE(inbox()[i].payload.empty()) << i;
    }
    EXPECT_TRUE(fs::exists(secret));

    // The link still works afterwards.
    EXPECT_EQ(ipc_slot_alive(23), 1);
    ASSERT_EQ(ipc_send(23, payload, 0, 3, "abc"), ipc_ok);
    ASSERT_TRUE(wait_until([&] { return inbox().size() == std::size(posts) + 1; }));
    EXPECT_EQ(inbox().back().fetched, ipc_ok);
    EXPECT_EQ(std::string(inbox().back().payload.begin(), inbox().back().payload.end()), "abc");
}

} // namespace
