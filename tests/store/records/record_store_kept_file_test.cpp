// A handle keeps the file it opened: a program that changes its working
// folder leaves a file opened by a relative path where it was, and a
// writer whose file another program replaced under it fails its writes and
// its close, naming what it wrote, rather than writing a file nobody reads.
#include "store/records/record_store.h"

#include "tests/store/records/record_store_support.h"
#include "tests/support/settings_root.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <unistd.h>

using namespace r3test;
namespace fs = std::filesystem;

namespace {

constexpr int kind = 90;

// The working folder for a scope, given back as the scope ends.
class working_folder {
public:
    explicit working_folder(const fs::path& folder) : was_(fs::current_path()) { fs::current_path(folder); }
    ~working_folder() { fs::current_path(was_); }
    working_folder(const working_folder&) = delete;
    working_folder& operator=(const working_folder&) = delete;

private:
    fs::path was_;
};

class RecordStoreKeptFile : public store_test {
protected:
    // The message file names what failed in words.
    void SetUp() override {
        store_test::SetUp();
        err_init(nullptr, 0, "Record store", "fenwold");
    }
    void TearDown() override {
        store_test::TearDown();
        err_free();
    }
    fwtest::temp_settings_root root;
    // A well at p holding key 1 with data `one`.
    void make_well(const std::string& p, const std::string& one) {
        r3_handle h = create(p, 16);
        ASSERT_EQ(write_rec(h, kind, 1, 0, "h", one), 0);
        ASSERT_EQ(R3CLOSE(&h), 0);
    }
};

// A reader and a writer open well.dat from folder a; the program then works
// in folder b, which holds another well.dat. The writer writes and compacts
// a's file, the reader follows it there, and b's file is never read,
// written or compacted.
TEST_F(RecordStoreKeptFile, AHandleOpenedByARelativePathKeepsItsFileWhenTheWorkingFolderChanges) {
    const fs::path a = path("a"), b = path("b");
    fs::create_directories(a);
    fs::create_directories(b);
    make_well((a / "well.dat").string(), "a's first");
    make_well((b / "well.dat").string(), "b's own");
    r3_handle reader = 0, writer = 0;
    {
        working_folder in_a(a);
        ASSERT_EQ(R3OPEN("well.dat", &reader, R3_MODE_READ), 0);
        ASSERT_EQ(R3OPEN("well.dat", &writer, R3_MODE_READWRITE), 0);
    }
    working_folder in_b(b);
    ASSERT_EQ(write_rec(writer, kind, 1, 0, "h", "a's second"), 0) << reported_text();
    EXPECT_EQ(read_rec(reader, kind, 1, 0).data, "a's second");
    ASSERT_EQ(R3COMPACT(&writer, 4), 0) << reported_text();
    ASSERT_EQ(write_rec(writer, kind, 2, 0, "h", "a's key 2"), 0) << reported_text();
    EXPECT_EQ(read_rec(reader, kind, 2, 0).data, "a's key 2");
    EXPECT_EQ(read_rec(reader, kind, 1, 0).data, "a's second");
    r3_header_block info{};
    ASSERT_EQ(R3INFO(writer, &info), 0);
    EXPECT_STREQ(info.path, "well.dat");
    EXPECT_EQ(R3CLOSE(&writer), 0);
    EXPECT_EQ(R3CLOSE(&reader), 0);

    r3_handle other = 0;
    ASSERT_EQ(R3OPEN((b / "well.dat").c_str(), &other, R3_MODE_READ), 0);
    EXPECT_EQ(read_rec(other, kind, 1, 0).data, "b's own");
    EXPECT_EQ(read_rec(other, kind, 2, 0).rc, R3_ERR_NO_RECORD);
    R3CLOSE(&other);
    err_clear();
    EXPECT_EQ(work_files(b), 0u);
}

// Another program puts another file under a writer's path (an editor's
// save of a copy, a file removed and made anew, a backup restored by a
// rename): the writer's next write and its close fail with the text that
// says so, naming what it wrote since it was opened, and the file under
// the path stays as that program left it.
TEST_F(RecordStoreKeptFile, AWriterWhoseFileWasReplacedFailsItsWritesAndItsClose) {
    const struct {
        const char* way;
        std::function<void(const std::string& p, const std::string& backup)> replace;
    } ways[] = {
        {"a copy saved over it",
         [](const std::string& p, const std::string&) {
             fs::copy_file(p, p + ".save");
             fs::rename(p + ".save", p);
         }},
        {"removed and made anew",
         [this](const std::string& p, const std::string&) {
             fs::remove(p);
             make_well(p, "made anew");
         }},
        {"a backup restored", [](const std::string& p, const std::string& backup) { fs::rename(backup, p); }},
    };
    for (const auto& way : ways) {
        SCOPED_TRACE(way.way);
        const std::string p = path(std::string("replaced ") + way.way + ".dat"), backup = p + ".backup";
        make_well(p, "first");
        fs::copy_file(p, backup);
        r3_handle w = 0;
        ASSERT_EQ(R3OPEN(p.c_str(), &w, R3_MODE_READWRITE), 0);
        ASSERT_EQ(write_rec(w, kind, 2, 0, "h", "written before"), 0);
        ASSERT_EQ(R3DELETE(w, kind, 1, 0), 0);
        way.replace(p, backup);
        const std::string as_left = fwtest::read_bytes(p);

        EXPECT_EQ(write_rec(w, kind, 3, 0, "h", "written after"), ERR_WRITE);
        std::string said = reported_text();
        EXPECT_NE(said.find(r3_replaced_text), std::string::npos) << said;
        EXPECT_NE(said.find("1 write and 1 delete (type 90 key 2 subkey 0, type 90 key 1 subkey 0)"), std::string::npos)
            << said;
        err_clear();
        EXPECT_EQ(R3DELETE(w, kind, 2, 0), ERR_WRITE);
        err_clear();
        EXPECT_EQ(R3CLOSE(&w), ERR_CLOSE);
        said = reported_text();
        EXPECT_NE(said.find(r3_replaced_text), std::string::npos) << said;
        err_clear();
        EXPECT_EQ(w, 0) << "the handle is closed all the same";
        EXPECT_EQ(fwtest::read_bytes(p), as_left);
    }
}

} // namespace
