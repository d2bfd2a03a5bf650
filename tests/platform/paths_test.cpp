/*
 * Checks how paths typed in any case and with either slash are matched to the names on disk, and
 * how files are replaced through the file layer. The tests start from a scratch tree that holds
 * one well file, and compare the returned paths or what the folders then contain. The publishing
 * tests put a substitute file layer in place for one block, either to make the rename fail or to
 * record the order of syncs and renames, and look at the disk once that block has ended.
 */
#include "platform/sys/file_io.h"
#include "platform/sys/files.h"
#include "platform/sys/paths.h"
#include "tests/support/scratch.h"
#include "tests/support/sync_recorder.h"

#include <filesystem>
#include <iterator>
#include <sys/stat.h>
#include <unistd.h>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

class Paths : public ::testing::Test {
protected:
    void SetUp() override {
        // The capitals and the blank in these names are what the lookups below have to cope with,
        // and later counts of folder entries start from this tree.
        fs::create_directories(dir.path() / "Wells" / "North Sea");
        fwtest::write_bytes((dir.path() / "Wells" / "North Sea" / "A-1.WLL").string(), "well");
    }
    std::string root() const { return dir.path().string(); }
    fwtest::scratch_dir dir;
};

TEST_F(Paths, BackslashesBecomeSlashes) {
    EXPECT_EQ(plat::to_slashes("C:\\data\\a.r3"), "C:/data/a.r3");
    EXPECT_EQ(plat::to_slashes("a/b\\c/"), "a/b/c/");
}

TEST_F(Paths, ExistingPathsResolveWhateverTheirCaseAndSeparators) {
    const std::string want = root() + "/Wells/North Sea/A-1.WLL";
    // The third and fourth cases end in a separator: runs of separators shrink to a single slash,
    // yet the one at the end stays.
    struct { std::string given, expected; } cases[] = {
        {root() + "/Wells/North Sea/A-1.WLL", want},
        {root() + "\\wells\\NORTH SEA\\a-1.wll", want},
        {root() + "/WELLS/north sea/", root() + "/Wells/North Sea/"},
        {root() + "//wells///north sea\\\\", root() + "/Wells/North Sea/"},
        // A missing component is kept as given, and so is everything after it.
        {root() + "/wells/south/a-1.wll", root() + "/Wells/south/a-1.wll"},
    };
    for (const auto& c : cases) EXPECT_EQ(plat::resolve_path(c.given), c.expected) << c.given;
}

TEST_F(Paths, ExactNameWinsOverACaseTwin) {
    // Now the folder holds both A-1.WLL and a-1.wll, and both match when case is ignored. The
    // exact spelling must win, in whatever order the folder lists them.
    fwtest::write_bytes(root() + "/Wells/North Sea/a-1.wll", "twin");
    EXPECT_EQ(plat::resolve_path(root() + "/wells/north sea/a-1.wll"),
              root() + "/Wells/North Sea/a-1.wll");
}

TEST_F(Paths, NewFilesKeepTheirNameInAResolvedFolder) {
    // No file matches New.Wll, so only the folders take the case found on disk.
    EXPECT_EQ(plat::resolve_for_create(root() + "/WELLS/north sea/New.Wll"),
              root() + "/Wells/North Sea/New.Wll");
    // An existing file in another case is the one that gets replaced.
    EXPECT_EQ(plat::resolve_for_create(root() + "/wells/north sea/a-1.wll"),
              root() + "/Wells/North Sea/A-1.WLL");
}

TEST_F(Paths, FileLayerOpensExistingFilesCaseBlind) {
    auto& io = plat::file_layer();
    int fh = io.open((root() + "\\WELLS\\north sea\\a-1.wll").c_str(), plat::f_read);
    ASSERT_GE(fh, 0);
    char buffer[8] = {};
    // The read asks for 8 bytes and gets the 4 of "well": a short count at the end of the file,
    // not an error.
    EXPECT_EQ(io.read(fh, buffer, sizeof buffer), 4);
    io.close(fh);

    fh = io.open((root() + "/wells/North Sea/B.txt").c_str(), plat::f_write | plat::f_create);
    ASSERT_GE(fh, 0);
    io.close(fh);
    // The standard library is asked with the exact names, so this shows that the new file landed
    // in the existing folder with its name as typed.
    EXPECT_TRUE(fs::exists(dir.path() / "Wells" / "North Sea" / "B.txt"));
    // The old name finds B.txt in spite of its case; the new name matches no file and is used as
    // typed.
    EXPECT_EQ(io.rename((root() + "/wells/north sea/b.TXT").c_str(),
                        (root() + "/wells/north sea/C.txt").c_str()),
              0);
    EXPECT_TRUE(fs::exists(dir.path() / "Wells" / "North Sea" / "C.txt"));
    EXPECT_EQ(io.remove((root() + "/WELLS/NORTH SEA/c.txt").c_str()), 0);
    EXPECT_FALSE(fs::exists(dir.path() / "Wells" / "North Sea" / "C.txt"));
}

