// What a compaction's copy takes over from the file it replaces: the
// permission bits and the group, whatever the umask of the program that
// compacts, and the place of a file reached through symbolic links, which
// stay links. The compactions run in a child process, as another program
// of the group would run them, and this one looks at the file afterwards
// and writes to it again.
#include "store/records/record_store.h"

#include "tests/store/records/record_store_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <grp.h>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

using namespace r3test;
namespace fs = std::filesystem;

namespace {

constexpr int kind = 90;

// Runs work in a child process with umask 022; its exit code, or -1 when
// it did not end by itself.
int in_child(const std::function<int()>& work) {
    const pid_t child = fork();
    if (child == 0) {
        ::umask(022);
        _exit(work());
    }
    int status = 0;
    if (waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

// A 16-entry file holding keys 1 to 4.
void make_file(const std::string& path) {
    r3_handle h = 0;
    ASSERT_EQ(R3CREATE(path.c_str(), &h, "WELLFILE", 16, nullptr), 0);
    for (int key = 1; key <= 4; ++key) ASSERT_EQ(write_rec(h, kind, key, 0, "h", content(kind, key, 0, 300)), 0);
    ASSERT_EQ(R3CLOSE(&h), 0);
}

// Opens path for writing and compacts it: by R3COMPACT, or by itself
// through writes (keys 5 to 17) that fill the 16-entry index. 0 when done.
int compact_through(const std::string& path, bool by_itself) {
    r3_handle h = 0;
    if (R3OPEN(path.c_str(), &h, R3_MODE_READWRITE) != 0) return 1;
    if (by_itself) {
        for (int key = 5; key <= 17; ++key)
            if (write_rec(h, kind, key, 0, "h", content(kind, key, 0, 300)) != 0) return 2;
    } else if (R3COMPACT(&h, 4) != 0) {
        return 3;
    }
    return R3CLOSE(&h) == 0 ? 0 : 4;
}

// Every key written reads back through path, and a new one written
// through it now (by this process) reads back as well.
void expect_records(const std::string& path, int last_key) {
    r3_handle h = 0;
    ASSERT_EQ(R3OPEN(path.c_str(), &h, R3_MODE_READWRITE), 0) << path;
    ASSERT_EQ(write_rec(h, kind, 100, 0, "h", content(kind, 100, 0, 50)), 0);
    for (int key = 1; key <= last_key; ++key)
        EXPECT_EQ(read_rec(h, kind, key, 0).data, content(kind, key, 0, 300)) << path << " key " << key;
    EXPECT_EQ(read_rec(h, kind, 100, 0).data, content(kind, 100, 0, 50)) << path;
    R3CLOSE(&h);
}

struct stat stat_of(const std::string& path) {
    struct stat st {};
    EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
    return st;
}

int32_t entry_count(const std::string& path) { return le32(fwtest::read_bytes(path), 28); }

// A group other than the file's own that this user may give a file: any
// group for the superuser, else one of the user's other groups.
std::optional<gid_t> other_group(gid_t own) {
    if (::geteuid() == 0) return own == 4242 ? 4243 : 4242;
    std::vector<gid_t> groups(static_cast<size_t>(std::max(::getgroups(0, nullptr), 0)));
    groups.resize(static_cast<size_t>(std::max(::getgroups(static_cast<int>(groups.size()), groups.data()), 0)));
    for (gid_t g : groups)
        if (g != own) return g;
    return std::nullopt;
}

class RecordStoreReplace : public store_test {};

// A file layer that notes the permission bits of every compaction work file
// as it is made, before the compaction has given it anything.
class work_file_watch : public plat::file_ops_forward {
public:
    work_file_watch() : file_ops_forward(plat::posix_file_ops()) {}
    int open(const char* path, int flags) override {
        const int fh = next_.open(path, flags);
        struct stat st;
        if (fh >= 0 && std::string(path).find(".r3t-") != std::string::npos && ::fstat(fh, &st) == 0)
            made_with.push_back(st.st_mode & 07777);
        return fh;
    }
    std::vector<unsigned> made_with;
};

TEST_F(RecordStoreReplace, ACompactionKeepsThePermissionBitsWhateverTheUmask) {
    struct {
        mode_t mode;
        bool by_itself;
    } cases[] = {{0660, true}, {0600, true}, {0660, false}, {0600, false}, {0664, false}, {0640, true}};
    int n = 0;
    for (const auto& c : cases) {
        const std::string path = dir.file("well" + std::to_string(++n) + ".wel");
        make_file(path);
        ASSERT_EQ(::chmod(path.c_str(), c.mode), 0);
        const ino_t before = stat_of(path).st_ino;
        const int exit_code = in_child([&] {
            work_file_watch watch;
            plat::scoped_file_layer layer(watch);
            if (int rc = compact_through(path, c.by_itself)) return rc;
            // The work file was never open to anyone the file is not.
            if (watch.made_with.size() != 1) return 10;
            return (watch.made_with[0] & ~c.mode) == 0 ? 0 : 11;
        });
        SCOPED_TRACE(testing::Message() << std::oct << c.mode << (c.by_itself ? " by itself" : " by R3COMPACT"));
        ASSERT_EQ(exit_code, 0);
        const struct stat after = stat_of(path);
        EXPECT_NE(after.st_ino, before) << "the file was replaced";
        EXPECT_EQ(entry_count(path), c.by_itself ? 32 : 20);
        EXPECT_EQ(after.st_mode & 07777, c.mode);
        expect_records(path, c.by_itself ? 17 : 4);
        EXPECT_EQ(work_files(dir.path()), 0u);
    }
}

TEST_F(RecordStoreReplace, ACompactionKeepsTheGroupWhereTheUserMayGiveIt) {
    const std::string path = dir.file("group.wel");
    make_file(path);
    const std::optional<gid_t> group = other_group(stat_of(path).st_gid);
    if (!group) GTEST_SKIP() << "this user has no second group to give a file";
    ASSERT_EQ(::chown(path.c_str(), static_cast<uid_t>(-1), *group), 0);
    ASSERT_EQ(::chmod(path.c_str(), 0660), 0);
    ASSERT_EQ(in_child([&] { return compact_through(path, true); }), 0);
    EXPECT_EQ(entry_count(path), 32);
    EXPECT_EQ(stat_of(path).st_gid, *group);
    EXPECT_EQ(stat_of(path).st_mode & 07777, 0660u);
    expect_records(path, 17);
}

// A member of the file's group who is not in the group the file was given
// cannot give the copy that group: the compaction goes on, and the copy
// keeps the permission bits under the compacting user's group.
TEST_F(RecordStoreReplace, AGroupTheUserMayNotGiveIsNoFault) {
    if (::geteuid() != 0) GTEST_SKIP() << "only the superuser can make a file another user may not give its group";
    const gid_t nobody = 65534;
    const std::string path = dir.file("shared.wel");
    make_file(path);
    ASSERT_EQ(::chmod(dir.path().c_str(), 0777), 0);
    ASSERT_EQ(::chown(path.c_str(), 0, 4242), 0);
    ASSERT_EQ(::chmod(path.c_str(), 0666), 0);
    const int exit_code = in_child([&] {
        if (::setgroups(0, nullptr) != 0 || ::setgid(nobody) != 0 || ::setuid(nobody) != 0) return 20;
        if (::access(path.c_str(), R_OK | W_OK) != 0) return 30;
        return compact_through(path, true);
    });
    if (exit_code == 30) GTEST_SKIP() << "the scratch folder lies where another user cannot reach it";
    ASSERT_EQ(exit_code, 0);
    const struct stat after = stat_of(path);
    EXPECT_EQ(entry_count(path), 32);
    EXPECT_EQ(after.st_uid, nobody);
    EXPECT_EQ(after.st_gid, nobody);
    EXPECT_EQ(after.st_mode & 07777, 0666u);
    expect_records(path, 17);
}

// Through a link, the copy is made beside the file the link names and
// replaces that file; the link stays, and later writes through it reach
// the same file. The links: one to a file in another folder, a relative
// and an absolute one in the same folder, and a link to a link.
TEST_F(RecordStoreReplace, ACompactionThroughALinkReplacesTheFileItNamesAndLeavesTheLink) {
    fs::create_directories(dir.path() / "data");
    fs::create_directories(dir.path() / "wells");
    const std::string data = dir.file("data/well.wel");
    make_file(data);
    ASSERT_EQ(::chmod(data.c_str(), 0600), 0);
    struct {
        const char* link;
        std::string to;
    } links[] = {{"wells/other.wel", "../data/well.wel"},
                 {"data/same.wel", "well.wel"},
                 {"wells/absolute.wel", data},
                 {"wells/chain.wel", "other.wel"}};
    for (const auto& l : links) fs::create_symlink(l.to, dir.path() / l.link);
    // A killed compaction's work file beside the file, under its name.
    fwtest::write_bytes(data + ".r3t-999999-1", "killed");

    int last_key = 4;
    for (const auto& l : links) {
        SCOPED_TRACE(l.link);
        const std::string link = dir.file(l.link);
        const bool by_itself = last_key == 4;
        ASSERT_EQ(in_child([&] { return compact_through(link, by_itself); }), 0);
        EXPECT_TRUE(fs::is_symlink(link));
        EXPECT_EQ(fs::read_symlink(link).string(), l.to);
        EXPECT_EQ(stat_of(data).st_mode & 07777, 0600u);
        last_key = 17;
        expect_records(link, last_key);
        // What the link's writes went to is the file itself.
        expect_records(data, last_key);
    }
    EXPECT_EQ(entry_count(data), 32 + 4 * 3);
    EXPECT_EQ(work_files(dir.path() / "data"), 0u) << "the killed compaction's file is gone";
    EXPECT_EQ(work_files(dir.path() / "wells"), 0u);
}

} // namespace
