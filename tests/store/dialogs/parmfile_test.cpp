// Parameter files: the upgrade of old files, the Load and Save dialogs,
// and the axis roundings.
#include "platform/sys/profile.h"
#include "platform/testing/ui_driver.h"
#include "store/dialogs/parmfile.h"
#include "store/base/settings.h"
#include "tests/support/settings_root.h"

#include <cstring>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {
using namespace plat;
namespace t = plat::testing;
namespace fs = std::filesystem;

// Runs the parameter file functions on real files in a scratch folder and then checks the axis
// roundings, which need no files. The fixture writes small files with chosen version and title
// keys and builds the parameter block that the calls share. read_prmfile_desc upgrades old files
// by marking their version and renaming them after their titles; the Load dialog does the same for
// each folder the test opens in it. The dialog tests queue a driver before the call, since the
// steps run while the dialog is up, and read the outcome from the return value and the block.
const char* const tpl[] = {"tpl"};
const char* const tpl_desc[] = {"Template File"};

class ParameterFiles : public ::testing::Test {
  protected:
    void SetUp() override {
        t::start_ui();
        folder_ = dir_.path().string() + "/";
    }
    // A parameter file with the OWNER keys given (none: left out).
    void make(const std::string& name, const char* version, const char* title,
              const char* old_title = nullptr) {
        std::string path = folder_ + name;
        // The data section is written first and the OWNER keys are added to it. A null argument
        // leaves its key out, whereas an empty string writes an empty key, and the version tests
        // need both.
        fwtest::write_bytes(path, "[DATA]\nDEPTH=1\n");
        if (version) write_profile_string("OWNER", "VERSION", version, path.c_str());
        if (title) write_profile_string("OWNER", "TITLE", title, path.c_str());
        if (old_title) write_profile_string("OWNER", "KVO_TITLE", old_title, path.c_str());
    }
    std::string version_of(const std::string& name) {
        // The fallback text keeps a missing key apart from an empty one.
        return profile_value(folder_ + name, "OWNER", "VERSION").value_or("(none)");
    }
    bool exists(const std::string& name) { return fs::exists(folder_ + name); }
    // The path is copied into the block, but the extension and description lists are only pointed
    // to, so they must outlive it. The count goes in as the number of extensions and comes back as
    // -1 when a dialog gives no file.
    parmfile_dlg_params block(const std::string& path) {
        parmfile_dlg_params b{};
        std::snprintf(b.path, sizeof b.path, "%s", path.c_str());
        b.count = 1;
        b.extensions = tpl;
        b.descriptions = tpl_desc;
        return b;
    }
    fwtest::temp_settings_root root_;
    fwtest::scratch_dir dir_;
    std::string folder_;
};

TEST_F(ParameterFiles, OldFilesAreMarkedAndRenamedAfterTheirTitles) {
    // The colon and the blank of "Old: one" each turn into an underscore, which gives "Old__one".
    // The blank in the old file name plays no part.
    make("a b.tpl", nullptr, "Old: one");
    make("abc.tpl", nullptr, nullptr);
    make("legacy.tpl", "1.5", nullptr, "Kvo title");
    make("LOUD.TPL", "2.0", "Loud");
    make("Mixed.Tpl", "1.0", "Mixed");
    make("notes.txt", nullptr, "Notes");
    // Versions below 3 are upgraded, and so is an empty one; "3", "3.0" and "3.5" are left alone.
    struct {
        const char* version;
        bool upgraded;
    } versions[] = {{"2.99", true}, {"3", false}, {"3.0", false}, {"3.5", false}, {"", true}};
    int n = 0;
    for (auto& v : versions)
        make("v" + std::to_string(n++) + ".tpl", v.version, nullptr);

    auto b = block(folder_);
    // The folder is passed without a closing slash here and with one in other tests; both forms
    // work.
    read_prmfile_desc(dir_.path().c_str(), &b);

    EXPECT_TRUE(exists("Old__one.tpl"));
    EXPECT_FALSE(exists("a b.tpl"));
    EXPECT_EQ(version_of("Old__one.tpl"), "3.0");
    EXPECT_TRUE(exists("abc_tpl.tpl")) << "no title: the whole name is the title";
    EXPECT_TRUE(exists("Kvo_title.tpl")) << "the older title key";
    EXPECT_TRUE(exists("Loud.tpl")) << "an upper-case extension counts; the new one is the block's";
    EXPECT_TRUE(exists("Mixed.Tpl")) << "a mixed-case extension does not";
    EXPECT_EQ(version_of("Mixed.Tpl"), "1.0");
    EXPECT_EQ(version_of("notes.txt"), "(none)");
    n = 0;
    for (auto& v : versions) {
        std::string old = "v" + std::to_string(n++) + ".tpl";
        EXPECT_EQ(exists(old), !v.upgraded) << v.version;
        if (v.upgraded) {
            // These files have no title, so "v0.tpl" becomes "v0_tpl.tpl". Taking the first two
            // characters works while the index has a single digit.
            EXPECT_EQ(version_of(old.substr(0, 2) + "_tpl.tpl"), "3.0") << v.version;
        }
    }
    EXPECT_TRUE(t::boxes().empty());
}