TEST_F(Paths, AccessAndFolderTests) {
    EXPECT_EQ(plat::access_path(root() + "/wells/north sea/a-1.wll", plat::access_readwrite), 0);
    EXPECT_EQ(plat::access_path(root() + "/wells/missing", plat::access_exists), -1);
    EXPECT_TRUE(plat::is_folder(root() + "\\WELLS\\"));
    EXPECT_FALSE(plat::is_folder(root() + "/wells/north sea/a-1.wll"));
    EXPECT_TRUE(plat::make_folders(root() + "/wells/north sea/x/y/"));
    // Looking under "Wells" shows that the new folders went into the existing tree, not into a
    // second one spelled "wells".
    EXPECT_TRUE(fs::is_directory(dir.path() / "Wells" / "North Sea" / "x" / "y"));
}

// Fails the rename that publishes a replaced file.
class failing_rename : public plat::file_ops_forward {
public:
    // Sits on the POSIX layer and overrides rename alone, so the replacement gets as far as its
    // last step before it fails.
    failing_rename() : file_ops_forward(plat::posix_file_ops()) {}
    int rename(const char*, const char*) override { return -1; }
};

TEST_F(Paths, AFailedReplaceLeavesTheOldFileAndNoLeftovers) {
    const std::string file = root() + "/keep.ini";
    fwtest::write_bytes(file, "old");
    {
        // ops is declared before scoped and so destroyed after it. Both are gone at the end of the
        // block, and the second replace below runs on the usual layer.
        failing_rename ops;
        plat::scoped_file_layer scoped(ops);
        EXPECT_FALSE(plat::replace_file(file, "new"));
    }
    EXPECT_EQ(fwtest::read_bytes(file), "old");
    // The scratch root should hold just the Wells folder and keep.ini; a third entry would be the
    // temporary file.
    int entries = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(dir.path())) ++entries;
    EXPECT_EQ(entries, 2) << "temporary file left behind";
    EXPECT_TRUE(plat::replace_file(file, "new"));
    EXPECT_EQ(fwtest::read_bytes(file), "new");
}

TEST_F(Paths, APublishedFileIsSyncedBeforeItsRenameAndItsFolderAfter) {
    const std::string file = root() + "/keep.ini", finished = root() + "/keep.new";
    fwtest::write_bytes(file, "old");
    fwtest::write_bytes(finished, "new");
    fwtest::sync_recorder ops;
    {
        plat::scoped_file_layer scoped(ops);
        ASSERT_TRUE(plat::publish_file(finished, file));
    }
    // The content must be on disk before the name points at it, or a crash could leave keep.ini
    // empty or cut short. The folder is synced last so that the rename itself lasts. Comparing
    // whole vectors also rejects an extra step.
    const std::vector<std::string> expected = {"sync " + finished, "rename " + finished + " " + file,
                                               "sync " + root()};
    EXPECT_EQ(ops.steps, expected);
    EXPECT_EQ(fwtest::read_bytes(file), "new");
    EXPECT_FALSE(fs::exists(finished));
}

TEST_F(Paths, AReplacedFileIsPublished) {
    const std::string file = root() + "/keep.ini";
    fwtest::sync_recorder ops;
    {
        plat::scoped_file_layer scoped(ops);
        ASSERT_TRUE(plat::replace_file(file, "new"));
    }
    ASSERT_EQ(ops.steps.size(), 3u);
    // The rest of the temporary name is not fixed, so rfind from position 0 tests just the
    // beginning: "keep.ini.~" next to its target. Being in the same folder matters, as a rename
    // cannot cross file systems.
    EXPECT_EQ(ops.steps[0].rfind("sync " + file + ".~", 0), 0u) << ops.steps[0];
    EXPECT_EQ(ops.steps[1].rfind("rename " + file + ".~", 0), 0u) << ops.steps[1];
    EXPECT_EQ(ops.steps[2], "sync " + root());
    EXPECT_EQ(fwtest::read_bytes(file), "new");
}

