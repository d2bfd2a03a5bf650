/*
 * Checks how add_wa_entry puts wells and dictionaries into the work area list, from the creation
 * of a missing list to locked, damaged and read-only ones. An add builds the entry from the item's
 * attributes, writes the new list to workarea.tmp and renames that over workarea.lst, so a failure
 * at any step must leave the old list as it was. The tests compare the list's bytes or entries,
 * the error code and the recorded boxes. Some wrap the file layer to count, refuse or disturb
 * single calls.
 */
#include "workarea/list/wa_add.h"

#include "platform/sys/file_io.h"
#include "platform/sys/file_lock.h"
#include "tests/support/plain_user.h"
#include "tests/workarea/list/wa_fixture.h"
#include "workarea/list/wa_surgery.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using namespace watest;

// Keeps one well dictionary twice, as a file in the dictionary folder and as a structure in
// memory. Both must describe the same field, as add_well passes the file's name and the structure
// together.
class AddEntry : public work_area {
  protected:
    void SetUp() override {
        work_area::SetUp();
        // The items must be in place before an add, which takes the well's attributes from them.
        wa_set_items(&items);
        write_dict(dd_dir + "wcdn_twp.ddx", "DLS", DD_WELL,
                   {dd_text_field("C9M35:", "Township:", 6, 6)});
        write_dict(dd_dir + "other.ddx", "Other", DD_XSEC);
        dict = make_dict("DLS", DD_WELL, {dd_text_field("C9M35:", "Township:", 6, 6)});
    }
    void TearDown() override {
        dd_free(&dict);
        work_area::TearDown();
    }
    // A well file the stand-in knows, with its attributes.
    void well_file(const std::string& file, const char* name, const char* township) {
        auto& w = items.add(wa_dir + file, WA_WELL);
        // C9M35: is the attribute that the dictionary shows as "Township:", so a township of "T12"
        // ends up in the entry as the Township: field.
        w.db = {attr("WELLNAME:", name), attr("KB:", "10.00"),   attr("KB_UNITS:", "M"),
                attr("LONGITUDE:", "1"), attr("LATITUDE:", "2"), attr("C9M35:", township)};
        w.has_db = true;
    }
    // Returns "" if the key was not written, which is how the tests see that a failed add did not
    // announce an entry.
    std::string new_entry_name() {
        char value[200] = {};
        read_sys_ini_key("REFORMAT", "NEW_WAENTRY", "", value, sizeof value);
        return value;
    }
    // Gives entries in list order as label, name and file, for example "WELLNAME:W1|w1.wr3", so a
    // test can check position as well as content.
    std::vector<std::string> names() {
        std::vector<std::string> out;
        wa_entry_head head;
        for (const auto& e : list_image().entries) {
            wa_parse_entry(e, &head);
            out.push_back(std::string(head.label) + head.name + "|" + head.file);
        }
        return out;
    }
    int add_well(const char* name, const char* file, const well_header* header = nullptr) {
        return add_wa_entry(WA_WELL, name, file, "wcdn_twp", wa_dir.c_str(), nullptr, &dict,
                            header);
    }

    fake_items items;
    data_dict dict{};
};

// No list exists yet. The new one starts with the dictionary found in the folder, Other, and the
// added well brings its own dictionary in behind it. The blanks around " W1 " are cut off, and a
// well without a header gets a blank UWI and is active.
TEST_F(AddEntry, FirstWellCreatesTheListAndRegistersItsDictionary) {
    well_file("w1.wr3", "W1", "T12");
    add_well(" W1 ", "w1.wr3");
    ASSERT_EQ(err_code(), 0);
    EXPECT_EQ(names(), (std::vector<std::string>{"DADINAME:Other|other.ddx", "WELLNAME:W1|w1.wr3",
                                                 "DADINAME:DLS|wcdn_twp.ddx"}));
    EXPECT_EQ(list_image().entries[1],
              entry("WELLNAME:", "W1", "wcdn_twp", "w1.wr3",
                    field('M', "WELLNAME:", "W1") + field('O', "KB:", "10.00") +
                        field('O', "KB_UNITS:", "M") + field('O', "LONGITUDE:", "1") +
                        field('O', "LATITUDE:", "2") + field('O', "Township:", "T12") +
                        field('O', "UWIAPI:", " ") + field('O', "ActiveFlag:", "1")));
    EXPECT_EQ(new_entry_name(), "W1");
    EXPECT_FALSE(std::filesystem::exists(wa_dir + "workarea.tmp"));
}