TEST_F(ParameterFiles, ATakenNameIsNeverOverwrittenAndTheUserIsTold) {
    make("first.tpl", nullptr, "Same");
    make("second.tpl", nullptr, "Same");
    make("Kept.tpl", "3.0", "Kept");
    // Rewrites the file with known bytes, so that the comparison below covers the whole content
    // and not just its keys.
    fwtest::write_bytes(folder_ + "Kept.tpl", "[OWNER]\nVERSION=3.0\nTITLE=Kept\n[DATA]\nA=1\n");
    make("other.tpl", nullptr, "Kept");
    auto b = block(folder_);
    read_prmfile_desc(folder_.c_str(), &b);
    EXPECT_TRUE(exists("Same.tpl"));
    EXPECT_TRUE(exists("second.tpl")) << "the second of the same title keeps its name";
    EXPECT_EQ(version_of("second.tpl"), "3.0") << "and is not tried again";
    EXPECT_EQ(fwtest::read_bytes(folder_ + "Kept.tpl"),
              "[OWNER]\nVERSION=3.0\nTITLE=Kept\n[DATA]\nA=1\n");
    EXPECT_TRUE(exists("other.tpl"));
    // Two files could not be renamed, yet there is one box that lists both.
    ASSERT_EQ(t::boxes().size(), 1u);
    EXPECT_NE(t::boxes()[0].text.find("second.tpl -> Same.tpl"), std::string::npos);
    EXPECT_NE(t::boxes()[0].text.find("other.tpl -> Kept.tpl"), std::string::npos);

    t::reset();
    // Nothing is tried again because the files that kept their names were still marked as 3.0 the
    // first time.
    read_prmfile_desc(folder_.c_str(), &b);
    EXPECT_TRUE(t::boxes().empty()) << "upgraded files are left alone the next time";
}

TEST_F(ParameterFiles, ALongFolderTakesItsSeparator) {
    std::string deep = dir_.path().string();
    // Grows the path in parts of at most 200 characters, as a single folder name has a limit, up
    // to 1023 in all. From a length of 834, for example, the next part is a slash and 188 letters,
    // which makes exactly 1023.
    while (deep.size() < 1000)
        deep += "/" + std::string(std::min<size_t>(200, 1022 - deep.size()), 'd');
    deep.resize(std::min<size_t>(deep.size(), 1023));
    // Without a closing slash the function has to add the separator itself, at a length where
    // little room is left.
    while (deep.back() == '/')
        deep.pop_back();
    fs::create_directories(deep);
    ASSERT_GE(deep.size(), 1000u);
    fwtest::write_bytes(deep + "/x.tpl", "[OWNER]\nTITLE=Deep\n");
    auto b = block(folder_);
    read_prmfile_desc(deep.c_str(), &b);
    EXPECT_TRUE(fs::exists(deep + "/Deep.tpl"));
}

