// The IPC folder and packet files: where they go, how they are named and
// read back, and what a damaged or planted packet file comes to.
#include "import/ipc/ipc_link.h"

#include "platform/sys/clock.h"
#include "platform/sys/file_io.h"
#include "platform/sys/files.h"
#include "platform/testing/ui_driver.h"
#include "store/base/errors.h"
#include "store/base/settings.h"
#include "tests/support/scratch.h"
#include "tests/support/settings_root.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {
namespace fs = std::filesystem;

// In hexadecimal this is the name of the first packet file, 5f3a1b2c.ipc, because packet numbers
// start from the clock.
constexpr uint32_t fixed_time = 0x5F3A1B2Cu;
int64_t fixed_clock() {
    return fixed_time;
}

// Each test gets its own settings root and a clock that stands still, which makes packet numbers,
// and so file names, predictable.
class IpcPackets : public ::testing::Test {
  protected:
    void SetUp() override {
        plat::testing::start_ui();
        plat::set_clock_source(fixed_clock);
        err_clear();
    }
    // The clock source outlives a test, so it is taken out again; otherwise later tests in the
    // process would run on the fixed time.
    void TearDown() override { plat::set_clock_source(nullptr); }
    std::string folder() const { return root_.root() + "ipc/"; }
    std::vector<std::string> files() const {
        std::vector<std::string> out;
        for (auto& e : fs::directory_iterator(folder()))
            out.push_back(e.path().filename().string());
        // A directory is listed in no particular order, so the names are sorted to be compared
        // with a fixed list.
        std::sort(out.begin(), out.end());
        return out;
    }
    // Builds file content from header bytes and a filler of tail letters: bytes({4, 0, 0, 0}, 4)
    // gives eight bytes, a length of 4 and "xxxx". The head is a list of int so that values such
    // as 0xFF need no cast.
    static std::string bytes(std::initializer_list<int> head, size_t tail) {
        std::string s;
        for (int b : head)
            s += static_cast<char>(b);
        return s + std::string(tail, 'x');
    }
    fwtest::temp_settings_root root_;
};

TEST_F(IpcPackets, FolderFromSettingsWithFallbacks) {
    char path[ipc_path_size];
    ASSERT_EQ(ipc_get_path(path), ipc_ok);
    EXPECT_EQ(path, folder());

    // A folder that does not exist gives way to the temporary folder, which
    // is written back for next time.
    write_sys_ini_key("GENERAL", "IPCPATH", (root_.root() + "missing").c_str(), nullptr);
    ASSERT_EQ(ipc_get_path(path), ipc_ok);
    EXPECT_EQ(path, root_.root() + "temp/");
    EXPECT_EQ(err_code(), 0) << "the failed check leaves no report";
    char stored[ipc_path_size];
    read_sys_ini_key("GENERAL", "IPCPATH", "", stored, ipc_path_size);
    EXPECT_EQ(std::string(stored), root_.root() + "temp/");

    // The fallback found above was stored under IPCPATH, so the key has to be cleared again before
    // the next source can be reached.
    write_sys_ini_key("GENERAL", "IPCPATH", "NULL", nullptr);
    write_sys_ini_key("K47", "TEMPORARY_PATH", "NULL", nullptr);
    write_sys_ini_key("STRUCT", "TEMPORARY_PATH", "C:\\struct\\tmp", nullptr);
    // With the K47 key unset as well, the STRUCT one is used. Its path comes back with forward
    // slashes and a closing slash, ready for a file name to be appended.
    ASSERT_EQ(ipc_get_path(path), ipc_ok);
    EXPECT_STREQ(path, "C:/struct/tmp/");

    write_sys_ini_key("GENERAL", "IPCPATH", "NULL", nullptr);
    write_sys_ini_key("STRUCT", "TEMPORARY_PATH", "NULL", nullptr);
    // All three sources are unset now, so there is nothing left to fall back to.
    EXPECT_EQ(ipc_get_path(path), ipc_no_path);
}

