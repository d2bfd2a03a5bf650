// The common file dialogs in both forms, with their hooks.
#include "platform/testing/ui_driver.h"
#include "platform/ui/common_dialogs.h"
#include "platform/ui/dialog.h"
#include "platform/ui/window.h"
#include "tests/support/scratch.h"

#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {
using namespace plat;
namespace t = plat::testing;
namespace fs = std::filesystem;

// Pairs of description and pattern, each ended by a zero byte. The literal's own terminator adds
// the second zero that closes the list. Counted from one, as filter_index does, 1 is the templates
// and 2 is all files.
const char template_filter[] = "Template File (*.tpl)\0*.tpl\0All Files(*.*)\0*.*\0";

// The hooks are plain functions and can't reach the fixture, so they record into these globals,
// which SetUp empties before each test.
std::vector<std::string> folders_seen;
int inits_seen = 0;

// Asks the dialog itself through a message: the size goes in the first parameter and the buffer in
// the second. It works for both forms, but the classic form's answer ends in a slash and the
// explorer form's doesn't.
std::string folder_of(hwnd dlg) {
    char buffer[1024];
    send_message(dlg, cdm_getfolderpath, sizeof buffer, reinterpret_cast<intptr_t>(buffer));
    return buffer;
}

// Returns 0 throughout, so the dialog carries on with its own handling of each message.
intptr_t recording_hook(hwnd dlg, unsigned m, uintptr_t, intptr_t lp) {
    if (m == wm_initdialog) ++inits_seen;
    // The message must be tested first, since only for a notification does lp point at an
    // of_notify.
    if (m == wm_notify && reinterpret_cast<of_notify*>(lp)->hdr.code == cdn_folderchange)
        folders_seen.push_back(folder_of(dlg));
    return 0;
}

// Folder a holds one template and one text file, folder b one template with its name in capitals.
// The request points into file_ and title_, which are members so that they last as long as the
// request does.
class FileDialogs : public ::testing::Test {
  protected:
    void SetUp() override {
        t::start_ui();
        folders_seen.clear();
        inits_seen = 0;
        fs::create_directory(dir_.path() / "a");
        fs::create_directory(dir_.path() / "b");
        fwtest::write_bytes(dir_.file("a/one.tpl"), "x");
        fwtest::write_bytes(dir_.file("a/notes.txt"), "x");
        fwtest::write_bytes(dir_.file("b/TWO.TPL"), "x");
        ofn_.filter = template_filter;
        ofn_.file = file_;
        ofn_.max_file = sizeof file_;
        ofn_.file_title = title_;
        ofn_.max_file_title = sizeof title_;
    }
    fwtest::scratch_dir dir_;
    open_file_name ofn_;
    char file_[2048] = "";
    char title_[256] = "";
};

// The dialog call returns only when the dialog has closed, so the driving steps are registered
// before it and the results are checked after it.
TEST_F(FileDialogs, ExplorerOpenReportsEveryFolderToItsHook) {
    std::string a = dir_.file("a"), b = dir_.file("b");
    ofn_.initial_dir = a.c_str();
    ofn_.title = "Load Parameter File";
    ofn_.flags = ofn_explorer | ofn_enablehook | ofn_filemustexist | ofn_pathmustexist;
    ofn_.hook = recording_hook;
    t::on_next_file_dialog([&](t::file_dialog_driver& d) {
        t::pump(20);
        EXPECT_EQ(d.title(), "Load Parameter File");
        EXPECT_EQ(d.listed(), std::vector<std::string>{"one.tpl"});
        EXPECT_EQ(d.filters().size(), 2u);
        d.enter_folder(b);
        EXPECT_EQ(d.listed(), std::vector<std::string>{"TWO.TPL"})
            << "extensions match without regard to case";
        d.set_name("TWO.TPL");
        d.save_png("platform-explorer-open");
        d.accept();
    });
    ASSERT_TRUE(get_open_file_name(&ofn_));
    EXPECT_EQ(std::string(file_), b + "/TWO.TPL");
    EXPECT_STREQ(title_, "TWO.TPL");
    EXPECT_EQ(ofn_.filter_index, 1);
    EXPECT_EQ(inits_seen, 1);
    // Only the first and last folders are fixed; a folder reported more than once in between does
    // no harm.
    ASSERT_GE(folders_seen.size(), 2u);
    EXPECT_EQ(folders_seen.front(), a);
    EXPECT_EQ(folders_seen.back(), b);
    // The dialog's own settings went to the run's scratch folder, not the
    // user's.
    const char* config = std::getenv("XDG_CONFIG_HOME");
    ASSERT_NE(config, nullptr);
    EXPECT_EQ(fs::path(config).parent_path(), fs::temp_directory_path());
    EXPECT_TRUE(fs::exists(fs::path(config) / "QtProject.conf"));
}