// The file name decides what is replaced, without regard to case. The third add therefore removes
// the first entry, although the well's name has changed, and four entries remain: Other, W2, W1
// again and DLS.
TEST_F(AddEntry, SameFileInOtherCaseIsReplacedAndMovesLast) {
    well_file("w1.wr3", "W1", "T1");
    well_file("w2.wr3", "W2", "T2");
    add_well("W1", "W1.WR3");
    add_well("W2", "w2.wr3");
    add_well("W1 again", "w1.wr3");
    ASSERT_EQ(err_code(), 0);
    auto n = names();
    ASSERT_EQ(n.size(), 4u);
    // Each well add also adds its dictionary again, which moves it last.
    EXPECT_EQ(n[1], "WELLNAME:W2|w2.wr3");
    EXPECT_EQ(n[2], "WELLNAME:W1 again|w1.wr3");
    // The number stored in the file at byte 82 must agree with the four entries just counted.
    EXPECT_EQ(at32(list_file(), 82), 4);
}

// A list the work area's group shares stays theirs through a change made
// under umask 022: its permission bits, and its group where this user may
// give it.
TEST_F(AddEntry, TheListKeepsItsPermissionsAndGroup) {
    well_file("a.wr3", "A", "T");
    well_file("b.wr3", "B", "T");
    add_well("A", "a.wr3");
    const std::string list = wa_dir + "workarea.lst";
    // A file newly created under umask 022 cannot have group write: 0660 would become 0640. The
    // rewritten list has to be given its old mode explicitly.
    ASSERT_EQ(::chmod(list.c_str(), 0660), 0);
    // Only root may give a file to a group it does not belong to, so the group is checked for root
    // alone. The owner value -1 leaves the owner unchanged.
    const bool any_group = ::geteuid() == 0;
    if (any_group) {
        ASSERT_EQ(::chown(list.c_str(), static_cast<uid_t>(-1), 4242), 0);
    }
    const mode_t umask_before = ::umask(022);
    add_well("B", "b.wr3");
    ::umask(umask_before);
    ASSERT_EQ(err_code(), 0);
    struct stat st {};
    ASSERT_EQ(::stat(list.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0660u);
    if (any_group) {
        EXPECT_EQ(st.st_gid, 4242u);
    }
    EXPECT_EQ(names().size(), 4u);
}

// The counterpart of the replacement test: an equal name is no reason to replace when the files
// differ.
TEST_F(AddEntry, SameNameOtherFileIsASecondEntry) {
    well_file("a.wr3", "W", "T");
    well_file("b.wr3", "W", "T");
    add_well("W", "a.wr3");
    add_well("W", "b.wr3");
    auto n = names();
    EXPECT_EQ(std::count(n.begin(), n.end(), "WELLNAME:W|a.wr3"), 1);
    EXPECT_EQ(std::count(n.begin(), n.end(), "WELLNAME:W|b.wr3"), 1);
}

// The cases build on each other, as the list is kept between them. Case b repeats the UWI of a in
// other case and with blanks around it: the blanks go, the spelling stays, and the flag is 0
// because a is already active. A missing or blank UWI is stored as one blank, while an empty one
// in a header adds neither field.
TEST_F(AddEntry, UwiAndActiveFlag) {
    struct {
        const char* file;
        const char* uwi; // none: no header
        std::string expected;
    } cases[] = {
        {"a.wr3", "100/01-02-003-04W5",
         field('O', "UWIAPI:", "100/01-02-003-04W5") + field('O', "ActiveFlag:", "1")},
        {"b.wr3", " 100/01-02-003-04w5 ",
         field('O', "UWIAPI:", "100/01-02-003-04w5") + field('O', "ActiveFlag:", "0")},
        {"c.wr3", nullptr, field('O', "UWIAPI:", " ") + field('O', "ActiveFlag:", "1")},
        {"d.wr3", "   ", field('O', "UWIAPI:", " ") + field('O', "ActiveFlag:", "1")},
        {"e.wr3", "", ""},
    };
    for (const auto& c : cases) {
        well_file(c.file, c.file, "T");
        well_header header{};
        if (c.uwi) std::snprintf(header.uwi_api, sizeof header.uwi_api, "%s", c.uwi);
        add_well(c.file, c.file, c.uwi ? &header : nullptr);
        ASSERT_EQ(err_code(), 0) << c.file;
        wa_list_image image = list_image();
        wa_entry last;
        for (const auto& e : image.entries)
            if (e.find(std::string(c.file) + del()) != std::string::npos) last = e;
        // The UWI fields come last in an entry, so comparing its end up to the closing bracket
        // also proves that case e has nothing after the township.
        std::string tail = field('O', "Township:", "T") + c.expected + "]";
        ASSERT_GE(last.size(), tail.size()) << c.file;
        EXPECT_EQ(last.substr(last.size() - tail.size()), tail) << c.file;
    }
}

TEST_F(AddEntry, DictionaryOfSameNameReplacesAndDropsItsOldFile) {
    fwtest::write_bytes(wa_dir + "old.ddx", "old");
    fwtest::write_bytes(wa_dir + "keep.ddx", "keep");
    // DLS moves from old.ddx to new.ddx, so old.ddx is deleted. Same is listed as KEEP.DDX and
    // added as keep.ddx: deleting the "old" file there would delete the one just listed.
    put_list(list_bytes(wa_tag_current, {entry("DADINAME:", "DLS", "WELL    ", "old.ddx"),
                                         entry("DADINAME:", "Same", "WELL    ", "KEEP.DDX")}));
    // Adding a dictionary must leave this key alone; only the well adds in these tests change it.
    write_sys_ini_key("REFORMAT", "NEW_WAENTRY", "before", nullptr);
    add_wa_entry(WA_DICT, "DLS", "new.ddx", "WELL    ", wa_dir.c_str(), nullptr, nullptr, nullptr);
    add_wa_entry(WA_DICT, "Same", "keep.ddx", "WELL    ", wa_dir.c_str(), nullptr, nullptr,
                 nullptr);
    EXPECT_EQ(err_code(), 0);
    EXPECT_EQ(names(),
              (std::vector<std::string>{"DADINAME:DLS|new.ddx", "DADINAME:Same|keep.ddx"}));
    EXPECT_FALSE(std::filesystem::exists(wa_dir + "old.ddx"));
    EXPECT_TRUE(std::filesystem::exists(wa_dir + "keep.ddx"))
        << "the same file in other case stays";
    EXPECT_EQ(new_entry_name(), "before");
}

// Counts the opens of one path.
class counting_ops : public plat::file_ops_forward {
  public:
    explicit counting_ops(std::string path)
        : file_ops_forward(plat::posix_file_ops()), path_(std::move(path)) {}
    // Paths are compared as exact text, so an open of the list under another spelling would not be
    // counted. The call is passed on in either case.
    int open(const char* p, int flags) override {
        if (path_ == p) ++opens;
        return next_.open(p, flags);
    }
    int opens = 0;

  private:
    std::string path_;
};

TEST_F(AddEntry, BusyListGivesUpAfterSeventeenTries) {
    well_file("w1.wr3", "W1", "T");
    put_list(list_bytes(wa_tag_current, {}));
    const std::string before = list_file();
    // Opened and locked before the counting layer is put in place, so the 17 opens counted below
    // are those of the add alone.
    int holder = plat::file_layer().open(list_path().c_str(), plat::f_readwrite);
    ASSERT_EQ(plat::try_lock(holder, plat::lock_kind::exclusive), 0);
    counting_ops counting(list_path());
    {
        plat::scoped_file_layer layer(counting);
        add_well("W1", "w1.wr3");
    }
    plat::file_layer().close(holder);
    EXPECT_EQ(counting.opens, 17);
    EXPECT_EQ(err_code(), ERR_OPEN);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "Another application may be modifying the work area list.");
    EXPECT_EQ(boxes[0].caption, "Cannot Open Workarea List");
    EXPECT_EQ(list_file(), before);
}

