// The earlier build's Load and Save parameter-file dialogs run headless:
// the listing by titles, folder and drive walking, the choice given back,
// saving a title into a new or a chosen file, deleting, and the ways out.
#include "legacy/parmfile/parmfile_dlg.h"

#include "platform/sys/profile.h"
#include "platform/testing/ui_driver.h"
#include "platform/ui/message_box.h"
#include "resources/resources.h"
#include "store/base/errors.h"
#include "store/dialogs/dialogs.h"
#include "tests/legacy/picture.h"
#include "tests/support/scratch.h"
#include "tests/support/settings_root.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <regex>
#include <string>
#include <vector>

namespace {
namespace t = plat::testing;
namespace fs = std::filesystem;
using plat::idc_ok;

// The parameter block holds only a pointer to this list, so it is static and outlives every dialog
// run.
const char* const tpl[] = {"tpl"};

// A failed assertion leaves only this helper: the test is marked as failed but its caller goes on.
void write_title(const fs::path& file, const char* key, const char* title) {
    ASSERT_EQ(plat::write_profile_string("OWNER", key, title, file.c_str()), 1) << file;
}

// A file that cannot be opened gives an empty string, not an error.
std::string text_of(const fs::path& file) {
    std::ifstream in(file);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Every test works through `block`, which is both the input and the answer of a dialog: start
// fills it, run_load or run_save hands it over, and the test then reads the path and count left in
// it.
class ParmFileDialogs : public ::testing::Test {
  protected:
    void SetUp() override {
        t::start_ui();
        fenwold_resources_install();
        folder = dir_.path() / "templates";
        fs::create_directories(folder / "sub");
        // Each file tests one rule of the listing: a plain match, an extension in capitals with
        // the other title key, an extension that only begins with "tpl", and one that does not
        // match at all.
        write_title(folder / "a.tpl", "TITLE", "Alpha");
        write_title(folder / "b.TPL", "KVO_TITLE", "Beta");
        write_title(folder / "c.tplx", "TITLE", "Gamma");
        write_title(folder / "d.txt", "TITLE", "Delta");
        // The trailing slash makes the path a folder to start in. A path that ends in a file name
        // selects that file instead.
        start(folder.string() + "/");
    }
    // The whole block is reset because a finished dialog has written its answer over the path and
    // count. It must be called before each run, not just before the first.
    void start(const std::string& path) {
        block = parmfile_dlg_params{};
        std::snprintf(block.path, sizeof block.path, "%s", path.c_str());
        block.count = 1;
        block.extensions = tpl;
    }
    // The call returns only after the dialog has ended, so the steps must be queued with
    // on_next_dialog beforehand.
    intptr_t run_load() {
        return modal_parm_dialog(LParmFileDlgProc, "LoadParmFileDB", 0,
                                 reinterpret_cast<intptr_t>(&block));
    }
    intptr_t run_save() {
        return modal_parm_dialog(SParmFileDlgProc, "SaveParmFileDB", 0,
                                 reinterpret_cast<intptr_t>(&block));
    }
    // Entries are found by their exact text, brackets of folder names included; -1 when there is
    // none.
    static int index_of(t::dialog_driver& d, int id, const std::string& text) {
        for (int i = 0; i < d.count(id); ++i)
            if (d.item_text(id, i) == text) return i;
        return -1;
    }
    // The extension is compared with its case and subfolders are not entered. After SetUp only
    // a.tpl counts, since b.TPL and c.tplx do not match. The order of the names is not fixed, so
    // callers use the number alone.
    std::vector<std::string> tpl_files() const {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(folder))
            if (e.path().extension() == ".tpl") names.push_back(e.path().filename().string());
        return names;
    }

    fwtest::temp_settings_root root_;
    fwtest::scratch_dir dir_;
    fs::path folder;
    parmfile_dlg_params block{};
};

TEST_F(ParmFileDialogs, LoadListsTitlesOfTheKindAndGivesBackTheChosenFile) {
    t::on_next_dialog([&](t::dialog_driver& d) {
        EXPECT_EQ(d.caption(), "Load Defaults Parameter File");
        ASSERT_EQ(d.count(IDC_PARM_FILES), 3) << "a.tpl, b.TPL and c.tplx; not d.txt";
        EXPECT_EQ(d.item_text(IDC_PARM_FILES, 0), "Alpha");
        EXPECT_EQ(d.item_text(IDC_PARM_FILES, 1), "Beta") << "KVO_TITLE stands in for TITLE";
        EXPECT_EQ(d.item_text(IDC_PARM_FILES, 2), "Gamma");
        // A start path that names no file leaves the list without a selection, so OK has nothing
        // to give back until a file is chosen.
        EXPECT_EQ(d.selection(IDC_PARM_FILES), -1);
        EXPECT_EQ(d.item_text(IDC_PARM_FOLDERS, 0), "[..]");
        EXPECT_EQ(d.item_text(IDC_PARM_FOLDERS, 1), "[sub]");
        EXPECT_EQ(d.text(IDC_PARM_FOLDER), folder.string());
        ASSERT_EQ(d.count(IDC_PARM_DRIVES), 1);
        EXPECT_EQ(d.item_text(IDC_PARM_DRIVES, 0), "[-/-]");
        EXPECT_EQ(d.selection(IDC_PARM_DRIVES), 0);
        // Selecting fills two fields: the title from inside the file and the file's name as it is
        // on the disk.
        d.select(IDC_PARM_FILES, 1);
        EXPECT_EQ(d.text(IDC_PARM_DESC), "Beta");
        EXPECT_EQ(d.text(IDC_PARM_NAME), "b.TPL");
        fwtest::keep_picture(d, "legacy-load-parm-file");
        d.click(IDC_PARM_OK);
    });
    EXPECT_EQ(run_load(), idc_ok);
    EXPECT_EQ(std::string(block.path), (folder / "b.TPL").string());
    // A count of 1 after the run tells that a file was chosen; without a choice it is -1.
    EXPECT_EQ(block.count, 1);
    EXPECT_TRUE(t::boxes().empty()) << "the help folder of the settings exists";
}

TEST_F(ParmFileDialogs, AStartPathNamingAFileSelectsIt) {
    // The name is given in capitals while the file is c.tplx. It is found without regard to case,
    // and the block gets back the name as it is on the disk.
    start((folder / "C.TPLX").string());
    t::on_next_dialog([&](t::dialog_driver& d) {
        EXPECT_EQ(d.selection(IDC_PARM_FILES), 2);
        EXPECT_EQ(d.text(IDC_PARM_DESC), "Gamma");
        EXPECT_EQ(d.text(IDC_PARM_NAME), "c.tplx");
        // A double click on a file does the work of OK and ends the dialog with that file.
        d.double_click(IDC_PARM_FILES, 2);
    });
    EXPECT_EQ(run_load(), idc_ok);
    EXPECT_EQ(std::string(block.path), (folder / "c.tplx").string());
}

TEST_F(ParmFileDialogs, FoldersAreWalkedAndARootListsNoParent) {
    write_title(folder / "sub" / "inner.tpl", "TITLE", "Inner");
    t::on_next_dialog([&](t::dialog_driver& d) {
        d.double_click(IDC_PARM_FOLDERS, index_of(d, IDC_PARM_FOLDERS, "[sub]"));
        EXPECT_EQ(d.text(IDC_PARM_FOLDER), (folder / "sub").string());
        ASSERT_EQ(d.count(IDC_PARM_FILES), 1);
        EXPECT_EQ(d.item_text(IDC_PARM_FILES, 0), "Inner");
        EXPECT_EQ(d.item_text(IDC_PARM_FOLDERS, 0), "[..]");
        d.double_click(IDC_PARM_FOLDERS, 0);
        EXPECT_EQ(d.text(IDC_PARM_FOLDER), folder.string());
        // Going up by "[..]" reads the folder again, so the three files are back and the title
        // from the subfolder is gone.
        EXPECT_EQ(d.count(IDC_PARM_FILES), 3);
        d.click(IDC_PARM_CLOSE);
    });
    EXPECT_EQ(run_load(), idc_ok);

    // The first run has changed the block, so it is filled again, now with the root as the start
    // folder.
    start("/");
    t::on_next_dialog([&](t::dialog_driver& d) {
        EXPECT_EQ(d.text(IDC_PARM_FOLDER), "/");
        ASSERT_GT(d.count(IDC_PARM_FOLDERS), 0);
        EXPECT_NE(d.item_text(IDC_PARM_FOLDERS, 0), "[..]") << "a drive root has no parent";
        // The first check covers only the usual place of the parent entry; this one looks through
        // the whole list.
        EXPECT_EQ(index_of(d, IDC_PARM_FOLDERS, "[..]"), -1);
        d.click(IDC_PARM_CLOSE);
    });
    EXPECT_EQ(run_load(), idc_ok);
}

TEST_F(ParmFileDialogs, TheDriveTakesTheFolderLastShownOnIt) {
    t::on_next_dialog([&](t::dialog_driver& d) {
        d.double_click(IDC_PARM_FOLDERS, index_of(d, IDC_PARM_FOLDERS, "[sub]"));
        // Choosing the only drive again must not go to its root or to the start folder but stay in
        // the folder reached by the double click.
        d.select(IDC_PARM_DRIVES, 0);
        EXPECT_EQ(d.text(IDC_PARM_FOLDER), (folder / "sub").string());
        d.click(IDC_PARM_CLOSE);
    });
    EXPECT_EQ(run_load(), idc_ok);
}

TEST_F(ParmFileDialogs, MoreThanAHundredFilesAreAllListed) {
    // Padding the numbers with zeros makes the order by title the order by number. After Alpha,
    // Beta and Gamma at 0 to 2 the new files take 3 to 132, so entry 132 is many129.tpl.
    for (int i = 0; i < 130; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "many%03d.tpl", i);
        write_title(folder / name, "TITLE", name);
    }
    t::on_next_dialog([&](t::dialog_driver& d) {
        ASSERT_EQ(d.count(IDC_PARM_FILES), 133);
        d.select(IDC_PARM_FILES, 132);
        EXPECT_EQ(d.text(IDC_PARM_NAME), "many129.tpl");
        d.click(IDC_PARM_OK);
    });
    EXPECT_EQ(run_load(), idc_ok);
    EXPECT_EQ(std::string(block.path), (folder / "many129.tpl").string());
}

