// The import launchers with the importer stand-ins: which sibling each type
// calls and with what, what the selector learns afterwards, and the
// failures a user meets (missing library, function or program).
#include "workarea/importing/wa_launchers.h"

#include "platform/sys/file_io.h"
#include "platform/sys/files.h"
#include "platform/sys/library.h"
#include "platform/testing/ui_driver.h"
#include "store/base/errors.h"
#include "store/base/settings.h"
#include "tests/support/peer_process.h"
#include "tests/support/scratch.h"
#include "tests/support/settings_root.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <chrono>
#include <fstream>

namespace {

namespace t = plat::testing;

// The buffer starts out empty and the default passed is empty too, so a key with no value comes
// back as an empty string rather than as leftover bytes.
std::string setting(const char* section, const char* key) {
    char value[1024] = "";
    read_sys_ini_key(section, key, "", value, sizeof value);
    return value;
}

class Launchers : public ::testing::Test {
  protected:
    void SetUp() override {
        t::start_ui();
        err_clear();
        wa_dir = (dir.path() / "wa").string() + "/";
        std::filesystem::create_directories(wa_dir);
        log_path = (dir.path() / "siblings.log").string();
        ::setenv("FENWOLD_SIBLING_LOG", log_path.c_str(), 1);
        ::unsetenv("FENWOLD_SIBLING_NEW");
        // parent_path() drops the last separator, so it is put back: "/b/Ormsgate" becomes "/b"
        // and then "/b/".
        std::string programs = std::filesystem::path(FENWOLD_ORMSGATE).parent_path().string() + "/";
        write_sys_ini_key("K47", "PROGRAM_PATH", programs.c_str(), nullptr);
        // Must follow the write of PROGRAM_PATH, so that a program folder remembered from before
        // does not hide the new setting.
        wa_program_path_reset();
    }
    // gtest calls this before the fixture's members are destroyed, so the scratch folder and
    // settings still exist here. The environment belongs to the whole process and would otherwise
    // carry over into later tests.
    void TearDown() override {
        import_libs_free();
        ::unsetenv("FENWOLD_SIBLING_LOG");
        ::unsetenv("FENWOLD_SIBLING_NEW");
        wa_program_path_reset();
        err_clear();
    }
    std::vector<std::string> calls() const { return fwtest::log_lines(log_path).lines(); }
    // Owner 7 is fixed here, which is why the expected log lines of the library importers contain
    // a 7.
    int run(int type, std::string* name) {
        return proc_import(7, nullptr, type, wa_dir.c_str(), name);
    }
    std::vector<std::string> box_texts() const {
        std::vector<std::string> out;
        for (const auto& b : t::boxes()) out.push_back(b.text);
        return out;
    }

