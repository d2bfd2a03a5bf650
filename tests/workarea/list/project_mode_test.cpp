/*
 * Checks how the project mode is read, asked for and stored, how project folders are found from
 * the system ini, and which well of a group is active. The mode tests seed the per-user registry
 * value, and the machine-wide key that marks the project tool as installed, before they call
 * get_project_mode. Dialogs need a handler queued before the call, while message boxes are
 * collected in boxes.
 */
#include "workarea/list/project_mode.h"

#include "platform/sys/registry.h"
#include "platform/testing/ui_driver.h"
#include "resources/resources.h"
#include "tests/workarea/list/wa_fixture.h"

#include <gtest/gtest.h>

namespace {

using namespace watest;
namespace t = plat::testing;

class ProjectMode : public work_area {
  protected:
    void SetUp() override {
        t::start_ui();
        fenwold_resources_install();
        work_area::SetUp(); // after the recorders: the fixture answers the boxes
    }
    void TearDown() override {
        t::reset();
        work_area::TearDown();
    }
    std::string stored() {
        std::string v;
        plat::reg_get_string(plat::hive::current_user, project_mode_key, project_mode_value, v);
        return v;
    }
    void install_tool() {
        ASSERT_TRUE(plat::reg_set_string(plat::hive::local_machine, project_tool_key, "Path", "x"));
    }
    // Answers the next "Modeling Setup" question with a button (or the close box).
    void ask_with(int button) {
        // The handler runs while the dialog is open and has to end it; questions goes up only if a
        // dialog really appeared.
        t::on_next_dialog([this, button](t::dialog_driver& d) {
            ++questions;
            EXPECT_EQ(d.caption(), "Modeling Setup");
            d.save_png("wa-project-mode");
            if (button == 0) d.close();
            else d.click(button);
        });
    }
    int questions = 0;
};

// The queued answer serves to detect a dialog that must not appear. With neither the tool nor a
// stored choice, the result is 9 and is stored.
TEST_F(ProjectMode, FirstRunWithoutTheProjectTool) {
    ask_with(plat::idc_ok);
    EXPECT_EQ(get_project_mode(0), 9);
    EXPECT_EQ(stored(), "9");
    EXPECT_EQ(questions, 0);
    EXPECT_FALSE(wa_is_project_mode(9)) << "9 runs standalone";
}

// With the project tool and no choice stored, the user is asked once in
// "Modeling Setup" and the answer stored.
TEST_F(ProjectMode, FirstRunWithTheToolAsksOnceAndStoresTheAnswer) {
    install_tool();
    struct {
        int button; // 0: the close box
        int mode;
        const char* what;
    } cases[] = {
        {plat::idc_ok, 1, "Project Mode"},
        {plat::idc_cancel, 0, "Standalone"},
        {0, 0, "close box"},
    };
    for (const auto& c : cases) {
        // Once the tool is installed, a stored 9 counts as no choice, so writing it back makes
        // each case a first run.
        ASSERT_TRUE(plat::reg_set_string(plat::hive::current_user, project_mode_key,
                                         project_mode_value, "9"));
        questions = 0;
        ask_with(c.button);
        EXPECT_EQ(get_project_mode(0), c.mode) << c.what;
        EXPECT_EQ(stored(), std::to_string(c.mode)) << c.what;
        // No handler is queued for this second call, so a repeated question would show up in
        // unexpected_dialogs at the end.
        EXPECT_EQ(get_project_mode(0), c.mode) << c.what;
        EXPECT_EQ(questions, 1) << c.what << ": asked once";
    }
    EXPECT_TRUE(t::unexpected_dialogs().empty());
}

// The tool stays installed once the second pass begins. Values are read as atoi reads them, so
// "7x" gives 7 and is not limited to the known modes.
TEST_F(ProjectMode, StoredChoiceIsReturnedAsIs) {
    for (bool tool : {false, true}) {
        if (tool) install_tool();
        for (const char* value : {"1", "0", "7x"}) {
            ASSERT_TRUE(plat::reg_set_string(plat::hive::current_user, project_mode_key,
                                             project_mode_value, value));
            EXPECT_EQ(get_project_mode(0), std::atoi(value)) << value;
        }
    }
    EXPECT_TRUE(t::unexpected_dialogs().empty()) << "a stored choice is never asked about";
    set_project_mode(1);
    EXPECT_EQ(stored(), "1");
}

// Writing "Other" creates the key without the mode value. This is not a first run: the result is 0
// instead of 9, and set_project_mode adds no value.
TEST_F(ProjectMode, KeyWithoutValueIsStandalone) {
    ASSERT_TRUE(plat::reg_set_string(plat::hive::current_user, project_mode_key, "Other", "x"));
    EXPECT_EQ(get_project_mode(0), 0);
    set_project_mode(1);
    EXPECT_EQ(stored(), "") << "nothing is stored where there was no choice";
}

TEST_F(ProjectMode, RegistryThatCannotBeWritten) {
    const std::string home = std::getenv("FENWOLD_HOME");
    fwtest::write_bytes(wa_dir + "file", "x");
    // No folder can be created below a regular file, whatever rights the user has, so the write
    // fails for root too.
    setenv("FENWOLD_HOME", (wa_dir + "file/home").c_str(), 1);
    EXPECT_EQ(get_project_mode(0), 0);
    // Restored before the ASSERT, which would otherwise leave the test with the broken path still
    // set.
    setenv("FENWOLD_HOME", home.c_str(), 1);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, "Registry Write Error");
}

