// The user's copy of the sample work area: made once, whole, and made as
// any folder and file of the user's, by the user's umask, so that a work
// area meant for colleagues is one they can open.
#include "host/sample_copy.h"

#include "tests/support/scratch.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <system_error>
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
