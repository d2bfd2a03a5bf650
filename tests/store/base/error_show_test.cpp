/*
 * Follows reports from the error stack to the message box and the log file. A handler takes the
 * place of the real box: it records each request in boxes and returns answer, so a test sets the
 * answer first and reads the request afterwards. Settings live in a temporary root, and a test
 * that changes one calls err_init again before it reports anything. The forms differ in whether
 * they show a box, write the log and keep or clear the stack, and most checks look at those three
 * effects.
 */
#include "platform/ui/message_box.h"
#include "store/base/errors.h"
#include "store/base/settings.h"
#include "tests/support/settings_root.h"

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <thread>
#include <vector>

namespace {

// Only recorded and compared; no window is opened for it.
constexpr plat::hwnd owner = 7;

class ErrorShow : public ::testing::Test {
protected:
    void SetUp() override {
        err_clear();
        // The handler holds this, so TearDown has to remove it before the fixture goes away.
        plat::set_message_box_handler([this](const plat::message_box_request& r) {
            boxes.push_back(r);
            return answer;
        });
        err_init(nullptr, owner, "User Defined ASCII", "fenwold");
    }
    void TearDown() override {
        plat::set_message_box_handler({});
        err_clear();
        err_free();
    }
    // Points ERROR/MSG_FILE at a message file of the test's own.
    void use_messages(const std::string& text) {
        const std::string file = root.root() + "test_messages.ini";
        fwtest::write_bytes(file, text);
        ASSERT_EQ(write_sys_ini_key("ERROR", "MSG_FILE", file.c_str(), nullptr), 1);
        // Not reached when the setting could not be written: a failed ASSERT leaves this helper,
        // but not the test that called it.
        err_init(nullptr, owner, "User Defined ASCII", "fenwold");
    }
    std::string log() const { return fwtest::read_bytes(root.log_file()); }

