/*
 * Checks string values stored in one file per hive under a home folder. The fixture points
 * FENWOLD_HOME at a scratch folder, so the tests that store values stay out of the user's own
 * home.
 */
#include "platform/sys/registry.h"
#include "tests/support/scratch.h"

#include <cstdlib>
#include <gtest/gtest.h>

namespace {

class Registry : public ::testing::Test {
protected:
    // The home folder is only named here, not created; the first write has to make it.
    void SetUp() override { setenv("FENWOLD_HOME", (dir.path() / "home").c_str(), 1); }
    void TearDown() override { unsetenv("FENWOLD_HOME"); }
    fwtest::scratch_dir dir;
};

TEST_F(Registry, ValuesLiveInOneFilePerHiveUnderTheHome) {
    using plat::hive;
    const char* key = "SOFTWARE\\Holmvetric\\Installation Info";
    ASSERT_TRUE(plat::reg_set_string(hive::local_machine, key, "HVXModelingRoot", " /r oot/ "));
    EXPECT_EQ(plat::hive_file(hive::local_machine),
              (dir.path() / "home" / "HKEY_LOCAL_MACHINE.ini").string());

    std::string value;
    // Key paths and value names ignore case; either separator is accepted.
    ASSERT_TRUE(plat::reg_get_string(hive::local_machine, "software/HOLMVETRIC\\installation info\\",
                                     "hvxmodelingroot", value));
    EXPECT_EQ(value, " /r oot/ "); // blanks at the ends survive
    // These lookups each differ from the stored value in one part: the hive, the value name, or
    // the key.
    EXPECT_FALSE(plat::reg_get_string(hive::current_user, key, "HVXModelingRoot", value));
    EXPECT_FALSE(plat::reg_get_string(hive::local_machine, key, "Other", value));
    EXPECT_FALSE(plat::reg_get_string(hive::local_machine, "SOFTWARE\\Other", "HVXModelingRoot", value));
    EXPECT_FALSE(plat::reg_set_string(hive::local_machine, key, "A=B", "x"));
}

TEST_F(Registry, DefaultHomeIsUnderTheUsersHome) {
    // Takes back what SetUp has set, so that the default applies.
    unsetenv("FENWOLD_HOME");
    const char* home = std::getenv("HOME");
    if (!home) GTEST_SKIP() << "no HOME";
    EXPECT_EQ(plat::fenwold_home(), std::string(home) + "/.fenwold");
}

} // namespace
