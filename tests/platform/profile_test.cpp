/*
 * Checks reading and writing of INI files: lookups that ignore case, defaults, lists cut to a
 * buffer, edits that leave other lines alone, and use from several threads. The fixture writes the
 * same sample text to a scratch file before each test. Two helpers wrap the buffer-filling call
 * and return strings along with the count, while most writes are checked against the exact bytes
 * of the file.
 */
#include "platform/sys/profile.h"
#include "tests/support/scratch.h"

#include <atomic>
#include <gtest/gtest.h>
#include <string>
#include <thread>
#include <vector>

namespace {

const char* const sample = "; settings of the suite\n"
                           "[General]\n"
                           "  Help_Path = /opt/help/  \n"
                           "IPCPATH=\"  quoted  \"\n"
                           "Single='x'\n"
                           "Empty=\n"
                           "; Commented=1\n"
                           "\n"
                           "[K47]\n"
                           "USER_PATH=/u/\n"
                           "user_path=/second/\n";

class Profile : public ::testing::Test {
protected:
    void SetUp() override { fwtest::write_bytes(file, sample); }
    // The buffer starts full of '#', so a count larger than what was written would show up in the
    // result. Only the counted characters are returned, and an empty path stands for the fixture's
    // file.
    std::string read(const char* section, const char* key, const char* def, size_t size = 256,
                     size_t* count = nullptr, const std::string& path = "") {
        std::string buffer(size, '#');
        size_t n = plat::get_profile_string(section, key, def, buffer.data(), size,
                                            (path.empty() ? file : path).c_str());
        if (count) *count = n;
        return buffer.substr(0, n);
    }
    // A null key asks for the names of the keys. Unlike read, this returns the whole buffer,
    // because the tests also look at the NULs behind the counted part.
    std::string list(const char* section, size_t size, size_t* count) {
        std::string buffer(size, '#');
        *count = plat::get_profile_string(section, nullptr, "unused", buffer.data(), size,
                                          file.c_str());
        return buffer;
    }
    fwtest::scratch_dir dir;
    // Needs dir, which must stay declared above it: members are initialised in the order of their
    // declaration.
    std::string file = dir.file("mdl_sys.ini");
};

TEST_F(Profile, ValuesAndDefaults) {
    struct { const char *section, *key, *def; std::string expected; } cases[] = {
        {"GENERAL", "help_path", "d", "/opt/help/"},   // names ignore case and blanks
        {"general", "IPCPATH", "d", "  quoted  "},     // enclosing quotes removed
        {"General", "Single", "d", "x"},
        {"General", "Empty", "d", ""},                 // present but empty: not the default
        {"General", "Commented", "d", "d"},            // comment lines hold no keys
        {"General", "Missing", "dflt   ", "dflt"},     // default without trailing blanks
        {"General", "Missing", nullptr, ""},
        {"Nowhere", "USER_PATH", "d", "d"},            // missing section: same answer
        {"K47", "USER_PATH", "d", "/u/"},              // the first of two spellings
    };
    for (const auto& c : cases)
        EXPECT_EQ(read(c.section, c.key, c.def), c.expected) << c.section << "/" << c.key;
    EXPECT_EQ(read("K47", "USER_PATH", "d", 256, nullptr, dir.file("missing.ini")), "d");
}

// A "[]" section is a section like any other; a line without a key name
// before its '=' holds no key.
TEST_F(Profile, EmptySectionAndKeyNames) {
    fwtest::write_bytes(file, "[]\n=nameless\nk=v\n[General]\nk=w\n");
    EXPECT_EQ(plat::profile_value(file, "", "k"), "v");
    EXPECT_EQ(plat::profile_value(file, "", ""), std::nullopt);
    EXPECT_EQ(plat::profile_value(file, "general", "K"), "w");
    EXPECT_EQ(plat::profile_value(file, "General", ""), std::nullopt);
}

TEST_F(Profile, ValueCutToTheBuffer) {
    size_t n = 0;
    // Five bytes hold four characters and the closing NUL, which the count leaves out.
    EXPECT_EQ(read("General", "Help_Path", "", 5, &n), "/opt");
    EXPECT_EQ(n, 4u);
}

TEST_F(Profile, KeyAndSectionLists) {
    size_t n = 0;
    std::string keys = list("general", 256, &n);
    // Each name ends in a NUL and one more closes the list: 10 + 8 + 7 + 6 = 31 counted bytes, and
    // the closing NUL is the 32nd. The explicit length keeps std::string from stopping at the
    // first NUL.
    EXPECT_EQ(keys.substr(0, n + 1), std::string("Help_Path\0IPCPATH\0Single\0Empty\0\0", 32));
    EXPECT_EQ(n, 31u);

    keys = list("General", 12, &n); // does not fit: cut, ends in two NULs
    // Of 12 bytes the last two are kept for NULs, which leaves 10: Help_Path and its own NUL.
    // Nothing of IPCPATH fits, and the count is 10.
    EXPECT_EQ(keys, std::string("Help_Path\0\0\0", 12));
    EXPECT_EQ(n, 10u);

    keys = list("Nowhere", 8, &n);
    EXPECT_EQ(n, 0u);
    EXPECT_EQ(keys.substr(0, 2), std::string("\0\0", 2));

    std::string buffer(64, '#');
    n = plat::get_profile_string(nullptr, nullptr, "", buffer.data(), buffer.size(), file.c_str());
    // A null section lists the section names, 8 + 4 bytes with their NULs and one more to close
    // the list.
    EXPECT_EQ(buffer.substr(0, n + 1), std::string("General\0K47\0\0", 13));
}

TEST_F(Profile, WritesEditInPlaceAndKeepOtherLines) {
    // The four writes replace a value, add a key, add a section and delete a key. The new key goes
    // after the last filled line of its section, before the blank one; the new section is set off
    // by a blank line; the null value deletes only the first of the two spellings, so
    // user_path=/second/ stays.
    ASSERT_EQ(plat::write_profile_string("general", "IPCPATH", "/ipc/", file.c_str()), 1);
    ASSERT_EQ(plat::write_profile_string("General", "NEW_KEY", "1", file.c_str()), 1);
    ASSERT_EQ(plat::write_profile_string("REFORMAT", "NEW_WAENTRY", "w1", file.c_str()), 1);
    ASSERT_EQ(plat::write_profile_string("k47", "user_path", nullptr, file.c_str()), 1);
    EXPECT_EQ(fwtest::read_bytes(file), "; settings of the suite\n"
                                        "[General]\n"
                                        "  Help_Path = /opt/help/  \n"
                                        "IPCPATH=/ipc/\n"
                                        "Single='x'\n"
                                        "Empty=\n"
                                        "; Commented=1\n"
                                        "NEW_KEY=1\n"
                                        "\n"
                                        "[K47]\n"
                                        "user_path=/second/\n"
                                        "\n"
                                        "[REFORMAT]\n"
                                        "NEW_WAENTRY=w1\n");
    // A null key removes the whole section, including the second spelling left by the delete
    // above.
    ASSERT_EQ(plat::write_profile_string("K47", nullptr, nullptr, file.c_str()), 1);
    EXPECT_EQ(read("K47", "user_path", "gone"), "gone");
    EXPECT_EQ(read("REFORMAT", "NEW_WAENTRY", ""), "w1");
}

TEST_F(Profile, WritesCreateTheFileAndKeepItsLineEnds) {
    const std::string fresh = dir.file("fresh.ini");
    ASSERT_EQ(plat::write_profile_string("K47", "USER_PATH", "/u/", fresh.c_str()), 1);
    EXPECT_EQ(fwtest::read_bytes(fresh), "[K47]\nUSER_PATH=/u/\n");

    const std::string dos = dir.file("dos.ini");
    fwtest::write_bytes(dos, "[A]\r\nX=1\r\n");
    ASSERT_EQ(plat::write_profile_string("A", "Y", "2", dos.c_str()), 1);
    // The added line ends in CR LF like the lines already there.
    EXPECT_EQ(fwtest::read_bytes(dos), "[A]\r\nX=1\r\nY=2\r\n");
}

TEST_F(Profile, RefusedWritesChangeNothing) {
    EXPECT_EQ(plat::write_profile_string("A", "B", "c", dir.file("no/such/folder.ini").c_str()), 0);
    // A line break in the value would begin a new line in the file, and a key with '=' would be
    // read back as a shorter key, so both are refused.
    EXPECT_EQ(plat::write_profile_string("K47", "USER_PATH", "a\nb", file.c_str()), 0);
    EXPECT_EQ(plat::write_profile_string("K47", "A=B", "c", file.c_str()), 0);
    EXPECT_EQ(plat::write_profile_string(nullptr, "A", "c", file.c_str()), 0);
    EXPECT_EQ(fwtest::read_bytes(file), sample);
}

TEST_F(Profile, ConcurrentWritersLoseNoKeyAndReadersNeverSeeHalfAFile) {
    std::atomic<bool> stop{false};
    std::atomic<int> misses{0};
    std::thread reader([&] {
        while (!stop) {
            std::string v(64, '\0');
            plat::get_profile_string("K47", "USER_PATH", "", v.data(), v.size(), file.c_str());
            // The writers touch only the WORK section, so USER_PATH must read /u/ throughout. The
            // default is empty, and a read that met a missing or half-written file would count as
            // a miss.
            if (v.c_str() != std::string("/u/")) ++misses;
        }
    });
    std::vector<std::thread> writers;
    for (int t = 0; t < 8; ++t)
        writers.emplace_back([&, t] {
            for (int i = 0; i < 20; ++i) {
                // Thread and step make each key unique, so 8 x 20 = 160 keys must be there at the
                // end; a writer that overwrote another's change would lower the number.
                std::string key = "KEY_" + std::to_string(t) + "_" + std::to_string(i);
                plat::write_profile_string("WORK", key.c_str(), "1", file.c_str());
            }
        });
    for (auto& w : writers) w.join();
    // Set only after the writers have been joined, so the reader runs alongside them to the end.
    stop = true;
    reader.join();
    EXPECT_EQ(misses, 0);
    EXPECT_EQ(plat::profile_keys(file, "work").size(), 160u);
}

} // namespace
