// The user's copy of the sample work area: made once, whole, and made as
// any folder and file of the user's, by the user's umask, so that a work
// area meant for colleagues is one they can open.
#include "host/sample_copy.h"

#include "tests/support/plain_user.h"
#include "tests/support/scratch.h"

#include <algorithm>
#include <filesystem>
#include <gtest/gtest.h>
#include <system_error>
#include <vector>
#include <sys/stat.h>

namespace {

namespace fs = std::filesystem;

int mode_of(const fs::path& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? int(st.st_mode & 07777) : -1;
}

// The sample: a file at the top, an empty file and a file in a subfolder,
// its folders and files kept private so that the copy cannot take their modes.
fs::path make_sample(const fwtest::scratch_dir& dir) {
    const fs::path sample = dir.file("sample");
    fs::create_directories(sample / "wells");
    fwtest::write_bytes((sample / "workarea.lst").string(), "list");
    fwtest::write_bytes((sample / "empty.txt").string(), "");
    fwtest::write_bytes((sample / "wells" / "demo.txt").string(), "well data");
    for (const auto& e : fs::recursive_directory_iterator(sample))
        fs::permissions(e.path(), e.is_directory() ? fs::perms::owner_all : fs::perms::owner_read | fs::perms::owner_write);
    fs::permissions(sample, fs::perms::owner_all);
    return sample;
}

class SampleCopy : public ::testing::Test {
  protected:
    void TearDown() override { ::umask(saved); }
    const mode_t saved = ::umask(022);
    fwtest::scratch_dir dir;
};

TEST_F(SampleCopy, FoldersAndFilesFollowTheUsersUmask) {
    const fs::path sample = make_sample(dir);
    for (const mode_t mask : {mode_t(002), mode_t(022), mode_t(077)}) {
        SCOPED_TRACE("umask " + std::to_string(mask));
        ::umask(mask);
        const fs::path home = dir.file("home" + std::to_string(mask));
        const fs::path copy = home / "workarea";
        bool made = false;
        std::string problem;
        ASSERT_TRUE(copy_sample_work_area(sample.string(), copy.string(), &made, &problem)) << problem;
        EXPECT_TRUE(made);
        const int folder_mode = int(0777 & ~mask), file_mode = int(0666 & ~mask);
        EXPECT_EQ(mode_of(copy), folder_mode);
        EXPECT_EQ(mode_of(copy / "wells"), folder_mode);
        EXPECT_EQ(mode_of(copy / "workarea.lst"), file_mode);
        EXPECT_EQ(mode_of(copy / "empty.txt"), file_mode);
        EXPECT_EQ(mode_of(copy / "wells" / "demo.txt"), file_mode);
        EXPECT_EQ(fwtest::read_bytes((copy / "wells" / "demo.txt").string()), "well data");
        EXPECT_EQ(fwtest::read_bytes((copy / "empty.txt").string()), "");
        size_t beside = 0;
        for (const auto& e : fs::directory_iterator(home)) beside += e.path().filename() != "workarea";
        EXPECT_EQ(beside, 0u) << "the partial copy was left beside the work area";
    }
}

TEST_F(SampleCopy, AWorkAreaThatIsThereIsLeftAsItIs) {
    const fs::path sample = make_sample(dir);
    const fs::path copy = dir.file("workarea");
    fs::create_directories(copy);
    fwtest::write_bytes((copy / "workarea.lst").string(), "the user's own");
    bool made = true;
    std::string problem;
    ASSERT_TRUE(copy_sample_work_area(sample.string(), copy.string(), &made, &problem)) << problem;
    EXPECT_FALSE(made);
    EXPECT_EQ(fwtest::read_bytes((copy / "workarea.lst").string()), "the user's own");
    EXPECT_FALSE(fs::exists(copy / "wells"));
}

TEST_F(SampleCopy, ACopyThatFailsSaysWhyAndLeavesNothing) {
    const fs::path sample = make_sample(dir);
    // A file where the copy's folder would go: the partial copy beside it
    // is made, then cannot take the name.
    const fs::path home = dir.file("home");
    fs::create_directories(home);
    fwtest::write_bytes((home / "workarea").string(), "not a folder");
    bool made = true;
    std::string problem;
    EXPECT_FALSE(copy_sample_work_area(sample.string(), (home / "workarea").string(), &made, &problem));
    EXPECT_FALSE(made);
    EXPECT_NE(problem.find((home / "workarea").string()), std::string::npos) << problem;
    EXPECT_NE(problem.find(std::make_error_code(std::errc::not_a_directory).message()), std::string::npos) << problem;
    size_t entries = 0;
    for (const auto& e : fs::directory_iterator(home)) entries += e.path().filename() != "workarea";
    EXPECT_EQ(entries, 0u) << "the partial copy was left behind";

    EXPECT_FALSE(copy_sample_work_area(dir.file("no-sample"), dir.file("other"), &made, &problem));
    EXPECT_NE(problem.find("no-sample"), std::string::npos) << problem;
}

// Every entry under a folder, as a sorted list of its paths.
std::vector<fs::path> entries_under(const fs::path& folder) {
    std::vector<fs::path> found;
    for (const auto& e : fs::recursive_directory_iterator(folder)) found.push_back(e.path());
    std::sort(found.begin(), found.end());
    return found;
}

// A copy asked for inside the sample, however the folder is written, is
// refused before anything is made: the reason names both, and neither the
// sample nor the folders above the copy gain anything. A folder beside the
// sample whose name starts as the sample's does is no folder inside it.
TEST_F(SampleCopy, ACopyInsideTheSampleIsRefusedAndMakesNothing) {
    const fs::path sample = make_sample(dir);
    fs::create_directory_symlink(sample, dir.file("link_to_sample"));
    const std::vector<fs::path> before = entries_under(dir.path());
    const std::string inside[] = {
        (sample / "copy").string(),
        (sample / "wells" / "new" / "deeper" / "copy").string(),
        (sample / "new" / "copy").string(),
        (sample / "wells" / ".." / "copy").string(),
        (sample / "copy/").string(),
        dir.file("link_to_sample/new/copy"),
        dir.file("home/../sample/new/copy"),
    };
    for (const std::string& named_sample : {sample.string(), sample.string() + "/", dir.file("link_to_sample")}) {
        for (const std::string& folder : inside) {
            SCOPED_TRACE(named_sample + " into " + folder);
            bool made = true;
            std::string problem;
            EXPECT_FALSE(copy_sample_work_area(named_sample, folder, &made, &problem));
            EXPECT_FALSE(made);
            EXPECT_NE(problem.find(folder), std::string::npos) << problem;
            EXPECT_NE(problem.find("inside the sample work area " + named_sample), std::string::npos) << problem;
            EXPECT_EQ(entries_under(dir.path()), before);
        }
    }

    // The sample itself, or a folder of it that is there, however written.
    const std::string itself[] = {sample.string(), sample.string() + "/", (sample / "wells" / "..").string(),
                                  dir.file("link_to_sample"), dir.file("home/../sample")};
    for (const std::string& folder : itself) {
        SCOPED_TRACE("the sample as " + folder);
        bool made = true;
        std::string problem;
        EXPECT_FALSE(copy_sample_work_area(sample.string(), folder, &made, &problem));
        EXPECT_FALSE(made);
        EXPECT_NE(problem.find("the copy of the sample work area " + folder + " cannot be the sample work area " +
                               sample.string() + " itself"),
                  std::string::npos)
            << problem;
    }
    {
        bool made = true;
        std::string problem;
        const std::string wells = (sample / "wells").string();
        EXPECT_FALSE(copy_sample_work_area(sample.string(), wells, &made, &problem));
        EXPECT_NE(problem.find("inside the sample work area " + sample.string()), std::string::npos) << problem;
        EXPECT_EQ(entries_under(dir.path()), before);
    }

    bool made = false;
    std::string problem;
    const fs::path beside = dir.file("sample2") + "/copy";
    ASSERT_TRUE(copy_sample_work_area(sample.string(), beside.string(), &made, &problem)) << problem;
    EXPECT_TRUE(made);
    EXPECT_EQ(fwtest::read_bytes((beside / "wells" / "demo.txt").string()), "well data");
}

// A copy that fails after the folders above it were made removes them as
// well as the partial copy.
TEST_F(SampleCopy, AFailedCopyLeavesNoFolderMadeForIt) {
    const fs::path sample = make_sample(dir);
    fs::permissions(sample / "wells", fs::perms::none); // not even its owner may read it
    fs::permissions(dir.path(), fs::perms::all);
    const fs::path home = dir.file("home");
    fs::create_directories(home);
    fs::permissions(home, fs::perms::all);
    const fs::path folder = home / "new" / "deeper" / "workarea";
    std::string problem_seen;
    const int rc = fwtest::as_plain_user([&] {
        bool made = true;
        std::string problem;
        if (copy_sample_work_area(sample.string(), folder.string(), &made, &problem)) return 1;
        if (made || problem.find(folder.string()) == std::string::npos) return 2;
        return fs::exists(home / "new") ? 3 : 0;
    });
    fs::permissions(sample / "wells", fs::perms::owner_all);
    if (rc == fwtest::plain_user_unavailable) GTEST_SKIP() << "the test cannot drop root's rights, which ignore permissions";
    EXPECT_EQ(rc, 0) << "1: copied, 2: no reason given, 3: the folders made for it are left";
    EXPECT_TRUE(fs::is_empty(home));
}

// Links in the sample (to a file or a folder outside it) are copied as
// links: what they point at is left as it is, and nothing lands outside the
// copy. A sample named with a trailing '/' copies the same.
TEST_F(SampleCopy, LinksAreCopiedAsLinksAndWhatTheyPointAtIsLeftAlone) {
    const fs::path sample = make_sample(dir);
    const fs::path outside = dir.file("outside");
    fs::create_directories(outside / "folder");
    fwtest::write_bytes((outside / "data.wr3").string(), "kept data");
    fs::create_symlink(outside / "data.wr3", sample / "wells" / "linked.wr3");
    fs::create_directory_symlink(outside / "folder", sample / "linked_folder");
    for (const std::string& named : {sample.string(), sample.string() + "/"}) {
        SCOPED_TRACE(named);
        const fs::path copy = fs::path(dir.file("home")) / ("workarea" + std::to_string(named.size()));
        bool made = false;
        std::string problem;
        ASSERT_TRUE(copy_sample_work_area(named, copy.string(), &made, &problem)) << problem;
        EXPECT_EQ(fwtest::read_bytes((outside / "data.wr3").string()), "kept data");
        EXPECT_TRUE(fs::is_symlink(copy / "wells" / "linked.wr3"));
        EXPECT_EQ(fs::read_symlink(copy / "wells" / "linked.wr3"), outside / "data.wr3");
        EXPECT_TRUE(fs::is_symlink(copy / "linked_folder"));
        EXPECT_EQ(fwtest::read_bytes((copy / "wells" / "demo.txt").string()), "well data");
        EXPECT_TRUE(fs::is_empty(outside / "folder"));
    }
}

} // namespace