TEST_F(ParameterFiles, PlotDefaultsFollowTheirRenamedFile) {
    const char* const pxs[] = {"pxs1"};
    make("plot.pxs1", nullptr, "Main plot");
    std::string old_path = folder_ + "plot.pxs1";
    // The setting names the file by its old path. Once the upgrade renames the file, the setting
    // must follow, or it would point to a file that is gone.
    write_sys_ini_key("CORVANCE", "PLOT_DEFAULTS_FILE", old_path.c_str(), nullptr);
    auto b = block(folder_);
    b.extensions = pxs;
    read_prmfile_desc(folder_.c_str(), &b);
    char value[1024] = "";
    read_sys_ini_key("CORVANCE", "PLOT_DEFAULTS_FILE", "", value, sizeof value);
    EXPECT_EQ(std::string(value), folder_ + "Main_plot.pxs1");
}

TEST_F(ParameterFiles, LoadUpgradesEveryFolderTheUserOpens) {
    fs::create_directory(dir_.path() / "more");
    // One old file lies in the first folder and one in the subfolder, so each upgrade can be seen
    // separately in the dialog's list.
    make("start.tpl", nullptr, "Start");
    make("more/far.tpl", nullptr, "Far away");
    std::string more = folder_ + "more";
    auto b = block(folder_);
    t::on_next_file_dialog([&](t::file_dialog_driver& d) {
        EXPECT_EQ(d.title(), "Load Parameter File");
        EXPECT_EQ(d.folder(), dir_.path().string());
        // The block holds only a folder, so the name box shows the pattern of the first type
        // instead of a file name.
        EXPECT_EQ(d.name_text(), "*.tpl");
        EXPECT_EQ(d.filters(),
                  (std::vector<std::string>{"Template File (*.tpl)", "All Files (*)"}));
        EXPECT_EQ(d.listed(), std::vector<std::string>{"Start.tpl"})
            << "upgraded before the list is shown";
        d.save_png("store-load-parameter-file");
        // Entering the folder is what upgrades it: "far.tpl" is already listed under its new name.
        d.enter_folder(more);
        EXPECT_EQ(d.listed(), std::vector<std::string>{"Far_away.tpl"});
        d.set_name("Far_away.tpl");
        d.accept();
    });
    EXPECT_EQ(load_prmfile_dlg(0, &b), 0);
    EXPECT_EQ(std::string(b.path), more + "/Far_away.tpl");
    EXPECT_EQ(b.count, 1);
}

TEST_F(ParameterFiles, LoadAndSaveCancelledOrWithoutAPath) {
    // The file named here is never created; its name is simply proposed in the dialog, and
    // cancelling leaves the path in the block as it was.
    auto b = block(folder_ + "mine.tpl");
    t::on_next_file_dialog([](t::file_dialog_driver& d) {
        EXPECT_EQ(d.name_text(), "mine.tpl");
        d.cancel();
    });
    EXPECT_EQ(load_prmfile_dlg(0, &b), 1);
    EXPECT_EQ(b.count, -1);
    EXPECT_EQ(std::string(b.path), folder_ + "mine.tpl");

    auto empty = block("");
    // An empty path ends like a cancel, with 1 and a count of -1, but before any dialog comes up.
    EXPECT_EQ(save_prmfile_dlg(0, &empty), 1);
    EXPECT_EQ(empty.count, -1);
    EXPECT_EQ(t::pending_dialog_actions(), 0u);
    EXPECT_TRUE(t::unexpected_dialogs().empty()) << "nothing was shown";
}

TEST_F(ParameterFiles, SaveAddsTheTypesExtensionUnlessTyped) {
    // Type 0 is the template type and adds ".tpl" unless the typed name already ends in it in
    // either case, so "PLOT.TPL" stays. Type 1 is "All Files" and adds nothing.
    struct {
        const char* typed;
        int type;
        const char* saved;
    } cases[] = {
        {"plot", 0, "plot.tpl"},
        {"PLOT.TPL", 0, "PLOT.TPL"},
        {"notes.txt", 1, "notes.txt"}, // "All Files": as typed
    };
    for (auto& c : cases) {
        // A successful save writes the chosen path into the block, so each case starts with a new
        // one.
        auto b = block(folder_);
        t::on_next_file_dialog([&](t::file_dialog_driver& d) {
            EXPECT_TRUE(d.is_save());
            EXPECT_EQ(d.title(), "Save Parameter File");
            EXPECT_EQ(d.name_text(), "") << "no name proposed";
            d.choose_filter(c.type);
            d.set_name(c.typed);
            if (c.type == 0 && !std::strcmp(c.typed, "plot"))
                d.save_png("store-save-parameter-file");
            d.accept();
        });
        EXPECT_EQ(save_prmfile_dlg(0, &b), 0) << c.typed;
        EXPECT_EQ(std::string(b.path), folder_ + c.saved) << c.typed;
    }
}