TEST_F(FileDialogs, ExplorerSaveKeepsTheNameAndTellsTheType) {
    std::string a = dir_.file("a");
    ofn_.initial_dir = a.c_str();
    ofn_.flags = ofn_explorer | ofn_hidereadonly | ofn_overwriteprompt;
    // The request counts filters from one and the driver from zero, so 2 here is seen as 1 inside
    // the dialog, and choosing 0 there comes back as 1.
    ofn_.filter_index = 2;
    t::on_next_file_dialog([](t::file_dialog_driver& d) {
        EXPECT_TRUE(d.is_save());
        EXPECT_EQ(d.filter(), 1);
        d.choose_filter(0);
        d.set_name("plot");
        d.accept();
    });
    ASSERT_TRUE(get_save_file_name(&ofn_));
    // No extension is added, although the template filter was chosen.
    EXPECT_EQ(std::string(file_), a + "/plot");
    EXPECT_EQ(ofn_.filter_index, 1);
}

// Both cases return false; the extended error tells them apart, being 0 for a cancel.
TEST_F(FileDialogs, CancelAndATooSmallBufferFail) {
    t::on_next_file_dialog([](t::file_dialog_driver& d) { d.cancel(); });
    EXPECT_FALSE(get_open_file_name(&ofn_));
    EXPECT_EQ(comm_dlg_extended_error(), 0u);

    std::string a = dir_.file("a");
    ofn_.initial_dir = a.c_str();
    // Four bytes can't hold the full path of one.tpl, so accepting the name fails after the dialog
    // has closed.
    ofn_.max_file = 4;
    t::on_next_file_dialog([](t::file_dialog_driver& d) {
        d.set_name("one.tpl");
        d.accept();
    });
    EXPECT_FALSE(get_open_file_name(&ofn_));
    EXPECT_EQ(comm_dlg_extended_error(), fnerr_buffertoosmall);
}

// The initial message sets inits_seen to 1. The first Cancel then finds 1, raises it to 2 and
// returns nonzero, which stops the dialog's own handling; a later Cancel finds 2 and passes
// through. The recording hook has to run first, as it does the counting.
intptr_t classic_hook(hwnd dlg, unsigned m, uintptr_t wp, intptr_t lp) {
    if (m == wm_initdialog) folders_seen.push_back(folder_of(dlg));
    // The hook takes Cancel itself: the dialog then stays open.
    return recording_hook(dlg, m, wp, lp) ||
           (m == wm_command && loword(wp) == idc_cancel && inits_seen == 1 && ++inits_seen);
}

// Without ofn_explorer the classic form opens, which is driven as an ordinary dialog through its
// control ids.
TEST_F(FileDialogs, ClassicDialogWalksFoldersAndLetsTheHookGoFirst) {
    std::string root = dir_.path().string();
    ofn_.initial_dir = root.c_str();
    ofn_.flags = ofn_enablehook | ofn_filemustexist;
    ofn_.hook = classic_hook;
    t::on_next_dialog([&](t::dialog_driver& d) {
        EXPECT_EQ(d.item_text(fd_folder_list, 0), "..");
        EXPECT_EQ(d.text(fd_path_text), root + "/");
        d.click(idc_cancel); // eaten by the hook
        EXPECT_TRUE(d.is_open());
        // The row is looked up by name, because the list also holds the parent entry and folder b.
        int a = -1;
        for (int i = 0; i < d.count(fd_folder_list); ++i)
            if (d.item_text(fd_folder_list, i) == "a") a = i;
        d.double_click(fd_folder_list, a);
        EXPECT_EQ(folder_of(d.handle()), root + "/a/");
        EXPECT_EQ(d.count(fd_file_list), 1) << "only the template files";
        // The second type is all files, so notes.txt joins one.tpl and sorts ahead of it as row 0.
        // This choice comes back as filter index 2.
        d.select(fd_type_combo, 1);
        EXPECT_EQ(d.count(fd_file_list), 2);
        d.select(fd_file_list, 0);
        EXPECT_EQ(d.text(fd_name_edit), "notes.txt");
        d.save_png("platform-classic-open");
        d.click(idc_ok);
    });
    ASSERT_TRUE(get_open_file_name(&ofn_));
    EXPECT_EQ(std::string(file_), root + "/a/notes.txt");
    EXPECT_EQ(ofn_.filter_index, 2);
    EXPECT_EQ(folders_seen.front(), root + "/");
}