TEST_F(ParmFileDialogs, ClosingGivesNoChoice) {
    // Load leaves the start path in the block when nothing is chosen, while Save empties it. A
    // caller therefore cannot tell the outcome of both from the path alone.
    struct {
        const char* what;
        bool save;
        void (*act)(t::dialog_driver&);
        bool path_kept;
    } cases[] = {
        {"Close, load", false, [](t::dialog_driver& d) { d.click(IDC_PARM_CLOSE); }, true},
        {"Escape, load", false, [](t::dialog_driver& d) { d.press_escape(); }, true},
        {"Close box, save", true, [](t::dialog_driver& d) { d.close(); }, false},
        {"Close, save", true, [](t::dialog_driver& d) { d.click(IDC_PARM_CLOSE); }, false},
    };
    for (auto& c : cases) {
        start(folder.string() + "/");
        t::on_next_dialog(c.act);
        EXPECT_EQ(c.save ? run_save() : run_load(), idc_ok) << c.what;
        // The dialog returns the same value with and without a choice, so the count of -1 is what
        // tells them apart.
        EXPECT_EQ(block.count, -1) << c.what;
        EXPECT_EQ(block.path[0] != '\0', c.path_kept) << c.what;
    }
    // Only a.tpl matches here, so a count of 1 shows that neither of the two closed Save dialogs
    // made a file.
    EXPECT_EQ(tpl_files().size(), 1u) << "nothing written";
}

