/*
 * Checks how entries leave a work-area list, using real files in a scratch folder. A test writes
 * the list bytes by hand, calls a delete routine, then decodes the file again and compares what
 * stayed. Entries are picked by name and file, by field values, or as models of a cross section.
 * Item files, model folders and links on disk are checked alongside the list, and a list locked
 * through another handle must come through unchanged.
 */
#include "workarea/list/wa_delete.h"

#include "platform/sys/file_io.h"
#include "platform/sys/file_lock.h"
#include "tests/workarea/list/wa_fixture.h"

#include <gtest/gtest.h>

namespace {

using namespace watest;
using DeleteEntry = watest::work_area;

// Flattens an image to name|file strings in list order, so one vector comparison shows both which
// entry went and that the rest kept their places.
std::vector<std::string> heads(const wa_list_image& image) {
    std::vector<std::string> out;
    wa_entry_head head;
    for (const auto& e : image.entries) {
        wa_parse_entry(e, &head);
        out.push_back(std::string(head.name) + "|" + head.file);
    }
    return out;
}

TEST_F(DeleteEntry, ByNameAndFile) {
    struct {
        const char* what;
        const char* name;
        const char* file;
        int removed;
        std::vector<std::string> left;
    } cases[] = {
        {"the shared name's entry with the file",
         "w",
         "B.WR3",
         1,
         {"W|a.wr3", "X|c.wr3", "W|d.wr3"}},
        {"a file of another name's entry",
         "W",
         "c.wr3",
         0,
         {"W|a.wr3", "W|b.wr3", "X|c.wr3", "W|d.wr3"}},
        {"the last entry of a name", "W", nullptr, 1, {"W|a.wr3", "W|b.wr3", "X|c.wr3"}},
        {"the entry of a file", nullptr, "c.wr3", 1, {"W|a.wr3", "W|b.wr3", "W|d.wr3"}},
        {"no such entry", "Q", nullptr, 0, {"W|a.wr3", "W|b.wr3", "X|c.wr3", "W|d.wr3"}},
    };
    // Each case writes the list afresh, so a removal in one cannot shift the next. A null name or
    // file drops out of the match: "W" with no file takes d.wr3, the last W, while "w" with
    // "B.WR3" finds W|b.wr3 despite the letter case.
    for (const auto& c : cases) {
        put_list(list_bytes(wa_tag_current, {entry("WELLNAME:", "W", "t", "a.wr3"),
                                             entry("WELLNAME:", "W", "t", "b.wr3"),
                                             entry("WELLNAME:", "X", "t", "c.wr3"),
                                             entry("WELLNAME:", "W", "t", "d.wr3"),
                                             entry("XSECNAME:", "W", "t", "d.wr3")}));
        EXPECT_EQ(wa_delete_entry(wa_dir.c_str(), WA_WELL, c.name, c.file, false), c.removed)
            << c.what;
        auto left = heads(list_image());
        // The section shares name W and file d.wr3 with a well, so a match that ignored the kind
        // could take it.
        left.pop_back(); // the cross section is never touched
        EXPECT_EQ(left, c.left) << c.what;
        // The entry count sits at byte 82 of the file and includes the section popped off above:
        // three names left means a stored 4.
        EXPECT_EQ(at32(list_file(), 82), static_cast<int32_t>(c.left.size() + 1)) << c.what;
    }
    EXPECT_FALSE(std::filesystem::exists(wa_dir + "workarea.zaz"));
}

TEST_F(DeleteEntry, ItemFileGoesOnlyWhenItStaysInTheFolder) {
    // From the wa folder, ../outside/keep.txt resolves to this file, so plainly joining the folder
    // and the entry's file name would reach it.
    std::filesystem::create_directories(dir.path() / "outside");
    const std::string victim = (dir.path() / "outside" / "keep.txt").string();
    fwtest::write_bytes(victim, "precious");
    fwtest::write_bytes(wa_dir + "w1.wr3", "well");
    put_list(list_bytes(wa_tag_current, {entry("WELLNAME:", "W1", "t", "w1.wr3"),
                                         entry("WELLNAME:", "Evil", "t", "../outside/keep.txt")}));
    EXPECT_EQ(wa_delete_entry(wa_dir.c_str(), WA_WELL, "W1", "w1.wr3", true), 1);
    EXPECT_FALSE(std::filesystem::exists(wa_dir + "w1.wr3"));
    // The entry still goes and counts as removed; it is the file that is spared.
    EXPECT_EQ(wa_delete_entry(wa_dir.c_str(), WA_WELL, "Evil", nullptr, true), 1);
    EXPECT_TRUE(std::filesystem::exists(victim))
        << "a name leading out of the folder is never deleted";
    EXPECT_TRUE(list_image().entries.empty());
}

TEST_F(DeleteEntry, BusyListIsLeftSilently) {
    put_list(list_bytes(wa_tag_current, {entry("WELLNAME:", "W1", "t", "w1.wr3")}));
    int holder = plat::file_layer().open(list_path().c_str(), plat::f_readwrite);
    ASSERT_EQ(plat::try_lock(holder, plat::lock_kind::exclusive), 0);
    // The lock held through the other handle makes the delete give up with 0, the same result as
    // for no match.
    EXPECT_EQ(wa_delete_entry(wa_dir.c_str(), WA_WELL, "W1", nullptr, false), 0);
    plat::file_layer().close(holder);
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(list_image().entries.size(), 1u);
}

TEST_F(DeleteEntry, ByFieldValues) {
    put_list(list_bytes(wa_tag_current,
                        {entry("DADINAME:", "DLS", "WELL    ", "Wcdn.DDX"),
                         entry("DADINAME:", "DLS", "WELL    ", "wcdn.ddx"),
                         entry("WELLNAME:", "W1", "t", "w1.wr3", field('O', "Zone:", "Z1 "))}));
    // Both DLS entries match once letter case and outer blanks are ignored. An exact match would
    // take the second and leave DLS|Wcdn.DDX in front, so the name that stays tells the two rules
    // apart. The code matches with or without its colon.
    EXPECT_EQ(wa_list_rebuild(WA_DICT, wa_dir.c_str(),
                              {attr("FILENAME", "wcdn.ddx"), attr("DADINAME:", " DLS ")}),
              1);
    EXPECT_EQ(heads(list_image())[0], "DLS|wcdn.ddx") << "the first match goes, letter case aside";
    // The stored value is "Z1 " with a trailing blank, so "Z1" misses here and "Z1 " hits below.
    EXPECT_EQ(wa_list_rebuild(WA_WELL, wa_dir.c_str(), {attr("Zone:", "Z1")}), 0)
        << "other kinds compare exactly";
    EXPECT_EQ(wa_list_rebuild(WA_WELL, wa_dir.c_str(), {attr("Zone", "Z1 ")}), 1);
    EXPECT_EQ(wa_list_rebuild(WA_WELL, wa_dir.c_str(), {}), 0);
    EXPECT_EQ(list_image().entries.size(), 1u);
}

TEST_F(DeleteEntry, CrossSectionModels) {
    std::string model_entry = "[MPLTMODEL:XS1.XSC" + del() + field('M', "LOGFILE:", "l") + "]";
    put_list(list_bytes(wa_tag_current, {entry("XSECNAME:", "X1", "t", "xs1.xsc"), model_entry,
                                         model_entry, "[MAVOMODEL:other.xsc" + del() + "]"}));
    // The names are the section's with its first two letters replaced: xs1.xsc gives the folder
    // dd1.xsc and the file xp1.xsc.
    std::filesystem::create_directories(wa_dir + "dd1.xsc/sub/deeper");
    fwtest::write_bytes(wa_dir + "dd1.xsc/sub/deeper/f", "x");
    fwtest::write_bytes(wa_dir + "xp1.xsc", "cross plot");
    std::filesystem::create_directories(dir.path() / "elsewhere");
    fwtest::write_bytes((dir.path() / "elsewhere" / "keep").string(), "keep");
    std::filesystem::create_directory_symlink(dir.path() / "elsewhere", wa_dir + "dd1.xsc/link");

    // One call drops both identical model entries, matched without regard to case, yet returns 1,
    // so the result is not a count. Four entries become two: the section and the model of
    // other.xsc.
    EXPECT_EQ(wa_delete_models(wa_dir.c_str(), "xs1.xsc"), 1);
    EXPECT_FALSE(std::filesystem::exists(wa_dir + "dd1.xsc"));
    EXPECT_FALSE(std::filesystem::exists(wa_dir + "xp1.xsc"));
    EXPECT_TRUE(std::filesystem::exists(dir.path() / "elsewhere" / "keep"))
        << "links are not followed";
    EXPECT_EQ(heads(list_image()).size(), 2u);
    EXPECT_EQ(wa_delete_models(wa_dir.c_str(), "../../elsewhere"), 1);
    EXPECT_TRUE(std::filesystem::exists(dir.path() / "elsewhere" / "keep"));
}

TEST_F(DeleteEntry, ModelFilesOfAnItem) {
    for (const char* f : {"iltvel.xsc", "iltden.xsc", "iltpos.xsc", "iltvel.wr3"})
        fwtest::write_bytes(wa_dir + f, "m");
    // The ending of the item's file matters here, not its name: xs1.xsc takes iltden.xsc, while
    // iltvel.wr3 has another ending and stays.
    wa_remove_model_files(wa_dir.c_str(), "xs1.xsc");
    EXPECT_FALSE(std::filesystem::exists(wa_dir + "iltden.xsc"));
    EXPECT_TRUE(std::filesystem::exists(wa_dir + "iltvel.wr3"));
}

} // namespace
