// Help: set-up from the settings, topic ranges, the dialog filter and the
// key hook, documents.
#include "platform/sys/profile.h"
#include "platform/sys/registry.h"
#include "platform/testing/ui_driver.h"
#include "platform/ui/cursor.h"
#include "platform/ui/dialog.h"
#include "resources/resources.h"
#include "store/base/errors.h"
#include "store/dialogs/help.h"
#include "store/base/settings.h"
#include "tests/support/settings_root.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {
using namespace plat;
namespace t = plat::testing;

// Checks the help module from its settings to the calls it makes on the platform. SetUp fills the
// HELP section of a temporary settings file, help_init turns it into a folder, a default file and
// topic ranges, and help_show or the dialog filter then leaves entries in t::help_calls() that the
// tests compare. The dialog tests queue a driver first and then run a modal dialog, whose
// procedure calls the filter or the key hook. These procedures are plain functions, so they share
// filter_context and key_messages with the tests, which set or empty them before the dialog opens.
class Help : public ::testing::Test {
  protected:
    void SetUp() override {
        t::start_ui();
        instance_ = fenwold_resources_install();
        ini_ = root_.settings_file();
        // Six keys of which four become ranges: "300" and "400," are dropped, while "500,600"
        // stays with a null file. The ranges 1..100 and 50..200 overlap on purpose for the lookup
        // test, where the order of the keys decides.
        const char* ranges[][2] = {{"1,100", "one.chm"},     {"50,200", "two.chm"},
                                   {"-10,10", "neg.chm"},    {"300", "nocomma.chm"},
                                   {"400,", "nodigits.chm"}, {"500,600", ""}};
        for (auto& r : ranges)
            write_profile_string("HELP", r[0], r[1], ini_.c_str());
        folder_ = root_.root() + "help/";
        // The error list is reached through free functions, so an entry left by an earlier test
        // would otherwise show up in err_code().
        err_clear();
    }
    void TearDown() override {
        help_term();
        err_clear();
    }
    fwtest::temp_settings_root root_;
    hinstance instance_ = nullptr;
    std::string ini_, folder_;
};

TEST_F(Help, InitReadsTheFolderTheRangesAndTheDefaultFile) {
    // The last argument, 58, does not become the current context, which still reads 0 after the
    // call.
    ASSERT_EQ(help_init(instance_, "reformat.chm", nullptr, 58), 0);
    EXPECT_EQ(std::string(help_folder()), folder_);
    EXPECT_EQ(std::string(help_default_file()), folder_ + "reformat.chm");
    ASSERT_EQ(help_range_count(), 4) << "keys without a comma or an upper bound hold no range";
    EXPECT_EQ(std::string(help_range_at(0)->file), folder_ + "one.chm");
    EXPECT_EQ(help_range_at(2)->low, -10);
    EXPECT_EQ(help_range_at(3)->file, nullptr);
    EXPECT_EQ(help_current_context(), 0);

    // With a null name the default file is built from the module name, here "fenwold_tests_store"
    // plus ".chm" in the help folder.
    help_init(instance_, nullptr, nullptr, 0);
    EXPECT_EQ(std::string(help_default_file()), folder_ + help_module_name() + ".chm");
    EXPECT_STREQ(help_module_name(), "fenwold_tests_store");
    // The settings file serves as the name here simply because SetUp has already written it, so it
    // exists on disk.
    help_init(instance_, ini_.c_str(), nullptr, 0);
    EXPECT_EQ(std::string(help_default_file()), ini_) << "an existing file is taken as it is";

    // A null key removes the whole section. The next help_init returns -1 and also empties the
    // list, so the four earlier ranges do not survive a failed read.
    write_profile_string("HELP", nullptr, nullptr, ini_.c_str());
    EXPECT_EQ(help_init(instance_, "reformat.chm", nullptr, 0), -1);
    EXPECT_EQ(help_range_count(), 0);
}