    fwtest::temp_settings_root root;
    std::vector<plat::message_box_request> boxes;
    int answer = plat::id_ok;
};

// A fault met two calls down, traced on the way out.
void open_step() { err_set("R3OPEN", ERR_OPEN, "/w/a.r3", nullptr); }
void well_step() {
    open_step();
    // The trace goes on top of the report and leaves its code as it was, so callers further up
    // still see ERR_OPEN.
    if (err_code()) err_trace("WELL_OPEN", "After R3OPEN(%s)", "/w/a.r3");
}

TEST_F(ErrorShow, DeepFaultIsTracedShownOnceAndLogged) {
    well_step();
    err_show_clear("OnSelWell", ERR_PASS, nullptr, nullptr);

    ASSERT_EQ(boxes.size(), 1u);
    // The top entry is a pass entry without a text, so the box holds only two newlines and the
    // message of the first entry.
    EXPECT_EQ(boxes[0].text, "\n\nThe file cannot be opened:\n/w/a.r3\n");
    EXPECT_EQ(boxes[0].caption, "User Defined ASCII");
    EXPECT_EQ(boxes[0].owner, owner);
    EXPECT_EQ(boxes[0].style, plat::mb_ok | plat::mb_iconerror | plat::mb_taskmodal);
    EXPECT_EQ(err_depth(), 0);

    const std::string text = log();
    const std::string dashes(37, '-');
    // Searching backwards from position 0 can match only at the start, so this checks that the log
    // begins with the header.
    EXPECT_EQ(text.rfind(dashes + "\nfenwold -- ", 0), 0u) << text;
    // Entries are logged from the first fault outwards. Two newlines follow each message; the
    // first block shows three because the message of ERR_OPEN ends in a newline itself.
    const std::string blocks = "FUNCTION   : R3OPEN\n"
                               "ERROR CODE : 1000501\n"
                               "MESSAGE    : The file cannot be opened:\n/w/a.r3\n\n\n"
                               "FUNCTION   : WELL_OPEN\n"
                               "ERROR CODE : 1000001\n"
                               "MESSAGE    : After R3OPEN(/w/a.r3)\n\n"
                               "FUNCTION   : OnSelWell\n"
                               "ERROR CODE : 1000001\n"
                               "MESSAGE    : HVX Error Code: 1000001\n\n";
    EXPECT_NE(text.find(dashes + "\n\n" + blocks), std::string::npos) << text;
}

TEST_F(ErrorShow, DefaultTextWithoutAMessageFile) {
    // No such file is written, so even ERR_OPEN falls back to the text with its number.
    ASSERT_EQ(write_sys_ini_key("ERROR", "MSG_FILE", (root.root() + "gone.ini").c_str(), nullptr), 1);
    err_init(nullptr, owner, "c", "a");
    err_set("R3OPEN", ERR_OPEN, "/w/a.r3", nullptr);
    char* message = nullptr;
    EXPECT_EQ(err_get(&message), ERR_OPEN);
    EXPECT_STREQ(message, "HVX Error Code: 1000501");
}

TEST_F(ErrorShow, MessageFileTextsTakeAtMostTwoTexts) {
    use_messages("[3000001]\nHELP=1\nCOUNT=1\nSTR_0=Value %s out of range%s\n"
                 "[3000002]\nHELP=0\nCOUNT=2\nSTR_0=%d %n %x %s\nSTR_1=%s and %s\n"
                 "[3000003]\nHELP=0\nCOUNT=3\nSTR_0=one\nSTR_1=two\n"
                 "[3000004]\nCOUNT=1\nSTR_0=no help key\n"
                 "[3000005]\nHELP=0\nCOUNT=17\nSTR_0=too many\n"
                 "[3000006]\nHELP=0\nCOUNT=1\nSTR_0=a\\nb \\\\ \\x 100%%\n"
                 "[1000501]\nHELP=0\nCOUNT=2\nSTR_0=Cannot open file\nSTR_1=%s\n");
    // Only %s takes a text, in order across the lines: in 3000002 A goes to STR_0 and B to the
    // first %s of STR_1, while the third %s and the %d, %n and %x stay as written. A null text
    // counts as empty, as in 3000001. A section that lacks a line or its HELP key is dropped whole
    // for the numbered text. Escapes are resolved in the file's lines but not in the texts put
    // into them, so the \a in C:\a.r3 survives.
    struct { int code; const char *t1, *t2, *expected; int help; } cases[] = {
        {3000001, "5", nullptr, "Value 5 out of range\n", 1},
        {3000002, "A", "B", "%d %n %x A\nB and %s\n", 0},
        {3000003, "A", "B", "HVX Error Code: 3000003", 0}, // a line missing
        {3000004, "A", "B", "HVX Error Code: 3000004", 0},
        {3000005, "A", "B", "HVX Error Code: 3000005", 0},
        {3000006, nullptr, nullptr, "a\nb \\ \\x 100%\n", 0},
        {1000501, "C:\\a.r3", nullptr, "Cannot open file\nC:\\a.r3\n", 0},
        {3999999, "A", "B", "HVX Error Code: 3999999", 0},
    };
    for (const auto& c : cases) {
        err_set("t", c.code, c.t1, c.t2);
        // err_set starts the stack afresh, so entry 0 belongs to this case and not to the one
        // before.
        ASSERT_EQ(err_depth(), 1);
        EXPECT_STREQ(err_entry_at(0)->message, c.expected) << c.code;
        EXPECT_EQ(err_entry_at(0)->help, c.help) << c.code;
    }
}

TEST_F(ErrorShow, BoxTextFromTheTopAndTheFirstEntry) {
    err_set("R3READ", ERR_READ, "x", nullptr);
    err_show("caller", ERR_PASS, nullptr, nullptr); // one entry below: two newlines and it
    EXPECT_EQ(boxes.back().text, "\n\nReading from the file failed:\nx\n");
    EXPECT_EQ(err_depth(), 2); // the plain form keeps the stack

    err_clear();
    err_show("caller", ERR_PASS, nullptr, nullptr); // nothing but a pass entry
    EXPECT_EQ(boxes.back().text, "NO MESSAGE");

    err_clear();
    err_set("R3READ", ERR_READ, "x", nullptr);
    // One report and 14 traces make 15 entries, leaving room for just the warning below.
    for (int i = 0; i < 14; ++i) err_trace("t", "%d", i);
    err_warn("check", ERR_SETTING, "USER_PATH", nullptr); // the 16th entry
    ASSERT_EQ(err_depth(), err_stack_size);
    err_show("caller", ERR_WRITE, "y", nullptr); // a full stack takes nothing more
    EXPECT_EQ(err_depth(), err_stack_size);
    // The ERR_WRITE report found no room, so neither its message nor its y appears: the box shows
    // the top entry, which is the warning, and then the first one.
    EXPECT_EQ(boxes.back().text, "A setting or data value is missing or cannot be used.\nUSER_PATH\n"
                                 "\n\nReading from the file failed:\nx\n");
}

TEST_F(ErrorShow, WarningsInformationAndQuestions) {
    err_warn_clear("w", ERR_SETTING, nullptr, nullptr);
    EXPECT_EQ(boxes.back().style, plat::mb_ok | plat::mb_iconwarning | plat::mb_taskmodal);
    err_info_clear("i", ERR_SETTING, nullptr, nullptr);
    EXPECT_EQ(boxes.back().style, plat::mb_ok | plat::mb_iconinformation | plat::mb_taskmodal);
    EXPECT_EQ(err_depth(), 0);
    EXPECT_FALSE(std::filesystem::exists(root.log_file())); // only the error forms log

    // Kind 1 offers yes, no and cancel, giving 1, 0 and -1; kind 2 yes and no; kind 3 OK and
    // cancel, giving 1 and 0.
    struct { int kind, answer, expected; unsigned buttons; } cases[] = {
        {1, plat::id_yes, 1, plat::mb_yesnocancel}, {1, plat::id_no, 0, plat::mb_yesnocancel},
        {1, plat::id_cancel, -1, plat::mb_yesnocancel}, {2, plat::id_no, 0, plat::mb_yesno},
        {2, plat::id_yes, 1, plat::mb_yesno}, {3, plat::id_ok, 1, plat::mb_okcancel},
        {3, plat::id_cancel, 0, plat::mb_okcancel},
    };
    for (const auto& c : cases) {
        answer = c.answer;
        boxes.clear();
        EXPECT_EQ(err_ask("q", ERR_SETTING, nullptr, nullptr, c.kind), c.expected) << c.kind;
        ASSERT_EQ(boxes.size(), 1u);
        // The low four bits hold the buttons; the mask drops the icon and the modality.
        EXPECT_EQ(boxes[0].style & 0xF, c.buttons);
        EXPECT_EQ(err_depth(), 1); // kept
        // Clears the entry kept by err_ask as well as its own, so each case starts from an empty
        // stack.
        EXPECT_EQ(err_ask_clear("q", ERR_SETTING, nullptr, nullptr, c.kind), c.expected);
        EXPECT_EQ(err_depth(), 0);
    }
    boxes.clear();
    // An unknown kind returns 0 without showing a box.
    EXPECT_EQ(err_ask("q", ERR_SETTING, nullptr, nullptr, 7), 0);
    EXPECT_TRUE(boxes.empty());
}

TEST_F(ErrorShow, RetryRemovesItsEntryAndCancelLogs) {
    err_set("R3WRITE", ERR_WRITE, "a", nullptr);
    answer = plat::id_retry;
    EXPECT_EQ(err_show_retry("save", ERR_WRITE, "a", nullptr), plat::id_retry);
    // Back to the entry set at the start: a retry takes its own entry away and logs nothing, so
    // repeated attempts do not fill the stack.
    EXPECT_EQ(err_depth(), 1);
    EXPECT_FALSE(std::filesystem::exists(root.log_file()));
    answer = plat::id_cancel;
    EXPECT_EQ(err_show_retry("save", ERR_WRITE, "a", nullptr), plat::id_cancel);
    EXPECT_EQ(err_depth(), 2);
    EXPECT_NE(log().find("FUNCTION   : save"), std::string::npos);
}

TEST_F(ErrorShow, LogOnlyForm) {
    err_set("R3READ", ERR_READ, "a", nullptr);
    err_log_clear("worker", ERR_PASS, nullptr, nullptr);
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(err_depth(), 0);
    EXPECT_NE(log().find("FUNCTION   : worker"), std::string::npos);
}

TEST_F(ErrorShow, EditorGetsTheWholeLogPathAsOneArgument) {
    const std::string script = root.root() + "editor.sh";
    // Writes each argument followed by a bar. A path split at its spaces would leave several bars,
    // while one argument leaves a single bar at the end.
    fwtest::write_bytes(script, "#!/bin/sh\nprintf '%s|' \"$@\" > \"$0.out\"\n");
    std::filesystem::permissions(script, std::filesystem::perms::owner_all);
    // Long, and with spaces, an ampersand and quotes, so that a cut path or one read by a shell
    // would come out different.
    const std::string folder = root.root() + std::string(140, 'd') + " logs & 'more'";
    std::filesystem::create_directories(folder);
    const std::string log_path = folder + "/error log.txt";
    ASSERT_EQ(write_sys_ini_key("ERROR", "TRACKING_FILE", log_path.c_str(), nullptr), 1);
    ASSERT_EQ(write_sys_ini_key("ERROR", "SHOW_LOG", "1", nullptr), 1);
    err_init(nullptr, owner, "c", "a");
    setenv("FENWOLD_EDITOR", script.c_str(), 1);

    EXPECT_GT(err_show("step", ERR_READ, "x", nullptr), 0); // the editor's start
    unsetenv("FENWOLD_EDITOR");
    // The editor runs on its own after err_show returns, so this waits for its output, for about 5
    // seconds at most (500 x 10 ms).
    for (int i = 0; i < 500 && !std::filesystem::exists(script + ".out"); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // The shell creates the output file before printf fills it, so the file can exist and still be
    // empty.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(fwtest::read_bytes(script + ".out"), log_path + "|");
    EXPECT_NE(fwtest::read_bytes(log_path).find("FUNCTION   : step"), std::string::npos);
}

TEST_F(ErrorShow, WorkersLookUpMessagesWhileTheDialogThreadReinitialises) {
    std::vector<std::thread> workers;
    std::atomic<int> wrong{0};
    for (int t = 0; t < 8; ++t)
        workers.emplace_back([&] {
            for (int i = 0; i < 50; ++i) {
                err_set("worker", ERR_OPEN, "f", nullptr);
                // Each lookup must find the complete text, even while err_init is running on the
                // other thread.
                if (std::string(err_entry_at(0)->message) != "The file cannot be opened:\nf\n") ++wrong;
                err_clear();
            }
        });
    for (int i = 0; i < 50; ++i) err_init(nullptr, owner, "User Defined ASCII", "fenwold");
    for (auto& w : workers) w.join();
    EXPECT_EQ(wrong, 0);
}

} // namespace