TEST_F(IpcPackets, WrittenInLowerCaseReadInUpperCaseThenGone) {
    // 8193 is one byte more than the shared area takes in one payload, the smallest size that
    // needs a packet file. The factor 13 is odd, so the bytes run through all 256 values before
    // they repeat.
    std::vector<char> payload(8193);
    for (size_t i = 0; i < payload.size(); ++i)
        payload[i] = static_cast<char>(i * 13);
    // The result is the packet number, or a negative code on failure. It is 64 bits wide so that
    // numbers above 0x7FFFFFFF stay apart from the codes.
    ASSERT_EQ(ipc_write_packet(payload.data(), static_cast<int>(payload.size())),
              int64_t{fixed_time});
    ASSERT_EQ(files(), std::vector<std::string>{"5f3a1b2c.ipc"});
    std::string raw = fwtest::read_bytes(folder() + "5f3a1b2c.ipc");
    ASSERT_EQ(raw.size(), 4u + 8193u);
    // 8193 is 0x2001, stored lowest byte first as 01 20 00 00. The explicit count of 4 keeps the
    // zero bytes in the string.
    EXPECT_EQ(raw.substr(0, 4), std::string("\x01\x20\x00\x00", 4)) << "length, little-endian";

    char path[ipc_path_size];
    ASSERT_EQ(ipc_packet_path(path, fixed_time), ipc_ok);
    // The path is built with upper-case digits although the file on disk has lower-case ones, so
    // the read below must find it under either spelling.
    EXPECT_EQ(path, folder() + "5F3A1B2C.ipc");
    char* back = nullptr;
    int length = 0;
    ASSERT_EQ(ipc_read_packet(&back, &length, fixed_time), ipc_ok);
    ASSERT_EQ(length, 8193);
    EXPECT_EQ(std::vector<char>(back, back + length), payload);
    std::free(back);
    // Reading consumes the packet: once its payload has been handed over, the file is gone.
    EXPECT_TRUE(files().empty());
}

TEST_F(IpcPackets, NumbersCountUpPastTakenNames) {
    fwtest::write_bytes(folder() + "5f3a1b2c.ipc", "taken");
    fwtest::write_bytes(folder() + "5f3a1b2d.ipc", "taken");
    // Two names are taken, so the number moves from 5f3a1b2c to 5f3a1b2e. A length of 0 is a valid
    // packet, made of the header alone.
    ASSERT_EQ(ipc_write_packet("", 0), int64_t{fixed_time + 2});
    char* back = reinterpret_cast<char*>(1);
    int length = -1;
    ASSERT_EQ(ipc_read_packet(&back, &length, fixed_time + 2), ipc_ok);
    EXPECT_EQ(back, nullptr) << "an empty packet has no payload";
    EXPECT_EQ(length, 0);
    // A taken name is skipped, not overwritten.
    EXPECT_EQ(fwtest::read_bytes(folder() + "5f3a1b2c.ipc"), "taken");

    char name[ipc_path_size];
    EXPECT_EQ(ipc_unique_file("/tmp/x/", ".extension_of_many_letters", name), fixed_time);
    // An overlong extension is cut: 20 characters of it, the dot included, follow the eight
    // digits.
    EXPECT_STREQ(name, "/tmp/x/5f3a1b2c.extension_of_many_l");
}

TEST_F(IpcPackets, DamagedAndPlantedPacketsAreNotBelieved) {
    std::string outside = root_.root() + "secret.txt";
    // The file outside is itself a well-formed packet, so only the link leading to it can be the
    // reason for the refusal.
    fwtest::write_bytes(outside, bytes({4, 0, 0, 0}, 4));
    struct {
        uint32_t number;
        const char* what;
        std::string content; // empty: made below
        int expect;
    } cases[] = {
        {0x10000001, "negative length", bytes({0xFF, 0xFF, 0xFF, 0xFF}, 10),
         ipc_packet_read_failed},
        {0x10000002, "length past the end", bytes({100, 0, 0, 0}, 10), ipc_packet_read_failed},
        {0x10000003, "huge length", bytes({0xFF, 0xFF, 0xFF, 0x7F}, 10), ipc_packet_read_failed},
        {0x10000004, "cut header", bytes({4, 0}, 0), ipc_packet_read_failed},
        {0x10000005, "link to a file elsewhere", "", ipc_packet_open_failed},
        {0x10000006, "folder", "", ipc_packet_open_failed},
        {0x10000007, "missing", "", ipc_packet_open_failed},
    };
    fs::create_symlink(outside, folder() + "10000005.ipc");
    fs::create_directory(folder() + "10000006.ipc");
    for (auto& c : cases) {
        // Rows without content are the link and the folder, made above, and the packet that is
        // meant to be missing.
        if (!c.content.empty()) {
            char hex[9];
            fwtest::write_bytes(folder() + ipc_hex8(c.number, hex) + ".ipc", c.content);
        }
        char* back = nullptr;
        int length = -1;
        // The length in the header is checked against the file: 100 or 0x7FFFFFFF with ten bytes
        // behind it fails, as does FF FF FF FF, which is -1 when signed. A failure gives the
        // caller nothing to free.
        EXPECT_EQ(ipc_read_packet(&back, &length, c.number), c.expect) << c.what;
        EXPECT_EQ(back, nullptr) << c.what;
        EXPECT_EQ(length, 0) << c.what;
    }
    EXPECT_TRUE(fs::exists(outside)) << "what a link points at is neither read nor removed";
}

