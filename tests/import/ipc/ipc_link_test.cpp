// The link inside one process: joining and leaving, the project-mode gate,
// a missing hub, the link's own messages, payloads to the own slot and the
// data-management link library.
#include "import/ipc/ipc_area.h"
#include "platform/sys/files.h"
#include "platform/sys/named_mutex.h"
#include "platform/sys/shared_memory.h"
#include "store/base/settings.h"
#include "tests/import/ipc/ipc_fixture.h"

#include <numeric>
#include <span>

namespace {
using namespace ipc_test;

// A stand-in hub inside the test: slot 0's area naming a window of ours.
struct local_hub {
    // The window is made by link_fixture::make_window, so its class must already be registered,
    // which SetUp does. Its procedure is recording_proc as well, so what the link posts to this
    // hub lands in the same inbox as the messages for window_.
    local_hub() {
        window = link_fixture::make_window();
        area = plat::shm_create("HVX+Quenlit", ipc_area::size, nullptr);
        mutex = plat::mutex_create("HVX+QuenlitMutex", false, nullptr);
        view = static_cast<uint8_t*>(plat::shm_map(area));
        // The owner is written through the mapped view, so this step has to follow the mapping. It
        // is what leads the link to this window when it posts to the hub.
        ipc_area::set_owner(std::span<uint8_t>(view, ipc_area::size), window);
    }
    // The view is given up before the handle it was mapped from, and the window goes last, so the
    // area does not name a destroyed window while it is still open here.
    ~local_hub() {
        plat::shm_unmap(view, ipc_area::size);
        plat::shm_close(area);
        plat::mutex_close(mutex);
        plat::destroy_window(window);
    }
    plat::hwnd window;
    plat::shm_handle area;
    plat::mutex_handle mutex;
    uint8_t* view;
};

using IpcLink = link_fixture;

TEST_F(IpcLink, StandaloneRefusesAndExemptSlotsDoNotAsk) {
    for (const char* mode : {"0", "9"}) {
        // A refused attach must leave nothing behind: no area for the slot and no own slot, which
        // reads as -1.
        set_mode(mode);
        EXPECT_EQ(ipc_attach(window_, ipc_fenwold_slot), ipc_standalone) << "mode " << mode;
        EXPECT_FALSE(area_exists(ipc_fenwold_slot));
        EXPECT_EQ(ipc_own_slot(), -1);
    }
    // The mode is still "9" from the loop's last pass, so success here shows that slot 23 joins
    // without the project mode deciding it.
    EXPECT_EQ(ipc_attach(window_, 23), ipc_ok);
    EXPECT_TRUE(area_exists(23));
    EXPECT_FALSE(area_exists(ipc_hub_slot)) << "no hub for an exempt slot";
    EXPECT_EQ(ipc_own_slot(), 23);
    EXPECT_EQ(ipc_slot_alive(23), 1);
    EXPECT_EQ(ipc_slot_window(23), window_);
}

TEST_F(IpcLink, DetachLeavesTheSlotFreeAndCanBeRepeated) {
    ASSERT_EQ(ipc_attach(window_, 24), ipc_ok);
    EXPECT_EQ(ipc_detach(), ipc_ok);
    EXPECT_FALSE(area_exists(24)) << "the slot is free again";
    EXPECT_EQ(ipc_own_slot(), -1);
    // Leaving when nothing is attached has its own code instead of ipc_ok. TearDown relies on this
    // being harmless, since it detaches after tests that have already done so.
    EXPECT_EQ(ipc_detach(), ipc_not_attached);
    EXPECT_EQ(ipc_detach(), ipc_not_attached);
    // Attaching twice without leaving in between keeps nothing twice.
    ASSERT_EQ(ipc_attach(window_, 24), ipc_ok);
    // Taking slot 23 while 24 is held gives 24 up, so a single detach afterwards is enough to
    // leave neither area behind.
    ASSERT_EQ(ipc_attach(window_, 23), ipc_ok);
    EXPECT_FALSE(area_exists(24));
    EXPECT_EQ(ipc_detach(), ipc_ok);
    EXPECT_FALSE(area_exists(23));
}

TEST_F(IpcLink, NoHubProgramMeansNoAttach) {
    // The text "NULL" counts as no value for the key, so there is no folder to start the hub from.
    write_sys_ini_key("GENERAL", "PROGRAM_PATH", "NULL", nullptr);
    EXPECT_EQ(ipc_attach(window_, ipc_fenwold_slot), ipc_no_folder_or_hub);
    // The failed attach has undone itself: there is nothing to detach, and neither our area nor
    // one for the hub remains.
    EXPECT_EQ(ipc_detach(), ipc_not_attached);
    EXPECT_FALSE(area_exists(ipc_fenwold_slot));
    EXPECT_FALSE(area_exists(ipc_hub_slot));

    // A folder without the program: the start fails the same way.
    write_sys_ini_key("GENERAL", "PROGRAM_PATH", root_.root().c_str(), nullptr);
    EXPECT_EQ(ipc_attach(window_, ipc_fenwold_slot), ipc_no_folder_or_hub);
    EXPECT_TRUE(plat::testing::boxes().empty()) << "an attach shows nothing";
}

TEST_F(IpcLink, HubRunningAlreadyGetsAttachAndReport) {
    // The hub must exist before the attach, because finding its area is what keeps the link from
    // starting a program.
    local_hub hub;
    set_hub_program("/no/such/program"); // would fail if a start were tried
    ASSERT_EQ(ipc_attach(window_, ipc_fenwold_slot), ipc_ok);
    // The link posts its messages, so they arrive only while the queue is pumped. The report is
    // waited for, and the attach is counted afterwards.
    ASSERT_TRUE(plat::testing::run_until([] { return count_of(ipc_msg_report) == 1; }));
    for (auto& r : inbox()) {
        if (r.message == ipc_msg_attach || r.message == ipc_msg_report) {
            EXPECT_EQ(r.wparam, 16u);
        }
    }
    EXPECT_EQ(count_of(ipc_msg_attach), 1u);

    // The hub announces itself: the answer names our slot.
    inbox().clear();
    // A wparam of 0 is the hub's slot. The return value 1 says the link took the message; the
    // answer itself is an attach posted to the hub's window, carrying our slot 16.
    EXPECT_EQ(ipc_dispatch(window_, ipc_msg_attach, 0, 0, 2), 1);
    ASSERT_TRUE(plat::testing::run_until([] { return count_of(ipc_msg_attach) == 1; }));
    EXPECT_EQ(inbox()[0].wparam, 16u);

    inbox().clear();
    EXPECT_EQ(ipc_detach(), ipc_ok);
    ASSERT_TRUE(plat::testing::run_until([] { return count_of(ipc_msg_detach) == 1; }));
    EXPECT_EQ(inbox()[0].wparam, 16u);
    // Once detached, a hub's announcement is not answered.
    inbox().clear();
    EXPECT_EQ(ipc_dispatch(window_, ipc_msg_attach, 0, 0, 2), 1);
    // The absence of a message cannot be waited for, so the queue is pumped for a while and the
    // count must still be zero.
    plat::testing::pump(50);
    EXPECT_EQ(count_of(ipc_msg_attach), 0u);
}

TEST_F(IpcLink, CloseRequestPostsTheCommandWhateverItCarries) {
    // No attach is needed for this. The 12345 and -9 are not passed on: the posted command carries
    // the cancel command 2 and an lparam of 0.
    EXPECT_EQ(ipc_dispatch(window_, ipc_msg_command, 12345, -9, 2), 1);
    ASSERT_TRUE(plat::testing::run_until([] { return count_of(plat::wm_command) == 1; }));
    EXPECT_EQ(inbox().back().wparam, 2u);
    EXPECT_EQ(inbox().back().lparam, 0);
    // With a cancel command of -1 there is no command to post, and the window gets a close message
    // instead.
    EXPECT_EQ(ipc_dispatch(window_, ipc_msg_command, 0, 0, -1), 1);
    ASSERT_TRUE(plat::testing::run_until([] { return count_of(plat::wm_close) == 1; }));
    // The result 0 leaves a message to the window's own handling, which is how recording_proc
    // decides whether to go on.
    EXPECT_EQ(ipc_dispatch(window_, plat::wm_app + 103, 0, 0, 2), 0);
    EXPECT_EQ(ipc_dispatch(window_, plat::wm_command, 1, 0, 2), 0);
}

TEST_F(IpcLink, SlotNumbersFromMessagesAreChecked) {
    ASSERT_EQ(ipc_attach(window_, 23), ipc_ok);
    // 26 lies just past the slots in use here. The wide values catch a number cut to 32 bits
    // before its check: 1 << 32 would turn into 0, the hub's slot, and UINTPTR_MAX into -1.
    for (uintptr_t slot : {uintptr_t(26), uintptr_t(1000), UINTPTR_MAX, uintptr_t(1) << 32}) {
        EXPECT_EQ(ipc_dispatch(window_, ipc_msg_attach, slot, 0, 2), 1);
        EXPECT_EQ(ipc_dispatch(window_, ipc_msg_detach, slot, 0, 2), 1);
    }
    // A detach naming our own slot leaves our area alone.
    EXPECT_EQ(ipc_dispatch(window_, ipc_msg_detach, 23, 0, 2), 1);
    EXPECT_EQ(ipc_slot_alive(23), 1);
    EXPECT_EQ(ipc_slot_alive(26), 0);
    EXPECT_EQ(ipc_slot_window(-1), 0u);
    EXPECT_EQ(ipc_open_slot(26), ipc_not_running);
    EXPECT_EQ(ipc_close_slot(-3), ipc_ok);
}

TEST_F(IpcLink, AnAreaSmallerThanOursIsNotUsed) {
    ASSERT_EQ(ipc_attach(window_, 23), ipc_ok);
    plat::shm_handle small = plat::shm_create(ipc_area_name(5), 100, nullptr);
    // The mutex exists under the slot's name so that the area's 100 bytes are the only thing wrong
    // with slot 5.
    plat::mutex_handle mutex = plat::mutex_create("HVX+MorthenMutex", false, nullptr);
    EXPECT_EQ(ipc_open_slot(5), ipc_map_slot_failed);
    char data[10] = {};
    // Opening the slot only returns a code, while a failed send also shows a box; the two calls
    // together give exactly one.
    EXPECT_EQ(ipc_send(5, plat::wm_app + 200, 0, sizeof data, data), ipc_send_failed);
    ASSERT_EQ(plat::testing::boxes().size(), 1u);
    EXPECT_EQ(plat::testing::boxes()[0].text, "Unknown error");
    EXPECT_EQ(ipc_slot_alive(5), 0);
    plat::mutex_close(mutex);
    plat::shm_close(small);
}

TEST_F(IpcLink, SendingToAnApplicationThatIsNotRunning) {
    ASSERT_EQ(ipc_attach(window_, 23), ipc_ok);
    char data[100] = {};
    // A send to an absent application counts as done, whether it has no payload, one that fits the
    // area, or one of 9000 bytes, above the 8192 that the area takes at once.
    EXPECT_EQ(ipc_send(5, plat::wm_app + 200, 7, 0, nullptr), ipc_ok);
    EXPECT_EQ(ipc_send(5, plat::wm_app + 200, 7, sizeof data, data), ipc_ok);
    EXPECT_EQ(ipc_send(5, plat::wm_app + 200, 7, 9000, std::vector<char>(9000).data()), ipc_ok);
    EXPECT_EQ(ipc_slot_alive(5), 0);
    EXPECT_EQ(ipc_broadcast(plat::wm_app + 200, 1, 0, nullptr), ipc_ok);
    plat::testing::pump(50);
    EXPECT_TRUE(inbox().empty()) << "nothing reached anybody, ourselves included";
}

TEST_F(IpcLink, PayloadsToTheOwnSlotWrapAndSurviveADamagedOffset) {
    ASSERT_EQ(ipc_attach(window_, 23), ipc_ok);
    constexpr unsigned msg = 0x8000 + 200;
    std::vector<std::vector<char>> sent;
    // Nine payloads of 8000 bytes and one of 100 go round the area once. Their starting values
    // differ, so a payload fetched from the wrong place or left over from an earlier send does not
    // compare equal.
    for (int i = 0; i < 10; ++i) {
        std::vector<char> p(i == 9 ? 100 : 8000);
        std::iota(p.begin(), p.end(), static_cast<char>(i));
        ASSERT_EQ(ipc_send(23, msg, 0, static_cast<int>(p.size()), p.data()), ipc_ok);
        sent.push_back(p);
        // Waiting after each send lets the window copy the payload out before a later one can
        // overwrite it.
        ASSERT_TRUE(plat::testing::run_until([&] { return inbox().size() == sent.size(); }));
    }
    for (size_t i = 0; i < sent.size(); ++i) {
        EXPECT_EQ(inbox()[i].fetched, ipc_ok);
        EXPECT_EQ(inbox()[i].payload, sent[i]) << "payload " << i;
    }
    // The wparam is the payload's start. The ninth starts at 8 * 8000 = 64000 and would end at
    // 72000; the ring holds 65528 bytes, so 1528 go at its end and 6472 at its beginning, where
    // the tenth then starts.
    EXPECT_EQ(inbox()[8].wparam, 64000u) << "the ninth payload wraps";
    EXPECT_EQ(inbox()[9].wparam, 6472u);

    // Somebody wrote nonsense into the write offset: the next payload starts
    // at the beginning again.
    plat::shm_handle h = plat::shm_open_existing(ipc_area_name(23));
    auto* view = static_cast<uint8_t*>(plat::shm_map(h));
    ipc_area::set_write_offset(std::span<uint8_t>(view, ipc_area::size), -77777);
    ASSERT_EQ(ipc_send(23, msg, 0, 3, "abc"), ipc_ok);
    ASSERT_TRUE(plat::testing::run_until([&] { return inbox().size() == 11; }));
    EXPECT_EQ(inbox()[10].wparam, 0u);
    EXPECT_EQ(std::string(inbox()[10].payload.begin(), inbox()[10].payload.end()), "abc");
    // The offset restarted at 0 and moved on by the three bytes sent.
    EXPECT_EQ(ipc_area::get_write_offset(std::span<uint8_t>(view, ipc_area::size)), 3);
    plat::shm_unmap(view, ipc_area::size);
    plat::shm_close(h);
}

TEST_F(IpcLink, ReceivingChecksWhatTheMessageSays) {
    char* data = nullptr;
    int length = 0;
    EXPECT_EQ(ipc_receive(0, 10, &data, &length), ipc_bad_message) << "not attached: no area";
    ASSERT_EQ(ipc_attach(window_, 23), ipc_ok);
    // Only the range is checked, not whether anybody sent something: ten bytes at offset 0 lie
    // inside the area. The copy belongs to the caller, who releases it with free.
    EXPECT_EQ(ipc_receive(0, 10, &data, &length), ipc_ok);
    EXPECT_EQ(length, 10);
    std::free(data);
    // A nonzero lparam is a length in the area with wparam as its offset; an lparam of 0 makes
    // wparam a packet number. So 1 << 32 fails as a number wider than 32 bits, while 0xDEAD is
    // valid and merely has no file.
    struct {
        uintptr_t wparam;
        intptr_t lparam;
        int expect;
    } cases[] = {
        {65529, 10, ipc_bad_message},
        {0, 8193, ipc_bad_message},
        {0, -5, ipc_bad_message},
        {UINTPTR_MAX, 1, ipc_bad_message},
        {uintptr_t(1) << 32, 0, ipc_bad_message},
        {0xDEAD, 0, ipc_packet_open_failed}, // no such packet
    };
    for (auto& c : cases) {
        // The outputs start with values that cannot be results, so null and 0 afterwards prove
        // that a failed receive resets both.
        data = reinterpret_cast<char*>(1);
        length = -1;
        EXPECT_EQ(ipc_receive(c.wparam, c.lparam, &data, &length), c.expect)
            << c.wparam << " " << c.lparam;
        EXPECT_EQ(data, nullptr);
        EXPECT_EQ(length, 0);
    }
}

TEST_F(IpcLink, DataManagementLinkLibrary) {
    std::string log = file("brackwater.log");
    setenv("BRACKWATER_LOG", log.c_str(), 1);
    ASSERT_EQ(ipc_attach(window_, 23), ipc_ok);
    // The first four bytes are the length 4, lowest byte first, and "pos1" is the text it counts.
    // That length is what the library's log shows after sendVTPos.
    char record[8] = {4, 0, 0, 0, 'p', 'o', 's', '1'};
    // Before the link is started a position is accepted and dropped, and the library is not even
    // loaded for it.
    EXPECT_EQ(ipc_send(ipc_kestrovia_slot, ipc_msg_position, 0, 8, record), ipc_ok);
    EXPECT_EQ(ipc_link_ready(), 0) << "not started";
    EXPECT_FALSE(plat::path_exists(log)) << "not bound before the link starts";

    ipc_link_start();
    ipc_link_start(); // once only
    EXPECT_EQ(ipc_link_ready(), 1);
    char text1[kestrovia_text_size] = {};
    char text2[kestrovia_text_size] = {};
    EXPECT_EQ(ipc_link_info(text1, text2), 1);
    EXPECT_STREQ(text2, "HVX+Androvel");
    EXPECT_EQ(ipc_link_info(nullptr, text2), 0);
    EXPECT_EQ(ipc_send(ipc_kestrovia_slot, ipc_msg_position, 0, 8, record), ipc_ok);
    EXPECT_EQ(ipc_send(ipc_kestrovia_slot, ipc_msg_attach, 0, 8, record), ipc_ok) << "dropped";
    EXPECT_EQ(ipc_link_send_pos(nullptr), 0);
    // Detaching also closes the library, so the log has to be read after this to hold its last
    // line.
    EXPECT_EQ(ipc_detach(), ipc_ok);

    std::string text;
    ASSERT_TRUE(plat::read_file(log, text));
    char init[64];
    std::snprintf(init, sizeof init, "initKestrovia %08x HVX+Androvel\n", window_);
    // Comparing the whole log fixes both order and number: one init despite two starts, one
    // position from the send after the start, and no line for the attach message or the null
    // record.
    EXPECT_EQ(text, std::string(init) + "getKVInfo\ngetKVInfo\nsendVTPos 4\ncloseKestrovia\n");
    EXPECT_TRUE(plat::testing::boxes().empty());
}

} // namespace
