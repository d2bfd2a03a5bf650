// The folder chooser and its "Create New Directory" dialog.
#include "platform/testing/ui_driver.h"
#include "platform/ui/window.h"
#include "resources/resources.h"
#include "store/dialogs/dialogs.h"
#include "store/dialogs/dirsel.h"
#include "tests/support/scratch.h"

#include <cstring>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>

namespace {
using namespace plat;
namespace t = plat::testing;
namespace fs = std::filesystem;

intptr_t run_new_directory(const std::string& folder) {
    // The text travels as a pointer in the initialisation value, so the string must outlive the
    // call; it does, because the call returns only when the dialog has ended.
    return modal_parm_dialog(dirsel_newdir_dlg, DIRSEL_NEWDIR_TEMPLATE, 0,
                             reinterpret_cast<intptr_t>(folder.c_str()));
}

// Finds the row by its text so that the tests do not depend on the order of the list. The result
// is -1 when the name is not listed.
int index_of(t::dialog_driver& d, const std::string& name) {
    for (int i = 0; i < d.count(DIRSEL_FOLDER_LIST); ++i)
        if (d.item_text(DIRSEL_FOLDER_LIST, i) == name) return i;
    return -1;
}

class FolderChooser : public ::testing::Test {
  protected:
    void SetUp() override {
        t::start_ui();
        fenwold_resources_install();
        fs::create_directory(dir_.path() / "wells");
        fs::create_directory(dir_.path() / "logs");
        // The same buffer gives the starting folder and receives the chosen one. It starts without
        // a slash at the end, whereas a chosen folder comes back with one.
        std::snprintf(folder_, sizeof folder_, "%s", dir_.path().c_str());
    }
    fwtest::scratch_dir dir_;
    char folder_[dirsel_folder_size] = "";
};

TEST_F(FolderChooser, ConfirmingAnotherFolderFillsTheBuffer) {
    t::on_next_dialog([](t::dialog_driver& d) {
        EXPECT_EQ(d.caption(), "Select Directory");
        // A double click enters the folder, and it is the folder entered that OK then confirms.
        d.double_click(DIRSEL_FOLDER_LIST, index_of(d, "wells"));
        d.save_png("store-select-directory");
        d.click(idc_ok);
    });
    EXPECT_EQ(dirsel_select(0, folder_), 1);
    EXPECT_EQ(std::string(folder_), (dir_.path() / "wells").string() + "/");
}

TEST_F(FolderChooser, CancelAndTheStartingFolderGiveZero) {
    // A caller cannot tell these cases apart by the result. What it can rely on is that 0 leaves
    // the buffer as it was, even after moving to another folder.
    struct {
        const char* what;
        void (*act)(t::dialog_driver&);
    } cases[] = {
        {"OK on the starting folder", [](t::dialog_driver& d) { d.click(idc_ok); }},
        {"Cancel after moving",
         [](t::dialog_driver& d) {
             d.double_click(DIRSEL_FOLDER_LIST, index_of(d, "logs"));
             d.click(idc_cancel);
         }},
        {"Escape", [](t::dialog_driver& d) { d.press_escape(); }},
    };
    for (auto& c : cases) {
        std::string before = folder_;
        t::on_next_dialog(c.act);
        EXPECT_EQ(dirsel_select(0, folder_), 0) << c.what;
        EXPECT_EQ(std::string(folder_), before) << c.what;
    }
}

TEST_F(FolderChooser, NewDirectoryFromTheContextMenuIsEnteredAndChosen) {
    std::string root = dir_.path().string();
    // Answers are queued before anything opens. The first dialog action belongs to the chooser and
    // the second to the dialog that the menu command opens from within it, so their order must
    // stay.
    t::answer_next_menu(DIRSEL_NEWDIR_COMMAND);
    t::on_next_dialog([](t::dialog_driver& d) {
        d.right_click(DIRSEL_FOLDER_LIST);
        // The chosen item arrives as a posted command: let it run.
        t::run_until([] { return t::pending_dialog_actions() == 0; });
        // The new folder's path is kept without the last slash, while the chooser shows the folder
        // it has entered with one.
        EXPECT_EQ(d.text(1088), dirsel_new_folder() + std::string("/"));
        d.click(idc_ok);
    });
    t::on_next_dialog([&](t::dialog_driver& d) {
        EXPECT_EQ(d.caption(), "Create New Directory");
        EXPECT_EQ(d.text(DIRSEL_NEWDIR_EDIT), root + "/");
        // The current folder is offered with the whole text selected, so a user's typing replaces
        // it; the test therefore gives the complete path.
        EXPECT_EQ(d.selected_text(DIRSEL_NEWDIR_EDIT), root + "/");
        EXPECT_TRUE(d.has_focus(DIRSEL_NEWDIR_EDIT));
        d.type(DIRSEL_NEWDIR_EDIT, root + "/cores");
        d.save_png("store-create-new-directory");
        d.click(idc_ok);
    });
    // Both queued actions run inside this call, so the second may refer to the local root.
    EXPECT_EQ(dirsel_select(0, folder_), 1);
    ASSERT_EQ(t::menus().size(), 1u);
    EXPECT_EQ(t::menus()[0].items[0].text, "New Directory");
    EXPECT_TRUE(fs::is_directory(dir_.path() / "cores"));
    // Creating the folder also enters it, so OK counts as choosing another folder and returns 1.
    EXPECT_EQ(std::string(folder_), root + "/cores/");
}

TEST_F(FolderChooser, RightClickOutsideTheFolderListShowsNoMenu) {
    t::on_next_dialog([](t::dialog_driver& d) {
        d.right_click(idc_ok);
        // Without this the modal chooser would not end.
        d.click(idc_cancel);
    });
    dirsel_select(0, folder_);
    EXPECT_TRUE(t::menus().empty());
}

TEST_F(FolderChooser, CreateNewDirectoryRefusesWhatCannotBeMade) {
    std::string root = dir_.path().string();
    struct {
        std::string typed;
        const char* box;
    } cases[] = {
        {root + "/wells", "That directory already exists."},
        {root + "/no/such/parent",
         "Error creating directory, check permissions for this drive or directory."},
    };
    for (auto& c : cases) {
        // Clears the boxes recorded for the previous row, so that each row can expect exactly one.
        t::reset();
        t::on_next_dialog([&](t::dialog_driver& d) {
            // The first row names a folder the fixture made. The second lacks its parent folders,
            // and these are not made along the way.
            d.type(DIRSEL_NEWDIR_EDIT, c.typed);
            d.click(idc_ok);
            EXPECT_TRUE(d.is_open()) << "the dialog stays for another try";
            // The refused OK did not end the dialog, so it takes Cancel to make the modal call
            // return, and that gives the 0 below.
            d.click(idc_cancel);
        });
        EXPECT_EQ(run_new_directory(root), 0) << c.typed;
        ASSERT_EQ(t::boxes().size(), 1u) << c.typed;
        EXPECT_EQ(t::boxes()[0].text, c.box);
        EXPECT_EQ(t::boxes()[0].caption, "Create New Directory");
    }
}

TEST_F(FolderChooser, MissingTemplateIsShownWithTheDialogError) {
    static char no_templates;
    static constexpr resource_table empty{};
    register_resources(&no_templates, &empty);
    register_window_class("ChooserOwner", def_window_proc);
    // The owner carries a module whose table is empty. The chooser looks for its template in the
    // owner's module, so it cannot open and shows a message box instead.
    hwnd owner = create_window("ChooserOwner", "", 0, 0, 0, 10, 10, 0, 0, &no_templates, 0);
    EXPECT_EQ(dirsel_select(owner, folder_), 0);
    ASSERT_EQ(t::boxes().size(), 1u);
    EXPECT_EQ(t::boxes()[0].text, "Cannot load directory selection dialog.\nError:6");
    EXPECT_EQ(t::boxes()[0].caption, "Corvance");
    destroy_window(owner);
}

} // namespace