TEST_F(Help, MissingHelpFolderIsReportedAndLeavesTheFolder) {
    // This first call gives the module a valid folder; without it there would be nothing for the
    // failing call to keep.
    help_init(instance_, "reformat.chm", nullptr, 0);
    write_profile_string("GENERAL", "HELP_PATH", "/no/such/help", ini_.c_str());
    help_init(instance_, "reformat.chm", nullptr, 0);
    EXPECT_EQ(err_code(), ERR_PATH);
    EXPECT_EQ(std::string(help_folder()), folder_) << "the folder stays as it was";
    // A null value deletes the key, which is a different case from a wrong path: the folder
    // becomes empty instead of staying as it was.
    write_profile_string("GENERAL", "HELP_PATH", nullptr, ini_.c_str());
    help_init(instance_, "reformat.chm", nullptr, 0);
    EXPECT_STREQ(help_folder(), "") << "no key: no folder";
}

TEST_F(Help, ShowFindsTheFileOfATopic) {
    help_init(instance_, "reformat.chm", nullptr, 0);
    std::string def = folder_ + "reformat.chm";
    // Commands 0 and 1 are translated: 1 becomes 15 and takes its file from the topic ranges, and
    // 0 becomes 1 on the default file. Topic 60 lies in both 1..100 and 50..200 and goes to
    // one.chm, while 150 fits only two.chm. Command 15999 replaces even a named file with the
    // search file.
    struct {
        const char* file;
        unsigned command;
        intptr_t data;
        std::string expected_file;
        unsigned expected_command;
    } cases[] = {
        {nullptr, 1, 1, folder_ + "one.chm", 15},
        {nullptr, 1, 100, folder_ + "one.chm", 15},
        {nullptr, 1, 60, folder_ + "one.chm", 15}, // the range listed first
        {nullptr, 1, 150, folder_ + "two.chm", 15},
        {nullptr, 1, -5, def, 15},  // unsigned: not in 1..100
        {nullptr, 1, 0, def, 15},   // -10..10 holds no topic
        {nullptr, 1, 550, def, 15}, // a range without a file
        {nullptr, 15, 1, folder_ + "one.chm", 15},
        {"named.chm", 1, 1, "named.chm", 15}, // a named file skips the ranges
        {nullptr, 0, 0, def, 1},
        {nullptr, 2, 0, def, 2},
        {nullptr, 3, 0, def, 3},
        {"x.chm", 15999, 0, folder_ + "Velksearch.chm", 1},
    };
    for (auto& c : cases) {
        // Empties the recorded calls so that each case can expect exactly one. The ranges read by
        // help_init before the loop stay in use.
        t::reset();
        // The cast turns -5 into a huge unsigned number, which is why it matches no range, not
        // even the one from -10 to 10.
        EXPECT_EQ(help_show(0, c.file, c.command, uintptr_t(c.data), "page"), 1);
        ASSERT_EQ(t::help_calls().size(), 1u);
        const help_call& call = t::help_calls()[0];
        EXPECT_EQ(call.file, c.expected_file) << c.command << "/" << c.data;
        EXPECT_EQ(call.command, c.expected_command) << c.command << "/" << c.data;
        // The owner passed in is 0, and the desktop window takes its place.
        EXPECT_EQ(call.owner, get_desktop_window());
        if (c.command == 3) {
            EXPECT_EQ(call.query_size, 32);
        }
    }
}

// A dialog whose procedure runs the filter first, with the context id the
// test chooses.
int filter_context = 0;
// The filter answers 2 when it leaves a message to the dialog; any other result is final and is
// returned at once. Closing through idc_cancel must stay reachable this way, or the modal call
// would not return.
intptr_t filtered_proc(hwnd dlg, unsigned m, uintptr_t wp, intptr_t lp) {
    int r = help_dlg_filter(dlg, m, wp, lp, filter_context, "page");
    if (r != 2) return r;
    if (m == wm_initdialog) return 1;
    if (m == wm_command && loword(wp) == idc_cancel) {
        end_dialog(dlg, 0);
        return 1;
    }
    return 0;
}