TEST_F(ParmFileDialogs, AnUnusableBlockEndsTheDialogAtOnce) {
    struct {
        const char* path;
        int count;
    } cases[] = {{"", 1}, {"/tmp/", 0}};
    // One case has no path and the other no extensions. No steps are queued, because the dialog
    // must end by itself before anything can be clicked.
    for (auto& c : cases) {
        start(c.path);
        block.count = c.count;
        EXPECT_EQ(run_load(), -1) << c.path;
        EXPECT_EQ(block.count, -1);
        EXPECT_EQ(block.path[0], '\0');
        // The refusal leaves an error set, which is cleared so that it does not carry over into
        // the next case.
        err_clear();
    }
    EXPECT_EQ(t::pending_dialog_actions(), 0u);
}

TEST_F(ParmFileDialogs, AChoiceWhosePathCannotBeHeldIsRefusedAndTheDialogStays) {
    fs::path deep = folder;
    // Each level adds 101 characters, so the loop ends with a path of 800 to 900. The last folder
    // and the file add 247 more, giving at least 1047. The start folder must fit into the block
    // while the file must not.
    while (deep.string().size() < 800)
        deep /= std::string(100, 'd');
    // The length is made up of several names because a single one of that size would be refused by
    // common file systems; 240 is still allowed.
    const std::string last(240, 'e');
    fs::create_directories(deep / last);
    write_title(deep / last / "x.tpl", "TITLE", "Too far");
    start(deep.string() + "/");
    t::on_next_dialog([&](t::dialog_driver& d) {
        d.double_click(IDC_PARM_FOLDERS, index_of(d, IDC_PARM_FOLDERS, "[" + last + "]"));
        ASSERT_EQ(d.count(IDC_PARM_FILES), 1);
        d.select(IDC_PARM_FILES, 0);
        d.click(IDC_PARM_OK);
        // Refusing the choice must not end the dialog, so that another file can still be picked.
        // It is closed by hand here, or run_load would not return.
        EXPECT_TRUE(d.is_open());
        d.click(IDC_PARM_CLOSE);
    });
    EXPECT_EQ(run_load(), idc_ok);
    EXPECT_EQ(block.count, -1);
    EXPECT_EQ(t::boxes().size(), 1u) << "the path that cannot be held is reported";
    EXPECT_EQ(std::string(block.path), deep.string() + "/") << "the block is left as it was";
}

