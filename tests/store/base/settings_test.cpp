/*
 * Exercises reading and writing of the settings file, which is located through a root folder held
 * in the registry. The fixture makes a temporary root with a filled settings file and catches
 * message boxes, so a test can check return values, the pending error and what the user would be
 * shown. Readers that return strings hand over allocated copies which the caller frees. The later
 * tests use the same kind of access on other ini files, assemble version texts, and read from
 * several threads during writes.
 */
#include "platform/sys/registry.h"
#include "platform/ui/message_box.h"
#include "store/base/errors.h"
#include "store/base/settings.h"
#include "store/base/settings_root.h"
#include "tests/support/settings_root.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <thread>
#include <vector>

namespace {

// Records every message box and answers OK.
struct box_recorder {
    // The handler keeps a pointer to this object, so the recorder must stay where it was built; a
    // copy would not receive the boxes.
    box_recorder() {
        plat::set_message_box_handler([this](const plat::message_box_request& r) {
            boxes.push_back(r);
            return plat::id_ok;
        });
    }
    // The handler has to go before the object does, or a later box would be written into a
    // destroyed vector.
    ~box_recorder() { plat::set_message_box_handler({}); }
    std::vector<plat::message_box_request> boxes;
};

// Slots of keys that were not found are null, which std::free accepts, so the whole array can be
// passed.
void free_all(char** values, int count) {
    for (int i = 0; i < count; ++i) std::free(values[i]);
}

// The members are built before SetUp runs, so an error raised while the root is made is cleared
// before the test body starts.
class Settings : public ::testing::Test {
protected:
    void SetUp() override { err_clear(); }
    void TearDown() override { err_clear(); }
    std::string read(const char* section, const char* key) {
        char buffer[1024] = "untouched";
        int n = read_sys_ini_key(section, key, "", buffer, sizeof buffer);
        return n ? std::string(buffer, n) : std::string("<none>");
    }
    fwtest::temp_settings_root root;
    box_recorder recorder;
};

TEST_F(Settings, FileIsFoundThroughTheRegistry) {
    char* path = mdl_sys_ini_path();
    ASSERT_NE(path, nullptr);
    EXPECT_EQ(std::string(path), root.settings_file());
    std::free(path);
    char* user = mdl_user_folder();
    // The user folder comes without a final separator, unlike the USER_PATH entry, which ends in
    // one.
    EXPECT_EQ(std::string(user), root.root() + "User");
    std::free(user);

    // A root registered with '\' and without the final separator still works.
    std::string bare = root.root().substr(0, root.root().size() - 1);
    // Turns a root such as /tmp/x/ into \tmp\x, so the lookup has to mend both the separators and
    // the missing end.
    std::replace(bare.begin(), bare.end(), '/', '\\');
    ASSERT_TRUE(plat::reg_set_string(plat::hive::local_machine, settings_root_key,
                                     settings_root_value, bare));
    EXPECT_EQ(read("K47", "USER_PATH"), root.root() + "User/");
}

TEST_F(Settings, KeysAreReadAndWrittenCaseBlind) {
    EXPECT_EQ(read("k47", "user_path"), root.root() + "User/");
    // Written in lower case and read in upper case: one entry must answer to both spellings.
    ASSERT_EQ(write_sys_ini_key("k47", "import_path", "/in/", nullptr), 1);
    EXPECT_EQ(read("K47", "IMPORT_PATH"), "/in/");
    ASSERT_EQ(write_sys_ini_key("REFORMAT", "NEW_WAENTRY", "well_1", nullptr), 1);
    EXPECT_EQ(read("reformat", "New_WaEntry"), "well_1");
    EXPECT_EQ(read("K47", "NO_SUCH_KEY"), "<none>");
}

TEST_F(Settings, SectionReaderGivesNewCopiesOrKeyNames) {
    const char* keys[] = {"user_path", "missing", "Data_Path"};
    char* values[3];
    // Returns how many keys were found, not how many were asked for. Each value stands at its
    // key's position, so the missing second key leaves a null in the middle.
    EXPECT_EQ(read_sys_ini_section("k47", keys, values, 3), 2);
    EXPECT_EQ(std::string(values[0]), root.root() + "User/");
    EXPECT_EQ(values[1], nullptr);
    EXPECT_EQ(std::string(values[2]), root.root() + "data/");
    // The array is filled again below, which would lose these copies.
    free_all(values, 3);

    // A null as the first key asks for the names of the section's keys in place of their values.
    const char* list[] = {nullptr};
    EXPECT_EQ(read_sys_ini_section("K47", list, values, 3), 3);
    EXPECT_STREQ(values[0], "USER_PATH");
    EXPECT_STREQ(values[2], "DATA_DICT_PATH");
    free_all(values, 3);
}

TEST_F(Settings, DamagedFileIsReportedAndReadsAsNotFound) {
    // The write itself succeeds; the value FAIL is what makes later reads treat the file as
    // damaged.
    ASSERT_EQ(write_sys_ini_key("K47", "USER_PATH", "FAIL", nullptr), 1);
    EXPECT_EQ(read("K47", "USER_PATH"), "<none>");
    ASSERT_EQ(recorder.boxes.size(), 1u);
    EXPECT_EQ(recorder.boxes[0].caption, "Holmvetric Modelling");
    EXPECT_EQ(recorder.boxes[0].owner, 0u);
    EXPECT_TRUE(recorder.boxes[0].style & plat::mb_iconerror);
    // rfind with position 0 matches only at the start, so this is a prefix test that leaves the
    // rest of the text open.
    EXPECT_EQ(recorder.boxes[0].text.rfind("Your MDL_SYS.INI file appears to be bad", 0), 0u);

    const char* keys[] = {"USER_PATH"};
    char* values[1];
    EXPECT_EQ(read_sys_ini_section("K47", keys, values, 1), 0);
    EXPECT_EQ(values[0], nullptr);
    EXPECT_EQ(recorder.boxes.size(), 2u); // once per read that meets it
}

TEST_F(Settings, WithoutARootNothingIsReadOrWrittenAndTheCheckSaysWhy) {
    // Points the home variable at a place with no registered root, which hides the fixture's root
    // without removing it. It is set back further down.
    setenv("FENWOLD_HOME", (root.home() + "/elsewhere").c_str(), 1);
    EXPECT_EQ(mdl_sys_ini_path(), nullptr);
    char buffer[16] = "untouched";
    // Not even the default "d" is copied: without a root the buffer stays as the caller left it.
    EXPECT_EQ(read_sys_ini_key("K47", "USER_PATH", "d", buffer, sizeof buffer), 0);
    EXPECT_STREQ(buffer, "untouched");
    EXPECT_EQ(write_sys_ini_key("K47", "USER_PATH", "x", nullptr), 0);
    EXPECT_EQ(err_code(), 0); // a missing root is not an error of the readers

    // Unlike the readers, the check sets an error and shows a box.
    EXPECT_EQ(settings_root_check(0, 1), 0);
    EXPECT_EQ(err_code(), ERR_FILE_MISSING);
    ASSERT_EQ(recorder.boxes.size(), 1u);
    EXPECT_NE(recorder.boxes[0].text.find("HVXModelingRoot"), std::string::npos);
    EXPECT_NE(recorder.boxes[0].text.find("fenwold-seed"), std::string::npos);

    // The error module still works, with the default texts and no log.
    err_init(nullptr, 0, "c", "a");
    err_set("R3OPEN", ERR_OPEN, "x", nullptr);
    err_show_clear("top", ERR_PASS, nullptr, nullptr);
    // back() is used because the box from the root check is still first in the list.
    EXPECT_EQ(recorder.boxes.back().text, "\n\nHVX Error Code: 1000501");
    err_free();

    // A registered root whose settings file is gone is named as such.
    setenv("FENWOLD_HOME", root.home().c_str(), 1);
    std::filesystem::remove(root.settings_file());
    EXPECT_NE(settings_root_problem().find(root.settings_file()), std::string::npos);
    // A registered root with its file gone does set an error, unlike the missing root above.
    EXPECT_EQ(READ_CFG("K47", nullptr, nullptr, 0), 0);
    EXPECT_EQ(err_code(), ERR_FILE_MISSING);
}

TEST_F(Settings, SeedingKeepsAUsableRootAndReplacesOneThatPointsNowhere) {
    std::string again;
    // The fixture's root is usable, so it is kept and its path handed back.
    ASSERT_TRUE(seed_settings_root("", &again, nullptr));
    EXPECT_EQ(again, root.root());

    ASSERT_TRUE(plat::reg_set_string(plat::hive::local_machine, settings_root_key,
                                     settings_root_value, "/no/such/root/"));
    std::string other = root.home() + "/other/";
    // The registered folder does not exist, so the given one replaces it and is filled with the
    // folders a root needs, datadict among them.
    ASSERT_TRUE(seed_settings_root(other, &again, nullptr));
    EXPECT_EQ(again, other);
    EXPECT_EQ(settings_root_problem(), "");
    EXPECT_TRUE(std::filesystem::is_directory(other + "datadict"));
}

TEST_F(Settings, ReadIniOnAnyFile) {
    const std::string file = root.root() + "template.tpl";
    fwtest::write_bytes(file, "[logs]\nNull=-999.25\nDepth=1\n");
    const char* keys[] = {"null", "missing", "DEPTH"};
    char* values[3];
    EXPECT_EQ(READ_INI("LOGS", keys, values, 3, file.c_str()), 2);
    EXPECT_STREQ(values[0], "-999.25");
    EXPECT_EQ(values[1], nullptr);
    free_all(values, 3);

    // A planted non-null pointer shows whether the failing call really clears its output; a slot
    // left alone would later be passed to std::free.
    values[0] = reinterpret_cast<char*>(1);
    EXPECT_EQ(READ_INI("LOGS", keys, values, 3, ""), 0);
    EXPECT_EQ(err_code(), ERR_PATH);
    for (char* v : values) EXPECT_EQ(v, nullptr);

    // The sys form reads the settings file whatever file it is given.
    const char* sys_keys[] = {"USER_PATH"};
    EXPECT_EQ(READ_INI_SYS("k47", sys_keys, values, 1, "anything"), 1);
    EXPECT_EQ(std::string(values[0]), root.root() + "User/");
    free_all(values, 1);
}

TEST_F(Settings, WriteIniChecksTheFileWhenAsked) {
    const std::string file = root.root() + "new.ini";
    const char* keys[] = {"a", "b", nullptr};
    const char* values[] = {"1", nullptr, "3"};
    // With the last argument 1 the file must already exist. The refusal comes back as the return
    // value, and no file is created.
    EXPECT_EQ(WRITE_INI("s", keys, values, 3, file.c_str(), 1), ERR_PATH);
    EXPECT_FALSE(std::filesystem::exists(file));
    // Returns the number of pairs passed, not of lines written: the pair without a value and the
    // one without a key are skipped, which leaves A=1. Section and key names are stored in upper
    // case.
    EXPECT_EQ(WRITE_INI("s", keys, values, 3, file.c_str(), 0), 3);
    EXPECT_EQ(fwtest::read_bytes(file), "[S]\nA=1\n");
    err_clear();
    // The folder does not exist, so the file cannot be created. This failure returns 0 and is
    // found in the error state.
    const std::string bad = root.root() + "no/folder.ini";
    EXPECT_EQ(WRITE_INI("s", keys, values, 1, bad.c_str(), 0), 0);
    EXPECT_EQ(err_code(), ERR_WRITE);
    EXPECT_STREQ(err_entry_at(0)->name, "WRITE_INI");

    err_clear();
    EXPECT_EQ(WRITE_INI_SYS("k47", keys, values, 1, root.settings_file().c_str(), 1), 1);
    // READ_CFG writes when given keys and values, despite its name: A=1 is read back from
    // REFORMAT, which the K47 write before did not touch.
    EXPECT_EQ(READ_CFG("reformat", keys, values, 1), 1);
    EXPECT_EQ(read("REFORMAT", "A"), "1");
    EXPECT_EQ(read("K47", "A"), "1");
}

TEST_F(Settings, ScanValueMatchesTheWholeKey) {
    const std::string file = root.root() + "scan.ini";
    // Holds the traps for a line scan: the same key in an earlier section, a key that merely ends
    // in PATH, brackets inside a value, and mixed line ends.
    fwtest::write_bytes(file, "[OTHER]\nPATH=wrong\n"
                              "[K47]\r\n"
                              "USER_PATH=/user/\r\n"
                              "NOTE=a [bracket] in a value\r\n"
                              "path = /the/path/ \r\n"
                              "[NEXT]\nLAST=x\n");
    char buffer[1024];
    EXPECT_EQ(ini_scan_value("k47", "PATH", buffer, file.c_str()), 1);
    EXPECT_STREQ(buffer, " /the/path/ "); // the text after '=' as it stands
    // LAST exists only in the next section, so the scan has to stop at the [NEXT] header.
    EXPECT_EQ(ini_scan_value("K47", "LAST", buffer, file.c_str()), 0);
    EXPECT_EQ(ini_scan_value("K47", "MISSING", buffer, file.c_str()), 0);
    EXPECT_EQ(ini_scan_value("K47", "PATH", buffer, (root.root() + "none.ini").c_str()), 0);
    EXPECT_EQ(ini_scan_value("", "PATH", buffer, file.c_str()), 0);
}

TEST_F(Settings, VersionTextFromTheVersionFile) {
    const std::string folder = root.root() + "ver";
    std::filesystem::create_directories(folder);
    // There is no build entry, so the version text ends in "Build NA".
    fwtest::write_bytes(folder + "/mdl_ver.ini", "[K47]\nVERSION=2.1\nDATE=Oct-07-2010\n");
    version_info info;
    read_version_info("K47", "Fenwold", folder.c_str(), &info);
    EXPECT_STREQ(info.name, "Fenwold");
    EXPECT_STREQ(info.version, " 5000.0.1.1 Version 2.1  Build NA");
    EXPECT_STREQ(info.date, "Oct-07-2010");
    // The OR is 0 only if the three fields are all 0.
    EXPECT_EQ(info.reserved[0] | info.reserved[1] | info.reserved[2], 0);

    // Without a folder: PROGRAM_PATH of the section, where the seed put one.
    read_version_info("K47", "Fenwold", nullptr, &info);
    EXPECT_STREQ(info.version, " 5000.0.1.1 Version 1.0  Build 1");
}

TEST_F(Settings, WorkerThreadsReadWhileTheDialogThreadWrites) {
    // Reader threads only count mismatches; the result is checked on the main thread after they
    // are joined.
    std::atomic<int> wrong{0};
    std::vector<std::thread> readers;
    for (int t = 0; t < 8; ++t)
        readers.emplace_back([&] {
            for (int i = 0; i < 100; ++i) {
                char buffer[1024];
                read_sys_ini_key("K47", "DATA_DICT_PATH", "", buffer, sizeof buffer);
                // The writer never changes this key, so any other result means that a reader met
                // the file half written.
                if (buffer != root.root() + "datadict/") ++wrong;
            }
        });
    for (int i = 0; i < 100; ++i)
        write_sys_ini_key("K47", "CUR_WAIMPORT", std::to_string(i).c_str(), nullptr);
    // The readers use locals of this test by reference, so they must end before it does.
    for (auto& r : readers) r.join();
    EXPECT_EQ(wrong, 0);
    // The last write was 99, and it must have survived the reads going on around it.
    EXPECT_EQ(read("K47", "CUR_WAIMPORT"), "99");
}

} // namespace