// Ids 1000 to 1002 are the commands the filter handles itself when there is no context. Id 77
// stands for an ordinary command, and edit 100 gives the keyboard tests a control to focus.
constexpr control_template filter_controls[] = {
    ctl::edit(100, 6, 6, 80, 12),
    ctl::pushbutton(77, "Some command", 6, 22, 60, 14),
    ctl::pushbutton(1001, "Search", 70, 22, 40, 14),
    ctl::pushbutton(1002, "Keyword", 114, 22, 40, 14),
    ctl::pushbutton(1000, "About", 158, 22, 40, 14),
    ctl::pushbutton(idc_cancel, "Close", 158, 40, 40, 14),
};
constexpr dialog_template filter_dialog{
    "HELPFILTER",   "Filtered", 0, 0, 210, 60, ds_modalframe | ws_caption | ws_visible, 8,
    filter_controls};

TEST_F(Help, FilterWithoutContextRunsHelpMode) {
    help_init(instance_, "reformat.chm", nullptr, 0);
    std::string def = folder_ + "reformat.chm";
    filter_context = 0;
    // The steps are queued before the dialog exists, because dialog_box_indirect returns only once
    // the dialog has ended. The captured references stay valid since the locals outlive that call.
    t::on_next_dialog([&](t::dialog_driver& d) {
        d.focus(77);
        d.key(vk_f1);
        ASSERT_EQ(t::help_calls().size(), 1u);
        EXPECT_EQ(t::help_calls()[0].command, unsigned(hh_display_search))
            << "F1 alone: the search page";
        EXPECT_EQ(help_mode(), 0);

        // The second argument holds Shift down. This only switches the mode on, so the number of
        // help calls is still 1 afterwards.
        d.key(vk_f1, true);
        EXPECT_EQ(help_mode(), 1) << "Shift+F1: help mode";
        EXPECT_EQ(t::help_calls().size(), 1u);
        EXPECT_NE(current_cursor(), load_cursor(nullptr, idc_arrow)) << "the help cursor is up";
        d.save_png("store-help-mode");
        // In help mode the click becomes a request for topic 77 and ends the mode, so the clicks
        // that follow act as normal commands.
        d.click(77);
        EXPECT_EQ(help_mode(), 0);
        ASSERT_EQ(t::help_calls().size(), 2u);
        EXPECT_EQ(t::help_calls()[1].command, unsigned(hh_help_context));
        EXPECT_EQ(t::help_calls()[1].data, 77u) << "the command's id is the topic";

        d.click(1001);
        EXPECT_EQ(t::help_calls().back().command, unsigned(hh_display_search));
        d.click(1002);
        EXPECT_EQ(t::help_calls().back().command, unsigned(hh_alink_lookup));
        EXPECT_EQ(t::help_calls().back().text, "");
        EXPECT_EQ(t::help_calls().back().file, def);
        d.click(1000);
        ASSERT_EQ(t::boxes().size(), 1u);
        EXPECT_EQ(t::boxes()[0].text, "Error: Cannot Load Dravex Library. Number 126");
        EXPECT_EQ(t::boxes()[0].caption, "Help");
        d.click(idc_cancel);
    });
    dialog_box_indirect(instance_, filter_dialog, 0, filtered_proc, 0);
}

TEST_F(Help, FilterWithContextOnlyFollowsActivationAndHelp) {
    help_init(instance_, "reformat.chm", nullptr, 0);
    filter_context = 120;
    t::on_next_dialog([](t::dialog_driver& d) {
        // Activation makes the dialog's own context, 120, the current one.
        send_message(d.handle(), wm_activate, wa_active, 0);
        EXPECT_EQ(help_current_context(), 120);
        d.focus(100);
        d.key(vk_f1, true);
        EXPECT_EQ(help_mode(), 0) << "never consumed, no help mode";
        // Plain F1 asks for topic 120, the dialog's context, and not for 100, the id of the
        // focused edit.
        d.key(vk_f1);
        ASSERT_FALSE(t::help_calls().empty());
        EXPECT_EQ(t::help_calls().back().command, unsigned(hh_help_context));
        EXPECT_EQ(t::help_calls().back().data, 120u);
        // The test leaves open how many calls the key presses made, so it compares the count
        // before and after the click.
        size_t before = t::help_calls().size();
        d.click(1001);
        EXPECT_EQ(t::help_calls().size(), before) << "commands 1000 to 1002 pass through";
        d.click(idc_cancel);
    });
    dialog_box_indirect(instance_, filter_dialog, 0, filtered_proc, 0);
}