TEST_F(ParameterFiles, SaveAsksBeforeTheAddedExtensionReplacesAFile) {
    make("plot.tpl", "3.0", "Plot");
    auto b = block(folder_);
    // The typed name "plot" matches no file; the clash with "plot.tpl" arises only when the
    // extension is added. Answering No must then end the save like a cancel.
    t::answer_next_box(id_no);
    t::on_next_file_dialog([](t::file_dialog_driver& d) {
        d.set_name("plot");
        d.accept();
    });
    EXPECT_EQ(save_prmfile_dlg(0, &b), 1);
    EXPECT_EQ(b.count, -1);
    ASSERT_EQ(t::boxes().size(), 1u);
    EXPECT_NE(t::boxes()[0].text.find("already exists"), std::string::npos);
}

TEST(AxisRounding, RoundValue) {
    // Direction 1 rounds up and 0 rounds down, also for negative values: -7 goes up to -5 and down
    // to -10. A step of -1 lets the function choose one by size, such as 0.1 for 1.234 and 10 for
    // 151, while a step of 4 takes 23 to 24. Exact multiples stay. Huge values are held 1000
    // inside the limits of an int.
    struct {
        double value;
        int direction;
        int step;
        float expected;
    } cases[] = {
        {7, 1, -1, 10},
        {7, 0, -1, 5},
        {-7, 1, -1, -5},
        {-7, 0, -1, -10},
        {1.234, 1, -1, 1.3f},
        {1.234, 0, -1, 1.2f},
        {151, 1, -1, 160},
        {150, 1, -1, 150},
        {151, 0, -1, 150},
        {23, 1, 4, 24},
        {0, 1, -1, 0},
        {3e9, 1, -1, 2147482647.0f},
        {-3e9, 0, -1, -2147482648.0f},
        {42, 1, 0, 45},
    };
    for (auto& c : cases)
        EXPECT_EQ(round_axis_value(c.value, c.direction, c.step), c.expected)
            << c.value << " " << c.direction << " " << c.step;
    // Halves go away from zero on both sides, so -2.5 gives -3 and not -2.
    EXPECT_EQ(round_nearest_int(2.5), 3);
    EXPECT_EQ(round_nearest_int(-2.5), -3);
    EXPECT_EQ(round_nearest_int(-2.4), -2);
}

TEST(AxisRounding, NiceRange) {
    // The limits move outward to round values: 0..87 becomes 0..100, and -13..250 becomes
    // -30..270. A reversed range keeps its direction, so 87..0 becomes 100..0, and a range without
    // width, 5..5, is returned unchanged.
    struct {
        double a, b;
        double lo, hi;
        int decimals;
    } cases[] = {
        {0, 87, 0, 100, 1},    {87, 0, 100, 0, 1}, {-13, 250, -30, 270, 2},
        {0, 1000, 0, 1000, 2}, {3, 7, 3, 10.5, 2}, {5, 5, 5, 5, 2},
    };
    for (auto& c : cases) {
        // The function writes its results over the limits, so it gets copies and the table keeps
        // the originals for the messages.
        double a = c.a, b = c.b;
        int decimals = -1;
        nice_axis_range(&a, &b, &decimals);
        EXPECT_DOUBLE_EQ(a, c.lo) << c.a << ".." << c.b;
        EXPECT_DOUBLE_EQ(b, c.hi) << c.a << ".." << c.b;
        EXPECT_EQ(decimals, c.decimals) << c.a << ".." << c.b;
    }
}

} // namespace