// The file at the end of a path's links: a relative target is taken from
// the link's own folder, a path that names no link is the path resolved,
// and links that go round in a loop leave the path as it was resolved.
TEST_F(Paths, ALinkLeadsToTheFileItNames) {
    const std::string well = root() + "/Wells/North Sea/A-1.WLL";
    fs::create_symlink("North Sea/A-1.WLL", root() + "/Wells/near");
    fs::create_symlink(well, root() + "/far");
    // Two links have to be followed here: chain leads to Wells/near, whose own target is then
    // taken from Wells and not from the root.
    fs::create_symlink("Wells/near", root() + "/chain");
    // The target does not exist, and the answer is still its path, so a caller could create the
    // file there.
    fs::create_symlink("gone.wll", root() + "/dangling");
    fs::create_symlink("loop2", root() + "/loop1");
    fs::create_symlink("loop1", root() + "/loop2");
    std::string long_text;
    // Makes a link target of 403 characters, 200 times "./" and then "far", which a small fixed
    // buffer would cut short.
    for (int i = 0; i < 200; ++i) long_text += "./";
    fs::create_symlink(long_text + "far", root() + "/long");
    struct { std::string given, expected; } cases[] = {
        {root() + "/wells/north sea/a-1.wll", well},
        {root() + "/WELLS/NEAR", root() + "/Wells/North Sea/A-1.WLL"},
        {root() + "/far", well},
        {root() + "/long", well},
        {root() + "/chain", root() + "/Wells/North Sea/A-1.WLL"},
        {root() + "/dangling", root() + "/gone.wll"},
        {root() + "/loop1", root() + "/loop1"},
        {root() + "/new.wll", root() + "/new.wll"},
    };
    for (const auto& c : cases) EXPECT_EQ(plat::link_target(c.given), c.expected) << c.given;
}

// A replaced file keeps its permission bits whatever the umask, and through
// a link in another folder the file the link names takes the new content,
// the link staying a link.
TEST_F(Paths, AReplacedFileKeepsItsPermissionsAndItsLink) {
    const mode_t umask_before = ::umask(022);
    const std::string file = root() + "/Wells/private.ini", link = root() + "/private.ini";
    fwtest::write_bytes(file, "old");
    ASSERT_EQ(::chmod(file.c_str(), 0600), 0);
    fs::create_symlink("Wells/private.ini", link);
    // Kept in a variable so that the umask, which belongs to the whole process, is put back before
    // the assertion can leave the test. Under 022 an ordinary new file would get 0644, so the 0600
    // below must come from the old file.
    const bool replaced = plat::replace_file(link, "new");
    ::umask(umask_before);
    ASSERT_TRUE(replaced);
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(fwtest::read_bytes(file), "new");
    EXPECT_EQ(fs::status(file).permissions(), fs::perms(0600));
    // The two entries are the North Sea folder and private.ini.
    EXPECT_EQ(std::distance(fs::directory_iterator(root() + "/Wells"), fs::directory_iterator()), 2)
        << "no temporary file left";
}

// A work file that is to replace a file has that file's bits and group
// before it holds a byte, whatever the umask; without one to replace it is
// its owner's alone when asked, else made as the umask says.
TEST_F(Paths, AWorkFileHasTheAccessOfTheFileItReplacesFromItsFirstByte) {
    gid_t groups[64];
    const int n = ::getgroups(64, groups);
    // getgroups gives -1 when there are more than 64 groups and may give 0; both fall back to the
    // effective group. An ordinary user can give a file only to a group they belong to.
    const gid_t other = n > 0 ? groups[n - 1] : ::getegid();  // a group of ours, maybe not the first
    // mode belongs to the file being replaced, want to the work file. With umask 022 a plain
    // create asking for 0660 would end up as 0640, so the first row passes only if the umask is
    // overcome. The last row is 0666 less 022.
    const struct {
        const char* what;
        bool like;
        unsigned mode;
        int flags;
        unsigned want;
    } cases[] = {
        {"a shared file", true, 0660, 0, 0660},
        {"a private file", true, 0600, 0, 0600},
        {"a file others read", true, 0644, 0, 0644},
        {"none, private", false, 0, plat::f_private, 0600},
        {"none, as the umask says", false, 0, 0, 0644},
    };
    const mode_t umask_before = ::umask(022);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The text of the case makes each name different, even for the two rows whose mode is 0,
        // so the exclusive create meets no file from an earlier row.
        const std::string work = root() + "/work-" + std::to_string(c.mode) + c.what;
        const plat::file_access like{c.mode, static_cast<unsigned>(other)};
        const int fh = plat::open_work_file(work.c_str(), plat::f_readwrite | plat::f_exclusive | c.flags,
                                            c.like ? &like : nullptr);
        ASSERT_GE(fh, 0);
        struct stat st{};
        // Asks the open handle before anything is written; access put right only later would leave
        // a time when others could open the file.
        ASSERT_EQ(::fstat(fh, &st), 0);
        EXPECT_EQ(st.st_size, 0) << "nothing written yet";
        // The mask drops the file type and keeps the permission, set-id and sticky bits, so a
        // stray special bit fails too.
        EXPECT_EQ(st.st_mode & 07777, c.want);
        if (c.like) {
            EXPECT_EQ(st.st_gid, other);
        }
        plat::file_layer().close(fh);
    }
    ::umask(umask_before);
}

} // namespace