TEST_F(IpcPackets, WriteFailuresAreReported) {
    struct failing_write : plat::file_ops_forward {
        using file_ops_forward::file_ops_forward;
        // Only writing fails; the other operations are forwarded to the real ones, so the packet
        // file can be opened and the failure comes from the write itself.
        long write(int, const void*, size_t) override { return -1; }
    } layer(plat::posix_file_ops());
    {
        // The failing layer is in force only inside this block, so the second case below runs on
        // the normal file operations.
        plat::scoped_file_layer use(layer);
        EXPECT_EQ(ipc_write_packet("abc", 3), int64_t{ipc_packet_write_failed});
    }
    write_sys_ini_key("GENERAL", "IPCPATH", "NULL", nullptr);
    // The temporary folder is set but does not exist. A path is still found, so the failure shows
    // when the packet file is opened.
    write_sys_ini_key("K47", "TEMPORARY_PATH", (root_.root() + "no/such/folder").c_str(), nullptr);
    EXPECT_EQ(ipc_write_packet("abc", 3), int64_t{ipc_packet_open_failed});
}

TEST_F(IpcPackets, PurgeRemovesPacketFilesOnly) {
    for (const char* name : {"5f3a1b2c.ipc", "ABCDEF01.IPC", ".hidden.ipc", "notes.txt"})
        fwtest::write_bytes(folder() + name, "x");
    // Two files go but the result is 1: it says that something was removed, not how many. The
    // extension matches in either case, and the hidden file stays in spite of its extension.
    EXPECT_EQ(ipc_purge_packets(), 1);
    EXPECT_EQ(files(), (std::vector<std::string>{".hidden.ipc", "notes.txt"}));
    EXPECT_EQ(ipc_purge_packets(), 0);
}

TEST_F(IpcPackets, NoFolderForPackets) {
    write_sys_ini_key("GENERAL", "IPCPATH", "NULL", nullptr);
    write_sys_ini_key("K47", "TEMPORARY_PATH", "NULL", nullptr);
    EXPECT_EQ(ipc_write_packet("abc", 3), int64_t{ipc_no_folder_or_hub});
    char* back = nullptr;
    int length = 0;
    EXPECT_EQ(ipc_read_packet(&back, &length, 1), ipc_no_folder_or_hub);
    EXPECT_EQ(ipc_purge_packets(), ipc_no_folder_or_hub);
    // The write and the read each show a box in addition to returning the code, while the purge
    // only returns it.
    ASSERT_EQ(plat::testing::boxes().size(), 2u)
        << "one box per packet operation, none for the purge";
    EXPECT_EQ(plat::testing::boxes()[0].text, "Unknown error");
    EXPECT_EQ(plat::testing::boxes()[0].caption, "Inter-Process Communication");
}

TEST(IpcErrorBox, TextsByCode) {
    plat::testing::start_ui();
    struct {
        int code;
        const char* text;
    } cases[] = {
        {-22, "Unable to intialize communication with Kestrovia."},
        {-5, "Error occurred while writing a packet\nfile in the IPC directory"},
        {-4,
         "Unable to find or create IPCPATH=\nin the [GENERAL] section of the\nconfiguration file."},
        {-3, "Error occurred while opening a packet\nfile in the IPC directory"},
        {-2, "Error occurred while reading a packet\nfile in the IPC directory"},
        {-1, "Out of memory!"},
        {-12, "Unknown error"},
    };
    for (const auto& c : cases)
        ipc_error_box(c.code);
    // Only negative codes are errors. 0 and 1 show no box, which the comparison of box and case
    // counts below confirms.
    ipc_error_box(0);
    ipc_error_box(1);
    const auto& boxes = plat::testing::boxes();
    ASSERT_EQ(boxes.size(), std::size(cases));
    for (size_t i = 0; i < boxes.size(); ++i) {
        EXPECT_EQ(boxes[i].text, cases[i].text);
        EXPECT_EQ(boxes[i].caption, "Inter-Process Communication");
        EXPECT_EQ(boxes[i].owner, 0u);
    }
}

} // namespace