    // Declared before dir, so it is built first and destroyed last. Both exist before SetUp writes
    // its first key.
    fwtest::temp_settings_root settings;
    fwtest::scratch_dir dir;
    std::string wa_dir, log_path;
};

TEST_F(Launchers, EachLibraryTypeCallsItsSiblingWithOwnerAndFolder) {
    struct {
        int type;
        std::string expected;
    } cases[] = {
        {WA_IMPORT_QC, "qc_to_r3 7 "},
        {WA_IMPORT_PLASWICK, "import_plaswick 7 "},
        {WA_IMPORT_FELLMARK, "import_fellmark 7 "},
    };
    for (auto& c : cases) {
        // The log grows with each call, so it is removed per case; otherwise the second type would
        // find two lines where one is expected.
        std::filesystem::remove(log_path);
        ::setenv("FENWOLD_SIBLING_NEW", ("Well of " + std::to_string(c.type)).c_str(), 1);
        std::string name;
        EXPECT_EQ(run(c.type, &name), 1) << "type " << c.type;
        EXPECT_EQ(name, "Well of " + std::to_string(c.type));
        ASSERT_EQ(calls().size(), 1u) << "type " << c.type;
        // The whole line is compared: for the QC type and a work area "/tmp/x/wa/" it is "qc_to_r3
        // 7 /tmp/x/wa/".
        EXPECT_EQ(calls()[0], c.expected + wa_dir) << "type " << c.type;
    }
    // The message is evaluated only when the check fails, so front() is reached only if there is
    // at least one box.
    EXPECT_TRUE(t::boxes().empty()) << box_texts().front();
}

TEST_F(Launchers, AnImportThatAddsNothingReportsNothingEvenAfterAnEarlierOne) {
    // Seeds the key the selector reads afterwards. FENWOLD_SIBLING_NEW is unset here, so a name
    // coming back could only be this old one.
    write_sys_ini_key("REFORMAT", "NEW_WAENTRY", "Earlier Well", nullptr);
    std::string name = "untouched";
    EXPECT_EQ(run(WA_IMPORT_QC, &name), 0);
    EXPECT_EQ(name, "untouched");
    // find_first_not_of gives npos for an empty string as well as for one made of blanks, so
    // either form of cleared value passes.
    EXPECT_EQ(setting("REFORMAT", "NEW_WAENTRY").find_first_not_of(' '), std::string::npos)
        << "cleared to a blank before the import";
    EXPECT_EQ(run(99, &name), 0) << "a type outside 1 to 7 runs nothing";
}

// A layer that refuses to replace the settings file.
struct settings_write_fails : plat::file_ops_forward {
    settings_write_fails() : plat::file_ops_forward(plat::posix_file_ops()) {}
    int rename(const char* from, const char* to) override {
        // Matches by substring because the target arrives as a full path. Renames to other files
        // still go through to the real layer.
        if (std::strstr(to, "mdl_sys.ini")) return -1;
        return next_.rename(from, to);
    }
};

TEST_F(Launchers, AFailedClearOfTheNewEntryNameIsAFailedStart) {
    // Written while the normal file layer is still in place; after the switch below this write
    // would fail as well.
    write_sys_ini_key("REFORMAT", "NEW_WAENTRY", "Stale Well", nullptr);
    settings_write_fails failing;
    plat::set_file_layer(&failing);
    std::string name;
    int result = run(WA_IMPORT_QC, &name);
    // Restored before the first check, because a failing ASSERT returns at once and would leave
    // the layer pointing at a destroyed local.
    plat::set_file_layer(nullptr);
    EXPECT_EQ(result, 0);
    EXPECT_TRUE(name.empty()) << "the stale name must not come back as new";
    EXPECT_TRUE(calls().empty()) << "the importer must not run";
    ASSERT_EQ(t::boxes().size(), 1u);
    EXPECT_EQ(t::boxes()[0].caption, "Configuration Write Error");
}

TEST_F(Launchers, MissingLibraryAndMissingFunctionAreShownAndSkipped) {
    void* library = nullptr;
    EXPECT_EQ(wa_call_entry(&library, 0, "NoSuchImporter", "import_it", wa_dir.c_str()), 0);
    EXPECT_EQ(library, nullptr);
    EXPECT_EQ(wa_call_entry(&library, 0, "Bruskel", "no_such_entry", wa_dir.c_str()), 0);
    EXPECT_EQ(library, nullptr) << "the library is freed when its function is missing";
    ASSERT_EQ(t::boxes().size(), 2u);
    EXPECT_EQ(t::boxes()[0].text, "Error: Cannot Load NoSuchImporter Library. Number 126");
    EXPECT_EQ(t::boxes()[1].text, "Error: Cannot find exported function no_such_entry.");
    // The same handle variable is used again after two failures, which works because each of them
    // left it null. On success it stays loaded, and the caller frees it below.
    EXPECT_EQ(wa_call_entry(&library, 0, "Sorrelton", "view_report", wa_dir.c_str()), 1);
    EXPECT_EQ(calls().back(), "view_report 0 -1 " + wa_dir);
    plat::free_module(library);
}

// "View Reformat Report" always answers the user: the newest report of the
// work area, or that there is none.
TEST_F(Launchers, TheReportViewerShowsTheNewestReportOrSaysThereIsNone) {
    std::string name;
    EXPECT_EQ(run(WA_IMPORT_REPORT, &name), 0) << "a report adds no entry";
    EXPECT_EQ(box_texts(), std::vector<std::string>{"There is no reformat report in " + wa_dir + "."});

    // Three files test the choice: an older report, a file with another extension, and a report
    // whose upper-case extension must count as well.
    std::ofstream(wa_dir + "old.rpt") << "Old report\r\n";
    std::ofstream(wa_dir + "notes.txt") << "Not a report\n";
    std::ofstream(wa_dir + "Well 7.RPT") << "Well 7 reformatted\r\n3 curves written\r\n";
    // Files written in quick succession can carry nearly equal times, so this one is set back an
    // hour to make "newest" certain.
    std::filesystem::last_write_time(wa_dir + "old.rpt", std::filesystem::file_time_type::clock::now() -
                                                             std::chrono::hours(1));
    // Drops the box from the first half, so that the count of one below covers the second run
    // alone.
    t::reset();
    EXPECT_EQ(run(WA_IMPORT_REPORT, &name), 0) << "a report adds no entry";
    ASSERT_EQ(t::boxes().size(), 1u);
    // The text is the file name, a colon and an empty line, then the content with each CR LF
    // turned into a single LF.
    EXPECT_EQ(t::boxes()[0].text, "Well 7.RPT:\n\nWell 7 reformatted\n3 curves written\n");
    EXPECT_EQ(t::boxes()[0].caption, "View Reformat Report");
}

TEST_F(Launchers, TheAsciiImportIsNotFoundWhereThePluginIsNotLoaded) {
    // This program does not carry the plug-in, and no second copy is loaded.
    std::string name;
    EXPECT_EQ(run(WA_IMPORT_ASCII, &name), 0);
    ASSERT_EQ(t::boxes().size(), 1u);
    EXPECT_EQ(t::boxes()[0].text, "Error: Cannot load fenwold Library. Number 126");
}

TEST_F(Launchers, DosImportStartsTheProgramWithoutAShellAndWaits) {
    ::setenv("FENWOLD_SIBLING_NEW", "Dos Well", 1);
    std::string name;
    EXPECT_EQ(run(WA_IMPORT_DOS, &name), 1);
    EXPECT_EQ(name, "Dos Well");
    ASSERT_EQ(calls().size(), 1u) << "the program has ended when the launcher returns";
    EXPECT_EQ(calls()[0], "Ormsgate 0");

    // A program folder whose name a shell would take apart runs the same.
    std::string odd = (dir.path() / "bin; touch pwned $(id)").string() + "/";
    // A shell would split this path at the semicolon and run "touch pwned", leaving that file in
    // the current folder. The last check of this test looks for it there.
    std::filesystem::create_directories(odd);
    std::filesystem::copy_file(FENWOLD_ORMSGATE, odd + "Ormsgate");
    write_sys_ini_key("K47", "PROGRAM_PATH", odd.c_str(), nullptr);
    wa_program_path_reset();
    EXPECT_EQ(wa_launch_dos_import(0), 1);
    // The log was not removed in between, so the second start makes two lines.
    EXPECT_EQ(calls().size(), 2u);
    EXPECT_FALSE(std::filesystem::exists("pwned"));
}

TEST_F(Launchers, DosImportWithoutTheProgramTellsTheUser) {
    // The work area exists but holds no program, so what fails is the search for the executable
    // and not the folder.
    write_sys_ini_key("K47", "PROGRAM_PATH", wa_dir.c_str(), nullptr);
    wa_program_path_reset();
    std::string name;
    EXPECT_EQ(run(WA_IMPORT_DOS, &name), 0);
    ASSERT_EQ(t::boxes().size(), 1u);
    EXPECT_EQ(t::boxes()[0].text, "Import DOS Velk executable not found.");
    EXPECT_EQ(t::boxes()[0].caption, "Import");
}

TEST_F(Launchers, ReportViewerRunsEvenWithAnInvalidTemporaryFolder) {
    write_sys_ini_key("K47", "TEMPORARY_PATH", (wa_dir + "no/such/folder").c_str(), nullptr);
    std::string name;
    EXPECT_EQ(run(WA_IMPORT_REPORT, &name), 0);
    ASSERT_EQ(t::boxes().size(), 2u) << "the invalid folder is shown, then that there is no report";
    ASSERT_EQ(calls().size(), 1u);
    EXPECT_EQ(calls()[0], "view_report 7 -1 " + wa_dir);
}

// The LAS files chosen in the picker go to the importer as full paths; the
// folder they came from becomes the next start folder.
TEST_F(Launchers, LasFilesChosenGoToTheImporterAsFullPaths) {
    std::string las = (dir.path() / "las").string() + "/";
    std::filesystem::create_directories(las);
    for (const char* f : {"one.las", "two.las", "three.las"}) std::ofstream(las + f) << "~V\n";

    // One name is typed bare, several are typed in quotes. The stored folder keeps its final slash
    // for one file ("/tmp/x/las/") and has none for several ("/tmp/x/las"), while the full paths
    // come out alike.
    struct {
        std::string typed;
        std::vector<std::string> expected;
        std::string import_path;
    } cases[] = {
        {"two.las", {las + "two.las"}, las},
        {"\"one.las\" \"three.las\"", {las.substr(0, las.size() - 1) + "/one.las", las.substr(0, las.size() - 1) + "/three.las"},
         las.substr(0, las.size() - 1)},
    };
    for (auto& c : cases) {
        std::filesystem::remove(log_path);
        // Set to a different folder before each case, so the check of IMPORT_PATH cannot pass on a
        // value left by the case before.
        write_sys_ini_key("K47", "IMPORT_PATH", wa_dir.c_str(), nullptr);
        std::string title;
        // Registered before the call because the dialog opens and closes inside wa_import_las. The
        // captured locals outlive that call.
        t::on_next_file_dialog([&](t::file_dialog_driver& d) {
            title = d.title();
            d.enter_folder(las);
            d.set_name(c.typed);
            d.accept();
        });
        EXPECT_EQ(wa_import_las(0, wa_dir.c_str(), nullptr), 1) << c.typed;
        EXPECT_EQ(title, "Import LAS Files");
        std::vector<std::string> got = calls();
        // One line for the call with its file count, then one per file: two files give three
        // lines, the first starting "import_las 0 2".
        ASSERT_EQ(got.size(), c.expected.size() + 1) << c.typed;
        EXPECT_EQ(got[0], "import_las 0 " + std::to_string(c.expected.size()) + " " + wa_dir);
        for (size_t i = 0; i < c.expected.size(); ++i) EXPECT_EQ(got[i + 1], "las " + c.expected[i]);
        EXPECT_EQ(setting("K47", "IMPORT_PATH"), c.import_path) << c.typed;
    }
    t::on_next_file_dialog([](t::file_dialog_driver& d) { d.cancel(); });
    EXPECT_EQ(wa_import_las(0, wa_dir.c_str(), nullptr), 0) << "Cancel imports nothing";
}

} // namespace