// A list nobody may write is a permission fault, not a list another
// writer holds.
TEST_F(AddEntry, AListInAReadOnlyFolderIsReportedAsNotWritable) {
    well_file("w1.wr3", "W1", "T");
    put_list(list_bytes(wa_tag_current, {}));
    const std::string before = list_file();
    namespace fs = std::filesystem;
    const auto read_only = fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                           fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec;
    fs::permissions(list_path(), fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    fs::permissions(fs::path(list_path()).parent_path(), read_only);
    // The outer folder stays open for reading and passing through, so the plain user can still
    // reach the list.
    fs::permissions(dir.path(), read_only | fs::perms::owner_write);
    // The checks run inside the call and come back as a code: 1 if the direct rewrite was not
    // denied, 2 if the add gave another error or showed a box, 0 if both behaved.
    const int rc = fwtest::as_plain_user([&] {
        wa_temp_policy policy{"workarea.tmp", true, true};
        if (wa_list_surgery(wa_dir.c_str(), policy, [](wa_list_image&) { return true; }) !=
            wa_surgery_result::denied)
            return 1;
        add_well("W1", "w1.wr3");
        return err_code() == ERR_OPEN && boxes.empty() ? 0 : 2;
    });
    // Write permission is restored before the skip and the checks, so that the folder can be
    // cleaned up however the test ends.
    fs::permissions(fs::path(list_path()).parent_path(), fs::perms::owner_all);
    if (rc == fwtest::plain_user_unavailable) GTEST_SKIP() << "the test cannot drop root's rights, which ignore permissions";
    EXPECT_EQ(rc, 0) << "a permission fault on the stack, no box about another application";
    EXPECT_EQ(list_file(), before);
}

TEST_F(AddEntry, CorruptListIsNeitherChangedNorReportedAsSuccess) {
    well_file("w1.wr3", "W1", "T");
    // Cutting the list to 100 bytes makes it undecodable. The add has to stop there and not treat
    // it as an empty list, which would lose the entries.
    const std::string damaged =
        list_bytes(wa_tag_current, {entry("WELLNAME:", "X", "t", "x.wr3")}).substr(0, 100);
    put_list(damaged);
    add_well("W1", "w1.wr3");
    EXPECT_EQ(err_code(), ERR_CONTENT);
    EXPECT_EQ(list_file(), damaged);
    EXPECT_EQ(new_entry_name(), "");
}

TEST_F(AddEntry, LeftoverTemporaryCopyIsAskedAbout) {
    well_file("w1.wr3", "W1", "T");
    put_list(list_bytes(wa_tag_current, {}));
    const std::string before = list_file();
    // A whole list: one a writer left, perhaps for the user to rename.
    fwtest::write_bytes(wa_dir + "workarea.tmp", list_bytes(wa_tag_current, {entry("WELLNAME:", "X", "t", "x.wr3")}));
    // Retry finds the file still there and asks again, and Abort then ends the add. That makes two
    // questions and a final failure message, three boxes in all.
    answers = {plat::id_retry, plat::id_abort};
    add_well("W1", "w1.wr3");
    EXPECT_NE(err_code(), 0) << "an abandoned add is no success";
    EXPECT_EQ(list_file(), before);
    ASSERT_EQ(boxes.size(), 3u);
    EXPECT_EQ(boxes[0].caption, "Creation Error");
    EXPECT_EQ(boxes[0].text, "Temporary list file workarea.tmp exists. May be in use.\n     "
                             "(Retry) - wait\n     (Ignore) - overwrite");
    EXPECT_EQ(boxes[2].caption, "File Creation Failed");

    // The error code and the boxes from the abandoned add would otherwise be taken for results of
    // the second one.
    err_clear();
    boxes.clear();
    answers = {plat::id_ignore};
    add_well("W1", "w1.wr3");
    EXPECT_EQ(err_code(), 0);
    // After Ignore the leftover copy is overwritten, not merged: its entry X is absent.
    EXPECT_EQ(names(),
              (std::vector<std::string>{"WELLNAME:W1|w1.wr3", "DADINAME:DLS|wcdn_twp.ddx"}));
}

TEST_F(AddEntry, ACopyAKilledWriterCutShortGoesWithoutAsking) {
    well_file("w1.wr3", "W1", "T");
    put_list(list_bytes(wa_tag_current, {}));
    const std::string whole = list_bytes(wa_tag_current, {entry("WELLNAME:", "X", "t", "x.wr3")});
    // Three bytes short, the copy is no whole list and of no use to anyone, unlike the one in
    // LeftoverTemporaryCopyIsAskedAbout, so it is replaced without a question.
    fwtest::write_bytes(wa_dir + "workarea.tmp", whole.substr(0, whole.size() - 3));
    add_well("W1", "w1.wr3");
    EXPECT_EQ(err_code(), 0);
    EXPECT_TRUE(boxes.empty());
    EXPECT_FALSE(std::filesystem::exists(wa_dir + "workarea.tmp"));
    EXPECT_EQ(names(), (std::vector<std::string>{"WELLNAME:W1|w1.wr3", "DADINAME:DLS|wcdn_twp.ddx"}));
}

// Refuses every rename into the list.
class refusing_rename : public plat::file_ops_forward {
  public:
    refusing_rename() : file_ops_forward(plat::posix_file_ops()) {}
    // The call is not passed on, so both the list and the temporary file stay where they are.
    int rename(const char*, const char*) override {
        ++renames;
        return -1;
    }
    int renames = 0;
};

TEST_F(AddEntry, RefusedRenameKeepsTheOldListWhole) {
    well_file("w1.wr3", "W1", "T");
    put_list(list_bytes(wa_tag_current, {entry("WELLNAME:", "X", "t", "x.wr3")}));
    const std::string before = list_file();
    // Retry starts another round of renames and Cancel ends the attempts; the eight calls are the
    // total. The third box then tells the user which file to rename, so workarea.tmp must be kept
    // and complete.
    answers = {plat::id_retry, plat::id_cancel};
    refusing_rename refusing;
    {
        plat::scoped_file_layer layer(refusing);
        add_well("W1", "w1.wr3");
    }
    EXPECT_EQ(refusing.renames, 8);
    EXPECT_EQ(err_code(), ERR_WRITE);
    EXPECT_EQ(list_file(), before);
    EXPECT_EQ(decode(fwtest::read_bytes(wa_dir + "workarea.tmp")).entries.size(), 3u)
        << "the old entry, the well and its dictionary";
    ASSERT_EQ(boxes.size(), 3u);
    EXPECT_EQ(boxes[2].text, "Please rename temporary file workarea.tmp to workarea.lst");
    EXPECT_EQ(new_entry_name(), "");
}

// Another writer that takes the list the moment it is free again after the
// first new list is published, and keeps it.
class busy_after_publish : public plat::file_ops_forward {
  public:
    explicit busy_after_publish(std::string list)
        : file_ops_forward(plat::posix_file_ops()), list_(std::move(list)) {}
    // Closing the descriptor also gives up the lock, so the list is free again for whatever
    // follows.
    ~busy_after_publish() override {
        if (holder_ >= 0) next_.close(holder_);
    }
    int rename(const char* from, const char* to) override {
        int rc = next_.rename(from, to);
        // A refused rename publishes nothing and must not trigger the lock.
        if (rc == 0 && list_ == to) ++published;
        return rc;
    }
    int open(const char* p, int flags) override {
        // The lock is taken before the caller's own open goes through, so a second rewrite would
        // find the list busy. holder_ makes this happen once.
        if (list_ == p && published > 0 && holder_ < 0) {
            holder_ = next_.open(p, plat::f_readwrite);
            if (holder_ >= 0) plat::try_lock(holder_, plat::lock_kind::exclusive);
        }
        return next_.open(p, flags);
    }
    int published = 0;

  private:
    std::string list_;
    int holder_ = -1;
};

// If the dictionary were added in a rewrite of its own, that second step would meet the lock and
// report an error for a well already listed. One publish must carry both entries.
TEST_F(AddEntry, WellAndItsDictionaryAreListedInOneRewrite) {
    well_file("w1.wr3", "W1", "T");
    put_list(list_bytes(wa_tag_current, {}));
    busy_after_publish other(list_path());
    {
        plat::scoped_file_layer layer(other);
        add_well("W1", "w1.wr3");
    }
    EXPECT_EQ(err_code(), 0) << "a well that is listed is no failure";
    EXPECT_EQ(other.published, 1);
    EXPECT_EQ(names(),
              (std::vector<std::string>{"WELLNAME:W1|w1.wr3", "DADINAME:DLS|wcdn_twp.ddx"}));
    EXPECT_TRUE(boxes.empty());
}

// With no dictionary file left in the folder, a new list cannot be created. The error is left for
// the caller, without a box and without a half-made list.
TEST_F(AddEntry, FailedCreationStaysOnTheStack) {
    std::filesystem::remove(dd_dir + "wcdn_twp.ddx");
    std::filesystem::remove(dd_dir + "other.ddx");
    add_well("W1", "w1.wr3");
    EXPECT_EQ(err_code(), ERR_SETTING);
    EXPECT_TRUE(boxes.empty());
    EXPECT_FALSE(std::filesystem::exists(list_path()));
}

TEST_F(AddEntry, UnreadableItemFileIsAnError) {
    add_wa_entry(WA_WELL, "W9", "missing.wr3", "wcdn_twp", wa_dir.c_str(), nullptr, nullptr,
                 nullptr);
    EXPECT_EQ(err_code(), ERR_OPEN);
}

// UWIs match without regard to case, and the file named by ignore is left out, also in any case.
// With a blank UWI the well's name is compared instead, and there case counts: "W" matches, "w"
// does not. Entries that are not wells, or have no UWI field, do not match.
TEST(SharesUwi, Rules) {
    const std::string blank = field('O', "UWIAPI:", " ");
    struct {
        std::string entry;
        const char* uwi;
        const char* ignore;
        bool shared;
    } cases[] = {
        {entry("WELLNAME:", "W", "t", "a.wr3", field('O', "UWIAPI:", "ABC")), "abc", " ", true},
        {entry("WELLNAME:", "W", "t", "a.wr3", field('O', "UWIAPI:", "ABC")), "abc", "A.WR3",
         false},
        {entry("WELLNAME:", "W", "t", "a.wr3", blank), "W", " ", true},
        {entry("WELLNAME:", "W", "t", "a.wr3", blank), "w", " ", false},
        {entry("XSECNAME:", "W", "t", "a.wr3", field('O', "UWIAPI:", "ABC")), "ABC", " ", false},
        {entry("WELLNAME:", "W", "t", "a.wr3"), "ABC", " ", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(wa_entry_shares_uwi(c.entry, c.uwi, c.ignore), c.shared) << c.entry;
}

} // namespace