std::vector<msg> key_messages;
intptr_t hooked_proc(hwnd dlg, unsigned m, uintptr_t wp, intptr_t lp) {
    if (m == wm_initdialog) {
        // Installing while the dialog starts up puts the hook in place before the driver presses
        // its first key. A second install is refused with 0.
        EXPECT_EQ(msgfilter_hook_install(dlg), 1);
        EXPECT_EQ(msgfilter_hook_install(dlg), 0) << "one hook at a time";
        return 1;
    }
    // The window handle in wparam is turned into a control id right away, because the window no
    // longer exists when the test compares the entries.
    if (m == HELP_KEY_MESSAGE)
        key_messages.push_back({dlg, m, uintptr_t(get_dlg_ctrl_id(hwnd(wp))), lp});
    if (m == wm_command && loword(wp) == idc_cancel) {
        EXPECT_EQ(msgfilter_hook_remove(), 1);
        end_dialog(dlg, 0);
        return 1;
    }
    return 0;
}

TEST_F(Help, HookTellsTheDialogOfKeyPresses) {
    key_messages.clear();
    t::on_next_dialog([](t::dialog_driver& d) {
        d.focus(100);
        d.key(vk_shift);
        d.key(vk_control);
        d.key(vk_down);
        d.key('A', true);
        // The key messages are posted, so the queue has to run before the click on Close ends the
        // dialog.
        t::pump(10);
        d.click(idc_cancel);
    });
    dialog_box_indirect(instance_, filter_dialog, 0, hooked_proc, 0);
    // The procedure has already removed the hook on Close, so this is a second removal, and it
    // still returns 1.
    EXPECT_EQ(msgfilter_hook_remove(), 1) << "removing with none installed";
    ASSERT_EQ(key_messages.size(), 2u) << "Shift and Control alone post nothing";
    EXPECT_EQ(key_messages[0].wparam, 100u) << "wparam names the window that had the key";
    EXPECT_EQ(key_messages[0].lparam & 0xFFFF, intptr_t(vk_down));
    EXPECT_EQ(key_messages[1].lparam & 0xFFFF, intptr_t('A'));
    // The upper half of lparam carries the key state: 0x4000 there is bit 30 of the whole value,
    // while the low 16 bits hold the key code.
    EXPECT_EQ((key_messages[1].lparam >> 16) & 0x4000, 0x4000) << "Shift held";
}

TEST_F(Help, DocumentsOpenThroughTheDesktop) {
    EXPECT_EQ(help_open_document(0, "/tmp/manual.pdf"), 0);
    ASSERT_EQ(t::opened_documents().size(), 1u);
    // Makes the desktop refuse the next document, which must give both the -1 and a box naming the
    // path.
    t::set_open_document_result(-1);
    EXPECT_EQ(help_open_document(0, "/tmp/missing.pdf"), -1);
    ASSERT_EQ(t::boxes().size(), 1u);
    EXPECT_EQ(t::boxes()[0].text, "Fail to open /tmp/missing.pdf.");
    EXPECT_EQ(t::boxes()[0].caption, "Help");

    t::reset();
    EXPECT_EQ(help_show_release_notes(), 0);
    EXPECT_TRUE(t::opened_documents().empty()) << "no HelpRoot: nothing";
    // The folder ends in a slash and the file name is put straight after it. The result is 0 with
    // or without the key, so the list of opened documents is what tells the cases apart.
    reg_set_string(hive::local_machine, settings_root_key, "HelpRoot", "/opt/help/");
    EXPECT_EQ(help_show_release_notes(), 0);
    ASSERT_EQ(t::opened_documents().size(), 1u);
    EXPECT_EQ(t::opened_documents()[0], "/opt/help/5000ReleaseNotes.pdf");
}

} // namespace