TEST_F(ParmFileDialogs, SaveWithATypedTitleAndNoSelectionMakesANewFileNamedFromTheTime) {
    // Taken before the save so that the new file can be counted without knowing its name.
    const auto before = tpl_files();
    t::on_next_dialog([&](t::dialog_driver& d) {
        EXPECT_EQ(d.caption(), "Save Defaults Parameter File");
        d.type(IDC_PARM_DESC, "Deep wells");
        fwtest::keep_picture(d, "legacy-save-parm-file");
        d.click(IDC_PARM_OK);
    });
    EXPECT_EQ(run_save(), idc_ok);
    const fs::path made = block.path;
    EXPECT_EQ(made.parent_path(), folder);
    // The name is made of hexadecimal digits in small letters and differs from run to run, so only
    // its form is checked.
    EXPECT_TRUE(std::regex_match(made.filename().string(), std::regex("[0-9a-f]+\\.tpl")))
        << made;
    // The typed title goes into the file under TITLE. A missing key would show up as "-".
    EXPECT_EQ(plat::profile_value(made.string(), "OWNER", "TITLE").value_or("-"), "Deep wells");
    EXPECT_EQ(tpl_files().size(), before.size() + 1);
}

TEST_F(ParmFileDialogs, SaveOverASelectionAsksFirst) {
    // The full text is kept, not only the title, so that any change to the file after the answer
    // No is noticed.
    const std::string alpha = text_of(folder / "a.tpl");
    struct {
        const char* what;
        int answer;
        bool ends;
        bool new_file;
    } cases[] = {
        {"No: a new file, the selected one untouched", plat::id_no, true, true},
        {"Yes: the selected file", plat::id_yes, true, false},
        {"Cancel: nothing", plat::id_cancel, false, false},
    };
    for (auto& c : cases) {
        start(folder.string() + "/");
        // The case before may have renamed the file, and the selection below looks for "Alpha", so
        // the title is put back each time.
        write_title(folder / "a.tpl", "TITLE", "Alpha");
        const auto before = tpl_files();
        t::on_next_dialog([&](t::dialog_driver& d) {
            d.select(IDC_PARM_FILES, index_of(d, IDC_PARM_FILES, "Alpha"));
            d.type(IDC_PARM_DESC, "Renamed");
            // The question comes up while the click on OK is being handled, so its answer must be
            // waiting before the click.
            t::answer_next_box(c.answer);
            d.click(IDC_PARM_OK);
            // Cancel takes back only the save and the dialog stays open; without this click
            // run_save would not return.
            if (!c.ends) d.click(IDC_PARM_CLOSE);
        });
        // Boxes add up over the cases, so each case checks for exactly one more than before.
        const size_t boxes_before = t::boxes().size();
        run_save();
        EXPECT_EQ(t::boxes().size(), boxes_before + 1) << c.what;
        ASSERT_FALSE(t::boxes().empty());
        EXPECT_EQ(t::boxes().back().text, "Overwrite the existing parameter file?");
        EXPECT_EQ(t::boxes().back().caption, "Warning");
        EXPECT_EQ(t::boxes().back().style & plat::mb_defmask, plat::mb_defbutton3) << "Cancel is the default";
        EXPECT_EQ(tpl_files().size(), before.size() + (c.new_file ? 1 : 0)) << c.what;
        if (c.new_file) {
            EXPECT_EQ(text_of(folder / "a.tpl"), alpha) << c.what;
            // After No the block must name the new file, so that the caller does not go on to
            // write into the selected one.
            EXPECT_NE(fs::path(block.path).filename(), "a.tpl") << c.what;
        }
        if (c.answer == plat::id_yes) {
            EXPECT_EQ(std::string(block.path), (folder / "a.tpl").string());
            EXPECT_EQ(plat::profile_value((folder / "a.tpl").string(), "OWNER", "TITLE"),
                      "Renamed");
        }
        EXPECT_EQ(block.count, c.ends ? 1 : -1) << c.what << ": Cancel leaves the dialog open";
    }
}