// The box reports the missing file and leaves the dialog open, so the test has to close it with
// Escape. The plain recording hook is used here because classic_hook would eat that first Cancel.
TEST_F(FileDialogs, ClassicDialogRefusesAMissingFileWithABox) {
    std::string a = dir_.file("a");
    ofn_.initial_dir = a.c_str();
    ofn_.flags = ofn_enablehook | ofn_filemustexist;
    ofn_.hook = recording_hook;
    t::on_next_dialog([](t::dialog_driver& d) {
        d.type(fd_name_edit, "missing.tpl");
        d.click(idc_ok);
        EXPECT_TRUE(d.is_open());
        d.press_escape();
    });
    EXPECT_FALSE(get_open_file_name(&ofn_));
    ASSERT_EQ(t::boxes().size(), 1u);
    EXPECT_NE(t::boxes()[0].text.find("File not found."), std::string::npos);
}

} // namespace

namespace {

TEST_F(FileDialogs, FontDialogStartsFromAndReturnsALogicalFont) {
    // The font comes from what the font database holds, so that the fonts
    // other packages install change nothing here.
    std::vector<std::string> fixed = t::font_families(true);
    if (fixed.empty()) GTEST_SKIP() << "no fixed-pitch font installed";
    const std::string face = fixed.front();
    logfont lf;
    lf.height = -18;
    lf.pitch_and_family = fixed_pitch;
    // The face name is a fixed array in the structure, so the copy is bounded by its size and
    // always terminated.
    std::snprintf(lf.face_name, sizeof lf.face_name, "%s", face.c_str());
    choose_font_params params;
    params.font = &lf;
    params.flags = cf_screenfonts | cf_fixedpitchonly | cf_initlogfontstruct;
    t::on_next_dialog([](t::dialog_driver& d) {
        d.save_png("platform-font-dialog");
        d.accept();
    });
    ASSERT_TRUE(choose_font(&params));
    EXPECT_EQ(std::string(lf.face_name), face) << "the dialog did not start from the given face";
    // Only the sign is checked, since the size may be rounded on its way through points and back;
    // a negative height measures the characters rather than the whole cell.
    EXPECT_LT(lf.height, 0);
    EXPECT_GT(params.point_size, 0);
    // The low two bits hold the pitch; the bits above them hold the family, which may differ from
    // font to font.
    EXPECT_EQ(lf.pitch_and_family & 3, fixed_pitch);

    t::on_next_dialog([](t::dialog_driver& d) { d.cancel(); });
    EXPECT_FALSE(choose_font(&params));
}

// pd_returndc makes the dialog hand back a device context, which the caller must delete. Document
// and page are opened and closed in nested order, and the file is read only after that, when its
// content is complete.
TEST_F(FileDialogs, PrintDialogGivesAPrinterThatWritesAPdf) {
    print_dialog_params params;
    params.flags = pd_returndc;
    params.output_file = dir_.file("printed.pdf");
    t::on_next_dialog([](t::dialog_driver& d) { d.accept(); });
    ASSERT_TRUE(print_dlg(&params));
    ASSERT_NE(params.dc, nullptr);
    doc_info info{"Test"};
    ASSERT_GT(start_doc(params.dc, &info), 0);
    start_page(params.dc);
    text_out(params.dc, 50, 50, "Printed", 7);
    end_page(params.dc);
    end_doc(params.dc);
    delete_dc(params.dc);
    // Every PDF file begins with these four characters.
    EXPECT_EQ(fwtest::read_bytes(params.output_file).substr(0, 4), "%PDF");
}

} // namespace