TEST_F(ProjectMode, Workspaces) {
    const std::string project = (dir.path() / "proj").string();
    // A has the file and a writable folder, B lacks the file, and C has the file in a folder
    // without write permission. Only A is returned, so the count is 1.
    for (const char* sub : {"A", "B", "C"})
        std::filesystem::create_directories(project + "/" + sub);
    fwtest::write_bytes(project + "/A/velk.wsp", "");
    fwtest::write_bytes(project + "/C/velk.wsp", "");
    std::filesystem::permissions(project + "/C", std::filesystem::perms::owner_read |
                                                     std::filesystem::perms::owner_exec);
    write_sys_ini_key("GENERAL", "ACTIVE_QUELLMORE_PROJECT", project.c_str(), nullptr);
    write_sys_ini_key("K47", "ACTIVE_DATA_PATH", (project + "/A").c_str(), nullptr);

    std::vector<std::string> folders, labels;
    EXPECT_EQ(Get_All_Velk_Workspace(&folders, &labels), 1);
    std::filesystem::permissions(project + "/C", std::filesystem::perms::owner_all);
    EXPECT_EQ(labels, std::vector<std::string>{"A"});
    EXPECT_EQ(folders, std::vector<std::string>{project + "/A/"});

    std::string folder, name;
    ASSERT_TRUE(Get_Active_Project(&folder, &name));
    EXPECT_EQ(folder, project + "/");
    EXPECT_EQ(name, "UNKNOWN");
    write_sys_ini_key("GENERAL", "ACTIVE_QUELLMORE_PROJECT_NAME", "North Field", nullptr);
    ASSERT_TRUE(Get_Active_Project(&folder, &name));
    EXPECT_EQ(name, "North Field");

    std::string label;
    ASSERT_TRUE(Get_Active_Velk_Workspace(&folder, &label));
    EXPECT_EQ(label, "A");
    EXPECT_FALSE(Get_STRUCT_Workspace(&folder, &label));
    EXPECT_EQ(err_code(), ERR_PASS);
    EXPECT_TRUE(folder.empty());
    EXPECT_EQ(wa_folder_label("D:\\proj\\ws1\\"), "ws1");
    EXPECT_EQ(wa_folder_label("nothing"), "UNKNOWN");
}

TEST_F(ProjectMode, ActiveWellOfAUwi) {
    // a and b share a UWI that differs only in case; c and d have a blank one and are grouped by
    // their name instead. Each group starts with one active well.
    const std::string uwi = field('O', "UWIAPI:", "U-1"), blank = field('O', "UWIAPI:", " ");
    put_list(list_bytes(
        wa_tag_current,
        {entry("WELLNAME:", "First", "t", "a.wr3", uwi + field('O', "ActiveFlag:", "1")),
         entry("WELLNAME:", "Second", "t", "b.wr3",
               field('O', "UWIAPI:", "u-1") + field('O', "ActiveFlag:", "0")),
         entry("WELLNAME:", "Solo", "t", "c.wr3", blank + field('O', "ActiveFlag:", "1")),
         entry("WELLNAME:", "Solo", "t", "d.wr3", blank + field('O', "ActiveFlag:", "0"))}));
    EXPECT_EQ(wa_active_well_file(wa_dir.c_str(), "u-1"), wa_dir + "a.wr3");
    EXPECT_EQ(wa_active_well_file(wa_dir.c_str(), "solo"), wa_dir + "c.wr3");
    EXPECT_EQ(wa_active_well_names(wa_dir.c_str()), (std::vector<std::string>{"First", "Solo"}));

    // Making b active also takes the flag from a, as the names below show, and leaves the Solo
    // group alone. The file name is matched without regard to case.
    EXPECT_EQ(wa_set_active_well(wa_dir.c_str(), "B.WR3"), 0);
    EXPECT_EQ(wa_set_active_well(wa_dir.c_str(), "d.wr3"), 0);
    EXPECT_EQ(wa_active_well_file(wa_dir.c_str(), "U-1"), wa_dir + "b.wr3");
    EXPECT_EQ(wa_active_well_names(wa_dir.c_str()), (std::vector<std::string>{"Second", "Solo"}));
    EXPECT_EQ(wa_active_well_file(wa_dir.c_str(), "Solo"), wa_dir + "d.wr3");

    std::filesystem::remove(list_path());
    EXPECT_EQ(wa_set_active_well(wa_dir.c_str(), "a.wr3"), -1);
    EXPECT_EQ(wa_active_well_file(wa_dir.c_str(), "U-1"), "");
}

} // namespace