TEST_F(ParmFileDialogs, SaveWithoutTypingNeedsASelectionAndKeepsItsTitle) {
    t::on_next_dialog([&](t::dialog_driver& d) {
        // With neither a title nor a selection there is nothing to save. The click is ignored
        // without a message, which the check for no boxes at the end confirms.
        d.click(IDC_PARM_OK);
        EXPECT_TRUE(d.is_open()) << "no selection, no title";
        d.select(IDC_PARM_FILES, 1);
        d.click(IDC_PARM_OK);
    });
    EXPECT_EQ(run_save(), idc_ok);
    EXPECT_EQ(std::string(block.path), (folder / "b.TPL").string());
    EXPECT_TRUE(t::boxes().empty()) << "no overwrite question without a typed title";
    // The file came with its title under KVO_TITLE only. Finding "Beta" under TITLE shows that the
    // save wrote the title itself and kept its words.
    EXPECT_EQ(plat::profile_value((folder / "b.TPL").string(), "OWNER", "TITLE"), "Beta");
}

TEST_F(ParmFileDialogs, ATypedTitleIsCutTo79Characters) {
    const std::string long_title(100, 'x');
    t::on_next_dialog([&](t::dialog_driver& d) {
        d.type(IDC_PARM_DESC, long_title);
        d.click(IDC_PARM_OK);
    });
    EXPECT_EQ(run_save(), idc_ok);
    // A title that is too long is cut and saved, not refused: of 100 characters the first 79
    // arrive in the file.
    EXPECT_EQ(plat::profile_value(block.path, "OWNER", "TITLE"), std::string(79, 'x'));
}

TEST_F(ParmFileDialogs, DeleteAsksAndRemovesOnlyTheSelectedFile) {
    t::on_next_dialog([&](t::dialog_driver& d) {
        d.select(IDC_PARM_FILES, 0);
        // The answer No comes first, so the unchanged count of 3 shows that the question alone
        // deletes nothing.
        t::answer_next_box(plat::id_no);
        d.click(IDC_PARM_DELETE);
        EXPECT_EQ(d.count(IDC_PARM_FILES), 3);
        t::answer_next_box(plat::id_yes);
        d.click(IDC_PARM_DELETE);
        EXPECT_EQ(d.count(IDC_PARM_FILES), 2);
        EXPECT_EQ(d.item_text(IDC_PARM_FILES, 0), "Beta");
        // After a deletion no neighbour is selected in place of the lost entry and the title is
        // cleared, so a second click on Delete cannot remove the next file.
        EXPECT_EQ(d.selection(IDC_PARM_FILES), -1);
        EXPECT_EQ(d.text(IDC_PARM_DESC), "");
        d.click(IDC_PARM_CLOSE);
    });
    run_save();
    // Two clicks on Delete give two questions; leaving the dialog afterwards asks nothing more.
    ASSERT_EQ(t::boxes().size(), 2u);
    EXPECT_EQ(t::boxes()[0].text, "Delete Parameter File?");
    EXPECT_EQ(t::boxes()[0].style & plat::mb_defmask, plat::mb_defbutton2) << "No is the default";
    EXPECT_FALSE(fs::exists(folder / "a.tpl"));
    EXPECT_TRUE(fs::exists(folder / "b.TPL"));
    EXPECT_TRUE(fs::exists(folder / "d.txt"));
}

TEST_F(ParmFileDialogs, HelpOpensTheLibraryHelpAtTheDialogsTopic) {
    // The two dialogs have help buttons with different ids, and the id is also the topic handed to
    // the help call. Each case must therefore run the dialog its button belongs to.
    struct {
        bool save;
        int id;
    } cases[] = {{false, IDC_PARM_HELP_LOAD}, {true, IDC_PARM_HELP_SAVE}};
    for (auto& c : cases) {
        start(folder.string() + "/");
        // Help calls add up over both cases, so one more than before is expected each time.
        const size_t before = t::help_calls().size();
        t::on_next_dialog([&](t::dialog_driver& d) {
            d.click(c.id);
            d.click(IDC_PARM_CLOSE);
        });
        c.save ? run_save() : run_load();
        ASSERT_EQ(t::help_calls().size(), before + 1) << c.id;
        EXPECT_EQ(fs::path(t::help_calls().back().file).filename(), "k47lib.chm");
        EXPECT_EQ(t::help_calls().back().data, uintptr_t(c.id));
    }
}

} // namespace
